// The frame loop's own cost: one run_primary with nothing to draw and no
// game, on an engine created over an empty content root. What remains is
// the serial half's bookkeeping, the hand-over to the secondary thread and
// back, the particle job and the waits for the task pool. The window is
// made headless so the application counts as active: an inactive one
// sleeps a millisecond per frame by design.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL2/SDL.h>

#include "core/fs/os_file.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace {

void frame_loop(benchmark::State& state)
{
    for (auto _ : state)
        engine.run_primary();
}

} // namespace

BENCHMARK(frame_loop)->Unit(benchmark::kMicrosecond);

// The engine lives for the whole program: created and its secondary thread
// started once, however often the benchmark library calls frame_loop.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char pattern[] = "/tmp/vediroz_bench_frame_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string root = pattern;
    vfs::set_bundle_folder((root + "/").c_str());
    engine.timing().initialize();
    engine.create();
    engine.window().initialize(640, 480, true, nullptr, nullptr);
    engine.run_prepare();

    benchmark::RunSpecifiedBenchmarks();

    engine.run_unprepare();
    if (SDL_Window* window = engine.window().handle()) {
        SDL_DestroyWindow(window);
        engine.window().on_closed();
    }
    engine.window().destroy();
    engine.destroy();
    SDL_Quit();
    std::filesystem::remove_all(root);
    benchmark::Shutdown();
    return 0;
}
