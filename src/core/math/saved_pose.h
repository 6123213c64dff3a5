#pragma once
// A pose read back from a file or a saved game: its rows as the 4x4
// (matrix4::from_43T) when every row is finite, with the fourth column set
// to (0, 0, 0, 1); else the caller's fallback, so that a damaged save
// leaves the object where it stands.

#include <cmath>

#include "core/math/matrix.h"
#include "core/math/matrix4.h"

inline _matrix pose_or(const matrix_43T& stored, const _matrix& fallback)
{
    _matrix m = matrix4::from_43T(stored);
    for (const _vector* row : {&m.i, &m.j, &m.k, &m.c})
        if (!std::isfinite(row->x) || !std::isfinite(row->y) || !std::isfinite(row->z))
            return fallback;
    m.i.w = m.j.w = m.k.w = 0;
    m.c.w = 1;
    return m;
}
