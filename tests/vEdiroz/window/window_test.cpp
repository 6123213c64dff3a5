/*
 * Checks the game window against real SDL windows on a headless video driver, with a fake host
 * standing in for the engine and renderer. The arithmetic tests call the static sizing functions
 * alone; the fixture tests open a window, then resize it or push focus events through SDL's queue
 * and pump them into it. The console variable, the captured log and SDL's cursor state are shared
 * by the whole process, so tests put them back when they are done. A test must open the window
 * before it pushes events, since each event carries the window's id.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/log/log.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/window/window.h"

#include "support/log_capture.h"
#include "support/sdl_video_leaks.h"

namespace {

// Refers to the capture's own list, so lines logged later show up here without another call.
std::vector<std::string>& g_logged = support::log_capture::lines();

class sdl_environment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The last argument, 0, keeps a driver already set in the environment, so the tests can
        // still be run on a real display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    void TearDown() override { SDL_Quit(); }
};

// Registered during static initialisation, ahead of the test run, so the drivers are chosen before
// a test starts SDL. GoogleTest owns and deletes the environment.
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new sdl_environment);

// The engine and renderer as the window sees them, with counters.
class fake_host final : public window_host {
public:
    bool first_start = false;
    bool bench = false;
    bool backend = false;
    bool renderer = false;
    float factor = 1;
    int captures = 0;
    // Holds each notification in order, so a test can tell a repeated one from a change.
    std::vector<bool> activations;

    bool very_first_start() override { return first_start; }
    bool benchmark() override { return bench; }
    bool render_backend_initialized() override { return backend; }
    // The return value tells whether the renderer has a factor of its own. The factor is written
    // out either way, and the window must use it only on true.
    bool renderer_supersampling(float& out) override
    {
        out = factor;
        return renderer;
    }
    void capture_context() override { ++captures; }
    void app_active(bool active) override { activations.push_back(active); }
};

// A window made headless; its SDL window goes with the test.
class window_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable outlives each test, so it is set back here. The log is cleared after that,
        // or the echoed command would show up in the lines that tests compare.
        console()->execute("r_supersample 1");
        g_logged.clear();
        window.set_host(&host);
    }
    void TearDown() override
    {
        // The handle is null when a test gave the window a host's native window, and then there is
        // no SDL window to destroy.
        if (window.handle())
            SDL_DestroyWindow(window.handle());
        console()->execute("r_supersample 1");
    }

    void open(bool windowed, u32 width = 0, u32 height = 0)
    {
        window.initialize(width, height, windowed, nullptr, nullptr);
        ASSERT_NE(window.handle(), nullptr) << SDL_GetError();
        // Opening a window queues events of its own. They are collected and dropped here, so that
        // pump() later counts only what the test has pushed.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Queues a focus event as SDL would send it, addressed to the fixture's window unless another
    // is given. Nothing reaches the window until pump() runs.
    void push_focus(Uint8 sub_event, SDL_Window* target = nullptr)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = sub_event;
        event.window.windowID = SDL_GetWindowID(target ? target : window.handle());
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // The frame loop's pump: every window event goes to the window.
    int pump()
    {
        // Counts the events that the window claims as its own, which is not the number of focus
        // changes: a repeated event is still counted.
        int handled = 0;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_WINDOWEVENT && window.on_focus_event(event.window))
                ++handled;
        }
        return handled;
    }

    bool fullscreen() const { return SDL_GetWindowFlags(window.handle()) & SDL_WINDOW_FULLSCREEN; }

    // Declared before the window, which keeps a pointer to it, so the host is destroyed after the
    // window.
    fake_host host;
    cwindow window;
    support::log_capture m_log;
};

// ---- arithmetic -----------------------------------------------------------

struct side_case {
    u32 side;
    float factor;
    u32 expected;
};

// A side is multiplied by the square root of the factor, cut to a whole number, rounded up to a
// multiple of 16 and capped at 16384. For 1366 at factor 1, 1366 / 16 = 85.4, so 86 * 16 = 1376.
// For 9000 at factor 4, 18000 is capped. A side of 0 stays 0.
TEST(window_arithmetic, back_buffer_sides)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const side_case cases[] = {
        {1280, 1, 1280},
        {720, 1, 720},
        {1920, 0.5f, 1360},  // 1357.6 -> 1357 -> 1360
        {1080, 0.5f, 768},   // 763.6 -> 763 -> 768
        {1366, 1, 1376},
        {768, 1, 768},
        {1280, 4, 2560},
        {1000, 0.25f, 512},  // 500 -> 512
        {1, 1, 16},
        {0, 1, 0},
        {1280, 0, 1280},     // a factor of 0 scales by 1
        {1280, -2, 1280},    // so do the factors no square root can be taken of
        {1280, nan, 1280},
        {1280, inf, 1280},
        {9000, 4, 16384},    // never beyond the largest back buffer
        {4000000000u, 1, 16384},
    };
    for (const side_case& c : cases) {
        EXPECT_EQ(cwindow::scaled_side(c.side, cwindow::scale_for_factor(c.factor)), c.expected)
            << c.side << " x factor " << c.factor;
    }
}

TEST(window_arithmetic, scale_is_the_square_root_of_the_factor)
{
    EXPECT_FLOAT_EQ(cwindow::scale_for_factor(0.5f), 0.70710677f);
    EXPECT_FLOAT_EQ(cwindow::scale_for_factor(4), 2);
    // The root of 1e-20 is 1e-10, which is under the limit, so the scale falls back to 1 instead
    // of shrinking the buffer to nothing.
    EXPECT_FLOAT_EQ(cwindow::scale_for_factor(1e-20f), 1);  // scale below 1e-7
}

struct first_start_case {
    u32 width;
    u32 height;
    bool first;
    bool bench;
    bool halves;
};

// Both sides have to reach the limit, which itself counts as large: 1920 by 1080 halves, while
// 1919 by 1080 and 1920 by 1079 do not.
TEST(window_arithmetic, first_start_on_a_large_display_halves_supersampling)
{
    const first_start_case cases[] = {
        {2560, 1600, true, false, true},
        {1920, 1080, true, false, true},
        {2560, 1600, false, false, false},  // later starts keep the user's value
        {2560, 1600, true, true, false},    // benchmarks measure the user's setting
        {1919, 1080, true, false, false},
        {1920, 1079, true, false, false},
        {1024, 768, true, false, false},
    };
    for (const first_start_case& c : cases) {
        EXPECT_EQ(cwindow::halves_supersampling(c.width, c.height, c.first, c.bench), c.halves)
            << c.width << "x" << c.height << " first " << c.first << " bench " << c.bench;
    }
}

// ---- opening --------------------------------------------------------------

TEST_F(window_fixture, opens_windowed_at_1280_by_720_by_default)
{
    open(true);
    const Uint32 asked = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_GRABBED |
                         SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS;
    // 0x106 is OpenGL (0x2), shown (0x4) and input grabbed (0x100). The mask also asks for full
    // screen and borderless, so the comparison proves that both are off.
    EXPECT_EQ(SDL_GetWindowFlags(window.handle()) & asked, 0x106u);
    EXPECT_EQ(window.width(), 1280u);
    EXPECT_EQ(window.height(), 720u);
    EXPECT_EQ(window.back_buffer_width(), 1280u);
    EXPECT_EQ(window.back_buffer_height(), 720u);
    EXPECT_FLOAT_EQ(window.aspect(), 1280.0f / 720.0f);
    EXPECT_FLOAT_EQ(window.aspect_ratio(), 1);
    EXPECT_TRUE(window.windowed());
    EXPECT_TRUE(window.active());
    EXPECT_TRUE(window.initialized());
    EXPECT_EQ(g_logged, (std::vector<std::string>{"* [window] initial config: [1280 x 720]"}));

    const auto* data =
        static_cast<cwindow::data_block*>(SDL_GetWindowData(window.handle(), "userdata"));
    // SDL stores the bare pointer, so this has to be the window's own block and not a copy. The
    // block must stay at that address for as long as the SDL window hands it out.
    ASSERT_EQ(data, &window.data());
    EXPECT_TRUE(data->focus_latch);
    EXPECT_TRUE(data->own_window);
}

TEST_F(window_fixture, keeps_an_asked_size)
{
    open(true, 800, 600);
    EXPECT_EQ(window.width(), 800u);
    EXPECT_EQ(window.height(), 600u);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.handle(), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

TEST_F(window_fixture, carries_an_opengl_core_context_of_at_least_3_2)
{
    open(true);
    // Creating the context also makes it current, which the attribute and version queries below
    // depend on.
    SDL_GLContext context = SDL_GL_CreateContext(window.handle());
    ASSERT_NE(context, nullptr) << SDL_GetError();
    int profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);

    using get_string = const unsigned char* (*)(unsigned);
    // The function is fetched through SDL, so the test needs no link to an OpenGL library.
    auto gl_get_string = reinterpret_cast<get_string>(SDL_GL_GetProcAddress("glGetString"));
    ASSERT_NE(gl_get_string, nullptr);
    const char* version = reinterpret_cast<const char*>(gl_get_string(0x1F02));  // GL_VERSION
    ASSERT_NE(version, nullptr);
    // The version string starts with the number and may go on with other text, which atof ignores.
    const double number = std::atof(version);
    EXPECT_GE(number, 3.2) << version;
    SDL_GL_DeleteContext(context);
}

TEST_F(window_fixture, full_screen_takes_the_display_at_the_origin)
{
    // The display is asked for its bounds before the window has started SDL's video. Subsystems
    // are counted, so the matching quit further down gives up only this reference and leaves the
    // window's own.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0) << SDL_GetError();
    ASSERT_EQ(bounds.x, 0);
    ASSERT_EQ(bounds.y, 0);

    // The 640 by 480 asked for here is ignored: the window takes the size of the display.
    open(false, 640, 480);
    EXPECT_FALSE(window.windowed());
    EXPECT_TRUE(fullscreen());
    EXPECT_TRUE(SDL_GetWindowFlags(window.handle()) & SDL_WINDOW_BORDERLESS);
    EXPECT_EQ(window.width(), u32(bounds.w));
    EXPECT_EQ(window.height(), u32(bounds.h));
    const float display_aspect = float(bounds.w) / float(bounds.h);
    EXPECT_FLOAT_EQ(window.display_aspect(), display_aspect);
    EXPECT_FLOAT_EQ(window.aspect(), display_aspect);
    EXPECT_FLOAT_EQ(window.aspect_ratio(), 1);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    // A full-screen window keeps the display's aspect; the ratio carries the
    // difference.
    window.resize(1280, 720, false);
    EXPECT_FLOAT_EQ(window.aspect(), display_aspect);
    // On a 1024 by 768 display, for example, the aspect stays 1.3333 and the ratio becomes 1.7778
    // / 1.3333 = 1.3333.
    EXPECT_FLOAT_EQ(window.aspect_ratio(), (1280.0f / 720.0f) / display_aspect);
}

TEST_F(window_fixture, first_start_on_a_small_display_keeps_supersampling)
{
    host.first_start = true;
    open(false);
    // Halving needs a display of at least 1920 by 1080, so this holds only while the driver's
    // display is smaller than that. The console prints the value 1 as "1.".
    EXPECT_STREQ(console()->get_token("r_supersample"), "1.");
}

TEST_F(window_fixture, initialises_once_until_destroyed)
{
    open(true);
    SDL_Window* first = window.handle();
    // A second call on an initialised window changes nothing: neither the handle nor the 1280
    // width gives way to the new arguments.
    window.initialize(640, 480, true, nullptr, nullptr);
    EXPECT_EQ(window.handle(), first);
    EXPECT_EQ(window.width(), 1280u);

    window.destroy();
    EXPECT_FALSE(window.initialized());
    window.initialize(640, 480, true, nullptr, nullptr);
    EXPECT_NE(window.handle(), first);
    EXPECT_EQ(window.width(), 640u);
    // The window has moved on to a new handle, and TearDown destroys only that one, so the first
    // SDL window is destroyed here.
    SDL_DestroyWindow(first);
}

TEST_F(window_fixture, a_host_window_is_used_as_given)
{
    int view = 0;
    int native = 0;
    // The two pointers are only stored and compared by address here, so plain integers can stand
    // for the host's window and view. No SDL window is made, yet the sizes and aspect are set as
    // usual.
    window.initialize(640, 480, true, &native, &view);
    EXPECT_EQ(window.handle(), nullptr);
    EXPECT_TRUE(window.windowed());
    EXPECT_FALSE(window.data().own_window);
    EXPECT_EQ(window.data().native_window, &native);
    EXPECT_EQ(window.data().native_view, &view);
    EXPECT_EQ(window.width(), 640u);
    EXPECT_EQ(window.back_buffer_width(), 640u);
    EXPECT_FLOAT_EQ(window.aspect(), 640.0f / 480.0f);
    EXPECT_TRUE(window.active());
}

// ---- supersampling --------------------------------------------------------

struct resize_case {
    const char* variable;  // "r_supersample" value
    bool renderer;
    // Counts only when renderer is true; otherwise the factor comes from the console variable.
    float renderer_factor;
    u32 width;
    u32 height;
    u32 back_width;
    u32 back_height;
};

TEST_F(window_fixture, back_buffer_follows_the_renderer_or_the_variable)
{
    open(true);
    const resize_case cases[] = {
        {"1", false, 0, 1280, 720, 1280, 720},
        {"0.5", false, 0, 1920, 1080, 1360, 768},
        {"1", false, 0, 1366, 768, 1376, 768},
        {"4", false, 0, 640, 360, 1280, 720},
        {"0.25", false, 0, 1280, 720, 640, 368},
        // The renderer's current factor wins over the variable.
        {"4", true, 0.5f, 1920, 1080, 1360, 768},
        {"0.5", true, 1, 1366, 768, 1376, 768},
        {"0.5", true, 0, 1280, 720, 1280, 720},
    };
    // All rows go through the same window, so each sets the variable, the host and the size anew.
    // In the row with 0.25, 720 * 0.5 = 360 is rounded up to 368. In the last row the renderer's 0
    // counts as a factor of 1, and 0.5 is not used.
    for (const resize_case& c : cases) {
        console()->execute("r_supersample %s", c.variable);
        host.renderer = c.renderer;
        host.factor = c.renderer_factor;
        window.resize(c.width, c.height, false);
        EXPECT_EQ(window.width(), c.width);
        EXPECT_EQ(window.height(), c.height);
        EXPECT_EQ(window.back_buffer_width(), c.back_width) << c.width << " with " << c.variable;
        EXPECT_EQ(window.back_buffer_height(), c.back_height) << c.height << " with " << c.variable;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.handle(), &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
}

TEST_F(window_fixture, the_renderer_stores_the_window_size_before_updating)
{
    open(true);
    console()->execute("r_supersample 0.5");
    // The size set here is taken as the window's by the update that follows, which then puts the
    // scaled size in the back buffer: 1920 stays the width while 1360 becomes the buffer's.
    window.set_back_buffer_size(1920, 1080);
    window.update_supersampling();
    EXPECT_EQ(window.width(), 1920u);
    EXPECT_EQ(window.back_buffer_width(), 1360u);
    EXPECT_EQ(window.back_buffer_height(), 768u);
    EXPECT_FLOAT_EQ(window.supersampling_scale(), 0.70710677f);
}

TEST_F(window_fixture, a_resize_event_stores_the_size_and_aspect)
{
    open(true, 800, 600);
    window.on_resized(1280, 720);
    EXPECT_EQ(window.width(), 1280u);
    EXPECT_EQ(window.back_buffer_width(), 1280u);
    EXPECT_FLOAT_EQ(window.aspect(), 1.7777778f);
}

TEST(window_variable, r_supersample_is_a_saved_float_from_0_25_to_4)
{
    // This test doesn't use the fixture, so it needs a capture of its own.
    const support::log_capture log;
    console()->execute("r_supersample 5");
    console()->execute("r_supersample");
    // A value out of range is refused, not clamped to 4: the query afterwards still prints 1.
    EXPECT_EQ(g_logged, (std::vector<std::string>{
                            "^r_supersample 5",
                            "~ invalid syntax in call to 'r_supersample'",
                            "~ valid arguments: float value in range [0.250,4.000]",
                            "^r_supersample",
                            "- r_supersample 1.",
                        }));
    const uconsole::command* variable = console()->command_find("r_supersample");
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->flags() & 0x1F, 11);
}

// ---- focus ----------------------------------------------------------------

TEST_F(window_fixture, each_focus_change_passes_once)
{
    host.backend = true;
    open(true);
    push_focus(SDL_WINDOWEVENT_FOCUS_GAINED);  // already counted as focused
    push_focus(SDL_WINDOWEVENT_FOCUS_LOST);
    push_focus(SDL_WINDOWEVENT_FOCUS_LOST);
    // All three events are claimed, but only the first loss is a change, so the host hears of it
    // once.
    EXPECT_EQ(pump(), 3);
    EXPECT_FALSE(window.active());
    EXPECT_FALSE(window.data().focus_latch);
    EXPECT_EQ(host.activations, (std::vector<bool>{false}));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // The grab is taken off by hand so that the check for it below proves that gaining focus puts
    // it back.
    SDL_SetWindowGrab(window.handle(), SDL_FALSE);
    push_focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    push_focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(pump(), 2);
    EXPECT_TRUE(window.active());
    EXPECT_TRUE(window.data().focus_latch);
    EXPECT_EQ(host.activations, (std::vector<bool>{false, true}));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_TRUE(SDL_GetWindowFlags(window.handle()) & SDL_WINDOW_INPUT_GRABBED);

    // A windowed window never changes mode nor takes the context back.
    EXPECT_FALSE(fullscreen());
    EXPECT_EQ(host.captures, 0);
    // Cursor visibility belongs to SDL as a whole, not to the window, so it is restored for the
    // tests that follow.
    SDL_ShowCursor(SDL_ENABLE);
}

TEST_F(window_fixture, full_screen_leaves_while_unfocused_and_returns)
{
    // Switching modes depends on this flag; with the backend down, the window would stay full
    // screen when it loses focus.
    host.backend = true;
    open(false);
    ASSERT_TRUE(fullscreen());

    push_focus(SDL_WINDOWEVENT_FOCUS_LOST);
    pump();
    EXPECT_FALSE(fullscreen());

    // The first return after start-up only switches back.
    push_focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    pump();
    EXPECT_TRUE(fullscreen());
    EXPECT_EQ(host.captures, 0);

    // Later ones let the renderer take the context back first.
    push_focus(SDL_WINDOWEVENT_FOCUS_LOST);
    push_focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Both events are handled in one pump, in order, so the window leaves full screen and comes
    // back within the call. The capture count of 1 belongs to this second return.
    pump();
    EXPECT_TRUE(fullscreen());
    EXPECT_EQ(host.captures, 1);
    EXPECT_EQ(host.activations, (std::vector<bool>{false, true, false, true}));
    SDL_ShowCursor(SDL_ENABLE);
}

TEST_F(window_fixture, nothing_switches_before_the_render_backend_is_up)
{
    // The fake host's backend flag is false by default. The host is still told about the lost
    // focus; only the change of mode is held back.
    open(false);
    push_focus(SDL_WINDOWEVENT_FOCUS_LOST);
    pump();
    EXPECT_FALSE(window.active());
    EXPECT_EQ(host.activations, (std::vector<bool>{false}));
    EXPECT_TRUE(fullscreen());
}

TEST_F(window_fixture, events_of_other_windows_are_not_its_own)
{
    host.backend = true;
    open(true);
    SDL_Window* other = SDL_CreateWindow("other", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(other, nullptr) << SDL_GetError();
    push_focus(SDL_WINDOWEVENT_FOCUS_LOST, other);
    // Neither the pushed event nor any that came from creating the hidden window is claimed,
    // because their window id is not this window's.
    EXPECT_EQ(pump(), 0);
    EXPECT_TRUE(window.active());
    EXPECT_TRUE(host.activations.empty());
    SDL_DestroyWindow(other);

    SDL_WindowEvent moved{};
    moved.type = SDL_WINDOWEVENT;
    moved.event = SDL_WINDOWEVENT_MOVED;
    moved.windowID = SDL_GetWindowID(window.handle());
    // Here the id does match, so it is the kind of event that is turned down: only focus events
    // are claimed.
    EXPECT_FALSE(window.on_focus_event(moved));
}

} // namespace
