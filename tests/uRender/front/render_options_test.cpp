// The render options and the renderer's console variables through the
// console, as the options menu and the configuration set them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_option_lists.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

namespace {

float supersample() { return console()->get_float("r_supersample")->get_value(); }

// The name must belong to a registered command, since the found pointer is used at once.
std::string status_of(const char* name)
{
    uconsole::status_text text;
    console()->command_find(name)->status(text);
    return text;
}

class render_console : public ::testing::Test {
protected:
    // Runs once before the suite's first test, not before each. Console values thus carry over
    // from test to test, which is why many of them set a value back at their end.
    static void SetUpTestSuite() { u_render_initconsole(); }
};

TEST_F(render_console, resolutions_take_their_first_assignment_until_res_change_is_enabled)
{
    // This has to be the first assignment of r_res_hor in the process, because the variable locks
    // after it. After r_enable_res_change the range still applies: 100 is raised to 720 and 99999
    // lowered to 12800.
    console()->execute("r_res_hor 1920");
    EXPECT_EQ(g_render_options.res_hor, 1920u);
    console()->execute("r_res_hor 2560");
    EXPECT_EQ(g_render_options.res_hor, 1920u) << "locked";
    console()->execute("r_enable_res_change");
    console()->execute("r_res_hor 100");
    console()->execute("r_res_vert 99999");
    EXPECT_EQ(g_render_options.res_hor, 720u) << "clamped";
    EXPECT_EQ(g_render_options.res_vert, 12800u);
}

TEST_F(render_console, enum_ssaa_sets_the_supersampling_factor)
{
    // The cases depend on their order: 7 is refused and must leave the 0.25 set by the line before
    // it. The factor is looked up per choice, not computed as a tenth of the value: 20 gives 2.0,
    // but 2 gives 0.25.
    struct {
        const char* line;
        float factor;
        const char* status;
    } const cases[] = {
        {"r_enum_ssaa 20", 2.0f, "20"},
        {"r_enum_ssaa 2", 0.25f, "2"},
        {"r_enum_ssaa 7", 0.25f, "2"},  // not a choice: the current one again
        {"r_enum_ssaa 10", 1.0f, "10"},
    };
    for (const auto& c : cases) {
        // The line goes in as an argument because execute takes a format string.
        console()->execute("%s", c.line);
        EXPECT_FLOAT_EQ(supersample(), c.factor) << c.line;
        EXPECT_EQ(status_of("r_enum_ssaa"), c.status) << c.line;
    }
}

TEST_F(render_console, enum_ssaa_auto_passes_the_whole_fraction_of_ssaa_auto)
{
    // The fraction is set first, since choosing 255 passes on the value r_ssaa_auto holds.
    console()->execute("r_ssaa_auto 0.75");
    console()->execute("r_enum_ssaa 255");
    EXPECT_FLOAT_EQ(supersample(), 0.75f) << "not its integer part, which the range refuses";
    EXPECT_EQ(status_of("r_enum_ssaa"), "255");
    console()->execute("r_enum_ssaa 10");
}

TEST_F(render_console, the_option_lists_are_built_once_with_their_tokens)
{
    u_vector<urender::enum_roption>* list = rimpl.enumerate_options();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 4u);
    // A second call must return the same list without appending to it, or the menu would show each
    // option twice.
    EXPECT_EQ(rimpl.enumerate_options(), list);
    EXPECT_EQ(list->size(), 4u);
    // The order matters, as the checks below reach the options by index.
    const char* const names[] = {"r_quality_level", "r_af_level", "r_blur_level", "r_enum_ssaa"};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_STREQ((*list)[i].cmd->name(), names[i]);
    const urender::enum_roption& ssaa = (*list)[3];
    ASSERT_EQ(ssaa.tokens.size(), 7u);
    // Tokens keep their listed order, not the order of their values: 10 comes before 255, with the
    // lower supersampling choices after them.
    EXPECT_STREQ(ssaa.tokens[0].name, "ssaa_off");
    EXPECT_STREQ(ssaa.tokens[0].value, "10");
    EXPECT_STREQ(ssaa.tokens[1].value, "255");
    EXPECT_STREQ((*list)[0].tokens[3].name, "$very_high");
    EXPECT_STREQ((*list)[0].tokens[3].value, "3");
}

// One wide mode is enough to drop the ordinary ones: 3840x1080 counts as wide and 1920x1080 does
// not. With no wide mode the whole list is offered, so a single display never ends up with an
// empty menu.
TEST(render_options, a_multimonitor_display_offers_only_its_wide_modes)
{
    using modes = std::vector<std::pair<u32, u32>>;
    struct {
        modes all;
        modes offered;
    } const cases[] = {
        {{{1280, 720}, {1920, 1080}, {5760, 1080}}, {{5760, 1080}}},
        {{{1280, 720}, {3840, 1080}, {5760, 1080}}, {{3840, 1080}, {5760, 1080}}},
        {{{1280, 720}, {1920, 1080}}, {{1280, 720}, {1920, 1080}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        u_vector<urender::resolution> all;
        for (const auto& [w, h] : c.all)
            ASSERT_TRUE(all.push_back({w, h}));
        u_vector<urender::resolution> out;
        urender::list_resolutions_multimon(all, out);
        modes got;
        for (const urender::resolution& mode : out)
            got.emplace_back(mode.width, mode.height);
        EXPECT_EQ(got, c.offered);
    }
}

TEST_F(render_console, vertical_sync_is_off_in_a_window_whatever_the_console_says)
{
    console()->execute("r_vsync on");
    EXPECT_TRUE(g_commonflags & 0x10);
    // The console bit stays set; the configuration step is what turns vsync off for a window, so
    // the wish is kept for fullscreen.
    rimpl.init_configuration();
    EXPECT_EQ(rimpl.options().vsync, 0u) << "the engine's window is windowed";
    console()->execute("r_vsync off");
}

TEST_F(render_console, switches_are_bits_of_r_flags_and_the_flag_word_starts_at_0x63)
{
    // Expects the starting word, so other tests must leave these switches as they found them. Sun
    // is bit 0x01 (0x63 to 0x62) and clouds bit 0x40 (0x63 to 0x23).
    EXPECT_EQ(r_flags, 0x63u);
    console()->execute("r_sun off");
    EXPECT_EQ(r_flags, 0x62u);
    console()->execute("r_sun on");
    console()->execute("r_clouds off");
    EXPECT_EQ(r_flags, 0x23u);
    console()->execute("r_clouds on");
}

TEST_F(render_console, view_distance_is_taken_within_its_tolerance_and_ends_a_gradual_change)
{
    support::log_capture log;
    // A value slightly under the range is stored as given, not clamped; 0.998 is too far out and
    // leaves 0.9995 in place.
    console()->execute("r_view_distance 0.9995");
    EXPECT_FLOAT_EQ(r_view_distance, 0.9995f);
    console()->execute("r_view_distance 0.998");
    EXPECT_FLOAT_EQ(r_view_distance, 0.9995f);
    EXPECT_TRUE(log.has("~ invalid syntax in call to 'r_view_distance'"));
    // Stands for a change in progress towards 300. Setting the distance must move the target to 50
    // and zero the speed, or the gradual change would carry on from the new value.
    r_view_distance_target = 300;
    r_view_distance_speed = 5;
    console()->execute("r_view_distance 50");
    EXPECT_FLOAT_EQ(r_view_distance_target, 50.0f);
    EXPECT_FLOAT_EQ(r_view_distance_speed, 0.0f);
    console()->execute("r_view_distance 100");
}

TEST_F(render_console, a_refused_bloom_kernel_scale_still_writes_the_value_it_keeps)
{
    support::log_capture log;
    // A marker value: had the refused command written nothing, the camera would still hold 7
    // rather than the variable's 0.
    engine.camera().bloom_scale = 7;
    console()->execute("r_bloom_kernel_scale 5");
    EXPECT_TRUE(log.has("~ valid arguments:"));
    EXPECT_FLOAT_EQ(engine.camera().bloom_scale, 0.0f);
}

} // namespace
