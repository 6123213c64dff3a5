/*
 * Multiplies, inverts, transposes and repacks 4x4 matrices, holding each row in one SSE register.
 * The public functions load rows, compute in registers and store into a fresh result; no state
 * outlives a call. A product handles one row at a time, while the inverse regroups the four rows
 * into 2x2 blocks and works on those with the mat2 helpers.
 */
#include "core/math/matrix4.h"

#include <xmmintrin.h>

namespace matrix4 {

namespace {

__m128 load(const _vector& v)
{
    // The aligned load and store fault on an address that is not a multiple of 16, and they move
    // four consecutive floats starting at x.
    return _mm_load_ps(&v.x);
}

void store(_vector& v, __m128 x)
{
    _mm_store_ps(&v.x, x);
}

template <int X, int Y, int Z, int W>
__m128 swizzle(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(W, Z, Y, X));
}

// Result lanes 0 and 1 come from a, lanes 2 and 3 from b.
template <int X, int Y, int Z, int W>
__m128 shuffle(__m128 a, __m128 b)
{
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(W, Z, Y, X));
}

__m128 mul_row(__m128 row, const _matrix& b)
{
    __m128 r = _mm_mul_ps(swizzle<0, 0, 0, 0>(row), load(b.i));
    r = _mm_add_ps(r, _mm_mul_ps(swizzle<1, 1, 1, 1>(row), load(b.j)));
    r = _mm_add_ps(r, _mm_mul_ps(swizzle<2, 2, 2, 2>(row), load(b.k)));
    return _mm_add_ps(r, _mm_mul_ps(swizzle<3, 3, 3, 3>(row), load(b.c)));
}

// 2x2 blocks held as (a, b, c, d) = row-major [[a, b], [c, d]].
__m128 mat2_mul(__m128 x, __m128 y)
{
    return _mm_add_ps(_mm_mul_ps(x, swizzle<0, 3, 0, 3>(y)),
                      _mm_mul_ps(swizzle<1, 0, 3, 2>(x), swizzle<2, 1, 2, 1>(y)));
}

// adjugate(x) x y
__m128 mat2_adj_mul(__m128 x, __m128 y)
{
    return _mm_sub_ps(_mm_mul_ps(swizzle<3, 3, 0, 0>(x), y),
                      _mm_mul_ps(swizzle<1, 1, 2, 2>(x), swizzle<2, 3, 0, 1>(y)));
}

// x x adjugate(y)
__m128 mat2_mul_adj(__m128 x, __m128 y)
{
    return _mm_sub_ps(_mm_mul_ps(x, swizzle<3, 0, 3, 0>(y)),
                      _mm_mul_ps(swizzle<1, 0, 3, 2>(x), swizzle<2, 1, 2, 1>(y)));
}

// Leaves the total in all four lanes, so it can be used directly in lane-wise arithmetic: (1, 2,
// 3, 4) becomes (4, 6, 4, 6), then 10 in each lane.
__m128 sum_lanes(__m128 v)
{
    v = _mm_add_ps(v, swizzle<2, 3, 0, 1>(v));
    return _mm_add_ps(v, swizzle<1, 0, 3, 2>(v));
}

} // namespace

// With row vectors, p x mul(a, b) applies a first and b second, so the arguments cannot be
// swapped.
_matrix mul(const _matrix& a, const _matrix& b)
{
    _matrix r;
    store(r.i, mul_row(load(a.i), b));
    store(r.j, mul_row(load(a.j), b));
    store(r.k, mul_row(load(a.k), b));
    store(r.c, mul_row(load(a.c), b));
    return r;
}

// Block form: M = [[A, B], [C, D]] with 2x2 blocks; the inverse's blocks are
// the adjugate expressions below divided by |M|.
_matrix inverse(const _matrix& m)
{
    const __m128 r0 = load(m.i), r1 = load(m.j), r2 = load(m.k), r3 = load(m.c);
    const __m128 a = _mm_movelh_ps(r0, r1);
    const __m128 b = _mm_movehl_ps(r1, r0);
    const __m128 c = _mm_movelh_ps(r2, r3);
    const __m128 d = _mm_movehl_ps(r3, r2);

    // (|A|, |B|, |C|, |D|)
    const __m128 det_sub = _mm_sub_ps(_mm_mul_ps(shuffle<0, 2, 0, 2>(r0, r2), shuffle<1, 3, 1, 3>(r1, r3)),
                                      _mm_mul_ps(shuffle<1, 3, 1, 3>(r0, r2), shuffle<0, 2, 0, 2>(r1, r3)));
    const __m128 det_a = swizzle<0, 0, 0, 0>(det_sub);
    const __m128 det_b = swizzle<1, 1, 1, 1>(det_sub);
    const __m128 det_c = swizzle<2, 2, 2, 2>(det_sub);
    const __m128 det_d = swizzle<3, 3, 3, 3>(det_sub);

    // adj(D)C and adj(A)B each serve two blocks and the determinant. No block is inverted by
    // itself, so a singular A or D is fine as long as |M| is not zero.
    const __m128 d_c = mat2_adj_mul(d, c);
    const __m128 a_b = mat2_adj_mul(a, b);
    // x, y, z and w are the adjugates of the result's top-left, top-right, bottom-left and
    // bottom-right blocks, not yet divided by |M|.
    __m128 x = _mm_sub_ps(_mm_mul_ps(det_d, a), mat2_mul(b, d_c));
    __m128 w = _mm_sub_ps(_mm_mul_ps(det_a, d), mat2_mul(c, a_b));
    __m128 y = _mm_sub_ps(_mm_mul_ps(det_b, c), mat2_mul_adj(d, a_b));
    __m128 z = _mm_sub_ps(_mm_mul_ps(det_c, b), mat2_mul_adj(a, d_c));

    // Swapping lanes 1 and 2 transposes d_c, so the lane products sum to the trace of a_b x d_c.
    const __m128 trace = sum_lanes(_mm_mul_ps(a_b, swizzle<0, 2, 1, 3>(d_c)));
    const __m128 det = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(det_a, det_d), _mm_mul_ps(det_b, det_c)), trace);

    // 2r - r*r*det: one Newton-Raphson step on the hardware estimate.
    const __m128 estimate = _mm_rcp_ps(det);
    // With det 4 and a rough estimate of 0.24, this gives 0.48 - 0.0576 * 4 = 0.2496, against the
    // exact 0.25.
    const __m128 reciprocal = _mm_sub_ps(_mm_add_ps(estimate, estimate),
                                         _mm_mul_ps(_mm_mul_ps(estimate, estimate), det));
    const __m128 scale = _mm_mul_ps(reciprocal, _mm_setr_ps(1.f, -1.f, -1.f, 1.f));
    x = _mm_mul_ps(x, scale);
    y = _mm_mul_ps(y, scale);
    z = _mm_mul_ps(z, scale);
    w = _mm_mul_ps(w, scale);

    _matrix r;
    // Undoes the adjugates: (a, b, c, d) becomes (d, -b, -c, a). The signs are already in scale,
    // so these shuffles only reorder lanes and interleave two blocks into full rows.
    store(r.i, shuffle<3, 1, 3, 1>(x, y));
    store(r.j, shuffle<2, 0, 2, 0>(x, y));
    store(r.k, shuffle<3, 1, 3, 1>(z, w));
    store(r.c, shuffle<2, 0, 2, 0>(z, w));
    return r;
}

_matrix transpose(const _matrix& m)
{
    __m128 r0 = load(m.i), r1 = load(m.j), r2 = load(m.k), r3 = load(m.c);
    // The macro overwrites its four arguments, hence the non-const copies.
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _matrix r;
    store(r.i, r0);
    store(r.j, r1);
    store(r.k, r2);
    store(r.c, r3);
    return r;
}

_matrix identity()
{
    return _matrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
}

_matrix from_43T(const matrix_43T& t)
{
    _matrix r;
    r.i = {t.m[0][0], t.m[1][0], t.m[2][0], 0};
    r.j = {t.m[0][1], t.m[1][1], t.m[2][1], 0};
    r.k = {t.m[0][2], t.m[1][2], t.m[2][2], 0};
    r.c = {t.m[0][3], t.m[1][3], t.m[2][3], 1};
    return r;
}

matrix_43T to_43T(const _matrix& m)
{
    // Indexing from i needs i, j, k and c to be adjacent and in that order. The fourth column is
    // dropped, so from_43T restores m only if that column was (0, 0, 0, 1).
    const _vector* rows = &m.i;
    matrix_43T t;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            t.m[column][row] = (&rows[row].x)[column];
    return t;
}

} // namespace matrix4
