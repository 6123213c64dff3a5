/*
 * Builds font tables and glyph textures: archives, a BMFont binary and an image drawn from
 * character codes. Two sources fill the same glyph_record tables, the block font computed here and
 * an atlas from rasterize_typeface, and font_file writes either. A table follows character codes
 * or a string table's character map, and a glyph's place in it is its sole key, since no code is
 * stored with it. write_demo_fonts takes the typeface path through to files on disk.
 */
#include "graphics/font_writer.h"

#include "graphics/typeface_writer.h"

#include "core/archive/u_archive.h"

namespace vfx {

namespace {

constexpr u16 glyph_width = 10;
constexpr u16 glyph_height = 14;
constexpr s16 glyph_advance = 11;

void write_glyph(u_archive& out, const glyph_record& g)
{
    out.w_u16(0, "x", "u16", g.x);
    out.w_u16(0, "y", "u16", g.y);
    out.w_u16(0, "width", "u16", g.width);
    out.w_u16(0, "height", "u16", g.height);
    // Signed values go through u16 fields with their bits unchanged: an offset of -1 is stored as
    // 65535.
    out.w_u16(0, "xoffset", "u16", u16(g.xoffset));
    out.w_u16(0, "yoffset", "u16", u16(g.yoffset));
    out.w_u16(0, "xadvance", "u16", u16(g.xadvance));
}

void write_font(u_archive& out, const font_record& font)
{
    out.w_str(0, "lang", "stringz", str_shared(font.lang.c_str()));
    out.w_str(0, "name", "stringz", str_shared(font.name.c_str()));
    out.w_str(0, "texture", "stringz", str_shared(font.texture.c_str()));
    out.w_vec2f(0, "inv_scale", "vec2f", {font.inv_u, font.inv_v});
    out.w_fp32(0, "line_height", "fp32", font.line_height);
    auto rows = out.w_array(0, "tcmap", "rec_%04d", u32(font.glyphs.size()));
    for (const glyph_record& glyph : font.glyphs)
        write_glyph(**rows->next(), glyph);
}

// The stored length counts data alone, not the five bytes of type and length in front, so a reader
// can step over a block whose type it does not know.
void put_block(bytes& out, u8 type, const bytes& data)
{
    out.push_back(type);
    put_le32(out, u32(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

} // namespace

bytes font_file(const std::vector<font_record>& fonts, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        auto rows = out.w_array(0, "descriptions", "rec_%04d", u32(fonts.size()));
        for (const font_record& font : fonts)
            write_font(**rows->next(), font);
    });
}

bytes bmfont_file(u16 line_height, u16 scale_w, u16 scale_h, const std::vector<bmfont_char>& chars,
                  const std::vector<bmfont_block>& extra)
{
    bytes out = {'B', 'M', 'F', 3};
    bytes common;
    put_le16(common, line_height);
    put_le16(common, line_height);  // base
    put_le16(common, scale_w);
    put_le16(common, scale_h);
    put_le16(common, 1);  // pages
    common.insert(common.end(), {0, 0, 4, 4, 4});
    put_block(out, 2, common);
    for (const bmfont_block& block : extra)
        put_block(out, block.type, block.data);
    bytes records;
    for (const bmfont_char& c : chars) {
        put_le32(records, c.id);
        // The casts give the list one element type and keep the bits of negative offsets; the id,
        // these seven values and the two bytes after them make 4 + 14 + 2 = 20 bytes.
        for (u16 v : {c.x, c.y, c.width, c.height, u16(c.xoffset), u16(c.yoffset), u16(c.xadvance)})
            put_le16(records, v);
        records.insert(records.end(), {0, 15});
    }
    put_block(out, 4, records);
    return out;
}

bytes grid_font_archive(const grid_font_record& grid, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_str(0, "texture", "stringz", str_shared(grid.texture.c_str()));
        out.w_fp32(0, "height", "fp32", grid.height);
        out.w_fp32(0, "width", "fp32", grid.width);
        out.w_s32(0, "cpl", "s32", grid.per_line);
        out.w_vec2f(0, "interval", "vec2f", {grid.interval_x, grid.interval_y});
        out.w_vec2f(0, "base_size", "vec2f", {grid.base_x, grid.base_y});
    });
}

// The frame spans 7 x 11 texels from (2, 2) to (8, 12), and the 5 x 9 inside repeats the code's
// seven bits in order. Codes up to 126 fit in seven bits, so no two characters share a pattern.
// For 'A' (65, bits 0 and 6) texel (3, 3) reads bit 0 and is set, while (4, 3) reads bit 1 and is
// clear.
bool block_font_texel(u8 c, u32 x, u32 y)
{
    if (c < 33 || c > 126 || x < 2 || x > 8 || y < 2 || y > 12)
        return false;
    if (x == 2 || x == 8 || y == 2 || y == 12)
        return true;
    // Inside the frame: the code's bits, a row of five texels each.
    const u32 bit = ((y - 3) * 5 + (x - 3)) % 7;
    return ((c >> bit) & 1) != 0;
}

rgba_image block_font_image()
{
    // Empty texels are white with alpha 0, so the loop has to raise just the fourth byte of a
    // covered texel.
    rgba_image image = solid_image(block_font_size, block_font_size, 0x00FFFFFF);
    for (u32 c = 0; c < 256; ++c)
        for (u32 y = 0; y < block_font_cell; ++y)
            for (u32 x = 0; x < block_font_cell; ++x) {
                if (!block_font_texel(u8(c), x, y))
                    continue;
                // Code 65 lies in column 1, row 4, so its cell starts at (16, 64); block_glyph
                // must use the same arithmetic or the table points at the wrong cell.
                const u32 px = (c % 16) * block_font_cell + x, py = (c / 16) * block_font_cell + y;
                image.pixels[(size_t(py) * block_font_size + px) * 4 + 3] = 0xFF;
            }
    return image;
}

namespace {

glyph_record block_glyph(u32 c)
{
    // Codes without a cell of their own get an all-zero glyph, with no advance either; 32 passes,
    // since a space must still move the text on.
    if (c < 32 || c > 126)
        return {};
    return {u16((c % 16) * block_font_cell), u16((c / 16) * block_font_cell), glyph_width, glyph_height, 0, 0,
            glyph_advance};
}

} // namespace

std::vector<glyph_record> block_font_glyphs()
{
    std::vector<glyph_record> glyphs(256);
    for (u32 c = 0; c < 256; ++c)
        glyphs[c] = block_glyph(c);
    return glyphs;
}

std::vector<glyph_record> block_font_glyphs(const std::vector<wchar_t>& map)
{
    std::vector<glyph_record> glyphs;
    // Characters outside the block font still add an entry, which keeps entry i in step with
    // map[i].
    for (wchar_t c : map)
        glyphs.push_back(block_glyph(u32(c)));
    return glyphs;
}

std::vector<font_record> demo_fonts(const std::vector<wchar_t>& map)
{
    std::vector<font_record> fonts;
    for (const char* name : {"console", "regular", "typewriter", "symbols", "menu"}) {
        const bool stored = !map.empty() && std::string(name) != "console";
        fonts.push_back({"", name, "fonts\\block", 1.0f / block_font_size, 1.0f / block_font_size, 16,
                         stored ? block_font_glyphs(map) : block_font_glyphs()});
    }
    return fonts;
}

namespace {

// The demo's typeface and its size: texels to the em.
const char* const demo_typeface = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr u32 demo_typeface_pixels = 16;

// The demo_fonts table in the rasterized typeface, texture "fonts\\sans".
std::vector<font_record> typeface_fonts(const typeface_atlas& atlas, const std::vector<wchar_t>& map)
{
    std::vector<glyph_record> by_code(256), by_index;
    for (u32 c = 0; c < 256; ++c)
        by_code[c] = atlas.glyph(c);
    // The console shows log lines as they are, and some hold tabs: a tab
    // draws as a space.
    by_code['\t'] = by_code[' '];
    for (wchar_t c : map)
        by_index.push_back(atlas.glyph(u32(c)));
    std::vector<font_record> fonts;
    for (const char* name : {"console", "regular", "typewriter", "symbols", "menu"}) {
        const bool stored = !map.empty() && std::string(name) != "console";
        // The atlas has its own size, so the reciprocals come from it and not from a constant as
        // in demo_fonts.
        fonts.push_back({"", name, "fonts\\sans", 1.0f / float(atlas.image.width), 1.0f / float(atlas.image.height),
                         atlas.line_height, stored ? by_index : by_code});
    }
    return fonts;
}

} // namespace

bool write_demo_fonts(chunk_file& config, const std::filesystem::path& root, const std::vector<wchar_t>& map)
{
    std::vector<u32> codes;
    for (u32 c = 32; c < 127; ++c)
        codes.push_back(c);
    for (wchar_t c : map)
        codes.push_back(u32(c));
    // Rasterizing comes first, so a failure here leaves the configuration and the disk untouched;
    // a failed write further down returns false with the chunk already added.
    const std::optional<typeface_atlas> atlas = rasterize_typeface(demo_typeface, demo_typeface_pixels, codes);
    if (!atlas)
        return false;
    config.chunk(config_chunk_id("content\\scripts\\fonts_us.bin"), font_file(typeface_fonts(*atlas, map)));
    texture_description d;
    d.width = atlas->image.width;
    d.height = atlas->image.height;
    d.format = 1;
    const std::filesystem::path textures = root / "content" / "textures" / "fonts";
    return write_file(textures / "sans.bin", description_file(d)) &&
           write_file(textures / "sans.dds", dds_file(atlas->image, dds_format::rgba32));
}

} // namespace vfx
