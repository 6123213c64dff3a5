// The device menu on screen: the fades of the whole menu, the two controls
// with their action icons and value labels, the notifications while it is
// closed and the blink of a pressed unavailable action.

#include <algorithm>
#include <cstdio>

#include "game/hud/gpad_menu/cui_popup_gpad_menu.h"
#include "game/hud/hud_fade.h"
#include "game/hud/hud_items.h"
#include "game/items/inventory.h"
#include "objects/base/cplayer.h"
#include "uRender/front/font.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

using namespace hud_items;

namespace {

using menu = cui_popup_gpad_menu;

// popup_menu::draw shows the icon of gd_time in place of that of gd_lighter while the lighter is
// not burning.
constexpr int gd_lighter = 66;
constexpr int gd_time = 33;
constexpr float gd_glow_scale = 0.4f;
constexpr float gd_label_gap = 5;
constexpr u32 gd_white = 0xFFFFFFFF;

// Replaces the colour's own alpha instead of scaling it. The product is truncated: 0xFF1BD61A at
// an opacity of 0.5 becomes 0x7F1BD61A. The clamp keeps an opacity outside 0 to 1 from spoiling
// the byte.
u32 gd_with_alpha(u32 colour, float opacity)
{
    return u32(std::clamp(opacity, 0.0f, 1.0f) * 255.0f) << 24 | (colour & 0x00FFFFFF);
}

// The lighter in slot 19 of the level's player burns.
bool gd_lighter_burns()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    const cplayer* player = object ? object->dcast_cplayer() : nullptr;
    const inventory* items = player ? player->player_inventory() : nullptr;
    const inventory_item* lighter = items ? items->get_item(eslot::lighter, 0) : nullptr;
    return lighter && lighter->activated_item();
}

// Where an action's icon goes against its control's rectangle.
_vec2<float> gd_anchor(const ui_corners& r, u8 align, float indent)
{
    // For align 0 and 1 the icon sits beside the control at half its height: a rectangle from x
    // 100 to 200 with an indent of 10 gives x 90 and 210.
    const float mx = (r.x0 + r.x1) / 2, my = (r.y0 + r.y1) / 2;
    switch (align) {
    case 0:
        return {r.x0 - indent, my};
    case 1:
        return {r.x1 + indent, my};
    case 2:
        return {mx, r.y0 - indent};
    default:
        return {mx, r.y1 - indent};
    }
}

// The label's text of a value.
str_shared gd_value_text(u32 value, bool as_time)
{
    if (!as_time)
        return count_text(value);
    // Same form as the info tables use: 95 becomes 01:35.
    char text[24];
    std::snprintf(text, sizeof text, "%.2u:%.2u", value / 60, value % 60);
    return display_text(text);
}

} // namespace

// ---- colours and envelopes ---------------------------------------------------------

float menu::notice_opacity(u32 elapsed) const
{
    // With a show time of 3000 and a fade of 500, the notice rises until 500, stays whole until
    // 2000, falls to 0 at 2500 and is invisible until update() removes it at 3000. The whole
    // stretch exists only if the show time exceeds three fades.
    const float d = float(elapsed), f = float(m_action_show_fade), t = float(m_action_show_time);
    // Without a fade the notice is shown whole for its time.
    if (m_action_show_fade == 0)
        return d > t ? 0.0f : 1.0f;
    if (d < f)
        return d / f;
    if (d > t - f)
        return 0.0f;
    if (d > t - 2 * f)
        return 1.0f - (d - (t - 2 * f)) / f;
    return 1.0f;
}

u32 menu::warning_colour(u32 elapsed, bool swap) const
{
    // Also covers a blink time of 0, which would otherwise divide by zero below. A warning that
    // outlives its blink stays white.
    if (elapsed >= m_warning_blink_time)
        return gd_white;
    const u32 sample = anim_colour(m_warning_color_anim, float(elapsed) / float(m_warning_blink_time));
    if (!swap)
        return sample;
    // Lets one animation serve both colours: a sample of 0xFFD61B1A turns into 0xFF1BD61A, with
    // alpha and blue unchanged.
    const u32 red = (sample >> 16) & 0xFF, green = (sample >> 8) & 0xFF;
    return (sample & 0xFF0000FF) | green << 16 | red << 8;
}

u32 menu::state_colour(u8 state, u32 press_time, u32 now) const
{
    if (state == 1)
        return m_color_on;
    if (state == 2)
        return m_color_off;
    // The same time limit as in blinking(), so colour and blink end together. It also keeps the
    // division below away from a blink time of 0.
    if (press_time == 0 || !m_disable_color_anim.size() || now - press_time >= m_disable_blink_time)
        return m_color_disable;
    // Progress through the animation, from 0 to just under 1: 150 ms into a blink of 600 samples
    // it at 0.25. The sample tints the unavailable colour and does not replace it.
    const float p = float(now - press_time) / float(m_disable_blink_time);
    return multiply_colour(m_color_disable, anim_colour(m_disable_color_anim, p));
}

// ---- the whole menu ----------------------------------------------------------------

void menu::draw(int plain, int weapon_hud)
{
    const u32 now = real_now();
    bool noticed = false;
    {
        threading::scoped_lock<threading::spin_lock> guard(m_notice_lock);
        noticed = !m_notices.empty();
    }
    const bool blink = any_blink(now);
    if (m_fade_start == 0 && !m_open && !noticed && !blink)
        return;
    // Cleared before the returns below, so a call that ends without drawing the menu reports an
    // opacity of 0.
    m_current_alpha = 0;
    if (!m_open) {
        // With the plain HUD hidden, a closed menu draws nothing at all, its fade out included.
        if (!plain)
            return;
        // Does not return afterwards: a notification can share the screen with the menu still
        // fading out.
        if (noticed || blink)
            draw_actions(weapon_hud);
    }
    if (!m_render_enabled)
        return;
    // Meaningful only while a fade runs; both branches below test the fade start before they use
    // it.
    const u32 e = now - m_fade_start;
    float opacity = 1;
    if (m_open) {
        // A zero fade-in shows the menu whole at once.
        if (m_fade_start != 0 && (m_fade_in == 0 || e > m_fade_in))
            m_fade_start = 0;
        else if (m_fade_start != 0)
            opacity = float(e) / float(m_fade_in);
    } else {
        if (m_fade_start == 0) {
            m_background = nullptr;
            return;
        }
        // The end of the fade out is detected here and not in update(). Setting the start to 0
        // lets later calls leave at the top when nothing else is shown.
        if (m_fade_out == 0 || e > m_fade_out) {
            m_fade_start = 0;
            return;
        }
        // 100 ms into a fade out of 400 the opacity is 0.75.
        opacity = 1 - float(e) / float(m_fade_out);
    }
    m_current_alpha = opacity;
    m_popup.draw(opacity, -1, nullptr, nullptr);
}

void menu::draw_actions(int weapon_hud)
{
    // Works on a copy, so the notice lock is not held while drawing.
    const u_vector<notification> shown = notifications();
    const u32 now = real_now();
    for (const notification& n : shown) {
        if (weapon_hud) {
            // Matches through the ids set by init_action_icons(). An action without an icon entry
            // is not hidden here.
            const auto hidden = std::find_if(m_icons.begin(), m_icons.end(), [&](const action_icon& icon) {
                return icon.action_id == s32(n.action_id) && icon.hide_if_wpn_active;
            });
            if (hidden != m_icons.end())
                continue;
        }
        if (n.warning) {
            // Warnings skip the opacity curve and are drawn whole; only their colour moves. The
            // green flag selects the swapped colours, and the label keeps its configured colour.
            const u32 colour = warning_colour(now - n.start, n.green != 0);
            m_popup.draw(1.0f, int(n.action_id), &colour, nullptr);
            continue;
        }
        // Green wins if both flags are set. With neither, no colour is passed and the icon takes
        // the colour of its action's state.
        const u32 colour = n.green ? notice_green : notice_red;
        const u32* given = n.green || n.red ? &colour : nullptr;
        m_popup.draw(notice_opacity(now - n.start), int(n.action_id), given, given);
    }
    // Spares copying the action list when no blink is left.
    if (m_popup.get_fade_out_time(now) == 0)
        return;
    u_vector<popup_menu::action> actions;
    m_popup.copy_actions(actions);
    for (const popup_menu::action& a : actions)
        if (blinking(a, now))
            m_popup.draw(1.0f, int(a.action_out_id), nullptr, nullptr);
}

void menu::draw_action_icon(const _vec2<float>& anchor, int action, float opacity, u32 colour, ui_corners& out,
                            u8 state) const
{
    // Unresolved icons carry -1 themselves, so without this test an unknown action would match the
    // first of them.
    if (action == -1)
        return;
    const auto icon = std::find_if(m_icons.begin(), m_icons.end(),
                                   [action](const action_icon& candidate) { return candidate.action_id == action; });
    if (icon == m_icons.end())
        return;
    const ui_item& picture = state == 0 ? icon->disable_icon : state == 1 ? icon->icon : icon->off_icon;
    (void)draw_centred(anchor, gd_glow_scale, m_central_glow, gd_glow_scale * opacity, true);
    // The rectangle is handed back because popup_menu::draw places the value label against the
    // icon's edges.
    out = draw_centred(anchor, 1, picture, opacity, true, &colour);
}

void menu::draw_label(const str_shared& text, const _vec2<float>& at, int h_align, int v_align, u32 colour,
                      float opacity) const
{
    if (!m_font || !text.size())
        return;
    // Size, alignment and colour are set for each label, since one font draws them all and the
    // alignment changes with the side the icon is on.
    m_font->set_sizep(m_font_size, false);
    m_font->set_h_alignment(urender::h_alignment(h_align));
    m_font->set_v_alignment(urender::v_alignment(v_align));
    m_font->set_color(gd_with_alpha(colour, opacity));
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    m_font->out(at.x, at.y, "%s", text.c_str());
    m_font->render(urender::font::rm_normal, 0);
}

// ---- the controls and their actions ------------------------------------------------

void menu::popup_menu::draw(float opacity, int only, const u32* colour, const u32* label_colour) const
{
    // The owner supplies the pictures, colours and font; before the first activate() there is
    // none.
    if (!owner)
        return;
    const cui_popup_gpad_menu& m = *owner;
    const float w = ui_item::screen_width(), h = ui_item::screen_height();
    // Positions are given on a 1024 by 768 grid: x 256 becomes 480 on a screen 1920 wide.
    const _vec2<float> l{base_lctrl_pos.x * w / 1024, base_lctrl_pos.y * h / 768};
    const _vec2<float> r{base_rctrl_pos.x * w / 1024, base_rctrl_pos.y * h / 768};
    // For a single action the controls are drawn with an opacity of 0. The calls still have to be
    // made, because the rectangles they return are what the icons are anchored to.
    const float c = only == -1 ? opacity : 0;
    (void)draw_centred(l, 1, m.m_central_glow, c, true);
    const ui_corners left = draw_centred(l, 1, m.m_central_segment, c, true);
    (void)draw_centred(r, 1, m.m_central_glow, c, true);
    const ui_corners right = draw_centred(r, 1, m.m_central_segment, c, true);
    (void)draw_centred(l, 1, dpad_back, c, true);
    (void)draw_centred(l, 1, dpad, c, true);
    (void)draw_centred(r, 1, buttons_back, c, true);
    (void)draw_centred(r, 1, buttons, c, true);

    u_vector<action> actions;
    // Copied under the pop-up's lock, so the lock is free again during the drawing below.
    copy_actions(actions);
    const u32 now = real_now();
    const bool lighter = only == -1 && gd_lighter_burns();
    for (const action& a : actions) {
        if (!a.bound())
            continue;
        // Marks "no value": check_action writes only for the medkit and the filter, so for the
        // other actions this stays and no label is drawn.
        u32 value = 0xFFFFFFFFu;
        bool as_time = false;
        const u8 state = check_action(int(a.action_out_id), value, &as_time);
        const u32 icon_colour = colour ? *colour : m.state_colour(state, a.press_time, now);
        const _vec2<float> anchor = gd_anchor(a.base ? right : left, a.align, labels_indent);
        const bool mine = only == -1 || int(a.action_out_id) == only;
        ui_corners drawn;
        if (only == -1) {
            // Only the picture is exchanged; state and colour remain those of the action itself.
            // The exchange applies to the whole menu, not to a single action drawn for a
            // notification.
            const int shown = int(a.action_out_id) == gd_lighter && !lighter ? gd_time : int(a.action_out_id);
            m.draw_action_icon(anchor, shown, c, icon_colour, drawn, state);
        } else if (mine) {
            m.draw_action_icon(anchor, only, opacity, icon_colour, drawn, state);
        }
        if (value == 0xFFFFFFFFu || !mine)
            continue;
        const u32 text_colour = label_colour ? *label_colour : m.m_font_color;
        const float mx = (drawn.x0 + drawn.x1) / 2, my = (drawn.y0 + drawn.y1) / 2;
        const str_shared text = gd_value_text(value, as_time);
        switch (a.align) {
        case 0:
            m.draw_label(text, {drawn.x0 - gd_label_gap, my}, urender::h_right, urender::v_center, text_colour, opacity);
            break;
        case 1:
            m.draw_label(text, {drawn.x1 + gd_label_gap, my}, urender::h_left, urender::v_center, text_colour, opacity);
            break;
        case 2:
            m.draw_label(text, {mx, drawn.y0 - gd_label_gap}, urender::h_center, urender::v_top, text_colour, opacity);
            break;
        default:
            m.draw_label(text, {mx, drawn.y1 + gd_label_gap}, urender::h_center, urender::v_top, text_colour, opacity);
            break;
        }
    }
}

// ---- the info tables ---------------------------------------------------------------

void menu::info_table::draw(float opacity) const
{
    const float w = ui_item::screen_width(), h = ui_item::screen_height();
    // Sizes and offsets use the horizontal scale in both directions, so the table keeps its
    // proportions on a wide screen; only its position follows the screen's height.
    const float sx = w / 1024;
    const _vec2<float> at{position.x * w / 1024, position.y * h / 768};
    // A copy, because the texture rectangle is changed for this draw while the method is const. It
    // is built from the unscaled position and size.
    ui_item framed = frame;
    framed.texture_rect = {s32(position.x), s32(position.y), s32(position.x + size.x), s32(position.y + size.y)};
    draw_over(framed, {at.x, at.y, size.x * sx, size.y * sx}, centred_pixels, opacity, &frame_color);
    // The icon's size comes from its own rectangle and scale, not from the table's size. It starts
    // 20 grid units left of the table.
    const float iw = icon.rect.width * icon.icon_scale.x * sx, ih = icon.rect.height * icon.icon_scale.y * sx;
    draw_over(icon, {at.x - 20 * sx, at.y, iw, ih}, centred_pixels, opacity);
    // Without a font the frame and icon remain and only the value is missing.
    if (!font)
        return;
    font->set_sizep(font_size * sx, false);
    font->set_color(gd_with_alpha(font_color, opacity));
    font->set_h_alignment(urender::h_center);
    font->set_v_alignment(urender::v_center);
    font->out(at.x + text_offset.x * sx, at.y + text_offset.y * sx, "%s", value.value().c_str());
    font->render(urender::font::rm_normal, 0);
}
