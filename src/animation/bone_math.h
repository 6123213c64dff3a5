#pragma once
// Transforms of the bone update, on matrix_43T: a 4x4 row-vector transform
// (translation in the fourth row, points as row vectors) kept as its first
// three columns, m[c][r] = M[r][c]. "A followed by B" is the product A x B:
// a bone's model transform is its local transform followed by its parent's.
//
// Plain inline functions on values: any thread.

#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/quat_math.h"
#include "core/math/vector.h"
#include "core/types.h"

namespace uskeleton {

// The transform of the rotation q (unit length) and translation t.
inline matrix_43T local_43T(const _quat& q, const _vector& t)
{
    _vector i, j, k;
    rotation_rows(q, i, j, k);
    return {{{i.x, j.x, k.x, t.x}, {i.y, j.y, k.y, t.y}, {i.z, j.z, k.z, t.z}}};
}

// a followed by b: (a x b) as a 4x3 transposed transform.
inline matrix_43T mul_43T(const matrix_43T& a, const matrix_43T& b)
{
    matrix_43T out;
    for (u32 c = 0; c < 3; ++c) {
        const float* bc = b.m[c];
        for (u32 r = 0; r < 4; ++r)
            out.m[c][r] = a.m[0][r] * bc[0] + a.m[1][r] * bc[1] + a.m[2][r] * bc[2];
        out.m[c][3] += bc[3];
    }
    return out;
}

// The translation (fourth row) of a transform.
inline _vector translation_43T(const matrix_43T& m)
{
    return {m.m[0][3], m.m[1][3], m.m[2][3], 1};
}

} // namespace uskeleton
