// Joint limits from soft limits, and the filter words of actors' shapes.

#include "physics/shells/nx_joint_limits.h"

#include <algorithm>

#include "physics/collection/nxu_collection.h"

namespace {

constexpr float smallest_angle = 1e-7f;
constexpr float largest_half_angle = 3.1415827f;
constexpr float contact_factor = 0.49f;
constexpr float largest_contact = 0.1f;

// A given contact distance passes through unchanged. The derived one is 0.49 of the extent, capped
// at 0.1: an extent of 0.1 gives 0.049, while 0.8 gives 0.1 instead of 0.392.
float derived_contact(float given, float extent)
{
    return given == nx_derived_contact ? std::min(largest_contact, contact_factor * extent) : given;
}

// Raised to the smallest angle, else lowered to the largest; a NaN stays.
float half_angle(float full)
{
    const float half = full * 0.5f;
    if (half < smallest_angle)
        return smallest_angle;
    return half > largest_half_angle ? largest_half_angle : half;
}

// Reads the simulation words of each shape, lets `change` edit them and writes the result to both
// the simulation and the query data. Query words that differed before are therefore overwritten,
// even those `change` leaves alone.
template <class Change>
void each_shape_filter(px::rigid_actor& actor, Change change)
{
    u32 count = 0;
    {
        px::scene_read_lock hold(actor.get_scene());
        count = actor.shape_count();
    }
    for (u32 i = 0; i < count; ++i) {
        px::shape* shape = nullptr;
        if (!actor.shapes(&shape, 1, i))
            break;
        px::filter_data data = shape->simulation_filter_data();
        change(data);
        shape->set_simulation_filter_data(data);
        shape->set_query_filter_data(data);
    }
}

} // namespace

nx_limit_cone setup_joint_swing(const nxu_soft_limit& swing1, const nxu_soft_limit& swing2)
{
    nx_limit_cone cone;
    // The extent here is the full angle, while the cone stores halves: a full angle of 0.1 gives a
    // contact distance of 0.049 beside a half angle of 0.05, so the contact stays under the limit.
    cone.contact_distance = derived_contact(nx_derived_contact, std::min(swing1.value, swing2.value));
    cone.restitution = std::max(swing1.restitution, swing2.restitution);
    cone.stiffness = std::max(swing1.spring, swing2.spring);
    cone.damping = std::max(swing1.damping, swing2.damping);
    cone.y_angle = half_angle(swing1.value);
    cone.z_angle = half_angle(swing2.value);
    return cone;
}

void setup_joint_swing(const nxu_soft_limit& swing1, const nxu_soft_limit& swing2, px::joint& joint)
{
    const nx_limit_cone cone = setup_joint_swing(swing1, swing2);
    // Starts from the joint's present limits, so whatever else they hold survives the write.
    px::d6_limits limits = joint.d6();
    limits.swing[0] = cone.y_angle, limits.swing[1] = cone.z_angle;
    limits.swing_softness = softness_of(cone);
    joint.set_d6_limits(limits);
}

nx_limit_pair construct_twist_limit(const nxu_soft_limit& low, const nxu_soft_limit& high, float contact_distance)
{
    nx_limit_pair pair;
    pair.lower = low.value;
    pair.upper = std::max(low.value + smallest_angle, high.value);
    // Measured from the corrected upper, not from high.value, so a high below low cannot give a
    // negative extent.
    pair.contact_distance = derived_contact(contact_distance, pair.upper - pair.lower);
    return pair;
}

nx_limit_pair shell_twist_limit(const nxu_soft_limit& low, const nxu_soft_limit& high)
{
    nx_limit_pair pair = construct_twist_limit(low, high, nx_derived_contact);
    // The pair comes back with these three at zero, so they must be filled in here.
    pair.restitution = std::max(low.restitution, high.restitution);
    pair.stiffness = std::max(low.spring, high.spring);
    pair.damping = std::max(low.damping, high.damping);
    return pair;
}

px::limit_softness softness_of(const nx_limit_cone& cone)
{
    return {cone.restitution, cone.bounce_threshold, cone.stiffness, cone.damping, cone.contact_distance};
}

px::limit_softness softness_of(const nx_limit_pair& pair)
{
    return {pair.restitution, pair.bounce_threshold, pair.stiffness, pair.damping, pair.contact_distance};
}

void nx_mask(u32 mask, px::rigid_actor& actor)
{
    // Clears bits 5 to 9 before setting them and keeps the other bits of word 0. Just the low five
    // bits of the mask count: 3 becomes 0x60, and 33 acts as 1.
    each_shape_filter(actor, [mask](px::filter_data& data) { data.word0 = (data.word0 & ~0x3E0u) | ((mask & 0x1F) << 5); });
}

void nx_inclg_group(u32 group_number, px::rigid_actor& actor)
{
    each_shape_filter(actor, [group_number](px::filter_data& data) { data.word1 = group_number; });
}
