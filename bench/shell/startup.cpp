// The program's start, by stage, beside a peer that pays only what every
// OpenGL program pays. Each iteration runs the peer (bench/peers/
// window_peer.cpp: the same SDL window and OpenGL context, one frame
// swapped) and then the built vediroz, headless as a person runs it, on the
// packed demo content in a throw-away installation with "-map 000"; once the
// demo level's first frame is drawn the program runs its frames for three
// seconds more, as scripts/run.sh lets it (the game's first steps after the
// loading frames count: the player's data, the physics' effects), is asked
// to end (SIGTERM, as closing the window) and must end with status 0. The
// counters:
//
//   init_ms        the program's own start-up figure ("* initialization
//                  finished in"), averaged over the runs; the budget is 600
//   peak_rss_mib   the largest peak resident memory of a run (VmHWM), in
//                  MiB, through the level's first frames; the budget is 256
//                  (.ci/run fails above it; docs/build.md says why)
//   peer_ms, peer_rss_mib   the same two figures of the peer
//   engine_rss_mib the engine's own share: peak_rss_mib less the peer's
//                  peak, what the program holds beyond an open window
//   init_ratio, rss_ratio   the program's figure over the peer's: the
//                  engine's own share (the aim for the time is 6)
//   <stage>_ms, <stage>_mib  where the time and the memory go: each
//                  stage's share of the wall time from the start of the
//                  process and of the peak memory, averaged over the runs,
//                  the stages ending at these lines of the program's log:
//     window   "- window-init"          the core, the engine and the window
//     device   "*** ...and resources"   the OpenGL device, shaders, textures
//     effects  "- backend-init"         the effect list behind the videos
//     fonts    "- fonts-load"           colour animations, particles, fonts
//     caches   "- tracks"               the renderer's servers, targets and
//                                       shared buffers (and the first game
//                                       step)
//     game     "initialization finished" the game's start
//     level    "- first-frame"          the demo level's load and first frame
//     frames   the end of the run       three seconds of the level's frames
//
// The program is the one of this build (sanitized: its memory figures
// include the sanitizers' shadow); VEDIROZ_STARTUP_PROGRAM names another,
// such as the release build's build/release/src/vediroz. The machine's load
// moves the times (not the memory): measure pinned to four processors
// (taskset -c 0-3), the best of a few runs, and say the load.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "demo/demo_install.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A program that has not reached its first frame, or not ended, by then is
// killed and reported.
constexpr int patience_seconds = 60;
// The level's frames after its first one that the peak covers: as long as
// scripts/run.sh, whose figure CI checks, lets them run.
constexpr auto frames_time = std::chrono::seconds(3);

struct stage {
    const char* name;
    const char* end_line;
};

constexpr stage stages[] = {
    {"window", "- window-init"},
    {"device", "*** ...and resources"},
    {"effects", "- backend-init"},
    {"fonts", "- fonts-load"},
    {"caches", "- tracks"},
    {"game", "* initialization finished in"},
    {"level", "- first-frame"},
};
constexpr int stage_count = int(sizeof(stages) / sizeof(stages[0]));

double logged_seconds(const std::string& log, const std::string& mark)
{
    const size_t at = log.find(mark);
    return at == std::string::npos ? 0 : std::atof(log.c_str() + at + mark.size());
}

const char* program()
{
    const char* other = std::getenv("VEDIROZ_STARTUP_PROGRAM");
    return other && *other ? other : VEDIROZ_PROGRAM;
}

// Watches a running child: its peak resident memory (VmHWM of its /proc
// status, read every millisecond once it runs the program named, not
// before its exec: a child forked from this large process counts the pages
// it shares with it until then) and the lines of its log as they come, each
// stage's end line noted with the time and the peak at that moment.
class child_watch {
public:
    child_watch(pid_t child, std::string program_name, std::string log_path, clock_type::time_point start)
        : m_name(std::move(program_name)), m_log_path(std::move(log_path)), m_start(start),
          m_thread([this, child] { watch(child); })
    {
    }
    ~child_watch() { stop(); }
    child_watch(const child_watch&) = delete;
    child_watch& operator=(const child_watch&) = delete;

    // Ends the watch (call once the child has ended) and returns the peak
    // in KiB.
    long stop()
    {
        m_ended = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_peak_kib;
    }

    // Stages whose end line has been seen, in order.
    int stages_seen() const { return m_seen.load(); }
    double stage_end_seconds(int i) const { return m_end_seconds[i]; }
    long stage_end_kib(int i) const { return m_end_kib[i]; }

private:
    void watch(pid_t child)
    {
        m_status_path = "/proc/" + std::to_string(child) + "/status";
        std::ifstream log;
        std::string pending;
        while (!m_ended) {
            read_peak();
            read_log(log, pending);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        read_log(log, pending);
    }

    void read_peak()
    {
        std::ifstream status(m_status_path);
        bool named = false;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Name:", 0) == 0)
                named = line.find(m_name) != std::string::npos;
            if (named && line.rfind("VmHWM:", 0) == 0) {
                const long kib = std::atol(line.c_str() + 6);
                m_peak_kib = kib > m_peak_kib ? kib : m_peak_kib;
            }
        }
    }

    // The stage ends are looked for in order: a later stage's line seen
    // first (a changed log) leaves the rest unseen, never out of order. The
    // peak is read again at each end seen, so that lines read together do
    // not give one stage's memory to the next.
    void read_log(std::ifstream& log, std::string& pending)
    {
        if (!log.is_open())
            log.open(m_log_path);
        log.clear();
        char chunk[4096];
        while (log.read(chunk, sizeof(chunk)) || log.gcount() > 0) {
            pending.append(chunk, size_t(log.gcount()));
            if (log.eof())
                break;
        }
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const int next = m_seen.load();
            if (next < stage_count && pending.substr(0, end).find(stages[next].end_line) != std::string::npos) {
                m_end_seconds[next] = std::chrono::duration<double>(clock_type::now() - m_start).count();
                read_peak();
                m_end_kib[next] = m_peak_kib;
                m_seen.store(next + 1);
            }
        }
    }

    std::string m_name;
    std::string m_log_path;
    std::string m_status_path;
    clock_type::time_point m_start;
    std::atomic<bool> m_ended{false};
    long m_peak_kib = 0;
    std::atomic<int> m_seen{0};
    double m_end_seconds[stage_count] = {};
    long m_end_kib[stage_count] = {};
    std::thread m_thread;
};

struct peer_run {
    bool ok = false;
    double seconds = 0;
    long peak_kib = 0;
};

// The peer once, headless, its standard error into a file of its own.
peer_run run_peer(const std::string& folder)
{
    const std::string log = folder + "/peer.txt";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 2);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        execl(VEDIROZ_PEER, VEDIROZ_PEER, static_cast<char*>(nullptr));
        _exit(127);
    }
    child_watch watch(child, "window_peer", log, clock_type::now());
    const int status = vfx::wait_for_exit(child, patience_seconds);
    peer_run run;
    run.peak_kib = watch.stop();
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run.seconds = logged_seconds(text, "peer: swapped in ");
    run.ok = status == 0 && run.seconds > 0;
    return run;
}

// Sums over the runs.
struct totals {
    int runs = 0;
    double init_ms = 0;
    long peak_kib = 0;
    double peer_ms = 0;
    long peer_kib = 0;
    double stage_ms[stage_count + 1] = {};
    long stage_kib[stage_count + 1] = {};
};

// Adds each stage's share of one run: its time since the stage before and
// the growth of the peak meanwhile; the frames after the level's first one
// take what is left of the peak.
void add_stages(totals& sum, const child_watch& watch, long run_kib)
{
    double before_seconds = 0;
    long before_kib = 0;
    for (int i = 0; i < stage_count; ++i) {
        sum.stage_ms[i] += (watch.stage_end_seconds(i) - before_seconds) * 1000;
        sum.stage_kib[i] += watch.stage_end_kib(i) - before_kib;
        before_seconds = watch.stage_end_seconds(i);
        before_kib = watch.stage_end_kib(i);
    }
    sum.stage_kib[stage_count] += run_kib - before_kib;
}

void report(benchmark::State& state, const totals& sum)
{
    constexpr double mib = 1024;
    const double runs = sum.runs;
    state.counters["init_ms"] = sum.init_ms / runs;
    state.counters["peak_rss_mib"] = double(sum.peak_kib) / mib;
    state.counters["peer_ms"] = sum.peer_ms / runs;
    state.counters["peer_rss_mib"] = double(sum.peer_kib) / mib;
    state.counters["engine_rss_mib"] = double(sum.peak_kib - sum.peer_kib) / mib;
    state.counters["init_ratio"] = sum.peer_ms > 0 ? sum.init_ms / sum.peer_ms : 0;
    state.counters["rss_ratio"] = sum.peer_kib > 0 ? double(sum.peak_kib) / double(sum.peer_kib) : 0;
    for (int i = 0; i < stage_count; ++i) {
        state.counters[std::string(stages[i].name) + "_ms"] = sum.stage_ms[i] / runs;
        state.counters[std::string(stages[i].name) + "_mib"] = double(sum.stage_kib[i]) / mib / runs;
    }
    state.counters["frames_mib"] = double(sum.stage_kib[stage_count]) / mib / runs;
}

// Waits until the level's first frame or the child's end, then lets the
// frames run; false when neither came in time.
bool wait_for_first_frames(pid_t child, const child_watch& watch)
{
    const auto deadline = clock_type::now() + std::chrono::seconds(patience_seconds);
    while (watch.stages_seen() < stage_count) {
        if (clock_type::now() > deadline || kill(child, 0) != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(frames_time);
    return true;
}

void startup_first_frames(benchmark::State& state)
{
    vfx::demo_install install(program());
    if (!install.ready()) {
        state.SkipWithError(install.error().c_str());
        return;
    }
    char folder[] = "/tmp/vediroz_peer_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("cannot make a folder under /tmp");
        return;
    }
    totals sum;
    for (auto _ : state) {
        const peer_run peer = run_peer(folder);
        if (!peer.ok) {
            state.SkipWithError("the window peer did not swap its frame");
            break;
        }
        // The settings are saved on the way out under the configuration's
        // name, where the next start would read them: each run gets a name
        // of its own, so each is a first start.
        const std::string config = "run" + std::to_string(sum.runs) + ".cfg";
        install.write_config(config, "");
        const auto start = clock_type::now();
        const pid_t child = install.start({"-cfg", config, "-map", "000"});
        child_watch watch(child, "vediroz", install.log_path(), start);
        const bool framed = wait_for_first_frames(child, watch);
        kill(child, SIGTERM);
        const int status = vfx::wait_for_exit(child, patience_seconds);
        const long run_kib = watch.stop();
        if (!framed || status != 0) {
            state.SkipWithError(framed ? ("vediroz ended with status " + std::to_string(status)).c_str()
                                       : "the demo level drew no frame");
            break;
        }
        state.SetIterationTime(watch.stage_end_seconds(stage_count - 1));
        sum.init_ms += logged_seconds(install.output(), "* initialization finished in ") * 1000;
        sum.peak_kib = run_kib > sum.peak_kib ? run_kib : sum.peak_kib;
        sum.peer_ms += peer.seconds * 1000;
        sum.peer_kib = peer.peak_kib > sum.peer_kib ? peer.peak_kib : sum.peer_kib;
        add_stages(sum, watch, run_kib);
        ++sum.runs;
    }
    std::remove((std::string(folder) + "/peer.txt").c_str());
    rmdir(folder);
    if (sum.runs != 0)
        report(state, sum);
}

} // namespace

BENCHMARK(startup_first_frames)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
