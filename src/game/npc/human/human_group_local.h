#pragma once
// What the human squad brain's two files share (human_group_brain_unit.cpp,
// human_group_search.cpp); nothing outside this room includes it.

#include "core/math/vector.h"
#include "core/types.h"
#include "game/npc/human/human_group_brain_unit.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace human_group {

inline u32 now_ms() { return engine.timing().engine_time(); }

inline float distance_sq(const _vec3<float>& a, const _vec3<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

inline _vec3<float> point_of(const _vector& v) { return {v.x, v.y, v.z}; }

inline bool is_role(u32 role, u32 low, u32 high) { return role >= low && role <= high; }

// Free of searches: no role, or one past the followers' (the approacher's).
inline bool free_role(u32 role) { return role == 0 || role > human_group_brain_unit::role_follower_last; }

} // namespace human_group
