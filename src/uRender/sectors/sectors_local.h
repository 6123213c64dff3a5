#pragma once
// Small vector helpers shared by the sector and visibility files.

#include <cmath>

#include "core/math/vector.h"

namespace sectors_local {

inline _vec3<float> sub(const _vector& a, const _vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline _vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float dot(const _vec3<float>& a, const _vec3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Unit length; a zero vector stays zero.
inline _vec3<float> normalised(const _vec3<float>& v)
{
    const float length = std::sqrt(dot(v, v));
    return length > 0 ? _vec3<float>{v.x / length, v.y / length, v.z / length} : v;
}
// Signed distance of the point from the plane, positive on the normal's side.
inline float side_of(const _plane& p, const _vec3<float>& v) { return dot(p.n, v) + p.d; }

} // namespace sectors_local
