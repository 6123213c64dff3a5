#pragma once
// What the physics world's particle effects (physics/fluids/nx_fluid.h) take of
// the particle system: the physics preset of each effect kind (the particle
// record they move is particle.h).
//
// Presets come from the particles file's section "physx_type_preset", one
// sub-section per kind (physx_preset_type), in kind order; the particle
// manager answers the built-in defaults below for a file without them.

#include "core/math/vector.h"
#include "core/types.h"

class u_archive;

namespace upapi {

enum physx_preset_type : u8 {
    pp_light_gases = 0,
    pp_rigid_bodies = 1,
    pp_liquids = 2,
    pp_heavy_gases = 3,
    pp_viscous_liquids = 4,
    pp_warm_smoke = 5,
    pp_count = 6,
};

// The sub-section names of the kinds, in kind order.
inline constexpr const char* physx_preset_names[pp_count] = {
    "Light Gases", "Rigid Bodies", "Liquids", "Heavy Gases", "Viscous Liquids", "Warm Smoke"};

// One kind's values, under the keys of the particles file.
struct physx_preset {
    // The keys in the file's order, which is not the fields' order.
    void load(u_archive& in);
    void save(u_archive& out) const;

    float damping = 0;          // "damping"
    float friction_static = 0;  // "friction_static"
    float friction = 0;         // "friction"
    float restitution = 0;      // "restitution"
    bool self_collided = false;        // "self_collided"
    bool apply_physx_gravity = true;   // "apply_physx_gravity"
    bool correct_moving = false;       // "correct_moving"
    float stiffness = 20;       // "stiffness"
    float viscosity = 6;        // "viscosity"
    float density = 1000;       // "density"
    _vec3<float> acceleration = {0, 0, 0};  // "acceleration"
    float rbody_coll_distance = 0.01f;  // "rbody_coll_distance"
    float particle_size = 0.05f;        // "particle_size"
};

// The built-in presets of the six kinds.
const physx_preset& default_physx_preset(physx_preset_type kind);

} // namespace upapi
