// The snapshot interpolator: 100,000 queries over lists of ten samples of a
// 32-byte state (half between two samples, a fifth past the newest where it
// extrapolates, the rest repeating the previous time and answered from the
// cache), against a plain loop doing the same work: std::lower_bound over
// the sample times, a linear blend of the same states, a one-entry cache.
// "ratio" is our least time over the peer's (aim at most 1.3).
//
// The NPC body's instance: 64 bodies with the snapshots of the last 110 ms
// (three, 50 ms apart), each asked once a frame for the frame's time, as a
// client does for every body, against a plain loop that finds the two
// snapshots around the time by a linear scan and blends them with the same
// body blend ("npc_bodies_ratio", aim at most 1.3).
//
// The human bodies: 256 of them, a snapshot arriving for each every 16 ms
// frame (add, with its pruning) and each shown 50 ms in the past, against
// a ring of the last eight records per body searched from the newest and
// blended with the same record ("human_bodies_ratio", aim at most 1.3).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "game/npc/net_npc.h"
#include "objects/base/human.h"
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
            if (s.ours[l].interpolate(base, answer, extrapolated, t))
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

// ---- the NPC bodies ----

using npc_record = net_npc<base_npc>::network_params;

constexpr u32 bodies = 64;
constexpr u32 body_snapshots = 3;
constexpr u32 body_step_ms = 50;
constexpr u32 body_first_ms = 1000;

npc_record body_snapshot(u32 body, u32 index)
{
    npc_record r;
    r.body.position.position = {float(body), 0, float(index), 0};
    r.body.yaw = 0.01f * float(index);
    r.state.word = 0xFFFF000000000000ull | index;
    return r;
}

struct npc_scene {
    std::vector<network_interp_t<npc_record, 25>> ours;
    // The peer's: oldest first.
    std::vector<std::array<npc_record, body_snapshots>> records;

    npc_scene() : ours(bodies), records(bodies)
    {
        for (u32 b = 0; b < bodies; ++b)
            for (u32 i = 0; i < body_snapshots; ++i) {
                records[b][i] = body_snapshot(b, i);
                ours[b].add(records[b][i], body_first_ms + i * body_step_ms, 0);
            }
    }
};

npc_scene& the_npc_scene()
{
    static npc_scene s;
    return s;
}

// The frames' times across the snapshots' span, one a millisecond.
constexpr u32 npc_frames = (body_snapshots - 1) * body_step_ms - 1;
u32 npc_frame_time(u32 frame) { return body_first_ms + 1 + frame; }

float run_npc_ours(npc_scene& s)
{
    float sum = 0;
    npc_record base, answer;
    int extrapolated = 0;
    for (u32 f = 0; f < npc_frames; ++f)
        for (u32 b = 0; b < bodies; ++b)
            if (s.ours[b].interpolate(base, answer, extrapolated, npc_frame_time(f)))
                sum += answer.body.position.position.z;
    return sum;
}

float run_npc_peer(npc_scene& s)
{
    float sum = 0;
    for (u32 f = 0; f < npc_frames; ++f) {
        const u32 t = npc_frame_time(f);
        for (u32 b = 0; b < bodies; ++b) {
            u32 newer = 1;
            while (newer + 1 < body_snapshots && body_first_ms + newer * body_step_ms <= t)
                ++newer;
            const u32 ta = body_first_ms + (newer - 1) * body_step_ms, tb = ta + body_step_ms;
            npc_record answer;
            const float k = float(t - ta) / float(tb - ta);
            if (answer.interpolate(s.records[b][newer - 1], s.records[b][newer], k, ta, tb, t))
                sum += answer.body.position.position.z;
        }
    }
    return sum;
}

void npc_bodies_ratio(benchmark::State& state)
{
    npc_scene& s = the_npc_scene();
    bench::paired_times times;
    for (auto _ : state) {
        float a = 0, b = 0;
        const double mine = bench::thread_time([&] { a = run_npc_ours(s); });
        const double theirs = bench::thread_time([&] { b = run_npc_peer(s); });
        if (a != b) {
            state.SkipWithError("the peer answers differently");
            return;
        }
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
}

// ---- the human bodies, snapshots arriving every frame ----

using human_record = net_npc<human>::network_params;

constexpr u32 humans = 256;
constexpr u32 human_frames = 64;
constexpr u32 human_frame_ms = 16;
constexpr u32 human_ring = 8;

human_record human_snapshot(u32 body, u32 frame)
{
    human_record r;
    r.body.position.position = {float(body), 0, 0.02f * float(frame % 500), 0};
    r.body.yaw = 0.001f * float(frame % 1000) - 0.5f;
    r.body.pitch = 0.1f;
    r.state.word = 0xFFFF000000000000ull | frame;
    return r;
}

// The peer: a ring of the last eight records of each body, searched from
// the newest for the two around the time, blended with the same record.
struct human_ring_buffer {
    std::array<human_record, human_ring> record{};
    std::array<u32, human_ring> time{};
    u32 count = 0, newest = 0;

    void push(const human_record& r, u32 t)
    {
        newest = (newest + 1) % human_ring;
        record[newest] = r;
        time[newest] = t;
        count = std::min(count + 1, human_ring);
    }
    bool query(u32 t, human_record& out) const
    {
        for (u32 k = 0; k + 1 < count; ++k) {
            const u32 n = (newest + human_ring - k) % human_ring, o = (n + human_ring - 1) % human_ring;
            if (time[o] <= t && t < time[n]) {
                const float f = float(t - time[o]) / float(time[n] - time[o]);
                return out.interpolate(record[o], record[n], f, time[o], time[n], t) != 0;
            }
        }
        return false;
    }
};

struct human_scene {
    std::vector<network_interp_t<human_record, 25, 110, 10>> ours{humans};
    std::vector<human_ring_buffer> peer{humans};
    // The next frame of each side (both see the same frames).
    u32 ours_frame = 0, peer_frame = 0;
};

human_scene& the_human_scene()
{
    static human_scene s;
    return s;
}

// The frame's time; the bodies are shown 50 ms before it, which never
// falls on a snapshot's time (frames are 16 ms apart).
u32 human_time(u32 frame) { return 1000 + frame * human_frame_ms; }

float run_humans_ours(human_scene& s)
{
    float sum = 0;
    human_record base, answer;
    int extrapolated = 0;
    for (u32 f = 0; f < human_frames; ++f, ++s.ours_frame) {
        const u32 now = human_time(s.ours_frame);
        for (u32 b = 0; b < humans; ++b) {
            (void)s.ours[b].add(human_snapshot(b, s.ours_frame), now, now);
            if (s.ours_frame >= human_ring && s.ours[b].interpolate(base, answer, extrapolated, now - 50))
                sum += answer.body.position.position.z + answer.body.yaw;
        }
    }
    return sum;
}

float run_humans_peer(human_scene& s)
{
    float sum = 0;
    human_record answer;
    for (u32 f = 0; f < human_frames; ++f, ++s.peer_frame) {
        const u32 now = human_time(s.peer_frame);
        for (u32 b = 0; b < humans; ++b) {
            s.peer[b].push(human_snapshot(b, s.peer_frame), now);
            if (s.peer_frame >= human_ring && s.peer[b].query(now - 50, answer))
                sum += answer.body.position.position.z + answer.body.yaw;
        }
    }
    return sum;
}

void human_bodies_ratio(benchmark::State& state)
{
    human_scene& s = the_human_scene();
    bench::paired_times times;
    for (auto _ : state) {
        float a = 0, b = 0;
        const double mine = bench::thread_time([&] { a = run_humans_ours(s); });
        const double theirs = bench::thread_time([&] { b = run_humans_peer(s); });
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
BENCHMARK(npc_bodies_ratio)->Unit(benchmark::kMicrosecond);
BENCHMARK(human_bodies_ratio)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
