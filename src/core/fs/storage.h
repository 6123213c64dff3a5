#pragma once
// Growable memory storages: where saves, configuration text, network packets
// and archives are built before they are written out or sent.
//
// vfs::istorage is a counted buffer with a write cursor. Its data
// (storage_data_t, also named storage_base) holds the address of the slot
// that holds the buffer, so the buffer can be replaced while archives keep
// the slot; the cursor; the capacity (usable bytes) and the address it ends
// at, so that a write that fits is one compare and one copy; a recorded size (bytes
// placed by other means, such as a whole file read in by read_direct); and
// the stack of open chunks. Its size is the larger of the cursor's offset and
// the recorded size.
//
// Invariant: the buffer always has 16 bytes beyond the capacity, and the
// cursor never passes the capacity. A storage without a buffer has a
// capacity of -16.
//
// Writes (writer_base_t) append at the cursor. Each checks the capacity
// first and grows the buffer geometrically (3/2, 128-byte granules) when
// needed. When the buffer cannot grow the write is dropped, the storage is
// marked failed (logged once) and stays failed until reset(): callers that
// must know check failed() once at the end, and istorage::write refuses to
// write a failed storage to disk.
//
// Chunks are written through the stack of open chunks: open_chunk appends
// {id, 0} and remembers where the size goes; close_chunk stores there the
// number of bytes written since (never counting the 8-byte header). Chunks
// nest to any depth; the last one opened is the first closed.
//
// Threads: a storage is used by one thread at a time; its count is atomic,
// so a storage built on one thread can be handed to another.

#include <cstring>
#include <type_traits>

#include "core/containers/u_hvector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace vfs {

// Buffers of storages: main heap, tag "storage".
struct xmem_allocator {
    static void* allocate(u32 size);
    static void deallocate(void* block, const char* tag);
};

template <class Allocator>
class storage_data_t {
public:
    // Bytes kept beyond the capacity.
    static constexpr s32 slack = 16;
    // Buffers grow in multiples of this.
    static constexpr s32 granule = 128;

    // Makes room for `need` bytes of capacity, keeping the bytes and the
    // cursor's offset. An exact request takes need + 16 bytes; a growing one
    // grows by 3/2 (then by 11/10, then exactly when memory is short). A
    // failure with `may_fail` changes nothing; without it the storage is
    // marked failed. True when the capacity now covers `need`.
    bool reserve_cold(s32 need, bool exact, bool may_fail);

    u8* begin() const { return *m_slot; }
    s32 offset() const { return s32(m_cursor - *m_slot); }
    s32 capacity() const { return m_capacity; }
    // The larger of the cursor's offset and the recorded size.
    s32 size() const { return offset() > m_size ? offset() : m_size; }
    bool failed() const { return m_failed; }
    u32 open_chunks() const { return m_chunks.size(); }

    // Empties the storage for new writing, keeping the buffer: cursor to the
    // start, recorded size 0, no open chunk, not failed.
    void reset();

protected:
    // The slot's buffer is set up by the owner's constructor, which runs
    // after this one.
    explicit storage_data_t(u8** slot) : m_slot(slot) {}
    storage_data_t(const storage_data_t&) = delete;
    storage_data_t& operator=(const storage_data_t&) = delete;

    // Cold path of a write of `size` bytes that does not fit.
    bool grow_for(u32 size);
    void mark_failed(s64 need);

    u8** m_slot;
    u8* m_cursor = nullptr;
    // The buffer's start plus the capacity; null without a buffer.
    u8* m_end = nullptr;
    s32 m_capacity = -slack;
    s32 m_size = 0;
    // Offsets of the size fields of the open chunks, innermost last.
    u_hvector<u32, 1> m_chunks;
    bool m_failed = false;
};

using storage_base = storage_data_t<xmem_allocator>;

// Copies 1 to 32 bytes with two loads and two stores of the widest size
// that fits (they overlap when `size` is not that size or twice it).
inline void copy_short(u8* dst, const u8* src, u32 size)
{
    auto pair = [&](auto word) {
        constexpr u32 width = sizeof(word);
        decltype(word) head, tail;
        memcpy(&head, src, width);
        memcpy(&tail, src + size - width, width);
        memcpy(dst, &head, width);
        memcpy(dst + size - width, &tail, width);
    };
    struct u128 {
        u64 half[2];
    };
    if (size >= 16)
        pair(u128{});
    else if (size >= 8)
        pair(u64{});
    else if (size >= 4)
        pair(u32{});
    else if (size >= 2)
        pair(u16{});
    else
        *dst = *src;
}

// The writing operations over a storage's data.
template <class Base>
class writer_base_t : public Base {
public:
    using Base::Base;

    void w(const void* data, u32 size)
    {
        if (size == 0)
            return;
        if (size > size_t(this->m_end - this->m_cursor) && !this->grow_for(size)) [[unlikely]]
            return;
        memcpy(this->m_cursor, data, size);
        this->m_cursor += size;
    }
    // A value of a fixed size, stored as its own type (a packed member may
    // lie at any address): it goes from its registers straight into the
    // buffer, where a byte copy of a vector of floats first builds it on the
    // stack and copies it from there.
    template <class T>
    void w_fixed(const T& value)
    {
        if constexpr (std::is_array_v<T>) {
            w(value, sizeof(T));
        } else {
            struct [[gnu::packed]] at_any_address {
                T value;
            };
            if (sizeof(T) > size_t(this->m_end - this->m_cursor) && !this->grow_for(sizeof(T))) [[unlikely]]
                return;
            reinterpret_cast<at_any_address*>(this->m_cursor)->value = value;
            this->m_cursor += sizeof(T);
        }
    }
    void w_u8(u8 value) { w(&value, sizeof(value)); }
    void w_u16(u16 value) { w(&value, sizeof(value)); }
    void w_u32(u32 value) { w(&value, sizeof(value)); }
    void w_s32(s32 value) { w(&value, sizeof(value)); }
    void w_u64(u64 value) { w(&value, sizeof(value)); }
    void w_float(float value) { w(&value, sizeof(value)); }

    // The text and its NUL; a null text writes only the NUL.
    void w_stringz(const char* text)
    {
        if (!text)
            text = "";
        w(text, u32(strlen(text)) + 1);
    }
    // The text (nothing for a null or empty handle) and a NUL.
    void w_stringz(const str_shared& text) { w_short(text.c_str(), text.size() + 1); }
    // Names are short: up to 32 bytes are copied inline, in two overlapping
    // moves, rather than by a call.
    void w_short(const void* data, u32 size)
    {
        if (size > 32 || size > size_t(this->m_end - this->m_cursor)) [[unlikely]] {
            w(data, size);
            return;
        }
        copy_short(this->m_cursor, static_cast<const u8*>(data), size);
        this->m_cursor += size;
    }

    // The write window of a record writer (archive_record.h), which keeps
    // the cursor and the end of the room in registers while it stores a
    // record's fields and hands the cursor back with place_cursor. The
    // cursor placed lies between the buffer's start and room_end().
    u8* cursor() const { return this->m_cursor; }
    u8* room_end() const { return this->m_end; }
    void place_cursor(u8* at) { this->m_cursor = at; }
    // Room for `size` more bytes at the cursor, growing the buffer when
    // needed; false when it cannot grow (the storage is then failed).
    bool make_room(u32 size) { return size <= size_t(this->m_end - this->m_cursor) || this->grow_for(size); }

    // Appends the header {id, 0} and opens the chunk.
    void open_chunk(u32 id);
    // Closes the innermost open chunk: its size becomes the bytes written
    // since its header. The cursor stays where it is.
    void close_chunk();
};

class istorage final : public gtl::intrusive_base, public writer_base_t<storage_base> {
public:
    // An empty storage; the buffer comes with the first write.
    istorage();
    // Takes a main-heap block holding `size` bytes of data and at least 16
    // more: the size and capacity are `size`, the cursor is at the start.
    istorage(u8* buffer, s32 size);
    ~istorage();

    // Formats and appends the text without its NUL (nothing for an empty
    // result); texts of any length.
    void w_printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Writes the storage's bytes (its size, from the start) to the user-folder
    // file `name` (vfs::wopen_safe). True only when the whole file was
    // written; a failed storage is not written.
    bool write(const char* name, bool crc) const;

private:
    u8* m_buffer = nullptr;
};

} // namespace vfs
