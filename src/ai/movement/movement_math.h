#pragma once
// The small vector and clock helpers of the locomotion (the driver, the
// path manager and the motors): three-component and horizontal lengths,
// the archive's four-float vectors and the engine's game time.
//
// Threads: pure functions; engine_now reads the engine's clock.

#include <cmath>

#include "core/math/vector.h"
#include "core/types.h"

namespace movement_math {

inline constexpr float pi = 3.14159265f;
inline constexpr float two_pi = 6.2831853f;

inline float length3(const _vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline _vector difference(const _vector& a, const _vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0};
}

inline float distance3(const _vector& a, const _vector& b)
{
    return length3(difference(a, b));
}

inline float squared_distance(const _vector& a, const _vector& b)
{
    const _vector d = difference(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

inline float horizontal_length(const _vector& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// The x, z distance.
inline float horizontal_distance(const _vector& a, const _vector& b)
{
    const float x = a.x - b.x, z = a.z - b.z;
    return std::sqrt(x * x + z * z);
}

// The point a fraction f of the way from a to b.
inline _vector lerp(const _vector& a, const _vector& b, float f)
{
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z), a.w + f * (b.w - a.w)};
}

// Divided by the three-component length (w 0); the zero vector for length 0
// or one that is no number.
inline _vector normalised(const _vector& v)
{
    const float length = length3(v);
    if (!(length > 0))
        return {0, 0, 0, 0};
    return {v.x / length, v.y / length, v.z / length, 0};
}

inline _vector to_vector(const _vec4<float>& v)
{
    return {v.x, v.y, v.z, v.w};
}

inline _vec4<float> to_vec4(const _vector& v)
{
    return {v.x, v.y, v.z, v.w};
}

// atan2(x, z): the yaw of a horizontal offset, 0 for a zero one.
inline float yaw_of(float x, float z)
{
    return x == 0 && z == 0 ? 0.0f : std::atan2(x, z);
}

// A rate given as infinite or NaN counts as none.
inline float finite_or_zero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// yaw_of within 2e-5 rad (a fifth of the quantized wrap's step) at a few
// times its speed: for planners that take several yaws a body a frame.
inline float fast_yaw_of(float x, float z)
{
    if (x == 0 && z == 0)
        return 0;
    const float ax = std::fabs(x), az = std::fabs(z);
    const bool steep = ax > az;
    const float a = steep ? az / ax : ax / az;
    const float s = a * a;
    float r = a * (0.99997726f +
                   s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f - s * 0.01172120f)))));
    if (steep)
        r = 1.5707964f - r;
    if (z < 0)
        r = pi - r;
    return x < 0 ? -r : r;
}

// The engine's game time in ms.
u32 engine_now();

} // namespace movement_math
