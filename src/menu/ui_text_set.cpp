/*
 * Loads, saves and draws one text style. Drawing goes through the subtitle manager: draw() fades
 * the colour, sets the hint fonts, has the text laid out into positioned units, passes each unit
 * to its font and renders the fonts last. load() and save() use the same six names in the same
 * order and have to change together.
 */
#include "menu/ui_text_set.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/font.h"

namespace umainmenu {

namespace {

// Horizontally an item's alignment is the layout's own (0 left edge, 1
// right edge, 2 centre). Vertically the layout counts urender::v_bottom 0,
// v_top 1, v_center 2; an item's 1 and 2 are exchanged on the way, as the
// labels' data have been drawn so far.
int layout_v_alignment(u8 item_alignment)
{
    switch (item_alignment) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

// Scales only the alpha byte, rounded to nearest: 0x80FFFFFF at opacity 0.5 gives 128 * 0.5 = 64,
// so 0x40FFFFFF. The clamp keeps an opacity above 1 from overflowing the byte.
u32 faded(u32 colour, float opacity)
{
    const float alpha = std::clamp(float(colour >> 24) * opacity, 0.0f, 255.0f);
    return u32(alpha + 0.5f) << 24 | (colour & 0x00FFFFFFu);
}

} // namespace

void ui_text_set::load(u_archive& archive)
{
    text_size = archive.r_fp32(0, "font_text_size");
    sym_size = archive.r_fp32(0, "font_sym_size");
    symt_size = archive.r_fp32(0, "font_symt_size");
    text_color = archive.r_u32(0, "font_text_color");
    sym_color = archive.r_u32(0, "font_sym_color");
    symt_color = archive.r_u32(0, "font_symt_color");
}

void ui_text_set::save(u_archive& archive) const
{
    archive.w_fp32(0, "font_text_size", "fp32", text_size);
    archive.w_fp32(0, "font_sym_size", "fp32", sym_size);
    archive.w_fp32(0, "font_symt_size", "fp32", symt_size);
    archive.w_u32(0, "font_text_color", "u32", text_color);
    archive.w_u32(0, "font_sym_color", "u32", sym_color);
    archive.w_u32(0, "font_symt_color", "u32", symt_color);
}

void ui_text_set::draw(const str_shared& text, const _vec4<float>& box, float opacity, float line_spacing) const
{
    const u32 colour = faded(text_color, opacity);
    // The size test also protects the division by text_size below, and refuses NaN.
    if (text.size() == 0 || (colour >> 24) == 0 || !(text_size > 0))
        return;
    namespace sm = subtitle_manager;
    sm::set_hint_fonts(text_size / sm::design_height, sym_size / text_size, colour);
    sm::text_units units;
    sm::get_hint_units(text, sm::font(sm::font_regular2), sm::get_irect(box),
                       line_spacing < 0 ? sm::hint_line_spacing() : line_spacing,
                       h_alignment, layout_v_alignment(v_alignment), units);
    // The "%s" format keeps percent signs in the text from being read as conversions.
    for (const sm::text_unit& unit : units)
        if (unit.font && unit.text.size() != 0)
            unit.font->outi(unit.x, unit.y, "%s", unit.text.c_str());
    sm::render_hint_fonts(units);
}

} // namespace umainmenu
