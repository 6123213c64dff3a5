// Arbitrary bytes as a whole ".dds" texture: a header that is accepted must
// describe levels that all lie inside the file; every level of every face
// is copied out as the loader uploads it, from an exact-size copy of the
// input, so a level outside the file is an overrun.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "uRender/backend/textures/dds_file.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

FUZZ_TARGET(dds_file)(const uint8_t* data, size_t size)
{
    if (size > 1 << 22)
        return 0;
    const std::vector<u8> bytes(data, data + size);
    dds::header header;
    const char* error = nullptr;
    if (!dds::read_dds_header(bytes.data(), bytes.size(), header, error)) {
        check(error != nullptr);
        return 0;
    }
    check(header.width >= 1 && header.width <= dds::max_texture_edge);
    check(header.height >= 1 && header.height <= dds::max_texture_edge);
    check(header.format <= 2 && (header.faces == 1 || header.faces == 6));
    std::vector<u8> level;
    u64 at = dds::header_size;
    for (u32 face = 0; face < header.faces; ++face) {
        u32 width = header.width, height = header.height;
        for (u32 i = 0; i < header.levels; ++i) {
            const u64 bytes_of_level = dds::level_size(header.format, width, height);
            level.resize(bytes_of_level);
            if (bytes_of_level)
                std::memcpy(level.data(), bytes.data() + at, bytes_of_level);
            at += bytes_of_level;
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
    }
    check(at == dds::header_size + header.data_size);
    return 0;
}
