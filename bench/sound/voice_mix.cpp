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

#include <memory>
#include <vector>

#include "sound/io/ogg_stream.h"
#include "sound/io/sound_cache_l1.h"
#include "sound/io/sound_source_ogg.h"
#include "sound/sound_file_writer.h"
#include "sound/voice/sound_target.h"
#include "thread_clock.h"

namespace {

constexpr u32 voice_count = 32;
constexpr u32 frames = 512;
constexpr u32 block = 21168;

struct memory_decoder {
    ogg::decoder decoder;
    ogg::decoder* get() { return &decoder; }
};

void mix_32_mono_voices(benchmark::State& state)
{
    vfx::sound_wave wave;
    wave.kind = vfx::sound_wave::noise_burst;
    wave.frames = 44100 * 2;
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
    std::vector<float> peer_out(size_t(voice_count) * frames * sound_target::output_channels);
    const float* decoded = reinterpret_cast<const float*>(ogg::read_data(*source, {}, 0).data);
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
        for (auto& voice : voices)
            voice->io_produce_mt(0);
    }
    state.SetItemsProcessed(s64(state.iterations()) * voice_count * frames);
    state.counters["vs_plain_gains"] = times.ratio();
}

} // namespace

BENCHMARK(mix_32_mono_voices)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
