/*
 * Renders the requested characters of one font face through FreeType and packs them into a single
 * texture with a metrics record for each. The codes are sorted first, then each glyph is rendered
 * into its own buffer and given a place, and only then is the image created, since its height
 * follows from the packing. Codes, rendered glyphs and records share one index, so reordering one
 * list means reordering the others.
 */
#include "graphics/typeface_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>

namespace vfx {

namespace {

constexpr u32 typeface_atlas_width = 256;
constexpr u32 typeface_atlas_height_limit = 4096;

struct ft_library_closer {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct ft_face_closer {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using ft_library_ptr = std::unique_ptr<std::remove_pointer_t<FT_Library>, ft_library_closer>;
using ft_face_ptr = std::unique_ptr<std::remove_pointer_t<FT_Face>, ft_face_closer>;

// One rendered glyph before packing: its coverage rows and its metrics.
struct ft_rendered_glyph {
    u32 width = 0, height = 0;
    std::vector<u8> coverage;  // width x height
    s16 xoffset = 0, yoffset = 0, xadvance = 0;
};

bool rasterized_code(u32 code) { return code >= 32 && (code < 127 || code >= 160); }

// 26.6 fixed point to whole texels, rounded.
s16 whole_texels(FT_Pos value) { return s16((value + 32) >> 6); }

// Copies everything needed out of the face's glyph slot, because the next FT_Load_Char reuses that
// slot. The face must already have its pixel size set.
bool render_ft_glyph(FT_Face face, u32 code, s16 ascender, ft_rendered_glyph& out)
{
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
        return false;
    out.width = bitmap.width;
    out.height = bitmap.rows;
    out.coverage.resize(size_t(out.width) * out.height);
    for (u32 y = 0; y < out.height; ++y) {
        // Rows are stepped by pitch, not width, as FreeType may pad them.
        const u8* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        std::copy(row, row + out.width, out.coverage.begin() + std::ptrdiff_t(y) * out.width);
    }
    out.xoffset = s16(slot->bitmap_left);
    // FreeType measures bitmap_top upwards from the baseline, the record downwards from the line's
    // top: ascender 12 and bitmap_top 9 give 3.
    out.yoffset = s16(ascender - slot->bitmap_top);
    out.xadvance = whole_texels(slot->advance.x);
    // A glyph of no texels (the space) still needs a width: the font's
    // reader takes a glyph of width 0 for one the font lacks.
    if (out.width == 0 || out.height == 0) {
        // The advance is clamped at 0 before the unsigned cast, so a negative one gives width 1
        // and not a huge one.
        out.width = std::max<u32>(1, u32(std::max<s16>(out.xadvance, 0)));
        out.height = 1;
        out.coverage.assign(out.width, 0);
    }
    return true;
}

u32 atlas_height_for(u32 value)
{
    u32 p = 1;
    while (p < value)
        p *= 2;
    return p;
}

// Places the glyphs in rows from the top left, a texel apart; answers the
// height used, or 0 when a glyph is wider than the texture.
u32 pack_glyphs(const std::vector<ft_rendered_glyph>& rendered, std::vector<glyph_record>& glyphs)
{
    u32 x = 1, y = 1, row_height = 0;
    for (size_t i = 0; i < rendered.size(); ++i) {
        const ft_rendered_glyph& r = rendered[i];
        if (r.width + 2 > typeface_atlas_width)
            return 0;
        // With x at 200, a glyph 60 wide would need 261 texels, so it opens a new row below the
        // tallest glyph of this one.
        if (x + r.width + 1 > typeface_atlas_width) {
            x = 1;
            y += row_height + 1;
            row_height = 0;
        }
        glyphs[i] = {u16(x), u16(y), u16(r.width), u16(r.height), r.xoffset, r.yoffset, r.xadvance};
        x += r.width + 1;
        row_height = std::max(row_height, r.height);
    }
    // Counts the margin under the last row; with no glyphs the result is 2, so 0 stays free to
    // mean failure.
    return y + row_height + 1;
}

void draw_glyphs(const std::vector<ft_rendered_glyph>& rendered, const std::vector<glyph_record>& glyphs, rgba_image& image)
{
    for (size_t i = 0; i < rendered.size(); ++i)
        for (u32 y = 0; y < rendered[i].height; ++y)
            for (u32 x = 0; x < rendered[i].width; ++x) {
                // A glyph at 1, 1 in an image 256 wide starts at texel 257, whose alpha is byte
                // 1031.
                const size_t texel = size_t(glyphs[i].y + y) * image.width + glyphs[i].x + x;
                image.pixels[texel * 4 + 3] = rendered[i].coverage[size_t(y) * rendered[i].width + x];
            }
}

} // namespace

glyph_record typeface_atlas::glyph(u32 code) const
{
    // The binary search relies on ascending codes; for a missing code it lands on the next larger
    // one or the end, hence the equality test.
    const auto at = std::lower_bound(codes.begin(), codes.end(), code);
    return at != codes.end() && *at == code ? glyphs[size_t(at - codes.begin())] : glyph_record{};
}

std::optional<typeface_atlas> rasterize_typeface(const std::filesystem::path& file, u32 pixel_size,
                                                 const std::vector<u32>& codes)
{
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "typeface %s: %s\n", file.string().c_str(), what);
        return std::nullopt;
    };
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library) != 0)
        return fail("FreeType does not start");
    const ft_library_ptr library(raw_library);
    FT_Face raw_face = nullptr;
    if (FT_New_Face(library.get(), file.string().c_str(), 0, &raw_face) != 0)
        return fail("cannot be read as a typeface");
    // Declared after the library so that it is destroyed first: FT_Done_FreeType also frees the
    // faces still open, and closing one afterwards would touch freed memory.
    const ft_face_ptr face(raw_face);
    if (FT_Set_Pixel_Sizes(face.get(), 0, pixel_size) != 0)
        return fail("has no size of that many pixels");

    typeface_atlas atlas;
    for (u32 code : codes)
        if (rasterized_code(code))
            atlas.codes.push_back(code);
    std::sort(atlas.codes.begin(), atlas.codes.end());
    atlas.codes.erase(std::unique(atlas.codes.begin(), atlas.codes.end()), atlas.codes.end());

    // The descender is normally negative, so subtracting it below adds: 12 and -3 give a line of
    // 15.
    const s16 ascender = whole_texels(face->size->metrics.ascender);
    atlas.line_height = float(ascender - whole_texels(face->size->metrics.descender));
    std::vector<ft_rendered_glyph> rendered(atlas.codes.size());
    for (size_t i = 0; i < atlas.codes.size(); ++i)
        if (!render_ft_glyph(face.get(), atlas.codes[i], ascender, rendered[i]))
            return fail("has a glyph FreeType cannot render");
    atlas.glyphs.resize(rendered.size());
    const u32 height = pack_glyphs(rendered, atlas.glyphs);
    if (height == 0 || height > typeface_atlas_height_limit)
        return fail("has more glyphs than a glyph texture holds");
    // The limit is itself a power of two, so rounding up cannot pass it. White with alpha 0 lets
    // draw_glyphs write alpha alone.
    atlas.image = solid_image(typeface_atlas_width, atlas_height_for(height), 0x00FFFFFF);
    draw_glyphs(rendered, atlas.glyphs, atlas.image);
    return atlas;
}

} // namespace vfx
