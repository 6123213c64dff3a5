#pragma once
// A file that arrives in pieces (vfs::rbuffered on a streaming thread),
// laid into a destination of a fixed size: each piece continues where the
// last one ended, and the bytes past the end are counted, never written.
// The light-map and colour-grade streamers read their files through it.
// One thread at a time.

#include <cstring>

#include "core/types.h"

namespace textures {

class piece_fill {
public:
    struct place {
        u32 offset;  // where the piece's first byte goes
        u32 length;  // how many of its bytes fit
    };

    explicit piece_fill(u32 capacity) : m_capacity(capacity) {}

    // Where a piece of `length` bytes goes, counting what does not fit.
    place next(unsigned long length)
    {
        const u32 room = m_capacity - m_written;
        const u32 taken = length < room ? u32(length) : room;
        const place at{m_written, taken};
        m_written += taken;
        const unsigned long rest = length - taken;
        const u32 headroom = 0xFFFFFFFFu - m_extra;
        m_extra += rest < headroom ? u32(rest) : headroom;
        return at;
    }
    // Copies the piece's bytes that fit into `destination` (capacity bytes).
    void copy(u8* destination, const void* piece, unsigned long length)
    {
        const place at = next(length);
        if (at.length)
            std::memcpy(destination + at.offset, piece, at.length);
    }

    u32 capacity() const { return m_capacity; }
    u32 written() const { return m_written; }
    // Bytes past the capacity (saturates at 4 GiB).
    u32 extra() const { return m_extra; }
    bool whole() const { return m_written == m_capacity; }

private:
    u32 m_capacity;
    u32 m_written = 0;
    u32 m_extra = 0;
};

} // namespace textures
