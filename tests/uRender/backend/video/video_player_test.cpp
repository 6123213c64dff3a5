// The video thread over a device and a sound that write down what they are
// asked: requests and the playlist, pacing by the sound, the game's subtitle
// hooks, the wait video's restarts and the stop and skip handshakes.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "formats/content_writers.h"
#include "core/threading/thread.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/sdl_video_leaks.h"
#include "support/temp_folder.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/video/video_player.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"
#include "formats/video_writer.h"

namespace {

constexpr u32 black = 0;

// Presents each frame into a texture of its own and notes the texel at
// (10, 10); enter can be held back to keep the thread from the playlist.
class video_device final : public urender::cbackend_base {
public:
    std::vector<u32> texture = std::vector<u32>(size_t(uvideo::video_width) * uvideo::video_height);
    // Read by the test only once the thread has ended; `frames` and `last`
    // while it runs.
    std::vector<u32> shown;
    std::atomic<u32> frames{0};
    std::atomic<u32> last{0};
    std::atomic<bool> gate_open{true};
    bool accept = true;
    int created = 0, entered = 0, left = 0, destroyed = 0, hooks_after = 0;

    urender::video_context* video_context_create(u32 width, u32 height) override
    {
        EXPECT_EQ(width, 1920u);
        EXPECT_EQ(height, 1080u);
        ++created;
        return nullptr;
    }
    void video_context_enter(urender::video_context*) override
    {
        while (!gate_open.load())
            threading::yield(1);
        ++entered;
    }
    void video_context_leave(urender::video_context*) override { ++left; }
    void video_context_destroy(urender::video_context*) override { ++destroyed; }
    bool video_render(urender::video_context*, const video_fill_delegate& fill,
                      const video_after_delegate& after) override
    {
        fill(texture.data(), uvideo::video_width * 4);
        shown.push_back(texture[10 * uvideo::video_width + 10]);
        last = shown.back();
        ++frames;
        if (after) {
            ++hooks_after;
            after();
        }
        return accept;
    }
};

// Which threads asked: the test's own (it plays the frame) or another (the
// video thread).
struct thread_steps {
    std::thread::id frame_thread = std::this_thread::get_id();
    std::atomic<u32> by_frame{0};
    std::atomic<u32> by_others{0};

    void count()
    {
        ++(std::this_thread::get_id() == frame_thread ? by_frame : by_others);
    }
    void reset() { by_frame = by_others = 0; }
};

// The engine's clocks read the counter once per update.
class clock_host final : public timing_host {
public:
    thread_steps updates;
    u64 counter() override
    {
        updates.count();
        return timing_host::counter();
    }
};

// The video's sound: one frame of 30 per listener update, `seconds` long.
class video_sound final : public support::recording_sound {
public:
    thread_steps steps;
    bool has_sound = true;
    float seconds = 10.0f;
    u32 flags = 0;
    std::vector<std::string> created;
    std::vector<bool> video_flags;
    // The video thread starts the sound, the thread that steps it moves it on.
    std::mutex playing_lock;
    usound::feedback_ref playing;

    void create(usound::sound& sound, const str_shared& name) override
    {
        sound = usound::sound();
        created.push_back(name.c_str());
    }
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        flags = params.flags;
        if (!has_sound)
            return;
        std::lock_guard hold(playing_lock);
        playing = new usound::play_feedback(params);
        playing->times(0, seconds);
        sound.feedback = playing;
    }
    void update_begin(const _vec3<float>&, const _vec3<float>&, const _vec3<float>&, bool) override
    {
        steps.count();
        std::lock_guard hold(playing_lock);
        if (!playing || playing->finished())
            return;
        const float now = playing->time_current() + 1.0f / 30.0f;
        if (now >= seconds)
            playing->finish();
        else
            playing->times(now, seconds);
    }
    void video_playing(bool on) override { video_flags.push_back(on); }
};

class video_game final : public support::game_double {
public:
    std::vector<std::string> hooks;
    int frames = 0;
    void on_draw_video_subtitles_begin(int outro) override { hooks.push_back("begin " + std::to_string(outro)); }
    void on_draw_video_subtitles() override { ++frames; }
    void on_draw_video_subtitles_end() override { hooks.push_back("end"); }
};


u32 luma(u32 texel)
{
    return texel >> 16 & 0xFF;
}

class video_thread : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine.timing().initialize();
        // The window has the focus: videos other than the legal notice
        // play only then.
        engine.window().initialize(640, 480, true, nullptr, nullptr);
    }

    void SetUp() override
    {
        m_device = backend_mt.device();
        backend_mt.set_device(&device);
        m_sound = g_sound;
        g_sound = &sound;
        engine.timing().set_host(&clock);
        // The first thread of the process queues the legal notice, which
        // is not there: it is taken now, so that every test sees its own
        // requests only.
        uvideo::play_video(nullptr);
        wait_for_thread();
        uvideo::stop_video();
        clear();
    }
    void TearDown() override
    {
        uvideo::stop_video();
        g_game = nullptr;
        g_sound = m_sound;
        engine.timing().set_host(nullptr);
        backend_mt.set_device(m_device);
        g_waiting_video = false;
    }

    void clear()
    {
        device.shown.clear();
        device.frames = 0;
        device.created = device.entered = device.left = device.destroyed = device.hooks_after = 0;
        sound.created.clear();
        sound.video_flags.clear();
        g_video_stopped = false;
        sound.steps.reset();
        clock.updates.reset();
    }

    // Waits as the frames run: each advances the clocks and steps the
    // sound unless the video is asynchronous.
    static void wait_for_thread()
    {
        while (g_video_playing.load()) {
            if (!uvideo::is_video_async()) {
                engine.timing().update();
                g_sound->update_begin({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, false);
            }
            threading::yield(1);
        }
    }

    std::string write_video(const std::string& name, const vfx::video_spec& spec)
    {
        EXPECT_TRUE(vfx::write_file(folder / (name + ".ogv"), vfx::ogv_file(spec)));
        return folder / name;
    }

    vfx::video_spec three_colours() const
    {
        vfx::video_spec spec;
        spec.colours = {vfx::yuv_red, vfx::yuv_green, vfx::yuv_blue};
        return spec;
    }

    support::temp_folder folder;
    video_device device;
    video_sound sound;
    clock_host clock;

private:
    urender::cbackend_base* m_device = nullptr;
    usound::manager* m_sound = nullptr;
};

TEST_F(video_thread, a_video_plays_its_frames_in_order_with_its_sound_and_the_game_hooks)
{
    video_game game;
    g_game = &game;
    const std::string path = write_video("intro", three_colours());
    support::log_capture log;
    uvideo::play_video((path + ".ogv").c_str());
    EXPECT_TRUE(uvideo::is_video_playing());
    EXPECT_FALSE(uvideo::is_video_async());
    wait_for_thread();
    EXPECT_TRUE(log.has(("playing video: '" + path + "'").c_str()));
    // Three frames, then the black frame at the end.
    ASSERT_EQ(device.shown.size(), 4u);
    EXPECT_NEAR(luma(device.shown[0]), vfx::yuv_red.y, 2);
    EXPECT_NEAR(luma(device.shown[1]), vfx::yuv_green.y, 2);
    EXPECT_NEAR(luma(device.shown[2]), vfx::yuv_blue.y, 2);
    EXPECT_EQ(device.shown[3], black);
    EXPECT_EQ(game.frames, 4);
    EXPECT_EQ(game.hooks, (std::vector<std::string>{"begin 0", "end"}));
    EXPECT_EQ(game.video_time.load(), 0u);
    ASSERT_EQ(sound.created, std::vector<std::string>{path});
    EXPECT_EQ(sound.flags, 34u);
    EXPECT_EQ(sound.video_flags, (std::vector<bool>{true, false}));
    // The video's end fades its sound out (the sound system finishes it).
    EXPECT_EQ(sound.playing->request(), usound::play_feedback::request_fade);
    EXPECT_EQ(device.created, 1);
    EXPECT_EQ(device.entered, 1);
    EXPECT_EQ(device.left, 1);
    EXPECT_EQ(device.destroyed, 1);
    // The video ended by itself: the first stop pops the pause.
    EXPECT_EQ(engine.pause_stack().size(), 1u);
    uvideo::stop_video();
    EXPECT_TRUE(engine.pause_stack().empty());
}

TEST_F(video_thread, one_thread_advances_the_clocks_and_steps_the_sound_plain_or_asynchronous)
{
    const std::string path = write_video("ticks", three_colours());
    uvideo::play_video(path.c_str());
    wait_for_thread();
    EXPECT_GT(sound.steps.by_frame.load(), 0u);
    EXPECT_EQ(sound.steps.by_others.load(), 0u) << "a plain video leaves the sound to the frame";
    EXPECT_GT(clock.updates.by_frame.load(), 0u);
    EXPECT_EQ(clock.updates.by_others.load(), 0u) << "a plain video leaves the clocks to the frame";
    uvideo::stop_video();

    clear();
    uvideo::play_video((path + " async").c_str());
    EXPECT_TRUE(uvideo::is_video_async());
    wait_for_thread();
    EXPECT_EQ(sound.steps.by_frame.load(), 0u);
    EXPECT_GT(sound.steps.by_others.load(), 0u) << "an asynchronous video steps the sound itself";
    EXPECT_EQ(clock.updates.by_frame.load(), 0u);
    EXPECT_GT(clock.updates.by_others.load(), 0u) << "an asynchronous video advances the clocks itself";
    EXPECT_EQ(device.shown.size(), 4u);
}

TEST_F(video_thread, the_picture_follows_the_sound)
{
    vfx::video_spec spec;
    spec.frames = 30;
    const std::string path = write_video("paced", spec);
    // Eight frames of sound: the sound ends first, the picture with it.
    // Asynchronous, so that the video thread steps the sound once per
    // presentation and both move on in step, however fast the test's frames.
    sound.seconds = 8.0f / 30.0f;
    uvideo::play_video((path + " async").c_str());
    wait_for_thread();
    EXPECT_GE(device.shown.size(), 6u);
    EXPECT_LE(device.shown.size(), 9u);
}

TEST_F(video_thread, without_its_sound_a_video_ends_at_once)
{
    video_game game;
    g_game = &game;
    sound.has_sound = false;
    const std::string path = write_video("mute", three_colours());
    uvideo::play_video(path.c_str());
    wait_for_thread();
    EXPECT_EQ(device.shown, std::vector<u32>{black});
    EXPECT_EQ(game.hooks, (std::vector<std::string>{"begin 0", "end"}));
}

TEST_F(video_thread, a_frame_the_device_refuses_ends_the_video_without_the_black_frame)
{
    device.accept = false;
    const std::string path = write_video("refused", three_colours());
    uvideo::play_video(path.c_str());
    wait_for_thread();
    EXPECT_EQ(device.shown.size(), 1u);
}

TEST_F(video_thread, requests_name_their_videos_and_at_most_four_wait)
{
    device.gate_open = false;
    uvideo::play_video("first.ogv async");
    EXPECT_TRUE(uvideo::is_video_async());
    uvideo::play_video("folder.v2\\outro_second");
    EXPECT_FALSE(uvideo::is_video_async());
    uvideo::play_video("x\\third.one.ogv");
    uvideo::play_video("Oska\\legal");
    // An unskippable video is not skipped.
    EXPECT_FALSE(g_video_may_be_skipped.load());
    uvideo::skip_video();
    EXPECT_FALSE(g_video_stopped.load());
    uvideo::play_video("fifth");
    EXPECT_EQ(uvideo::playlist_count(), 4u);
    video_game game;
    g_game = &game;
    support::log_capture log;
    device.gate_open = true;
    uvideo::stop_video();
    EXPECT_FALSE(g_video_playing.load());
    for (const char* name : {"'first'", "'folder.v2\\outro_second'", "'x\\third'", "'Oska\\legal'"})
        EXPECT_TRUE(log.has((std::string("playing video: ") + name).c_str())) << name;
    EXPECT_FALSE(log.has("fifth"));
    EXPECT_EQ(game.hooks, (std::vector<std::string>{"begin 0", "begin 1", "begin 0", "begin 0"}));
    EXPECT_EQ(device.created, 1);
    EXPECT_TRUE(engine.pause_stack().empty());
}

TEST_F(video_thread, stopping_twice_or_with_nothing_playing_is_harmless)
{
    uvideo::stop_video();
    EXPECT_TRUE(g_video_stopped.load());
    uvideo::stop_video();
    EXPECT_TRUE(g_video_stopped.load());
    EXPECT_FALSE(uvideo::is_video_playing());
    EXPECT_TRUE(engine.pause_stack().empty());
}

TEST_F(video_thread, the_wait_video_starts_again_until_the_wait_ends_then_shows_black_until_stopped)
{
    vfx::video_spec spec;
    spec.frames = 2;
    spec.colours = {vfx::yuv_red, vfx::yuv_green};
    const std::string path = write_video("plwait", spec);
    g_waiting_video = true;
    uvideo::play_video(path.c_str());
    while (device.frames.load() < 7)
        threading::yield(1);
    g_waiting_video = false;
    while (device.last.load() != black)
        threading::yield(1);
    EXPECT_TRUE(uvideo::is_video_playing());
    uvideo::stop_video();
    EXPECT_FALSE(uvideo::is_video_playing());
    EXPECT_TRUE(sound.created.size() == 1 && sound.created[0] == path);
    // Red, green, red, green... as long as the wait lasted.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(luma(device.shown[i]), i % 2 ? vfx::yuv_green.y : vfx::yuv_red.y, 2) << i;
}

// Unpaced, the wait video drew as fast as the device let it (hundreds of
// full-screen frames a second under the start-up it covers).
TEST_F(video_thread, the_wait_video_is_shown_at_its_frame_rate_before_and_after_its_end)
{
    vfx::video_spec spec;
    spec.fps_numerator = 20;
    spec.frames = 2;
    const std::string path = write_video("plwait", spec);
    for (const bool waiting : {true, false}) {
        g_waiting_video = waiting;
        const auto start = std::chrono::steady_clock::now();
        uvideo::play_video(path.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        uvideo::stop_video();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LE(double(device.frames.load()), seconds * 20 + 2) << (waiting ? "restarting" : "black after its end");
        EXPECT_GE(device.frames.load(), 1u) << waiting;
        clear();
    }
}

TEST_F(video_thread, benchmark_mode_plays_nothing)
{
    g_benchmark = 1;
    uvideo::play_video("intro");
    EXPECT_FALSE(uvideo::is_video_playing());
    g_benchmark = 0;
    EXPECT_FALSE(uvideo::is_video_playing());
    EXPECT_EQ(device.created, 0);
    EXPECT_TRUE(engine.pause_stack().empty());
}

} // namespace
