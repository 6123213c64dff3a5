// The snapshot interpolator: 100,000 queries over lists of ten samples of a
// 32-byte state (half between two samples, a fifth past the newest where it
// extrapolates, the rest repeating the previous time and answered from the
// cache), against a plain loop doing the same work: std::lower_bound over
// the sample times, a linear blend of the same states, a one-entry cache.
// "ratio" is our least time over the peer's (aim at most 1.3).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "objects/base/network_interp.h"
#include "thread_clock.h"

namespace {

constexpr int lists = 1000;
constexpr int queries_per_list = 100;
constexpr u32 samples = 10;
constexpr u32 step_ms = 30;

// Eight floats: the size of the player's network state.
struct state32 {
    std::array<float, 8> v{};

    int interpolate(const state32& a, const state32& b, float f, u32, u32, u32)
    {
        for (u32 i = 0; i < v.size(); ++i)
            v[i] = a.v[i] + f * (b.v[i] - a.v[i]);
        return 1;
    }
    int extrapolate(const state32& a, const state32& b, float f, u32 ta, u32 tb, u32 t)
    {
        return interpolate(a, b, f, ta, tb, t);
    }
};
static_assert(sizeof(state32) == 32);

state32 sample_state(int list, u32 index)
{
    state32 s;
    for (u32 i = 0; i < s.v.size(); ++i)
        s.v[i] = float(list) + float(index * 8 + i);
    return s;
}

u32 sample_time(u32 index) { return 1000 + index * step_ms; }

// The query times of one list: 0.5 interpolations, 0.2 extrapolations
// (40 to 400 ms past the newest), 0.3 repeats of the time before.
std::vector<u32> query_times(int list)
{
    std::vector<u32> times;
    u32 seed = u32(list) * 2654435761u + 1;
    const u32 newest = sample_time(samples - 1);
    for (int q = 0; q < queries_per_list; ++q) {
        seed = seed * 214013u + 2531011u;
        const u32 kind = (seed >> 16) % 10;
        if (kind < 3 && !times.empty())
            times.push_back(times.back());
        else if (kind < 5)
            times.push_back(newest + 40 + (seed >> 8) % 360);
        else
            times.push_back(1000 + 1 + (seed >> 4) % (newest - 1000 - 1));
    }
    return times;
}

struct scene {
    std::vector<network_interp_t<state32, 25>> ours;
    std::vector<std::vector<u32>> times;

    scene() : ours(lists)
    {
        for (int l = 0; l < lists; ++l) {
            for (u32 i = 0; i < samples; ++i)
                ours[l].add(sample_state(l, i), sample_time(i), 0);
            times.push_back(query_times(l));
        }
    }
};

scene& the_scene()
{
    static scene s;
    return s;
}

float run_ours(scene& s)
{
    float sum = 0;
    state32 base, answer;
    int extrapolated = 0;
    for (int l = 0; l < lists; ++l)
        for (u32 t : s.times[l])
            if (s.ours[l].interpolate(&base, &answer, sizeof(answer), extrapolated, t))
                sum += answer.v[3];
    return sum;
}

// The peer: samples oldest first, a search for the first sample after t, a
// blend of the two around it, the same lead and span limits for
// extrapolation, and the last answer kept for a repeated time.
struct peer_list {
    std::array<u32, samples> time{};
    std::array<state32, samples> state{};
    u32 cached_time = 0xFFFFFFFF;
    state32 cached;
};

bool peer_query(peer_list& p, u32 t, state32& out)
{
    if (t == p.cached_time) {
        out = p.cached;
        return true;
    }
    const u32 newest = p.time[samples - 1];
    u32 lo, hi;
    u32 at = t;
    if (t >= newest) {
        lo = samples - 2, hi = samples - 1;
        const u32 lead = t - newest;
        if (lead <= 25 || lead >= 1000) {
            p.cached = p.state[hi];
            p.cached_time = t;
            out = p.cached;
            return true;
        }
        at = std::min(newest + 500, t);
    } else {
        hi = u32(std::upper_bound(p.time.begin(), p.time.end(), t) - p.time.begin());
        lo = hi - 1;
    }
    const float f = float(at - p.time[lo]) / float(p.time[hi] - p.time[lo]);
    p.cached.interpolate(p.state[lo], p.state[hi], f, 0, 0, 0);
    p.cached_time = t;
    out = p.cached;
    return true;
}

struct peer_scene {
    std::vector<peer_list> lists_;
    peer_scene() : lists_(lists)
    {
        for (int l = 0; l < lists; ++l)
            for (u32 i = 0; i < samples; ++i) {
                lists_[l].time[i] = sample_time(i);
                lists_[l].state[i] = sample_state(l, i);
            }
    }
};

peer_scene& the_peer()
{
    static peer_scene s;
    return s;
}

float run_peer(scene& s, peer_scene& p)
{
    float sum = 0;
    state32 answer;
    for (int l = 0; l < lists; ++l)
        for (u32 t : s.times[l])
            if (peer_query(p.lists_[l], t, answer))
                sum += answer.v[3];
    return sum;
}

void network_interp_ours(benchmark::State& state)
{
    scene& s = the_scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(run_ours(s));
    state.SetItemsProcessed(state.iterations() * lists * queries_per_list);
}

void network_interp_lower_bound(benchmark::State& state)
{
    scene& s = the_scene();
    peer_scene& p = the_peer();
    for (auto _ : state)
        benchmark::DoNotOptimize(run_peer(s, p));
    state.SetItemsProcessed(state.iterations() * lists * queries_per_list);
}

void network_interp_ratio(benchmark::State& state)
{
    scene& s = the_scene();
    peer_scene& p = the_peer();
    bench::paired_times times;
    for (auto _ : state) {
        float a = 0, b = 0;
        const double mine = bench::thread_time([&] { a = run_ours(s); });
        const double theirs = bench::thread_time([&] { b = run_peer(s, p); });
        if (a != b) {
            state.SkipWithError("the peer answers differently");
            return;
        }
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(network_interp_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(network_interp_lower_bound)->Unit(benchmark::kMicrosecond);
BENCHMARK(network_interp_ratio)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
