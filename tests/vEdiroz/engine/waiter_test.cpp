// The waiters that hold the loading screen: minimum time, the minute after
// which it is dropped, warm-up frames, key presses by input mode, video
// skipping and benchmark mode; the video waiter of a mid-game video.

#include <SDL.h>

#include <vector>

#include "loader_fixture.h"
#include "vEdiroz/engine/loader_local.h"

namespace {

using namespace loader_test;

constexpr int key_space = 57;
constexpr int key_mouse0 = 240;

class waiter_rules : public loader_fixture {
protected:
    void SetUp() override
    {
        loader_fixture::SetUp();
        g_map_loader.start = SDL_GetPerformanceCounter();
    }
    // The load began `seconds` ago.
    static void loading_for(double seconds)
    {
        g_map_loader.start -= u64(seconds * double(SDL_GetPerformanceFrequency()));
    }
    static void press(int key, int action = 0) { any_key_waiter.r_on_key_press(action, key, 0, 0); }
    static bool finished() { return engine.current_waiter() == nullptr; }
};

TEST_F(waiter_rules, a_press_in_the_first_second_is_ignored_then_a_key_ends_the_load)
{
    engine.waiter(&any_key_waiter);
    EXPECT_EQ(engine.state(), cengine::state_waiting);
    EXPECT_TRUE(paused_for("cengine::loader*"));
    EXPECT_TRUE(input.captured(&any_key_waiter));

    press(key_space);
    let_time_pass(1001);
    engine.current_waiter()->on_frame();
    EXPECT_FALSE(finished()) << "the early press must not count";

    press(key_space);
    engine.current_waiter()->on_frame();
    EXPECT_TRUE(finished());
    EXPECT_EQ(engine.state(), cengine::state_running);
    EXPECT_FALSE(paused_for("cengine::loader*"));
    EXPECT_FALSE(input.captured(&any_key_waiter));
    EXPECT_EQ(game.ended, 1);
}

TEST_F(waiter_rules, after_59_seconds_of_loading_the_minimum_time_is_dropped)
{
    game.screen.press_any_key = 0;
    engine.waiter(&any_key_waiter);
    EXPECT_TRUE(engine.mapstate_delayed());
    engine.current_waiter()->on_frame();
    EXPECT_FALSE(finished());

    loading_for(60);
    EXPECT_EQ(engine.min_wait_ms(), 0u);
    EXPECT_FALSE(engine.mapstate_delayed());
    engine.warmup[0] = 2;
    engine.current_waiter()->on_frame();
    EXPECT_FALSE(finished()) << "warm-up frames still to draw";
    engine.warmup[0] = 0;
    engine.current_waiter()->on_frame();
    EXPECT_TRUE(finished());
}

TEST_F(waiter_rules, benchmark_mode_and_levels_without_key_end_without_a_press)
{
    const struct {
        u32 benchmark;
        bool wait_key;
        bool ends;
    } cases[] = {{1, true, true}, {0, false, true}, {0, true, false}};
    for (const auto& c : cases) {
        g_benchmark = c.benchmark;
        game.screen.press_any_key = c.wait_key ? 1 : 0;
        engine.waiter(&any_key_waiter);
        let_time_pass(1001);
        engine.current_waiter()->on_frame();
        EXPECT_EQ(finished(), c.ends) << c.benchmark << " " << c.wait_key;
        engine.waiter(nullptr);
    }
}

TEST_F(waiter_rules, in_gamepad_mode_only_start_a_keyboard_and_mouse_end_the_wait)
{
    const struct {
        bool gamepad;
        int key;
        bool ends;
    } cases[] = {
        {false, key_space, true},
        {false, key_mouse0, true},
        {false, int(uinput::key_pad_b), true},
        {true, int(uinput::key_pad_a), true},
        {true, int(uinput::key_pad_start), true},
        {true, int(uinput::key_pad_b), false},
        {true, int(uinput::key_pad_dpad_up), false},
        {true, key_space, true},
        {true, key_mouse0 + 7, true},
        {true, 238, false},  // names no key
    };
    for (const auto& c : cases) {
        input.gamepad(c.gamepad);
        engine.waiter(&any_key_waiter);
        let_time_pass(1001);
        press(c.key);
        EXPECT_EQ(any_key_waiter.check_stop(), c.ends) << "gamepad " << c.gamepad << " key " << c.key;
        engine.waiter(nullptr);
    }
}

TEST_F(waiter_rules, while_a_video_plays_presses_skip_it_only_within_the_window)
{
    engine.waiter(&any_key_waiter);
    let_time_pass(1001);
    render.video = true;
    const int use = input.action_to_id("use");

    press(int(uinput::key_pad_a));
    EXPECT_EQ(render.skips, 1) << "the window opens when the waiter starts";

    g_skip_video_time = engine.timing().uptime_now() - 1;
    press(int(uinput::key_pad_a));
    EXPECT_EQ(render.skips, 1) << "outside the window a press only opens it";
    press(key_space, use);
    EXPECT_EQ(render.skips, 2);

    input.gamepad(true);
    press(key_space, use);
    EXPECT_EQ(render.skips, 2) << "\"use\" does not skip in gamepad mode";
    EXPECT_FALSE(any_key_waiter.check_stop()) << "presses under a video never end the wait";
}

TEST_F(waiter_rules, the_video_waiter_holds_the_input_while_a_video_plays_and_gives_it_back_when_it_ends)
{
    video_waiter& waiter = video_waiter::instance();
    render.video = true;
    g_skip_video_time = 12345;
    engine.waiter(&waiter);
    EXPECT_TRUE(input.captured(&waiter));
    EXPECT_EQ(g_skip_video_time, 0u) << "no window open at the start";
    EXPECT_EQ(engine.state(), cengine::state_running) << "the game runs on under the video";
    EXPECT_FALSE(paused_for("cengine::loader*"));

    engine.current_waiter()->on_frame();
    EXPECT_EQ(engine.current_waiter(), &waiter) << "the video still plays";
    render.video = false;
    engine.current_waiter()->on_frame();
    EXPECT_EQ(engine.current_waiter(), nullptr);
    EXPECT_FALSE(input.captured(&waiter));
    EXPECT_EQ(game.ended, 0) << "no load to end";
}

// Key sequences under a playing video: (gamepad mode, key, action, ms
// waited before the press, skips so far, the input still held after it).
TEST_F(waiter_rules, a_video_is_skipped_by_a_second_skip_press_inside_the_five_second_window)
{
    const int use = input.action_to_id("use");
    struct press {
        bool gamepad;
        int key;
        int action;
        u32 wait_ms;
        int skips;
        bool held;
    };
    struct sequence {
        const char* what;
        std::vector<press> presses;
    };
    const int x_a = int(uinput::key_pad_a), x_b = 268, x_start = int(uinput::key_pad_start);
    const sequence sequences[] = {
        {"x_a opens the window, a second x_a skips", {{false, x_a, 0, 0, 0, true}, {false, x_a, 0, 10, 1, false}}},
        {"use on the keyboard inside the window skips", {{false, key_space, 0, 0, 0, true}, {false, key_space, use, 10, 1, false}}},
        {"use in gamepad mode only renews", {{true, x_b, 0, 0, 0, true}, {true, key_space, use, 10, 0, true}, {true, x_a, 0, 4990, 1, false}}},
        {"other keys renew and never skip", {{false, key_space, 0, 0, 0, true}, {false, x_start, 0, 4000, 0, true}, {false, x_b, 0, 4000, 0, true}, {false, x_a, 0, 4000, 1, false}}},
        {"the window closes after five seconds", {{false, x_a, 0, 0, 0, true}, {false, x_a, 0, 5000, 0, true}, {false, x_a, 0, 10, 1, false}}},
    };
    video_waiter& waiter = video_waiter::instance();
    for (const sequence& s : sequences) {
        SCOPED_TRACE(s.what);
        render.video = true;
        render.skips = 0;
        engine.waiter(&waiter);
        for (const press& p : s.presses) {
            let_time_pass(p.wait_ms);
            input.gamepad(p.gamepad);
            waiter.r_on_key_press(p.action, p.key, 0, 0);
            EXPECT_EQ(render.skips, p.skips) << "key " << p.key;
            EXPECT_EQ(input.captured(&waiter), p.held) << "key " << p.key;
        }
        engine.waiter(nullptr);
        EXPECT_FALSE(input.captured(&waiter)) << "the engine's stop after a skip releases nothing twice";
    }
}

TEST_F(waiter_rules, a_press_after_the_video_ended_gives_the_input_back_at_once)
{
    video_waiter& waiter = video_waiter::instance();
    render.video = true;
    engine.waiter(&waiter);
    waiter.r_on_key_press(0, int(uinput::key_pad_a), 0, 0);
    render.video = false;
    waiter.r_on_key_press(0, int(uinput::key_pad_a), 0, 0);
    EXPECT_FALSE(input.captured(&waiter));
    EXPECT_EQ(render.skips, 0) << "nothing left to skip";
    engine.current_waiter()->on_frame();
    EXPECT_EQ(engine.current_waiter(), nullptr);
}

} // namespace
