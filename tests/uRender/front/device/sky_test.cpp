// The sky following the environment on the real device: the two-step
// change of the sky pair and one update a frame.

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"
#include "uRender/effects/r_skybox.h"
#include "uRender/front/crender.h"
#include "uRender/front/scene_inputs.h"

namespace {

// Counts matching lines, not matches: a line holding the text twice adds one. The count covers the
// whole capture, so later expectations are running totals.
int lines_with(const support::log_capture& log, const char* text)
{
    int count = 0;
    for (const std::string& line : log.lines())
        count += line.find(text) != std::string::npos;
    return count;
}

TEST(sky, a_new_environment_reaches_its_sky_pair_in_two_frames_and_a_switch_in_one)
{
    if (!rimpl.created())
        GTEST_SKIP() << "no OpenGL device";
    urender::environment_state state;
    state.valid = true;
    state.sky_texture[0] = str_shared("e1");
    state.sky_texture[1] = str_shared("e2");
    const urender::environment_state* saved = urender::scene_environment();
    urender::set_scene_environment(&state);
    urender::r_skybox sky;
    support::log_capture log;

    // The pair fills through its second slot: frame 1 puts e1 there, and frame 2 moves it to the
    // first slot and brings in e2.
    sky.update_at(1);
    EXPECT_EQ(sky.sky(0), str_shared::empty);
    EXPECT_EQ(sky.sky(1), str_shared("e1"));
    sky.update_at(1);
    EXPECT_EQ(sky.sky(1), str_shared("e1")) << "one update a frame";
    sky.update_at(2);
    EXPECT_EQ(sky.sky(0), str_shared("e1"));
    EXPECT_EQ(sky.sky(1), str_shared("e2"));
    // The pair already matches the environment, so this frame logs nothing and the total stays at
    // 2.
    sky.update_at(3);
    EXPECT_EQ(lines_with(log, "* skybox changed"), 2);

    // The new first sky is the old second one, so a single step completes the pair and adds one
    // log line.
    state.sky_texture[0] = str_shared("e2");
    state.sky_texture[1] = str_shared("e3");
    sky.update_at(4);
    EXPECT_EQ(sky.sky(0), str_shared("e2"));
    EXPECT_EQ(sky.sky(1), str_shared("e3"));
    EXPECT_EQ(lines_with(log, "* skybox changed"), 3);
    EXPECT_EQ(lines_with(log, "* clouds changed"), 0) << "no clouds asked for";
    EXPECT_EQ(sky.dome_vertex_count(), 91u);
    EXPECT_EQ(sky.dome_index_count(), 480u);
    // The state is a local, so its pointer must be replaced before the test returns; failed EXPECT
    // checks still reach this line.
    urender::set_scene_environment(saved);
}

} // namespace
