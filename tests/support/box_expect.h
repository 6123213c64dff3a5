#pragma once
// Checks a box's corners against expected ones within a tolerance, each
// axis reported on its own.

#include <gtest/gtest.h>

#include "core/math/vector.h"

inline void expect_box(const _aabb3& b, _vec3<float> lo, _vec3<float> hi, float tolerance = 1e-5f)
{
    EXPECT_NEAR(b.min.x, lo.x, tolerance);
    EXPECT_NEAR(b.min.y, lo.y, tolerance);
    EXPECT_NEAR(b.min.z, lo.z, tolerance);
    EXPECT_NEAR(b.max.x, hi.x, tolerance);
    EXPECT_NEAR(b.max.y, hi.y, tolerance);
    EXPECT_NEAR(b.max.z, hi.z, tolerance);
}
