// The camera kinds of a body: the first eye taking the recoil out of the
// view once, the look camera's zoom, orbit and smoothed distance, the free
// look turning from the previous camera's direction, the station's pitch
// narrowing with the yaw, its 16-bit yaw and its pivots, and the saved
// states of all of them.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "level/camera_state_writer.h"
#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/cameras/ccamera_first_eye.h"
#include "game/cameras/ccamera_look.h"
#include "game/cameras/ccamera_station.h"
#include "game/player/shot_effector.h"
#include "objects/spawning/uobject_t.h"
#include "support/test_clock.h"
#include "uRender/front/render_settings.h"

// A named namespace: the suite's unity build holds the other camera tests.
namespace camera_kinds_cases {

constexpr float pi = std::numbers::pi_v<float>;
using plain = uobject_t<uobject, 1, 25>;

u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// Every test runs with a clock whose frame delta is 0.1 s.
class camera_kinds : public ::testing::Test {
protected:
    camera_kinds() { clock.advance(100); }
    // Declared in the base fixture, so the clock is already set when the derived fixtures build
    // their cameras and is destroyed after them.
    level_test::manual_clock clock;
};

// ---- first eye ----

TEST_F(camera_kinds, the_first_eye_takes_each_kick_out_of_the_view_once)
{
    ccamera_base::static_params params;
    ccamera_first_eye camera{gtl::weak_ptr<uobject>()};
    camera.params = &params;
    camera.on_load_static_data();
    ccamera_shot_effector effector;
    camera.effector = &effector;

    _vec3<float> angles = {0.2f, 0.5f, 0};
    // The camera subtracts the change in recoil from the angles: 0.2 - 0.05 = 0.15 for the pitch
    // and 0.5 + 0.1 = 0.6 for the yaw, because the horizontal kick is negative.
    effector.angle_vert = 0.05f, effector.angle_horz = -0.1f;
    // The angles are passed as a variable because update writes them back. The same variable goes
    // through all the updates here, so the results add up.
    camera.update(angles, {0, 0, 0}, {0, 0, 0});
    EXPECT_FLOAT_EQ(angles.x, 0.15f) << "the kick reaches the caller's angles";
    EXPECT_FLOAT_EQ(angles.y, 0.6f);
    EXPECT_EQ(effector.old_v, 0.05f) << "and is passed on";
    EXPECT_NEAR(camera._direction.y, -std::sin(0.15f), 1e-6f) << "the frame is built from the kicked angles";

    camera.update(angles, {0, 0, 0}, {0, 0, 0});
    EXPECT_FLOAT_EQ(angles.x, 0.15f) << "unchanged recoil leaves the view alone";
    EXPECT_FLOAT_EQ(angles.y, 0.6f);

    // The old value kept in the effector is 0.05, so just 0.03 is new and the pitch goes from 0.15
    // to 0.12. Taking off the full 0.08 again would give 0.07.
    effector.angle_vert = 0.08f;
    camera.update(angles, {0, 0, 0}, {0, 0, 0});
    EXPECT_FLOAT_EQ(angles.x, 0.12f) << "only the change since the last update";

    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { camera.save_active(out); });
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    // Loads into the camera that still has its effector linked, so the null below shows that load
    // clears the link and does not merely leave it unset.
    camera.load_active(*in, 1);
    EXPECT_EQ(camera.effector, nullptr) << "a loaded camera waits for its weapon to link the effector";
}

// ---- look ----

class look_camera : public camera_kinds {
protected:
    // Zoom range 1 to 4 and zoom speed 3. The record is complete before on_load_static_data,
    // because the starting distance is worked out from the range at that moment.
    look_camera()
    {
        params.lim_zoom = {1, 4};
        params.zoom_speed = 3;
        camera.params = &params;
        camera.on_load_static_data();
    }
    ccamera_look::static_params params;
    ccamera_look camera{gtl::weak_ptr<uobject>()};
};

TEST_F(look_camera, the_class_data_reads_the_zoom_after_the_base_and_sets_the_start_distance)
{
    // With the range 1 to 4 this is (2 + 4) * 0.333 = 1.998, nearer to the least distance than to
    // the greatest.
    EXPECT_NEAR(camera._dist, 6 * 0.333f, 1e-6f) << "(2 * least + greatest) * 0.333";
    EXPECT_EQ(camera._prev_dist, 0.0f);

    // Sets just the range and not the flag, so the flag found true after loading must have been
    // derived by load from the two bounds.
    params.lim_yaw = {-1, 1};
    params.limit_factor = 2;
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::bytes bytes = vfx::archive_bytes(options, [&](u_archive& out) {
            params.save(out);
            out.w_u32(0, "after", "u32", 3);
        });
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        ccamera_look::static_params loaded;
        loaded.load(*in, 1);
        // The marker comes out right only if the zoom fields were read from the same place, behind
        // the base fields, where save put them.
        EXPECT_EQ(in->r_u32(0, "after"), 3u);
        EXPECT_TRUE(loaded.yaw_limited);
        EXPECT_EQ(loaded.limit_factor, 2.0f);
        EXPECT_EQ(loaded.lim_zoom.y, 4.0f);
        EXPECT_EQ(loaded.zoom_speed, 3.0f);
    }
}

TEST_F(look_camera, actions_turn_and_zoom_the_orbit_within_its_ranges)
{
    struct row {
        const char* what;
        float yaw, pitch, dist;
        int kind;
        float a;
        float yaw_after, pitch_after, dist_after;
    };
    // One action covers a frame of 0.1 s: turning at 2 rad/s gives 0.2, zooming at 3 a second
    // gives 0.3, so 2 becomes 1.7. A zoom with a nonzero second argument moves by that amount
    // whatever the frame time. The yaw wraps, pi + 0.1 becoming 0.1 - pi, while the pitch and the
    // distance stop at their bounds.
    const row rows[] = {
        {"left: 2 rad/s over the frame", 0, 0, 2, ccamera_look::action_left, 0, 0.2f, 0, 2},
        {"right", 0, 0, 2, ccamera_look::action_right, 0, -0.2f, 0, 2},
        {"up", 0, 0, 2, ccamera_look::action_up, 0, 0, 0.2f, 2},
        {"down", 0, 0, 2, ccamera_look::action_down, 0, 0, -0.2f, 2},
        {"zoom in by the speed", 0, 0, 2, ccamera_look::action_zoom_in, 0, 0, 0, 1.7f},
        {"zoom out by a at once", 0, 0, 2, ccamera_look::action_zoom_out, 0.5f, 0, 0, 2.5f},
        {"zoom out stops at the greatest", 0, 0, 3.9f, ccamera_look::action_zoom_out, 0.5f, 0, 0, 4},
        {"zoom in stops at the least", 0, 0, 1.1f, ccamera_look::action_zoom_in, 0.5f, 0, 0, 1},
        {"past pi: the same direction a turn lower", pi - 0.1f, 0, 2, ccamera_look::action_left, 0,
         0.1f - pi, 0, 2},
        {"the pitch stops at pi/2", 0, pi / 2 - 0.1f, 2, ccamera_look::action_up, 0, 0, pi / 2, 2},
        {"respawn centres", 0.3f, -0.4f, 2, ccamera_look::action_respawn, 0, 0, 0, 2},
        {"another action only keeps the ranges", 0, 0, 9, 1, 0, 0, 0, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The whole orbit is set anew for each row, so no row depends on the one before. The last
        // row starts at 9, outside the range, to show that the clamp also runs for an action that
        // neither turns nor zooms.
        camera.yaw_offset = r.yaw, camera.pitch_offset = r.pitch, camera._dist = r.dist;
        camera.action(r.kind, r.a, 0);
        EXPECT_NEAR(camera.yaw_offset, r.yaw_after, 1e-5f);
        EXPECT_NEAR(camera.pitch_offset, r.pitch_after, 1e-5f);
        EXPECT_NEAR(camera._dist, r.dist_after, 1e-5f);
    }
}

TEST_F(look_camera, an_open_view_sits_behind_the_position_and_closes_in_by_three_quarters)
{
    camera._dist = 2;
    _vec3<float> angles = {0, pi / 2, 0};
    // The smoothed distance keeps a quarter of its old value and takes three quarters of the
    // wanted one: 0 + 1.5 = 1.5, then 0.375 + 1.5 = 1.875 on the second update. It approaches 2
    // without passing it.
    camera.update(angles, {1, 2, 3}, {0, 0, 0});
    EXPECT_NEAR(camera._prev_dist, 1.5f, 1e-5f) << "a quarter of the old 0 kept";
    EXPECT_NEAR(camera._direction.x, 1, 1e-6f);
    // The near plane distance is added to the smoothed distance for the placement but is not part
    // of the value that is kept.
    EXPECT_NEAR(camera._position.x, 1 - (1.5f + r_near_plane), 1e-5f) << "behind the position";
    EXPECT_EQ(camera._position.y, 2.0f);
    camera.update(angles, {1, 2, 3}, {0, 0, 0});
    EXPECT_NEAR(camera._prev_dist, 1.875f, 1e-5f);

    // Adds to the yaw of the angles: pi/2 - pi/2 = 0, which looks along +z. The free look below
    // treats the same offset with the opposite sign.
    camera.yaw_offset = -pi / 2;
    camera.update(angles, {1, 2, 3}, {0, 0, 0});
    EXPECT_NEAR(camera._direction.z, 1, 1e-6f) << "the orbit offset turns the view";
}

TEST_F(look_camera, the_saved_state_holds_both_distances_but_not_the_offsets)
{
    camera._prev_dist = 1.25f, camera._dist = 3.5f, camera.yaw_offset = 0.5f;
    camera._position = {4, 5, 6};
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::bytes bytes = vfx::archive_bytes(options, [&](u_archive& out) {
            camera.save_active(out);
            out.w_u32(0, "after", "u32", 7);
        });
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        // Loaded into the free look on purpose: both kinds have to read the same saved layout. The
        // offset of 0.5 set above is not stored, so the new camera keeps its own zero.
        ccamera_look_free loaded{gtl::weak_ptr<uobject>()};
        loaded.params = &params;
        loaded.load_active(*in, 1);
        EXPECT_EQ(in->r_u32(0, "after"), 7u);
        EXPECT_EQ(loaded._position.y, 5.0f);
        EXPECT_EQ(loaded._prev_dist, 1.25f);
        EXPECT_EQ(loaded._dist, 3.5f);
        EXPECT_EQ(loaded.yaw_offset, 0.0f);
    }
    vfx::look_camera_state written;
    written.prev_dist = 0.75f, written.dist = 2.5f;
    written.base.position = {7, 8, 9};
    // These bytes come from the independent writer, not from the camera's own save, so a change
    // made to save and load together would still be noticed here.
    const vfx::bytes look_bytes =
        vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_look_camera_state(out, written); });
    u_archive_ptr in = reader_of(look_bytes);
    ASSERT_TRUE(in);
    // This camera already holds other distances and another position, all of which have to be
    // replaced.
    camera.load_active(*in, 1);
    EXPECT_EQ(camera._position.z, 9.0f);
    EXPECT_EQ(camera._prev_dist, 0.75f);
    EXPECT_EQ(camera._dist, 2.5f);
}

TEST_F(look_camera, the_free_look_turns_from_the_previous_cameras_direction_where_it_stood)
{
    struct row {
        const char* what;
        _vec3<float> direction;
        float yaw, pitch;
    };
    // A positive pitch looks down, so a direction with negative y gives a positive angle. Straight
    // up, straight down and a zero direction have no heading, and the yaw must come out as 0
    // there. The last direction is not of unit length; the angles depend on its proportions alone.
    const row rows[] = {
        {"straight down", {0, -1, 0}, 0, pi / 2},
        {"straight up", {0, 1, 0}, 0, -pi / 2},
        {"nowhere", {0, 0, 0}, 0, 0},
        {"toward +x, a little down", {1, -1, 0}, pi / 2, pi / 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ccamera_base previous{gtl::weak_ptr<uobject>()};
        previous._direction = r.direction;
        previous._position = {3, 4, 5};
        ccamera_look_free free_look{gtl::weak_ptr<uobject>()};
        free_look.params = &params;
        free_look.on_load_static_data();
        free_look.on_activate(previous, 0);
        EXPECT_NEAR(free_look.activation_yaw, r.yaw, 1e-6f);
        EXPECT_NEAR(free_look.activation_pitch, r.pitch, 1e-6f);
        // Neither the angles nor the position passed to update may matter, so both are given
        // values that would show up in the result.
        _vec3<float> angles = {1, 1, 1};
        free_look.update(angles, {9, 9, 9}, {0, 0, 0});
        EXPECT_EQ(free_look._position.x, 3.0f) << "stays where the previous camera was";
        EXPECT_EQ(angles.x, 1.0f);
    }
    ccamera_base previous{gtl::weak_ptr<uobject>()};
    ccamera_look_free free_look{gtl::weak_ptr<uobject>()};
    free_look.params = &params;
    free_look.on_activate(previous, 0);
    // The free look subtracts the offset from the activation yaw: 0 + pi/2 looks along +x. Adding
    // it, as the orbit does, would end on -x.
    free_look.yaw_offset = -pi / 2;
    _vec3<float> angles = {0, 0, 0};
    free_look.update(angles, {0, 0, 0}, {0, 0, 0});
    EXPECT_NEAR(free_look._direction.x, 1, 1e-6f) << "the offset turns it the other way";
}

// ---- station ----

class station_camera : public camera_kinds {
protected:
    // The flags are set by hand because this record is not loaded from an archive. The activation
    // from an untouched camera with 0 as second argument brings no attachment along.
    station_camera()
    {
        params.lim_yaw = {-1, 1};
        params.lim_pitch = {-0.5f, 0.5f};
        params.yaw_limited = params.pitch_limited = true;
        params.limit_factor = 1;
        params.limit_pitch_factor = 1;
        params.limit_pitch_min_ratio = 0.2f;
        camera.params = &params;
        camera.on_load_static_data();
        ccamera_base previous{gtl::weak_ptr<uobject>()};
        camera.on_activate(previous, 0);
    }
    ccamera_station::static_params params;
    ccamera_station camera{gtl::weak_ptr<uobject>()};
};

TEST_F(station_camera, the_pitch_range_narrows_and_slows_as_the_yaw_nears_its_limit)
{
    struct row {
        const char* what;
        float last_yaw;
        bool side_factor;
        float start, pending, angle_after;
    };
    // The factor k is the share of the yaw range that is left, but at least 0.2. It scales the
    // pitch range of 0.5 and, squared, the step: at yaw 0.5, k is 0.5 and 0.4 * 0.25 = 0.1. In the
    // second row the range is 0.1, so 0.3 is 0.2 past it and returns by 0.02 to 0.28.
    const row rows[] = {
        // k = 0.2: range 0.2 of itself (0.1), step scaled by 0.04.
        {"at the yaw limit the range is a fifth", 1, true, 0, 1, 0.04f},
        {"and an angle past it comes back a tenth of the way a frame", 1, true, 0.3f, 0, 0.28f},
        {"half way: k 0.5, a quarter of the step", 0.5f, true, 0, 0.4f, 0.1f},
        {"the side factor off leaves the range alone", 1, false, 0.3f, 0.1f, 0.4f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Set directly here; normally update_yaw leaves this value behind and update_pitch reads
        // it, so the pitch follows the yaw of the latest yaw update.
        camera._last_yaw = r.last_yaw;
        camera._side_factor = r.side_factor;
        float angle = r.start, pending = r.pending;
        camera.update_pitch(angle, pending, 0, 1);
        EXPECT_NEAR(angle, r.angle_after, 1e-5f);
    }
}

TEST_F(station_camera, the_yaw_is_kept_in_16_bit_steps_on_the_right_side_of_zero)
{
    // A turn has 65,536 steps of about 0.000096. The angle is cut toward zero to whole steps:
    // -0.0001 is 1.04 steps and becomes minus one step, and 0.0002 is 2.09 steps and becomes two.
    EXPECT_NEAR(yaw_in_steps(-0.0001f), -2 * pi / 65536, 1e-6f) << "a small negative angle, not 2pi - 0.0001";
    EXPECT_GT(yaw_in_steps(0.0002f), 0.0f);
    EXPECT_NEAR(yaw_in_steps(0.5f), std::trunc(0.5 * 65536 / (2 * std::numbers::pi)) * 2 * pi / 65536, 1e-6f);
    // Half a turn is 32,768 steps, one more than a signed 16-bit number holds, so it comes out as
    // the lowest value, -pi.
    EXPECT_NEAR(yaw_in_steps(pi), -pi, 1e-6f) << "[-pi, pi)";
    EXPECT_EQ(yaw_in_steps(std::nanf("")), 0.0f) << "nothing to step";

    float yaw = 2, pending = -0.3f;
    camera.update_yaw(yaw, pending, 2, 1);
    EXPECT_NEAR(yaw, 1.7f, 1e-5f);
    // The tolerance has to leave room for one whole step, since the kept yaw is cut to steps while
    // the camera's angle above is not.
    EXPECT_NEAR(camera._last_yaw, -0.3f, 1e-4f) << "relative to the reference";
}

TEST_F(station_camera, the_pivots_place_the_camera_and_leave_with_deactivation)
{
    gtl::intrusive_ptr<plain> seat(new plain);
    // On the ground plane the seat stands at (3, 4) from the origin, which gives the distance of 5
    // used below. The camera only watches its owner, so the seat has to stay alive for the whole
    // test.
    seat->xform.c = {3, 0, 4, 1};
    ccamera_station camera_on_seat{gtl::weak_ptr<uobject>(seat.get())};
    camera_on_seat.params = &params;
    camera_on_seat.on_load_static_data();

    _vec3<float> angles = {0, 0, 0};
    camera_on_seat.update(angles, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(camera_on_seat._position.x, 1.0f) << "no pivot: the base's frame";

    // The arguments are the horizontal pivot, the vertical pivot and their two distances. A
    // distance of zero switches that pivot off. The 1 merely switches the horizontal pivot on, as
    // the camera is placed at the seat's distance of 5 and not at 1.
    camera_on_seat.set_pivot({0, 0, 0}, {0, 2, 0}, 1, 0);
    camera_on_seat.update(angles, {1, 1, 1}, {0, 0, 0});
    EXPECT_NEAR(camera_on_seat._position.x, 0, 1e-6f) << "facing the pivot along +z at the seat's distance 5";
    EXPECT_NEAR(camera_on_seat._position.z, -5, 1e-5f);
    EXPECT_EQ(camera_on_seat._position.y, 1.0f) << "no vertical pivot";

    // Now the other way round: the horizontal pivot is off and the height becomes 2 + 0.5 = 2.5,
    // whatever height is passed to update.
    camera_on_seat.set_pivot({0, 0, 0}, {0, 2, 0}, 0, 0.5f);
    camera_on_seat.update(angles, {1, 1, 1}, {0, 0, 0});
    EXPECT_NEAR(camera_on_seat._position.y, 2.5f, 1e-6f) << "the vertical pivot's height plus its distance";

    // Ends the pivots, so the height is that of the position argument again and a later activation
    // does not start with old ones.
    camera_on_seat.on_deactivate();
    camera_on_seat.update(angles, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(camera_on_seat._position.y, 1.0f);
}

TEST_F(station_camera, the_saved_state_follows_the_base_and_loads_from_the_writer)
{
    camera._last_yaw = -0.25f;
    // Six different coordinates and two different distances, so that swapped pivots or distances
    // would be noticed after loading.
    camera.set_pivot({1, 2, 3}, {4, 5, 6}, 0.5f, 0.75f);
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::bytes bytes = vfx::archive_bytes(options, [&](u_archive& out) {
            camera.save_active(out);
            out.w_u32(0, "after", "u32", 4);
        });
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        ccamera_station loaded{gtl::weak_ptr<uobject>()};
        loaded.params = &params;
        loaded.load_active(*in, 1);
        EXPECT_EQ(in->r_u32(0, "after"), 4u);
        EXPECT_EQ(loaded._last_yaw, -0.25f);
        EXPECT_TRUE(loaded._side_factor);
        EXPECT_EQ(loaded._hpivot.z, 3.0f);
        EXPECT_EQ(loaded._vpivot.x, 4.0f);
        EXPECT_EQ(loaded._hpivot_dist, 0.5f);
        EXPECT_EQ(loaded._vpivot_dist, 0.75f);
    }
    // The fields not set here keep the writer's defaults. The distance checked below is read well
    // after the yaw, so it also shows that what lies between them was read in the right size.
    vfx::station_camera_state written;
    written.last_yaw = 0.125f, written.side_factor = true, written.vpivot_dist = 2;
    const vfx::bytes station_bytes =
        vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_station_camera_state(out, written); });
    u_archive_ptr in = reader_of(station_bytes);
    ASSERT_TRUE(in);
    ccamera_station loaded{gtl::weak_ptr<uobject>()};
    loaded.params = &params;
    loaded.load_active(*in, 1);
    EXPECT_EQ(loaded._last_yaw, 0.125f);
    EXPECT_EQ(loaded._vpivot_dist, 2.0f);
}

} // namespace camera_kinds_cases
