#pragma once
// The vector steps with which the charges lay their axes on a surface:
// the cross product and a reciprocal square root refined by one Newton
// step (r' = r (3 - x r^2) / 2). Pure functions, any thread.

#include <cmath>

#include "core/math/vector.h"

namespace charge_axes {

inline float refined_rsqrt(float x)
{
    const float r = 1.0f / std::sqrt(x);
    return r * (3.0f - x * r * r) * 0.5f;
}

inline float length_sq(const _vector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

inline _vector normalised(const _vector& v)
{
    const float r = refined_rsqrt(length_sq(v));
    return {v.x * r, v.y * r, v.z * r, 0};
}

inline _vector cross3(const _vector& a, const _vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

// The point `range` along `direction` from `origin`.
inline _vector along(const _vector& origin, const _vector& direction, float range)
{
    return {origin.x + range * direction.x, origin.y + range * direction.y, origin.z + range * direction.z, 1};
}

} // namespace charge_axes
