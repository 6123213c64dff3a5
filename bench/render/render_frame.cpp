// The renderer's frame without a level (update, then render(0): the back
// buffer cleared, the frame's end recorded and replayed, the buffer swap)
// against raw OpenGL clearing and swapping the same headless window
// (SDL_VIDEODRIVER=offscreen), timed alternately in every iteration by
// wall-clock time (the driver does part of the work on its own threads).
// "vs_raw" is the least time of ours over the least of raw OpenGL; the aim
// is 1.2 or less. What bounded it (1.9) was the dynamic vertex store
// re-specified at every frame start, which llvmpipe clears (a megabyte of
// memset a frame); a store nothing was written to is now kept (1.02).

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <SDL2/SDL.h>

#include "thread_clock.h"
#include "uRender/backend/gl_api.h"
#include "uRender/front/crender.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

using namespace gl;

namespace {

bool start_renderer()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    engine.window().initialize(64, 64, true, nullptr, nullptr);
    return rimpl.create();
}

void our_frame()
{
    rimpl.update();
    rimpl.render(0);
    glFinish();
}

void raw_frame()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(engine.window().handle());
    glFinish();
}

void BM_frame_without_level_vs_raw(benchmark::State& state)
{
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::wall_time(our_frame);
        times.add(ours, bench::wall_time(raw_frame));
        state.SetIterationTime(ours);
    }
    state.counters["vs_raw"] = times.ratio();
}
BENCHMARK(BM_frame_without_level_vs_raw)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    if (!start_renderer())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    rimpl.destroy();
    return 0;
}
