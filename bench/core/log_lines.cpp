// Logging into a full log: every line takes the place of the oldest of the
// 256 kept ones. Ours (rlog: format, split, intern, keep under the log's
// mutex) against a plain loop doing the same work with the standard
// library: format into a buffer, copy the text into a std::string, and keep
// it in a std::deque of 256 under a std::mutex, dropping the front.
//
// The lines cycle through 64 texts, as a running game repeats its notices
// (a weapon's aim stop logs the same two lines each time). "ratio" is our
// time over the peer's for the same lines (below 1: ours is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "core/log/log.h"
#include "core/memory/u_memory.h"

namespace {

constexpr int line_kinds = 64;
constexpr size_t kept_lines = 256;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double log_ours(s64 lines)
{
    const auto start = std::chrono::steady_clock::now();
    for (s64 i = 0; i < lines; ++i)
        rlog("* weapon: aim stop %d of the rifle", int(i % line_kinds));
    return seconds_since(start);
}

struct peer_log {
    std::mutex lock;
    std::deque<std::string> lines;

    void add(const char* format, int value)
    {
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer, format, value);
        std::string line(buffer);
        std::lock_guard<std::mutex> hold(lock);
        if (lines.size() == kept_lines)
            lines.pop_front();
        lines.push_back(std::move(line));
    }
};

double log_peer(peer_log& log, s64 lines)
{
    const auto start = std::chrono::steady_clock::now();
    for (s64 i = 0; i < lines; ++i)
        log.add("* weapon: aim stop %d of the rifle", int(i % line_kinds));
    benchmark::DoNotOptimize(log.lines.back().data());
    return seconds_since(start);
}

void log_full_ring(benchmark::State& state)
{
    memory();
    log_clear_callbacks();
    peer_log peer;
    // Both start full, so every measured line drops the oldest.
    (void)log_ours(s64(kept_lines));
    (void)log_peer(peer, s64(kept_lines));
    double ours_seconds = 0, peer_seconds = 0;
    for (auto _ : state) {
        const double ours = log_ours(state.range(0));
        const double plain = log_peer(peer, state.range(0));
        state.SetIterationTime(ours);
        ours_seconds += ours;
        peer_seconds += plain;
    }
    state.counters["ratio"] = peer_seconds > 0 ? ours_seconds / peer_seconds : 0;
    state.SetItemsProcessed(s64(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(log_full_ring)->Arg(4096)->UseManualTime();

BENCHMARK_MAIN();
