#pragma once
// Small numeric helpers the manager's sources share.

#include <cmath>

#include "core/math/vector.h"

namespace sound_math {

// Not a number and what lies below `low` count as `low`.
inline float held(float value, float low, float high)
{
    return value > low ? (value < high ? value : high) : low;
}

inline float straight(const _vec3<float>& a, const _vec3<float>& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace sound_math
