#pragma once
// A tagged archive over arbitrary bytes for the targets of readers that
// take an archive: the bytes are copied to an allocation of exactly their
// size, so that any overrun lands outside it. `archive` is null when the
// bytes hold no archive.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"

struct archive_input {
    archive_input(const uint8_t* data, size_t size)
        : bytes(data, data + size),
          archive(create_u_archive_stream(
              gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())))))
    {
    }

    std::vector<u8> bytes;
    u_archive_ptr archive;
};
