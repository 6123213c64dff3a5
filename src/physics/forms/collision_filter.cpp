/*
 * Decides whether two shapes interact and in what way, and writes the filter words that this
 * decision reads. The shader runs through its refusals first and only then picks pair flags by the
 * kind of actors involved. The setters rewrite one field of word 0 and store the whole record
 * again as both simulation and query data, so the two stay alike. The world's object test reads
 * the same group matrix but looks at neither masks nor inclusion groups, so it can say yes where
 * the shader suppresses a pair.
 */
#include "physics/forms/collision_filter.h"

#include "core/log/log.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/physics_owner.h"
#include "physics/world/physics_world.h"

namespace {

using namespace uphysics;

// clang-format off
constexpr u8 collision_flags[group_count * group_count] = {
//  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17
    0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0,  // 0
    1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1,  // 1
    0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 2
    1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1,  // 3
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 4
    0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0,  // 5
    1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0,  // 6
    1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0,  // 7
    1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0,  // 8
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1,  // 9
    0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 10
    0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // 11
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,  // 12
    0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0,  // 13
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 14
    1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1,  // 15
    1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1,  // 16
    0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0,  // 17
};

// Sharing a mask does not mean colliding: only masks 0 and 6 meet themselves. Mask 0, the value of
// a word 0 whose mask bits are clear, meets 0, 3, 4, 6 and 7.
constexpr u8 clgm_flags[mask_count * mask_count] = {
//  0  1  2  3  4  5  6  7
    1, 0, 0, 1, 1, 0, 1, 1,  // 0
    0, 0, 1, 1, 0, 0, 0, 0,  // 1
    0, 1, 0, 0, 1, 1, 0, 0,  // 2
    1, 1, 0, 0, 1, 1, 0, 0,  // 3
    1, 0, 1, 1, 0, 0, 0, 0,  // 4
    0, 0, 1, 1, 0, 0, 0, 0,  // 5
    1, 0, 0, 0, 0, 0, 1, 1,  // 6
    1, 0, 0, 0, 0, 0, 1, 0,  // 7
};
// clang-format on

template <u32 N>
constexpr bool symmetric(const u8 (&table)[N * N])
{
    for (u32 r = 0; r < N; ++r)
        for (u32 c = 0; c < N; ++c)
            if (table[r * N + c] != table[c * N + r])
                return false;
    return true;
}

static_assert(sizeof(collision_flags) == 324, "the group matrix is 18 x 18 bytes");
// The shader looks a pair up once, in the order it receives the shapes, so a one-sided edit of a
// table would make the result depend on that order.
static_assert(symmetric<group_count>(collision_flags), "groups collide both ways or not at all");
static_assert(symmetric<mask_count>(clgm_flags), "masks collide both ways or not at all");

constexpr u32 attribute_not_rigid = px::filter_attribute::not_rigid;
constexpr u32 attribute_kinematic = px::filter_attribute::kinematic;
constexpr u32 attribute_trigger = px::filter_attribute::trigger;

constexpr u16 flags_not_rigid = px::pair_flag::detect_discrete_contact | px::pair_flag::solve_contact;
constexpr u16 flags_trigger = px::pair_flag::notify_touch_found | px::pair_flag::notify_touch_lost;
constexpr u16 flags_kinematic = px::pair_flag::notify_touch_found | px::pair_flag::notify_contact_points;
constexpr u16 flags_solid = px::pair_flag::solve_contact | px::pair_flag::notify_touch_found |
                            px::pair_flag::notify_contact_points | px::pair_flag::detect_discrete_contact;
// Pins the numeric values, so a renumbering of px::pair_flag stops the build. The solid set is
// exactly the other two contact sets joined: 0x401 | 0x204 = 0x605.
static_assert(flags_not_rigid == 0x401 && flags_trigger == 0x014 && flags_kinematic == 0x204 &&
              flags_solid == 0x605);

bool between_1_and_3(u32 mask)
{
    return mask >= 1 && mask <= 3;
}

} // namespace

const u8* uphysics::get_collision_flags()
{
    return collision_flags;
}

const u8* uphysics::get_clgm_flags()
{
    return clgm_flags;
}

u16 collisions_filter3xx(u32 attributes0, px::filter_data data0, u32 attributes1, px::filter_data data1,
                         u16& pair_flags, const void* constants, u32 constants_size)
{
    // Cleared before the first test, so a suppressed pair never leaves with flags from the
    // caller's variable.
    pair_flags = 0;
    // Each field is five bits wide and can hold up to 31, more than either table has rows. A word
    // 0 of 0x423 reads as group 3, mask 1 and the swept bit.
    const u32 g0 = filter_group(data0), g1 = filter_group(data1);
    const u32 m0 = filter_mask(data0), m1 = filter_mask(data1);
    // Values outside the tables never index them.
    if (g0 >= group_count || g1 >= group_count || m0 >= mask_count || m1 >= mask_count ||
        constants_size < sizeof(collision_flags))
        return px::filter_flag::suppress;
    const u8* groups = static_cast<const u8*>(constants);
    if (!groups[g0 * group_count + g1])
        return px::filter_flag::suppress;
    // Word 1 matters only within one group: two shapes of group 1 with inclusion groups 7 and 9
    // are refused, while shapes of groups 1 and 3 never compare it.
    if (g0 == g1 && data0.word1 != data1.word1)
        return px::filter_flag::suppress;
    if (!clgm_flags[m0 * mask_count + m1])
        return px::filter_flag::suppress;
    // Tested before the trigger case, so a non-rigid actor paired with a trigger gets contact
    // flags and no touch notifications.
    if ((attributes0 | attributes1) & attribute_not_rigid) {
        pair_flags = flags_not_rigid;
        return px::filter_flag::keep;
    }
    if ((attributes0 | attributes1) & attribute_trigger) {
        pair_flags = flags_trigger;
        return px::filter_flag::keep;
    }
    // The two attribute words are ANDed, so both actors must be kinematic; a kinematic against a
    // dynamic one goes on to the solid case. As the mask table has already passed the pair, the
    // range test leaves only mask 1 with 2 and mask 1 with 3.
    if (attributes0 & attributes1 & attribute_kinematic) {
        if (!between_1_and_3(m0) || !between_1_and_3(m1))
            return px::filter_flag::suppress;
        pair_flags = flags_kinematic;
        return px::filter_flag::keep;
    }
    pair_flags = flags_solid;
    // One swept shape is enough to sweep the pair. The earlier cases have returned by now, so the
    // bit has no effect on them.
    if ((data0.word0 | data1.word0) & filter_swept_bit)
        pair_flags |= px::pair_flag::detect_swept_contact;
    return px::filter_flag::keep;
}

// ---- shape setters ----

namespace {

void write_filter(px::shape& shape, const px::filter_data& data)
{
    shape.set_simulation_filter_data(data);
    shape.set_query_filter_data(data);
}

} // namespace

void set_shape_cl_group::operator()(px::shape& shape) const
{
    px::filter_data data = shape.simulation_filter_data();
    const u32 g = shape.type() == px::geometry_type::triangle_mesh ? 0 : group & 0x1F;
    // Only the low five bits change: 0x423 with group 5 becomes 0x425, keeping the mask and the
    // swept bit.
    data.word0 = (data.word0 & ~0x1Fu) | g;
    data.word2 = 0xFFFFFFFF;
    write_filter(shape, data);
}

void set_shape_cl_mask::operator()(px::shape& shape) const
{
    px::filter_data data = shape.simulation_filter_data();
    // Applies to triangle meshes too, unlike the group. Mask 2 turns 0x423 into 0x443.
    data.word0 = (data.word0 & ~(0x1Fu << 5)) | ((mask & 31) << 5);
    write_filter(shape, data);
}

u32 actor_shapes_locked(px::rigid_actor& actor, px::shape** out, u32 capacity, u32 start)
{
    px::scene* scene = actor.get_scene();
    if (scene)
        scene->lock_read();
    // A count below `capacity` is what ends the loop in foreach_s: 20 shapes come as 16 and 4, and
    // exactly 16 need a second read that returns 0.
    const u32 count = actor.shapes(out, capacity, start);
    if (scene)
        scene->unlock_read();
    return count;
}

bool filter_value_valid(const char* what, u32 value, u32 count)
{
    if (value < count)
        return true;
    rlog("!G physics: %s %u is outside 0..%u: its shapes collide with nothing", what, value, count - 1);
    return false;
}

// ---- the world's answers ----

bool cphysics_world::objects_is_collidable(u32 group, const gtl::weak_ptr<uobject>& object)
{
    if (group >= group_count)
        return false;
    // Stands for objects without a physics owner as well as for static ones.
    u32 other = clg_static;
    uphysics::iphysics_owner* o = uphysics::physics_owner_of(object);
    if (o && !o->is_static_object()) {
        if (!o->is_entity()) {
            other = clg_anchor;
        } else if (o->get_ph_mode() == 1 || o->get_ph_mode() == 2) {
            cphysics_shell* shell = o->slow_physics_shell();
            // Row 4 of the matrix is all zeros, so falling back to the anchor group makes the
            // answer false for every `group`.
            other = shell ? shell->get_clg() : clg_anchor;
        } else if (o->is_npc()) {
            cphysics_shell* shell = o->slow_physics_shell();
            // An NPC without a shell is judged by the group its ragdoll would get. This matters
            // for group 8, which meets group 3 but not group 9.
            other = shell ? shell->get_clg() : ragdoll_clg(o);
        } else {
            other = clg_anchor;
        }
    }
    if (other >= group_count)
        return false;
    return collision_flags[group * group_count + other] != 0;
}

uphysics::ph_collision_groups cphysics_world::ragdoll_clg(uphysics::iphysics_owner* object)
{
    // A null object is allowed and gets the ordinary ragdoll group.
    const bool controlled = object && object->is_controlled_player();
    return controlled ? clg_player_ragdoll : clg_ragdoll;
}
