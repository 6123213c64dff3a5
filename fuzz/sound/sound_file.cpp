// A ".vba" sound file decoded block by block into the first-level cache
// against the file record given with it: the input is the record's 64 bits
// (little-endian, as "sounds.bin" packs them) and then the file. The
// decoder opens only a stream that matches the record; every block handed
// out lies within the record's decoded length and within its cache line.
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "sound/io/ogg_stream.h"
#include "sound/io/sound_cache_l1.h"
#include "sound/io/sound_source_ogg.h"
#include "fuzz_target.h"

namespace {

constexpr u32 block_size = 21168;
// Five seconds of stereo at most, so that one input stays quick.
constexpr u32 max_frames = 5 * 44100;

sound_cache_L1& cache()
{
    static sound_cache_L1* const lines = [] {
        sound_cache_L1* made = new sound_cache_L1;
        made->initialize(256, block_size);
        return made;
    }();
    return *lines;
}

struct held_decoder {
    ogg::decoder decoder;
    ogg::decoder* get() { return &decoder; }
};

} // namespace

FUZZ_TARGET(sound_file)(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    source_file_def record;
    std::memcpy(&record.bits, data, 8);
    if (record.frames() > max_frames)
        record.bits = (record.bits & ~(u64(source_file_def::max_frames) << 32)) | (u64(max_frames) << 32);
    ogg::memory_source file{data + 8, 0, u32(size - 8)};
    held_decoder held;
    if (!ogg::open_decoder(held.decoder, &file, ogg::callbacks_vfs, file.size, record.channels(), record.frames(),
                           "fuzz"))
        return 0;
    check(held.decoder.channels == 1 || held.decoder.channels == 2);
    {
        sound_source_ogg source(str_shared("fuzz"), record, 0, cache());
        const u32 total = source.decoded_size();
        const ogg::decoder_getter getter = ogg::decoder_getter::bind<&held_decoder::get>(&held);
        for (u32 offset = 0; offset < total; offset += block_size) {
            const ogg::block_data got = ogg::read_data(source, getter, offset);
            check(got.data != nullptr);
            check(got.available <= block_size && got.available <= total - offset);
        }
        // A cached block again, from its middle.
        if (total > 100) {
            const ogg::block_data again = ogg::read_data(source, ogg::decoder_getter(), 100);
            check(!again.data || again.available == (total < block_size ? total : block_size) - 100);
        }
    }
    ogg::close_decoder(held.decoder);
    return 0;
}
