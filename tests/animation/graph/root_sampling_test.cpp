// A motion's root sampled directly: the cyclic form across the seam of a
// cyclic motion (its root curves run on into the next cycle), and the
// root positions at the motion's movement points; the root movement a
// playing record takes update by update.

#include <gtest/gtest.h>

#include <cmath>

#include "../animation_fixtures.h"
#include "animation/graph/as_blender_math.h"
#include "animation/graph/motions/as_motion_runtime.h"
#include "models/motion_writer.h"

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

// A playing record's movement, taken once an update: a cyclic motion's
// root moves on across its seam with no jump back and as far each cycle
// (steps of 0.1 s: 3 frames, a step from a cycle's start a little less as
// the spline starts), a second look in the same update gives the same
// key, a skipped update takes the reference again, and an absolute
// movement is measured from the motion's start.
TEST(root_sampling, a_records_root_movement_stays_continuous_across_the_seam)
{
    for (const u16 flags : {u16(0x0002), u16(0)}) {
        const auto m = loaded(striding(flags));
        ASSERT_NE(m, nullptr);
        as::motion_runtime_data r;
        as::motion_runtime_data::start_settings s;
        s.looped = true;
        s.end_time = as::motion_runtime_data::length_of(*m);
        r.start(*m, s, 1000);
        as::arena_state arena;
        as::update_context context(arena);
        // Played once, the root holds after its last frame (0.97 s).
        const u32 last = flags ? 3000 : 1900;
        float travelled[2] = {0, 0};
        for (u32 stamp = 1100; stamp <= last; stamp += 100) {
            ASSERT_TRUE(r.update(stamp - 100, stamp, context, nullptr));
            uskeleton::motion_key key;
            bool absolute = true;
            ASSERT_TRUE(as::motion_runtime_data::do_calculate_movement(r, key, absolute));
            EXPECT_FALSE(absolute);
            EXPECT_GT(key.position.z, 2 * stride) << "cyclic " << flags << " at " << stamp;
            EXPECT_LT(key.position.z, 4 * stride) << "cyclic " << flags << " at " << stamp;
            EXPECT_NEAR(key.rotation.w, 1.0f, 1e-5f);
            travelled[(stamp - 1001) / 1000] += key.position.z;
            uskeleton::motion_key again;
            ASSERT_TRUE(as::motion_runtime_data::do_calculate_movement(r, again, absolute));
            EXPECT_EQ(again.position.z, key.position.z) << "once an update";
        }
        if (!flags)
            continue;
        EXPECT_NEAR(travelled[1], travelled[0], 1e-3f) << "each cycle as far";
        // Two updates, the movement taken after the second only: measured
        // over the last step alone.
        ASSERT_TRUE(r.update(3000, 3100, context, nullptr));
        ASSERT_TRUE(r.update(3100, 3200, context, nullptr));
        uskeleton::motion_key key;
        bool absolute = false;
        ASSERT_TRUE(as::motion_runtime_data::do_calculate_movement(r, key, absolute));
        EXPECT_NEAR(key.position.z, 3 * stride, 2e-3f) << "the reference taken again";
    }

    const auto m = loaded(striding(0));
    as::motion_runtime_data r;
    as::motion_runtime_data::start_settings s;
    s.absolute = true;
    s.end_time = as::motion_runtime_data::length_of(*m);
    r.start(*m, s, 1000);
    as::arena_state arena;
    as::update_context context(arena);
    for (u32 stamp = 1100; stamp <= 1500; stamp += 100) {
        ASSERT_TRUE(r.update(stamp - 100, stamp, context, nullptr));
        uskeleton::motion_key key;
        bool absolute = false;
        ASSERT_TRUE(as::motion_runtime_data::do_calculate_movement(r, key, absolute));
        EXPECT_TRUE(absolute);
        EXPECT_NEAR(key.position.z, float(stamp - 1000) / 1000 * 30 * stride, 0.03f) << "from the start at " << stamp;
    }
}

} // namespace
