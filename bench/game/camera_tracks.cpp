// 1,000 playing camera tracks of 38 channels with eight TCB keys each,
// stepped one frame at a time (update: the channels at the new time, the
// event steps) with their post-process contributions mixed, against a
// plain loop that evaluates the same Hermite segments over the same keys
// by searching each channel's keys from the first. "ratio" is our time
// over the plain loop's, both taken in the same iteration.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "game/camera/camera_track.h"
#include "game/camera/camera_track_data.h"

namespace {

constexpr u32 track_count = 1000;
constexpr u32 key_count = 8;
constexpr float frame = 1.0f / 60;

struct scene {
    std::vector<std::unique_ptr<camera_track_data>> records;
    std::vector<std::unique_ptr<ccamera_track>> tracks;
    // The plain loop's clocks, one per track.
    std::vector<float> times;
};

void fill(camera_track_data& record, u32 seed)
{
    record.time_start = 0;
    record.time_end = 4;
    record.flags = track_looped;
    for (u32 c = 0; c < cam_track_channel_count; ++c)
        for (u32 k = 0; k < key_count; ++k) {
            st_key key;
            key.time = 4.0f * float(k) / float(key_count - 1);
            seed = seed * 1664525u + 1013904223u;
            key.value = float(seed >> 8) / float(1u << 24);
            key.tension = 0.1f;
            key.continuity = -0.1f;
            key.bias = 0.2f;
            (void)record.envelopes[c].keys().push_back(key);
        }
}

scene& the_scene()
{
    static scene s = [] {
        scene out;
        for (u32 i = 0; i < track_count; ++i) {
            out.records.push_back(std::make_unique<camera_track_data>());
            fill(*out.records.back(), i + 1);
            out.tracks.push_back(std::make_unique<ccamera_track>());
            out.tracks.back()->data(*out.records.back());
            // Spread over the track, so segments differ between tracks.
            const float position = float(i % 97) / 97.0f;
            out.tracks.back()->start(-1, position);
            out.times.push_back(4 * position);
        }
        return out;
    }();
    return s;
}

float ours(scene& s)
{
    engine_camera::spp pp = g_ident_spp;
    for (const std::unique_ptr<ccamera_track>& track : s.tracks) {
        track->update(frame);
        track->apply_pp(pp);
    }
    pp.normalize();
    return pp.dof_near;
}

// The Hermite segment of plain TCB keys, the keys searched from the first.
float plain_evaluate(const st_key* keys, u32 n, float t)
{
    u32 i = 1;
    while (i + 1 < n && keys[i].time < t)
        ++i;
    const st_key& k0 = keys[i - 1];
    const st_key& k1 = keys[i];
    const float d = k1.value - k0.value;
    float out = (1 - k0.tension) * (1 - k0.continuity) * (1 - k0.bias) * d;
    if (i >= 2) {
        const st_key& p = keys[i - 2];
        const float a = (1 - k0.tension) * (1 + k0.continuity) * (1 + k0.bias);
        out = (k1.time - k0.time) / (k1.time - p.time) * (a * (k0.value - p.value) + out);
    }
    float in = (1 - k1.tension) * (1 - k1.continuity) * (1 + k1.bias) * d;
    if (i + 1 < n) {
        const st_key& x = keys[i + 1];
        const float b = (1 - k1.tension) * (1 + k1.continuity) * (1 - k1.bias);
        in = (k1.time - k0.time) / (x.time - k0.time) * (b * (x.value - k1.value) + in);
    }
    const float u = (t - k0.time) / (k1.time - k0.time);
    const float u2 = u * u, u3 = u2 * u;
    return k0.value * (2 * u3 - 3 * u2 + 1) + k1.value * (3 * u2 - 2 * u3) + out * (u3 - 2 * u2 + u) +
           in * (u3 - u2);
}

float plain(scene& s)
{
    float sum = 0;
    for (u32 i = 0; i < track_count; ++i) {
        float& t = s.times[i];
        t += frame;
        if (t > 4)
            t -= 4;
        const camera_track_data& record = *s.records[i];
        for (u32 c = 0; c < cam_track_channel_count; ++c) {
            const u_vector16<st_key>& keys = record.envelopes[c].keys();
            sum += plain_evaluate(keys.begin(), keys.size(), t);
        }
    }
    return sum;
}

void camera_tracks_ours(benchmark::State& state)
{
    scene& s = the_scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(s));
    state.SetItemsProcessed(s64(state.iterations()) * track_count);
}

void camera_tracks_plain_loop(benchmark::State& state)
{
    scene& s = the_scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(plain(s));
    state.SetItemsProcessed(s64(state.iterations()) * track_count);
}

void camera_tracks_ratio(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    scene& s = the_scene();
    double our_seconds = 0, plain_seconds = 0;
    for (auto _ : state) {
        const auto start = clock::now();
        benchmark::DoNotOptimize(ours(s));
        const auto middle = clock::now();
        benchmark::DoNotOptimize(plain(s));
        const auto end = clock::now();
        const double mine = std::chrono::duration<double>(middle - start).count();
        our_seconds += mine;
        plain_seconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(mine);
    }
    state.counters["ratio"] = our_seconds / plain_seconds;
    state.SetItemsProcessed(s64(state.iterations()) * track_count);
}

} // namespace

BENCHMARK(camera_tracks_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(camera_tracks_plain_loop)->Unit(benchmark::kMicrosecond);
BENCHMARK(camera_tracks_ratio)->Unit(benchmark::kMicrosecond)->UseManualTime();

BENCHMARK_MAIN();
