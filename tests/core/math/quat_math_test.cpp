/*
 * Checks the quaternion helpers against each other: turning a vector in two ways, the order of
 * factors in a product, and what normalising does with input that has no usable length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/quat_math.h"

namespace {

void expect_vector(const _vector& a, const _vector& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(quat_math, the_two_ways_of_turning_agree_and_products_compose)
{
    const _quat a = quat_normalised({0.3f, -0.2f, 0.5f, 0.8f});
    const _quat b = quat_normalised({-0.6f, 0.1f, 0.2f, 0.4f});
    const _vector v = {1, -2, 3, 7};
    // The conjugate is needed because turned_by and quat_rotate turn in opposite senses for the
    // same quaternion.
    expect_vector(turned_by(v, a), quat_rotate(quat_conj(a), v), "row vector times the matrix");
    expect_vector(turned_by(turned_by(v, a), b), turned_by(v, quat_mul(a, b)), "a followed by b");
    EXPECT_FLOAT_EQ(quat_rotate(a, v).w, 7.0f);
    const _quat back = quat_mul(a, quat_conj(a));
    EXPECT_NEAR(back.w, 1.0f, 1e-6f);
    EXPECT_NEAR(std::sqrt(quat_dot(a, a)), 1.0f, 1e-6f);
}

TEST(quat_math, degenerate_quaternions_normalise_to_the_identity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The square of 1e-20 is about 1e-40, below the smallest normal float, so this length counts
    // as zero; NaN and infinity must not spread into the result.
    const _quat cases[] = {{0, 0, 0, 0}, {1e-20f, 0, 0, 0}, {nan, 0, 0, 1}, {inf, 0, 0, 1}};
    for (const _quat& q : cases) {
        const _quat n = quat_normalised(q);
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.w, 1.0f);
    }
    const _quat twice = quat_normalised({0, 0, 0, 2});
    EXPECT_NEAR(twice.w, 1.0f, 1e-6f);
}

} // namespace
