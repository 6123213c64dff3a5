// The mixing thread's block: 32 playing mono voices mixed into one output
// block of 2,048 frames (each voice's produce from the first-level cache
// with its eight gains, summed into the positional mix, then the master
// gain into the render buffer, output_mix) and converted to the device's
// 16-bit stereo (to_s16); against a plain loop summing the same 32 decoded
// float buffers with the same eight gains and converting the sum to 16
// bits. Counter "vs_plain_mix". The voices are looped and refilled by
// their producer between the timed steps; each iteration times both sides
// alternately by the thread's processor time (thread_clock.h), and the
// counter is the least times' ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "sound/looped_voices.h"
#include "sound/output/audio_buffer.h"
#include "sound/output/output_mix.h"
#include "thread_clock.h"

namespace {

constexpr u32 voice_count = 32;
constexpr u32 frames = 2048;
constexpr u32 block = bench::looped_voices::block;
constexpr float master = 0.855f;

void mix_32_voices_into_a_block(benchmark::State& state)
{
    bench::looped_voices looped;
    if (!looped.create(voice_count, frames)) {
        state.SkipWithError("no decoder");
        return;
    }
    const sound_target_ex::mix_params& params = looped.params;
    output_mix mix;
    audio_buffer<8> render;
    if (!mix.create(frames) || !render.create(frames)) {
        state.SkipWithError("no buffers");
        return;
    }
    std::vector<s16> ours_out(frames * 2), peer_out(frames * 2);
    std::vector<float> peer_sum(size_t(frames) * sound_target::output_channels);
    const float* decoded = looped.decoded();
    const u32 decoded_floats = block / 4;
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            output_mix::pass pass;
            for (auto& voice : looped.voices)
                mix.add_positional(*voice, pass);
            mix.finish(render, pass, master);
            render.to_s16(ours_out.data(), 2, frames);
        });
        const double peer = bench::thread_time([&] {
            std::fill(peer_sum.begin(), peer_sum.end(), 0.0f);
            for (u32 v = 0; v < voice_count; ++v) {
                const float* in = decoded + (v * 64) % (decoded_floats - frames);
                for (u32 i = 0; i < frames; ++i)
                    for (u32 c = 0; c < sound_target::output_channels; ++c)
                        peer_sum[i * sound_target::output_channels + c] += in[i] * params.gains[c];
            }
            for (u32 i = 0; i < frames; ++i)
                for (u32 c = 0; c < 2; ++c) {
                    const float x = peer_sum[i * sound_target::output_channels + c] * master * 32767.0f;
                    peer_out[i * 2 + c] = s16(x > 32767.0f ? 32767.0f : x < -32767.0f ? -32767.0f : x);
                }
        });
        benchmark::DoNotOptimize(ours_out.data());
        benchmark::DoNotOptimize(peer_out.data());
        times.add(ours, peer);
        looped.refill();
    }
    state.SetItemsProcessed(s64(state.iterations()) * voice_count * frames);
    state.counters["vs_plain_mix"] = times.ratio();
}

} // namespace

BENCHMARK(mix_32_voices_into_a_block)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
