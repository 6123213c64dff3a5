// Arbitrary bytes as a ".cc" colour-grade table delivered in pieces, as the
// streaming thread reads it: bytes 0 and 1 give the piece size (1 to
// 65,536), the rest is the file. The table (an exact-size allocation) gets
// the file's first bytes and nothing past its end; the rest is counted.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "uRender/backend/textures/piece_fill.h"
#include "uRender/backend/textures/texture_server.h"
#include "fuzz_target.h"

FUZZ_TARGET(colour_grade)(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    const u32 piece = (u32(data[0]) | u32(data[1]) << 8) + 1;
    const std::vector<u8> file(data + 2, data + size);
    constexpr u32 capacity = textures::server::colorgrade_bytes;
    const std::unique_ptr<u8[]> table(new u8[capacity]);
    textures::piece_fill fill(capacity);
    for (size_t at = 0; at < file.size(); at += piece)
        fill.copy(table.get(), file.data() + at, std::min<size_t>(piece, file.size() - at));
    const u32 kept = u32(std::min<size_t>(file.size(), capacity));
    check(fill.written() == kept);
    check(fill.extra() == file.size() - kept);
    check(fill.whole() == (file.size() >= capacity));
    check(kept == 0 || std::memcmp(table.get(), file.data(), kept) == 0);
    return 0;
}
