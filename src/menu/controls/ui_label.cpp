/*
 * Draws a single caption in one font, placed by the control's alignments inside its background
 * rectangle. Loading reads the look and finds the font by name; draw resolves the caption to text,
 * text_anchor works out the point, and the font is set up, filled and flushed in one go. Nicknames
 * take a separate path that splits the text at its colour codes and moves a pen along piece by
 * piece. The binding label adds one stored name and takes its colour from a colour scheme on
 * activation.
 */
#include "menu/controls/ui_label.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/strings/sz.h"
#include "menu/menu_manager.h"
#include "uRender/front/font.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/window/window.h"

namespace umainmenu {

namespace {

// "^0" to "^9"; 9 is drawn transparent.
constexpr u32 nick_colors[10] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF,
                                 0xFF0080FF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF808080, 0x00000000};

} // namespace

u32 nick_color(u32 digit)
{
    return digit < 10 ? nick_colors[digit] : nick_colors[7];
}

u32 with_alpha(u32 colour, float alpha)
{
    // At alpha 0.5 a colour of 0x80FFFFFF has its alpha byte brought from 128 to 64, giving
    // 0x40FFFFFF.
    const float scaled = float(colour >> 24) * unit_alpha(alpha);
    return u32(scaled) << 24 | (colour & 0x00FFFFFFu);
}

ui_label::ui_label(ui_menu* page) : ui_control(page) {}

ui_label::~ui_label() = default;

void ui_label::load(u_archive& archive)
{
    ui_control::load(archive);
    m_font_color = archive.r_color_u32(0, "font_color");
    archive.r_debug_info_impl(0, "font_name", "choose");
    m_font_name = archive.r_str(0, "font_name");
    m_font_size = float(archive.r_u16(0, "font_size")) / design_lines;
    archive.r_debug_info_impl(0, "caption", "choose");
    m_caption = locale{archive.r_str(0, "caption")};
    m_caption.kind = test_flags(flag_plain_caption) ? locale::key_kind : locale::variants_kind;
    m_text.reset();
    m_font = m_font_name.size() != 0 ? mainmenu()->find_font(m_font_name) : nullptr;
    // The drawn colour starts as the stored one and may change afterwards; save writes
    // m_font_color, so such changes stay out of the record.
    m_color = m_font_color;
}

void ui_label::save(u_archive& archive) const
{
    ui_control::save(archive);
    archive.w_color_u32(0, "font_color", "color, u32", m_font_color);
    archive.w_str(0, "font_name", "choose", m_font_name);
    // The half rounds to nearest: a size just under 32 after the float round trip would otherwise
    // be cut to 31. The clamp keeps the value in the u16 range, outside which the conversion is
    // undefined.
    archive.w_u16(0, "font_size", "u16", u16(std::clamp(m_font_size * design_lines + 0.5f, 0.0f, 65535.0f)));
    archive.w_str(0, "caption", "choose", m_caption.key);
}

bool ui_label::ready()
{
    return !m_font || m_font->is_ready();
}

void ui_label::force_load()
{
    if (m_font)
        m_font->force_load();
}

void ui_label::draw(float alpha)
{
    ui_control::draw(alpha);
    // A number is held in the caption's flags, with no key.
    if (m_caption.key.size() == 0 && m_caption.kind != locale::number_kind)
        return;
    const str_shared& text = m_text.of(m_caption);
    if (text.size() != 0)
        draw(alpha, text.c_str());
}

_vec2<float> ui_label::text_anchor(float& height)
{
    const _vec4<float> r = get_background_rect();
    const _vec2<float> p0 = ::ui_item::client_to_screen({r.x, r.y}, int(screen_alignment()));
    const _vec2<float> p1 = ::ui_item::client_to_screen({r.z, r.w}, int(screen_alignment()));
    height = m_font_size * design_lines * scale().y;
    // With a top of 100, a bottom of 200 and a height of 30, alignments 0, 1 and 2 give 130, 170
    // and 150; other values give the top edge.
    const float y = v_alignment() == 0   ? p0.y + height
                    : v_alignment() == 1 ? p1.y - height
                    : v_alignment() == 2 ? (p0.y + p1.y) / 2
                                         : p0.y;
    const float x = h_alignment() == 1 ? p1.x : h_alignment() == 2 ? (p0.x + p1.x) / 2 : p0.x;
    return {x, y};
}

void ui_label::draw(float alpha, const char* text)
{
    if (!m_font || !text || !*text)
        return;
    float height = 0;
    const _vec2<float> at = text_anchor(height);
    // The font comes from the menu manager's cache and other controls may hold the same one, so
    // its state is set before each text goes out.
    m_font->set_h_alignment(urender::h_alignment(h_alignment()));
    m_font->set_v_alignment(urender::v_alignment(v_alignment()));
    m_font->set_sizei(m_font_size, false);
    m_font->set_color(with_alpha(m_color, alpha));
    m_font->out(at.x, at.y, "%s", text);
    m_font->render(urender::font::rendermode(0), 0);
}

void ui_label::draw_nick(float alpha, const char* text)
{
    if (!m_font || !text || !*text)
        return;
    u_vector32<str_shared> pieces;
    // "^1Ann^2Bob" is cut at each caret; the digit that opens a piece picks its colour and is
    // skipped, so Ann is drawn in red and Bob in green.
    sz_stream_to_list(pieces, text, '^');
    m_font->set_h_alignment(urender::h_alignment(h_alignment()));
    m_font->set_v_alignment(urender::v_alignment(v_alignment()));
    m_font->set_sizei(m_font_size, false);
    u32 colour = with_alpha(m_color, alpha);
    m_font->set_color(colour);
    // The pen in design units; a 768-line design screen's pixels are
    // design units, so the pen advances by size_of_rel.
    _vec2<float> pen = position();
    for (const str_shared& piece : pieces) {
        const char* part = piece.c_str();
        if (!part || !*part)
            continue;
        if (*part >= '0' && *part <= '9') {
            // The code replaces the colour bytes; the alpha byte stays the label's, so the
            // nickname fades with the control.
            colour = (colour & 0xFF000000u) | (nick_color(u32(*part - '0')) & 0x00FFFFFFu);
            m_font->set_color(colour);
            ++part;
        }
        const _vec2<float> at = ::ui_item::client_to_normal(pen.x, pen.y);
        // Literal text: a "%" in a nickname is not a format.
        m_font->outi(at.x, at.y, "%s", part);
        pen.x += m_font->size_of_rel(part);
    }
    m_font->render(urender::font::rendermode(0), 0);
}

_vec2<float> ui_label::text_size(const char* text)
{
    // On a window 1080 pixels high, a stored size of 32 lines gives 32 / 768 * 1080 = 45 pixels.
    const float height = float(engine.window().height()) * m_font_size;
    if (!m_font)
        return {0, height};
    return {m_font->size_of(text ? text : m_text.of(m_caption).c_str(), height), height};
}

// ---- the binding label ------------------------------------------------------------------

void ui_bind_label::load(u_archive& archive)
{
    ui_label::load(archive);
    m_bind = archive.r_str(0, "bind");
}

void ui_bind_label::save(u_archive& archive) const
{
    ui_label::save(archive);
    archive.w_str(0, "bind", "stringz", m_bind);
}

bool ui_bind_label::on_activate()
{
    if (!ui_label::on_activate())
        return false;
    // When no scheme is found the colour stays as it was.
    if (const umainmenu::color_scheme* scheme = mainmenu()->get_color_scheme(color_scheme()))
        m_color = scheme->bind_label_color;
    return true;
}

} // namespace umainmenu
