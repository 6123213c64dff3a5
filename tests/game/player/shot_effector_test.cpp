// Shot effectors: the recoil turning a view direction, the switches that
// stop it, clear, the appliers, and the saved state in both archive forms.

#include <gtest/gtest.h>

#include <cmath>

#include "level/camera_state_writer.h"
#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/player/shot_effector.h"

namespace {

TEST(shot_effector, the_recoil_turns_the_view_direction_unless_switched_off)
{
    ccamera_shot_effector effector;
    _vec3<float> d = {0, 0, 1};
    // The angle is set while the effector is still off, so the unchanged direction shows that the
    // switch decides and not a missing angle.
    effector.angle_vert = 0.1f;
    effector.process(0, d, 0);
    EXPECT_EQ(d.z, 1) << "inactive";

    effector.set_active(true);
    // Looking straight down is a pitch of pi/2, with positive pitch pointing downward. The recoil
    // subtracts 0.1 from it, which tips the view up and forward.
    d = {0, -1, 0};
    effector.process(0, d, 0);
    const float p = 1.5707964f - 0.1f;
    EXPECT_NEAR(d.x, 0, 1e-6f);
    EXPECT_NEAR(d.y, -std::sin(p), 1e-6f);
    EXPECT_NEAR(d.z, std::cos(p), 1e-6f);

    // process turns the direction in place, so it has to be set anew before each comparison.
    d = {0, 0, 1};
    effector.angle_horz = 0.2f;
    effector.process(0, d, 0);
    EXPECT_NEAR(d.y, std::sin(0.1f), 1e-6f) << "raised by the vertical angle";
    EXPECT_NEAR(d.x, std::sin(-0.2f) * std::cos(-0.1f), 1e-6f) << "turned by the horizontal one";
    // The turned direction must keep the length 1 it came in with.
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1, 1e-6f);

    effector.set_single_shoot(true);
    d = {0, 0, 1};
    effector.process(0, d, 0);
    // In single-shot mode the summed angles, still 0.1 and 0.2 here, are ignored. Until a delta is
    // marked ready the direction stays as it was, so the next call can use it without a reset.
    EXPECT_EQ(d.z, 1) << "single shot without a ready delta";
    effector.last_delta_ready = true;
    effector.last_delta_vert = 0.05f;
    effector.process(0, d, 0);
    EXPECT_NEAR(d.y, std::sin(0.05f), 1e-6f) << "the last delta instead of the sum";
}

TEST(shot_effector, clear_and_the_appliers)
{
    ccamera_shot_effector effector;
    effector.set_active(true);
    effector.set_single_shoot(true);
    effector.angle_vert = 0.3f;
    effector.angle_horz = -0.2f;
    effector.angle_vert_frac = 0.5f;
    effector.last_delta_vert = 0.01f;
    effector.last_delta_horz = 0.02f;
    effector.last_seed = 9;
    float pitch = 1, yaw = 1;
    // The appliers subtract: pitch 1 - 0.3 = 0.7 and yaw 1 + 0.2 = 1.2. The next call works on
    // those results, 0.7 - 0.01 and 1.2 - 0.02.
    effector.apply_delta_angles(&pitch, &yaw);
    EXPECT_FLOAT_EQ(pitch, 0.7f);
    EXPECT_FLOAT_EQ(yaw, 1.2f);
    effector.apply_last_angles(&pitch, &yaw);
    EXPECT_FLOAT_EQ(pitch, 0.69f);
    EXPECT_FLOAT_EQ(yaw, 1.18f);
    _vec3<float> v;
    // The getters give the negated angles, that is, what an applier would add, with pitch in x and
    // yaw in y.
    effector.get_delta_angle(v);
    EXPECT_FLOAT_EQ(v.x, -0.3f);
    EXPECT_FLOAT_EQ(v.y, 0.2f);
    effector.get_last_delta(v);
    EXPECT_FLOAT_EQ(v.x, -0.01f);

    effector.clear();
    EXPECT_FALSE(effector.active);
    EXPECT_EQ(effector.angle_vert, 0);
    EXPECT_EQ(effector.angle_horz, 0);
    EXPECT_EQ(effector.last_seed, 0);
    // clear drops the activity, the summed angles and the seed, but keeps the shooting mode, the
    // fraction and the last delta. Code that reuses an effector must not expect a fresh one.
    EXPECT_TRUE(effector.single_shoot);
    EXPECT_EQ(effector.angle_vert_frac, 0.5f);
    EXPECT_EQ(effector.last_delta_vert, 0.01f);
}

TEST(shot_effector, the_saved_state_loads_back)
{
    ccamera_shot_effector saved;
    // These fractions are exact in binary, and most fields differ, so a swapped pair would show up
    // in the exact comparisons below.
    saved.angle_vert = 0.25f;
    saved.angle_horz = -0.5f;
    saved.angle_horz_step = 0.125f;
    saved.last_delta_horz = 0.75f;
    saved.last_seed = -7;
    saved.active = true;
    saved.last_delta_ready = true;
    saved.old_h = 1.5f;
    saved.old_v = -2.5f;
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const vfx::bytes bytes = vfx::archive_bytes(options, [&](u_archive& out) {
            saved.save_active(out);
            // A marker right behind the state: if loading consumed too little or too much, the 77
            // would not be found.
            out.w_u32(0, "after", "u32", 77);
        });
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
        ASSERT_TRUE(in);
        ccamera_shot_effector loaded;
        loaded.load_active(*in, 1);
        EXPECT_EQ(in->r_u32(0, "after"), 77u) << "the whole state is read";
        EXPECT_EQ(loaded.angle_vert, 0.25f);
        EXPECT_EQ(loaded.angle_horz, -0.5f);
        EXPECT_EQ(loaded.angle_horz_step, 0.125f);
        EXPECT_EQ(loaded.last_delta_horz, 0.75f);
        EXPECT_EQ(loaded.last_seed, -7);
        EXPECT_TRUE(loaded.active);
        // Never set on the saved effector, so it also shows that the two switches beside it do not
        // spill over into it.
        EXPECT_FALSE(loaded.single_shoot);
        EXPECT_TRUE(loaded.last_delta_ready);
        EXPECT_EQ(loaded.old_h, 1.5f);
        EXPECT_EQ(loaded.old_v, -2.5f);
    }
}

TEST(shot_effector, a_state_written_by_the_writer_loads_with_its_switches)
{
    const vfx::bytes bytes =
        vfx::shot_effector_state_bytes({0.1f, 0.5f, -0.2f, 0.01f, 0.02f, 0.03f, 77, 0x6, 0.05f, 0.1f}, 0);
    u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    ASSERT_TRUE(in);
    ccamera_shot_effector loaded;
    loaded.load_active(*in, 1);
    EXPECT_FALSE(loaded.active);
    EXPECT_TRUE(loaded.single_shoot);
    EXPECT_TRUE(loaded.last_delta_ready);
    EXPECT_EQ(loaded.last_seed, 77);
    // Exact equality holds even for 0.1, which has no exact binary form, because the stored float
    // is compared with the same float literal.
    EXPECT_EQ(loaded.angle_vert_frac, 0.5f);
    EXPECT_EQ(loaded.old_v, 0.1f);
}

} // namespace
