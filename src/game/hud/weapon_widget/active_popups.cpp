// The closed widget's three pop-ups in the top-right corner: the active
// weapon, its ammunition and the quick-throw item. Each fades in, stays
// "active_life_time" and fades out on the engine's real clock, dimmed by
// the gamepad pop-up menu's opacity.

#include <algorithm>
#include <cmath>

#include "game/hud/hud_widgets.h"
#include "game/hud/weapon_widget/cui_weapon.h"
#include "game/hud/hud_items.h"
#include "game/items/inventory.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/window/window.h"

using namespace hud_items;

namespace {

constexpr u32 popup_white = 0xFFFFFFFF;
// The ammunition counts use this value to say that no count is available; it only happens to equal
// the white above.
constexpr u32 popup_unknown = 0xFFFFFFFF;
// The pop-ups' texts are 0.7 of the icon height, a share of the 768
// design lines (the font's size unit is the screen's height).
constexpr float popup_text_share = 0.7f / 768.0f;

// Puts the opacity in the top byte over white: 0.5 gives 127.5, rounded to 128, so 0x80FFFFFF. The
// clamp keeps values outside 0 to 1 from reaching the integer conversion.
u32 popup_white_at(float a)
{
    return u32(std::clamp(std::round(255.0f * a), 0.0f, 255.0f)) << 24 | 0x00FFFFFF;
}

// An icon of a pop-up: centred at `at`, its height `design_height` in
// design units, its width by its own aspect and the screen's.
void draw_popup_icon(const ui_item& icon, const _vec2<float>& at, float design_height, float opacity, const u32* colour,
               const float* fill = nullptr)
{
    const float h = ui_item::client_to_screen_y(design_height);
    const float aspect = engine.window().aspect_ratio();
    // An icon of 64 by 32 at h = 40 is 80 wide before the screen's aspect is applied. Without a
    // height the icon becomes a square, and an aspect of 0 counts as 1, so neither can divide by
    // zero or collapse the width.
    const float w = icon.rect.height > 0 ? h * icon.rect.width / icon.rect.height * (aspect != 0 ? aspect : 1) : h;
    draw_over(icon, {at.x, at.y, w, h}, centred_pixels, opacity, colour, fill);
}

} // namespace

// Gives the start stamp itself, so callers can change it; an unknown kind gives null and must be
// checked for.
u32* cui_weapon::active_item_time(u32 kind)
{
    switch (kind) {
    case active_weapon: return &m_popup_start[0];
    case active_ammo: return &m_popup_start[1];
    case active_fastdrop: return &m_popup_start[2];
    default: return nullptr;
    }
}

// Derives the opacity from the start stamp alone; a negative result means nothing is showing. With
// a fade-in of 100, a life of 1000 and a fade-out of 200, e = 50 gives 0.5, e = 1200 gives 1 -
// 100/200 = 0.5, and e = 1400 gives -0.5, which ends the pop-up. Despite the const, it then clears
// the stamp through the reference.
float cui_weapon::active_alpha(u32& start, u32 life) const
{
    if (start == never)
        return -1;
    const u32 now = real_now();
    // A start ahead of the clock counts as just started.
    const u32 e = s32(now - start) < 0 ? 0 : now - start;
    float a = 1;
    if (e < active_fadein)
        a = float(e) / float(active_fadein);
    else if (e > active_fadein + life)
        // A fade-out of 0 ms is skipped: the pop-up ends at once.
        a = active_fadeout == 0 ? -1.0f : 1.0f - float(e - active_fadein - life) / float(active_fadeout);
    const float menu = m_popup ? m_popup->current_alpha() : 0.0f;
    // A fully shown menu gives 0, not a negative value, so the stamp survives and the pop-up can
    // return if the menu closes within its life.
    a *= 1 - menu;
    if (a < 0)
        start = never;
    return a;
}

// Renews a pop-up according to its phase: a hidden one starts now, one fading in carries on, and a
// fully shown one gets its whole life again without repeating the fade-in.
void cui_weapon::update_active_time(u32& start, u32 life) const
{
    const u32 now = real_now();
    if (start == never) {
        start = now;
        return;
    }
    const u32 e = now - start;
    if (e < active_fadein)
        return;
    if (e <= active_fadein + life) {
        start = now - active_fadein;
        return;
    }
    // Fading out: back in from the opacity reached, without a jump.
    const float reached =
        active_fadeout == 0 ? 0.0f : std::max(0.0f, 1.0f - float(e - active_fadein - life) / float(active_fadeout));
    // Inverts the fade-in formula: with a fade-in of 100 and 0.5 reached, the start lies 50 ms
    // back, where active_alpha gives 0.5 again. When the fade-out is already over, reached is 0
    // and the start is now.
    start = now - u32(reached * float(active_fadein));
}

void cui_weapon::show_active_item(human* player, u32 kind)
{
    if (engine.network_mode != 0)
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    m_player = player;
    u32* start = active_item_time(kind);
    if (!start)
        return;
    // The stamp comes first, because update_active refreshes only the pop-ups whose stamp is set.
    update_active_time(*start, active_life_time);
    update_active();
}

void cui_weapon::hide_active_item(u32 kind)
{
    if (engine.network_mode != 0 || kind == active_fastdrop)
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    // Moves the pop-up to the end of its life so that it fades out instead of vanishing. One that
    // is not showing is left alone, otherwise it would appear just to fade.
    if (u32* start = active_item_time(kind); start && *start != never)
        *start = real_now() - active_fadein - active_life_time;
}

// Copies what the pop-ups show out of the player's inventory, so drawing can work from the stored
// values. show_active_item calls it with m_frame_lock held.
void cui_weapon::update_active()
{
    inventory* items = items_of(m_player);
    if (m_popup_start[0] != never && items) {
        const inventory_item* active = items->active_item(1, 0, 0);
        // Taking the knife in hand leaves the previous weapon in the pop-up.
        if (active && active->item_slot() != knife_slot) {
            m_weapons.update_slots(m_player, active, &primary_frame);
            m_active_slot_id = u8(active->item_slot());
        }
    }
    if (m_popup_start[1] != never) {
        // Without a gun the loaded count shows 0, while the carried count and the ammunition kind
        // keep their last values.
        m_ammo_loaded = 0;
        m_ammo_fill = 0;
        const u32 old_carried = m_ammo_carried, old_kind = m_ammo_kind;
        inventory_item* active = items ? items->active_item(0, 0, 0) : nullptr;
        weapon_magazined* gun =
            active && active->item_slot() != knife_slot ? active->dcast_weapon_magazined() : nullptr;
        u32 carried = old_carried;
        if (gun) {
            const u32 loaded = gun->available_ammo_count(true, 0);
            m_ammo_loaded = loaded == popup_unknown ? 0 : loaded;
            m_ammo_kind = gun->ammo_sdata_key();
            carried = items->ammo_count(s32(m_ammo_kind), 0, nullptr);
            const u32 size = gun->magazine_size();
            // 15 rounds of 30 fill half. A magazine size of 0 takes the other branch, which avoids
            // the division.
            m_ammo_fill = m_ammo_loaded < size ? float(m_ammo_loaded) / float(size) : 1.0f;
        }
        // An unavailable count keeps the last one. If no kind was known before either, the kind is
        // reset too, and draw_active_ammo then draws nothing.
        if (carried == popup_unknown) {
            carried = old_carried;
            if (old_kind == never)
                m_ammo_kind = never;
        }
        m_ammo_carried = carried;
        m_loaded_text = count_text(m_ammo_loaded);
        m_carried_text = count_text(m_ammo_carried);
        if (m_ammo_kind != never && items)
            if (const inventory_item* kind = items->get_item_sdata_key(s32(m_ammo_kind), 0))
                if (const ui_item* icon = kind->get_icon())
                    m_ammo_icon = *icon;
    }
    if (m_popup_start[2] != never) {
        const u32 slot = items ? items->fast_slot() : no_fastdrop;
        const inventory_item* item = slot != no_fastdrop && items ? items->get_item(slot, 0) : nullptr;
        if (!item) {
            // With no item left to throw, the pop-up ends at once, without a fade-out.
            m_popup_start[2] = never;
        } else {
            m_fastdrop_slot = u8(slot);
            // The text is rebuilt only when the count changed or there is no text yet.
            if (item->units() != m_fastdrop_count || !m_fastdrop_text.size())
                m_fastdrop_text = count_text(item->units());
            m_fastdrop_count = item->units();
        }
    }
    if (m_info.any_notice())
        m_info.update(m_player);
}

bool cui_weapon::draw_active_weapon()
{
    const float a = active_alpha(m_popup_start[0], active_life_time);
    wpn_slot* slot = m_weapons.get_active_wpn_slot();
    // The result says whether the pop-up's time is still running, not whether anything was drawn.
    // The weapon is also held back until an ammunition kind is known.
    if (a < 0 || !slot || m_ammo_kind == never)
        return a >= 0;
    const _vec2<float> size{active_wpn_slot_size.x * ui_item::get_scalex(0),
                            active_wpn_slot_size.y * ui_item::get_scaley(0)};
    // Measured from the right edge of the 1024-unit design width: a slot 200 wide with a border of
    // 20 is centred at 1024 - 100 - 20 = 904.
    const _vec2<float> centre = ui_item::client_to_screen(
        {1024 - active_wpn_slot_size.x / 2 - active_right_screen_border, active_wpn_slot_size.y / 2 + active_wpn_v_pos});
    draw_element(el_small_glow, centre, size, a / 2, nullptr, 0);
    // Drawn as the ribbon's slot, enlarged, its selection shown complete.
    const _vec2<float> position = slot->position, extent = slot->size;
    const float scale = slot->scale, t = slot->t;
    slot->position = centre;
    slot->size = size;
    slot->scale = 1;
    slot->t = 1;
    slot->draw(1, 1, 1, a);
    // The slot belongs to the ribbon as well, so its own geometry must be put back; a return added
    // before this point would leave it in the corner.
    slot->position = position;
    slot->size = extent;
    slot->scale = scale;
    slot->t = t;
    return true;
}

bool cui_weapon::draw_active_ammo()
{
    const float a = active_alpha(m_popup_start[1], active_life_time);
    if (a < 0 || m_ammo_kind == never)
        return a >= 0;
    const float W = active_wpn_slot_size.x * ui_item::get_scalex(0);
    const float h = active_ammo_icon_height * ui_item::get_scaley(0);
    // T is the box's top left corner, one border below the weapon; the frame is placed by it,
    // while the glows, icons and texts use the middle line through M.
    const _vec2<float> T = ui_item::client_to_screen(
        {1024 - active_wpn_slot_size.x - active_right_screen_border, active_wpn_v_pos + active_wpn_slot_size.y +
                                                                         active_border});
    const _vec2<float> M{T.x + W / 2, T.y + h / 2};
    draw_element(el_small_glow, M, {W, h}, a / 2, nullptr, 0);
    draw_over(active_ammo_frame_icon, {T.x, T.y, W, h}, corner_pixels, a / 2);
    draw_element(el_small_glow2, M, {0.65f * W, 0.65f * h}, a, nullptr, 0);
    // Each icon sits on the outer side of its number. For W = 200 the magazine is at 15 and its
    // count at 50, the carried count at 125 and its icon at 155.
    draw_popup_icon(magazine, {T.x + 0.25f * W - 0.175f * W, M.y}, 0.8f * active_ammo_icon_height, a, &popup_white,
              &m_ammo_fill);
    const float text_size = popup_text_share * active_ammo_icon_height;
    const u32 colour = popup_white_at(a);
    draw_text({T.x + 0.25f * W, M.y}, m_loaded_text.c_str(), text_size, colour, urender::h_center, urender::v_center);
    draw_popup_icon(m_ammo_icon, {T.x + 0.625f * W + 0.15f * W, M.y}, 0.8f * active_ammo_icon_height, a, nullptr);
    draw_text({T.x + 0.625f * W, M.y}, m_carried_text.c_str(), text_size, colour, urender::h_center,
              urender::v_center);
    return true;
}

bool cui_weapon::draw_active_fastdrop()
{
    const float a = active_alpha(m_popup_start[2], active_life_time);
    if (a < 0)
        return false;
    const float w = 0.4f * active_wpn_slot_size.x;
    const float sw = w * ui_item::get_scalex(0), h = active_ammo_icon_height * ui_item::get_scaley(0);
    // Sits left of the ammunition box at the same height. With a slot width of 200, a screen
    // border of 20 and a gap of 10, w is 80 and the left edge 714, so it ends at 794, 10 short of
    // the box at 804.
    const _vec2<float> left = ui_item::client_to_screen(
        {1024 - active_right_screen_border - active_wpn_slot_size.x - active_border - w,
         active_wpn_v_pos + active_wpn_slot_size.y + active_border});
    const _vec2<float> M{left.x + sw / 2, left.y + h / 2};
    draw_element(el_small_glow, M, {sw, h}, a / 2, nullptr, 0);
    draw_element(el_primary_frame, M, {sw, h}, a / 2, nullptr, 0);
    const fastdrop_switcher::real_fast_slot* slot = m_fastdrop.real_of(m_fastdrop_slot);
    // Without a matching slot only the glow and the frame appear, but the pop-up still counts as
    // running.
    if (!slot)
        return true;
    draw_popup_icon(m_fastdrop.configured(*slot).icon, {left.x + 0.15f * sw, M.y}, 0.8f * active_ammo_icon_height, a,
              &popup_white);
    draw_text({left.x + 0.7f * sw, M.y}, m_fastdrop_text.c_str(), popup_text_share * active_ammo_icon_height, popup_white_at(a),
              urender::h_center, urender::v_center);
    return true;
}
