// A video on the real device: the renderer starts on a 4:3 window (the
// demo's legal notice and wait video come and go: the device stops the wait
// video it started, or the start-up would never end), the demo's intro plays,
// then a video of known Y, U and V
// plays with a sound that advances one frame per update. The game's
// after-draw hook, run on the video thread, replays the frame and reads the
// back buffer: the picture in RGB, black bars above and below.

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/content_writers.h"
#include "core/fs/os_file.h"
#include "core/threading/thread.h"
#include "graphics/shader_cache_writer.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/gl_leaks.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/backend/video/video_player.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_options.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"
#include "formats/video_writer.h"

using namespace gl;

namespace {

constexpr int window_width = 640;
constexpr int window_height = 480;

// One frame of 30 per listener update.
class frame_sound final : public support::recording_sound {
public:
    usound::feedback_ref playing;

    void play(usound::sound& sound, const usound::play_params& params) override
    {
        playing = new usound::play_feedback(params);
        playing->times(0, 10.0f);
        sound.feedback = playing;
    }
    void update_begin(const _vec3<float>&, const _vec3<float>&, const _vec3<float>&, bool) override
    {
        if (playing && !playing->finished())
            playing->times(playing->time_current() + 1.0f / 30.0f, 10.0f);
    }
};

// Reads three rows of the frame's middle column after each frame is drawn.
class reading_game final : public support::game_double {
public:
    struct frame {
        u32 middle, top, bottom, near_top;
    };
    std::vector<frame> frames;

    void on_draw_video_subtitles() override
    {
        backend_mt.kickoff(false);
        frames.push_back({pixel(window_height / 2), pixel(window_height - 5), pixel(4), pixel(window_height - 64)});
    }

private:
    static u32 pixel(int row)
    {
        u32 value = 0;
        glReadPixels(window_width / 2, row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &value);
        return value;
    }
};

::testing::AssertionResult rgb_near(u32 pixel, int r, int g, int b)
{
    const int pr = int(pixel & 0xFF), pg = int(pixel >> 8 & 0xFF), pb = int(pixel >> 16 & 0xFF);
    if (std::abs(pr - r) <= 2 && std::abs(pg - g) <= 2 && std::abs(pb - b) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << pr << "," << pg << "," << pb << " wanted " << r << ","
                                         << g << "," << b;
}

class video_on_device : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        s_folder = new support::temp_folder;
        vfs::set_bundle_folder(s_folder->path().c_str());
        // The renderer opens the cache of the options' quality level.
        const u32 quality = g_render_options.quality_level;
        vfx::write_file(*s_folder / urender::shader_cache_file_name(quality),
                        vfx::shader_cache_file(vfx::shader_cache_with(quality, {"_default", "video"})));
        vfx::write_demo_videos(s_folder->path());
        engine.timing().initialize();
        engine.window().initialize(window_width, window_height, true, nullptr, nullptr);
        g_render = &rimpl;
        support::log_capture log;
        rimpl.create();
        while (g_video_playing.load())
            threading::yield(1);
        uvideo::stop_video();
        s_started = log.has("playing video: 'Oska\\legal'");
    }

    static void TearDownTestSuite()
    {
        rimpl.destroy();
        delete s_folder;
    }

    static support::temp_folder* s_folder;
    static bool s_started;
};

support::temp_folder* video_on_device::s_folder = nullptr;
bool video_on_device::s_started = false;

// The frame a video ended with is not kept: the "$video" texture has no
// device texture (its staging copy and storage) once the video is over.
bool video_frame_kept() { return gres_texture()->create_texture("$video")->device_texture() != nullptr; }

TEST_F(video_on_device, the_legal_notice_came_and_went_at_start_up)
{
    EXPECT_TRUE(s_started);
    EXPECT_TRUE(engine.pause_stack().empty());
    EXPECT_FALSE(uvideo::is_video_playing());
    EXPECT_FALSE(g_waiting_video.load());
    EXPECT_FALSE(video_frame_kept());
}

// The intro the first level's load asks for ("r_video Oska\intro") is
// in the demo's videos and plays to its end.
TEST_F(video_on_device, the_demo_intro_plays_to_its_end)
{
    support::log_capture log;
    uvideo::play_video("Oska\\intro");
    while (g_video_playing.load())
        threading::yield(1);
    uvideo::stop_video();
    EXPECT_TRUE(log.has("playing video: 'Oska\\intro'"));
    EXPECT_FALSE(log.has_error()) << "a fault of the intro or its file";
    EXPECT_TRUE(engine.pause_stack().empty());
    EXPECT_FALSE(video_frame_kept());
}

TEST_F(video_on_device, a_video_shows_its_colours_with_bars_on_a_4_3_screen)
{
    vfx::video_spec spec;
    spec.width = uvideo::video_width;
    spec.height = uvideo::video_height;
    spec.colours = {vfx::yuv_red, vfx::yuv_green, vfx::yuv_blue};
    ASSERT_TRUE(vfx::write_file(*s_folder / "colours.ogv", vfx::ogv_file(spec)));
    frame_sound sound;
    usound::manager* saved_sound = g_sound;
    g_sound = &sound;
    reading_game game;
    g_game = &game;
    // Asynchronous: no frame runs here to step the sound, so the video
    // thread steps it itself.
    uvideo::play_video((*s_folder / "colours async").c_str());
    while (g_video_playing.load())
        threading::yield(1);
    uvideo::stop_video();
    g_game = nullptr;
    g_sound = saved_sound;

    ASSERT_EQ(game.frames.size(), 4u);
    const int colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const reading_game::frame& f = game.frames[size_t(k)];
        EXPECT_TRUE(rgb_near(f.middle, colours[k][0], colours[k][1], colours[k][2]));
        EXPECT_TRUE(rgb_near(f.near_top, colours[k][0], colours[k][1], colours[k][2]));
        // 4:3 shows the 16:9 picture in the middle three quarters.
        EXPECT_TRUE(rgb_near(f.top, 0, 0, 0));
        EXPECT_TRUE(rgb_near(f.bottom, 0, 0, 0));
    }
    // Then the black frame.
    EXPECT_TRUE(rgb_near(game.frames[3].middle, 0, 0, 0));
    EXPECT_FALSE(video_frame_kept());
}

TEST(video_aspect, the_factor_of_16_9_and_wider_screens_shows_no_bars_and_stays_below_1)
{
    const struct {
        float aspect, factor;
    } cases[] = {
        {16.0f / 9.0f, 0.9f}, {4.0f / 3.0f, 0.75f}, {16.0f / 10.0f, 0.9f}, {21.0f / 9.0f, 0.99f}, {32.0f / 9.0f, 0.99f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(urender::cbackend_OGL::video_aspect_factor(c.aspect), c.factor, 0.001f) << c.aspect;
}

} // namespace
