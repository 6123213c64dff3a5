#pragma once
// A TrueType or OpenType typeface rasterized with FreeType into a font's
// glyph texture and glyph records (font_writer.h): white glyphs whose alpha
// is the coverage, on a transparent ground, packed row by row into a
// texture 256 texels wide and as many power-of-two texels high as they need,
// a texel apart so that filtering never mixes neighbours.
//
// A glyph record gives the glyph's texels, its offset from the pen (x) and
// from the line's top (y), and its advance, all in texels; the line height
// is the face's ascender to descender at the size asked for. A character
// without texels (the space) has a transparent row as wide as its advance,
// since a glyph of width 0 reads as one the font lacks.

#include <filesystem>
#include <optional>
#include <vector>

#include "graphics/font_writer.h"

namespace vfx {

struct typeface_atlas {
    rgba_image image;
    float line_height = 0;
    std::vector<u32> codes;             // ascending
    std::vector<glyph_record> glyphs;  // glyphs[i] draws codes[i]

    // The glyph of a character code: empty (no texels, no advance) for a
    // code not rasterized.
    glyph_record glyph(u32 code) const;
};

// Rasterizes the printable characters among `codes` (duplicates allowed;
// codes below 32 and 127 to 159 have empty glyphs) of the face in `file` at
// `pixel_size` texels to the em. A character the face lacks draws the face's
// missing-glyph box. Nothing, with a line on stderr naming the file, when
// the face cannot be read or the glyphs do not fit 256 x 4096 texels.
std::optional<typeface_atlas> rasterize_typeface(const std::filesystem::path& file, u32 pixel_size,
                                                 const std::vector<u32>& codes);

} // namespace vfx
