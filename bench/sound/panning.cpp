// The panner's query for 1,024 positions around and above the listener on
// a 5.1 layout, against a plain loop that computes the same kind of gains
// by trigonometry: the direction's angle by atan2 and, per speaker, the
// cosine of the angle to it (clamped at 0, squared). Counter "vs_trig";
// each iteration times both sides alternately by the thread's processor
// time, and the counter is the least times' ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sound/voice/sound_panning.h"
#include "thread_clock.h"

namespace {

constexpr u32 positions = 1024;

void query_1024_positions(benchmark::State& state)
{
    sound_panning panner;
    panner.initialize(6, sound_panning::default_map(6));
    const _matrix listener = listener_matrix({1, 2, 3}, {0, 0, 1}, {0, 1, 0});
    std::vector<_vec3<float>> at(positions);
    for (u32 i = 0; i < positions; ++i) {
        const float a = float(i) * 0.37f;
        at[i] = {1 + 10 * std::sin(a), 2 + float(i % 7) - 3, 3 + 10 * std::cos(a)};
    }
    const float speakers[5] = {-1.9198622f, -0.5235988f, 0, 0.5235988f, 1.9198622f};
    std::vector<float> ours_out(positions * 6), peer_out(positions * 6);
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            for (u32 i = 0; i < positions; ++i)
                panner.calculate(listener, at[i], &ours_out[i * 6]);
        });
        const double peer = bench::thread_time([&] {
            for (u32 i = 0; i < positions; ++i) {
                const _vec3<float> local = transform_point(at[i], listener);
                const float angle = std::atan2(local.x, local.z);
                for (u32 s = 0; s < 5; ++s) {
                    const float g = std::fmax(std::cos(angle - speakers[s]), 0.0f);
                    peer_out[i * 6 + s] = g * g;
                }
            }
        });
        benchmark::DoNotOptimize(ours_out.data());
        benchmark::DoNotOptimize(peer_out.data());
        times.add(ours, peer);
    }
    state.SetItemsProcessed(s64(state.iterations()) * positions);
    state.counters["vs_trig"] = times.ratio();
}

} // namespace

BENCHMARK(query_1024_positions)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
