/*
 * Writes land in a growing byte vector at a movable position, so a caller can seek back over
 * earlier bytes and then take the whole result from out.
 */
#pragma once
// An in-memory writer for the binary collection stream's output side,
// shared by the collection tests.

#include <cstring>
#include <vector>

#include "core/fs/os_file.h"

class bytes_writer final : public vfs::iwriter {
public:
    bool valid() const override { return true; }
    bool seek(u32 offset) override
    {
        m_position = offset;
        return true;
    }
    u32 tell() override { return m_position; }
    bool w(const void* data, u32 size) override
    {
        if (refuse)
            return false;
        // Grows just past the end, so a write after seeking back keeps the bytes behind it.
        if (m_position + size > out.size())
            out.resize(m_position + size);
        std::memcpy(out.data() + m_position, data, size);
        m_position += size;
        return true;
    }
    bool close() override { return true; }

    std::vector<u8> out;
    bool refuse = false;

private:
    u32 m_position = 0;
};
