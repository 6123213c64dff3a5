// Arbitrary bytes as a level's "level.lmap_pc" delivered in pieces into a
// light map of any size: bytes 0 to 2 give the map's size in bytes (up to
// 16 MiB), bytes 3 and 4 the piece size (1 to 65,536), the rest is the
// file. Every place handed out must continue the previous one and lie
// inside the map.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "uRender/backend/textures/piece_fill.h"
#include "fuzz_target.h"

FUZZ_TARGET(light_map)(const uint8_t* data, size_t size)
{
    if (size < 5 || size > 1 << 20)
        return 0;
    const u32 capacity = u32(data[0]) | u32(data[1]) << 8 | u32(data[2]) << 16;
    const u32 piece = (u32(data[3]) | u32(data[4]) << 8) + 1;
    const size_t file = size - 5;
    textures::piece_fill fill(capacity);
    u32 next = 0;
    for (size_t at = 0; at < file; at += piece) {
        const size_t length = std::min<size_t>(piece, file - at);
        const textures::piece_fill::place place = fill.next(length);
        check(place.offset == next && place.length <= length);
        check(u64(place.offset) + place.length <= capacity);
        next += place.length;
    }
    check(fill.written() == std::min<size_t>(file, capacity));
    check(fill.written() + u64(fill.extra()) == file);
    return 0;
}
