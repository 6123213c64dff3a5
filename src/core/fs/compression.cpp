#include "core/fs/compression.h"

#include <array>

namespace compression {

namespace {

// Built at compile time, so no thread can see it half filled.
constexpr std::array<u32, 256> make_crc_table()
{
    std::array<u32, 256> table{};
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<u32, 256> crc_table = make_crc_table();

} // namespace

u32 crc32_inc(const void* data, size_t size, u32 state)
{
    const u8* bytes = static_cast<const u8*>(data);
    for (size_t i = 0; i < size; ++i)
        state = (state >> 8) ^ crc_table[(state ^ bytes[i]) & 0xFFu];
    return state;
}

} // namespace compression
