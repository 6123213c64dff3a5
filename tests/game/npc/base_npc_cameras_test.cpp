// A body's camera set: the six class-data sections, the six cameras in
// their order, switching with the handover and the set's own blend, the
// attached view and its end callbacks, the save record, the station's
// driver limits and pivots, init_view, and the eye's height over the feet
// from the body's box and the class's height factor.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/npc/base_npc_cameras.h"
#include "game/cameras/ccamera_first_eye.h"
#include "game/player/shot_effector.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "formats/static_data_writer.h"
#include "level/camera_state_writer.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;
using plain = uobject_t<uobject, 1, 25>;

class npc_body final : public base_npc {};

u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

base_npc_camera_data demo_class(u8 options = 0)
{
    const vfx::bytes bytes = vfx::archive_bytes(
        options, [](u_archive& out) { vfx::write_body_camera_sections(out, vfx::demo_body_cameras()); });
    u_archive_ptr in = reader_of(bytes);
    base_npc_camera_data data;
    if (in)
        data.load(*in, 1);
    return data;
}

class camera_set : public ::testing::Test {
protected:
    camera_set()
    {
        clock.advance(100);
        *record.cameras = demo_class();
        body.params = &record;
        body.init_view();
    }
    level_test::manual_clock clock;
    base_npc::static_params record;
    const base_npc_camera_data& data = *record.cameras;
    npc_body body;
    base_npc_cameras& set() { return *body.cameras(); }
};

TEST(camera_set_class_data, the_six_sections_load_in_order_in_both_forms_and_a_missing_one_is_logged)
{
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const base_npc_camera_data data = demo_class(options);
        EXPECT_TRUE(data.first_eye_cam.first_eye);
        EXPECT_TRUE(data.first_eye_cam.pitch_limited);
        EXPECT_FALSE(data.first_eye_cam.yaw_limited) << "the eyes turn all the way round";
        EXPECT_FALSE(data.ladder_cam.yaw_limited);
        EXPECT_EQ(data.look_cam.lim_zoom.y, 4.0f);
        EXPECT_EQ(data.free_cam.zoom_speed, 2.0f);
        EXPECT_EQ(data.station_cam.limit_pitch_min_ratio, 0.2f);
        EXPECT_EQ(data.station_cam.lim_yaw.y, 1.5f);
        EXPECT_TRUE(data.locked_cam.first_eye);

        // Saved and read back: the same records.
        const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) {
            data.save(out);
            out.w_u32(0, "after", "u32", 6);
        });
        u_archive_ptr in = reader_of(saved);
        ASSERT_TRUE(in);
        base_npc_camera_data again;
        again.load(*in, 1);
        EXPECT_EQ(in->r_u32(0, "after"), 6u);
        EXPECT_EQ(again.station_cam.limit_pitch_factor, data.station_cam.limit_pitch_factor);
        EXPECT_EQ(again.look_cam.lim_zoom.x, data.look_cam.lim_zoom.x);
    }
    support::log_capture log;
    const vfx::bytes empty = vfx::archive_bytes(archive_def::debug_info, [](u_archive&) {});
    u_archive_ptr in = reader_of(empty);
    base_npc_camera_data data;
    if (in)
        data.load(*in, 1);
    EXPECT_TRUE(log.has("no camera section \"actor_firsteye_cam\""));
    EXPECT_EQ(data.look_cam.zoom_speed, 0.0f) << "the defaults stay";
}

TEST_F(camera_set, init_view_makes_the_six_cameras_and_the_effector_with_the_first_eye_active)
{
    ASSERT_NE(body.shot_effector(), nullptr);
    EXPECT_EQ(body.active_camera, set().camera(base_npc_cameras::first_eye));
    EXPECT_EQ(set().active_kind(), u32(base_npc_cameras::first_eye));
    for (u32 kind = 0; kind < base_npc_cameras::kind_count; ++kind) {
        ASSERT_NE(set().camera(kind), nullptr) << kind;
        EXPECT_EQ(set().camera(kind)->owner.get(), &body);
    }
    EXPECT_EQ(set().camera(base_npc_cameras::kind_count), nullptr);
    EXPECT_EQ(set().camera(base_npc_cameras::first_eye)->params, &data.first_eye_cam);
    EXPECT_EQ(set().camera(base_npc_cameras::station)->params, &data.station_cam);
    // The look camera's class data was loaded: its zoom starts from lim_zoom.
    const auto& look = static_cast<const ccamera_look&>(*set().camera(base_npc_cameras::look));
    EXPECT_NEAR(look._dist, 6 * 0.333f, 1e-6f);
    EXPECT_EQ(set().camera(base_npc_cameras::first_eye)->limits_to.pitch.y, 1.3f);

    set().cam_set(base_npc_cameras::look, FLT_MAX, 0);
    body.init_view();
    EXPECT_EQ(body.active_camera, set().camera(base_npc_cameras::first_eye)) << "made anew, pointing at a live camera";

    npc_body bare;
    bare.init_view();
    ASSERT_NE(bare.cameras(), nullptr) << "a body made without class data has the default cameras";
    EXPECT_FALSE(bare.cameras()->camera(base_npc_cameras::first_eye)->params->first_eye);
}

TEST_F(camera_set, switching_hands_over_the_view_lets_the_attachment_go_and_blends_the_sets_frame)
{
    gtl::intrusive_ptr<plain> holder(new plain);
    holder->xform.c = {4, 1, 0, 1};
    ccamera_base& eye = *set().camera(base_npc_cameras::first_eye);
    eye._att_entity = holder.get();
    eye._att_attp_id = 3;
    ASSERT_TRUE(set().cam_update(0));
    EXPECT_EQ(set().position.x, 4.0f) << "the set shows the active camera at once";

    set().cam_set(base_npc_cameras::station, 2, 1);
    EXPECT_EQ(body.active_camera, set().camera(base_npc_cameras::station));
    ccamera_base& seat = *set().camera(base_npc_cameras::station);
    EXPECT_EQ(seat._att_entity.get(), holder.get()) << "the flag hands the attachment over";
    EXPECT_EQ(seat._att_attp_id, 3);
    EXPECT_EQ(eye._att_entity.get(), nullptr) << "the old camera lets go";
    EXPECT_EQ(eye._att_attp_id, 0xFFFF);
    seat._att_entity = {};
    seat._att_attp_id = 0xFFFF;

    // A quarter of a second at 2 per second: half the way to the seat's
    // view at the eye over the feet, which is at x 0.
    EXPECT_EQ(set().amount, 0.0f);
    set().cam_update(0.25f);
    EXPECT_NEAR(set().amount, 0.5f, 1e-6f);
    EXPECT_NEAR(set().position.x, 4 + (seat._position.x - 4) * 0.5f, 1e-5f);
    set().cam_update(0.5f);
    EXPECT_EQ(set().amount, 1.0f) << "capped";
    EXPECT_EQ(set().speed, 0.0f);
    EXPECT_EQ(set().position.x, seat._position.x) << "the blend is over";

    support::log_capture log;
    set().cam_set(9, FLT_MAX, 0);
    EXPECT_TRUE(log.has("no camera 9"));
    EXPECT_EQ(body.active_camera, set().camera(base_npc_cameras::station));
}

struct blend_case {
    const char* what;
    float speed;
    float amount;
};

// Above 1000 per second a blend is there at once (callers pass the largest
// float for that); 1000 itself, and a speed of 0, start from the beginning.
TEST_F(camera_set, a_blend_faster_than_1000_a_second_is_there_at_once_for_every_way_of_starting_one)
{
    const blend_case cases[] = {
        {"the largest float", FLT_MAX, 1}, {"just above 1000", 1000.5f, 1}, {"exactly 1000", 1000, 0},
        {"a slow one", 2, 0},              {"none", 0, 0},
    };
    gtl::intrusive_ptr<plain> holder(new plain);
    const serializable_callback none;
    for (const blend_case& c : cases) {
        SCOPED_TRACE(c.what);
        set().cam_set(base_npc_cameras::look, c.speed, 0);
        EXPECT_EQ(set().amount, c.amount) << "a switch";
        ASSERT_FALSE(set().cam_set_attach(holder.get(), 1, nullptr, c.speed, false, 0, none, false, nullptr, 1));
        EXPECT_EQ(set().amount, c.amount) << "an attach";
        set().cam_unset_attach(c.speed, false, none, nullptr);
        EXPECT_EQ(set().amount, c.amount) << "a detach";
        EXPECT_EQ(set().speed, c.speed);
    }
    // An endless speed over a frame of no time stays a number.
    set().cam_set(base_npc_cameras::first_eye, std::numeric_limits<float>::infinity(), 0);
    set().cam_update(0);
    EXPECT_EQ(set().amount, 1.0f);
    EXPECT_FALSE(std::isnan(set().position.x));
}

TEST_F(camera_set, an_update_of_no_time_keeps_the_blend_and_a_slow_turn_and_measures_no_speed)
{
    set().cam_set(base_npc_cameras::look, 2, 0);
    set().rotation_coef = 0.5f;
    set().direction = {1, 0, 0};
    clock.advance(0);
    set().cam_update(0);
    EXPECT_EQ(set().amount, 0.0f) << "no time, no progress";
    EXPECT_EQ(set().direction.x, 1.0f) << "a slow turn waits";
    EXPECT_EQ(set().cur_cam_velocity, 0.0f) << "no frame time: no division";

    set().cam_set(base_npc_cameras::look, FLT_MAX, 0);
    set().direction = {1, 0, 0};
    set().cam_update(0);
    const ccamera_base& look = *set().camera(base_npc_cameras::look);
    EXPECT_EQ(set().direction.z, look._direction.z) << "at once with coefficient 1 and the blend over";
    EXPECT_EQ(set().normal.y, look._normal.y);
}

int calls(void* counter) { return ++*static_cast<int*>(counter); }

struct end_calls {
    alignas(8) int attach = 0;
    alignas(8) int detach = 0;
    serializable_callback on_attach()
    {
        return serializable_callback(&attach, serializable_callback::mark_temporary, [](void* t) { calls(t); });
    }
    serializable_callback on_detach()
    {
        return serializable_callback(&detach, serializable_callback::mark_temporary, [](void* t) { calls(t); });
    }
};

// The attachment's four states: attaching, attached (its callback once),
// returning, free (its callback once); a detach before the view arrived
// reports neither end.
TEST_F(camera_set, the_view_rides_to_its_attachment_and_back_reporting_each_end_once)
{
    gtl::intrusive_ptr<plain> holder(new plain);
    holder->xform.c = {6, 2, 0, 1};
    const _matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    end_calls ends;
    EXPECT_FALSE(set().cam_set_attach(holder.get(), 1, &identity, 1, true, 2, ends.on_attach(), true, nullptr, 1));
    EXPECT_TRUE(set().attach_exclusive());
    const ccamera_base& locked = *set().camera(base_npc_cameras::locked);
    EXPECT_EQ(locked._att_entity.get(), holder.get()) << "the locked camera follows";
    EXPECT_EQ(set().cam_change_attach(false, 3), 3.0f);
    EXPECT_EQ(locked._use_rotation_target, 0.0f);
    for (int frame = 0; frame < 4; ++frame)
        set().cam_update(0.1f);
    EXPECT_EQ(ends.attach, 0) << "still on its way";
    for (int frame = 0; frame < 20; ++frame)
        set().cam_update(0.1f);
    EXPECT_TRUE(set().attached());
    EXPECT_EQ(ends.attach, 1) << "arrived: once";
    EXPECT_NEAR(set().position.x, 6, 1e-3f);

    set().cam_unset_attach(4, false, ends.on_detach(), nullptr);
    EXPECT_FALSE(set().attach_exclusive());
    EXPECT_EQ(locked._att_entity.get(), nullptr);
    for (int frame = 0; frame < 30; ++frame)
        set().cam_update(0.1f);
    EXPECT_FALSE(set().attached());
    EXPECT_EQ(ends.detach, 1) << "back: once";
    EXPECT_EQ(ends.attach, 1);

    set().cam_set_attach(holder.get(), 1, &identity, 4, false, 0, ends.on_attach(), false, nullptr, 1);
    set().cam_update(0.1f);
    set().cam_unset_attach(4, false, ends.on_detach(), nullptr);
    for (int frame = 0; frame < 30; ++frame)
        set().cam_update(0.1f);
    EXPECT_EQ(ends.attach, 1) << "let go before it arrived: no arrival";
    EXPECT_EQ(ends.detach, 1) << "and no return";
}

// An empty target, a dead one and no point refuse; a target removed while
// the view rides to it counts as gone, and its arrival is reported once.
TEST_F(camera_set, a_missing_or_removed_target_is_no_attachment)
{
    end_calls ends;
    EXPECT_FALSE(set().cam_set_attach({}, 1, nullptr, 4, false, 0, ends.on_attach(), true, nullptr, 1));
    EXPECT_FALSE(set().attach_exclusive()) << "nothing changed";
    gtl::intrusive_ptr<plain> holder(new plain);
    EXPECT_FALSE(set().cam_set_attach(holder.get(), 0xFFFF, nullptr, 4, false, 0, ends.on_attach(), true, nullptr, 1));
    EXPECT_FALSE(set().attach_exclusive());

    set().cam_set_attach(holder.get(), 1, nullptr, 4, false, 0, ends.on_attach(), false, nullptr, 1);
    set().cam_update(0.1f);
    holder.reset();
    set().cam_update(0.1f);
    EXPECT_EQ(ends.attach, 1) << "the removed target's end, once";
    for (int frame = 0; frame < 10; ++frame)
        set().cam_update(0.1f);
    EXPECT_EQ(ends.attach, 1);
    EXPECT_EQ(set().camera(base_npc_cameras::first_eye)->_att_attp_id, 0xFFFF) << "let go";

    support::log_capture log;
    set().cam_unset_attach(4, false, ends.on_detach(), nullptr);
    EXPECT_TRUE(log.has("![G]call cam_unset_attach without call cam_set_attach"));
    EXPECT_EQ(ends.detach, 1) << "called at once";
}

struct keep_rot_case {
    const char* what;
    _vec3<float> direction;
    float pitch, yaw;
};

// Let go with keep_rot, the body keeps the view's heading.
TEST_F(camera_set, a_detach_keeping_the_rotation_turns_the_head_and_body_to_the_view)
{
    const keep_rot_case cases[] = {
        {"straight up", {0, 1, 0}, -pi / 2, 0},
        {"straight down", {0, -1, 0}, pi / 2, 0},
        {"level to +x", {1, 0, 0}, 0, pi / 2},
        {"down to -z", {0, -1, -1}, pi / 4, pi},
    };
    support::log_capture log;
    for (const keep_rot_case& c : cases) {
        SCOPED_TRACE(c.what);
        set().camera(set().active_kind())->_direction = c.direction;
        set().cam_unset_attach(FLT_MAX, true, {}, nullptr);
        EXPECT_NEAR(body.head.x, c.pitch, 1e-5f);
        EXPECT_NEAR(std::fabs(body.head.y), std::fabs(c.yaw), 1e-5f);
        EXPECT_NEAR(std::fabs(body.body_angles.y), std::fabs(c.yaw), 1e-5f);
    }
}

// The save record and each camera's own come back; a body without a view
// writes none.
TEST_F(camera_set, the_sets_save_record_comes_back_with_the_body)
{
    set().cam_set(base_npc_cameras::look, 3, 0);
    set().cam_update(0.1f);
    set().camera_height_fix(true);
    body.third_person_view = 2;
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) {
        set().save_active(out);
        out.w_u32(0, "after", "u32", 7);
    });
    npc_body other;
    other.params = &record;
    other.init_view();
    u_archive_ptr in = reader_of(saved);
    ASSERT_TRUE(in);
    other.cameras()->load_active(*in, 1);
    EXPECT_EQ(in->r_u32(0, "after"), 7u) << "every record read";
    EXPECT_EQ(other.cameras()->active_kind(), u32(base_npc_cameras::look));
    EXPECT_EQ(other.active_camera, other.cameras()->camera(base_npc_cameras::look));
    EXPECT_EQ(other.cameras()->amount, set().amount);
    EXPECT_EQ(other.cameras()->speed, 3.0f);
    EXPECT_EQ(other.cameras()->position.y, set().position.y);
    EXPECT_EQ(other.third_person_view, 2);
    EXPECT_EQ(other.cameras()->camera_height(), set().camera_height());
    other.params = nullptr;
}

// A record written by the tools: a camera kind past the six keeps the
// active one ("!"), a blend share that is not one is taken as arrived, and
// every camera's record is read.
TEST_F(camera_set, a_saved_record_out_of_range_keeps_its_defaults_and_reads_on)
{
    vfx::camera_set_state state;
    state.cam_active = 9;
    state.amount = std::numeric_limits<float>::quiet_NaN();
    state.speed = 4;
    state.station.last_yaw = 0.5f;
    state.station.hpivot_dist = 3;
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) {
        vfx::write_camera_set_state(out, state);
        out.w_u32(0, "after", "u32", 7);
    });
    u_archive_ptr in = reader_of(saved);
    ASSERT_TRUE(in);
    support::log_capture log;
    set().load_active(*in, 1);
    EXPECT_TRUE(log.has("saved camera 9 is not one of the set's"));
    EXPECT_EQ(set().active_kind(), u32(base_npc_cameras::first_eye));
    EXPECT_EQ(set().amount, 1.0f);
    EXPECT_EQ(set().speed, 4.0f);
    const auto& seat = static_cast<const ccamera_station&>(*set().camera(base_npc_cameras::station));
    EXPECT_EQ(seat._hpivot_dist, 3.0f);
    EXPECT_EQ(in->r_u32(0, "after"), 7u);
    EXPECT_FALSE(in->failed());
}

TEST_F(camera_set, driver_mode_sets_the_station_cameras_limits_and_pivots)
{
    auto& seat = static_cast<ccamera_station&>(*set().camera(base_npc_cameras::station));
    set().cam_set_driver({-0.5f, 0.5f}, {-0.2f, 0.2f}, 2);
    EXPECT_EQ(body.active_camera, &seat) << "the seat's camera, at once";
    EXPECT_EQ(set().amount, 1.0f);
    EXPECT_TRUE(seat._side_factor);
    EXPECT_EQ(seat.blended_limits().yaw.y, 0.5f);
    EXPECT_EQ(seat.blended_limits().pitch.x, -0.2f);
    EXPECT_EQ(seat.blended_limits().soft_yaw.y, 0.0f) << "no soft band";
    EXPECT_EQ(seat.blended_limits().factor, 2.0f);
    set().cam_switch_side_factor_off();
    EXPECT_FALSE(seat._side_factor);
    set().cam_set_pivot({1, 2, 3}, {4, 5, 6}, 1, 2);
    EXPECT_EQ(seat._hpivot.z, 3.0f);
    EXPECT_EQ(seat._vpivot_dist, 2.0f);
    set().cam_set(base_npc_cameras::first_eye, FLT_MAX, 0);
    EXPECT_EQ(seat._vpivot_dist, 0.0f) << "leaving the seat ends the pivots";
}

struct eye_case {
    const char* what;
    _vec3<float> centre, half;
    float factor;
    float height;
};

// The standing box of the body's movement record (its only one here: a
// body outside a world keeps box 0) and the class's factor give the eye's
// height; the eye stands that high over the feet, turned with the body.
TEST(camera_set_eye, the_eye_stands_at_the_boxs_height_times_the_factor_over_the_feet)
{
    const eye_case cases[] = {
        {"a standing body", {0, 0.9f, 0}, {0.3f, 0.9f, 0.3f}, 0.92f, 1.656f},
        {"a box off the feet", {0, 1.2f, 0}, {0.3f, 0.5f, 0.3f}, 0.5f, 0.5f},
        {"a flat box: as tall as it is wide", {0, 0, 0}, {0.4f, 0, 0.25f}, 1, 0.8f},
        {"no factor: the eye at the feet", {0, 0.9f, 0}, {0.3f, 0.9f, 0.3f}, 0, 0},
    };
    for (const eye_case& c : cases) {
        SCOPED_TRACE(c.what);
        base_npc::static_params record;
        *record.cameras = demo_class();
        record.physics.box_center[0] = c.centre;
        record.physics.box_size[0] = c.half;
        record.camera_height_factor = c.factor;
        npc_body body;
        body.params = &record;
        // A quarter turn about the vertical, standing at (3, 2, 1).
        body.xform = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {3, 2, 1, 1}};
        body.init_view();
        EXPECT_NEAR(body.cameras()->camera_height(), c.height, 1e-5f);
        const _vec3<float> eye = body.cameras()->eye_point();
        EXPECT_EQ(eye.x, 0.0f) << "no share of the head: over the feet";
        EXPECT_NEAR(eye.y, c.height, 1e-5f);
        EXPECT_EQ(eye.z, 0.0f);
        body.cameras()->cam_update(0);
        const ccamera_base& seen = *body.cameras()->camera(base_npc_cameras::first_eye);
        EXPECT_NEAR(seen._position.x, 3, 1e-5f) << "turned and moved with the body";
        EXPECT_NEAR(seen._position.y, 2 + c.height, 1e-5f);
        EXPECT_NEAR(seen._position.z, 1, 1e-5f);
        body.params = nullptr;
    }
}

// A new camera height (a crouch, a new box) is reached a share of the way
// each update, not at once; a steady height stays put.
// A body whose standing box is 1.8 m tall, its eye at the box's top
// (factor 1), its view made.
struct standing_body {
    standing_body()
    {
        *record.cameras = demo_class();
        record.physics.box_center[0] = {0, 0.9f, 0};
        record.physics.box_size[0] = {0.3f, 0.9f, 0.3f};
        record.camera_height_factor = 1;
        body.params = &record;
        body.init_view();
    }
    ~standing_body() { body.params = nullptr; }
    standing_body(const standing_body&) = delete;
    standing_body& operator=(const standing_body&) = delete;

    base_npc::static_params record;
    npc_body body;
};

TEST(camera_set_eye, the_eye_moves_to_a_new_height_a_share_of_the_way_each_update)
{
    standing_body standing;
    base_npc::static_params& record = standing.record;
    base_npc_cameras& set = *standing.body.cameras();
    EXPECT_NEAR(set.eye_point().y, 1.8f, 1e-5f);
    EXPECT_NEAR(set.eye_point().y, 1.8f, 1e-5f) << "steady";
    record.camera_height_factor = 0.5f;
    float expected = 1.8f;
    for (int update = 0; update < 3; ++update) {
        expected += (0.9f - expected) * 0.15f;
        EXPECT_NEAR(set.eye_point().y, expected, 1e-5f) << "update " << update;
    }
    for (int update = 0; update < 200; ++update)
        set.eye_point();
    EXPECT_NEAR(set.eye_point().y, 0.9f, 1e-4f) << "it gets there";
}

// A station fixes the eye's height while its user crouches in the seat: a
// new box does not move it, a second fix keeps the first height, and the
// release lets it follow the box again.
TEST(camera_set_eye, a_fixed_height_holds_until_it_is_let_go)
{
    standing_body standing;
    base_npc::static_params& record = standing.record;
    base_npc_cameras& set = *standing.body.cameras();
    set.camera_height_fix(true);
    record.camera_height_factor = 0.5f;
    EXPECT_NEAR(set.camera_height(), 1.8f, 1e-5f) << "the box's change does not move a fixed eye";
    set.camera_height_fix(true);
    EXPECT_NEAR(set.camera_height(), 1.8f, 1e-5f) << "a height already fixed stays";
    set.camera_height_fix(false);
    EXPECT_NEAR(set.camera_height(), 0.9f, 1e-5f) << "let go, it follows the box";
}

} // namespace
