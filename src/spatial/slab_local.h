#pragma once
// The ray-against-box slab test shared by the octree walk and the triangle
// model walk. Shared only by this folder.

#include <cmath>

#include "core/math/intersection.h"

namespace uspatial_local {

// Whether the ray from `origin` with inverse direction `inverse` (1 / d per
// axis, infinite for a zero component) meets the box [lo, hi] within
// `length`. A lane that gives not-a-number (0 times infinity) counts as
// unbounded on that side.
[[gnu::always_inline]] inline bool ray_meets_box(const float lo[3], const float hi[3], const float origin[3], const float inverse[3],
                          float length)
{
    constexpr float inf = intersection::flt_plus_inf;
    float t_near = -inf, t_far = inf;
    for (int a = 0; a < 3; ++a) {
        const float t1 = (lo[a] - origin[a]) * inverse[a];
        const float t2 = (hi[a] - origin[a]) * inverse[a];
        const float far1 = std::isnan(t1) ? inf : t1, far2 = std::isnan(t2) ? inf : t2;
        const float near1 = std::isnan(t1) ? -inf : t1, near2 = std::isnan(t2) ? -inf : t2;
        const float big = far1 > far2 ? far1 : far2;
        const float small = near1 < near2 ? near1 : near2;
        t_far = big < t_far ? big : t_far;
        t_near = small > t_near ? small : t_near;
    }
    return t_near <= t_far && t_far >= 0 && t_near <= length;
}

} // namespace uspatial_local
