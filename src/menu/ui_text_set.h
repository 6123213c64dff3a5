#pragma once
// A font set of the interface: the sizes and colours of a text's three
// kinds of glyphs (plain text, key symbols, symbols inside text) and how the
// text lies in its box. Widgets that put a localized line beside their
// icons (the use prompt's hint) load one from their section and draw their
// text through it; the layout is the subtitle manager's (words left to
// right, lines broken at the box's edge).
//
// Main thread (drawing); load and save on their caller's thread.

#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

namespace umainmenu {

class ui_text_set {
public:
    // "font_text_size", "font_sym_size", "font_symt_size" (design lines of
    // a 768-line screen), "font_text_color", "font_sym_color",
    // "font_symt_color" (0xAARRGGBB), in this order. The alignments are not
    // stored: the owner sets them after loading.
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    // Lays `text` (the string table's stored form, a locale's value) out
    // in the design box (x, y, width, height) by the alignments and draws
    // it with the text colour times `opacity`. Nothing when the text is
    // empty or the opacity too low. `line_spacing` is in design units
    // between lines; negative: the hints' own.
    void draw(const str_shared& text, const _vec4<float>& box, float opacity, float line_spacing = -1) const;

    float text_size = 24, sym_size = 24, symt_size = 24;
    u32 text_color = 0xFFFFFFFF, sym_color = 0xFFFFFFFF, symt_color = 0xFFFFFFFF;
    // As ui_item's: horizontal 0 left edge, 1 right edge, 2 centre;
    // vertical 0 top, 1 bottom, 2 centre.
    u8 h_alignment = 0;
    u8 v_alignment = 0;
};

} // namespace umainmenu
