/*
 * Validates a DDS header and computes the byte sizes of the levels behind it. read_dds_header()
 * checks in an order where each step relies on the earlier ones: size and magic, edges, pixel
 * format, mip count, cube flag, and last the total against the file size.
 */
#include "uRender/backend/textures/dds_file.h"

#include <cstring>

#include "uRender/backend/device/pformat.h"

namespace dds {

namespace {

constexpr u32 mipmap_count_flag = 0x20000;
constexpr u32 cubemap_caps = 0x200;
// The pixel format's flags: colour in RGB channels (with their bit count).
constexpr u32 rgb_pixels = 0x40;

u32 u32_at(const u8* data, u32 offset)
{
    u32 value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

// Counts halvings of the longer edge down to 1: an edge of 12 goes 12, 6, 3, 1 and has 4 levels.
u32 edge_levels(u32 width, u32 height)
{
    u32 levels = 1;
    for (u32 edge = width > height ? width : height; edge > 1; edge >>= 1)
        ++levels;
    return levels;
}

// The device format of the file's pixel format: DXT1, DXT5, or 32-bit
// RGB(A); false for any other (24-bit, grayscale, other codes).
bool pixel_format(const u8* data, u32& format)
{
    // A zero code means uncompressed pixels, which are accepted only as RGB with 32 bits.
    const u32 code = u32_at(data, 84);
    if (code == 0) {
        if (!(u32_at(data, 80) & rgb_pixels) || u32_at(data, 88) != 32)
            return false;
        format = 2;
    } else if (std::memcmp(&code, "DXT1", 4) == 0)
        format = 0;
    else if (std::memcmp(&code, "DXT5", 4) == 0)
        format = 1;
    else
        return false;
    return true;
}

} // namespace

u64 level_size(u32 format, u32 width, u32 height)
{
    switch (format) {
    case 0:
    case 1: return pformat::block_level_size(format, width, height);
    // Widening the first factor makes the whole product 64-bit.
    case 2: return u64(width) * height * 4;
    default: return 0;
    }
}

// An 8x8 DXT1 chain of 4 levels takes 32 + 8 + 8 + 8 = 56 bytes, as small levels still fill one
// block.
u64 chain_size(u32 format, u32 width, u32 height, u32 levels)
{
    u64 total = 0;
    for (u32 i = 0; i < levels; ++i) {
        total += level_size(format, width, height);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return total;
}

bool read_dds_header(const u8* data, u64 size, header& out, const char*& error)
{
    out = header();
    // The size test comes first, so a shorter buffer is never read; the fields used later all lie
    // within these 128 bytes.
    if (size < header_size || std::memcmp(data, "DDS ", 4) != 0) {
        error = "no DDS header";
        return false;
    }
    out.height = u32_at(data, 12);
    out.width = u32_at(data, 16);
    if (out.width == 0 || out.height == 0 || out.width > max_texture_edge || out.height > max_texture_edge) {
        error = "size out of range";
        return false;
    }
    if (!pixel_format(data, out.format)) {
        error = "pixel format not loadable";
        return false;
    }
    if (u32_at(data, 8) & mipmap_count_flag)
        out.levels = u32_at(data, 28);
    // This also bounds the loop in chain_size(), whose count comes straight from the file.
    if (out.levels == 0 || out.levels > edge_levels(out.width, out.height)) {
        error = "mip count does not fit the size";
        return false;
    }
    if (u32_at(data, 112) & cubemap_caps) {
        if (out.width != out.height) {
            error = "cube faces are not square";
            return false;
        }
        out.faces = 6;
    }
    out.data_size = chain_size(out.format, out.width, out.height, out.levels) * out.faces;
    // size is at least header_size here, so the subtraction cannot wrap. Extra bytes after the
    // levels are accepted.
    if (out.data_size > size - header_size) {
        error = "levels run past the end of the file";
        return false;
    }
    return true;
}

} // namespace dds
