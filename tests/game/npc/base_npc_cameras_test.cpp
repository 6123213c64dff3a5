// A body's camera set: the six class-data sections, the six cameras in
// their order, switching with the handover and the set's own blend, the
// station's driver limits and pivots, init_view, and the eye's height
// over the feet from the body's box and the class's height factor.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/npc/base_npc_cameras.h"
#include "game/cameras/ccamera_first_eye.h"
#include "game/player/shot_effector.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "formats/static_data_writer.h"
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

    set().cam_set(base_npc_cameras::look, 0, 0);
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
    ccamera_base& eye = *set().camera(base_npc_cameras::first_eye);
    eye._att_entity = holder.get();
    eye._att_attp_id = 3;
    _vec3<float> angles = {0, 0, 0};
    set().cam_update(angles, {0, 1, 0}, {0, 0, 0});
    EXPECT_EQ(set().position.x, holder->xform.c.x) << "the set shows the active camera at once";

    eye._att_entity = {};
    set().cam_update(angles, {0, 1, 0}, {0, 0, 0});
    EXPECT_EQ(set().direction.z, 1.0f);
    eye._att_entity = holder.get();

    set().cam_set(base_npc_cameras::station, 1, 1);
    EXPECT_EQ(body.active_camera, set().camera(base_npc_cameras::station));
    ccamera_base& seat = *set().camera(base_npc_cameras::station);
    EXPECT_EQ(seat._att_entity.get(), holder.get()) << "take_attachment hands it over";
    EXPECT_EQ(seat._att_attp_id, 3);
    EXPECT_EQ(eye._att_entity.get(), nullptr) << "the old camera lets go";
    EXPECT_EQ(eye._att_attp_id, 0xFFFF);
    seat._att_entity = {};

    // Half a second into a 1 s blend toward a view turned to +x at (4, 1, 0).
    clock.advance(200), clock.advance(200), clock.advance(100);
    angles = {0, pi / 2, 0};
    set().cam_update(angles, {4, 1, 0}, {0, 0, 0});
    EXPECT_NEAR(set().position.x, 2, 1e-5f);
    EXPECT_NEAR(set().direction.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(set().direction.z, std::sqrt(0.5f), 1e-5f);
    clock.advance(200), clock.advance(200), clock.advance(200);
    set().cam_update(angles, {4, 1, 0}, {0, 0, 0});
    EXPECT_EQ(set().position.x, 4.0f) << "the blend is over";

    set().cam_set(base_npc_cameras::look, 0, 0);
    set().cam_update(angles, {4, 1, 0}, {0, 0, 0});
    EXPECT_EQ(set().direction.x, body.active_camera->_direction.x) << "no blend time: at once";

    support::log_capture log;
    set().cam_set(9, 0, 0);
    EXPECT_TRUE(log.has("no camera 9"));
    EXPECT_EQ(body.active_camera, set().camera(base_npc_cameras::look));
}

TEST_F(camera_set, driver_mode_sets_the_station_cameras_limits_and_pivots)
{
    auto& seat = static_cast<ccamera_station&>(*set().camera(base_npc_cameras::station));
    set().cam_set(base_npc_cameras::station, 0, 0);
    EXPECT_TRUE(seat._side_factor);
    set().cam_set_driver({-0.5f, 0.5f}, {-0.25f, 0.25f}, {-0.2f, 0.2f}, {-0.1f, 0.1f}, 2, 0);
    EXPECT_EQ(seat.blended_limits().yaw.y, 0.5f);
    EXPECT_EQ(seat.blended_limits().factor, 2.0f);
    set().cam_switch_side_factor_off();
    EXPECT_FALSE(seat._side_factor);
    set().cam_set_pivot({1, 2, 3}, {4, 5, 6}, 1, 2);
    EXPECT_EQ(seat._hpivot.z, 3.0f);
    EXPECT_EQ(seat._vpivot_dist, 2.0f);
    set().cam_set(base_npc_cameras::first_eye, 0, 0);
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
        EXPECT_NEAR(eye.x, 3, 1e-5f);
        EXPECT_NEAR(eye.y, 2 + c.height, 1e-5f);
        EXPECT_NEAR(eye.z, 1, 1e-5f);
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
