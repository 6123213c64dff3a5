// A motion's root sampled directly: the cyclic form across the seam of a
// cyclic motion (its root curves run on into the next cycle), and the
// root positions at the motion's movement points.

#include <gtest/gtest.h>

#include <cmath>

#include "../animation_fixtures.h"
#include "animation/graph/as_blender_math.h"
#include "motion_writer.h"

namespace {

constexpr float stride = 0.05f;  // metres a frame along z

// 30 frames over a demo-body-sized skeleton, no bone keyed, the root
// moving forward `stride` a frame and keyed every frame for two cycles
// (60 frames), as cyclic motions store their root past the seam. The
// spline reads such keys half a frame late.
vfx::motion_file striding(u16 flags, u32 frames = 30)
{
    vfx::motion_file file;
    file.crc = vfx::demo_body_crc;
    file.bone_count = vfx::demo_body_bones;
    file.flags = flags;
    file.frames = frames;
    file.root = true;
    vfx::motion_curve forward;
    forward.encoding = 1;
    for (u32 frame = 0; frame <= 60; ++frame) {
        forward.times.push_back(float(frame) / 30);
        forward.values.insert(forward.values.end(), {0, 0, stride * float(frame)});
    }
    forward.degree = 2;
    vfx::motion_curve still_rotation;
    still_rotation.encoding = 7;
    still_rotation.components = 4;
    still_rotation.rotation = true;
    file.curves = {still_rotation, forward, vfx::motion_curve{}};
    file.movement_points = std::vector<u16>{0, 15, 15, 29};
    return file;
}

std::unique_ptr<uskeleton::motion, void (*)(uskeleton::motion*)> loaded(const vfx::motion_file& file)
{
    return {animation_test::load_motion(vfx::motion_file_bytes(file), "striding"),
            [](uskeleton::motion* m) { uskeleton::motion::destroy(m); }};
}

TEST(root_sampling, the_cyclic_sampler_moves_on_continuously_across_the_seam)
{
    const auto m = loaded(striding(0x0002));
    ASSERT_NE(m, nullptr);
    _quat q;
    _vector t;
    EXPECT_EQ(as::bone_motion_blend_movement(q, t, 0.99f, 0, *m), 1) << "frames 29 and 30 + 0: the seam";
    EXPECT_EQ(as::bone_motion_blend_movement(q, t, 0.5f, 0, *m), 0);
    // Before the seam plainly, from it on moved into the next cycle: the
    // root travels on without a jump.
    float last = 0;
    for (int step = 0; step <= 60; ++step) {
        const float time = 0.9f + float(step) / 300;
        as::bone_motion_blend_movement(q, t, time, time >= 1.0f ? 1 : 0, *m);
        if (step > 0) {
            EXPECT_GT(t.z, last) << time;
            EXPECT_LT(t.z - last, 2 * stride) << time << ": no jump";
        }
        EXPECT_NEAR(q.w, 1.0f, 1e-6f);
        last = t.z;
    }
    // Not cyclic: the second frame lies one frame further on.
    const auto once = loaded(striding(0));
    as::bone_motion_blend_movement(q, t, 0.99f, 0, *once);
    EXPECT_GT(t.z, 29 * stride) << "between frames 29 and 31";
}

TEST(root_sampling, a_motion_without_frames_or_root_gives_the_identity)
{
    vfx::motion_file empty = striding(0x0002, 0);
    const auto frameless = loaded(empty);
    ASSERT_NE(frameless, nullptr);
    _quat q = {1, 0, 0, 0};
    _vector t = {1, 1, 1, 0};
    EXPECT_EQ(as::bone_motion_blend_movement(q, t, 0.5f, 1, *frameless), 0);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(t.z, 0.0f);
    for (float hostile : {-3.0f, __builtin_nanf(""), 1e30f}) {
        const auto m = loaded(striding(0x0002));
        as::bone_motion_blend_movement(q, t, hostile, 0, *m);
        EXPECT_TRUE(std::isfinite(t.z + q.w)) << hostile;
    }
}

TEST(root_sampling, movement_points_are_the_roots_positions_at_their_frames)
{
    const auto m = loaded(striding(0x0100));
    ASSERT_NE(m, nullptr);
    as::movement_pnts points;
    ASSERT_TRUE(as::movement_points(points, m.get()));
    ASSERT_EQ(points.size(), 4u);
    const float expected[] = {0, 15, 15, 29};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_NEAR(points[i].z, stride * expected[i], stride) << i;
    ASSERT_TRUE(as::movement_points(points, m.get(), 10));
    ASSERT_EQ(points.size(), 2u) << "from frame 10, the repeated 15 once";
    EXPECT_NEAR(points[1].z, stride * 29, stride);
    EXPECT_TRUE(as::movement_points(points, m.get(), 40));
    EXPECT_EQ(points.size(), 0u) << "past every point: none, and an answer";

    const auto still = loaded(striding(0x0002));
    EXPECT_FALSE(as::movement_points(points, still.get())) << "no root movement";
    EXPECT_FALSE(as::movement_points(points, nullptr));
}

} // namespace
