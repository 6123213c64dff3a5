/*
 * Expands crunch texture files into DXT1 or DXT5 blocks by copying palette entries chosen through
 * running indices. An unpacker first validates the header, palettes and level table in begin(),
 * which records pointers into the caller's bytes; those bytes must stay in place until the last
 * unpack_level() call. Each level is then decoded from its own varint stream, starting from zero
 * indices, so levels can be unpacked in any order. A failed begin() leaves the information with
 * zero levels, and unpack_level() then refuses every level.
 */
#include "uRender/backend/textures/crn/crn_decoder.h"

#include <cstring>

namespace crn {

namespace {

enum palette_index : u32 { colour_endpoints, colour_selectors, alpha_endpoints, alpha_selectors };

// Copies through memcpy because file offsets need not be aligned for T. The caller has to check
// the range first.
template <class T>
T value_at(const u8* data, u32 offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

// Callers keep level below the level count, at most 15, so the shift stays defined. An edge of 4
// at level 3 shifts to 0 and counts as 1.
u32 edge_at(u32 edge, u32 level) { return edge >> level ? edge >> level : 1; }

// A level stream: varints read with a check of every byte against its end.
class stream {
public:
    stream(const u8* data, u32 size) : m_at(data), m_end(data + size) {}

    bool varint(u32& out)
    {
        out = 0;
        // Seven bits per byte, lowest first: the bytes 0xAC 0x02 give 44 + (2 << 7) = 300.
        for (u32 shift = 0; shift < 35; shift += 7) {
            if (m_at == m_end)
                return false;
            const u8 byte = *m_at++;
            // The fifth byte can only supply bits 28 to 31. A continuation bit there also exceeds
            // 0x0F, so no sixth byte is ever read.
            if (shift == 28 && byte > 0x0F)
                return false;  // more than 32 bits
            out |= u32(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }
    bool done() const { return m_at == m_end; }

private:
    const u8* m_at;
    const u8* m_end;
};

} // namespace

u32 texture_info::level_bytes(u32 level) const
{
    if (level >= levels)
        return 0;
    // Partial blocks count whole: an edge of 10 gives (10 + 3) / 4 = 3 blocks. With edges up to
    // 16384 the product is at most 2^28 bytes and fits 32 bits.
    const u32 blocks_x = (edge_at(width, level) + 3) / 4;
    const u32 blocks_y = (edge_at(height, level) + 3) / 4;
    return blocks_x * blocks_y * block_bytes();
}

bool get_texture_info(const void* data, u32 size, texture_info& out)
{
    // A temporary unpacker does the checking; out stays untouched when it fails.
    unpacker file;
    if (!file.begin(data, size))
        return false;
    out = file.info();
    return true;
}

bool unpacker::begin(const void* data, u32 size)
{
    m_data = static_cast<const u8*>(data);
    m_size = size;
    m_info = texture_info();
    // The size test has to come before the value_at calls, since they read the header without a
    // check of their own.
    if (!data || size < header_size || value_at<u32>(m_data, 0) != magic ||
        value_at<u16>(m_data, 4) != header_size || value_at<u16>(m_data, 6) != version ||
        value_at<u32>(m_data, 8) != size)
        return false;
    texture_info info;
    info.width = value_at<u16>(m_data, 12);
    info.height = value_at<u16>(m_data, 14);
    info.levels = m_data[16];
    info.format = m_data[17];
    if (info.width == 0 || info.height == 0 || info.width > max_edge || info.height > max_edge ||
        info.levels == 0 || info.levels > max_levels || info.format > dxt5)
        return false;
    // Zero for DXT1 makes the alpha entry sizes zero, so those palettes take no bytes whatever
    // their counts say; the counts themselves are tested afterwards.
    const u32 alpha = info.format == dxt5 ? 1 : 0;
    u32 offset = header_size;
    if (!take_palette(m_palettes[colour_endpoints], value_at<u32>(m_data, 20), 4, offset) ||
        !take_palette(m_palettes[colour_selectors], value_at<u32>(m_data, 24), 4, offset) ||
        !take_palette(m_palettes[alpha_endpoints], value_at<u32>(m_data, 28), 2 * alpha, offset) ||
        !take_palette(m_palettes[alpha_selectors], value_at<u32>(m_data, 32), 6 * alpha, offset))
        return false;
    if (!alpha && (m_palettes[alpha_endpoints].count || m_palettes[alpha_selectors].count))
        return false;
    // read_level_table() takes the level count from m_info, so it is stored before the call and
    // reset if the table is refused.
    m_info = info;
    if (!read_level_table(offset)) {
        m_info = texture_info();
        return false;
    }
    return true;
}

bool unpacker::take_palette(palette& out, u32 count, u32 entry_bytes, u32& offset)
{
    // In 32 bits, 0x40000000 entries of 4 bytes would wrap to 0 and pass the test.
    const u64 bytes = u64(count) * entry_bytes;
    // offset starts within the file and grows only by sizes that fit, so this subtraction cannot
    // wrap.
    if (bytes > m_size - offset)
        return false;
    out = {m_data + offset, count, entry_bytes};
    offset += u32(bytes);
    return true;
}

bool unpacker::read_level_table(u32 offset)
{
    const u64 table_bytes = u64(m_info.levels) * 8;
    if (table_bytes > m_size - offset)
        return false;
    m_level_table = m_data + offset;
    const u64 data_start = offset + table_bytes;
    for (u32 level = 0; level < m_info.levels; ++level) {
        const u64 start = value_at<u32>(m_level_table, level * 8);
        const u64 length = value_at<u32>(m_level_table, level * 8 + 4);
        // A stream may not begin inside the header, palettes or table, but it may end exactly at
        // the file's end. The sum is taken in 64 bits and cannot wrap.
        if (start < data_start || start + length > m_size)
            return false;
    }
    return true;
}

bool unpacker::unpack_level(u32 level, void* dst, u32 dst_size) const
{
    const u32 bytes = m_info.level_bytes(level);
    if (bytes == 0 || dst_size < bytes)
        return false;
    const u32 block_count = bytes / m_info.block_bytes();
    const u32 parts = m_info.format == dxt5 ? 4 : 2;
    // Palette of each coded index, in stream order.
    static constexpr u32 dxt1_parts[] = {colour_endpoints, colour_selectors};
    // The stream codes alpha before colour while the palettes are stored colour first; this table
    // maps one order to the other.
    static constexpr u32 dxt5_parts[] = {alpha_endpoints, alpha_selectors, colour_endpoints, colour_selectors};
    const u32* part_palette = m_info.format == dxt5 ? dxt5_parts : dxt1_parts;

    stream in(m_data + value_at<u32>(m_level_table, level * 8), value_at<u32>(m_level_table, level * 8 + 4));
    u8* out = static_cast<u8*>(dst);
    u32 indices[4] = {};  // by palette
    for (u32 written = 0; written < block_count;) {
        u32 code;
        if (!in.varint(code))
            return false;
        // Code 6 repeats the previous block 4 times; code 7 announces 4 new blocks.
        const u32 count = (code >> 1) + 1;
        // Bounding the run by the blocks still missing keeps every write inside the level, whose
        // size was compared with dst_size above.
        if (count > block_count - written)
            return false;
        const bool fresh = code & 1;
        // A run before any new block repeats the all-zero block, which needs
        // entries in the palettes too.
        for (u32 p = 0; !fresh && written == 0 && p < parts; ++p)
            if (m_palettes[part_palette[p]].count == 0)
                return false;
        for (u32 i = 0; i < count; ++i, ++written) {
            for (u32 p = 0; fresh && p < parts; ++p) {
                u32 zigzag;
                if (!in.varint(zigzag))
                    return false;
                u32& index = indices[part_palette[p]];
                // Zigzag undone: 1 becomes -1, 2 becomes 1, 3 becomes -2. The addition wraps, so
                // going below zero yields a huge index that the count test rejects.
                index += (zigzag >> 1) ^ (0u - (zigzag & 1));
                if (index >= m_palettes[part_palette[p]].count)
                    return false;
            }
            write_block(out + size_t(written) * m_info.block_bytes(), indices);
        }
    }
    // Bytes left over after the last block also make the level fail, although all its blocks are
    // written by then.
    return in.done();
}

// Does no range checks: the indices must already lie inside their palettes, which unpack_level()
// ensures. A DXT5 block is 8 alpha bytes followed by the same 8 colour bytes that make up a DXT1
// block.
void unpacker::write_block(u8* out, const u32* indices) const
{
    if (m_info.format == dxt5) {
        const palette& ends = m_palettes[alpha_endpoints];
        const palette& sels = m_palettes[alpha_selectors];
        std::memcpy(out, ends.entries + size_t(indices[alpha_endpoints]) * 2, 2);
        std::memcpy(out + 2, sels.entries + size_t(indices[alpha_selectors]) * 6, 6);
        out += 8;
    }
    std::memcpy(out, m_palettes[colour_endpoints].entries + size_t(indices[colour_endpoints]) * 4, 4);
    std::memcpy(out + 4, m_palettes[colour_selectors].entries + size_t(indices[colour_selectors]) * 4, 4);
}

} // namespace crn
