#pragma once
// Shared math constants.
//
// Compile-time values, so they are valid before any static initialiser runs
// and the compiler can fold them. The "invalid" vectors mark "no value" (a
// position not yet known) and compare unequal to everything, themselves
// included: test them with std::isnan.

#include <limits>

#include "core/math/matrix.h"
#include "core/math/vector.h"

namespace math_constants {

constexpr float float_max = std::numeric_limits<float>::max();
constexpr float float_nan = std::numeric_limits<float>::quiet_NaN();
constexpr double double_nan = std::numeric_limits<double>::quiet_NaN();

} // namespace math_constants

inline constexpr _matrix m4f_identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
inline constexpr _matrix m4f_zero = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};

// The 4x3 identity: the upper three rows of m4f_identity, transposed.
inline constexpr matrix_43T m43f_identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

inline constexpr _vec2<float> v2f_zero = {0, 0};
inline constexpr _vec3<float> v3f_zero = {0, 0, 0};
inline constexpr _vec3<double> v3d_zero = {0, 0, 0};
inline constexpr _vec3<float> v3f_one = {1, 1, 1};
inline constexpr _vec3<float> v3f_x = {1, 0, 0};
inline constexpr _vec3<float> v3f_y = {0, 1, 0};
inline constexpr _vec3<float> v3f_z = {0, 0, 1};
inline constexpr _vec3<float> v3f_max = {math_constants::float_max, math_constants::float_max,
                                         math_constants::float_max};
inline constexpr _vec3<float> v3f_invalid = {math_constants::float_nan, math_constants::float_nan,
                                             math_constants::float_nan};
inline constexpr _vec3<double> v3d_invalid = {math_constants::double_nan, math_constants::double_nan,
                                              math_constants::double_nan};

inline constexpr _vec4<float> v4f_zero = {0, 0, 0, 0};
inline constexpr _vec4<float> v4f_one = {1, 1, 1, 1};

// Four-float constants in the 16-byte-aligned form the SIMD paths load.
inline constexpr _vector vec_zero = {0, 0, 0, 0};
inline constexpr _vector vec_one = {1, 1, 1, 1};
inline constexpr _vector vec_x = {1, 0, 0, 0};
inline constexpr _vector vec_y = {0, 1, 0, 0};
inline constexpr _vector vec_z = {0, 0, 1, 0};
inline constexpr _vector vec_w = {0, 0, 0, 1};
// Both the largest float in each component: "invalid" four-float values are
// "as far away as possible", unlike the NaN-filled three-component ones.
inline constexpr _vector vec_maximum = {math_constants::float_max, math_constants::float_max,
                                        math_constants::float_max, math_constants::float_max};
inline constexpr _vector vec_invalid = vec_maximum;
