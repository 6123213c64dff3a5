// The renderer's whole frame on the demo level in the real engine, on a
// 1024 x 768 headless window (SDL_VIDEODRIVER=offscreen): the renderer's
// update and render(0) (gathering, every pass, the combine, the interface
// passes, the present) with glFinish, against a raw replay of the OpenGL
// calls that same frame made, recorded once after the level has settled
// (gl_recording.h), then SDL's swap and glFinish. The replay makes every
// call the frame made with the same arguments, hands the driver the same
// data, and writes through the buffers it maps the bytes the frame wrote
// through them (the dynamic vertex store that every screen pass, the text
// and the interface draw from, the buffers' uploads) before it unmaps them:
// the same OpenGL work without the engine's. Both sides are timed by
// wall-clock time (the driver does part of the work on its own threads),
// alternately in every iteration. "vs_raw" is the least time of ours over
// the least of the replay; the aim is 1.3 or less ("ours_ms" and
// "replay_ms" are the two least times). "cpu_vs_raw" is the same ratio of
// the processor time of all the process's threads (the driver's among
// them): the work each side costs the machine. "gl_calls" is the size
// of the recorded frame, "mapped_bytes" the bytes it writes through mapped
// pointers, and "unsized" the calls whose data the replay could not copy
// (0: the replay hands the driver everything the frame did); "gl_errors"
// the OpenGL errors one replay raised (0: every call was taken as the frame
// took it). "same_picture" is the share of the window's pixels that one
// replay leaves as our frame left them: near 1 when the replay draws the
// frame ours drew. Below `least_same_picture` the replay does not stand for
// our frame's work (as when the mapped writes were not part of it and the
// screen passes drew nothing) and the case fails with an error rather than
// give a ratio against a cheaper peer (the program's status is then 1).
//
// The frame without a level (update, then render(0): the back buffer
// cleared, the frame's end recorded and replayed, the buffer swap) runs
// against raw OpenGL clearing and swapping the same window, with the level
// set aside for its iterations; the aim is 1.2 or less. What bounded it
// (1.9) was the dynamic vertex store re-specified at every frame start,
// which llvmpipe clears (a megabyte of memset a frame); a store nothing was
// written to is now kept (1.02).
//
// The engine reads the process's own command line, where Google
// Benchmark's flags would start its benchmark mode ("-benchmark"): give
// them in the environment instead (BENCHMARK_MIN_TIME=2s,
// BENCHMARK_FILTER=demo ...); the program refuses arguments.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "formats/content_writers.h"
#include "core/fs/os_file.h"
#include "core/log/log.h"
#include "demo/demo_frames.h"
#include "game/startup/startup.h"
#include "gl_recording.h"
#include "formats/package_writer.h"
#include "graphics/shader_cache_writer.h"
#include "thread_clock.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

using namespace gl;

namespace {

bench::gl_recording s_frame;
// Set when the replay did not draw our frame: the program then fails.
bool s_replay_differs = false;

void our_frame()
{
    rimpl.update();
    rimpl.render(0);
    glFinish();
}

void replayed_frame()
{
    s_frame.replay();
    SDL_GL_SwapWindow(engine.window().handle());
    glFinish();
}

// The window's pixels as the last frame left them (the headless window's
// buffer keeps them through the swap).
void read_window(std::vector<u32>& pixels)
{
    const u32 width = engine.window().width(), height = engine.window().height();
    pixels.assign(size_t(width) * height, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

double same_picture()
{
    std::vector<u32> ours, replayed;
    our_frame();
    read_window(ours);
    replayed_frame();
    read_window(replayed);
    size_t same = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        same += ours[i] == replayed[i];
    return ours.empty() ? 0.0 : double(same) / double(ours.size());
}

constexpr double least_same_picture = 0.99;

struct frame_time {
    double wall;
    double processor;
};

template <class F>
frame_time timed(F frame)
{
    const double start = bench::process_seconds();
    const double wall = bench::wall_time(frame);
    return {wall, bench::process_seconds() - start};
}

void BM_demo_frame_vs_raw_replay(benchmark::State& state)
{
    const double same = same_picture();
    state.counters["same_picture"] = same;
    if (same < least_same_picture) {
        const std::string message = "the replay does not draw our frame: " + std::to_string(same) +
                                    " of the window's pixels the same";
        state.SkipWithError(message.c_str());
        s_replay_differs = true;
        return;
    }
    bench::paired_times times, processor_times;
    for (auto _ : state) {
        const frame_time ours = timed(our_frame), replayed = timed(replayed_frame);
        times.add(ours.wall, replayed.wall);
        processor_times.add(ours.processor, replayed.processor);
        state.SetIterationTime(ours.wall);
    }
    state.counters["vs_raw"] = times.ratio();
    state.counters["ours_ms"] = times.work * 1e3;
    state.counters["replay_ms"] = times.reference * 1e3;
    state.counters["cpu_vs_raw"] = processor_times.ratio();
    state.counters["gl_calls"] = double(s_frame.calls());
    state.counters["mapped_bytes"] = double(s_frame.written());
    state.counters["unsized"] = double(s_frame.unsized());
    for (int drained = 0; glGetError() != GL_NO_ERROR && drained < 64; ++drained) {
    }
    u32 errors = 0;
    replayed_frame();
    while (glGetError() != GL_NO_ERROR && errors < 64)
        ++errors;
    state.counters["gl_errors"] = double(errors);
}
BENCHMARK(BM_demo_frame_vs_raw_replay)->UseManualTime();

void raw_clear_frame()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(engine.window().handle());
    glFinish();
}

void BM_frame_without_level_vs_raw(benchmark::State& state)
{
    igame_level* level = g_level;
    g_level = nullptr;
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::wall_time(our_frame);
        times.add(ours, bench::wall_time(raw_clear_frame));
        state.SetIterationTime(ours);
    }
    g_level = level;
    state.counters["vs_raw"] = times.ratio();
}
BENCHMARK(BM_frame_without_level_vs_raw)->UseManualTime();

// The engine's "!" lines (every line with RENDER_FRAME_LOG=1 in the
// environment), so that a start that fails says why.
void log_errors(const char* line)
{
    if (line[0] == '!' || std::getenv("RENDER_FRAME_LOG"))
        log_write_escaped(stderr, line);
}

bool level_running()
{
    return g_level && engine.state() == cengine::state_running && g_game &&
           g_game->serial_state == igame::serial_idle;
}

// The demo content packed into a folder of its own, with the shader caches
// beside it, as scripts/run.sh lays it out.
bool write_content(const std::string& root)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    return vfx::write_demo_content(tree) && writer.write_folder(tree) && vfx::write_demo_shaders(root);
}

// The engine on the demo level, the camera down the row of crates, frames
// until the props, the sky and the textures have settled; then one frame
// recorded.
bool start_engine(const std::string& root)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
    if (!write_content(root))
        return false;
    vfs::set_bundle_folder(root.c_str());
    log_add_callback(log_errors);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    engine.window().initialize(1024, 768, true, nullptr, nullptr);
    if (!vediroz_initialize() || !vfx::demo_frames_until(level_running, 20000))
        return false;
    r_flags |= r_flags_no_sector;
    engine_camera& camera = engine.camera();
    camera.fov = 60;
    camera.aspect = 1024.0f / 768.0f;
    camera.commit_view({0, 1, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0});
    vfx::demo_frames_until([] { return false; }, 120);
    for (int i = 0; i < 10; ++i)
        our_frame();
    s_frame.start();
    our_frame();
    s_frame.stop();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        std::fprintf(stderr, "render_frame: give the benchmark's flags in the environment (BENCHMARK_MIN_TIME=2s)\n");
        return 2;
    }
    char pattern[] = "/tmp/vediroz_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string root = std::string(pattern) + "/";
    const bool started = start_engine(root);
    if (started) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::fprintf(stderr, "render_frame: the demo level did not start\n");
    }
    s_frame.clear();
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    vediroz_destroy();
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return started && !s_replay_differs ? 0 : 1;
}
