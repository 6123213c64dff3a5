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

#include <memory>
#include <vector>

#include "sound/io/ogg_stream.h"
#include "sound/io/sound_cache_l1.h"
#include "sound/io/sound_source_ogg.h"
#include "sound/output/audio_buffer.h"
#include "sound/output/output_mix.h"
#include "sound/sound_file_writer.h"
#include "sound/voice/sound_target.h"
#include "thread_clock.h"

namespace {

constexpr u32 voice_count = 32;
constexpr u32 frames = 2048;
constexpr u32 block = 21168;
constexpr float master = 0.855f;

struct memory_decoder {
    ogg::decoder decoder;
    ogg::decoder* get() { return &decoder; }
};

void mix_32_voices_into_a_block(benchmark::State& state)
{
    vfx::sound_wave wave;
    wave.kind = vfx::sound_wave::noise_burst;
    wave.frames = 44100 * 2;
    wave.amplitude = 0.1f;
    const vfx::bytes file = vfx::sound_file_bytes(wave);
    source_file_def record;
    record.bits = (u64(1) << 61) | (u64(wave.frames) << 32);
    sound_cache_L1 cache;
    cache.initialize(4096, block);
    gtl::intrusive_ptr<sound_source_ogg> source(new sound_source_ogg(str_shared("noise"), record, 0, cache));
    // Every block decoded once, so that the voices only read the cache.
    ogg::memory_source bytes{file.data(), 0, u32(file.size())};
    memory_decoder held;
    if (!ogg::open_decoder(held.decoder, &bytes, ogg::callbacks_vfs, bytes.size, 1, wave.frames, "noise")) {
        state.SkipWithError("no decoder");
        return;
    }
    for (u32 offset = 0; offset < source->decoded_size(); offset += block)
        ogg::read_data(*source, ogg::decoder_getter::bind<&memory_decoder::get>(&held), offset);
    ogg::close_decoder(held.decoder);

    std::vector<std::unique_ptr<sound_target_ex>> voices;
    sound_target_ex::mix_params params;
    for (u32 c = 0; c < sound_target::output_channels; ++c)
        params.gains[c] = 0.1f * float(c + 1);
    for (u32 v = 0; v < voice_count; ++v) {
        voices.push_back(std::make_unique<sound_target_ex>(v, sound_io{}));
        voices.back()->create_buffers(frames);
        sound_target::stream_params stream;
        stream.source = source;
        stream.start_us = v * 10000;
        stream.length_us = u32(u64(wave.frames) * 1000000 / 44100);
        stream.looped = true;
        stream.exact_start = true;
        voices.back()->start_stream(stream);
        voices.back()->mix(params);
        voices.back()->io_produce_mt(0);
    }
    output_mix mix;
    audio_buffer<8> render;
    if (!mix.create(frames) || !render.create(frames)) {
        state.SkipWithError("no buffers");
        return;
    }
    std::vector<s16> ours_out(frames * 2), peer_out(frames * 2);
    std::vector<float> peer_sum(size_t(frames) * sound_target::output_channels);
    const float* decoded = reinterpret_cast<const float*>(ogg::read_data(*source, {}, 0).data);
    const u32 decoded_floats = block / 4;
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            output_mix::pass pass;
            for (auto& voice : voices)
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
        for (auto& voice : voices)
            voice->io_produce_mt(0);
    }
    state.SetItemsProcessed(s64(state.iterations()) * voice_count * frames);
    state.counters["vs_plain_mix"] = times.ratio();
}

} // namespace

BENCHMARK(mix_32_voices_into_a_block)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
