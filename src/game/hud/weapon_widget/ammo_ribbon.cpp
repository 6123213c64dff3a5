// The ammunition ribbon ("ammo_ribbon"): one slot per configured kind the
// player's class may use, centred on the screen, the loaded kind
// highlighted; the money kind stands apart with the reload hint. Closed, it
// flashes kinds found but not taken and fades the money slot in and out
// when money changes.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/hud_fade.h"
#include "game/hud/hud_nested.h"
#include "game/hud/weapon_widget/cui_weapon.h"
#include "game/hud/hud_items.h"
#include "game/items/inventory.h"
#include "game/records/level_table_recs.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/locale.h"
#include "vEdiroz/window/window.h"

using namespace hud_items;

namespace {

// Both colours leave the top byte zero because with_ammo_alpha supplies the alpha when a slot is
// drawn.
constexpr u32 full_flash_colour = 0x00D61B1A;
constexpr u32 map_colour = 0x00AAAAAA;
constexpr float hint_font_size = 36;
// A slot whose fraction is not above this gets neither of the two glows.
constexpr float least_fraction = 0.001f;

// Replaces the top byte of the colour and keeps the lower three. The clamp comes first because
// callers pass fractions that can lie outside 0 to 1, and a negative float has no defined
// conversion to u32. The product is truncated: alpha 0.5 gives 127, so 0x00D61B1A becomes
// 0x7FD61B1A.
u32 with_ammo_alpha(u32 colour, float alpha)
{
    return u32(std::clamp(alpha, 0.0f, 1.0f) * 255.0f) << 24 | (colour & 0x00FFFFFF);
}

// The text follows the count; it is formatted only when the count changes
// (the ribbon refreshes every frame).
void format_count(cui_weapon::ammo_slot& slot, u32 count)
{
    slot.count = count;
    slot.count_text = count_text(count).c_str();
}

inline void set_count(cui_weapon::ammo_slot& slot, u32 count)
{
    // The empty test covers a slot whose count already matches but whose text has not been made
    // yet.
    if (count != slot.count || slot.count_text.empty()) [[unlikely]]
        format_count(slot, count);
}

// The player's class record; null without a level, a player or a record.
const mp_class_type_rec* class_of(const human* player)
{
    const cplayer* part = player ? const_cast<human*>(player)->dcast_cplayer() : nullptr;
    return part && g_level ? g_level->mp_class_type(part->mp_class_type()) : nullptr;
}

// Without a class record no kind is present, so the ribbon draws nothing. A kind is also left out
// when the class may carry none of it. For example, type 0x40000003 looks up entry 3.
bool present(const cui_weapon::ammo_slot& slot, const mp_class_type_rec* cls)
{
    // The type's low 30 bits index the table; a type past it is absent.
    const u32 type = slot.ammo_type & 0x3FFFFFFF;
    return cls && type < cls->ammo.size() && cls->ammo[type].max_amount != 0;
}

// Null both when nothing is held and when the active item is not a magazined weapon, so the caller
// has a single test to make.
weapon_magazined* magazine_weapon(inventory* items)
{
    inventory_item* active = items ? items->active_item(1, 0, 0) : nullptr;
    return active ? active->dcast_weapon_magazined() : nullptr;
}

} // namespace

// Reads the keys in the order save writes them, so a key added to one belongs at the same place in
// the other. The slots come out holding only their configured keys; icon, count and type stay
// unset until update_slots reads them from the inventory.
void cui_weapon::ammo_ribbon::load(u_archive& archive)
{
    action_show_time = archive.r_u32(0, "action_show_time");
    special_action_show_time = archive.r_u32(0, "special_action_show_time");
    action_show_fade = archive.r_u32(0, "action_show_fade");
    if (u_archive_ptr section = archive.do_r_section(0, "frame"))
        frame.load(*section);
    slot_size = archive.r_vec2f(0, "slot_size");
    slot_base = archive.r_vec2f(0, "slot_base");
    slot_indent = archive.r_fp32(0, "slot_indent");
    select_speed = archive.r_u32(0, "select_speed");
    font_size = archive.r_fp32(0, "font_size");
    font_position = archive.r_vec2f(0, "font_position");
    font_color = pack_vec4i_color(archive.r_vec4i(0, "font_color"));
    icon_offset = archive.r_vec2f(0, "icon_offset");
    selected_color = pack_vec4i_color(archive.r_vec4i(0, "selected_color"));
    unselected_color = pack_vec4i_color(archive.r_vec4i(0, "unselected_color"));
    gold_indent = archive.r_fp32(0, "gold_indent");
    archive.r_debug_info_impl(0, "action_reload", "choose");
    action_reload = archive.r_str(0, "action_reload");
    archive.r_debug_info_impl(0, "action_reload_cont", "choose");
    action_reload_cont = archive.r_str(0, "action_reload_cont");
    action_back_color = pack_vec4i_color(archive.r_vec4i(0, "action_back_color"));
    // Starting again from zero makes a second load replace the slots instead of adding to them.
    count = 0;
    if (auto records = archive.r_array(0, "ammo_slots", "rec_%04d"))
        for (auto* record = records->next(); *record; record = records->next()) {
            // The test stands before the write, so the slot array cannot overflow. Records past
            // the limit are dropped, and a later save writes only those that were kept.
            if (count == max_slots) {
                rlog("! HUD configuration: the ammunition ribbon keeps its first %u kinds", max_slots);
                break;
            }
            ammo_slot& slot = slots[count++];
            // Returns the whole slot to its defaults, so no selection, flash or count text
            // survives from an earlier load.
            slot = ammo_slot{};
            slot.id = (*record)->r_u8(0, "id");
            slot.idx = (*record)->r_u8(0, "idx");
            slot.sdata = (*record)->r_u32(0, "sdata");
        }
    // The frame takes the slot's size; a size the file cannot hold as a
    // window rectangle (not finite) leaves the frame without one.
    frame.rect.width = std::isfinite(slot_size.x) ? slot_size.x : 0;
    frame.rect.height = std::isfinite(slot_size.y) ? slot_size.y : 0;
    // Zero in m_notice means that no notice is running.
    m_notice = m_notice_start = 0;
}

void cui_weapon::ammo_ribbon::save(u_archive& archive) const
{
    archive.w_u32(0, "action_show_time", "u32", action_show_time);
    archive.w_u32(0, "special_action_show_time", "u32", special_action_show_time);
    archive.w_u32(0, "action_show_fade", "u32", action_show_fade);
    if (u_archive_ptr section = archive.do_w_section(0, "frame", "section"))
        frame.save(*section);
    archive.w_vec2f(0, "slot_size", "vec2f", slot_size);
    archive.w_vec2f(0, "slot_base", "vec2f", slot_base);
    archive.w_fp32(0, "slot_indent", "fp32", slot_indent);
    archive.w_u32(0, "select_speed", "u32", select_speed);
    archive.w_fp32(0, "font_size", "fp32", font_size);
    archive.w_vec2f(0, "font_position", "vec2f", font_position);
    archive.w_vec4i(0, "font_color", "vec4i", unpack_vec4i_color(font_color));
    archive.w_vec2f(0, "icon_offset", "vec2f", icon_offset);
    archive.w_vec4i(0, "selected_color", "vec4i", unpack_vec4i_color(selected_color));
    archive.w_vec4i(0, "unselected_color", "vec4i", unpack_vec4i_color(unselected_color));
    archive.w_fp32(0, "gold_indent", "fp32", gold_indent);
    archive.w_debug_info_impl(0, "action_reload", "choose");
    archive.w_str(0, "action_reload", "stringz", action_reload);
    archive.w_debug_info_impl(0, "action_reload_cont", "choose");
    archive.w_str(0, "action_reload_cont", "stringz", action_reload_cont);
    archive.w_vec4i(0, "action_back_color", "vec4i", unpack_vec4i_color(action_back_color));
    // The array is opened with its final count, and the loop must then take exactly one record for
    // each slot. Only the three configured values are written, since the rest of a slot is
    // run-time state.
    auto records = archive.w_array(0, "ammo_slots", "rec_%04d", count);
    for (u32 i = 0; i < count; ++i) {
        u_archive& record = **records->next();
        record.w_u8(0, "id", "u8", slots[i].id);
        record.w_u8(0, "idx", "u8", slots[i].idx);
        record.w_u32(0, "sdata", "u32", slots[i].sdata);
    }
}

// Finds the inventory item for a slot by its sdata key. The ribbon asks every frame, so
// missing_logged holds the message to one per absence; it is cleared when the item is found again,
// and a later absence is logged anew.
inventory_item* cui_weapon::ammo_ribbon::slot_item(ammo_slot& slot, const inventory& items) const
{
    inventory_item* item = items.get_item_sdata_key(s32(slot.sdata), 0);
    if (item) [[likely]] {
        if (slot.missing_logged)
            slot.missing_logged = 0;
        return item;
    }
    if (!slot.missing_logged) {
        rlog("!No ammo item. Save level, bleat !!!");
        slot.missing_logged = 1;
    }
    return nullptr;
}

// The full refresh, used on opening and on every update while the ribbon is closed. Without an
// inventory, or for a kind whose item is missing, the slot keeps its last values.
void cui_weapon::ammo_ribbon::update_slots(cui_weapon* widget, const human* player)
{
    const inventory* items = cui_weapon::items_of(player);
    if (!items)
        return;
    for (u32 i = 0; i < count; ++i) {
        ammo_slot& slot = slots[i];
        const inventory_item* item = slot_item(slot, *items);
        if (!item)
            continue;
        if (const ui_item* icon = item->get_icon()) {
            slot.icon = *icon;
            // The icon is the slot's own copy, so its alignment can be changed without touching
            // the item's. The old bits are cleared first, because or-ing alone would merge them
            // with the new values.
            slot.icon.flags = u16((slot.icon.flags & ~(0xFu << ui_item::flag_h_alignment_shift)) |
                                  2 << ui_item::flag_h_alignment_shift | 2 << ui_item::flag_v_alignment_shift);
        }
        // Must be set before the count is taken, as the next line chooses the source of the count
        // by it.
        slot.is_money = item->is_money();
        set_count(slot, slot.is_money ? items->money() : items->ammo_count(s32(slot.sdata), 0, nullptr));
        slot.ammo_type = item->ammo_type();
        // While the widget is inactive no kind stays selected, so the first update after opening
        // sees the loaded kind as new and fades it in.
        if (!widget->active()) {
            slot.selected = slot.fading_in = 0;
            slot.fraction = 0;
        }
    }
}

// Refreshes the counts alone. Icons, types, selection and running fades stay as they are, which is
// what the open ribbon needs.
void cui_weapon::ammo_ribbon::update_ammo(const human* player)
{
    const inventory* items = cui_weapon::items_of(player);
    if (!items)
        return;
    for (u32 i = 0; i < count; ++i) {
        ammo_slot& slot = slots[i];
        if (const inventory_item* item = slot_item(slot, *items))
            set_count(slot, item->is_money() ? items->money() : items->ammo_count(s32(slot.sdata), 0, nullptr));
    }
}

// Each frame this finds the loaded kind and the slot selected so far, advances the running fades,
// and starts a new pair of fades when the two differ. Selection changes only while the owner is
// active.
void cui_weapon::ammo_ribbon::update(const human* player)
{
    inventory* items = cui_weapon::items_of(player);
    u32 loaded = never;
    bool loaded_money = false;
    const u32 money = items ? items->money() : 0;
    m_may_switch = 0;
    if (weapon_magazined* gun = magazine_weapon(items)) {
        loaded = gun->ammo_sdata_key();
        // Kept for draw, which shows the reload hint only when the held weapon can switch its
        // special ammunition.
        m_may_switch = gun->can_special_golden() || gun->can_special_normal();
        const inventory_item* kind = items->get_item_sdata_key(s32(loaded), 0);
        loaded_money = kind && kind->is_money();
    }
    // Minus one stands for no slot. If nothing was selected and nothing is loaded the two are
    // equal, and no fade starts.
    s32 was = -1, now_loaded = -1;
    const u32 now = real_now();
    for (u32 i = 0; i < count; ++i) {
        ammo_slot& slot = slots[i];
        if (slot.selected) {
            was = s32(i);
            // A selected kind other than money ends a running notice.
            if (!slot.is_money)
                m_notice = m_notice_start = 0;
        }
        if (slot.sdata == loaded) {
            now_loaded = s32(i);
            if (loaded_money)
                set_count(slot, money);
        }
        // An empty kind has no fade: it rests at 0.25, which draw turns into an alpha byte of 63,
        // and a fade under way is dropped.
        if (slot.count == 0) {
            slot.fraction = 0.25f;
            slot.select_start = 0;
            continue;
        }
        if (slot.select_start != 0) {
            // A selection time of 0 completes the fade at once.
            const float g = select_speed == 0 ? 2.0f : float(now - slot.select_start) / float(select_speed);
            // With select_speed 200 and 50 elapsed, g is 0.25, so a slot fading in stands at 0.25
            // and one fading out at 0.75. Once g passes 1 the start is zeroed, which marks the
            // fade as finished.
            slot.fraction = slot.fading_in ? g : 1 - g;
            if ((slot.fading_in && g > 1) || (!slot.fading_in && 1 - g < 0))
                slot.select_start = 0;
        }
        // On the last step g may overshoot: 1.3 gives 1.3 fading in or -0.3 fading out, and the
        // clamp brings these to 1 and 0.
        slot.fraction = std::clamp(slot.fraction, 0.0f, 1.0f);
    }
    if (!owner || !owner->active() || was == now_loaded)
        return;
    if (now_loaded >= 0) {
        slots[now_loaded].selected = 1;
        slots[now_loaded].fading_in = 1;
        slots[now_loaded].select_start = now;
    }
    // Both fades start from the same time, so the old kind dims in step with the new one lighting
    // up.
    if (was >= 0) {
        slots[was].selected = 0;
        slots[was].fading_in = 0;
        slots[was].select_start = now;
    }
}

// Fills out with indices into slots, in configured order, and returns how many were written. At
// most count entries are written, and load keeps count within max_slots.
u32 cui_weapon::ammo_ribbon::present_slots(const human* player, u32 (&out)[max_slots]) const
{
    const mp_class_type_rec* cls = class_of(player);
    u32 n = 0;
    for (u32 i = 0; i < count; ++i)
        if (present(slots[i], cls))
            out[n++] = i;
    return n;
}

// Mode 0x40 draws only kinds with a running flash, 0x10 only the money slot, and 0 the ribbon with
// its reload hint. Each mode walks all present slots, so a slot keeps the same place in all of
// them. Drawing also changes state: it ends flashes and stores the hint rectangle.
void cui_weapon::ammo_ribbon::draw(float alpha, u8 mode, const human* player, int ribbon_drawn)
{
    u32 shown[max_slots];
    const u32 n = present_slots(player, shown);
    if (n == 0)
        return;
    const float w = ui_item::client_to_screen_x(slot_size.x), h = ui_item::client_to_screen_y(slot_size.y);
    const float indent = ui_item::client_to_screen_x(slot_indent), gold = ui_item::client_to_screen_x(gold_indent);
    const float y = ui_item::client_to_screen_y(slot_base.y);
    // On a screen 1920 wide, three slots of 100 with an indent of 10 take 320, so x starts at 800.
    // The extra shift of the money slot is not part of this width.
    float x = (ui_item::screen_width() - (float(n) * w + float(n - 1) * indent)) / 2;
    const bool map = owner->map_popup_shown();
    const float aspect = engine.window().aspect_ratio();
    for (u32 p = 0; p < n; ++p, x += w + indent) {
        ammo_slot& slot = slots[shown[p]];
        // When the ribbon is not drawn, the other kinds are still stepped over so that the money
        // slot lands where it belongs.
        const bool drawn = !(ribbon_drawn == 0 && !slot.is_money && !map);
        if (slot.is_money) {
            // Taken before x moves, so the rectangle fills the gap the shift opens. With w 100,
            // indent 10, gold 60 and x 800 it runs from 740 to 810, and the money slot, now
            // centred on 860, begins at 810. Here z is the width and w the height.
            m_hint_rect = {x - indent - w / 2, y - h / 2, indent + gold, h};
            x += gold;
        }
        if (mode == 0x10 && !slot.is_money)
            continue;
        if (mode == 0x40) {
            if (slot.full_time == never)
                continue;
            // Unsigned subtraction keeps the elapsed time right even when the timer wraps.
            const u32 elapsed = real_now() - slot.full_time;
            const u32 life = owner->active_short_life_time;
            // A flash is fully lit for the owner's short life time. The negative value then marks
            // its end, and full_time goes back to never so the slot is skipped from the next draw
            // on.
            slot.fraction = elapsed < life ? 1.0f : -1.0f;
            if (slot.fraction < 0) {
                slot.full_time = never;
                continue;
            }
        }
        const float lit = slot.fraction * alpha;
        if (drawn) {
            const u32 white = 0xFFFFFFFF;
            if (slot.fraction > least_fraction)
                owner->draw_element(el_small_glow2, {x, y}, {0.9f * w, 0.8f * h}, lit, &white, slot.fraction);
            float frame_alpha = lit;
            // In the open ribbon the frame of a kind in stock never falls below half opacity: lit
            // 0 gives 0.5 and lit 1 gives 1.
            if (mode == 0 && slot.count != 0)
                frame_alpha = 0.5f + 0.5f * lit;
            draw_over(frame, {x, y, w, h}, centred_pixels, frame_alpha);
            if (slot.fraction > least_fraction)
                owner->draw_element(el_small_glow, {x, y}, {0.9f * w * 0.6f, 0.8f * h * 0.6f}, lit, nullptr, 0);
        }
        u32 colour;
        // The order decides: a flash outranks the map colour, which outranks the dimming of an
        // empty kind. Only the last case blends by selection, and there the configured alpha is
        // scaled by the ribbon's.
        if (mode == 0x40)
            colour = with_ammo_alpha(full_flash_colour, slot.fraction);
        else if (map)
            colour = with_ammo_alpha(map_colour, alpha);
        else if (slot.count == 0)
            colour = with_ammo_alpha(unselected_color, slot.fraction);
        else {
            const u32 blend = calculate_interpolate(slot.fraction, unselected_color, selected_color);
            colour = with_ammo_alpha(blend, float(blend >> 24) / 255.0f * alpha);
        }
        if (!drawn)
            continue;
        const ui_item& icon = slot.icon;
        // An icon without a size takes the slot's, which also keeps the fit below from dividing by
        // zero.
        const float iw = icon.rect.width > 0 ? icon.rect.width : w, ih = icon.rect.height > 0 ? icon.rect.height : h;
        // Icons shrink to fit but are never enlarged. One of 200 by 50 in a slot of 100 by 100
        // gets 0.5 times 0.8, so 80 by 20 before the aspect correction.
        const float fit = std::min({1.0f, w / iw, h / ih}) * 0.8f;
        draw_over(icon,
                  {x + ui_item::client_to_screen_x(icon_offset.x), y + ui_item::client_to_screen_y(icon_offset.y),
                   iw * fit * (aspect != 0 ? aspect : 1), ih * fit},
                  centred_pixels, 1.0f, &colour);
        owner->draw_text({x + w / 2 + font_position.x, y + font_position.y}, slot.count_text.c_str(), font_size,
                         colour, urender::h_right, urender::v_center);
    }
    if (mode == 0 && m_may_switch) {
        const u32 tint = action_back_color;
        // The element is placed by its centre, so half the size is added to the rectangle's
        // corner.
        owner->draw_element(el_primary_frame, {m_hint_rect.x + m_hint_rect.z / 2, m_hint_rect.y + m_hint_rect.w / 2},
                            {m_hint_rect.z, m_hint_rect.w}, alpha, &tint, 1.0f);
        draw_action(m_hint_rect);
    }
}

// The hint fonts must be set before the text is laid out, and render_hint_fonts comes last to draw
// what outi has queued. The layout works in client units, so the screen rectangle is converted
// back first.
void cui_weapon::ammo_ribbon::draw_action(const _vec4<float>& rect)
{
    subtitle_manager::set_hint_fonts(hint_font_size / subtitle_manager::design_height, 1.3f, 0xFFFFFFFF);
    const bool pad = g_input && g_input->gamepad_mode();
    locale hint{pad ? action_reload_cont : action_reload};
    hint.kind = 1;
    const _vec4<float> design{ui_item::screen_to_client_x(rect.x), ui_item::screen_to_client_y(rect.y),
                              ui_item::screen_to_client_x(rect.z), ui_item::screen_to_client_y(rect.w)};
    subtitle_manager::text_units units;
    subtitle_manager::get_hint_units(hint.value(), subtitle_manager::font(subtitle_manager::font_regular2),
                                     subtitle_manager::get_irect(design), subtitle_manager::hint_line_spacing(), 1, 1,
                                     units);
    for (const subtitle_manager::text_unit& unit : units)
        if (unit.text.size() != 0 && unit.font)
            unit.font->outi(unit.x, unit.y, "%s", unit.text.c_str());
    subtitle_manager::render_hint_fonts();
}

void cui_weapon::ammo_ribbon::show_action(const human* player, u32 bits)
{
    const inventory* items = cui_weapon::items_of(player);
    const u32 money = items ? items->money() : 0;
    const u32 now = real_now();
    // A notice already running is shown at full opacity at once.
    m_notice_start = m_notice ? now - action_show_fade : now;
    // Set only after the start time, which depends on whether an earlier notice was still running.
    m_notice = bits;
    // When both bits are given, the money time wins.
    m_notice_show = bits & show_money ? action_show_time : special_action_show_time;
    for (u32 i = 0; i < count; ++i)
        if (slots[i].is_money) {
            set_count(slots[i], money);
            // Draw multiplies the glow and frame opacity by the fraction, so the money slot is
            // raised to full here.
            slots[i].fraction = 1;
        }
}

void cui_weapon::ammo_ribbon::hide_action(u32)
{
    m_notice = m_notice_start = 0;
}

// Starts the flash that draw_actions shows, or restarts one already running. Only the first slot
// with the key is considered, and money never flashes this way.
void cui_weapon::ammo_ribbon::show_full(u32 kind)
{
    for (u32 i = 0; i < count; ++i)
        if (slots[i].sdata == kind) {
            if (!slots[i].is_money)
                slots[i].full_time = real_now();
            return;
        }
}

// Rises, holds, then falls. With a fade of 300 and a show time of 2000, elapsed 150 gives 0.5, 300
// to 2300 gives 1, and 2450 gives 0.5 again. A fade of 0 skips the ramps and avoids the division.
float cui_weapon::ammo_ribbon::notice_alpha(u32 elapsed) const
{
    const u32 fade = action_show_fade;
    if (fade != 0 && elapsed < fade)
        return float(elapsed) / float(fade);
    if (elapsed > m_notice_show + fade)
        return fade == 0 ? 0.0f : 1.0f - float(elapsed - m_notice_show - fade) / float(fade);
    return 1.0f;
}

void cui_weapon::ammo_ribbon::draw_actions(const human* player)
{
    draw(1.0f, 0x40, player, 1);
    if (!m_notice)
        return;
    const u32 elapsed = real_now() - m_notice_start;
    // The limit is the show time plus one fade in and one fade out, the point where notice_alpha
    // reaches 0. Past it the notice is cleared, so the next show_action fades in from the start.
    if (elapsed < m_notice_show + 2 * action_show_fade) {
        draw(notice_alpha(elapsed), 0x10, player, 1);
        return;
    }
    m_notice = m_notice_start = 0;
}
