/*
 * Draws a button's caption in the colour of its state and turns a press into a dialog result and
 * the call of a named handler. Its record follows the label's, with load and save going through
 * the fields in the same order. State changes reach the colour through apply_colors, which the
 * base setters for enabled and focused call; drawing only uses the stored colour. Drawing the
 * caption also replaces the control's screen rectangle with the text's.
 */
#include "menu/controls/ui_button.h"

#include <algorithm>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/saturate.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "uRender/front/font.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace umainmenu {

namespace {

// Input actions and keys that press a button.
constexpr int action_use = 35, action_menu_ok = 78;
constexpr int key_return = 28, key_numpad_enter = 156, key_mouse0 = 240, key_pad_a = 267;

} // namespace

ui_button::ui_button(ui_menu* page) : ui_label(page) {}

ui_button::~ui_button() = default;

void ui_button::load(u_archive& archive)
{
    ui_label::load(archive);

    m_sound = archive_fields::r_reference(archive, 0, "sound", "sound");
    m_dialog_result = archive.r_u32(0, "dialog_result");
    m_draw_shortcut = archive.r_bool(0, "draw_shortcut");
    m_shortcut.text_color = archive.r_color_u32(0, "font_text_color");
    m_shortcut.sym_color = archive.r_color_u32(0, "font_sym_color");
    m_shortcut.symt_color = archive.r_color_u32(0, "font_symt_color");
    m_shortcut.text_size = archive.r_fp32(0, "font_text_size");
    m_shortcut.sym_size = archive.r_fp32(0, "font_sym_size");
    m_shortcut.symt_size = archive.r_fp32(0, "font_symt_size");
    m_background_flags = archive.r_u8(0, "background_flags");
    // Matches the "choose" that save passes for on_click, and comes before the value is read.
    archive.r_debug_info_impl(0, "on_click", "choose");
    m_on_click = archive.r_str(0, "on_click");
    m_on_click_args = archive.r_str(0, "on_click_args");
    m_context_action = archive.r_u32(0, "context_action");
}

void ui_button::save(u_archive& archive) const
{
    ui_label::save(archive);

    archive.w_str(0, "sound", "sound", m_sound);
    archive.w_u32(0, "dialog_result", "u32", m_dialog_result);
    archive.w_bool(0, "draw_shortcut", "bool", m_draw_shortcut);
    archive.w_color_u32(0, "font_text_color", "color, u32", m_shortcut.text_color);
    archive.w_color_u32(0, "font_sym_color", "color, u32", m_shortcut.sym_color);
    archive.w_color_u32(0, "font_symt_color", "color, u32", m_shortcut.symt_color);
    archive.w_fp32(0, "font_text_size", "fp32", m_shortcut.text_size);
    archive.w_fp32(0, "font_sym_size", "fp32", m_shortcut.sym_size);
    archive.w_fp32(0, "font_symt_size", "fp32", m_shortcut.symt_size);
    archive.w_u8(0, "background_flags", "u8", m_background_flags);
    archive.w_str(0, "on_click", "choose", m_on_click);
    archive.w_str(0, "on_click_args", "stringz", m_on_click_args);
    archive.w_u32(0, "context_action", "u32", m_context_action);
}

void ui_button::after_load()
{
    // Goes to ui_control directly, past the label: that joins the group and sets the position. The
    // scheme's colour then replaces what m_color holds.
    ui_control::after_load();
    apply_colors();
}

bool ui_button::on_activate()
{
    if (!ui_label::on_activate())
        return false;
    apply_colors();
    return true;
}

void ui_button::apply_colors()
{
    const umainmenu::color_scheme* scheme = mainmenu()->get_color_scheme(color_scheme());
    if (!scheme)
        return;
    // Disabled is tested first, so a disabled button that still has the focus shows the disabled
    // colour.
    m_color = !enabled() ? scheme->button_disabled : focused() ? scheme->button_selected : scheme->button_enabled;
}

bool ui_button::r_on_key_press(int action, int key, int modifiers, int extra)
{
    (void)modifiers, (void)extra;
    // The use action presses only while no gamepad is active and the page does not forbid it; a
    // button without a page ignores it.
    const bool use_press = action == action_use && menu() &&
                           (menu()->menu_flags & page_flag_no_use_press) == 0 && !gamepad_active();
    const bool press = action == action_menu_ok || key == key_return || key == key_numpad_enter ||
                       key == key_pad_a || key == key_mouse0 || use_press;
    // A left click must hit the button, even when it arrives as the accept action. For the other
    // keys the cursor's place does not matter.
    if (!press || (key == key_mouse0 && !pick()))
        return false;
    // Stored before the handler runs, so the handler finds the result on the page and a change it
    // makes there stands.
    if (menu())
        menu()->dialog_result = m_dialog_result;
    if (m_on_click.size() != 0)
        if (const control_handler* handler = mainmenu()->find_control_handler(m_on_click))
            (*handler)(this, m_on_click_args);
    return true;
}

void ui_button::draw(float alpha)
{
    // Leaving here, or at the empty caption below, keeps the scale and screen rectangle of the
    // last frame that was drawn.
    if (alpha < 0.001f || (m_color >> 24) == 0)
        return;
    if (m_caption.key.size() == 0 && !(menu() && (menu()->menu_flags & page_flag_draw_empty)))
        return;
    // Must come first: it refreshes m_scale, from which draw_background takes the thickness of its
    // bar.
    ui_control::draw(alpha);
    draw_background(alpha);
    draw_caption(alpha);
}

// The caption by the control's alignments in its background rectangle,
// drawn left-aligned from the x that puts it there; the screen rectangle
// becomes the caption's.
void ui_button::draw_caption(float alpha)
{
    const str_shared& text = m_text.of(m_caption);
    if (!m_font || text.size() == 0)
        return;
    float h = 0;
    const _vec2<float> anchor = text_anchor(h);
    const float y = anchor.y;
    // The size is set before measuring, because the width depends on it.
    m_font->set_sizei(m_font_size, false);
    const float width = m_font->size_of(text.c_str());
    // With the anchor at 500 and a width of 120, alignment 1 starts the text at 380, 2 at 440 and
    // any other value at 500.
    const float x = h_alignment() == 1 ? anchor.x - width : h_alignment() == 2 ? anchor.x - width / 2 : anchor.x;
    m_font->set_h_alignment(urender::h_left);
    m_font->set_v_alignment(urender::v_alignment(v_alignment()));
    m_font->set_color(with_alpha(m_color, alpha));
    m_font->out(x, y, "%s", text.c_str());
    m_font->render(urender::font::rendermode(0), 0);
    // Here y is the text's bottom for alignment 0, its middle for 2 and its top otherwise: y 300
    // and h 20 give a top of 280, 290 or 300.
    const float top = v_alignment() == 0 ? y - h : v_alignment() == 2 ? y - h / 2 : y;
    screen_rectangle({x, top, x + width, top + h});
}

} // namespace umainmenu
