#pragma once
// Writers of the renderer's font sources, for tests, fuzz seeds and the demo:
//
//   font_file            a language's font file, "content\scripts\fonts_<lang>.bin"
//                        (a table of config.bin): "descriptions", one element
//                        per font with its glyph table "tcmap"
//   bmfont_file          a BMFont binary ".fnt": header, "common" and "chars"
//                        blocks (and any other block given)
//   grid_font_archive    the archive a fixed 256-glyph grid font is read from
//   block_font_image     the glyph texture of the tools' block font: 16 x 16
//                        cells of 16 texels, each printable character a
//                        white pattern of its own on a transparent ground
//   block_font_glyphs    its glyph table (256 entries)
//   write_demo_fonts     the demo's "fonts_us.bin" (the console, subtitle and
//                        loading-screen fonts) and their texture, in DejaVu
//                        Sans rasterized by typeface_writer.h
//
// Options 0 gives the plain form the content uses; archive_def::debug_info
// adds the field tags. Damaged variants are made from these bytes with
// truncated() and put_u32_at() (texture_writers.h).

#include <filesystem>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "graphics/texture_writers.h"

namespace vfx {

struct glyph_record {
    u16 x = 0, y = 0, width = 0, height = 0;
    s16 xoffset = 0, yoffset = 0, xadvance = 0;
};

struct font_record {
    std::string lang;
    std::string name;
    std::string texture;
    float inv_u = 1.0f / 256, inv_v = 1.0f / 256;
    float line_height = 16;
    std::vector<glyph_record> glyphs;
};

bytes font_file(const std::vector<font_record>& fonts, u8 options = 0);

struct bmfont_char {
    u32 id = 0;
    u16 x = 0, y = 0, width = 0, height = 0;
    s16 xoffset = 0, yoffset = 0, xadvance = 0;
};
struct bmfont_block {
    u8 type = 0;
    bytes data;
};
// The header "BMF" 3, a "common" block (type 2, 15 bytes) of the line
// height and texture size, the extra blocks, then a "chars" block (type 4,
// 20 bytes a character).
bytes bmfont_file(u16 line_height, u16 scale_w, u16 scale_h, const std::vector<bmfont_char>& chars,
                  const std::vector<bmfont_block>& extra = {});

struct grid_font_record {
    std::string texture;
    float height = 16, width = 16;
    s32 per_line = 16;
    float interval_x = 0.75f, interval_y = 1;
    float base_x = 256, base_y = 256;
};
bytes grid_font_archive(const grid_font_record& grid, u8 options = 0);

// The block font: cell c at (c % 16, c / 16) x 16 texels; the glyph takes
// the cell's top-left 10 x 14 texels and advances 11. A printable
// character (33 to 126) has a 1-texel white frame and inner texels set by
// its code; the space has an advance and no texels drawn.
constexpr u32 block_font_size = 256;
constexpr u32 block_font_cell = 16;
rgba_image block_font_image();
// The glyph table indexed by character code (256 entries), or, given a
// string table's character map, by its indices: entry i draws map[i].
std::vector<glyph_record> block_font_glyphs();
std::vector<glyph_record> block_font_glyphs(const std::vector<wchar_t>& map);
// Whether the block font's glyph `c` covers the texel (x, y) of its cell.
bool block_font_texel(u8 c, u32 x, u32 y);

// The demo's fonts in the block font, texture "fonts\block": "console"
// (the log's plain text, by character code), then "regular",
// "typewriter", "symbols" and "menu" (stored texts of the string table:
// by the indices of its character map `map`; by character code without).
std::vector<font_record> demo_fonts(const std::vector<wchar_t>& map = {});
// The same fonts in DejaVu Sans (16 texels to the em, texture "fonts\sans",
// the characters 32 to 126 and those of `map`): adds
// "content\scripts\fonts_us.bin" to the configuration and writes the
// texture below `root`; false when the typeface cannot be rasterized.
bool write_demo_fonts(chunk_file& config, const std::filesystem::path& root, const std::vector<wchar_t>& map);

} // namespace vfx
