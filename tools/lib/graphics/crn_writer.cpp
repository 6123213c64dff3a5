/*
 * Packs DXT texture levels into a crunch file in two passes: blocks first become palette indices
 * and level streams, then header, palettes, level table and streams are laid out. The levels share
 * one set of palettes that grows while they are coded, so its counts are final only after the last
 * level. crn_slot_file cuts a slot's bytes into levels for crn_file. An empty result means the
 * input was rejected.
 */
#include "graphics/crn_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace vfx {

namespace {

using bytes = std::vector<u8>;

constexpr u32 magic = 0x6E726376;  // "vcrn"
constexpr u32 header_size = 40;

// Appends the low `size` bytes of value, lowest first, whatever the host's byte order; higher bits
// are dropped. put(out, 0x1234, 2) appends 34 12 in hex.
void put(bytes& out, u64 value, u32 size)
{
    for (u32 i = 0; i < size; ++i)
        out.push_back(u8(value >> (8 * i)));
}

void put_varint(bytes& out, u32 value)
{
    // Seven bits go out per byte, and a set top bit says more follow: 300 becomes AC 02 in hex,
    // while 0 still takes one byte.
    while (value >= 0x80) {
        out.push_back(u8(value | 0x80));
        value >>= 7;
    }
    out.push_back(u8(value));
}

u32 zigzag(u32 from, u32 to)
{
    // The subtraction wraps, so a step back reads as a negative s32, and folding the sign into bit
    // 0 keeps small steps short: 3 to 5 gives 4, 5 to 3 gives 3.
    const u32 delta = to - from;
    return (delta << 1) ^ u32(s32(delta) >> 31);
}

u64 value_at(const u8* data, u32 size)
{
    // Starts at 0 because the copy fills just `size` of the eight bytes; leftover bits would make
    // equal parts look distinct to the palette.
    u64 value = 0;
    std::memcpy(&value, data, size);
    return value;
}

using block_indices = std::array<u32, 4>;

// The distinct values of one block part, in order of first appearance.
class palette {
public:
    explicit palette(u32 entry_bytes) : m_entry_bytes(entry_bytes) {}

    u32 index_of(u64 value)
    {
        // emplace leaves a known value's entry alone, so values A, B, A get indices 0, 1, 0.
        auto [at, added] = m_index.emplace(value, u32(m_values.size()));
        if (added)
            m_values.push_back(value);
        return at->second;
    }
    u32 count() const { return u32(m_values.size()); }
    void write(bytes& out) const
    {
        for (u64 value : m_values)
            put(out, value, m_entry_bytes);
    }

private:
    u32 m_entry_bytes;
    std::map<u64, u32> m_index;
    std::vector<u64> m_values;
};

// The four palettes and the block parts they take, in stream order.
struct palettes {
    palette colour_ends{4}, colour_sels{4}, alpha_ends{2}, alpha_sels{6};

    // The palette indices of a block, in stream order (DXT1 uses the
    // first two).
    block_indices indices(const u8* block, bool alpha)
    {
        // DXT1 leaves the last two indices 0, so level_stream can compare whole arrays for both
        // formats.
        block_indices out{};
        u32 part = 0;
        if (alpha) {
            out[part++] = alpha_ends.index_of(value_at(block, 2));
            out[part++] = alpha_sels.index_of(value_at(block + 2, 6));
            block += 8;
        }
        out[part++] = colour_ends.index_of(value_at(block, 4));
        out[part] = colour_sels.index_of(value_at(block + 4, 4));
        return out;
    }
};

u32 edge_at(u32 edge, u32 level) { return edge >> level ? edge >> level : 1; }

// Runs of equal blocks and groups of new ones.
bytes level_stream(const bytes& level, bool alpha, palettes& table)
{
    const u32 block_bytes = alpha ? 16 : 8;
    const u32 count = u32(level.size() / block_bytes);
    std::vector<block_indices> blocks;
    for (u32 i = 0; i < count; ++i)
        blocks.push_back(table.indices(level.data() + size_t(i) * block_bytes, alpha));

    bytes out;
    const u32 parts = alpha ? 4 : 2;
    // Starts at zeros per level, so a first block with all indices 0 counts as a repeat; three
    // such blocks become the single byte 4.
    block_indices previous{};
    for (u32 i = 0; i < count;) {
        u32 run = 0;
        while (i + run < count && blocks[i + run] == previous)
            ++run;
        if (run) {
            put_varint(out, (run - 1) << 1);
            i += run;
            continue;
        }
        u32 fresh = 1;
        while (i + fresh < count && blocks[i + fresh] != blocks[i + fresh - 1])
            ++fresh;
        put_varint(out, ((fresh - 1) << 1) | 1);
        for (u32 k = 0; k < fresh; ++k, ++i) {
            for (u32 p = 0; p < parts; ++p)
                put_varint(out, zigzag(previous[p], blocks[i][p]));
            previous = blocks[i];
        }
    }
    return out;
}

} // namespace

bytes crn_file(u32 format, u32 width, u32 height, const std::vector<bytes>& levels)
{
    const bool alpha = format == 1;
    const u32 block_bytes = alpha ? 16 : 8;
    if (format > 1 || levels.empty() || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return {};
    palettes table;
    std::vector<bytes> streams;
    for (u32 i = 0; i < levels.size(); ++i) {
        const u64 blocks = u64((edge_at(width, i) + 3) / 4) * ((edge_at(height, i) + 3) / 4);
        if (levels[i].size() != blocks * block_bytes)
            return {};
        streams.push_back(level_stream(levels[i], alpha, table));
    }

    bytes out;
    put(out, magic, 4);
    put(out, header_size, 2);
    put(out, 1, 2);
    put(out, 0, 4);  // the file size, set at the end
    put(out, width, 2);
    put(out, height, 2);
    put(out, levels.size(), 1);
    put(out, format, 1);
    put(out, 0, 2);
    put(out, table.colour_ends.count(), 4);
    put(out, table.colour_sels.count(), 4);
    put(out, table.alpha_ends.count(), 4);
    put(out, table.alpha_sels.count(), 4);
    put(out, 0, 4);
    table.colour_ends.write(out);
    table.colour_sels.write(out);
    table.alpha_ends.write(out);
    table.alpha_sels.write(out);

    // Streams start right after the table's 8 bytes per level: with one DXT1 level of one block,
    // the palettes end at 48 and the stream starts at 56.
    u64 offset = out.size() + streams.size() * 8;
    for (const bytes& stream : streams) {
        put(out, offset, 4);
        put(out, stream.size(), 4);
        offset += stream.size();
    }
    for (const bytes& stream : streams)
        out.insert(out.end(), stream.begin(), stream.end());
    const u32 size = u32(out.size());
    std::memcpy(out.data() + 8, &size, 4);
    return out;
}

bytes crn_slot_file(const bytes& slot, u32 size, bool alpha)
{
    const u32 levels = size == 512 ? 10 : 1;
    if (size != 512 && size != 1024 && size != 2048)
        return {};
    std::vector<bytes> split;
    size_t at = 0;
    for (u32 i = 0; i < levels; ++i) {
        // Levels of 2 and 1 texels still fill a 4 x 4 block, so they take 8 bytes in DXT1 and 16
        // in DXT5.
        const u32 edge = std::max(size >> i, 4u);
        const size_t length = size_t(edge) * edge / (alpha ? 1 : 2);
        if (at + length > slot.size())
            return {};
        split.emplace_back(slot.begin() + at, slot.begin() + at + length);
        at += length;
    }
    if (at != slot.size())
        return {};
    return crn_file(alpha ? 1 : 0, size, size, split);
}

} // namespace vfx
