#pragma once
// 4x4 products and inverses of transforms, four lanes at a time (SSE) on
// 16-byte aligned rows. Row-vector convention: row i of A x B is the sum
// over j of A[i][j] times row j of B. The renderer's backend uses them under
// its own names (uRender/backend/device/matrix4.h); the engine's camera
// builds its view projection with them.
//
// Plain functions; any thread.

#include "core/math/matrix.h"

namespace matrix4 {

_matrix mul(const _matrix& a, const _matrix& b);
// The general inverse by cofactors. The determinant's reciprocal is the
// hardware estimate refined by one Newton-Raphson step; a singular matrix
// gives non-finite values (callers never pass one).
_matrix inverse(const _matrix& m);
_matrix transpose(const _matrix& m);
_matrix identity();
// The 4x4 whose first three columns are the rows of `t` and whose fourth
// column is (0, 0, 0, 1).
_matrix from_43T(const matrix_43T& t);
// The first three columns of `m`, each as a row of four.
matrix_43T to_43T(const _matrix& m);

} // namespace matrix4
