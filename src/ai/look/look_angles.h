#pragma once
// The angle arithmetic of looking and aiming: (pitch, yaw) pairs in
// radians, pitch positive downward (pitch = atan2(-y, horizontal length),
// yaw = atan2(x, z)). Turning works on angles quantised to 16-bit
// fractions of a turn, so that a head or an aim goal that has arrived stays
// exactly where it is from frame to frame.
//
// Plain functions: no state, safe on any thread.

#include <algorithm>
#include <cmath>

#include "core/math/vector.h"
#include "core/types.h"

namespace look_angles {

inline constexpr float pi = 3.14159265f;
inline constexpr float two_pi = 6.28318531f;
inline constexpr float half_pi = 1.57079633f;

// The angle as a 16-bit fraction of a full turn: [0, 2 pi).
inline float quantise(float a)
{
    return float(u16(int(a * 10430.378f))) * 9.58738e-5f;
}

// Into [-pi, pi).
inline float wrap(float a)
{
    if (a >= pi)
        a -= two_pi;
    if (a < -pi)
        a += two_pi;
    return a;
}

// a - b, both quantised, the short way round.
inline float difference(float a, float b)
{
    return wrap(wrap(quantise(a)) - wrap(quantise(b)));
}

// `current` moved toward `target` by at most `rate`, quantised and wrapped
// into [-pi, pi) (so that the clamps of a goal, all about 0, see a turn to
// the left as negative rather than as nearly a whole turn).
inline float approach(float current, float target, float rate)
{
    const float d = difference(target, current);
    const float step = std::min(std::fabs(d), rate);
    return wrap(quantise(current + (d < 0 ? -step : step)));
}

inline float yaw_of(float x, float z)
{
    return std::atan2(x, z);
}

// Straight up or down without a horizontal part: -pi/2 looking up (y > 0),
// pi/2 looking down, 0 for the zero vector.
inline float pitch_of(float x, float y, float z)
{
    const float flat = std::sqrt(x * x + z * z);
    if (flat == 0)
        return y > 0 ? -half_pi : (y < 0 ? half_pi : 0.0f);
    return std::atan2(-y, flat);
}

template <class V>
inline float yaw_of(const V& v)
{
    return yaw_of(v.x, v.z);
}

template <class V>
inline float pitch_of(const V& v)
{
    return pitch_of(v.x, v.y, v.z);
}

// The unit direction of a yaw and a pitch.
inline _vec3<float> direction(float yaw, float pitch)
{
    return {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

// Each of three angles toward its target by at most
// clamp(delta / 1000 * speed, 0, 1) * max_rate.
inline void approach_angles(_vec3<float>& current, const _vec3<float>& target, u32 delta, float speed, float max_rate)
{
    const float rate = std::clamp(float(delta) / 1000.0f * speed, 0.0f, 1.0f) * max_rate;
    current.x = approach(current.x, target.x, rate);
    current.y = approach(current.y, target.y, rate);
    current.z = approach(current.z, target.z, rate);
}

} // namespace look_angles
