#pragma once
// Infinities shared by the intersection routines: nearest-hit searches start
// from plus infinity, bounds are grown from the opposite infinities.
//
// Compile-time constants, so they are valid before any start-up code runs
// and may be read from any thread.

#include <limits>

#include "core/math/vector.h"

namespace intersection {

inline constexpr float flt_plus_inf = std::numeric_limits<float>::infinity();

// All four lanes infinite.
inline constexpr _vector ps_cst_plus_inf = {flt_plus_inf, flt_plus_inf, flt_plus_inf, flt_plus_inf};
inline constexpr _vector ps_cst_minus_inf = {-flt_plus_inf, -flt_plus_inf, -flt_plus_inf, -flt_plus_inf};

// Infinite points: x, y and z infinite, w 1.
inline constexpr _vector v_plus_inf_1 = {flt_plus_inf, flt_plus_inf, flt_plus_inf, 1.0f};
inline constexpr _vector v_minus_inf_1 = {-flt_plus_inf, -flt_plus_inf, -flt_plus_inf, 1.0f};

} // namespace intersection
