/*
 * Turns a compressed sound file into cached blocks of interleaved float samples. open_decoder lets
 * libvorbisfile read through callbacks, over a reader or over memory, and accepts the stream only
 * when it matches the source's record. read_data looks in the cache first; on a miss it claims a
 * line, decode_at moves the decoder to the block's first frame, and decode_into fills the line and
 * pads it with silence. Marking the line as filled comes last, since other threads asking for the
 * same block wait for that mark.
 */
#include "sound/io/ogg_stream.h"

#include <cstring>

#include "core/log/log.h"
#include "sound/io/sound_reader.h"
#include "sound/io/sound_source_ogg.h"

namespace ogg {

// ---- callbacks over a reader -----------------------------------------------

size_t ov_read_func_BIO(void* ptr, size_t size, size_t count, void* source)
{
    sound_reader& reader = *static_cast<sound_reader*>(source);
    if (size == 0)
        return 0;
    // The product is taken in 64 bits and then cut to what is left, rounded down to whole
    // elements. With size 4, count 10 and 30 bytes left, 28 bytes are read and 7 is returned.
    const u64 wanted = u64(size) * count;
    const u32 left = reader.length() - reader.tell();
    const u32 bytes = u32(wanted < left ? wanted : left);
    return reader.read(ptr, u32(bytes - bytes % size)) / size;
}

namespace {

// The position a seek asks for, held within [0, size]; false for an
// unknown origin.
bool sought(ogg_int64_t offset, int whence, u32 position, u32 size, u32& out)
{
    // Signed and 64 bits wide, so that a negative offset can go below zero and be caught by the
    // clamp instead of wrapping.
    s64 at;
    switch (whence) {
    case SEEK_SET:
        at = offset;
        break;
    case SEEK_CUR:
        at = s64(position) + offset;
        break;
    case SEEK_END:
        at = s64(size) + offset;
        break;
    default:
        return false;
    }
    // With a size of 1000 and a position of 900, moving on by 200 gives 1000 and moving back by
    // 950 gives 0. The end itself is allowed: libvorbisfile seeks there and asks for the position
    // to learn the length.
    out = at < 0 ? 0 : at > s64(size) ? size : u32(at);
    return true;
}

} // namespace

int ov_seek_func_BIO(void* source, ogg_int64_t offset, int whence)
{
    sound_reader& reader = *static_cast<sound_reader*>(source);
    u32 at;
    if (sought(offset, whence, reader.tell(), reader.length(), at))
        reader.seek(at);
    return 0;
}

// ov_clear calls this when a decoder closes. The reader is left alone, as it belongs to whoever
// passed it to open_decoder.
int ov_close_func_BIO(void*)
{
    return 0;
}

long ov_tell_func_BIO(void* source)
{
    return long(static_cast<sound_reader*>(source)->tell());
}

// ---- callbacks over memory -------------------------------------------------

size_t ov_read_func_vfs(void* ptr, size_t size, size_t count, void* source)
{
    memory_source& from = *static_cast<memory_source*>(source);
    // Checking the position first keeps the subtraction below from wrapping, and a zero size from
    // dividing by zero. Returning 0 tells the decoder that the data has ended.
    if (size == 0 || from.position >= from.size)
        return 0;
    const size_t elements = std::min<size_t>(from.size - from.position, size * count) / size;
    std::memcpy(ptr, from.data + from.position, elements * size);
    from.position += u32(elements * size);
    return elements;
}

int ov_seek_func_vfs(void* source, ogg_int64_t offset, int whence)
{
    memory_source& from = *static_cast<memory_source*>(source);
    u32 at;
    if (sought(offset, whence, from.position, from.size, at))
        from.position = at;
    return 0;
}

int ov_close_func_vfs(void*)
{
    return 0;
}

long ov_tell_func_vfs(void* source)
{
    return long(static_cast<memory_source*>(source)->position);
}

// ---- errors ----------------------------------------------------------------

bool ov_error(int code)
{
    struct text {
        int code;
        const char* what;
        bool go_on;
    };
    // Only a hole and a bad link let decoding go on, as both concern a part of the stream and not
    // the whole of it.
    static constexpr text texts[] = {
        {OV_FALSE, "Not true, or no data available", false},
        {OV_HOLE,
         "Vorbisfile encoutered missing or corrupt data in the bitstream. Recovery is normally automatic and "
         "this return code is for informational purposes only.",
         true},
        {OV_EREAD, "Read error while fetching compressed data for decode", false},
        {OV_EFAULT, "Internal inconsistency in decode state. Continuing is likely not possible.", false},
        {OV_EIMPL, "Feature not implemented", false},
        {OV_EINVAL,
         "Either an invalid argument, or incompletely initialized argument passed to libvorbisfile call",
         false},
        {OV_ENOTVORBIS, "The given file/data was not recognized as Ogg Vorbis data.", false},
        {OV_EBADHEADER,
         "The file/data is apparently an Ogg Vorbis stream, but contains a corrupted or undecipherable header.",
         false},
        {OV_EVERSION, "The bitstream format revision of the given stream is not supported.", false},
        {OV_EBADLINK,
         "The given link exists in the Vorbis data stream, but is not decipherable due to garbacge or "
         "corruption.",
         true},
        {OV_ENOSEEK, "The given stream is not seekable", false},
    };
    for (const text& each : texts)
        if (each.code == code) {
            rlog("%s", each.what);
            return each.go_on;
        }
    // A code that is not in the table, 0 included, logs nothing and counts as final.
    return false;
}

// ---- the decoder -----------------------------------------------------------

bool open_decoder(decoder& into, void* source, const ov_callbacks& callbacks, u32 end_offset, u32 channels,
                  u32 frames, const char* name)
{
    // A decoder may be opened again for another file; the stream it held is released first.
    close_decoder(into);
    const int opened = ov_open_callbacks(source, &into.file, nullptr, 0, callbacks);
    if (opened < 0) {
        rlog("! sound: '%s' is not an Ogg Vorbis stream", name);
        ov_error(opened);
        return false;
    }
    // Set before the checks below, because close_decoder calls ov_clear only on a decoder marked
    // open.
    into.open = true;
    const vorbis_info* info = ov_info(&into.file, -1);
    const bool supported = channels == 1 || channels == 2;
    if (!info || !supported || u32(info->channels) != channels || u32(info->rate) != sample_rate) {
        rlog("! sound: '%s' is %d channels at %ld Hz, its record %u channels at %u Hz; it plays nothing", name,
             info ? info->channels : 0, info ? info->rate : 0L, channels, sample_rate);
        close_decoder(into);
        return false;
    }
    into.channels = channels;
    into.declared_frames = frames;
    into.end_offset = end_offset;
    // A negative total is an error code. It is kept as 0, which makes decode_at treat every frame
    // as past the end and give silence.
    const ogg_int64_t total = ov_pcm_total(&into.file, -1);
    into.stream_frames = total < 0 ? 0 : total;
    return true;
}

void close_decoder(decoder& open)
{
    if (open.open)
        ov_clear(&open.file);
    open.open = false;
}

u32 decode_into(decoder& from, u8* dst, u32 bytes, const char* name)
{
    // A frame is one 4-byte float per channel. The channel count must be the 1 or 2 that
    // open_decoder stored; a decoder never opened has 0 and would divide by zero here.
    const u32 frame_bytes = from.channels * 4;
    float* out = reinterpret_cast<float*>(dst);
    u32 frames_left = bytes / frame_bytes;
    u32 done = 0;
    while (frames_left > 0) {
        float** pcm = nullptr;
        int link = 0;
        // One call may return fewer frames than asked for, hence the loop. The samples stay in the
        // library's own buffers, one per channel, and must be copied out before the next call.
        const long got = ov_read_float(&from.file, &pcm, int(frames_left < 4096 ? frames_left : 4096), &link);
        if (got == 0)
            break;
        // A chained stream can change its layout from link to link, so the channels are checked
        // after each read. A negative result takes the same way out through the null info.
        const vorbis_info* info = got > 0 ? ov_info(&from.file, link) : nullptr;
        if (!info || u32(info->channels) != from.channels) {
            rlog("%s: error/hole in data (OV_HOLE)", name);
            break;
        }
        const u32 frames = u32(got) < frames_left ? u32(got) : frames_left;
        // Weaves the channels together: in stereo with 100 frames done, frame 2 of the right
        // channel goes to float (100 + 2) * 2 + 1 = 205.
        for (u32 i = 0; i < frames; ++i)
            for (u32 c = 0; c < from.channels; ++c)
                out[(done + i) * from.channels + c] = pcm[c][i];
        done += frames;
        frames_left -= frames;
    }
    const u32 decoded = done * frame_bytes;
    std::memset(dst + decoded, 0, bytes - decoded);
    return decoded;
}

u32 decode_at(decoder& from, u32 frame, u8* dst, u32 bytes, const char* name)
{
    const bool past_stream = s64(frame) >= from.stream_frames;
    // Blocks played in order find the decoder already in place and skip the seek. A frame past the
    // end is never sought, since the library would refuse it.
    if (!past_stream && ov_pcm_tell(&from.file) != s64(frame)) {
        const int moved = ov_pcm_seek(&from.file, frame);
        if (moved != 0) {
            rlog("! sound: '%s' cannot seek to frame %u", name, frame);
            ov_error(moved);
            std::memset(dst, 0, bytes);
            return 0;
        }
    }
    if (past_stream) {
        std::memset(dst, 0, bytes);
        return 0;
    }
    return decode_into(from, dst, bytes, name);
}

// ---- blocks of a source ----------------------------------------------------

block_data read_data(sound_source_ogg& source, const decoder_getter& get_decoder, u32 offset)
{
    sound_cache_L1& cache = source.cache();
    const u32 block_size = cache.block_size();
    const u32 total = source.decoded_size();
    block_data out;
    // Also keeps a cache without a block size from dividing by zero below.
    if (!block_size || offset >= total)
        return out;
    source.CAT_create();
    const u32 block = offset / block_size;
    const u32 within = offset % block_size;
    // With blocks of 65536 bytes and a stream of 100000, offset 70000 falls in block 1 at 4464.
    // The block starts at 65536 and holds 34464 bytes, of which 30000 remain from the offset.
    const u32 start = offset - within;
    const u32 length = total - start < block_size ? total - start : block_size;
    // Only looks, without claiming: a line claimed before a decoder is known to exist would push
    // out another block and might never be filled.
    sound_cache_L1::block_ref line = cache.request(source.cat(), block, false);
    if (!line.data) {
        decoder* from = get_decoder ? get_decoder() : nullptr;
        if (!from || !from->open)
            return out;
        // Another thread may have claimed the block since the first look. This then returns a hit,
        // after waiting for that thread, and nothing is decoded here.
        line = cache.request(source.cat(), block);
        if (!line.data)
            return out;
        if (!line.hit) {
            decode_at(*from, start / 4 / source.channels(), line.data, length, source.file_name().c_str());
            // Needed after a failed decode too, when the line holds silence: without it, later
            // requests for the block would wait forever.
            cache.filled(line.line);
        }
    }
    out.data = line.data + within;
    out.available = length - within;
    return out;
}

} // namespace ogg
