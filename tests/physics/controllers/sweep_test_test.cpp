// The geometry helpers of swept collision: the segment-box distance
// against a dense sampling, and the capsule pose of a segment.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics/controllers/sweep_test.h"

namespace {

// A fixed seed makes each run draw the same values. The state wraps at 32 bits, and its top 24
// bits, which a float holds exactly, are scaled to a fraction below 1. The first draw gives
// 4006077 / 2^24, about 0.239, so next(-1, 1) returns about -0.522.
struct lcg {
    u32 state = 7;
    float next(float lo, float hi)
    {
        state = state * 1664525 + 1013904223;
        return lo + (hi - lo) * float(state >> 8) / float(1 << 24);
    }
};

TEST(sweep_geometry, segment_box_distance_is_the_least_over_the_segment)
{
    lcg r;
    const px::vec3 extents{0.5f, 1, 0.25f};
    for (int round = 0; round < 300; ++round) {
        // Braced initialisers are evaluated left to right, so the draws fall in a fixed order on
        // every compiler.
        const px::quat q = px::normalized(px::quat{r.next(-1, 1), r.next(-1, 1), r.next(-1, 1), r.next(-1, 1)});
        const px::vec3 centre{r.next(-1, 1), r.next(-1, 1), r.next(-1, 1)};
        NX_CAPSULE segment{{r.next(-3, 3), r.next(-3, 3), r.next(-3, 3)}, {r.next(-3, 3), r.next(-3, 3), r.next(-3, 3)},
                           0};
        // Every tenth round makes the segment vertical, the direction of an upright capsule, which
        // random end points would hardly ever give.
        if (round % 10 == 0)
            segment.p1 = segment.p0 + px::vec3{0, r.next(-3, 3), 0};
        float sampled = 3.4e38f;
        for (int i = 0; i <= 4000; ++i) {
            const float t = float(i) / 4000;
            sampled = std::min(sampled, PointOBBSqrDist(segment.p0 + (segment.p1 - segment.p0) * t, centre, extents,
                                                        q, nullptr));
        }
        float parameter = -1;
        px::vec3 closest;
        const float exact = NxSegmentOBBSqrDist(segment, centre, extents, q, &parameter, &closest);
        // The samples are points of the segment, so the true least distance can't exceed theirs
        // beyond rounding. They may miss the nearest point, so the lower bound is looser and grows
        // with the squared distance.
        EXPECT_LE(exact, sampled + 1e-5f);
        EXPECT_GE(exact, sampled - 2e-3f * (1 + sampled));
        EXPECT_GE(parameter, 0);
        EXPECT_LE(parameter, 1);
        const px::vec3 on_segment = segment.p0 + (segment.p1 - segment.p0) * parameter;
        // closest is given in the box's own frame, so the segment's point is brought there before
        // the two are compared.
        const px::vec3 d = px::rotate_inv(q, on_segment - centre) - closest;
        EXPECT_NEAR(px::dot(d, d), exact, 1e-4f);
    }
}

TEST(sweep_geometry, a_segment_through_the_box_is_at_distance_zero)
{
    const NX_CAPSULE through{{-2, 0, 0}, {2, 0.1f, 0}, 0};
    EXPECT_EQ(NxSegmentOBBSqrDist(through, {}, {1, 1, 1}, {}, nullptr, nullptr), 0);
    const NX_CAPSULE above{{-2, 3, 0}, {2, 3, 0}, 0};
    // The segment runs at y = 3 over a box whose top is at 1: a gap of 2, squared to 4.
    EXPECT_NEAR(NxSegmentOBBSqrDist(above, {}, {1, 1, 1}, {}, nullptr, nullptr), 4, 1e-6f);
}

TEST(sweep_geometry, a_capsule_pose_lays_x_along_the_segment)
{
    // Vertical, diagonal, and along x both ways. In the third case p0 - p1 points along -x, where
    // the pose has to be a half turn and a cross product with x gives no rotation axis.
    const NX_CAPSULE cases[] = {{{0, 2, 0}, {0, 0, 0}, 0.3f}, {{1, 1, 1}, {-1, -1, -1}, 0.3f},
                                {{-1, 0, 0}, {1, 0, 0}, 0.3f}, {{1, 0, 0}, {-1, 0, 0}, 0.3f}};
    for (const NX_CAPSULE& c : cases) {
        px::transform pose;
        nxcapsule2transf(c, pose, 0);
        const px::vec3 axis = px::rotate(pose.q, {1, 0, 0});
        const px::vec3 expected = px::normalized(c.p0 - c.p1);
        EXPECT_NEAR(px::dot(axis, expected), 1, 1e-5f);
        EXPECT_EQ(pose.p, (c.p0 + c.p1) * 0.5f);
        // With 1 as the last argument the axis points up whatever the direction of the segment.
        nxcapsule2transf(c, pose, 1);
        EXPECT_NEAR(px::rotate(pose.q, {1, 0, 0}).y, 1, 1e-5f) << "upright";
    }
}

} // namespace
