#pragma once
// Collision groups and filtering: which pairs of shapes collide, which only
// report touches and which are ignored.
//
// Every shape carries one filter record of four words, written alike as its
// simulation and its query filter data:
//   word 0  bits 0-4 collision group (0-17), bits 5-9 collision mask (0-7),
//           bit 10 swept contacts, bits 11-31 kept by every setter
//   word 1  inclusion group: shapes of one group collide with each other
//           only when they share it (0 by default)
//   word 2  all ones once a group is set
//   word 3  0
// Two constant symmetric tables decide pairs: the group matrix (18 x 18)
// and the mask matrix (8 x 8). A group of 18 or more, or a mask of 8 or
// more, lies outside them: such a pair is suppressed and such an object
// collides with nothing.
//
// collisions_filter3xx is the main scene's filter shader: it runs on the
// stepping thread for each new pair and reads only its arguments and the
// group matrix given as its constant block. The shape setters read the
// actor's shapes under its scene's read lock; their caller holds the write
// lock around the whole call.

#include <type_traits>

#include "core/types.h"
#include "physics/px/px.h"

namespace uphysics {

// A collision group, 0 to 17 (see the group matrix).
using ph_collision_groups = u32;

inline constexpr u32 group_count = 18;
inline constexpr u32 mask_count = 8;

// Groups the system assigns itself.
inline constexpr ph_collision_groups clg_static = 0;
inline constexpr ph_collision_groups clg_body = 1;
inline constexpr ph_collision_groups clg_ragdoll = 3;
inline constexpr ph_collision_groups clg_anchor = 4;
inline constexpr ph_collision_groups clg_trigger = 5;
inline constexpr ph_collision_groups clg_player_ragdoll = 9;
inline constexpr ph_collision_groups clg_obstacle = 10;
inline constexpr ph_collision_groups clg_fluid = 15;
inline constexpr ph_collision_groups clg_particles = 16;

// The group matrix: 1 where the row's group collides with the column's.
const u8* get_collision_flags();
// The mask matrix: 1 where the row's mask may collide with the column's.
const u8* get_clgm_flags();

// Word 0 fields.
inline constexpr u32 filter_group(const px::filter_data& d) { return d.word0 & 0x1F; }
inline constexpr u32 filter_mask(const px::filter_data& d) { return (d.word0 >> 5) & 0x1F; }
inline constexpr u32 filter_swept_bit = 1u << 10;

} // namespace uphysics

// The main scene's filter shader (see above); `constants` is the group
// matrix, `constants_size` its 324 bytes.
u16 collisions_filter3xx(u32 attributes0, px::filter_data data0, u32 attributes1, px::filter_data data1,
                         u16& pair_flags, const void* constants, u32 constants_size);

// Sets the collision group on a shape (0 on a triangle mesh) and its query
// word 2 to all ones.
struct set_shape_cl_group {
    u32 group;
    void operator()(px::shape& shape) const;
};

// Sets the collision mask (mask & 31) on a shape.
struct set_shape_cl_mask {
    u32 mask;
    void operator()(px::shape& shape) const;
};

// Applies the setter Op, made from `value`, to every shape of the actor. A
// group or mask outside the tables is stored all the same, with one "!G"
// line: its pairs are then suppressed.
template <class Op>
void foreach_s(px::rigid_actor& actor, u32 value);

// Up to `capacity` shapes of the actor from `start` on, read under its
// scene's read lock.
u32 actor_shapes_locked(px::rigid_actor& actor, px::shape** out, u32 capacity, u32 start);
// Logs the "!G" line of a group or mask outside the tables; false then.
bool filter_value_valid(const char* what, u32 value, u32 count);

template <class Op>
void foreach_s(px::rigid_actor& actor, u32 value)
{
    constexpr bool is_group = std::is_same_v<Op, set_shape_cl_group>;
    filter_value_valid(is_group ? "collision group" : "collision mask", is_group ? value : value & 31,
                       is_group ? uphysics::group_count : uphysics::mask_count);
    const Op op{value};
    constexpr u32 batch = 16;
    px::shape* shapes[batch];
    for (u32 start = 0;; start += batch) {
        const u32 count = actor_shapes_locked(actor, shapes, batch, start);
        for (u32 i = 0; i < count; ++i)
            op(*shapes[i]);
        if (count < batch)
            return;
    }
}
