#pragma once
// Readers: cursors over byte ranges, and the chunk files most data is kept in.
//
// A chunk file is a flat run of chunks, each {u32 id, u32 size, size bytes}
// (little-endian, no padding); a chunk's bytes are often a chunk file again.
// Models, meshes, skeletons, motions, the string table, the configuration
// and the tagged archive's sections are all stored this way.
//
// reader_base is the cursor: data address, position, size of the range and
// the end offset (for a reader opened on a chunk, the parent's position just
// after that chunk; 0 otherwise). It finds, opens, skips and iterates chunks
// and reads raw values and strings. ireader is the counted reader every
// loader takes (vfs::ropen and friends return one); autofree_reader is the
// ireader that owns its bytes.
//
// The bytes come from outside, so every operation checks chunk headers and
// sizes against the bytes really left: a truncated or oversized chunk is
// logged with a "!" line and reported like a missing one (0, false or null);
// a raw read past the end yields zeros and leaves the position at the end;
// a string without its NUL ends at the end of the range. Nothing here reads
// outside the range or writes past the caller's buffer, and iterating always
// moves forward, so a loop over damaged data ends.
//
// Readers opened on a chunk point into their parent's bytes: they neither own
// them nor keep the parent alive, so the caller keeps the parent until it is
// done with them. They cost one small allocation and copy nothing.
//
// Threads: a reader is used by one thread at a time; its count is atomic, so
// readers can be made on one thread (streaming, task pool) and used on
// another. Interning a string takes the string table's lock.

#include <cstring>

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_string.h"
#include "core/types.h"

namespace vfs {

class ireader;
class autofree_reader;

class reader_base {
public:
    reader_base() = default;
    reader_base(const void* data, s32 size, s32 end_offset = 0)
        : m_data(static_cast<const u8*>(data)), m_size(size), m_end_offset(end_offset)
    {
    }

    const u8* data() const { return m_data; }
    s32 size() const { return m_size; }
    s32 tell() const { return m_position; }
    s32 end_offset() const { return m_end_offset; }
    // Bytes left after the position.
    s32 elapsed() const { return m_size - m_position; }
    bool eof() const { return m_position >= m_size; }
    const u8* pointer() const { return m_data + m_position; }
    // Absolute and relative moves; both stop at the ends of the range.
    void seek(s32 position) { m_position = position < 0 ? 0 : position > m_size ? m_size : position; }
    void advance(s32 bytes) { seek(s32(s64(m_position) + bytes)); }
    // Moves to `at`, which lies in the range or at its end: a cursor that
    // walked the bytes from pointer() on hands its place back.
    void place(const u8* at) { m_position = s32(at - m_data); }

    // ---- raw little-endian values ----
    // Copies `size` bytes and moves past them. When fewer are left, `dst` is
    // zeroed, the position goes to the end and the result is false.
    bool r(void* dst, u32 size)
    {
        if (size == 0)
            return true;
        if (size > u32(elapsed())) {
            memset(dst, 0, size);
            m_position = m_size;
            return false;
        }
        memcpy(dst, pointer(), size);
        m_position += s32(size);
        return true;
    }
    u8 r_u8() { return r_value<u8>(); }
    u16 r_u16() { return r_value<u16>(); }
    u32 r_u32() { return r_value<u32>(); }
    s32 r_s32() { return r_value<s32>(); }
    u64 r_u64() { return r_value<u64>(); }
    float r_float() { return r_value<float>(); }

    // ---- chunks (ids are u32) ----
    // Scans from the start of the range; for the first chunk `id` puts the
    // position at its data and returns its size. 0 when there is none (the
    // position is then at the end).
    u32 chunk_find(u32 id);
    // Finds the chunk; when its size is 1 to `max`, copies it to dst, moves
    // past it and returns true.
    bool chunk_read(u32 id, void* dst, u32 max);
    // A reader over the found chunk's data (end offset just after the chunk);
    // the position stays at the data. Null when missing or empty.
    gtl::intrusive_ptr<ireader> chunk_open(u32 id);
    // Visits every chunk in order: pass null first, then the reader the last
    // call returned. Stores the chunk's id and returns a reader over its data
    // (also for an empty chunk); null after the last chunk. The position is
    // not used.
    gtl::intrusive_ptr<ireader> chunk_open_iterator(u32& id, const reader_base* previous);

    // The "at current position" family reads the header at the position.
    // These three take whatever chunk is there; the id names what the caller
    // expects and is not compared. Damaged data moves the position to the end.
    //
    // Moves past the header; when the chunk is not empty returns a reader
    // over it and moves past it.
    gtl::intrusive_ptr<ireader> chunk_open_at_current_position(u32 id);
    // The same into `out`; returns the chunk's size (0: out untouched).
    u32 chunk_open_at_current_position(u32 id, reader_base& out);
    // Moves past the header and the chunk.
    void chunk_skip_at_current_position(u32 id);

    // The "try" forms take the chunk only when `id` is 0 or equals its id;
    // otherwise they return false or null with the position unchanged.
    //
    // Fills `out` (also for an empty chunk) and moves past the chunk. A chunk
    // larger than the bytes left fails with the position after its header.
    bool chunk_try_open_at_current_position(u32 id, reader_base& out);
    // Moves past the header and stores the chunk's size: the position is at
    // the chunk's data.
    bool chunk_try_open_at_current_position(u32 id, u32& size);
    // Moves past the header; when the chunk is not empty returns a reader
    // over it and moves past it.
    gtl::intrusive_ptr<ireader> chunk_try_open_at_current_position(u32 id);
    // Takes the chunk at the position when it has this id, else scans the
    // range from the start. A chunk that is found and not empty fills `out`
    // and the position moves past it.
    bool chunk_open_try_current(u32 id, reader_base& out);

    // ---- strings ----
    // NUL-terminated texts: each read moves past the text and its NUL; a text
    // that runs to the end of the range without one is logged and taken up
    // to the end.
    //
    // Copies at most max - 1 characters and a NUL; a longer text is cut, and
    // the position still moves past all of it.
    void r_stringz(char* dst, u32 max);
    void r_stringz(str_shared& out, str_shared::str_type type);
    template <u32 N>
    void r_stringz(u_string<N>& out)
    {
        const u32 length = stringz_length();
        out.assign(text_here(length), length);
        skip_stringz(length);
    }
    // Moves past the next NUL, stopping at the end of the range.
    void skip_stringz() { skip_stringz(stringz_length()); }

    // Text lines: the characters from the position up to the first '\n' or
    // '\r' after the first character, or to the end of the range; the
    // position then moves past that line break and every '\n' and '\r'
    // directly after it. The char form copies at most max - 1 characters and
    // a NUL.
    void r_string(char* dst, u32 max);
    template <u32 N>
    void r_string(u_string<N>& out)
    {
        const u32 length = line_length();
        out.assign(text_here(length), length);
        skip_line(length);
    }

protected:
    struct chunk_header {
        u32 id;
        u32 size;
    };

    template <class T>
    T r_value()
    {
        T value;
        r(&value, sizeof(T));
        return value;
    }

    // The header at `offset`: false when fewer than 8 bytes are left there
    // (logged unless none are left at all).
    bool header_at(s32 offset, chunk_header& header) const;
    // True when a chunk of `size` bytes starting at `data_offset` ends inside
    // the range; otherwise logs the damage.
    bool chunk_fits(s32 data_offset, u32 size) const;
    // Offset of the data of the first chunk `id`, -1 when there is none or
    // the chunk run is damaged before it is reached.
    s32 scan(u32 id, u32& size) const;
    // Points `out` at `size` bytes from `data_offset` and moves past them.
    void take_chunk(s32 data_offset, u32 size, reader_base& out);
    // A new reader over `size` bytes from `data_offset`.
    gtl::intrusive_ptr<ireader> new_reader(s32 data_offset, u32 size) const;

    // The text at the position, or "" when it is empty (the range may have
    // no bytes at all).
    const char* text_here(u32 length) const
    {
        return length ? reinterpret_cast<const char*>(pointer()) : "";
    }
    u32 stringz_length() const;
    void skip_stringz(u32 length);
    u32 line_length() const;
    void skip_line(u32 length);

    const u8* m_data = nullptr;
    s32 m_position = 0;
    s32 m_size = 0;
    s32 m_end_offset = 0;
};

// The counted reader. A plain ireader does not own its bytes.
class ireader : public gtl::intrusive_base, public reader_base {
public:
    ireader(const void* data, s32 size, s32 end_offset = 0) : reader_base(data, size, end_offset) {}
    virtual ~ireader() = default;
    // This reader as an autofree_reader, or null.
    virtual autofree_reader* dcast_autofree_reader() { return nullptr; }
};

// A reader that owns its bytes: a main-heap block, freed with the reader's
// last reference. Every whole-file reader is one.
class autofree_reader final : public ireader {
public:
    autofree_reader(void* data, s32 size) : ireader(data, size) {}
    ~autofree_reader() override;
    autofree_reader* dcast_autofree_reader() override { return this; }
};

} // namespace vfs
