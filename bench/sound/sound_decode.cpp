// Decoding a whole demo sound file (the rifle's shot) as a voice does:
// ogg::read_data block by block into the first-level cache, the decoder
// opened over the file in memory; against libvorbisfile's own
// ov_read_float of the same file into a plain interleaved buffer (counter
// "vs_ov_read_float"). The same blocks read again while they are cached
// cost a small part of the first read (counter "cached_over_first", the
// cached read's time over the decoding read's). Each iteration times the
// sides alternately by the thread's processor time (thread_clock.h); the
// counters are the least times' ratios.
#include <benchmark/benchmark.h>

#include <vector>

#include "sound/io/ogg_stream.h"
#include "sound/io/sound_cache_l1.h"
#include "sound/io/sound_source_ogg.h"
#include "sound/sound_file_writer.h"
#include "thread_clock.h"

namespace {

constexpr u32 block = 21168;

struct memory_decoder {
    ogg::decoder decoder;
    ogg::decoder* get() { return &decoder; }
};

void decode_demo_shot(benchmark::State& state)
{
    const std::string name = std::string(vfx::demo_rifle_shot_sound) + "_1";
    const vfx::sound_wave wave = vfx::demo_sound_wave(name);
    const vfx::bytes file = vfx::sound_file_bytes(wave);
    source_file_def record;
    record.bits = (u64(wave.channels) << 61) | (u64(wave.frames) << 32);
    sound_cache_L1 cache;
    cache.initialize(1024, block);
    gtl::intrusive_ptr<sound_source_ogg> source(new sound_source_ogg(str_shared(name.c_str()), record, 0, cache));
    const u32 total = source->decoded_size();
    std::vector<float> plain(total / 4);
    bench::paired_times decoding, cached;
    u64 sum = 0;
    for (auto _ : state) {
        source->disconnect();
        const double ours = bench::thread_time([&] {
            ogg::memory_source bytes{file.data(), 0, u32(file.size())};
            memory_decoder held;
            ogg::open_decoder(held.decoder, &bytes, ogg::callbacks_vfs, bytes.size, wave.channels, wave.frames,
                              name.c_str());
            for (u32 offset = 0; offset < total; offset += block)
                sum += ogg::read_data(*source, ogg::decoder_getter::bind<&memory_decoder::get>(&held), offset)
                           .available;
            ogg::close_decoder(held.decoder);
        });
        const double again = bench::thread_time([&] {
            for (u32 offset = 0; offset < total; offset += block)
                sum += ogg::read_data(*source, {}, offset).available;
        });
        const double peer = bench::thread_time([&] {
            ogg::memory_source bytes{file.data(), 0, u32(file.size())};
            OggVorbis_File decoder;
            if (ov_open_callbacks(&bytes, &decoder, nullptr, 0, ogg::callbacks_vfs) != 0)
                return;
            const int channels = ov_info(&decoder, -1)->channels;
            size_t at = 0;
            for (;;) {
                float** pcm;
                int link;
                const long got = ov_read_float(&decoder, &pcm, 4096, &link);
                if (got <= 0)
                    break;
                for (long i = 0; i < got && at + channels <= plain.size(); ++i)
                    for (int c = 0; c < channels; ++c)
                        plain[at++] = pcm[c][i];
            }
            ov_clear(&decoder);
        });
        benchmark::DoNotOptimize(plain.data());
        decoding.add(ours, peer);
        cached.add(again, ours);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["vs_ov_read_float"] = decoding.ratio();
    state.counters["cached_over_first"] = cached.ratio();
}

} // namespace

BENCHMARK(decode_demo_shot)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
