// The render front on a real device, in a process of its own (the device
// starts once on the engine's window): start-up, frames that clear and end
// on the device, gamma, a video context on another thread, and the start-up
// failure on a driver below OpenGL 4.0.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include "core/fs/streaming.h"
#include "support/gl_leaks.h"
#include "support/log_capture.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/backend/video/video_context.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/window/window.h"

namespace {

using namespace gl;

void to_stderr(const char* line) { std::fprintf(stderr, "%s\n", line); }

// The window the program makes (under a debug context), then the
// renderer's start-up.
void start_renderer()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    log_add_callback(to_stderr);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    // A debug context, as the other suites of this binary count its errors.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
    engine.window().initialize(64, 64, true, nullptr, nullptr);
    rimpl.create();
}

// The colour at the window's centre while the frame is still in the back
// buffer.
struct pixel_probe {
    u8 rgba[4] = {};
    int frames = 0;

    void read()
    {
        glReadBuffer(GL_BACK);
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        ++frames;
    }
};

class render_device : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (rimpl.created())
            return;
        support::log_capture log;
        start_renderer();
        start_lines() = log.lines();
    }
    static std::vector<std::string>& start_lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool started_with(const char* text)
    {
        for (const std::string& line : start_lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    void SetUp() override
    {
        ASSERT_TRUE(rimpl.created());
        backend_OGL.set_present_hook(fastdelegate::FastDelegate<void()>::bind<&pixel_probe::read>(&probe));
    }
    void TearDown() override { backend_OGL.set_present_hook({}); }

    pixel_probe probe;
};

TEST(device_start, a_driver_below_4_0_ends_the_process_with_a_line)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
    EXPECT_EXIT(start_renderer(), ::testing::ExitedWithCode(1),
                "! OpenGL 4.0 or later has not been found. Please make sure");
    unsetenv("MESA_GL_VERSION_OVERRIDE");
}

TEST_F(render_device, start_up_names_its_steps)
{
    for (const char* line : {"* [render] OpenGL 4.", "*** gres_shader()->hw_init", "*** gres_texture()->hw_init",
                             "*** ...and resources"})
        EXPECT_TRUE(started_with(line)) << line;
    EXPECT_EQ(backend_OGL.is_initialized(), 1u);
    EXPECT_TRUE(backend_OGL.has_context());
    EXPECT_TRUE(backend_OGL.owns_context());
    EXPECT_FALSE(backend_OGL.vendor_workaround()) << "Mesa is no ATI";
}

// The tests' context is Mesa's llvmpipe, whose anisotropic filter held a
// frame for minutes: its samplers filter without anisotropy.
TEST_F(render_device, the_software_rasteriser_is_told_and_its_samplers_have_no_anisotropy)
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!urender::cbackend_OGL::software_renderer(renderer))
        GTEST_SKIP() << "the context is " << (renderer ? renderer : "unnamed");
    EXPECT_TRUE(backend_OGL.software_rasteriser());
    for (const urender::sampler_record& sampler : backend_OGL.samplers()) {
        if (sampler.object == 0)
            continue;
        GLfloat anisotropy = 0;
        glGetSamplerParameterfv(sampler.object, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
        EXPECT_EQ(anisotropy, 1.0f) << "sampler " << sampler.object;
    }
}

TEST_F(render_device, a_frame_clears_the_back_buffer_and_ends_on_the_device)
{
    struct {
        _vector colour;
        u8 expected[3];
    } const cases[] = {{{0.25f, 0.5f, 0.75f, 1}, {64, 128, 191}}, {{1, 0, 0, 1}, {255, 0, 0}}};
    for (const auto& c : cases) {
        rimpl.clear_colour = c.colour;
        const u32 before = rimpl.frames_drawn();
        rimpl.render(0);
        EXPECT_EQ(rimpl.frames_drawn(), before + 1);
        EXPECT_EQ(probe.frames, 1);
        probe.frames = 0;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(probe.rgba[i], c.expected[i], 1) << i;
        EXPECT_FALSE(engine.scene) << "the frame has ended";
    }
    rimpl.clear_colour = {0, 0, 0, 1};
}

// A streaming item that only counts its commit.
class counted_item final : public streaming::wi {
public:
    explicit counted_item(int& commits) : wi(str_shared("$")), m_commits(commits) {}
    void _download() override {}
    void _decompress() override {}
    void commit() override { ++m_commits; }

private:
    int& m_commits;
};

TEST_F(render_device, every_frame_commits_finished_streaming_items_whatever_it_draws)
{
    streaming::server server;
    server.initialize();
    streaming::server* previous = g_streamer;
    g_streamer = &server;
    int commits = 0;
    for (int i = 0; i < 3; ++i)
        server.add(new counted_item(commits));
    while (server.waiting() < 3)
        SDL_Delay(1);
    // Two a frame (a third of those waiting when that is more), with the
    // window active or not: a save's packing reaches the game this way.
    rimpl.render(0);
    EXPECT_EQ(commits, 2);
    rimpl.render(0);
    EXPECT_EQ(commits, 3);
    server.destroy();
    g_streamer = previous;
}

TEST_F(render_device, frames_go_on_after_a_context_capture_and_count_down_the_memory_log)
{
    rimpl.capture_context();
    engine.memory_log_countdown = 2;
    rimpl.clear_colour = {0, 1, 0, 1};
    rimpl.render(0);
    EXPECT_EQ(engine.memory_log_countdown, 1u);
    rimpl.render(0);
    rimpl.render(0);
    EXPECT_EQ(engine.memory_log_countdown, 0u) << "stays at 0";
    EXPECT_EQ(probe.frames, 3);
    EXPECT_EQ(probe.rgba[1], 255);
    rimpl.clear_colour = {0, 0, 0, 1};
}

// A window resized (its resize event's sizes) and the renderer's reset: the
// screen-sized targets, the depth read-back's main-memory copy and the
// render size take the new size, and frames draw on; then back.
TEST_F(render_device, a_reset_after_a_resize_makes_the_screen_targets_at_the_new_size)
{
    using targets = urender::rtx_server_pc;
    // The device resets the installed renderer, as the engine's start-up
    // installs this one.
    urender::server* const installed = g_render;
    g_render = &rimpl;
    cwindow& window = engine.window();
    const u32 width = window.width(), height = window.height();
    struct size_case {
        u32 width, height;
    };
    for (const size_case& size : {size_case{128, 96}, size_case{width, height}}) {
        window.on_resized(size.width, size.height);
        rimpl.reset_immediately();
        const float scale = window.supersampling_scale();
        const u32 w = cwindow::scaled_side(size.width, scale), h = cwindow::scaled_side(size.height, scale);
        const urender::ogl_tex* colour = rimpl.targets()->get(targets::clr)->render_target();
        const urender::ogl_tex* bloom = rimpl.targets()->get(targets::blm1)->render_target();
        ASSERT_TRUE(colour && bloom);
        EXPECT_EQ(colour->width(), w) << size.width;
        EXPECT_EQ(colour->height(), h) << size.height;
        EXPECT_EQ(bloom->width(), w >> 2) << "a quarter of the render size";
        EXPECT_EQ(engine.render_width, w);
        EXPECT_EQ(rimpl.targets()->zbuffer16x_width, w >> 4);
        EXPECT_EQ(rimpl.targets()->zbuffer16x_height, h >> 4);
        ASSERT_NE(rimpl.targets()->zbuffer16x_cpu, nullptr);
        const int frames = probe.frames;
        rimpl.render(0);
        EXPECT_EQ(probe.frames, frames + 1);
    }
    g_render = installed;
}

TEST_F(render_device, gamma_is_applied_when_it_changes_or_is_forced)
{
    const float saved = r_gamma;
    r_gamma = 1.4f;
    rimpl.render(0);
    EXPECT_FLOAT_EQ(backend_OGL.applied_gamma(), 1.4f);
    force_gamma = true;
    rimpl.render(0);
    EXPECT_FALSE(force_gamma);
    r_gamma = saved;
    rimpl.render(0);
    EXPECT_FLOAT_EQ(backend_OGL.applied_gamma(), saved);
}

TEST_F(render_device, a_video_context_draws_on_its_thread_and_the_frame_takes_the_window_back)
{
    urender::video_context* video = backend_OGL.video_context_create(32, 16);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(backend_OGL.main_context_parked());
    ASSERT_TRUE(video->texture && video->frame);
    u8 seen[4] = {};
    std::thread player([&] {
        backend_OGL.video_context_enter(video);
        EXPECT_TRUE(backend_OGL.owns_context());
        EXPECT_EQ(video->texture->device_texture(), video->frame.get()) << "\"$video\" shows the frame";
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen);
        SDL_GL_SwapWindow(engine.window().handle());
        backend_OGL.video_context_leave(video);
    });
    player.join();
    EXPECT_EQ(seen[1], 255);
    EXPECT_TRUE(backend_OGL.owns_context()) << "the main thread owns the device again";
    backend_OGL.video_context_destroy(video);

    rimpl.clear_colour = {0, 0, 1, 1};
    rimpl.render(0);
    EXPECT_FALSE(backend_OGL.main_context_parked());
    EXPECT_EQ(probe.rgba[2], 255);
    EXPECT_EQ(probe.rgba[1], 0);
    rimpl.clear_colour = {0, 0, 0, 1};
}

} // namespace
