#pragma once
// Vector steps of the IK code of this folder (ik_solver, ik_context):
// three-component arithmetic on _vector, the fourth component 0.

#include "core/math/matrix.h"
#include "core/math/vector.h"

namespace ik_math {

inline _vector sub(const _vector& a, const _vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0};
}

inline _vector add(const _vector& a, const _vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, 0};
}

inline _vector mul(const _vector& a, float f)
{
    return {a.x * f, a.y * f, a.z * f, 0};
}

inline float dot(const _vector& a, const _vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The translation row of a matrix.
inline _vector position_of(const _matrix& m)
{
    return {m.c.x, m.c.y, m.c.z, 0};
}

} // namespace ik_math
