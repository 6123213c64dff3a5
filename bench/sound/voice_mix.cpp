// The mixing thread's step for 32 playing mono voices: each reads its next
// block of decoded floats from the first-level cache, meters it and writes
// it into its eight-channel output by eight gains (pitch 1, no fade), as
// sound_target_ex::produce does; against a plain loop multiplying the same
// decoded floats by the same eight gains into the same buffers. Counter
// "vs_plain_gains". The voices are looped and refilled by their producer
// between the timed steps, so only the mixing is timed; each iteration
// times both sides alternately by the thread's processor time
// (thread_clock.h), and the counter is the least times' ratio.
#include <benchmark/benchmark.h>

#include <vector>

#include "sound/looped_voices.h"
#include "thread_clock.h"

namespace {

constexpr u32 voice_count = 32;
constexpr u32 frames = 512;
constexpr u32 block = bench::looped_voices::block;

void mix_32_mono_voices(benchmark::State& state)
{
    bench::looped_voices looped;
    if (!looped.create(voice_count, frames)) {
        state.SkipWithError("no decoder");
        return;
    }
    auto& voices = looped.voices;
    const sound_target_ex::mix_params& params = looped.params;
    std::vector<float> peer_out(size_t(voice_count) * frames * sound_target::output_channels);
    const float* decoded = looped.decoded();
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            for (auto& voice : voices)
                voice->produce(false);
        });
        const double peer = bench::thread_time([&] {
            for (u32 v = 0; v < voice_count; ++v) {
                const float* in = decoded + (v * frames) % (block / 4 - frames);
                float* out = peer_out.data() + size_t(v) * frames * sound_target::output_channels;
                for (u32 i = 0; i < frames; ++i)
                    for (u32 c = 0; c < sound_target::output_channels; ++c)
                        out[i * sound_target::output_channels + c] = in[i] * params.gains[c];
            }
        });
        benchmark::DoNotOptimize(peer_out.data());
        times.add(ours, peer);
        looped.refill();
    }
    state.SetItemsProcessed(s64(state.iterations()) * voice_count * frames);
    state.counters["vs_plain_gains"] = times.ratio();
}

} // namespace

BENCHMARK(mix_32_mono_voices)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
