/*
 * Checks the shared math constants component by component, at compile time for a few and at run
 * time for the rest. The comparisons are exact, since the expected values are plain literals or
 * FLT_MAX. The invalid vectors follow two conventions: the four-float one is filled with FLT_MAX,
 * while the three-component ones hold NaN and need a test of their own.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "core/math/constants.h"

namespace {

// Constants are valid during static initialisation of other units too.
static_assert(m4f_identity.k.z == 1 && m4f_identity.c.w == 1 && m4f_identity.i.y == 0);
static_assert(v3f_max.y == FLT_MAX && vec_maximum.w == FLT_MAX);

// The name is printed on failure, because the line reported lies in this helper and not at the
// call.
void expect_vector(const _vector& v, float x, float y, float z, float w, const char* name)
{
    EXPECT_EQ(v.x, x) << name;
    EXPECT_EQ(v.y, y) << name;
    EXPECT_EQ(v.z, z) << name;
    EXPECT_EQ(v.w, w) << name;
}

} // namespace

TEST(math_constants, matrices)
{
    // The matrix is walked as four consecutive vectors starting at i, and a row as four
    // consecutive floats starting at x. Reordering or padding these members would break the walk.
    const _vector* identity = &m4f_identity.i;
    const _vector* zero = &m4f_zero.i;
    for (int row = 0; row < 4; ++row) {
        const float* values = &identity[row].x;
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(values[column], row == column ? 1.0f : 0.0f) << row << "," << column;
            EXPECT_EQ((&zero[row].x)[column], 0.0f);
        }
    }
}

TEST(math_constants, four_float_vectors)
{
    expect_vector(vec_zero, 0, 0, 0, 0, "vec_zero");
    expect_vector(vec_one, 1, 1, 1, 1, "vec_one");
    expect_vector(vec_x, 1, 0, 0, 0, "vec_x");
    expect_vector(vec_y, 0, 1, 0, 0, "vec_y");
    expect_vector(vec_z, 0, 0, 1, 0, "vec_z");
    expect_vector(vec_w, 0, 0, 0, 1, "vec_w");
    expect_vector(vec_maximum, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, "vec_maximum");
    // Equal to vec_maximum, so a comparison cannot tell the two apart.
    expect_vector(vec_invalid, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, "vec_invalid");
}

TEST(math_constants, three_component_vectors)
{
    const struct {
        const char* name;
        _vec3<float> value;
        float x, y, z;
    } cases[] = {
        {"v3f_zero", v3f_zero, 0, 0, 0}, {"v3f_one", v3f_one, 1, 1, 1},
        {"v3f_x", v3f_x, 1, 0, 0},       {"v3f_y", v3f_y, 0, 1, 0},
        {"v3f_z", v3f_z, 0, 0, 1},       {"v3f_max", v3f_max, FLT_MAX, FLT_MAX, FLT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.x, c.x) << c.name;
        EXPECT_EQ(c.value.y, c.y) << c.name;
        EXPECT_EQ(c.value.z, c.z) << c.name;
    }
    EXPECT_EQ(v3d_zero.x, 0.0);
    EXPECT_EQ(v3d_zero.y, 0.0);
    EXPECT_EQ(v3d_zero.z, 0.0);
}

TEST(math_constants, invalid_vectors_are_nan_everywhere)
{
    // NaN is unequal even to itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(v3f_invalid.x) && std::isnan(v3f_invalid.y) && std::isnan(v3f_invalid.z));
    EXPECT_TRUE(std::isnan(v3d_invalid.x) && std::isnan(v3d_invalid.y) && std::isnan(v3d_invalid.z));
}
