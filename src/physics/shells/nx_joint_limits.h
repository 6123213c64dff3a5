#pragma once
// Joint limits from a physics collection's soft limits, and the filter
// words of an actor's shapes.
//
// Soft limits: swing values are full angles in the collection and half
// angles (the cone's) in the physics layer; a contact distance of exactly
// -1 means one derived from the limit's extent. The records below carry
// every value a limit has, and the physics layer's D6 joint takes them all
// (softness_of).
//
// Filter words (the meaning of the words is collision_filter.h's): the
// mask index goes into bits 5 to 9 of word 0, the inclusion group into
// word 1, of both the simulation and the query data of every shape.
// Callers hold the actor's scene write lock.

#include "physics/px/px.h"

struct nxu_soft_limit;

struct nx_limit_cone {
    float restitution = 0;
    float bounce_threshold = 0.5f;
    float stiffness = 0;
    float damping = 0;
    float contact_distance = 0;
    float y_angle = 0;
    float z_angle = 0;
};

struct nx_limit_pair {
    float restitution = 0;
    float bounce_threshold = 0.5f;
    float stiffness = 0;
    float damping = 0;
    float contact_distance = 0;
    float upper = 0;
    float lower = 0;
};

// A contact distance the collection leaves to be derived (its soft
// limits carry none).
inline constexpr float nx_derived_contact = -1.0f;

// The cone of two swing limits: angles halved and kept within 1e-7 and
// 3.1415827 (a NaN stays), the contact distance derived from the smaller
// full angle (at most 0.1).
nx_limit_cone setup_joint_swing(const nxu_soft_limit& swing1, const nxu_soft_limit& swing2);
// The same, set on the joint.
void setup_joint_swing(const nxu_soft_limit& swing1, const nxu_soft_limit& swing2, px::joint& joint);
// The twist pair of a low and a high limit: upper at least lower + 1e-7;
// a contact distance of -1 derived from the pair's extent.
nx_limit_pair construct_twist_limit(const nxu_soft_limit& low, const nxu_soft_limit& high, float contact_distance);
// The twist pair a shell's joint is built with: as above, with the larger
// restitution, spring and damping of the two limits.
nx_limit_pair shell_twist_limit(const nxu_soft_limit& low, const nxu_soft_limit& high);

// What the physics layer's joint keeps of a limit besides its angles.
px::limit_softness softness_of(const nx_limit_cone& cone);
px::limit_softness softness_of(const nx_limit_pair& pair);

void nx_mask(u32 mask, px::rigid_actor& actor);
void nx_inclg_group(u32 group_number, px::rigid_actor& actor);
