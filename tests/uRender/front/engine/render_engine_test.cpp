// The renderer in the real engine on the headless device, in a process of
// its own: its start-up steps, loading frames while the demo level "000"
// loads and game frames once it runs, the deferred shader reloads done once
// on the next frame with a level, and the game's frame end, which needs the
// renderer's report as its fourth party.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/cgame/cgame.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The log from before the engine starts, so that its start-up is seen.
class render_engine : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    static void SetUpTestSuite()
    {
        s_log = new support::log_capture;
        support::demo_engine<&support::write_packed_demo_content>::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        support::demo_engine<&support::write_packed_demo_content>::TearDownTestSuite();
        delete s_log;
        s_log = nullptr;
    }

    // The lines holding `text` so far.
    static int count_of(const char* text) { return s_log->count(text); }

    static inline support::log_capture* s_log = nullptr;
};

TEST_F(render_engine, start_up_logs_the_renderers_seven_steps_in_order)
{
    ASSERT_TRUE(rimpl.created()) << "the headless device starts";
    const std::vector<std::string> all = support::loader_steps(s_log->copy());
    const std::vector<std::string> expected = {"init_configuration", "backend-init", "color-anim", "particles-load",
                                               "stable-load",        "fonts-load",   "backend-start"};
    auto first = std::find(all.begin(), all.end(), expected.front());
    ASSERT_NE(first, all.end());
    ASSERT_GE(size_t(all.end() - first), expected.size());
    EXPECT_EQ(std::vector<std::string>(first, first + ptrdiff_t(expected.size())), expected);
}

TEST_F(render_engine, the_languages_fonts_load_at_start_up_and_every_caller_shares_one)
{
    ASSERT_TRUE(rimpl.created());
    for (const char* name : {"console", "regular", "typewriter", "symbols", "menu"})
        EXPECT_EQ(count_of((std::string("* font: ") + name).c_str()), 1) << name;
    gtl::intrusive_ptr<urender::font> regular = g_render->create_font(str_shared("regular"));
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(regular.get(), g_render->create_font(str_shared("regular")).get());
    g_render->reload_fonts();
    EXPECT_EQ(regular.get(), g_render->create_font(str_shared("regular")).get()) << "a reload keeps the renderer";
    EXPECT_EQ(g_render->create_font_ext(str_shared("regular"), str_shared("xx")), nullptr)
        << "a language without a font file: an empty handle";
    g_render->unload_fonts_ext();
}

TEST_F(render_engine, the_level_loads_under_loading_frames_and_runs_under_game_frames)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    const u32 loading = rimpl.loading_frames_drawn();
    EXPECT_GT(loading, 0u) << "the loader drew while the map loaded";
    r_flags |= r_flags_no_sector;
    const u32 drawn = rimpl.frames_drawn();
    support::frames(5);
    EXPECT_EQ(urender::g_presentation_mode, 0u);
    EXPECT_EQ(rimpl.loading_frames_drawn(), loading);
    EXPECT_EQ(rimpl.frames_drawn(), drawn + 5);
    r_flags &= ~r_flags_no_sector;
}

TEST_F(render_engine, a_shader_reload_and_a_mega_update_each_run_once_on_the_next_frame_with_a_level)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    r_flags |= r_flags_no_sector;
    for (const char* line : {"r_shaders_reload 1", "r_mega_update"}) {
        const int before = count_of("Shaders reloaded");
        console()->execute("%s", line);
        support::frames(3);
        EXPECT_EQ(count_of("Shaders reloaded"), before + 1) << line;
    }
    r_flags &= ~r_flags_no_sector;
}

TEST_F(render_engine, each_game_frame_ends_with_all_four_reports_the_renderers_among_them)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    r_flags |= r_flags_no_sector;
    const cgame& game = *static_cast<cgame*>(g_game);
    for (int i = 0; i < 5; ++i) {
        support::frame();
        EXPECT_EQ(game.frame_end_count(), 4) << "frame " << i;
    }
    r_flags &= ~r_flags_no_sector;
    support::frame();
    EXPECT_EQ(game.frame_end_count(), 4) << "a frame without a sector still reports";
    EXPECT_TRUE(support::level_running());
}

} // namespace
