#pragma once
// Helpers of the two escort tasks of this room (follow_task, lead_task):
// the draws inside their distance bands and the plain distances they
// measure. Shared inside ai/tasks only.
//
// Threads: the brain's thread; the draws step a shared generator by one
// compare-and-swap each; the other party is read from the brain's view.

#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "core/math/urandom.h"
#include "core/math/vector.h"
#include "objects/base/uobject.h"

namespace escort {

// A draw of `source` modulo `n`; 0 for an empty range (no modulo by zero).
inline u32 draw_below(urandom::simple& source, u32 n)
{
    return n == 0 ? 0 : source.draw() % n;
}

// A value inside [low, high]; the minimum for equal or reversed bounds
// (and for NaN ones, which compare false).
inline float drawn_in(urandom::simple& source, float low, float high)
{
    return high > low ? low + source.unit() * (high - low) : low;
}

// The brain's own body, or an object that stands still (a wait point, a
// goal marker).
inline _vec3<float> place_of(const uobject& object)
{
    return {object.xform.c.x, object.xform.c.y, object.xform.c.z};
}

// Where the other party of an escort (a leader, a follower) stands and how
// it moves, as the brain's view placed it this frame: its own update may be
// writing its transform on another thread now. An object the view does not
// hold is read as one that stands still.
inline _vec3<float> seen_place(const base_brain_unit* brain, const uobject& object)
{
    return brain ? brain->view().place_of(object) : place_of(object);
}

inline _vec3<float> seen_velocity(const base_brain_unit* brain, const uobject& object)
{
    const sighted_object* seen = brain ? brain->view().find(&object) : nullptr;
    return seen ? seen->velocity : _vec3<float>{0, 0, 0};
}

// The squared distance in the ground plane (x-z).
inline float horizontal2(const _vec3<float>& a, const _vec3<float>& b)
{
    const float x = a.x - b.x, z = a.z - b.z;
    return x * x + z * z;
}

inline float distance3(const _vec3<float>& a, const _vec3<float>& b)
{
    const float y = a.y - b.y;
    return std::sqrt(horizontal2(a, b) + y * y);
}

// The sight test either way, as the tasks' preconditions and parts ask it.
inline bool sight_either_way(const uobject& a, const uobject& b)
{
    return a.test_visible(&b, 0) || b.test_visible(&a, 0);
}

// A part's first value as a u32; 0 for another kind.
inline u32 part_u32(const ai_script_part& part)
{
    return part._data_0.kind() == uskeleton::variant_u32 ? part._data_0.as_u32() : 0;
}

} // namespace escort
