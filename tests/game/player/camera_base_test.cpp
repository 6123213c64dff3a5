// The body camera base: class data, limit sets and their timed blend, the
// angle update under hard and soft limits, the view frame free and riding
// an attachment point, the handover, and the saved state.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "level/camera_state_writer.h"
#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/cameras/ccamera_base.h"
#include "objects/spawning/uobject_t.h"
#include "support/test_clock.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;
using plain = uobject_t<uobject, 1, 25>;

// The reader reads the bytes in place: keep them alive while it reads.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// Derives the limited flags by hand, because these records do not pass through load, which would
// set them. One bound other than zero is enough, so {0, 0} alone means an open axis. Roll keeps
// its defaults.
ccamera_base::static_params class_data(_vec2<float> yaw, _vec2<float> pitch, float factor)
{
    ccamera_base::static_params p;
    p.lim_yaw = yaw;
    p.lim_pitch = pitch;
    p.yaw_limited = yaw.x != 0 || yaw.y != 0;
    p.pitch_limited = pitch.x != 0 || pitch.y != 0;
    p.limit_factor = factor;
    return p;
}

// A camera update with angles of the test's own (the camera may change them).
void view(ccamera_base& camera, _vec3<float> angles, const _vec3<float>& position, const _vec3<float>& offset)
{
    camera.update(angles, position, offset);
}

// A camera with class limits of 1 either way for yaw, 0.5 for pitch and a factor of 1, on a clock
// whose last frame took 0.1 s. Tests that pull an angle back or turn toward a target depend on
// that frame time.
class camera_base : public ::testing::Test {
protected:
    camera_base()
    {
        // The record has to be linked before on_load_static_data, which takes the starting limits
        // from it.
        camera.params = &params;
        camera.on_load_static_data();
        clock.advance(100);
    }
    level_test::manual_clock clock;
    // Declared before the camera, which keeps a pointer to it, so the record is destroyed after
    // its user.
    ccamera_base::static_params params = class_data({-1, 1}, {-0.5f, 0.5f}, 1);
    ccamera_base camera{gtl::weak_ptr<uobject>()};
};

TEST(camera_class_data, the_ranges_decide_what_is_limited_and_the_record_loads_back)
{
    struct row {
        _vec2<float> range;
        bool limited;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN counts as limited because it compares unequal to zero. The row pins down that the flag
    // comes from a plain comparison with zero and not from the width of the range.
    for (const row& r : {row{{0, 0}, false}, row{{0, 0.1f}, true}, row{{-0.2f, 0}, true}, row{{nan, 0}, true}}) {
        ccamera_base::static_params saved;
        saved.lim_yaw = r.range;
        saved.lim_pitch = r.range;
        saved.lim_roll = r.range;
        saved.first_eye = true;
        saved.limit_factor = 2.5f;
        // The same record goes through the plain and the debug form of the archive. The reader is
        // given nothing but the bytes, so one load has to cope with both.
        for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
            SCOPED_TRACE(testing::Message() << r.range.x << "," << r.range.y << " options " << int(options));
            const vfx::bytes bytes = vfx::archive_bytes(options, [&](u_archive& out) {
                saved.save(out);
                // A marker behind the record: it reads back as 5 only if load takes exactly as
                // much as save wrote. The other round trips in this file use the same check.
                out.w_u32(0, "after", "u32", 5);
            });
            u_archive_ptr in = reader_of(bytes);
            ASSERT_TRUE(in);
            ccamera_base::static_params loaded;
            loaded.load(*in, 1);
            EXPECT_EQ(in->r_u32(0, "after"), 5u);
            EXPECT_EQ(loaded.yaw_limited, r.limited);
            EXPECT_EQ(loaded.pitch_limited, r.limited);
            EXPECT_EQ(loaded.roll_limited, r.limited);
            EXPECT_TRUE(loaded.first_eye);
            EXPECT_EQ(loaded.limit_factor, 2.5f);
            // Compares the high bound, since the low one is NaN in the last row and NaN is never
            // equal to itself.
            EXPECT_EQ(loaded.lim_roll.y, r.range.y);
        }
    }
}

// The ratio is the time since the start over the whole span: at 2000 in 1000 to 3000 it is 1000 /
// 2000 = 0.5. Past the finish it stays at 1, and a span of zero has to give 1 without dividing.
TEST(camera_blend, a_blend_of_no_span_is_complete_and_a_running_one_is_linear)
{
    EXPECT_EQ((ublender{0, 0}).ratio(0), 1.0f) << "no 0/0";
    EXPECT_EQ((ublender{500, 500}).ratio(500), 1.0f);
    EXPECT_EQ((ublender{1000, 3000}).ratio(2000), 0.5f);
    EXPECT_EQ((ublender{1000, 3000}).ratio(3001), 1.0f);
    EXPECT_EQ((ublender{1000, 3000}).ratio(1000), 0.0f);
}

TEST_F(camera_base, the_class_limits_hold_at_once_and_set_limits_blends_them)
{
    ccamera_base::limits now = camera.blended_limits();
    EXPECT_EQ(now.pitch.y, 0.5f) << "the class limits without a blend";
    EXPECT_EQ(now.soft_yaw.x, -1.0f);
    // Without a blend the start and finish times give no span to divide by; a NaN ratio would
    // spread into the limits, and the factor would show it.
    EXPECT_FALSE(std::isnan(now.factor));

    // The arguments are yaw, soft yaw, pitch, soft pitch, factor and the blend time in seconds.
    // The soft range follows its own hard range, as the halfway values further down confirm. Here
    // the time is half a millisecond.
    camera.set_limits({-2, 2}, {-1.5f, 1.5f}, {-0.25f, 0.75f}, {-0.125f, 0.5f}, 3, 0.0005f);
    now = camera.blended_limits();
    EXPECT_EQ(now.yaw.y, 2.0f) << "under 1 ms applies at once";
    EXPECT_EQ(now.factor, 3.0f);

    camera.set_limits({-4, 4}, {-3, 3}, {-1, 1}, {-0.5f, 0.75f}, -1, 2);
    EXPECT_EQ(camera.limits_to.factor, 1.0f) << "a negative factor is the class one";
    // Five frames of 200 ms are 1,000 of the 2,000 ms, so each value should lie midway between the
    // two sets: soft yaw (1.5 + 3) / 2 = 2.25, low pitch (-0.25 - 1) / 2 = -0.625, factor (3 + 1)
    // / 2 = 2.
    clock.advance(200), clock.advance(200), clock.advance(200), clock.advance(200), clock.advance(200);
    now = camera.blended_limits();
    EXPECT_FLOAT_EQ(now.yaw.x, -3.0f);
    EXPECT_FLOAT_EQ(now.yaw.y, 3.0f);
    EXPECT_FLOAT_EQ(now.soft_yaw.y, 2.25f);
    EXPECT_FLOAT_EQ(now.pitch.x, -0.625f);
    EXPECT_FLOAT_EQ(now.soft_pitch.y, 0.625f);
    EXPECT_FLOAT_EQ(now.factor, 2.0f);

    // Called in the middle of the running blend. Starting from the old target of 4 instead of the
    // current 3 would make the limits jump.
    camera.set_limits({-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}, 0, 1);
    EXPECT_FLOAT_EQ(camera.limits_from.yaw.y, 3.0f) << "a new blend starts from the blended limits";
}

TEST_F(camera_base, an_unlimited_axis_moves_freely_whatever_the_limits_say)
{
    const ccamera_base::static_params open = class_data({0, 0}, {0, 0}, 1);
    camera.params = &open;
    // Would stop the yaw at 0.1 if the limits counted. The flags in the class record are off, and
    // they decide before any range is looked at.
    camera.set_limits({-0.1f, 0.1f}, {-0.1f, 0.1f}, {-0.1f, 0.1f}, {-0.1f, 0.1f}, 1, 0);
    float yaw = 0, pending = 2;
    // The last two arguments are the reference angle and the fraction of the pending delta to
    // apply now. A fraction of 1 uses up the whole delta; the roll call below takes half of 1 and
    // leaves the other half for later.
    camera.update_yaw(yaw, pending, 0, 1);
    EXPECT_FLOAT_EQ(yaw, 2.0f);
    EXPECT_EQ(pending, 0.0f);
    float roll = 0.5f;
    pending = 1;
    camera.update_roll(roll, pending, 0, 0.5f);
    EXPECT_FLOAT_EQ(roll, 1.0f);
    EXPECT_FLOAT_EQ(pending, 0.5f);
}

TEST_F(camera_base, the_angle_update_under_hard_and_soft_limits)
{
    // The frame delta is 0.1 s: an angle beyond the range comes back by a
    // tenth per update while soft limiting is on.
    struct row {
        const char* what;
        float angle, pending, fraction;
        _vec2<float> soft;
        bool soft_on;
        float angle_after, pending_after;
    };
    const _vec2<float> hard = {-1, 1};
    // The free step is pending times fraction: 0.4 * 0.25 = 0.1, leaving 0.3. Beyond a limit an
    // outward delta is dropped; hard limiting puts the angle on the bound, soft limiting removes a
    // tenth of the excess, 1.5 - 0.05 = 1.45. In the soft band an outward step is scaled by the
    // share left: 0.25 / 0.5 * 0.2 = 0.1.
    const row rows[] = {
        {"inside: the full step, pending decays", 0, 0.4f, 0.25f, {-0.5f, 0.5f}, true, 0.1f, 0.3f},
        {"past the high limit pushing out, hard only", 1.5f, 0.5f, 0.5f, {0, 0}, false, 1.0f, 0},
        {"past the high limit pushing out, soft: pulled by a tenth", 1.5f, 0.5f, 0.5f, {-0.5f, 0.5f}, true, 1.45f, 0},
        {"past the low limit pointing back: the full step", -1.5f, 0.5f, 1, {0, 0}, false, -1.0f, 0},
        {"within 1e-5 of the bound counts as inside", 1.000005f, 0.5f, 0.5f, {0, 0}, false, 1.0f, 0.25f},
        // Band 0.5 wide, 0.25 from the high limit, factor 1: half the step.
        {"soft band toward the near limit", 0.75f, 0.2f, 1, {-0.5f, 0.5f}, true, 0.85f, 0},
        {"soft band away from the near limit", 0.75f, -0.2f, 1, {-0.5f, 0.5f}, true, 0.55f, 0},
        {"a soft range of (0, 0) is no soft limiting", 0.75f, 0.5f, 1, {0, 0}, true, 1.0f, 0},
        {"a pending delta below 1e-5 ends", 0, 1.5e-5f, 0.5f, {0, 0}, false, 0.75e-5f, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        float angle = r.angle, pending = r.pending;
        camera.update_angle(angle, pending, 0, r.fraction, true, hard, r.soft_on, r.soft, 1);
        EXPECT_NEAR(angle, r.angle_after, 1e-5f);
        // Much tighter than the angle check, because the last row leaves 1.5e-5 - 0.75e-5 =
        // 0.75e-5 pending, and the test has to tell that remainder from the exact zero it is
        // replaced by.
        EXPECT_NEAR(pending, r.pending_after, 1e-7f);
    }
}

TEST_F(camera_base, an_angle_at_rest_inside_soft_limits_keeps_every_bit_whatever_the_frame_time)
{
    // A view left alone must not creep: saved and loaded back, its pitch
    // after frames is the one saved.
    camera.set_limits({-1, 1}, {-0.5f, 0.5f}, {-1, 1}, {-0.5f, 0.5f}, 1, 0);
    // The starts cover tiny values, which a trip through the reference or the wrapping could
    // round, values inside the soft range, and 0.7, which lies in the band between the soft 0.5
    // and the hard 1. The band may slow a step but must not move an angle that has no pending
    // delta.
    for (const float start : {9.99e-8f, -2.5e-7f, 0.3f, -0.45f, 0.7f}) {
        float angle = start, pending = 0;
        // Pulling back depends on the frame time, so the same angle is kept through 200 frames of
        // growing length and any drift would also add up.
        for (u32 ms = 1; ms <= 200; ++ms) {
            clock.advance(ms);
            camera.update_pitch(angle, pending, 0, 1);
            // Compared exactly, not within a tolerance: an error in the last bit per frame is just
            // what this looks for.
            ASSERT_EQ(angle, start) << "a frame of " << ms << " ms moved " << start;
        }
    }
}

TEST_F(camera_base, the_angle_is_taken_relative_to_the_reference_and_rewrapped)
{
    // Relative to 0.5 the angle is 3 pi + 0.1. Two whole turns come off, leaving -pi + 0.1, and
    // the reference is added back.
    float angle = 0.5f + 3 * pi + 0.1f, pending = 0;
    camera.update_angle(angle, pending, 0.5f, 1, false, {0, 0}, false, {0, 0}, 1);
    EXPECT_NEAR(angle, 0.5f - pi + 0.1f, 1e-5f);
    // Limits follow the reference: 0.9 above a reference of 2 is inside.
    angle = 2.9f, pending = 0.2f;
    // Relative to the reference the angle goes from 0.9 to 1.1, is stopped at 1 and becomes 2 + 1
    // = 3. Taken as an absolute angle, 2.9 would already lie far outside.
    camera.update_angle(angle, pending, 2, 1, true, {-1, 1}, false, {0, 0}, 1);
    EXPECT_NEAR(angle, 3.0f, 1e-5f);
}

TEST_F(camera_base, soft_limits_slow_the_pitch_near_the_hard_limit)
{
    // Hard pitch 0.5 and soft pitch 0.25 leave a band 0.25 wide. From 0.45 there is 0.05 left, a
    // fifth, so the step of 0.01 shrinks to 0.002. The angle 0 lies inside the soft range and
    // takes the full step.
    camera.set_limits({-1, 1}, {-1, 1}, {-0.5f, 0.5f}, {-0.25f, 0.25f}, 1, 0);
    float far = 0, near = 0.45f, pending_far = 0.01f, pending_near = 0.01f;
    camera.update_pitch(far, pending_far, 0, 1);
    camera.update_pitch(near, pending_near, 0, 1);
    EXPECT_NEAR(far, 0.01f, 1e-6f);
    EXPECT_NEAR(near, 0.452f, 1e-6f) << "a fifth of the band left: a fifth of the step";
}

TEST_F(camera_base, the_view_frame_follows_the_angles_and_a_large_enough_offset)
{
    // The angles are pitch, yaw and roll in x, y and z. With all of them zero the camera looks
    // along +z, so a quarter turn of yaw ends on +x.
    view(camera, {0, pi / 2, 0}, {1, 2, 3}, {0.01f, 0.01f, 0.01f});
    EXPECT_NEAR(camera._direction.x, 1, 1e-6f) << "a positive yaw turns toward +x; the small offset is none";
    EXPECT_NEAR(camera._direction.z, 0, 1e-6f);
    EXPECT_NEAR(camera._normal.y, 1, 1e-6f);
    EXPECT_EQ(camera._position.z, 3.0f);
    EXPECT_EQ(camera._last_d.x, camera._direction.x) << "update keeps the frame as the last one";
    EXPECT_EQ(camera._last_p.y, 2.0f);

    view(camera, {0.3f, 0, 0}, {0, 0, 0}, {0, 0, 0});
    EXPECT_NEAR(camera._direction.y, -std::sin(0.3f), 1e-6f) << "a positive pitch looks down";

    // With a yaw of zero only the offset acts, and its y of 0.5 gives -sin(0.5) in x, where a yaw
    // of 0.5 would give the positive value.
    view(camera, {0, 0, 0}, {0, 0, 0}, {0, 0.5f, 0});
    EXPECT_NEAR(camera._direction.x, -std::sin(0.5f), 1e-6f) << "the offset turns the view the other way";
    EXPECT_NEAR(camera._direction.z, std::cos(0.5f), 1e-6f);
}

TEST_F(camera_base, an_attached_camera_takes_the_points_position_and_blends_its_rotation)
{
    gtl::intrusive_ptr<plain> holder(new plain);
    // The third row is the direction the point faces, here +x, and the fourth its position.
    holder->xform = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {5, 6, 7, 1}};
    camera._att_entity = holder.get();
    view(camera, {0, 0, 0}, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(camera._position.x, 5.0f) << "the point's position, not the argument";
    EXPECT_NEAR(camera._direction.z, 1, 1e-6f) << "no rotation share: the free direction";

    // The share moves toward the target by speed times frame time, so it grows by 0.5 in this
    // update. The direction is normalised after mixing, hence the square root of 0.5 in both
    // parts.
    camera._use_rotation_target = 1;
    camera._use_rotation_speed = 5;
    view(camera, {0, pi / 2, 0}, {0, 0, 0}, {0, 0, 0});
    EXPECT_FLOAT_EQ(camera._use_rotation, 0.5f) << "0.1 s at 5 a second";
    // Half-way from the previous direction (0, 0, 1) to the point's (1, 0, 0).
    EXPECT_NEAR(camera._direction.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(camera._direction.z, std::sqrt(0.5f), 1e-6f);
    // The first of these two updates brings the share from 0.5 to 1; the second would pass the
    // target and must leave it at 1.
    view(camera, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    view(camera, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(camera._use_rotation, 1.0f) << "stops at the target";
    EXPECT_NEAR(camera._direction.x, 1, 1e-6f);

    // Drops the last owning reference. The camera only watches the object, so it finds nothing
    // there and falls back to the position argument.
    holder.reset();
    view(camera, {0, 0, 0}, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(camera._position.x, 1.0f) << "a gone object is no attachment";
}

TEST_F(camera_base, activation_hands_over_the_frame_and_maybe_the_attachment)
{
    ccamera_base previous{gtl::weak_ptr<uobject>()};
    gtl::intrusive_ptr<plain> holder(new plain);
    previous._position = {1, 2, 3};
    previous._direction = {1, 0, 0};
    previous._att_entity = holder.get();
    previous._att_attp_id = 4;
    previous._use_rotation = 0.5f;
    // With 0 as the second argument just the frame is taken over; with 1 the attachment comes
    // along, including the rotation share, so the view does not jump back to the free direction.
    camera.on_activate(previous, 0);
    EXPECT_EQ(camera._position.y, 2.0f);
    EXPECT_EQ(camera._direction.x, 1.0f);
    EXPECT_EQ(camera._att_entity.get(), nullptr);
    camera.on_activate(previous, 1);
    EXPECT_EQ(camera._att_entity.get(), holder.get());
    EXPECT_EQ(camera._att_attp_id, 4);
    EXPECT_EQ(camera._use_rotation, 0.5f);
}

TEST_F(camera_base, letting_the_attachment_go_clears_it_all)
{
    gtl::intrusive_ptr<plain> holder(new plain);
    camera._att_entity = holder.get();
    camera._att_attp_id = 3;
    camera._att_offset.c = {1, 2, 3, 1};
    camera._use_rotation_target = 1;
    camera._use_rotation_speed = 5;
    // No attachment is an empty object, the point id 0xFFFF and an offset without a shift, whose w
    // stays 1. The rotation speed goes back to -1, not 0.
    camera.reset_attached();
    EXPECT_EQ(camera._att_entity.get(), nullptr);
    EXPECT_EQ(camera._att_attp_id, 0xFFFF);
    EXPECT_EQ(camera._att_offset.c.x, 0.0f);
    EXPECT_EQ(camera._att_offset.c.w, 1.0f);
    EXPECT_EQ(camera._use_rotation_target, 0.0f);
    EXPECT_EQ(camera._use_rotation_speed, -1.0f);
    view(camera, {0, 0, 0}, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(camera._position.x, 1.0f) << "the camera is free again";
}

TEST_F(camera_base, a_save_mid_blend_restores_both_limit_sets_and_one_after_only_the_target)
{
    camera._position = {1, 2, 3};
    camera._last_n = {0, 0, -1};
    camera._use_rotation_speed = 4;
    camera._att_offset.c = {0.5f, 0, 0, 1};
    camera.set_limits({-2, 2}, {-1.5f, 1.5f}, {-1, 1}, {-0.5f, 0.5f}, 3, 2);
    // Half of the two seconds is over, so the yaw limit stands at 1.5 between the class value 1
    // and the target 2.
    clock.advance(200), clock.advance(200), clock.advance(200), clock.advance(200), clock.advance(200);
    const ccamera_base::limits midway = camera.blended_limits();
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const vfx::bytes bytes = vfx::archive_bytes(options, [&](u_archive& out) {
            camera.save_active(out);
            out.w_u32(0, "after", "u32", 9);
        });
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        ccamera_base loaded{gtl::weak_ptr<uobject>()};
        // The class record is linked by hand before loading, as it is for the fixture's own
        // camera.
        loaded.params = &params;
        loaded.load_active(*in, 1);
        EXPECT_EQ(in->r_u32(0, "after"), 9u) << "the whole state is read";
        EXPECT_EQ(loaded._position.z, 3.0f);
        EXPECT_EQ(loaded._last_n.z, -1.0f);
        EXPECT_EQ(loaded._use_rotation_speed, 4.0f);
        EXPECT_EQ(loaded._att_offset.c.x, 0.5f);
        EXPECT_EQ(loaded._att_attp_id, 0xFFFF);
        EXPECT_EQ(loaded.limits_to.yaw.y, 2.0f);
        EXPECT_EQ(loaded.limits_from.yaw.y, 1.0f);
        // The clock has not moved since the save, so the same point of the blend is expected.
        EXPECT_FLOAT_EQ(loaded.blended_limits().yaw.y, midway.yaw.y) << "the blend goes on where it was";
    }

    // Six more frames bring the total to 2,200 ms, past the end of the two-second blend.
    clock.advance(200), clock.advance(200), clock.advance(200), clock.advance(200), clock.advance(200);
    clock.advance(200);
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
        camera.save_active(out);
        out.w_u32(0, "after", "u32", 9);
    });
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    ccamera_base loaded{gtl::weak_ptr<uobject>()};
    loaded.params = &params;
    // Filled with a value no save contains. The zero expected below shows that load resets the old
    // limits when the archive brings none, instead of leaving what was there.
    loaded.limits_from.yaw = {7, 7};
    loaded.load_active(*in, 1);
    EXPECT_EQ(in->r_u32(0, "after"), 9u) << "no old limits stored after the blend";
    EXPECT_EQ(loaded.limits_from.yaw.y, 0.0f);
    EXPECT_EQ(loaded.blended_limits().yaw.y, 2.0f);
}

TEST_F(camera_base, a_state_written_by_the_writer_loads_with_its_running_blend)
{
    vfx::camera_base_state state;
    state.position = {4, 5, 6};
    state.att_entity = 40;
    // The archive names an object and a point that cannot be found when loading. The point still
    // has to be consumed, or the fields behind it would be read from the wrong place.
    state.att_attp_crc = 0x1234;
    state.use_rotation_target = 1;
    state.blend_start_age = 500;
    // Ages count back from now, so a finish that lies ahead is negative and wraps around in the
    // unsigned field: 500 ms gone and 1,500 ms to go.
    state.blend_finish_age = u32(-1500);
    state.limits_to = {{-1, 1}, {-0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.25f, 0.25f}, 2};
    state.with_limits_from = true;
    state.limits_from = {{-3, 3}, {-1, 1}, {-1, 1}, {-0.5f, 0.5f}, 1};
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const vfx::bytes bytes = vfx::archive_bytes(options, [&](u_archive& out) {
            vfx::write_camera_base_state(out, state);
            out.w_u32(0, "after", "u32", 3);
        });
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        ccamera_base loaded{gtl::weak_ptr<uobject>()};
        loaded.params = &params;
        loaded.load_active(*in, 1);
        EXPECT_EQ(in->r_u32(0, "after"), 3u) << "the point of an object that is not here is read too";
        EXPECT_EQ(loaded._position.y, 5.0f);
        EXPECT_EQ(loaded._att_entity.get(), nullptr);
        EXPECT_EQ(loaded._att_attp_id, 0xFFFF);
        EXPECT_EQ(loaded._use_rotation_target, 1.0f);
        // The limits run from 3 to 1, so a quarter of the way is 3 - 0.5 = 2.5; the factor runs
        // from 1 to 2 and stands at 1.25.
        EXPECT_FLOAT_EQ(loaded.blended_limits().yaw.y, 2.5f) << "a quarter through: 500 ms of 2,000";
        EXPECT_FLOAT_EQ(loaded.blended_limits().factor, 1.25f);
    }
}

} // namespace
