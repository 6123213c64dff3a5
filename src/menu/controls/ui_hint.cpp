/*
 * Shows a text of several lines inside a control's box, over an optional plain backing. Loading
 * fills the look and passes the caption through set_text, which picks the string reference to
 * show; draw turns that reference into text through a cache and hands it, with sizes, colours and
 * alignments, to a text set that does the layout. Whatever changes the reference must also reset
 * the cache. Sizes are held as fractions of the screen's height and converted by the design line
 * count at load, save and draw.
 */
#include "menu/controls/ui_hint.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "menu/menu_manager.h"
#include "menu/ui_text_set.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/font.h"

namespace umainmenu {

namespace {

// Sizes are stored in lines of a 768-line screen.
constexpr float hint_lines = subtitle_manager::design_height;

} // namespace

ui_hint::ui_hint(ui_menu* page) : ui_control(page) { init(); }

ui_hint::ui_hint() { init(); }

ui_hint::~ui_hint() = default;

void ui_hint::init()
{
    font_name = str_shared("regular");
    font_color = font_sym_color = font_symt_color = 0xFFFFFFFF;
    font_size = font_sym_size = font_symt_size = default_size;
}

void ui_hint::load(u_archive& archive)
{
    ui_control::load(archive);
    archive.r_debug_info_impl(0, "caption", "choose");
    m_caption = archive.r_str(0, "caption");
    archive.r_debug_info_impl(0, "font_name", "choose");
    font_name = archive.r_str(0, "font_name");
    font_color = archive.r_color_u32(0, "font_color");
    font_sym_color = archive.r_color_u32(0, "font_sym_color");
    font_symt_color = archive.r_color_u32(0, "font_symt_color");
    // A stored 36 becomes 36 / 768 = 0.046875; save and draw multiply by the same constant, which
    // gives 36 back.
    font_size = archive.r_fp32(0, "font_size") / hint_lines;
    font_sym_size = archive.r_fp32(0, "font_sym_size") / hint_lines;
    font_symt_size = archive.r_fp32(0, "font_symt_size") / hint_lines;
    line_spacing = archive.r_u8(0, "line_spacing");
    draw_frame_on = archive.r_bool(0, "draw_frame");
    set_text(m_caption);
    // An empty name leaves no font, and ready() then answers true. The font held here serves
    // ready() and force_load(); draw() does not pass it to the text set.
    m_font = font_name.size() != 0 ? mainmenu()->find_font(font_name) : nullptr;
}

void ui_hint::save(u_archive& archive) const
{
    ui_control::save(archive);
    // Writes the caption as loaded: set_text and set_locale change the text shown but not
    // m_caption, so a text set at run time does not reach the record.
    archive.w_str(0, "caption", "choose", m_caption);
    archive.w_str(0, "font_name", "choose", font_name);
    archive.w_color_u32(0, "font_color", "color, u32", font_color);
    archive.w_color_u32(0, "font_sym_color", "color, u32", font_sym_color);
    archive.w_color_u32(0, "font_symt_color", "color, u32", font_symt_color);
    archive.w_fp32(0, "font_size", "fp32", font_size * hint_lines);
    archive.w_fp32(0, "font_sym_size", "fp32", font_sym_size * hint_lines);
    archive.w_fp32(0, "font_symt_size", "fp32", font_symt_size * hint_lines);
    archive.w_u8(0, "line_spacing", "u8", line_spacing);
    archive.w_bool(0, "draw_frame", "bool", draw_frame_on);
}

bool ui_hint::ready()
{
    return !m_font || m_font->is_ready();
}

void ui_hint::force_load()
{
    if (m_font)
        m_font->force_load();
}

void ui_hint::set_text(const str_shared& key)
{
    m_text_key = key;
    m_shown = locale{.key = key, .kind = locale::variants_kind};
    m_shown_text.reset();
}

void ui_hint::set_locale(const locale& text)
{
    // Other kinds pass through unchanged. m_text_key is left alone, so text() still returns the
    // key last given to set_text.
    m_shown = text.kind == locale::key_kind ? locale{.key = text.key, .kind = locale::variants_kind} : text;
    m_shown_text.reset();
}

void ui_hint::draw_frame(float)
{
    if (!draw_frame_on)
        return;
    const _vec2<float> at = position();
    const _vec2<float> extent = ui_control::size();
    mainmenu()->fill_rect(at.x, at.y, extent.x, extent.y, frame_color, screen_alignment());
}

// The base's screen rectangle stays as it was: a hint measures nothing.
void ui_hint::draw(float alpha)
{
    draw_frame(alpha);
    ui_text_set set;
    set.text_size = font_size * hint_lines;
    set.sym_size = font_sym_size * hint_lines;
    set.symt_size = font_symt_size * hint_lines;
    set.text_color = font_color;
    set.sym_color = font_sym_color;
    set.symt_color = font_symt_color;
    set.h_alignment = h_alignment();
    set.v_alignment = v_alignment();
    const _vec2<float> at = position();
    const _vec2<float> extent = ui_control::size();
    set.draw(m_shown_text.of(m_shown), {at.x, at.y, extent.x, extent.y}, alpha, float(line_spacing));
    draw_editor();
}

} // namespace umainmenu
