#pragma once
// Small helpers on weights and four-float vectors shared by the pose
// evaluator, its kernels and the blender math (as_eval.cpp,
// as_pose_kernels.cpp, as_blender_math.cpp) and the transitions
// (as_transition_base.cpp) only.

#include <cmath>

#include "core/math/vector.h"

namespace as::key_math {

// Motions run at 30 frames a second; 1/30 as the single-precision float.
inline constexpr float frame_seconds = 0.033333335f;

inline bool near_one(float w)
{
    return std::fabs(w - 1.0f) < 0.001f;
}

inline bool near_zero(float w)
{
    return std::fabs(w) < 0.001f;
}

// a + (b - a) t, all four components.
inline _vector lerp4(const _vector& a, const _vector& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// a + b w, all four components.
inline _vector add_weighted(const _vector& a, const _vector& b, float w)
{
    return {a.x + b.x * w, a.y + b.y * w, a.z + b.z * w, a.w + b.w * w};
}

// A time in seconds into a motion of `length` seconds: 0 for a time that is
// not a number; played backwards, length - t raised by whole 2 x length
// while negative (at once, so that no time loops for long).
inline float motion_time(float t, float length, bool reverse)
{
    if (!std::isfinite(t))
        t = 0.0f;
    if (reverse) {
        t = length - t;
        if (t < 0.0f && length > 0.0f)
            t += 2.0f * length * std::ceil(-t / (2.0f * length));
    }
    return t;
}

inline _vector scaled4(const _vector& a, float w)
{
    return {a.x * w, a.y * w, a.z * w, a.w * w};
}

} // namespace as::key_math
