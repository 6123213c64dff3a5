/*
 * Paints small procedural pictures in memory, packs them into the byte layouts of texture files,
 * and writes a demo content folder with them. A picture is held as red, green, blue, alpha bytes
 * in rows from the top; half_image shrinks it level by level, dxt_blocks compresses each level,
 * and the file builders put headers, chunks or archive fields around the result. Everything is
 * computed from fixed seeds and constants, so a second run on the same build gives the same bytes.
 * Most builders only return bytes, an empty vector where the input does not fit; the disk is
 * touched only by write_demo_textures and its helpers. Image painters and file builders share no
 * state and can be called in any order.
 */
#include "graphics/texture_writers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <squish.h>

#include "formats/content_writers.h"
#include "graphics/crn_writer.h"
#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"
#include "uRender/backend/textures/handle_def.h"

namespace vfx {

namespace {

// Mixes the bits of x by shifts and wrapping multiplications, so that neighbouring inputs give
// unrelated outputs. It has no state, which keeps the pictures repeatable. Zero maps to zero.
u32 hash(u32 x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x ^ (x >> 16);
}

// Counts the halvings of the longer edge down to 1, plus the full-size level: 256 x 64 gives 256,
// 128, 64, 32, 16, 8, 4, 2, 1, so 9 levels. The shorter edge stays at 1 once it gets there, as in
// half_image.
u32 chain_levels(u32 width, u32 height)
{
    u32 levels = 1;
    for (u32 edge = std::max(width, height); edge > 1; edge >>= 1)
        ++levels;
    return levels;
}

// Encodes one level of a chain. Pictures are held as red, green, blue, alpha, so only the
// uncompressed form needs its bytes reordered; the block forms go to dxt_blocks, with 16-byte
// blocks for dxt5 and 8-byte blocks for dxt1.
bytes image_level(const rgba_image& image, dds_format format)
{
    if (format == dds_format::rgba32) {
        // The 32-bit form stores blue, green, red, alpha.
        bytes out(image.pixels);
        for (size_t i = 0; i + 3 < out.size(); i += 4)
            std::swap(out[i], out[i + 2]);
        return out;
    }
    return dxt_blocks(image, format == dds_format::dxt5);
}

// Fills the 4-byte magic and the 124-byte header that follows it, so each offset below is the
// header field's own offset plus 4. Fields that are not set stay zero, among them the pitch at 20
// and the depth at 24.
bytes dds_header(u32 width, u32 height, dds_format format, u32 levels, bool cube)
{
    bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    // Indexed by the value of the format, so the entries must stay in the order of dds_format. The
    // codes are little-endian: 0x31545844 is stored as the bytes D, X, T, 1.
    const u32 fourcc[] = {0x31545844 /* DXT1 */, 0x35545844 /* DXT5 */, 0};
    auto at = [&out](size_t offset, u32 value) { put_u32_at(out, offset, value); };
    at(4, 124);
    // The flags say that caps, height, width and pixel format are present; the mip count flag is
    // added only when there is a chain.
    at(8, 0x1007 | (levels > 1 ? 0x20000 : 0));
    at(12, height);
    at(16, width);
    at(28, levels);
    at(76, 32);
    // 0x41 marks uncompressed colour with an alpha channel, described by the bit count and masks
    // below. 0x4 tells the reader to go by the four-character code instead.
    at(80, format == dds_format::rgba32 ? 0x41 : 0x4);
    at(84, fourcc[u32(format)]);
    if (format == dds_format::rgba32) {
        at(88, 32);
        // The masks apply to a little-endian 32-bit texel, so red at 0x00FF0000 is the third byte
        // and blue the first. This must agree with the swap in image_level, or red and blue change
        // places.
        at(92, 0x00FF0000);
        at(96, 0x0000FF00);
        at(100, 0x000000FF);
        at(104, 0xFF000000);
    }
    // A mipmapped texture carries both the mipmap and the complex bit. A cube needs the complex
    // bit even with a single level.
    at(108, 0x1000 | (levels > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
    // The cube map bit together with the bits of all six faces, so a cube file must hold every
    // face.
    at(112, cube ? 0xFE00 : 0);
    return out;
}

// Appends the levels from largest to smallest with nothing between them. The picture is taken by
// value because each round replaces it with its half. Asking for more levels than the chain has
// repeats the 1 x 1 level, since half_image does not go below one texel.
void append_chain(bytes& out, rgba_image image, dds_format format, u32 levels)
{
    for (u32 i = 0; i < levels; ++i) {
        const bytes level = image_level(image, format);
        out.insert(out.end(), level.begin(), level.end());
        image = half_image(image);
    }
}

// An image of edge `edge` made of copies of `tile`.
rgba_image tiled_image(const rgba_image& tile, u32 edge)
{
    rgba_image image{edge, edge, bytes(size_t(edge) * edge * 4)};
    for (u32 y = 0; y < edge; ++y)
        for (u32 x = 0; x < edge; ++x)
            std::memcpy(&image.pixels[(size_t(y) * edge + x) * 4],
                        &tile.pixels[(size_t(y % tile.height) * tile.width + x % tile.width) * 4], 4);
    return image;
}

// The blocks of a square of edge `edge` covered with copies of a square
// tile (power-of-two edges). Whole blocks of the tile are repeated when it
// is at least 4 texels wide, so large levels cost one tile's compression.
bytes tiled_blocks(const rgba_image& tile, u32 edge, bool alpha)
{
    // A tile that fills the edge is compressed as it is. One narrower than 4 texels does not fill
    // a block, so its copies are laid out as texels first: a 2 x 2 tile on an edge of 16 becomes a
    // 16 x 16 picture and then 16 blocks. The caller keeps the tile no wider than the edge, or the
    // result would have the tile's size.
    if (tile.width >= edge || tile.width < 4)
        return dxt_blocks(tile.width >= edge ? tile : tiled_image(tile, edge), alpha);
    const bytes tile_blocks = dxt_blocks(tile, alpha);
    const u32 block_bytes = alpha ? 16 : 8;
    // Block coordinates wrap at the tile's width in blocks. For a 64-texel tile on an edge of 512,
    // tile_row is 16 and row is 128, so block column 17 copies the tile's column 1, and 256
    // compressed blocks serve 16384 places.
    const u32 tile_row = tile.width / 4;
    const u32 row = edge / 4;
    bytes out(size_t(row) * row * block_bytes);
    for (u32 by = 0; by < row; ++by)
        for (u32 bx = 0; bx < row; ++bx)
            std::memcpy(&out[(size_t(by) * row + bx) * block_bytes],
                        &tile_blocks[(size_t(by % tile_row) * tile_row + bx % tile_row) * block_bytes], block_bytes);
    return out;
}

} // namespace

// The colour is given as 0xAARRGGBB but stored as red, green, blue, alpha: 0x80A0C0E0 becomes the
// bytes A0, C0, E0, 80. The other painters start from this picture and overwrite only the texels
// or channels they need.
rgba_image solid_image(u32 width, u32 height, u32 argb)
{
    rgba_image image{width, height, bytes(size_t(width) * height * 4)};
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = u8(argb >> 16);
        image.pixels[i + 1] = u8(argb >> 8);
        image.pixels[i + 2] = u8(argb);
        image.pixels[i + 3] = u8(argb >> 24);
    }
    return image;
}

// A test picture that makes a wrong place or orientation visible: red rises to the right, green
// rises downwards, and every 8 x 8 square has its own random offset, blue and alpha.
rgba_image pattern_image(u32 width, u32 height, u32 seed)
{
    rgba_image image{width, height, bytes(size_t(width) * height * 4)};
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            // The coordinates are divided by 8 first, so all texels of a square share one hash.
            // The row is multiplied by 0x10001 to keep row and column apart in the sum.
            const u32 noise = hash(seed * 0x9E3779B9u + (y / 8) * 0x10001u + x / 8);
            u8* pixel = &image.pixels[(size_t(y) * width + x) * 4];
            // The ramp reaches at most 255 / 2 = 127 and the noise at most 127, so the sum is at
            // most 254 and does not wrap. The max keeps a picture one texel wide from dividing by
            // zero.
            pixel[0] = u8(x * 255 / std::max(width - 1, 1u) / 2 + (noise & 0x7F));
            pixel[1] = u8(y * 255 / std::max(height - 1, 1u) / 2 + ((noise >> 8) & 0x7F));
            pixel[2] = u8(noise >> 16);
            // Alpha stays between 128 and 255, so the picture varies in alpha without any texel
            // being clear.
            pixel[3] = u8(0x80 + ((noise >> 24) & 0x7F));
        }
    return image;
}

namespace {

// Midpoint displacement over a size^2 height grid that wraps, values
// about 0 to 1.
std::vector<float> fractal_grid(u32 size, u32 seed)
{
    // The size must be a power of two for the halving steps to reach every cell. With 6 the steps
    // would be 6 and 3, and columns 2 and 5 would keep the starting 0.5.
    const u32 n = size;
    std::vector<float> grid(size_t(n) * n, 0.5f);
    // Indices wrap in both directions, so the last square of a row takes its right corners from
    // column 0. That is what lets the picture repeat without a seam.
    auto cell = [&grid, n](u32 x, u32 y) -> float& { return grid[size_t(y % n) * n + x % n]; };
    float amplitude = 0.5f;
    // Each pass halves the squares and shrinks the displacement: 0.5, 0.275, about 0.151 and so
    // on. Large shapes come from the first passes and fine detail from the last. A pass reads only
    // corners at multiples of step, which earlier passes have settled, and writes only points half
    // a step away, so the order within a pass does not matter.
    for (u32 step = n; step > 1; step /= 2, amplitude *= 0.55f) {
        const u32 half = step / 2;
        for (u32 y = 0; y < n; y += step)
            for (u32 x = 0; x < n; x += step) {
                const float mean = (cell(x, y) + cell(x + step, y) + cell(x, y + step) + cell(x + step, y + step)) / 4;
                // The step is part of the hash input so that the same corner gets a new
                // displacement on every pass. The result lies between -0.5 and 0.5.
                const float jitter = float(hash(seed + x * 7919u + y * 104729u + step) & 0xFFFF) / 65535.0f - 0.5f;
                cell(x + half, y + half) = mean + jitter * amplitude;
                // The edge midpoints average only the two ends of their edge and move half as far
                // as the centre, one with the jitter and the other against it.
                cell(x + half, y) = (cell(x, y) + cell(x + step, y)) / 2 + jitter * amplitude / 2;
                cell(x, y + half) = (cell(x, y) + cell(x, y + step)) / 2 - jitter * amplitude / 2;
            }
    }
    return grid;
}

} // namespace

// Maps the height to a colour ramp: 0 gives (0, 0, 200), 0.5 gives (127, 63, 100) and 1 gives
// (255, 255, 0). The size must suit fractal_grid, so a power of two.
rgba_image fractal_image(u32 size, u32 seed)
{
    const std::vector<float> grid = fractal_grid(size, seed);
    rgba_image image{size, size, bytes(size_t(size) * size * 4)};
    for (size_t i = 0; i < grid.size(); ++i) {
        // The displacements can carry a height outside 0 to 1, and a negative float converted to
        // u8 has no defined value.
        const float v = std::clamp(grid[i], 0.0f, 1.0f);
        image.pixels[i * 4] = u8(v * 255);
        image.pixels[i * 4 + 1] = u8(v * v * 255);
        image.pixels[i * 4 + 2] = u8((1 - v) * 200);
        image.pixels[i * 4 + 3] = 255;
    }
    return image;
}

namespace {

// Clouds: white where the fractal is high, shaded grey underneath, and
// clear sky (alpha 0) where it is low.
rgba_image clouds_image(u32 size, u32 seed)
{
    const std::vector<float> grid = fractal_grid(size, seed);
    rgba_image image{size, size, bytes(size_t(size) * size * 4)};
    for (size_t i = 0; i < grid.size(); ++i) {
        // Heights up to 0.45 are clear sky and heights from 0.75 are full cloud. A height of 0.6
        // is half cover, which the curve below turns into an alpha of about 127.
        const float cover = std::clamp((grid[i] - 0.45f) / 0.3f, 0.0f, 1.0f);
        // Thick cloud is darker: 255 where there is none, down to 185 at full cover. Blue is a
        // little brighter, capped so that it cannot wrap.
        const u8 shade = u8(255 - 70 * cover);
        image.pixels[i * 4] = image.pixels[i * 4 + 1] = shade;
        image.pixels[i * 4 + 2] = u8(std::min(255, shade + 12));
        // The smooth step curve flattens at both ends, so a cloud's border shows no hard line
        // where the cover reaches 0 or 1.
        image.pixels[i * 4 + 3] = u8(cover * cover * (3 - 2 * cover) * 255);
    }
    return image;
}

} // namespace

// Averages each 2 x 2 group, with alpha treated like a colour channel. Each edge is halved
// rounding down but not below 1, so 8 x 1 becomes 4 x 1, and the last column or row of an odd edge
// above 1 is left out.
rgba_image half_image(const rgba_image& image)
{
    rgba_image half{std::max(image.width / 2, 1u), std::max(image.height / 2, 1u), {}};
    half.pixels.resize(size_t(half.width) * half.height * 4);
    for (u32 y = 0; y < half.height; ++y)
        for (u32 x = 0; x < half.width; ++x)
            for (u32 c = 0; c < 4; ++c) {
                u32 sum = 0;
                for (u32 dy = 0; dy < 2; ++dy)
                    for (u32 dx = 0; dx < 2; ++dx) {
                        // The clamp matters when an edge is already 1: the second sample would lie
                        // outside the picture, so the only row or column is read twice.
                        const u32 sx = std::min(x * 2 + dx, image.width - 1);
                        const u32 sy = std::min(y * 2 + dy, image.height - 1);
                        sum += image.pixels[(size_t(sy) * image.width + sx) * 4 + c];
                    }
                // Adding 2 before dividing rounds to nearest: samples 1, 2, 2, 2 sum to 7 and give
                // 2 instead of 1. Without it each level of a chain would get slightly darker.
                half.pixels[(size_t(y) * half.width + x) * 4 + c] = u8((sum + 2) / 4);
            }
    return half;
}

// Blocks are written row by row from the top left, 16 bytes each with alpha and 8 without. Range
// fit is squish's quick colour fit, which gives up some quality for speed. The output offset of a
// block depends only on its position.
bytes dxt_blocks(const rgba_image& image, bool alpha)
{
    // Block by block: squish's whole-image call runs an OpenMP team whose
    // spinning costs far more than the compression on a busy machine.
    const int flags = (alpha ? squish::kDxt5 : squish::kDxt1) | squish::kColourRangeFit;
    const u32 block_bytes = alpha ? 16 : 8;
    // Rounded up, so a partly filled block still takes a whole one: a width of 10 needs 3 blocks,
    // and a 1 x 1 level needs one.
    const u32 blocks_x = (image.width + 3) / 4;
    const u32 blocks_y = (image.height + 3) / 4;
    bytes out(size_t(blocks_x) * blocks_y * block_bytes);
    for (u32 by = 0; by < blocks_y; ++by)
        for (u32 bx = 0; bx < blocks_x; ++bx) {
            u8 texels[64] = {};
            // One bit per texel that lies inside the picture, counted along the rows. A 2 x 2
            // level sets bits 0, 1, 4 and 5, so 0x33. The texels left out stay zero, and squish
            // ignores them in the fit, so they do not darken the block.
            int mask = 0;
            for (u32 y = 0; y < 4; ++y)
                for (u32 x = 0; x < 4; ++x) {
                    const u32 sx = bx * 4 + x, sy = by * 4 + y;
                    if (sx >= image.width || sy >= image.height)
                        continue;
                    std::memcpy(texels + (y * 4 + x) * 4, &image.pixels[(size_t(sy) * image.width + sx) * 4], 4);
                    mask |= 1 << (y * 4 + x);
                }
            squish::CompressMasked(texels, mask, &out[(size_t(by) * blocks_x + bx) * block_bytes], flags);
        }
    return out;
}

// A single 4 x 4 block, 8 or 16 bytes, that shows one colour everywhere. The colour goes through
// the block encoder and may come back slightly different.
bytes average_color_block(u32 argb, bool alpha)
{
    return dxt_blocks(solid_image(4, 4, argb), alpha);
}

// Every field is written whatever its value, so the set and order of the fields are the same for
// all textures and an unset field goes out with its default.
bytes description_file(const texture_description& d)
{
    return archive_bytes(0, [&d](u_archive& out) {
        out.w_str(0, "bump_name", "stringz", str_shared(d.bump_name.c_str()));
        out.w_str(0, "det_name", "stringz", str_shared(d.detail_name.c_str()));
        out.w_str(0, "aux0_name", "stringz", str_shared(d.aux0_name.c_str()));
        out.w_str(0, "aux1_name", "stringz", str_shared(d.aux1_name.c_str()));
        out.w_u8(0, "type", "u8", d.type);
        out.w_u32(0, "width", "u32", d.width);
        out.w_u32(0, "height", "u32", d.height);
        out.w_fp32(0, "bump_height", "fp32", d.bump_height);
        out.w_u8(0, "displ_type", "u8", d.displ_type);
        out.w_fp32(0, "displ_height", "fp32", d.displ_height);
        out.w_bool(0, "animated", "bool", d.animated);
        out.w_bool(0, "mipmapped", "bool", d.mipmapped);
        out.w_bool(0, "streamable", "bool", d.streamable);
        out.w_u8(0, "priority", "u8", d.priority);
        out.w_fp32(0, "det_u_scale", "fp32", d.det_u_scale);
        out.w_fp32(0, "det_v_scale", "fp32", d.det_v_scale);
        out.w_fp32(0, "det_intesity", "fp32", d.det_intensity);
        out.w_u8(0, "format", "u8", d.format);
        out.w_u32(0, "avg_color", "u32", d.avg_color);
    });
}

// With levels at 0 the chain runs down to 1 x 1. A 64 x 64 dxt1 picture then has 7 levels of 2048,
// 512, 128, 32, 8, 8 and 8 bytes, and the file is 128 + 2744 = 2872 bytes long.
bytes dds_file(const rgba_image& image, dds_format format, u32 levels)
{
    if (levels == 0)
        levels = chain_levels(image.width, image.height);
    bytes out = dds_header(image.width, image.height, format, levels, false);
    append_chain(out, image, format, levels);
    return out;
}

// Each face is stored with its whole chain before the next face begins, in the order +x, -x, +y,
// -y, +z, -z. The header takes its size from the first face, so the other five must have the same
// size. Any other number of faces gives an empty result.
bytes dds_cube_file(const std::vector<rgba_image>& faces, dds_format format, u32 levels)
{
    if (faces.size() != 6)
        return {};
    if (levels == 0)
        levels = chain_levels(faces[0].width, faces[0].height);
    bytes out = dds_header(faces[0].width, faces[0].height, format, levels, true);
    for (const rgba_image& face : faces)
        append_chain(out, face, format, levels);
    return out;
}

// The length slot_file reaches for the same size and alpha. Edges below 4 count as 4 because a
// block is the smallest unit. A 512 slot without alpha has levels of 131072, 32768, 8192, 2048,
// 512, 128, 32, 8, 8 and 8 bytes, 174776 in all; the other sizes have a single level.
u32 slot_file_size(u32 size, bool alpha)
{
    const u32 levels = size == 512 ? 10 : 1;
    u32 total = 0;
    for (u32 i = 0; i < levels; ++i) {
        const u32 edge = std::max(size >> i, 4u);
        total += edge * edge / (alpha ? 1 : 2);
    }
    return total;
}

// Builds raw blocks without a header. The picture must be square with a power-of-two edge, or its
// halves would stop lining up with the halves of the slot; a wrong picture or slot size gives an
// empty result.
bytes slot_file(const rgba_image& image, u32 size, bool alpha)
{
    if ((size != 64 && size != 512 && size != 1024 && size != 2048) || image.width != image.height ||
        (image.width & (image.width - 1)) != 0)
        return {};
    rgba_image level = image;
    // A picture larger than the slot is shrunk, a smaller one is repeated by tiled_blocks, so
    // either way the slot is filled exactly.
    while (level.width > size)
        level = half_image(level);
    bytes out;
    const u32 levels = size == 512 ? 10 : 1;
    // Slot and tile are halved together, so the pattern repeats equally often on each level: a
    // 64-texel tile stands 8 times across 512, then a 32-texel tile 8 times across 256. Once the
    // tile is down to one texel it stays there while the slot goes on to 1.
    for (u32 i = 0; i < levels; ++i) {
        const bytes blocks = tiled_blocks(level, std::max(size >> i, 1u), alpha);
        out.insert(out.end(), blocks.begin(), blocks.end());
        level = half_image(level);
    }
    return out;
}

// Chunk 0 holds the version and the number of entries. Entry i goes into chunk i + 1, which keeps
// number 0 free for the head: the zero-terminated name, one alpha byte, then the image bytes up to
// the chunk's end. The image has no length of its own, so nothing may follow it.
bytes level_textures_file(const std::vector<prefetch_entry>& entries, u32 version)
{
    chunk_file file;
    bytes head;
    put_le32(head, version);
    put_le32(head, u32(entries.size()));
    file.chunk(0, head);
    for (u32 i = 0; i < entries.size(); ++i) {
        bytes entry(entries[i].name.begin(), entries[i].name.end());
        entry.push_back(0);
        entry.push_back(entries[i].alpha ? 1 : 0);
        entry.insert(entry.end(), entries[i].image.begin(), entries[i].image.end());
        file.chunk(i + 1, entry);
    }
    return file.get();
}

// A text file: the word cycled if asked for, the rate, then one frame name per line. For cycled,
// rate 10 and frames a and b the lines are cycled, 10, a, b. The rate is copied as text and not
// checked.
bytes sequence_file(bool cycled, const std::string& rate, const std::vector<std::string>& frames)
{
    std::string text = cycled ? "cycled\n" : "";
    text += rate + "\n";
    for (const std::string& frame : frames)
        text += frame + "\n";
    return bytes(text.begin(), text.end());
}

// The floats are copied as they lie in memory: 3 x 9 x 4 = 108 bytes, all nine values of one
// channel before the next, without a header.
bytes sky_coefficients_file(const float (&channels)[3][9])
{
    bytes out(sizeof(channels));
    std::memcpy(out.data(), channels, sizeof(channels));
    return out;
}

// A cube of 16 x 16 x 16 texels with 4 bytes each, 16384 in all, with the same shift everywhere.
// 128 stands for no change and the sum is clamped, so a shift of 200 gives 255. The fourth byte
// stays at 128.
bytes colorgrade_file(const s32 (&shift)[3])
{
    bytes out(16 * 16 * 16 * 4, 128);
    for (size_t at = 0; at < out.size(); at += 4)
        for (size_t b = 0; b < 3; ++b)
            out[at + b] = u8(std::clamp(128 + shift[b], 0, 255));
    return out;
}

// Multiplies each channel by a gain instead of shifting it. As the table stores offsets, the
// offset has to grow with the channel's own value, so each texel's byte depends on its place along
// that channel's axis.
bytes colorgrade_gain_file(const float (&gain)[3])
{
    bytes out(16 * 16 * 16 * 4, 128);
    for (size_t at = 0; at < out.size(); at += 4) {
        const size_t texel = at / 4;
        // Splits the texel number into its three axes, that of byte 0 running fastest: texel 18 is
        // (2, 1, 0).
        const size_t axes[3] = {texel % 16, texel / 16 % 16, texel / 256};
        for (size_t b = 0; b < 3; ++b) {
            // The channel value at the middle of the cell, so axis 15 stands for 15.5 / 16 =
            // 0.96875. With a gain of 1.12 its offset is 0.11625, and the byte is 1.11625 x 127.5,
            // rounded to 142. A gain of 1 gives 127.5, which rounds to 128, the neutral byte of
            // colorgrade_file.
            const float identity = (float(axes[b]) + 0.5f) / 16;
            // The reader's offset is byte x 2/255 - 1.
            const float byte = ((gain[b] - 1) * identity + 1) * 127.5f;
            out[at + b] = u8(std::clamp(std::lround(byte), 0L, 255L));
        }
    }
    return out;
}

// One byte per texel, the same everywhere, with no header: an edge of 64 gives 4096 bytes.
bytes lightmap_file(u32 edge, u8 value) { return bytes(size_t(edge) * edge, value); }

bytes texture_aliases_file(const std::vector<std::pair<std::string, std::string>>& aliases)
{
    return archive_bytes(0, [&aliases](u_archive& out) {
        // The array is opened with its row count, so the loop has to take exactly that many rows
        // with next().
        auto rows = out.w_array(0, "texture_aliases", "", u32(aliases.size()));
        for (const auto& [source, destination] : aliases) {
            u_archive& row = **rows->next();
            row.w_str(0, "src", "stringz", str_shared(source.c_str()));
            row.w_str(0, "dst", "stringz", str_shared(destination.c_str()));
        }
    });
}

bytes static_textures_file(const std::vector<std::string>& names)
{
    return archive_bytes(0, [&names](u_archive& out) {
        auto rows = out.w_array(0, "render_static_textures", "rec_%04d", u32(names.size()));
        for (const std::string& name : names)
            (**rows->next()).w_str(0, "name", "stringz", str_shared(name.c_str()));
    });
}

// Keeps the pairs in the caller's order and does not merge repeated names. Name and value are both
// written as strings, whatever the value means.
bytes render_subst_file(const std::vector<std::pair<std::string, std::string>>& substitutions)
{
    return archive_bytes(0, [&substitutions](u_archive& out) {
        auto rows = out.w_array(0, "render_subst_all", "rec_%04d", u32(substitutions.size()));
        for (const auto& [name, value] : substitutions) {
            u_archive& row = **rows->next();
            row.w_str(0, "name", "stringz", str_shared(name.c_str()));
            row.w_str(0, "value", "stringz", str_shared(value.c_str()));
        }
    });
}

namespace {

// One row of the demo table. The name is also the path below the textures folder, without an
// extension. The two pointers own nothing, so the strings behind them must outlive the row.
struct demo_static {
    const char* name;
    u8 type;
    bool alpha;
    rgba_image image;
    const char* bump = "";
};

// Writes the description and the picture side by side under one name. If the description cannot be
// written, the picture is not tried.
bool write_static(const std::filesystem::path& textures, const demo_static& t)
{
    texture_description d;
    d.type = t.type;
    d.width = t.image.width;
    d.height = t.image.height;
    // Must follow the same alpha flag that picks dxt5 or dxt1 for the picture below, or the
    // description would contradict the file.
    d.format = t.alpha ? 1 : 0;
    d.bump_name = t.bump;
    const std::string path = t.name;
    return write_file(textures / (path + ".bin"), description_file(d)) &&
           write_file(textures / (path + ".dds"), dds_file(t.image, t.alpha ? dds_format::dxt5 : dds_format::dxt1));
}

// Unlike demo_static it carries no picture: the seed selects a pattern_image tile. The average
// colour is stated by hand and not computed from that tile.
struct demo_streamed {
    const char* name;
    u8 type;
    bool alpha;
    u32 avg_color;
    u32 seed;
};

// The description and the .512, .1024 and .2048 files, crunched when the
// description allows it.
bool write_streamed(const std::filesystem::path& textures, const demo_streamed& t)
{
    texture_description d;
    d.type = t.type;
    d.width = 2048;
    d.height = 2048;
    d.streamable = true;
    d.format = t.alpha ? 1 : 0;
    d.avg_color = t.avg_color;
    // Decided once, before the loop, from the values put into the description, so that all three
    // sizes are stored the same way. The file name has to follow the same decision: demo/rock.512
    // for plain blocks, demo/rock.512c for crunched ones.
    const bool crunch = textures::handle_def::check_crn(t.type, d.format, true, t.avg_color);
    // One 64-texel tile serves all sizes and stands 8, 16 and 32 times across them, so the texture
    // looks finer in the larger files.
    const rgba_image tile = pattern_image(64, 64, t.seed);
    const std::string path = t.name;
    if (!write_file(textures / (path + ".bin"), description_file(d)))
        return false;
    for (u32 size : {512u, 1024u, 2048u}) {
        // The plain blocks are needed in both cases, as the crunched file is made from them and
        // not from the picture.
        const bytes slot = slot_file(tile, size, t.alpha);
        const std::string file = path + "." + std::to_string(size) + (crunch ? "c" : "");
        if (!write_file(textures / file, crunch ? crn_slot_file(slot, size, t.alpha) : slot))
            return false;
    }
    return true;
}

} // namespace

// The names as texture keys, with backslashes, while the tables in write_demo_textures spell them
// as paths with slashes. The two are kept in step by hand: a static texture added there needs its
// name here. The streamed textures are not listed, and fonts\sans is the one name that
// write_demo_textures does not write itself.
std::vector<std::string> demo_static_textures()
{
    return {"_streamer\\diffuse", "_streamer\\diffusea", "_streamer\\mul2x", "_streamer\\bump",
            "invalid",            "noise",               "fractal",         "demo\\crate",
            "demo\\ragdoll",       "demo\\sun",        "effects\\wallmarks", "effects\\wallmarks_bump",
            "water\\water_waterbase", "demo\\floor",   "demo\\floor_bump", "demo\\floor_b",
            "demo\\floor_b_bump",  "demo\\wall",       "demo\\wall_bump",  "demo\\crate_bump",
            "sky\\demo_clouds",      "fonts\\sans",      "ui\\ui_inventory_2", "particles\\demo_smoke",
            "particles\\demo_flash",  "hud\\gasmask_glass", "hud\\gasmask_crack_1", "hud\\gasmask_crack_2",
            "hud\\gasmask_dist",   "fx\\demo_nv_lamp", "demo\\map_page", "_mapright"};
}

// Paints paper, then grid lines every 32 texels, then the river. The order matters because the
// river has to cover the grid lines it crosses.
rgba_image map_page_image()
{
    constexpr u32 edge = 128;
    rgba_image image = solid_image(edge, edge, demo_map_paper_colour);
    const auto put = [&](u32 x, u32 y, u32 argb) {
        u8* p = &image.pixels[(size_t(y) * edge + x) * 4];
        p[0] = u8(argb >> 16), p[1] = u8(argb >> 8), p[2] = u8(argb), p[3] = u8(argb >> 24);
    };
    for (u32 y = 0; y < edge; ++y)
        for (u32 x = 0; x < edge; ++x)
            if (x % 32 == 0 || y % 32 == 0)
                put(x, y, 0xFFC8BC98);
    // The river: a band wandering down across the page.
    for (u32 y = 0; y < edge; ++y) {
        // The river drifts 3 texels to the right for every 8 rows and steps 4 aside in every
        // second band of 16 rows. Row 15 starts at 45, row 16 at 50, and the last row at 91, so
        // the band stays inside the 128 texels.
        const u32 centre = 40 + (y * 3 / 8) + (y / 16 % 2) * 4;
        for (u32 x = centre; x < centre + 5 && x < edge; ++x)
            put(x, y, 0xFF5080C0);
    }
    return image;
}

// Turns heights into a normal map. Each slope is the difference of the two neighbours times
// strength, so a larger strength gives a steeper relief. The normal's parts, from -1 to 1, are
// stored as bytes, and alpha stays at 255.
rgba_image bump_image(const height_field& height, float strength)
{
    rgba_image image = solid_image(height.edge, height.edge, 0xFF8080FF);
    // Wraps coordinates at the edge, which must be a power of two. At x = 0 the unsigned x - 1
    // overflows to all ones, and the mask turns it into the last column, so the relief repeats
    // without a seam.
    const u32 mask = height.edge - 1;
    auto at = [&](u32 x, u32 y) { return height.values[size_t(y & mask) * height.edge + (x & mask)]; };
    for (u32 y = 0; y < height.edge; ++y)
        for (u32 x = 0; x < height.edge; ++x) {
            // Rows run down the picture while v grows: the slope along v
            // is the height below minus the height above.
            const float dx = (at(x + 1, y) - at(x - 1, y)) * strength;
            const float dy = (at(x, y + 1) - at(x, y - 1)) * strength;
            // The vector (-dx, -dy, 1) is brought to length 1. Flat ground gives (0, 0, 1), stored
            // as 128, 128, 255, the colour of the plain bump textures. A step of 1 along x at
            // strength 2 gives a slope of 2, a length of about 2.236, and 13, 128, 185.
            const float length = std::sqrt(dx * dx + dy * dy + 1);
            const float normal[3] = {-dx / length, -dy / length, 1 / length};
            u8* pixel = &image.pixels[(size_t(y) * height.edge + x) * 4];
            for (int c = 0; c < 3; ++c)
                pixel[c] = u8(std::lround((normal[c] * 0.5f + 0.5f) * 255));
        }
    return image;
}

namespace {

float texel_noise(u32 x, u32 y, u32 seed) { return float(hash(x * 7919u + y * 104729u + seed) & 0xFFFF) / 65535.0f; }

// Takes one channel out of an 0xAARRGGBB colour by its shift and scales it. The clamp is needed
// because the shades go above 1: 240 x 1.2 would be 288.
u8 channel(u32 argb, int shift, float scale)
{
    return u8(std::clamp(float((argb >> shift) & 0xFF) * scale, 0.0f, 255.0f));
}

// The picture and its heights: each texel the colour scaled by its shade.
demo_surface shaded(u32 edge, u32 seed, const std::function<float(u32, u32, u32&)>& texel)
{
    // The picture starts black and opaque, and only its three colour bytes are written below, so
    // alpha stays at 255.
    demo_surface out{solid_image(edge, edge, 0xFF000000), {edge, std::vector<float>(size_t(edge) * edge)}};
    for (u32 y = 0; y < edge; ++y)
        for (u32 x = 0; x < edge; ++x) {
            u32 colour = 0;
            // The callback returns the height, 0 to 1, and hands the colour back through its last
            // argument, so picture and relief come from the same decision and cannot drift apart.
            const float h = texel(x, y, colour);
            // Low texels get a shade from 0.8 to 1.0 and high ones from 0.8 to 1.2, so grooves
            // look flatter and darker than the surface around them.
            const float shade = 0.8f + 0.4f * texel_noise(x, y, seed) * (0.5f + 0.5f * h);
            u8* pixel = &out.image.pixels[(size_t(y) * edge + x) * 4];
            pixel[0] = channel(colour, 16, shade);
            pixel[1] = channel(colour, 8, shade);
            pixel[2] = channel(colour, 0, shade);
            out.height.values[size_t(y) * edge + x] = h;
        }
    return out;
}

} // namespace

// A checkerboard of raised tiles with sunken grout. The number of tiles must not be zero, and it
// should be even and divide the edge, or the two colours will not alternate across the seam when
// the texture repeats.
demo_surface tiles_surface(u32 edge, u32 tiles, u32 colour_a, u32 colour_b, u32 seed)
{
    const u32 cell = std::max(edge / tiles, 4u);
    return shaded(edge, seed, [=](u32 x, u32 y, u32& colour) {
        // The grout runs a quarter of a tile in from the texture's edges,
        // off the whole and half coordinates where things stand.
        const u32 sx = x + cell * 3 / 4, sy = y + cell * 3 / 4;
        // The grout is 2 texels wide. For an edge of 256 and 4 tiles the cell is 64 and the shift
        // 48, so the lines lie at 16 and 17, 80 and 81, and so on.
        const bool grout = sx % cell < 2 || sy % cell < 2;
        colour = grout ? 0xFF303030 : (((sx / cell) ^ (sy / cell)) & 1) ? colour_b : colour_a;
        return grout ? 0.0f : 1.0f;
    });
}

// Vertical planks with a 2-texel groove at the left of each. The grain enters only the height,
// between 0.6 and 1.0 on the wood; the groove is 0. It reaches the picture through the shade.
demo_surface planks_surface(u32 edge, u32 planks, u32 colour, u32 seed)
{
    const u32 width = std::max(edge / planks, 4u);
    return shaded(edge, seed, [=](u32 x, u32 y, u32& out) {
        const u32 plank = x / width;
        const bool groove = x % width < 2;
        // Grain: stripes along the plank, shifted from plank to plank.
        const float grain = 0.5f + 0.5f * std::sin(float(y + hash(plank + seed) % edge) * 0.35f + float(x % width));
        out = groove ? 0xFF201008 : colour;
        return groove ? 0.0f : 0.6f + 0.4f * grain;
    });
}

// Courses of bricks twice as long as they are high. With 8 rows on 256 texels a brick is 64 x 32,
// and 4 of them fit across, so the pattern closes at the edges.
demo_surface bricks_surface(u32 edge, u32 rows, u32 colour, u32 seed)
{
    const u32 height = std::max(edge / rows, 4u), length = 2 * height;
    return shaded(edge, seed, [=](u32 x, u32 y, u32& out) {
        const u32 row = y / height;
        // Odd rows move by half a brick, which keeps the upright joints of neighbouring rows from
        // lining up.
        const u32 along = (x + (row & 1) * length / 2) % length;
        const bool mortar = y % height < 2 || along < 2;
        out = mortar ? 0xFFB0A898 : colour;
        return mortar ? 0.0f : 1.0f;
    });
}

namespace {

// Shared by the glass and the distortion pictures, since from_middle measures against it. Both
// pictures must keep this edge, or their rims would lie in different places.
constexpr u32 gasmask_overlay_edge = 128;

// The distance of a texel from the middle of the overlay, 1 at the middle
// of each edge.
float from_middle(u32 x, u32 y, float& dx, float& dy)
{
    const float middle = float(gasmask_overlay_edge) / 2;
    dx = (float(x) + 0.5f - middle) / middle;
    dy = (float(y) + 0.5f - middle) / middle;
    // Across counts for 0.9 of down, so lines of equal distance are ellipses wider than they are
    // high. dx and dy are handed back unscaled.
    return std::hypot(dx * 0.9f, dy);
}

} // namespace

// Paints the glass and then any number of cracks that start at one point right of and above the
// middle. Zero cracks give the plain glass. A crack depends only on its own number, so the picture
// with 7 cracks contains the 3 of the smaller one.
rgba_image gasmask_glass_image(u32 cracks)
{
    constexpr u32 edge = gasmask_overlay_edge;
    rgba_image image = solid_image(edge, edge, 0);
    const float crack_x = 0.15f, crack_y = -0.25f;
    for (u32 y = 0; y < edge; ++y)
        for (u32 x = 0; x < edge; ++x) {
            float dx = 0, dy = 0;
            const float r = from_middle(x, y, dx, dy);
            // The rim: from 0.6 of the way out the glass darkens to black.
            const float rim = std::clamp((r - 0.6f) / 0.3f, 0.0f, 1.0f);
            float shade = 0.85f * (1 - rim);
            // The middle lets half of the scene through, and the rim closes fully as its shade
            // goes to black.
            float alpha = 0.5f + 0.5f * rim;
            for (u32 c = 0; c < cracks; ++c) {
                const float angle = float(c) * 2.3999632f + 0.4f;
                const float ux = std::cos(angle), uy = std::sin(angle);
                const float px = dx - crack_x, py = dy - crack_y;
                // The texel's place relative to the crack: along is the distance from the crack's
                // start in its direction, across the distance from its line.
                const float along = px * ux + py * uy, across = std::fabs(px * uy - py * ux);
                const float length = 0.35f + 0.1f * float(c % 3);
                // A crack narrows from a half-width of 0.022 at its start to 0.012 at its tip.
                // Testing along first keeps it on one side of the starting point, as the line
                // itself runs both ways. Lengths alternate between 0.35, 0.45 and 0.55.
                if (along > 0 && along < length && across < 0.012f + 0.01f * (1 - along / length)) {
                    shade = 0.05f;
                    alpha = 0.95f;
                }
            }
            u8* px = &image.pixels[(size_t(y) * edge + x) * 4];
            px[0] = u8(std::lround(shade * 235));
            px[1] = u8(std::lround(shade * 240));
            px[2] = u8(std::lround(shade * 250));
            px[3] = u8(std::lround(alpha * 255));
        }
    return image;
}

// Stores an offset in red and green, with 128 for none. Blue and alpha keep their starting values.
rgba_image gasmask_distortion_image()
{
    constexpr u32 edge = gasmask_overlay_edge;
    rgba_image image = solid_image(edge, edge, 0xFF808080);
    for (u32 y = 0; y < edge; ++y)
        for (u32 x = 0; x < edge; ++x) {
            float dx = 0, dy = 0;
            const float r = from_middle(x, y, dx, dy);
            // The pull grows with the square of the distance and stops at 0.5, so the middle is
            // barely bent. At the right edge's middle it is about 0.4, and red falls to about 27;
            // at the left edge red rises by the same amount.
            const float pull = std::clamp(r * r, 0.0f, 1.0f) * 0.5f;
            u8* px = &image.pixels[(size_t(y) * edge + x) * 4];
            px[0] = u8(std::lround(std::clamp(0.5f - dx * pull, 0.0f, 1.0f) * 255));
            px[1] = u8(std::lround(std::clamp(0.5f - dy * pull, 0.0f, 1.0f) * 255));
        }
    return image;
}

rgba_image lamp_pool_image()
{
    constexpr u32 edge = 64;
    rgba_image image = solid_image(edge, edge, 0xFF000000);
    const float middle = float(edge) / 2;
    for (u32 y = 0; y < edge; ++y)
        for (u32 x = 0; x < edge; ++x) {
            const float r = std::hypot(float(x) + 0.5f - middle, float(y) + 0.5f - middle) / middle;
            // Full to 0.4 of the radius, a smooth fall to dark at 0.95.
            const float t = std::clamp((r - 0.4f) / 0.55f, 0.0f, 1.0f);
            // A smooth step turned round, so the light leaves full brightness and reaches dark
            // without a visible ring. At 0.675 of the radius t is 0.5 and half the light is left.
            // The corners lie beyond 0.95 and stay black.
            const float light = 1 - t * t * (3 - 2 * t);
            u8* px = &image.pixels[(size_t(y) * edge + x) * 4];
            px[0] = u8(std::lround(light * 215));
            px[1] = u8(std::lround(light * 255));
            px[2] = u8(std::lround(light * 200));
        }
    return image;
}

namespace {

// A white disc, opaque inside half its radius and fading to clear at its
// edge.
rgba_image sun_disc_image(u32 edge)
{
    // The colour is white even where the disc is clear, so only alpha shapes the edge and no dark
    // fringe shows in a filtered texel.
    rgba_image image = solid_image(edge, edge, 0xFFFFFFFF);
    const float middle = float(edge) / 2;
    for (u32 y = 0; y < edge; ++y)
        for (u32 x = 0; x < edge; ++x) {
            const float r = std::hypot(float(x) + 0.5f - middle, float(y) + 0.5f - middle) / middle;
            // 2 - 2r is still 1 or more at half the radius and 0 at the edge; at r = 0.75 alpha is
            // half.
            const float alpha = std::clamp(2 - 2 * r, 0.0f, 1.0f);
            image.pixels[(size_t(y) * edge + x) * 4 + 3] = u8(alpha * 255 + 0.5f);
        }
    return image;
}

// A particle sprite sheet of 8 x 2 frames of 32 texels: the smoke's puffs
// (a light grey, their alpha falling off from the middle, the puff growing
// and thinning from frame to frame, its edge wavy) or the flash's bursts
// (white to orange, bright in the middle, with rays that turn from frame to
// frame).
rgba_image particle_sheet_image(bool flash)
{
    constexpr u32 cell = 32, columns = 8, rows = 2;
    rgba_image image = solid_image(cell * columns, cell * rows, 0x00000000);
    for (u32 y = 0; y < cell * rows; ++y)
        for (u32 x = 0; x < cell * columns; ++x) {
            // Frames run along the first row and then the second: texel (40, 35) lies in column 1
            // of row 1, so frame 9. All that follows is measured from the middle of that frame's
            // own cell.
            const u32 frame = (y / cell) * columns + x / cell;
            const float dx = float(x % cell) + 0.5f - cell / 2.0f, dy = float(y % cell) + 0.5f - cell / 2.0f;
            const float r = std::hypot(dx, dy) / (cell / 2.0f);
            const float around = std::atan2(dy, dx);
            const float t = float(frame) / 15.0f;
            u8* px = &image.pixels[(size_t(y) * image.width + x) * 4];
            if (flash) {
                // Six rays, reaching between half and all of the cell's radius. Adding the frame
                // number to the angle's phase turns them by a sixth of a radian per frame. No ray
                // passes the radius, so a burst does not spill into the next frame.
                const float rays = 0.75f + 0.25f * std::cos(6 * around + float(frame));
                const float glow = std::clamp(1 - r / rays, 0.0f, 1.0f);
                px[0] = 255;
                px[1] = u8(150 + 105 * glow);
                px[2] = u8(40 + 215 * glow * glow);
                px[3] = u8(255 * glow * glow);
            } else {
                // The puff's mean size grows from 0.6 to 0.95 over the 16 frames, and the wave
                // only takes away up to a fifth. The edge thus stays inside the cell, while the
                // density falls to half by the last frame.
                const float edge = (0.6f + 0.35f * t) * (0.9f + 0.1f * std::sin(5 * around + 3 * float(frame)));
                const float density = std::clamp(1 - r / edge, 0.0f, 1.0f);
                px[0] = px[1] = px[2] = u8(200 - 30 * t);
                px[3] = u8(255 * density * (1 - 0.5f * t));
            }
        }
    return image;
}

// The wall marks' atlas: 4 x 4 cells of 64 texels, each a dark hole in
// a scorched ring that fades out at the cell's edge, the hole a little
// larger from cell to cell.
rgba_image wallmarks_image()
{
    constexpr u32 cell = 64, cells = 4, edge = cell * cells;
    rgba_image image = solid_image(edge, edge, 0x00000000);
    for (u32 y = 0; y < edge; ++y)
        for (u32 x = 0; x < edge; ++x) {
            const u32 index = (y / cell) * cells + x / cell;
            const float middle = float(cell) / 2;
            const float r = std::hypot(float(x % cell) + 0.5f - middle, float(y % cell) + 0.5f - middle) / middle;
            // From 0.15 of the half-cell in the first cell to 0.30 in the last, so a radius of 4.8
            // to 9.6 texels. Alpha stays full up to a third of the half-cell, so even the largest
            // hole is opaque throughout.
            const float hole = 0.15f + 0.01f * float(index);
            u8* pixel = &image.pixels[(size_t(y) * edge + x) * 4];
            const u8 shade = r < hole ? 10 : 60;
            pixel[0] = pixel[1] = pixel[2] = shade;
            pixel[3] = u8(std::clamp(1.5f - 1.5f * r, 0.0f, 1.0f) * 255 + 0.5f);
        }
    return image;
}

// A picture's part in the texels of its cell: a polygon (its corners in
// order) or a circle; a cut part clears what the parts before it filled.
struct silhouette_part {
    // A part with no corners is a circle; with corners, the circle is ignored.
    std::vector<std::array<float, 2>> corners;
    float circle[3] = {0, 0, 0};
    bool cut = false;
};

silhouette_part box(float x0, float y0, float x1, float y1, bool cut = false)
{
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {0, 0, 0}, cut};
}

silhouette_part polygon(std::vector<std::array<float, 2>> corners, bool cut = false)
{
    return {std::move(corners), {0, 0, 0}, cut};
}

silhouette_part disc(float x, float y, float r, bool cut = false)
{
    return {{}, {x, y, r}, cut};
}

bool inside(const silhouette_part& part, float x, float y)
{
    // An empty corner list has to be handled here, as the loop below would start from corner n -
    // 1.
    if (part.corners.empty())
        return std::hypot(x - part.circle[0], y - part.circle[1]) < part.circle[2];
    // Even-odd crossings of a ray towards +x.
    bool in = false;
    const size_t n = part.corners.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const auto& a = part.corners[i];
        const auto& b = part.corners[j];
        // An edge counts only when its ends lie on different sides of the sample's height. This
        // skips level edges, so the division cannot be by zero, and a corner shared by two edges
        // is not counted twice.
        if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]))
            in = !in;
    }
    return in;
}

// White where the parts cover the texel, its alpha the share of 4 x 4
// samples covered, so that the edges are soft.
u32 silhouette_texel(const std::vector<silhouette_part>& parts, float x, float y)
{
    u32 covered = 0;
    for (u32 sy = 0; sy < 4; ++sy)
        for (u32 sx = 0; sx < 4; ++sx) {
            // x and y are the middle of the texel, so the samples lie at 0.125, 0.375, 0.625 and
            // 0.875 from its left and upper sides.
            const float px = x - 0.5f + (float(sx) + 0.5f) / 4, py = y - 0.5f + (float(sy) + 0.5f) / 4;
            bool in = false;
            // The last part that holds the sample decides. A cut removes only what came before it,
            // and a part listed after a cut can fill the hole again.
            for (const silhouette_part& part : parts)
                if (inside(part, px, py))
                    in = !part.cut;
            covered += in;
        }
    // Eight covered samples of 16 give an alpha of 127. The colour is white even at alpha 0, so
    // soft edges do not darken.
    return u32(covered * 255 / 16) << 24 | 0xFFFFFF;
}

// The items' side views in their cells' texels (texture_writers.h).
std::vector<silhouette_part> rifle_silhouette()
{
    return {polygon({{2, 13}, {28, 10}, {30, 17}, {27, 21}, {4, 27}}),
            box(27, 9, 72, 17),
            box(72, 10, 98, 16),
            box(98, 11.5f, 125, 14),
            box(115, 7, 118, 12),
            polygon({{36, 17}, {42, 17}, {40, 27}, {33, 27}}),
            polygon({{55, 17}, {63, 17}, {70, 28}, {62, 30}})};
}

std::vector<silhouette_part> shotgun_silhouette()
{
    return {polygon({{2, 14}, {32, 11}, {34, 18}, {4, 26}}),
            box(32, 10, 60, 18),
            box(60, 10.5f, 125, 14),
            box(60, 15, 112, 18),
            box(72, 14, 94, 21),
            polygon({{38, 18}, {44, 18}, {42, 26}, {36, 26}})};
}

std::vector<silhouette_part> pistol_silhouette()
{
    return {box(8, 6, 58, 14),
            box(8, 14, 42, 18),
            polygon({{10, 14}, {22, 14}, {21, 29}, {7, 29}}),
            box(25, 18, 28, 22)};
}

std::vector<silhouette_part> crossbow_silhouette()
{
    return {polygon({{2, 22}, {40, 20}, {44, 28}, {4, 33}}),
            box(40, 20, 92, 25),
            polygon({{74, 3}, {80, 3}, {83, 45}, {77, 45}}),
            polygon({{30, 26}, {36, 26}, {34, 38}, {28, 38}})};
}

std::vector<silhouette_part> knife_silhouette()
{
    return {polygon({{22, 5}, {60, 7.5f}, {22, 11}}), box(19, 2, 22, 14), box(5, 5, 19, 11), disc(5, 8, 3)};
}

std::vector<silhouette_part> grenade_silhouette()
{
    // The ring is a disc of radius 4 with a cut of 2.2 at the same centre, so the cut has to come
    // after it.
    return {disc(16, 19, 10),
            box(13, 5, 19, 10),
            polygon({{19, 6}, {24, 8}, {24, 20}, {22, 20}, {22, 9}}),
            disc(9, 7, 4),
            disc(9, 7, 2.2f, true)};
}

std::vector<silhouette_part> mine_silhouette()
{
    return {polygon({{6, 6}, {58, 6}, {54, 22}, {10, 22}}),
            polygon({{14, 22}, {18, 22}, {12, 30}, {8, 30}}),
            polygon({{46, 22}, {50, 22}, {56, 30}, {52, 30}}),
            box(28, 2, 36, 6)};
}

std::vector<silhouette_part> charge_silhouette()
{
    return {box(4, 10, 28, 26), box(4, 17, 28, 18.5f, true), box(11, 6, 21, 10), box(18, 1, 19.5f, 6)};
}

std::vector<silhouette_part> gasmask_silhouette()
{
    return {disc(16, 14, 11),
            disc(11, 12, 3.5f, true),
            disc(21, 12, 3.5f, true),
            disc(16, 25, 5.5f)};
}

std::vector<silhouette_part> hand_silhouette()
{
    // The fingers reach one texel into the palm, so no gap shows between them.
    return {box(8, 14, 24, 28),
            disc(16, 23, 7),
            box(8, 6, 11.5f, 15),
            box(12.5f, 3, 15.5f, 15),
            box(16.5f, 3, 19.5f, 15),
            box(20.5f, 5, 23.5f, 15),
            polygon({{23, 19}, {29, 12}, {30.5f, 14}, {25, 24}})};
}

std::vector<silhouette_part> medkit_silhouette()
{
    return {box(12, 4, 20, 28), box(4, 12, 28, 20)};
}

std::vector<silhouette_part> filter_silhouette()
{
    return {disc(16, 18, 11), box(12, 3, 20, 9), box(6, 21, 26, 22.5f, true), box(8, 25, 24, 26.5f, true)};
}

std::vector<silhouette_part> goggles_silhouette()
{
    // The bar between the lenses overlaps both discs, so the lens holes are cut after it; cut
    // earlier, their inner halves would be filled again.
    return {disc(9, 17, 7), disc(23, 17, 7), box(9, 13, 23, 21), disc(9, 17, 3.5f, true), disc(23, 17, 3.5f, true),
            box(2, 15, 4, 19), box(28, 15, 30, 19)};
}

std::vector<silhouette_part> charger_silhouette()
{
    return {box(4, 9, 26, 25), box(26, 13, 29, 21), box(7, 12, 9.5f, 22, true), box(11, 12, 13.5f, 22, true)};
}

std::vector<silhouette_part> next_silhouette()
{
    return {box(4, 11, 18, 21), polygon({{16, 4}, {29, 16}, {16, 28}})};
}

// A pointer: the head's tip a texel in from the corner, its tail down and
// to the right.
std::vector<silhouette_part> cursor_silhouette()
{
    return {polygon({{1.5f, 1.5f}, {1.5f, 25}, {8, 19.5f}, {12.5f, 29.5f}, {16.5f, 27.5f}, {12, 18}, {24, 17}})};
}

} // namespace

// The demo's HUD atlas (see texture_writers.h for its cells).
rgba_image hud_atlas_image()
{
    // Starts fully clear, so whatever lies outside the cells stays invisible.
    rgba_image image = solid_image(hud_atlas_edge, hud_atlas_edge, 0x00000000);
    // Calls the painter for each texel of a cell with the middle of the texel and the cell's size,
    // both in the cell's own coordinates, and stores the 0xAARRGGBB result. The cell must lie
    // inside the atlas, as the position is not checked.
    const auto fill = [&](const hud_atlas_cell& cell, auto&& texel) {
        for (s32 y = 0; y < cell.h; ++y)
            for (s32 x = 0; x < cell.w; ++x) {
                const u32 argb = texel(float(x) + 0.5f, float(y) + 0.5f, float(cell.w), float(cell.h));
                u8* pixel = &image.pixels[(size_t(cell.y + y) * hud_atlas_edge + size_t(cell.x + x)) * 4];
                pixel[0] = u8(argb >> 16), pixel[1] = u8(argb >> 8), pixel[2] = u8(argb), pixel[3] = u8(argb >> 24);
            }
    };
    // A light border round a dark, half-clear inside.
    fill(hud_atlas_frame, [](float x, float y, float w, float h) {
        const bool border = x < 3 || y < 3 || x > w - 3 || y > h - 3;
        return border ? 0xFFE0C890u : 0x90201810u;
    });
    // A soft round glow, white, clear at its edge.
    fill(hud_atlas_glow, [](float x, float y, float w, float h) {
        const float r = std::hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2));
        return u32(std::clamp(1 - r, 0.0f, 1.0f) * 200) << 24 | 0xFFFFFF;
    });
    // A band darkening towards the screen's edge.
    fill(hud_atlas_band, [](float, float y, float, float h) { return u32(80 + 120 * (1 - y / h)) << 24 | 0x101010; });
    fill(hud_atlas_magazine, [](float, float, float, float) { return 0xFFFFFFFFu; });
    // An empty place: a dim dashed outline, clear inside.
    fill(hud_atlas_empty, [](float x, float y, float w, float h) {
        const bool edge = x < 3 || y < 3 || x > w - 3 || y > h - 3;
        // Texels are grouped by the sum of their coordinates in runs of 4, which gives dashes
        // along all four borders with one rule.
        const bool dash = (u32(x + y) / 4) % 2 == 0;
        return edge && dash ? 0x90FFFFFFu : 0x00000000u;
    });
    // Two cartridges: brass, and silver with a gold tip (the money kind).
    fill(hud_atlas_ammo_a, [](float x, float y, float w, float h) {
        const bool body = std::abs(x - w / 2) < w / 4 && y > h / 4;
        const bool tip = std::hypot(x - w / 2, y - h / 4) < w / 4;
        return body || tip ? 0xFFD0A040u : 0x00000000u;
    });
    fill(hud_atlas_ammo_b, [](float x, float y, float w, float h) {
        // The tip is a half-disc on top of the body and overlaps it, so it is tested first to show
        // its own colour there.
        const bool body = std::abs(x - w / 2) < w / 4 && y > h / 4;
        const bool tip = std::hypot(x - w / 2, y - h / 4) < w / 4;
        return tip ? 0xFFFFD000u : body ? 0xFFC0C0C8u : 0x00000000u;
    });
    // The device menu's controls: a d-pad's cross of four arms, and four
    // round buttons.
    fill(hud_atlas_dpad, [](float x, float y, float w, float h) {
        // Each arm runs the full length of the cell, a quarter of it wide. The square where they
        // cross is the hub and is tested first.
        const bool across = std::abs(y - h / 2) < h / 8, down = std::abs(x - w / 2) < w / 8;
        const bool hub = std::abs(x - w / 2) < w / 8 && std::abs(y - h / 2) < h / 8;
        return hub ? 0xFF808080u : across || down ? 0xFFD8D8D8u : 0x00000000u;
    });
    fill(hud_atlas_buttons, [](float x, float y, float w, float h) {
        const float r = w / 8;
        const bool button = std::hypot(x - w / 2, y - h / 5) < r || std::hypot(x - w / 2, y - 4 * h / 5) < r ||
                            std::hypot(x - w / 5, y - h / 2) < r || std::hypot(x - 4 * w / 5, y - h / 2) < r;
        return button ? 0xFFD8D8D8u : 0x00000000u;
    });
    // Each silhouette is given in the texels of its own cell, so changing a cell's size means
    // redrawing its corners; what falls outside the cell is not painted.
    const std::pair<const hud_atlas_cell&, std::vector<silhouette_part>> pictures[] = {
        {hud_atlas_rifle, rifle_silhouette()},     {hud_atlas_shotgun, shotgun_silhouette()},
        {hud_atlas_pistol, pistol_silhouette()},   {hud_atlas_crossbow, crossbow_silhouette()},
        {hud_atlas_knife, knife_silhouette()},     {hud_atlas_grenade, grenade_silhouette()},
        {hud_atlas_mine, mine_silhouette()},       {hud_atlas_charge, charge_silhouette()},
        {hud_atlas_gasmask, gasmask_silhouette()}, {hud_atlas_hand, hand_silhouette()},
        {hud_atlas_medkit, medkit_silhouette()},   {hud_atlas_filter, filter_silhouette()},
        {hud_atlas_goggles, goggles_silhouette()}, {hud_atlas_charger, charger_silhouette()},
        {hud_atlas_next, next_silhouette()},       {hud_atlas_cursor, cursor_silhouette()}};
    for (const auto& picture : pictures) {
        const std::vector<silhouette_part>& parts = picture.second;
        fill(picture.first, [&parts](float x, float y, float, float) { return silhouette_texel(parts, x, y); });
    }
    return image;
}

namespace {

// The demo sky as the renderer's sky box shows it. The box does not show
// its cube as it is: each side face is stretched from the box's horizon
// (the face's lower edge) up to the box's top rim (its upper edge, 45
// degrees up at a side's middle, 35 at a corner), the top face shows as it
// is above the rim, and the bottom face only below the horizon. Graded by
// the elevation the box shows each texel at, pale at the horizon and
// deepening towards the zenith, the faces meet without a step and the
// horizon is where the box puts it. `up(s, t)`: the sine of that elevation
// at the point (s, t) of the face, -1 to 1 across and down.
rgba_image sky_face(u32 edge, float (*up)(float s, float t))
{
    const float horizon[3] = {0x60, 0x80, 0xB0}, zenith[3] = {0x28, 0x48, 0x8C};
    rgba_image image{edge, edge, bytes(size_t(edge) * edge * 4)};
    for (u32 row = 0; row < edge; ++row)
        for (u32 column = 0; column < edge; ++column) {
            const float s = (2 * float(column) + 1) / float(edge) - 1, t = (2 * float(row) + 1) / float(edge) - 1;
            const float sine = up(s, t);
            u8* texel = &image.pixels[(size_t(row) * edge + column) * 4];
            // Blends from the horizon colour at a sine of 0 to the zenith colour at 1: red goes
            // from 96 to 40, so a sine of 0.5 gives 68. up must stay within 0 to 1 to remain
            // between the two.
            for (u32 c = 0; c < 3; ++c)
                texel[c] = u8(horizon[c] + sine * (zenith[c] - horizon[c]) + 0.5f);
            texel[3] = 255;
        }
    return image;
}

// A side face's point (s, t) shows at the box's point (s, (1 - t) / 2, 1)
// (turned to that side), the top face's at (s, 1, t), the bottom face's
// below the horizon.
float side_up(float s, float t)
{
    // The upper edge, t = -1, is at height 1 and the lower edge at 0. At the rim's middle the sine
    // is 1 / sqrt(2), at its corner 1 / sqrt(3).
    const float height = 0.5f * (1 - t);
    return height / std::sqrt(height * height + s * s + 1);
}
// At the middle of an edge this gives 1 / sqrt(2) and at a corner 1 / sqrt(3), the same as side_up
// at the rim, so the faces join in one colour.
float top_up(float s, float t) { return 1 / std::sqrt(1 + s * s + t * t); }
float bottom_up(float, float) { return 0; }

// "sky/demo_clear": a cube of the sky's size (the texture server's sky
// cube) graded as above, faces +x, -x, +y, -y, +z, -z, and its lighting
// coefficients.
bool write_demo_sky(const std::filesystem::path& textures)
{
    constexpr u32 edge = 1024;
    const rgba_image side = sky_face(edge, side_up);
    // The elevation does not depend on which side is seen, so one picture serves all four sides.
    // The top and bottom must stay third and fourth, where dds_cube_file expects +y and -y.
    const std::vector<rgba_image> faces = {side, side, sky_face(edge, top_up), sky_face(edge, bottom_up), side, side};
    float coefficients[3][9];
    demo_sky_coefficients(coefficients);
    return write_file(textures / "sky" / "demo_clear.dds", dds_cube_file(faces, dds_format::dxt5, 1)) &&
           write_file(textures / "sky" / "demo_clear.dc", sky_coefficients_file(coefficients));
}

} // namespace

// Only the first two of each channel's nine values are set. The rest are cleared here because the
// caller may pass an array that has not been initialised.
void demo_sky_coefficients(float (&channels)[3][9])
{
    const float constant[3] = {0.4f, 0.5f, 0.7f};
    for (u32 k = 0; k < 3; ++k) {
        std::fill(channels[k], channels[k] + 9, 0.0f);
        channels[k][0] = constant[k];
        channels[k][1] = 0.3f;
    }
}

// Writes everything below content in the given folder and stops at the first file that fails,
// returning false. Files written before that stay on disk.
bool write_demo_textures(const std::string& folder)
{
    const std::filesystem::path root(folder);
    const std::filesystem::path textures = root / "content" / "textures";
    // Squares of 8 texels, magenta and black. Only the three colour bytes are cleared for black,
    // so alpha stays at 255.
    rgba_image checker = solid_image(64, 64, 0xFFFF00FF);
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x)
            if (((x / 8) ^ (y / 8)) & 1)
                std::memset(&checker.pixels[(size_t(y) * 64 + x) * 4], 0, 3);
    // Names are paths with slashes here. In this table each texture with alpha has type 7, and the
    // flag alone decides between dxt5 and dxt1.
    const demo_static statics[] = {
        {"_streamer/diffuse", 0, false, solid_image(64, 64, 0xFF808080)},
        {"_streamer/diffusea", 7, true, solid_image(64, 64, 0x80808080)},
        {"_streamer/mul2x", 1, false, solid_image(64, 64, 0xFF808080)},
        {"_streamer/bump", 5, false, solid_image(64, 64, 0xFF8080FF)},
        {"invalid", 0, false, checker},
        {"demo/ragdoll", 0, false, solid_image(64, 64, demo_ragdoll_colour)},
        {"demo/sun", 7, true, sun_disc_image(64)},
        {"effects/wallmarks", 7, true, wallmarks_image()},
        {"effects/wallmarks_bump", 5, false, solid_image(64, 64, 0xFF8080FF)},
        {"water/water_waterbase", 0, false, solid_image(64, 64, demo_water_colour)},
        {"noise", 0, false, pattern_image(256, 256, 7)},
        {"fractal", 0, false, fractal_image(256, 11)},
        {"sky/demo_clouds", 7, true, clouds_image(256, 5)},
        {"ui/ui_inventory_2", 7, true, hud_atlas_image()},
        {"particles/demo_smoke", 7, true, particle_sheet_image(false)},
        {"particles/demo_flash", 7, true, particle_sheet_image(true)},
        {"hud/gasmask_glass", 7, true, gasmask_glass_image(0)},
        {"hud/gasmask_crack_1", 7, true, gasmask_glass_image(3)},
        {"hud/gasmask_crack_2", 7, true, gasmask_glass_image(7)},
        {"hud/gasmask_dist", 7, true, gasmask_distortion_image()},
        {"fx/demo_nv_lamp", 0, false, lamp_pool_image()},
        {"demo/map_page", 0, false, map_page_image()},
        // The map's page until the level picture is copied onto it.
        {"_mapright", 0, false, solid_image(64, 64, demo_map_paper_colour)},
    };
    // Kept in the order of surface_names below, as the loop pairs them by index. Each gives two
    // textures, its picture and a bump map made from its heights.
    demo_surface surfaces[] = {
        tiles_surface(256, 4, 0xFF8C8C84, 0xFF74746C, 21),
        tiles_surface(256, 8, 0xFF607850, 0xFF506840, 22),
        bricks_surface(256, 8, 0xFF9A4A32, 23),
        planks_surface(256, 4, demo_crate_colour, 24),
    };
    // The crate keeps its one colour (the props are recognised by it); its
    // planks show in the relief.
    surfaces[3].image = solid_image(256, 256, demo_crate_colour);
    const char* const surface_names[] = {"demo/floor", "demo/floor_b", "demo/wall", "demo/crate"};
    for (const demo_static& t : statics)
        if (!write_static(textures, t))
            return false;
    for (u32 i = 0; i < 4; ++i) {
        const std::string name = surface_names[i], bump = name + "_bump";
        // The description names the bump map by its texture key, with backslashes, while the file
        // itself is written under the path with slashes. Both strings live to the end of the
        // round, which the pointers in the rows passed to write_static need.
        std::string bump_key = bump;
        std::replace(bump_key.begin(), bump_key.end(), '/', '\\');
        if (!write_static(textures, {surface_names[i], 0, false, surfaces[i].image, bump_key.c_str()}) ||
            !write_static(textures, {bump.c_str(), 5, false, bump_image(surfaces[i].height, 2.0f)}))
            return false;
    }
    // The seeds differ so that each texture has its own pattern. The average colour also goes into
    // the choice between plain and crunched files, so changing it can change the file names.
    const demo_streamed streamed[] = {
        {"demo/rock", 0, false, 0x80706050, 1},
        {"demo/ground", 0, false, 0xFF405030, 2},
        {"demo/glass", 7, true, 0x80A0C0E0, 3},
        {"demo/metal_bump", 5, true, 0xFF8080FF, 4},
    };
    for (const demo_streamed& t : streamed)
        if (!write_streamed(textures, t))
            return false;
    // The level's cube and the warmer one its looks logic blends to.
    // By byte: blue, green, red. Blue is kept: the bolt's and the shield's
    // checks read it.
    const float dusk[3] = {1.0f, 0.97f, 1.12f};
    const std::string dusk_file = std::string(demo_dusk_cube) + ".cc";
    // The default table has a shift of zero, so it leaves colours alone. The alias gives
    // demo\stone, which has no files here, the streamed texture demo\rock.
    return write_demo_sky(textures) && write_file(root / "content" / "cc" / "default.cc", colorgrade_file({0, 0, 0})) &&
           write_file(root / "content" / "cc" / dusk_file, colorgrade_gain_file(dusk)) &&
           write_file(root / "content" / "scripts" / "texture_aliases.bin",
                      texture_aliases_file({{"demo\\stone", "demo\\rock"}}));
}

// Returns the first size bytes, or a copy of everything when the data is shorter.
bytes truncated(const bytes& data, size_t size)
{
    return bytes(data.begin(), data.begin() + std::min(size, data.size()));
}

// Overwrites four bytes in little-endian order and moves nothing. Data that ends too early is
// extended with zeros: offset 126 in 128 bytes makes it 130 long. The header builder starts with
// its full 128 bytes, so there it does not grow.
void put_u32_at(bytes& data, size_t offset, u32 value)
{
    if (offset + 4 > data.size())
        data.resize(offset + 4);
    for (int i = 0; i < 4; ++i)
        data[offset + size_t(i)] = u8(value >> (8 * i));
}

} // namespace vfx
