#pragma once
// The Ogg Vorbis glue over libvorbisfile: the reader callbacks the decoder
// reads through, the decoder opened against a source's file record, and
// read_data, which hands out a block of a source's decoded stream from the
// first-level cache, decoding it first when it is not cached.
//
// The file record ("sounds.bin") says how long the decoded stream is and
// how many channels it has; the caches and the voices size everything by
// it. The decoder is therefore opened only over a stream that has the
// record's channels (1 or 2) at 44,100 Hz, and never decodes past the
// record's length: a stream that is shorter ends early, the rest of its
// last block silence. A decode error ends the block being decoded (logged
// "%s: error/hole in data (OV_HOLE)"); the rest of that block is silence
// too, so a cached block never holds stale data.
//
// Threads: a decoder and its reader are used by one I/O task at a time;
// read_data runs on the I/O threads (and wherever a caller owns the
// decoder) and takes the first-level cache's locks.

// The library's own static callback sets would be unused copies in every
// file that includes this one.
#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS
#endif
#include <vorbis/vorbisfile.h>

#include "core/threading/fastdelegate.h"
#include "core/types.h"

class sound_reader;
class sound_source_ogg;

namespace ogg {

inline constexpr u32 sample_rate = 44100;

// Over a sound_reader (the data source is the reader).
size_t ov_read_func_BIO(void* ptr, size_t size, size_t count, void* source);
int ov_seek_func_BIO(void* source, ogg_int64_t offset, int whence);
int ov_close_func_BIO(void* source);
long ov_tell_func_BIO(void* source);
inline constexpr ov_callbacks callbacks_BIO = {ov_read_func_BIO, ov_seek_func_BIO, ov_close_func_BIO,
                                               ov_tell_func_BIO};

// Over bytes in memory (the data source is a memory_source).
struct memory_source {
    const u8* data = nullptr;
    u32 position = 0;
    u32 size = 0;
};
size_t ov_read_func_vfs(void* ptr, size_t size, size_t count, void* source);
int ov_seek_func_vfs(void* source, ogg_int64_t offset, int whence);
int ov_close_func_vfs(void* source);
long ov_tell_func_vfs(void* source);
inline constexpr ov_callbacks callbacks_vfs = {ov_read_func_vfs, ov_seek_func_vfs, ov_close_func_vfs,
                                               ov_tell_func_vfs};

// Logs the text of a libvorbisfile error code; true when decoding may go
// on after it.
bool ov_error(int code);

// A decoder over one sound file, with what its record declares.
struct decoder {
    OggVorbis_File file{};
    bool open = false;
    u32 channels = 0;
    // The record's length in frames, and the data source's length in bytes.
    u32 declared_frames = 0;
    u32 end_offset = 0;
    // The stream's own length in frames (at most the declared one counts).
    s64 stream_frames = 0;
};

// Opens the decoder over `source` (the reader or memory of the file,
// `end_offset` bytes long) for a record of `channels` and `frames`. False,
// with one "!" line naming `name`, when the data is not Ogg Vorbis or its
// channels or rate differ from the record's; the decoder is then closed.
bool open_decoder(decoder& into, void* source, const ov_callbacks& callbacks, u32 end_offset, u32 channels,
                  u32 frames, const char* name);
void close_decoder(decoder& open);

// Decodes from the decoder's position into `bytes` bytes of interleaved
// floats at dst (a whole number of frames): until the block is full, the
// stream ends or an error (logged with `name`). The rest of the block is
// zeroed; returns the bytes decoded.
u32 decode_into(decoder& from, u8* dst, u32 bytes, const char* name);
// decode_into from the frame `frame` on (the decoder is moved there when
// it stands elsewhere).
u32 decode_at(decoder& from, u32 frame, u8* dst, u32 bytes, const char* name);

using decoder_getter = fastdelegate::FastDelegate<decoder*()>;

// A piece of a source's decoded stream in the first-level cache.
struct block_data {
    const u8* data = nullptr;
    u32 available = 0;
};

// The decoded bytes at `offset` of the source's stream, within its block:
// from the cache when the block is cached, otherwise decoded into a cache
// line through the decoder that `get_decoder` gives (none: nothing).
block_data read_data(sound_source_ogg& source, const decoder_getter& get_decoder, u32 offset);

} // namespace ogg
