// The whole program from start to exit: the built vediroz is started
// headless, as a person runs it, on the packed demo content in a throw-away
// installation, with a configuration whose last line is "quit"; each
// iteration is one process from fork to exit (start-up, then shut-down),
// timed by hand. "init_ms" is the program's own start-up figure
// ("* initialization finished in"), averaged over the runs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>


#include "demo_install.h"

namespace {

// A program that has not ended by then is killed and reported.
constexpr int patience_seconds = 60;

double logged_init_ms(const std::string& log)
{
    const std::string mark = "* initialization finished in ";
    const size_t at = log.find(mark);
    return at == std::string::npos ? 0 : std::atof(log.c_str() + at + mark.size()) * 1000;
}

void startup_shutdown(benchmark::State& state)
{
    vfx::demo_install install(VEDIROZ_PROGRAM);
    if (!install.ready()) {
        state.SkipWithError(install.error().c_str());
        return;
    }
    double init_ms = 0;
    int run = 0;
    for (auto _ : state) {
        // "quit" saves the settings into the user data folder under the
        // configuration's name, where the next start would read them (without
        // "quit") instead of the working folder's file: each run gets a name
        // of its own, so each is a first start.
        const std::string config = "run" + std::to_string(run++) + ".cfg";
        install.write_config(config, "quit\n");
        const auto start = std::chrono::steady_clock::now();
        const int status = vfx::wait_for_exit(install.start({"-cfg", config, "-map", "000"}), patience_seconds);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (status != 0) {
            state.SkipWithError(("vediroz ended with status " + std::to_string(status)).c_str());
            break;
        }
        state.SetIterationTime(took.count());
        init_ms += logged_init_ms(install.output());
    }
    if (run != 0)
        state.counters["init_ms"] = init_ms / run;
}

} // namespace

BENCHMARK(startup_shutdown)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
