#pragma once
// The voices of the mixing benchmarks: a two-second mono noise burst
// decoded once into a first-level cache, and `count` looped voices over
// it, each started 10 ms after the one before, with eight gains 0.1 to 0.8,
// their queues filled by their producer (refill() fills them again).

#include <memory>
#include <vector>

#include "sound/io/ogg_stream.h"
#include "sound/io/sound_cache_l1.h"
#include "sound/io/sound_source_ogg.h"
#include "sound/sound_file_writer.h"
#include "sound/voice/sound_target.h"

namespace bench {

class looped_voices {
public:
    static constexpr u32 block = 21168;

    // False when the stream could not be decoded.
    bool create(u32 count, u32 frames)
    {
        vfx::sound_wave wave;
        wave.kind = vfx::sound_wave::noise_burst;
        wave.frames = 44100 * 2;
        const vfx::bytes file = vfx::sound_file_bytes(wave);
        source_file_def record;
        record.bits = (u64(1) << 61) | (u64(wave.frames) << 32);
        m_cache.initialize(4096, block);
        source = new sound_source_ogg(str_shared("noise"), record, 0, m_cache);
        // Every block decoded once, so that the voices only read the cache.
        ogg::memory_source bytes{file.data(), 0, u32(file.size())};
        if (!ogg::open_decoder(m_decoder, &bytes, ogg::callbacks_vfs, bytes.size, 1, wave.frames, "noise"))
            return false;
        for (u32 offset = 0; offset < source->decoded_size(); offset += block)
            ogg::read_data(*source, ogg::decoder_getter::bind<&looped_voices::decoder>(this), offset);
        ogg::close_decoder(m_decoder);
        for (u32 c = 0; c < sound_target::output_channels; ++c)
            params.gains[c] = 0.1f * float(c + 1);
        for (u32 v = 0; v < count; ++v) {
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
        }
        refill();
        return true;
    }
    void refill()
    {
        for (auto& voice : voices)
            voice->io_produce_mt(0);
    }
    // The first decoded block: block / 4 floats.
    const float* decoded() const { return reinterpret_cast<const float*>(ogg::read_data(*source, {}, 0).data); }

    gtl::intrusive_ptr<sound_source_ogg> source;
    std::vector<std::unique_ptr<sound_target_ex>> voices;
    sound_target_ex::mix_params params;

private:
    ogg::decoder* decoder() { return &m_decoder; }

    sound_cache_L1 m_cache;
    ogg::decoder m_decoder;
};

} // namespace bench
