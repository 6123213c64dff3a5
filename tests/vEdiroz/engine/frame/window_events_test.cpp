// Window events as the frame loop handles them: focus changes reach the
// game once per change, a resize stores the new size and asks for one
// "r_reset", and a close or a quit request ends the process through a
// deferred "quit".

#include <vector>

#include "frame_fixture.h"
#include "support/sdl_video_leaks.h"
#include "vEdiroz/console/console_fixture.h"
#include "vEdiroz/window/window.h"

namespace {

using namespace frame_test;
using console_test::recorder;

constexpr u8 no_arguments = uconsole::command::flag_enabled | uconsole::command::flag_empty_arguments;

// A fresh headless window for each test (its focus latch starts set), with
// the secondary thread running for the tests that run whole frames.
class window_events : public running_frames {
protected:
    void SetUp() override
    {
        running_frames::SetUp();
        reopen_window();
    }
    void TearDown() override
    {
        // The window goes before the flush, so events caused by its destruction are dropped too
        // and cannot reach the next test.
        close_window();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        running_frames::TearDown();
    }

    static void close_window()
    {
        cwindow& window = engine.window();
        // After a test that sent a close event the handle is already null, and only destroy() is
        // left to run.
        if (window.handle()) {
            SDL_DestroyWindow(window.handle());
            window.on_closed();
        }
        window.destroy();
    }
    static void reopen_window()
    {
        close_window();
        engine.window().initialize(640, 480, true, nullptr, nullptr);
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_NE(engine.window().handle(), nullptr) << SDL_GetError();
        // Opening a window can queue events of its own; without the flush a later frame would
        // handle them beside those the test sends.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    static Uint32 window_id() { return SDL_GetWindowID(engine.window().handle()); }

    // The two data values carry the width and height of a resize; focus and close events leave
    // them at 0.
    static SDL_Event window_event(Uint8 sub_event, Uint32 id, int data1 = 0, int data2 = 0)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = sub_event;
        event.window.data1 = data1;
        event.window.data2 = data2;
        return event;
    }
    // Calls the handler directly instead of going through SDL's queue, so the effects can be
    // checked as soon as this returns.
    static void send(SDL_Event event) { cengine::process_sdl_event(&event); }
};

TEST_F(window_events, each_focus_change_reaches_the_game_once)
{
    constexpr Uint8 lost = SDL_WINDOWEVENT_FOCUS_LOST;
    constexpr Uint8 gained = SDL_WINDOWEVENT_FOCUS_GAINED;
    const struct {
        std::vector<Uint8> events;
        int activations;
        int deactivations;
        bool active;
    } cases[] = {
        {{lost, lost}, 0, 1, false},
        {{lost, gained}, 1, 1, true},
        {{lost, lost, gained, gained}, 1, 1, true},
        {{gained}, 0, 0, true},  // a new window already has the focus
        {{lost, gained, lost, lost}, 1, 2, false},
    };
    for (const auto& c : cases) {
        // The focus latch would carry over from the case before. After {lost, lost} it is off, so
        // the first loss of {lost, gained} would go uncounted and give 0 deactivations instead of
        // 1.
        reopen_window();
        counting_game counted;
        g_game = &counted;
        for (Uint8 sub_event : c.events)
            send(window_event(sub_event, window_id()));
        const std::string trace = ::testing::PrintToString(c.events);
        EXPECT_EQ(counted.activations, c.activations) << trace;
        EXPECT_EQ(counted.deactivations, c.deactivations) << trace;
        EXPECT_EQ(engine.window().active(), c.active) << trace;
    }
    // The counting game of each round lives only inside the loop, so the fixture's game must be
    // back before anything else calls the hooks.
    g_game = &game;
}

TEST_F(window_events, an_inactive_application_still_runs_the_game)
{
    send(window_event(SDL_WINDOWEVENT_FOCUS_LOST, window_id()));
    frame(16);
    frame(16);
    EXPECT_EQ(game.frames, 2);
    EXPECT_EQ(game.serials, 2);
}

TEST_F(window_events, a_resize_stores_the_size_and_aspect_and_queues_one_r_reset)
{
    const struct {
        int width, height;
        // Width divided by height, so a portrait window falls below 1: 720 / 1280 = 0.5625.
        float aspect;
    } cases[] = {{1280, 720, 1.7777778f}, {1920, 1200, 1.6f}, {720, 1280, 0.5625f}};
    for (const auto& c : cases) {
        // A new recorder each round starts its count from zero, so the expected size stays 1.
        recorder reset("r_reset", no_arguments);
        send(window_event(SDL_WINDOWEVENT_RESIZED, window_id(), c.width, c.height));
        EXPECT_TRUE(reset.received.empty()) << "ran before the serial half";
        // Stands in for the serial half, which is where a frame would run the queued command.
        console()->execute_commit();
        EXPECT_EQ(reset.received.size(), 1u) << c.width << "x" << c.height;
        EXPECT_EQ(engine.window().width(), u32(c.width));
        EXPECT_EQ(engine.window().height(), u32(c.height));
        EXPECT_EQ(engine.window().back_buffer_width(), u32(c.width));
        EXPECT_EQ(engine.window().back_buffer_height(), u32(c.height));
        EXPECT_FLOAT_EQ(engine.window().aspect(), c.aspect);
    }
}

TEST_F(window_events, a_close_destroys_the_window_and_quit_runs_at_the_next_commit)
{
    recorder quit("quit", no_arguments);
    // Read while the window exists, because the handle it comes from is null after the close.
    const Uint32 id = window_id();
    send(window_event(SDL_WINDOWEVENT_CLOSE, id));
    EXPECT_EQ(engine.window().handle(), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
    EXPECT_TRUE(quit.received.empty());

    // The window is gone: a second close of it finds nothing to destroy.
    send(window_event(SDL_WINDOWEVENT_CLOSE, id));
    console()->execute_commit();
    // Two close events leave one "quit": the second matched no window and queued nothing.
    EXPECT_EQ(quit.received.size(), 1u);
}

// "quit" as the engine's command ends the loop: it sets the quit flag.
class quitting_recorder final : public uconsole::command {
public:
    quitting_recorder() : command("quit", no_arguments) {}
    void execute(const char*) override
    {
        ++runs;
        g_application_must_quit = true;
    }
    int runs = 0;
};

TEST_F(window_events, the_loop_ends_in_the_serial_half_after_a_close_event)
{
    quitting_recorder quit;
    // The game's serial hook sets the quit flag at the 50th call. In that case "quit" has not run
    // and the frame count is off, so the checks below fail instead of the test hanging.
    game.stop_loop_after = 50;  // a loop that misses the close still ends
    SDL_Event close = window_event(SDL_WINDOWEVENT_CLOSE, window_id());
    // The loop takes its events from SDL's queue, so this one is pushed there rather than sent
    // directly; SDL returns 1 when the event was queued.
    ASSERT_EQ(SDL_PushEvent(&close), 1) << SDL_GetError();
    const u32 before = engine.frame();

    engine.run();

    EXPECT_EQ(quit.runs, 1);
    // A single frame handles the event, runs the deferred "quit" in its serial half and ends the
    // loop, so no second frame starts.
    EXPECT_EQ(engine.frame(), before + 1);
    EXPECT_EQ(engine.window().handle(), nullptr);
}

TEST_F(window_events, a_quit_request_queues_quit)
{
    recorder quit("quit", no_arguments);
    SDL_Event event{};
    // A quit request names no window, so it needs no id.
    event.type = SDL_QUIT;
    send(event);
    EXPECT_TRUE(quit.received.empty());
    console()->execute_commit();
    EXPECT_EQ(quit.received.size(), 1u);
}

TEST_F(window_events, events_of_an_unknown_window_change_nothing)
{
    recorder quit("quit", no_arguments);
    recorder reset("r_reset", no_arguments);
    // Only one window is open, and an id 1000 above its own matches none.
    const Uint32 unknown = window_id() + 1000;
    for (Uint8 sub_event : {SDL_WINDOWEVENT_RESIZED, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_CLOSE})
        send(window_event(sub_event, unknown, 1280, 720));
    // Runs whatever the events might have queued; without it the empty recorders could just mean
    // that a command was still waiting.
    console()->execute_commit();
    EXPECT_TRUE(quit.received.empty());
    EXPECT_TRUE(reset.received.empty());
    EXPECT_NE(engine.window().handle(), nullptr);
    // Still the width the fixture opened the window with; a resize applied despite the wrong id
    // would show 1280.
    EXPECT_EQ(engine.window().width(), 640u);
    EXPECT_TRUE(engine.window().active());
    EXPECT_EQ(game.deactivations, 0);
}

} // namespace
