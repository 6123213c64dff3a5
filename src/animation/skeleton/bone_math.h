#pragma once
// Transforms of the bone update, on matrix_43T: a 4x4 row-vector transform
// (translation in the fourth row, points as row vectors) kept as its first
// three columns, m[c][r] = M[r][c]. "A followed by B" is the product A x B:
// a bone's model transform is its local transform followed by its parent's.
//
// Plain inline functions on values: any thread.

#include <cmath>

#include "core/math/constants.h"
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

// The 4x4 matrix of a transform (fourth column 0, 0, 0, 1).
inline _matrix matrix_of_43T(const matrix_43T& m)
{
    return {{m.m[0][0], m.m[1][0], m.m[2][0], 0},
            {m.m[0][1], m.m[1][1], m.m[2][1], 0},
            {m.m[0][2], m.m[1][2], m.m[2][2], 0},
            {m.m[0][3], m.m[1][3], m.m[2][3], 1}};
}

// The transform of a 4x4 matrix (its fourth column is dropped).
inline matrix_43T from_matrix(const _matrix& m)
{
    return {{{m.i.x, m.j.x, m.k.x, m.c.x}, {m.i.y, m.j.y, m.k.y, m.c.y}, {m.i.z, m.j.z, m.k.z, m.c.z}}};
}

// A bone's own axes (the first three rows) scaled by 1 + its key's scale
// offset s, unless every |s| is below 0.001; the translation stays.
inline void scale_axes_43T(matrix_43T& m, const _vector& s)
{
    if (std::fabs(s.x) < 0.001f && std::fabs(s.y) < 0.001f && std::fabs(s.z) < 0.001f)
        return;
    const float by[3] = {1 + s.x, 1 + s.y, 1 + s.z};
    for (u32 axis = 0; axis < 3; ++axis)
        for (u32 c = 0; c < 3; ++c)
            m.m[c][axis] *= by[axis];
}

// The point p (row vector) carried by the transform; p.w is kept.
inline _vector point_43T(const _vector& p, const matrix_43T& m)
{
    _vector out = p;
    float* o = &out.x;
    for (u32 c = 0; c < 3; ++c)
        o[c] = p.x * m.m[c][0] + p.y * m.m[c][1] + p.z * m.m[c][2] + m.m[c][3];
    return out;
}

// The inverse of an invertible transform (any 3x3 part); the identity for
// a singular one.
inline matrix_43T inverse_43T(const matrix_43T& m)
{
    // Rows of the 3x3 part: a[r][c] = m.m[c][r].
    const float a00 = m.m[0][0], a01 = m.m[1][0], a02 = m.m[2][0];
    const float a10 = m.m[0][1], a11 = m.m[1][1], a12 = m.m[2][1];
    const float a20 = m.m[0][2], a21 = m.m[1][2], a22 = m.m[2][2];
    const float c00 = a11 * a22 - a12 * a21, c01 = a02 * a21 - a01 * a22, c02 = a01 * a12 - a02 * a11;
    const float c10 = a12 * a20 - a10 * a22, c11 = a00 * a22 - a02 * a20, c12 = a02 * a10 - a00 * a12;
    const float c20 = a10 * a21 - a11 * a20, c21 = a01 * a20 - a00 * a21, c22 = a00 * a11 - a01 * a10;
    const float det = a00 * c00 + a01 * c10 + a02 * c20;
    if (!(std::fabs(det) > 1e-20f))
        return m43f_identity;
    const float r = 1.0f / det;
    matrix_43T out = {{{c00 * r, c10 * r, c20 * r, 0}, {c01 * r, c11 * r, c21 * r, 0}, {c02 * r, c12 * r, c22 * r, 0}}};
    for (u32 c = 0; c < 3; ++c)
        out.m[c][3] = -(m.m[0][3] * out.m[c][0] + m.m[1][3] * out.m[c][1] + m.m[2][3] * out.m[c][2]);
    return out;
}

} // namespace uskeleton
