#pragma once
// chunk_cursor: sticky-failure reads over a chunk of a model or level file.
//
// Every read checks what is left of the chunk: a value that does not fit, a
// string without its terminator or a count that could not be stored in the
// bytes left sets `failed` and yields zeros or an empty text, so a loader
// reads a whole record and tests `failed` once. Shared by the model kinds
// and the level loaders of this folder.
//
// Threads: one cursor per reader, on the reader's thread.

#include <cstring>

#include "core/fs/reader.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace urender {

class chunk_cursor {
public:
    explicit chunk_cursor(vfs::reader_base& reader) : m_reader(reader) {}

    bool failed = false;

    u8 r_u8() { return value<u8>(); }
    u16 r_u16() { return value<u16>(); }
    u32 r_u32() { return value<u32>(); }

    // A NUL-terminated text cut to max - 1 characters; "" and `failed` when
    // the chunk has no terminator left.
    void r_stringz(char* dst, u32 max)
    {
        if (!terminated()) {
            fail();
            dst[0] = 0;
            return;
        }
        m_reader.r_stringz(dst, max);
    }
    // The same, interned ("" gives the interned empty string).
    str_shared r_stringz()
    {
        if (!terminated()) {
            fail();
            return str_shared("");
        }
        str_shared text;
        m_reader.r_stringz(text, 0);
        return text;
    }

    // True when `count` records of at least `least` bytes each can still be
    // in the chunk; else `failed`.
    bool fits(u32 count, u32 least)
    {
        if (u64(count) * least > u64(m_reader.elapsed()))
            fail();
        return !failed;
    }
    // `bytes` raw bytes at the position, moved past; null and `failed` when
    // fewer are left.
    const u8* take(u64 bytes)
    {
        if (failed || bytes > u64(m_reader.elapsed())) {
            fail();
            return nullptr;
        }
        const u8* at = m_reader.pointer();
        m_reader.advance(s32(bytes));
        return at;
    }

private:
    template <class T>
    T value()
    {
        T out{};
        if (!m_reader.r(&out, sizeof(T)))
            fail();
        return out;
    }
    bool terminated() const
    {
        return !failed && m_reader.elapsed() > 0 && std::memchr(m_reader.pointer(), 0, size_t(m_reader.elapsed()));
    }
    void fail()
    {
        failed = true;
        m_reader.seek(m_reader.size());
    }

    vfs::reader_base& m_reader;
};

} // namespace urender
