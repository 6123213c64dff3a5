// The info table ("info_table"): medkits, the gas mask and the filter time
// under the centre weapon slot, and their single-row notices while the
// widget is closed.

#include <algorithm>
#include <cstdio>

#include "core/archive/u_archive.h"
#include "game/hud/hud_nested.h"
#include "game/hud/weapon_widget/cui_weapon.h"
#include "game/hud/hud_items.h"
#include "game/items/inventory.h"
#include "uRender/front/server.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/window/window.h"

using namespace hud_items;

namespace {

using table = cui_weapon::info_table;

// Item counts are polled by update, which turns them into cached strings, and draw paints
// whichever rows its bit mask asks for from that cached state. Notices take a second path:
// show_action stamps a start time per row, and draw_actions works out the age of each running
// notice, clears the expired ones and passes the others to draw one row at a time. The load method
// has to run first, since it sets the owner, without which draw does nothing, and resets the
// cached counts and notice times.
constexpr u32 it_red = 0xFFD61B1A;
constexpr u32 it_white = 0xFFFFFFFF;
constexpr float it_icon_height_share = 0.8f;
constexpr float it_absent_opacity = 0.5f;

// Scales the alpha byte and leaves the other three bytes alone. The product is truncated:
// 0xFFFFFFFF at 0.5 gives 127.5, so 0x7FFFFFFF. Clamping keeps the result within the byte.
u32 it_with_alpha(u32 colour, float alpha)
{
    return u32(std::clamp(alpha, 0.0f, 1.0f) * float(colour >> 24)) << 24 | (colour & 0x00FFFFFF);
}

} // namespace

void table::load(cui_weapon* widget, u_archive& archive)
{
    owner = widget;
    action_show_time = archive.r_u32(0, "action_show_time");
    special_action_show_time = archive.r_u32(0, "special_action_show_time");
    action_show_fade = archive.r_u32(0, "action_show_fade");
    load_item(archive, "health", health);
    load_item(archive, "filter", filter);
    frame_pos = archive.r_vec2f(0, "frame_pos");
    frame_size = archive.r_vec2f(0, "frame_size");
    medkit_pos = archive.r_vec2f(0, "medkit_pos");
    filter_pos = archive.r_vec2f(0, "filter_pos");
    gasmask_pos = archive.r_vec2f(0, "gasmask_pos");
    font_name = archive.r_str(0, "font_name");
    font_size = archive.r_fp32(0, "font_size");
    color = pack_vec4i_color(archive.r_vec4i(0, "color"));
    text_indent = archive.r_fp32(0, "text_indent");
    load_item(archive, "gasmask", gasmask);
    load_item(archive, "gasmask_empty", gasmask_empty);
    // No real count equals -1, so the next update that finds an inventory formats both texts, even
    // when the counts are 0.
    m_medkits = m_seconds = -1;
    m_medkit_text = count_text(0);
    m_filter_text.clear();
    m_filter_shown = str_shared::empty;
    std::fill(std::begin(m_start), std::end(m_start), 0u);
    std::fill(std::begin(m_highlight), std::end(m_highlight), u8(0));
    // The font stays null without a renderer or a font name; draw then still paints the icons and
    // skips the text.
    m_font = g_render && font_name.size() ? g_render->create_font(font_name) : nullptr;
}

// Writes the same keys that load reads, so a new setting has to be added to both. Counts, texts
// and running notices are runtime state and are left out.
void table::save(u_archive& archive) const
{
    archive.w_u32(0, "action_show_time", "u32", action_show_time);
    archive.w_u32(0, "special_action_show_time", "u32", special_action_show_time);
    archive.w_u32(0, "action_show_fade", "u32", action_show_fade);
    save_item(archive, "health", health);
    save_item(archive, "filter", filter);
    archive.w_vec2f(0, "frame_pos", "vec2f", frame_pos);
    archive.w_vec2f(0, "frame_size", "vec2f", frame_size);
    archive.w_vec2f(0, "medkit_pos", "vec2f", medkit_pos);
    archive.w_vec2f(0, "filter_pos", "vec2f", filter_pos);
    archive.w_vec2f(0, "gasmask_pos", "vec2f", gasmask_pos);
    archive.w_str(0, "font_name", "stringz", font_name);
    archive.w_fp32(0, "font_size", "fp32", font_size);
    archive.w_vec4i(0, "color", "vec4i", unpack_vec4i_color(color));
    archive.w_fp32(0, "text_indent", "fp32", text_indent);
    save_item(archive, "gasmask", gasmask);
    save_item(archive, "gasmask_empty", gasmask_empty);
}

void table::update(const human* player)
{
    const inventory* items = cui_weapon::items_of(player);
    // Without an inventory the last known counts and texts stay in place.
    if (!items)
        return;
    const s32 medkits = s32(items->units_count(7u, 0, 0));
    const s32 seconds = s32(items->units_count(8u, 0, 0));
    m_gasmask = items->get_item(4, 0) != nullptr;
    // Text is rebuilt only when its number changes, while the gas mask flag is refreshed on each
    // call.
    if (medkits != m_medkits) {
        m_medkits = medkits;
        m_medkit_text = count_text(medkits);
    }
    if (seconds != m_seconds) {
        m_seconds = seconds;
        char text[32];
        // Minutes and seconds with at least two digits each: 125 gives "02:05" and 6000 gives
        // "100:00".
        std::snprintf(text, sizeof text, "%.2d:%.2d", seconds / 60, seconds % 60);
        m_filter_text = text;
        m_filter_shown = display_text(text);
    }
}

// The gas mask and filter notices displace each other. With both bits set the filter wins, because
// its branch runs later and clears the mask's start time.
void table::show_action(u32 bits, bool highlight)
{
    const u32 now = real_now();
    const auto start = [&](notice row) {
        // 0 stands for "none": a notice started at time 0 starts at 1.
        m_start[row] = now != 0 ? now : 1;
        m_highlight[row] = highlight;
    };
    if (bits & cui_weapon::show_medkit)
        start(n_medkit);
    if (bits & cui_weapon::show_gasmask) {
        start(n_gasmask);
        // Selects the normal mask icon for this notice without waiting for update, which
        // overwrites the flag with what the inventory holds.
        m_gasmask = 1;
        m_start[n_filter] = m_highlight[n_filter] = 0;
    }
    if (bits & cui_weapon::show_filter) {
        start(n_filter);
        m_start[n_gasmask] = m_highlight[n_gasmask] = 0;
    }
    if (bits & cui_weapon::show_fourth_row)
        start(n_fourth);
    // One duration serves all rows, so it also applies to notices that are already running.
    m_show = action_show_time;
}

void table::hide_action(u32 bits)
{
    // The position in this array doubles as the index into m_start and m_highlight, so the order
    // must agree with the notice values.
    const u32 rows[4] = {cui_weapon::show_medkit, cui_weapon::show_gasmask, cui_weapon::show_filter,
                         cui_weapon::show_fourth_row};
    for (u32 i = 0; i < 4; ++i)
        if (bits & rows[i])
            m_start[i] = m_highlight[i] = 0;
}

bool table::any_notice() const
{
    // An expired notice still counts here until draw_actions clears its start time.
    return std::any_of(std::begin(m_start), std::end(m_start), [](u32 start) { return start != 0; });
}

// Opacity of a notice e milliseconds after its start: a linear fade in, a hold of m_show, then a
// linear fade out. With a fade of 200 and a hold of 1000, e = 100 gives 0.5, 200 to 1200 gives 1,
// and 1300 gives 0.5 again.
float table::notice_alpha(u32 e) const
{
    // A fade of 0 ms is skipped: the row is at full opacity at once.
    const u32 fade = action_show_fade;
    if (fade == 0)
        return 1.0f;
    if (e < fade)
        return float(e) / float(fade);
    if (e > m_show + fade)
        return 1.0f - float(e - m_show - fade) / float(fade);
    return 1.0f;
}

void table::draw_actions()
{
    const u32 now = real_now();
    const struct {
        notice row;
        u8 bit;
    } order[] = {{n_gasmask, row_gasmask}, {n_medkit, row_medkit}, {n_fourth, 0}, {n_filter, row_filter}};
    for (const auto& entry : order) {
        u32& start = m_start[entry.row];
        if (start == 0)
            continue;
        const u32 e = now - start;
        // The lifetime is the hold plus both fades, 1400 for a hold of 1000 and a fade of 200.
        // Ending the notice here also keeps notice_alpha from going below 0.
        if (e >= m_show + 2 * action_show_fade) {
            start = 0;
            m_highlight[entry.row] = 0;
            continue;
        }
        // The fourth row has no bit, so its notice is timed and expires but paints nothing.
        if (entry.bit)
            draw(notice_alpha(e), entry.bit, 1, m_highlight[entry.row] != 0);
    }
}

// Scales the icon to 80% of the frame height fh and returns its right edge, where the caller
// starts the text.
float table::draw_icon(const ui_item& icon, const _vec2<float>& offset, float x0, float y0, float fh, float opacity,
                       u32 colour) const
{
    const float aspect = engine.window().aspect_ratio();
    // One scale serves both sides to keep the icon's proportions: a 64 by 32 icon with fh = 40
    // gets s = 1. An icon of zero height gets size 0 instead of a division by zero.
    const float s = icon.rect.height > 0 ? fh / icon.rect.height * it_icon_height_share : 0;
    const float w = icon.rect.width * s * (aspect != 0 ? aspect : 1), h = icon.rect.height * s;
    const float x = x0 + ui_item::client_to_screen_x(offset.x), y = y0 + offset.y;
    draw_over(icon, {x, y, w, h}, centred_pixels, opacity, &colour);
    // The rectangle is placed by its centre, so half the width reaches the right edge.
    return x + w * 0.5f;
}

void table::draw(float alpha, u8 rows, int with_frame, bool highlight)
{
    if (!owner)
        return;
    const bool map = owner->map_popup_shown();
    // In gamepad mode the table is painted only while the map popup is shown.
    if (g_input && g_input->gamepad_mode() && !map)
        return;
    const float x0 = frame_pos.x, y0 = ui_item::client_to_screen_y(frame_pos.y);
    const float fw = ui_item::client_to_screen_x(frame_size.x), fh = ui_item::client_to_screen_y(frame_size.y);
    if (with_frame && (rows & row_frame))
        owner->draw_element(el_primary_frame, {x0, y0}, {fw, fh}, alpha, nullptr, 0);
    if (m_font) {
        m_font->set_h_alignment(urender::h_left);
        m_font->set_v_alignment(urender::v_center);
        m_font->set_sizei(font_size, false);
    }
    const float gap = ui_item::client_to_screen_x(text_indent);
    const bool opened = owner->opened();
    const u32 normal = map ? it_white : color;
    const auto text = [&](float x, const char* value, u32 colour) {
        // Text with an alpha below 3 out of 255 is practically invisible and is not sent to the
        // font.
        if (m_font && *value && (colour >> 24) >= 3) {
            m_font->set_color(colour);
            m_font->out(x + gap, y0, "%s", value);
        }
    };
    // A row of an icon and its count: opened, dimmed while there is none;
    // closed, red while there is none or the row is highlighted.
    const auto counted = [&](const ui_item& icon, const _vec2<float>& pos, bool some, const char* value) {
        if (opened) {
            const float a = (some ? 1.0f : it_absent_opacity) * alpha;
            text(draw_icon(icon, pos, x0, y0, fh, a, normal), value, it_with_alpha(normal, a));
        } else {
            const u32 colour = !some || highlight ? it_red : color;
            text(draw_icon(icon, pos, x0, y0, fh, 1.0f, colour), value, colour);
        }
    };
    if (rows & row_medkit)
        counted(health, medkit_pos, m_medkits > 0, m_medkit_text.c_str());
    if (rows & row_gasmask) {
        // The icon itself tells whether a mask is present, so this row has no text and does not go
        // through counted.
        const ui_item& icon = m_gasmask ? gasmask : gasmask_empty;
        if (opened)
            (void)draw_icon(icon, gasmask_pos, x0, y0, fh, (m_gasmask ? 1.0f : it_absent_opacity) * alpha, normal);
        else
            (void)draw_icon(icon, gasmask_pos, x0, y0, fh, alpha, !m_gasmask || highlight ? it_red : color);
    }
    if (rows & row_filter)
        counted(filter, filter_pos, m_seconds > 0, m_filter_shown.c_str());
    if (m_font)
        m_font->render(urender::font::rm_normal, 0);
}
