// The fly cameras and the depth-of-field camera: fly paths written by the
// tools' writer played along their spline and refused when damaged, the
// free-fly camera's keys, wheel, guard time and recording, and the focus
// that follows a target and ends without one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "level/fly_path_writer.h"
#include "game/cameras/cdofcam.h"
#include "game/cameras/cflycam.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"

namespace {

// Each test builds a camera, moves the manual clock and calls update, then reads the camera's
// matrix, its finished bit or the log. The fly cameras get 0 as their step, so their motion comes
// from the clock alone. Googletest makes a new fixture for each test, so no path file or clock
// carries over; the global level does, and the test that sets it must clear it.
class fly_cameras : public ::testing::Test {
protected:
    std::string write_path(const char* name, const vfx::bytes& bytes)
    {
        const std::string path = folder / (std::string(name) + ".fly");
        EXPECT_TRUE(vfx::write_file(path, bytes));
        // The caller gets another extension than the file written, so a path plays only if the
        // player puts .fly in its place.
        return folder / (std::string(name) + ".anything");
    }

    support::temp_folder folder;
    level_test::manual_clock clock;
};

TEST_F(fly_cameras, a_path_plays_along_its_spline_for_its_passes)
{
    const std::string name = write_path(
        "three", vfx::fly_path({vfx::fly_key_at(0, 0, 0), vfx::fly_key_at(1, 0, 0), vfx::fly_key_at(2, 0, 0)}));
    cflycam_player player(name.c_str(), 1, 2);
    ASSERT_EQ(player.key_count(), 3u);
    EXPECT_EQ(player.camera().c.x, 0) << "it starts at the first record";
    // One millisecond into a one-second stretch leaves x about a thousandth past the second key,
    // inside the 0.01 allowed.
    clock.advance(1);
    ASSERT_TRUE(player.update(0));
    EXPECT_NEAR(player.camera().c.x, 1, 0.01f) << "the spline at u = 0 is the second key";
    EXPECT_NEAR(player.camera().k.z, 1, 1e-5f);
    EXPECT_NEAR(player.camera().j.y, 1, 1e-5f);
    int frames = 1;
    support::log_capture log;
    // The update above counts as frame 1. Those here run at 1, 101 and so on to 5901 ms, 60 in
    // all, and the one at 6001 is past the six seconds: 61 frames. The bound of 1000 stops a path
    // that never ends.
    while (player.update(0) && frames < 1000) {
        clock.advance(100);
        ++frames;
    }
    EXPECT_TRUE(player.word() & icamera_track::bit_finished);
    EXPECT_NEAR(frames, 61, 2) << "two passes of three seconds in tenths";
    EXPECT_TRUE(log.has("[fly] FPS: average["));
}

TEST_F(fly_cameras, damaged_paths_are_refused)
{
    support::log_capture log;
    // A record takes 64 bytes, so 100 bytes is one record and a broken second.
    const struct {
        const char* what;
        vfx::bytes bytes;
    } cases[] = {
        {"100 bytes", vfx::bytes(100, 0)},
        {"empty", vfx::bytes()},
        {"65,536 records", vfx::fly_path_records(vfx::fly_key_at(0, 0, 0), 65536)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the message of the case before would satisfy the check.
        log.clear();
        const std::string name = write_path("bad", c.bytes);
        cflycam_player player(name.c_str(), 30, 1);
        EXPECT_TRUE(log.has("Invalid data: "));
        EXPECT_TRUE(player.word() & icamera_track::bit_finished);
        EXPECT_FALSE(player.update(0));
    }
    log.clear();
    cflycam_player missing((folder / "none").c_str(), 30, 1);
    EXPECT_TRUE(log.has("Invalid data: "));
}

TEST_F(fly_cameras, the_free_fly_camera_steers_waits_its_guard_time_and_records)
{
    support::level_double level;
    g_level = &level;
    const std::string name = folder / "flight.path";
    {
        const u32 made = engine.timing().engine_time();
        cflycam camera(name.c_str());
        EXPECT_EQ(camera.guard_time(), made + 1000) << "placing keys wait a second";
        EXPECT_EQ(camera.data()->flags, 0x4000);
        for (int notch = 0; notch < 5; ++notch)
            camera.r_on_mouse_move(0, 0, 1, 0);
        EXPECT_NEAR(camera.move_speed(), 30.517578f, 1e-4f);
        // The speed so far equals 10 times 1.25 to the fifth. Twenty more such steps would pass
        // 2600, so exactly 100 shows the upper limit.
        for (int notch = 0; notch < 20; ++notch)
            camera.r_on_mouse_move(0, 0, 1, 0);
        EXPECT_EQ(camera.move_speed(), 100.0f);

        // Forward for a tenth of a second at 100 m/s.
        clock.advance(100);
        camera.r_on_key_hold(0, 17, 0);
        camera.update(0);
        EXPECT_NEAR(camera.camera().c.z, 10, 1e-3f);
        camera.r_on_key_press(0, 57, 0, 0);  // a key of the path

        // Only 100 ms of the 1000 have passed, so Enter is ignored, while Escape at the same
        // moment is obeyed.
        camera.r_on_key_press(0, 28, 0, 0);
        EXPECT_FALSE(camera.word() & icamera_track::bit_finished) << "nothing to place before the guard time";
        camera.r_on_key_press(0, 1, 0, 0);
        EXPECT_TRUE(camera.word() & icamera_track::bit_finished) << "Escape ends";
        camera.stop(-1);
    }
    // Cleared before the first ASSERT, which returns at once on failure and would leave the global
    // pointing at a dead local.
    g_level = nullptr;
    FILE* file = std::fopen((folder / "flight.fly").c_str(), "rb");
    ASSERT_NE(file, nullptr) << "the recording";
    std::fseek(file, 0, SEEK_END);
    EXPECT_EQ(std::ftell(file), 128) << "the camera when made and at Space";
    std::fclose(file);
}

TEST_F(fly_cameras, the_focus_follows_its_target_and_ends_without_it)
{
    EXPECT_EQ(cdofcam::instance, nullptr);
    {
        cdofcam focus(gtl::weak_ptr<uobject>(), 1, 2);
        EXPECT_EQ(cdofcam::instance, &focus);
        EXPECT_TRUE(focus.has_property(ch_dof_focus));
        EXPECT_FALSE(focus.has_property(ch_fov));
        // Losing the target finishes the track, but the instance pointer is cleared by the end of
        // the scope.
        EXPECT_FALSE(focus.update(0.1f)) << "no level, no target";
        EXPECT_TRUE(focus.word() & icamera_track::bit_finished);
    }
    EXPECT_EQ(cdofcam::instance, nullptr);
}

} // namespace
