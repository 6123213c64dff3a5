#pragma once
// Vector arithmetic shared by the files of the lights folder only.

#include <cmath>

#include "core/math/matrix.h"
#include "core/math/vector.h"

namespace urender::lights_local {

inline _vec3<float> sub(const _vec3<float>& a, const _vec3<float>& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline _vec3<float> scaled(const _vec3<float>& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline float dot(const _vec3<float>& a, const _vec3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline _vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero.
inline _vec3<float> normalized(const _vec3<float>& v)
{
    const float length = std::sqrt(dot(v, v));
    return length > 0 ? scaled(v, 1 / length) : v;
}
inline float distance(const _vec3<float>& a, const _vec3<float>& b)
{
    const _vec3<float> d = sub(a, b);
    return std::sqrt(dot(d, d));
}

// tan(angle / 2) of a cone or frustum angle. An angle of pi or more is a
// half-space: its half-angle stops just short of pi/2, where the tangent
// would turn negative.
inline float half_tan(float angle)
{
    constexpr float widest = 1.5707963f;
    return std::tan(std::fmin(angle / 2, widest));
}

// The projection with its y output negated: shadow maps are drawn upside
// down, so that their rows run the way the light shaders read them.
inline _matrix y_mirrored(_matrix m)
{
    m.i.y = -m.i.y;
    m.j.y = -m.j.y;
    m.k.y = -m.k.y;
    m.c.y = -m.c.y;
    return m;
}

} // namespace urender::lights_local
