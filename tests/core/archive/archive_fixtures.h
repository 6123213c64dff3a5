#pragma once
// Helpers of the archive tests: golden byte images, archives written with
// the archive writer, and readers over byte vectors.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "support/log_capture.h"

namespace archive_test {

using support::log_capture;

using bytes = std::vector<u8>;

// Builds a little-endian byte image field by field.
class image {
public:
    image& u8v(u8 value) { return raw(&value, 1); }
    image& u16v(u16 value) { return raw(&value, 2); }
    image& u32v(u32 value) { return raw(&value, 4); }
    image& f32(float value) { return raw(&value, 4); }
    // The text and its NUL.
    image& text(const char* value) { return raw(value, std::strlen(value) + 1); }
    image& chunk(u32 id, u32 size) { return u32v(id).u32v(size); }
    image& raw(const void* data, size_t size)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + size);
        if (size)
            std::memcpy(m_bytes.data() + at, data, size);
        return *this;
    }
    image& append(const bytes& more) { return raw(more.data(), more.size()); }
    const bytes& get() const { return m_bytes; }
    operator const bytes&() const { return m_bytes; }

private:
    bytes m_bytes;
};

inline bytes contents(const vfs::istorage& storage)
{
    return bytes(storage.begin(), storage.begin() + storage.size());
}

// Writes a root archive with the archive writer; the bytes are taken once
// the archive is released.
template <class Save>
bytes write_archive(u8 options, Save save, archive_stable* table = nullptr)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, options, table);
        save(*out);
        EXPECT_FALSE(out->failed());
    }
    return contents(*storage);
}

// A reading archive over a copy of the bytes, exactly as large as they are,
// so that a read past the end is caught by the sanitizers.
class reading {
public:
    explicit reading(const bytes& data, archive_stable* table = nullptr)
        : m_data(new u8[data.size() ? data.size() : 1])
    {
        if (!data.empty())
            std::memcpy(m_data, data.data(), data.size());
        m_reader = new vfs::ireader(m_data, s32(data.size()));
        m_archive = create_u_archive_stream(m_reader, table);
    }
    ~reading()
    {
        m_archive = nullptr;
        m_reader = nullptr;
        delete[] m_data;
    }
    reading(const reading&) = delete;
    reading& operator=(const reading&) = delete;

    u_archive& operator*() const { return *m_archive; }
    u_archive* operator->() const { return m_archive.get(); }

private:
    u8* m_data;
    gtl::intrusive_ptr<vfs::ireader> m_reader;
    u_archive_ptr m_archive;
};


} // namespace archive_test
