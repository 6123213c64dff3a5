// The whole program from start to exit: the built vediroz is started
// headless, as a person runs it, on the packed demo content in a throw-away
// installation, with a configuration whose last line is "quit"; each
// iteration is one process from fork to exit (start-up, then shut-down),
// timed by hand. Two counters tell what start-up costs, so that a change
// that adds to it (an effect, a texture layer, a buffer) shows here:
//
//   init_ms       the program's own start-up figure ("* initialization
//                 finished in"), averaged over the runs
//   peak_rss_mib  the largest peak resident memory of a run, in MiB
//
// The program is the one of this build (sanitized: its memory figure
// includes the sanitizers' shadow); VEDIROZ_STARTUP_PROGRAM names another,
// such as the release build's build/release/src/vediroz.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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

const char* program()
{
    const char* other = std::getenv("VEDIROZ_STARTUP_PROGRAM");
    return other && *other ? other : VEDIROZ_PROGRAM;
}

// The peak resident memory of a running child, in KiB, read from its
// /proc status ("VmHWM") every few milliseconds until it ends, once it runs
// the program ("Name: vediroz"). The child's own rusage would not do, nor a
// reading before its exec: a child forked from this (large, sanitized)
// process counts the pages it shares with it until then.
class peak_memory {
public:
    explicit peak_memory(pid_t child) : m_thread([this, child] { watch(child); }) {}
    ~peak_memory() { stop(); }
    peak_memory(const peak_memory&) = delete;
    peak_memory& operator=(const peak_memory&) = delete;

    // Ends the watch (call once the child has ended) and returns the peak.
    long stop()
    {
        m_ended = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_peak_kib;
    }

private:
    void watch(pid_t child)
    {
        const std::string path = "/proc/" + std::to_string(child) + "/status";
        while (!m_ended) {
            std::ifstream status(path);
            bool program = false;
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("Name:", 0) == 0)
                    program = line.find("vediroz") != std::string::npos;
                if (program && line.rfind("VmHWM:", 0) == 0) {
                    const long kib = std::atol(line.c_str() + 6);
                    m_peak_kib = kib > m_peak_kib ? kib : m_peak_kib;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::atomic<bool> m_ended{false};
    long m_peak_kib = 0;
    std::thread m_thread;
};

void startup_shutdown(benchmark::State& state)
{
    vfx::demo_install install(program());
    if (!install.ready()) {
        state.SkipWithError(install.error().c_str());
        return;
    }
    double init_ms = 0;
    long peak_kib = 0;
    int run = 0;
    for (auto _ : state) {
        // "quit" saves the settings into the user data folder under the
        // configuration's name, where the next start would read them (without
        // "quit") instead of the working folder's file: each run gets a name
        // of its own, so each is a first start.
        const std::string config = "run" + std::to_string(run++) + ".cfg";
        install.write_config(config, "quit\n");
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = install.start({"-cfg", config, "-map", "000"});
        peak_memory memory(child);
        const int status = vfx::wait_for_exit(child, patience_seconds);
        const long run_kib = memory.stop();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (status != 0) {
            state.SkipWithError(("vediroz ended with status " + std::to_string(status)).c_str());
            break;
        }
        state.SetIterationTime(took.count());
        init_ms += logged_init_ms(install.output());
        peak_kib = run_kib > peak_kib ? run_kib : peak_kib;
    }
    if (run != 0) {
        state.counters["init_ms"] = init_ms / run;
        state.counters["peak_rss_mib"] = double(peak_kib) / 1024;
    }
}

} // namespace

BENCHMARK(startup_shutdown)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
