#pragma once
// Small helpers the brain's own files share (this folder only): the
// engine's time, the script parts' values and the vector arithmetic of
// the rules.
//
// Threads: pure functions; engine time is the engine's.

#include <cmath>

#include "ai/ai_types.h"
#include "animation/skeleton/variant.h"
#include "core/math/vector.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace brain_local {

// A script part's u32 value, 0 for any other kind.
inline u32 u32_of(const uskeleton::variant_t<6u>& v)
{
    return v.kind() == uskeleton::variant_u32 ? v.as_u32() : 0;
}

inline u32 now_ms()
{
    return engine.timing().engine_time();
}

inline _vec3<float> xyz(const _vector& v)
{
    return {v.x, v.y, v.z};
}

inline _vec3<float> minus(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline _vec3<float> plus(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline _vec3<float> scaled(const _vec3<float>& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline _vec3<float> cross3(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float dot3(const _vec3<float>& a, const _vec3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float length(const _vec3<float>& v)
{
    return std::sqrt(dot3(v, v));
}

// The squared distance with heights ignored.
inline float flat_dist_sq(const _vec3<float>& a, const _vec3<float>& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

inline void put(ai::preconds& set, ai::precond bit, bool on)
{
    if (on)
        set.set(bit);
    else
        set.reset(bit);
}

} // namespace brain_local
