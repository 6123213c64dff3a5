#pragma once
// The main of a benchmark program that needs the OpenGL device: the
// headless context (SDL_VIDEODRIVER=offscreen unless set), the device
// started on it, the benchmarks run, the device stopped and the context
// closed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "../../tests/support/gl_context.h"
#include "uRender/backend/backend_OGL.h"

namespace bench {

inline int run_gl_benchmarks(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    support::gl_context& context = support::gl_context::shared();
    if (!context.ready() || !backend_OGL.hw_start()) {
        std::fprintf(stderr, "%s: no OpenGL device: %s\n", argv[0], context.failure().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    backend_OGL.hw_stop();
    context.close();
    SDL_Quit();
    return 0;
}

} // namespace bench
