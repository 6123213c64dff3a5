#pragma once
// A saved game in memory, and the LZ4 packing of its parts.
//
// A save_data holds three byte parts: "header" (the save prefix and the
// level's own chunks), "dynamic" and "active" (every object's data). It is
// empty, raw (plain bytes) or packed (LZ4). While raw, the dynamic and
// active parts are not assembled: they are the concatenation of the task
// results' storages, in vector order, which compress_save streams through
// one 192 KiB buffer into the packed parts.
//
// Packed layout: the header is one LZ4 packet; the dynamic and the active
// part are each one LZ4 stream (compression.h) whose first block holds up
// to 196,608 bytes and every later block up to 131,072, each block packed
// with the 64 KiB of input before it as its dictionary.
//
// Packed parts come from files: decompress checks every packet against the
// bytes there and each part's result against its recorded raw size, and
// refuses a raw size that its packed bytes could not give before it
// allocates anything. A failure logs "!" and leaves the part it could not
// unpack empty.
//
// Threads: one thread at a time uses a record (the saving code hands it
// from the secondary thread to a streaming thread and back).

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

namespace vfs {
class istorage;
class ireader;
} // namespace vfs

// What one job of the level's parallel save produced: the objects' dynamic
// data and active data. Either storage may be null or empty.
struct task_result {
    gtl::intrusive_ptr<vfs::istorage> dynamic;
    gtl::intrusive_ptr<vfs::istorage> active;
};

struct save_data {
    enum e_state : s32 { state_empty = 0, state_raw = 1, state_packed = 2 };

    // Bytes of the file's preamble in front of the packed parts.
    static constexpr u32 preamble_size = 40;

    save_data();
    ~save_data();
    save_data(const save_data&) = delete;
    save_data& operator=(const save_data&) = delete;

    // State empty: the part storages and task results released, sizes 0.
    void clear();

    // Packs a raw record (state 1; anything else is refused with "!P" and
    // false): the header storage becomes one packet of it; the task
    // results' dynamic and active storages become one stream each, and are
    // released. State 2. False, with a "!" line, when memory runs out; the
    // record is then empty.
    bool compress_save();

    // Unpacks in place every part whose raw size is not 0; state 1. False
    // ("!") when a part does not unpack to exactly its raw size; the parts
    // already unpacked stay, the failed one is left empty.
    bool decompress();
    // Clears this record and unpacks the three parts of the packed `other`
    // into it; state 1 on success, empty on failure.
    bool decompress(const save_data& other);
    // One part of the packed `other` into this record's part, its raw size
    // copied; state 1. False ("!") when it does not unpack.
    bool decompress_header(const save_data& other);
    bool decompress_dynamic(const save_data& other);
    bool decompress_active(const save_data& other);

    // The exact size of the file save_save_bin writes for this record: the
    // preamble plus the three packed parts.
    u32 filesize() const;

    s32 state = state_empty;
    gtl::intrusive_ptr<vfs::istorage> header;
    u32 header_size = 0;
    gtl::intrusive_ptr<vfs::istorage> dynamic;
    u32 dynamic_size = 0;
    gtl::intrusive_ptr<vfs::istorage> active;
    u32 active_size = 0;
    // While raw: the level save's jobs, in the order their data is saved.
    u_vector16<task_result> task_results;
};

namespace save_pack {

// Input block of the first packet of a stream; later packets take this
// minus the 64 KiB of history kept at the buffer's start.
inline constexpr u32 first_block_size = 0x30000;
inline constexpr u32 next_block_size = 0x20000;
// Room made in each streamed part before packing.
inline constexpr u32 stream_reserve = 0x80000;

// Packs `size` bytes into one LZ4 packet; `out` becomes a new storage that
// holds only the packet. Returns `size`; 0 when memory runs out ("!", `out`
// untouched).
u32 compress(const void* data, u32 size, gtl::intrusive_ptr<vfs::istorage>& out);

// Unpacks `packed_size` bytes at `data` into exactly `raw_size` bytes: one
// packet (`stream` false) or a run of packets with history. `out` becomes
// a new storage of exactly the raw bytes, its cursor after them.
// False, logged with `part` and `out` untouched, when the raw size is more
// than the packed bytes can give, memory runs out, a packet is damaged or
// the packets do not give exactly `raw_size` bytes.
bool decompress(const void* data, u32 packed_size, gtl::intrusive_ptr<vfs::istorage>& out, u32 raw_size,
                bool stream, const char* part);

// Packs the bytes of `count` storages, found `stride` bytes apart from
// `first` (null and empty ones contribute nothing), as one LZ4 stream
// appended to `out` (made when null): a counting pass sizes `out`, a
// writing pass fills it, so appending never reallocates. `raw_size`
// becomes the total input. False ("!") when memory runs out; `out` is then
// emptied.
bool compress_array(const gtl::intrusive_ptr<vfs::istorage>* first, u32 stride, u32 count,
                    gtl::intrusive_ptr<vfs::istorage>& out, u32& raw_size);

// `out` becomes a new storage of exactly the next `size` bytes of `in`, its
// cursor at its start; `in` moves past them. The caller has checked that
// `in` holds them (a size at most INT32_MAX). False ("!", `out` untouched)
// when memory runs out.
bool load_data_part(vfs::ireader& in, u32 size, gtl::intrusive_ptr<vfs::istorage>& out);

} // namespace save_pack
