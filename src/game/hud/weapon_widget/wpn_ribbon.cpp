// The weapon ribbon ("top_ribbon"): at most three weapon slots laid out
// from the right, each with its selection fade, the weapon's model, its
// magazine and loaded rounds; the picked slot enlarged, brighter and
// glowing.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/archive/u_archive.h"
#include "game/hud/hud_fade.h"
#include "game/hud/weapon_widget/cui_weapon.h"
#include "game/hud/hud_items.h"
#include "game/items/inventory.h"
#include "game/loading/loading_screen_data.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "menu/ui_entity_model.h"
#include "objects/base/uobject.h"
#include "sound/sound_manager.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/window/window.h"

using namespace hud_items;

namespace {

// Compared with slot_id in update_slots; a match hides the slot while ranger_mode() holds for the
// player.
constexpr u8 hidden_in_ranger_mode = 16;
// The channels are the 167, 73, 12 of wpn_slot::draw (0xA7, 0x49, 0x0C) under a full alpha byte,
// so change both together to keep the hint and the ammo text in one colour.
constexpr u32 stick_glow_colour = 0xFFA7490C;

// The throwables' slots: throwing knives, dynamite, sticky and incendiary
// dynamite, claymore, C4.
bool throwable_slot(u32 slot)
{
    return slot == 0 || slot == 3 || slot == 9 || slot == 13 || slot == 14 || slot == 18;
}

// A fade's progress; a fade time of 0 ends the fade at once.
float progress(u32 start, u32 time)
{
    // The result is not clamped: with start 1000 and time 200 it is 0.25 at 1050 and 1.5 at 1300.
    // Callers have to treat a value past 1 as finished, as wpn_slot::update does.
    return time == 0 ? 1.0f : float(real_now() - start) / float(time);
}

void draw_at(const ui_item& item, const _vec2<float>& centre, const _vec2<float>& size, float opacity)
{
    // With centred_pixels the rectangle's x and y are its middle, not its corner; the magazine in
    // wpn_slot::draw is placed by corner_pixels instead.
    hud_items::draw_over(item, {centre.x, centre.y, size.x, size.y}, hud_items::centred_pixels, opacity);
}

} // namespace

// ---- wpn_slot ----------------------------------------------------------------------

void cui_weapon::wpn_slot::load(u_archive& archive)
{
    // These three values are all that a slot's own record holds. The fade ranges, fade time and
    // ammo offset are shared and are copied in by wpn_ribbon::load.
    slot_id = archive.r_u8(0, "slot_id");
    slot_idx = archive.r_u8(0, "slot_idx");
    wpn_area = archive.r_vec4f(0, "wpn_area");
}

void cui_weapon::wpn_slot::save(u_archive& archive) const
{
    archive.w_u8(0, "slot_id", "u8", slot_id);
    archive.w_u8(0, "slot_idx", "u8", slot_idx);
    archive.w_vec4f(0, "wpn_area", "vec4f", wpn_area);
}

// Requests a state; the fades themselves are run by update(). Asking for selected or unselected
// starts a fade only when chosen() says that the slot is on the other side, so a repeated request
// does not restart a running fade. Any other value drops the slot to unselected at once.
void cui_weapon::wpn_slot::set_state(u32 state, int silent)
{
    if (state == unselected) {
        if (chosen()) {
            fade_start = real_now();
            m_state = fading_out;
        }
        return;
    }
    if (state == selected) {
        if (chosen())
            return;
        fade_start = real_now();
        m_state = fading_in;
        // The owner is followed without a check, so it has to be set before a slot is picked.
        // `silent` affects the sound alone; the fade has already begun.
        wpn_ribbon& ribbon = owner->weapons();
        if (ribbon.sound.definition.get() && silent == 0 && owner->opened() && g_sound) {
            // The slots share the ribbon's one sound, so a pick made while it still plays stops it
            // and starts it again.
            ribbon.sound.stop();
            usound::play_params params;
            params.flags = 0x26;
            g_sound->play(ribbon.sound, params);
        }
        return;
    }
    m_state = unselected;
    fade_start = 0;
}

void cui_weapon::wpn_slot::update()
{
    // Worked out for resting states too, where it is ignored. For a fade it blends the two ends:
    // with scale_from 0.6, scale_to 1.0 and d 0.25, a slot fading in has scale 0.7, while one
    // fading out has scale 0.9 and t 0.75.
    float d = progress(fade_start, fade_time);
    switch (m_state) {
    case selected:
        alpha = alpha_to, scale = scale_to, t = 1;
        return;
    case fading_in:
        // Setting d to 1 along with the state makes the last step land on the end values exactly,
        // however late this update comes. A fade_time of 0 therefore finishes in its first update.
        if (d >= 0.999f)
            m_state = selected, d = 1;
        alpha = alpha_from + (alpha_to - alpha_from) * d;
        scale = scale_from + (scale_to - scale_from) * d;
        t = d;
        return;
    case fading_out:
        if (d >= 0.999f)
            m_state = unselected, d = 1;
        // Starts from the picked values, not from where an unfinished fade-in had got to.
        alpha = alpha_to - (alpha_to - alpha_from) * d;
        scale = scale_to - (scale_to - scale_from) * d;
        t = 1 - d;
        return;
    default:
        alpha = alpha_from, scale = scale_from, t = 0;
        return;
    }
}

void cui_weapon::wpn_slot::update_ammo(const human* player)
{
    refresh_ammo(cui_weapon::items_of(player));
}

// Recomputes what draw() shows of the ammunition and whether the slot counts as empty. Takes the
// inventory, not the player, so that the ribbon can look it up once for all its slots; null items
// leave the slot empty.
void cui_weapon::wpn_slot::refresh_ammo(inventory* items)
{
    inventory_item* item = items ? items->get_item(slot_id, 0) : nullptr;
    if (!item) {
        // loaded, carried and fill keep their old values here, which does no harm to the picture
        // since draw() returns on empty before it reads them.
        empty = 1;
        return;
    }
    empty = 0;
    loaded = 0;
    fill = 0;
    weapon_magazined* gun = item->dcast_weapon_magazined();
    if (gun) {
        loaded = gun->ammo_loaded();
        carried = items->ammo_count(s32(gun->ammo_sdata_key()), 0, nullptr);
        const u32 capacity = gun->magazine_size();
        const u32 available = gun->available_ammo_count(false, 0);
        // The share of the magazine that is available: 12 of 30 gives 0.4. A capacity of 0 would
        // divide by zero, and a count of 0xFFFFFFFF on either side is kept out of the ratio; both
        // cases give 0.
        fill = capacity && capacity != 0xFFFFFFFF && available != 0xFFFFFFFF ? float(available) / float(capacity) : 0;
    } else if (throwable_slot(slot_id)) {
        // Throwables have no magazine, so their units are counted, and a slot whose last unit is
        // gone becomes empty.
        carried = items->units_count(u32(slot_id), 0, 0);
        if (carried == 0)
            empty = 1;
    }
    // A gun counts even with nothing loaded or carried, so a dry weapon stays on the ribbon and
    // can still be picked. The knife slot is marked empty whatever it holds.
    if (!((carried || loaded || gun) && slot_id != knife_slot))
        empty = 1;
}

// Draws one of two things at the slot's position: with frame_mode the given sprite, otherwise the
// weapon's model, for which item may be null. Returns 0 if there was nothing to draw, else the
// scale used for the frame or 1 for the model.
float cui_weapon::wpn_slot::draw_icon(ui_item* item, float k, int frame_mode, float opacity, int active)
{
    u32 colour = 0, attachment = 0;
    float back_alpha = 0;
    owner->calculate_wpn_colors(k, colour, attachment, back_alpha);
    if (frame_mode) {
        if (!item)
            return 0;
        // The sprite's x scale is applied to both axes, which keeps the slot's proportions: a 200
        // by 100 slot with icon_scale.x 1.1 at scale 0.8 gets a factor of 0.88, so 176 by 88.
        const float uniform = item->icon_scale.x * scale;
        draw_at(*item, position, {size.x * uniform, size.y * uniform}, back_alpha * opacity);
        return uniform;
    }
    uobject* shown = object.get();
    urender::model* model = shown ? shown->get_ui_entity_model() : nullptr;
    if (!model)
        return 0;
    // The weapon's own offset is scaled with the slot, so the model keeps its place in the frame
    // while the slot grows. The active drawing ignores the offset and sits on the slot's position.
    const _vec2<float> offset = active ? _vec2<float>{0, 0} : ui_offset;
    const _vec2<float> anchor{position.x + offset.x * scale, position.y + offset.y * scale};
    const _vec2<float> n = ui_item::client_to_normal(ui_item::screen_to_client_x(anchor.x),
                                                     ui_item::screen_to_client_y(anchor.y));
    const _vec2<float> extent = ui_item::client_to_normal(ui_item::screen_to_client_x(0.9f * size.x * scale),
                                                          ui_item::screen_to_client_y(0.9f * size.y * scale));
    const float width_scale = ui_item::screen_width() / 1024.0f;
    // The extent went through the same mapping as a position, so (e + 1) / 2 turns it into a
    // fraction: -0.5 becomes 0.25. The width is also divided by the screen's ratio to 1024, with 1
    // standing in for a ratio that is not positive.
    _vec4<float> rect{n.x, n.y, (extent.x + 1) / 2 / (width_scale > 0 ? width_scale : 1), (extent.y + 1) / 2 * 0.7f};
    // Scales the top byte alone and keeps the colour: an alpha of 128 at opacity 0.5 becomes 64.
    // The clamp stops an opacity above 1 from spilling out of the byte.
    const auto with_alpha = [opacity](u32 c) { return u32(float(c >> 24) * std::clamp(opacity, 0.0f, 1.0f)) << 24 |
                                                      (c & 0x00FFFFFF); };
    ui_entity_model::render(*model, rect, ui_scale, with_alpha(colour), with_alpha(attachment), false,
                            active ? owner->active_model_shader : owner->model_shader, -1.0f);
    return 1;
}

// k runs from 0 for a small slot to 1 for a picked one. The ribbon passes with_frame as 0 and
// draws el_primary_frame itself.
void cui_weapon::wpn_slot::draw(float k, int with_frame, int active, float opacity)
{
    ui_item* frame = &owner->primary_frame;
    if (with_frame)
        draw_icon(frame, t * k, 1, opacity * (active ? 0.5f : 1.0f), active);
    // The frame comes before this test, so an empty slot can still show one.
    if (empty)
        return;
    if (object.get())
        draw_icon(nullptr, k, 0, opacity, active);
    if (active)
        return;
    // The magazine and its rounds: brown when small, white when picked.
    u32 text = 0;
    const float channels[3] = {167, 73, 12};
    for (u32 i = 0; i < 3; ++i) {
        const float c = channels[i] / 255.0f;
        // Blends each channel towards 255 by k and rounds: at k 0.5 red goes from 167 to 211 and
        // green from 73 to 164. The shift below puts red in bits 16 to 23, green in 8 to 15 and
        // blue in 0 to 7.
        const float v = std::floor(255.0f * ((1 - k) * c + k) + 0.5f);
        text |= u32(std::clamp(v, 0.0f, 255.0f)) << (16 - 8 * i);
    }
    text |= u32(std::clamp(alpha * 255.0f * opacity, 0.0f, 255.0f)) << 24;
    const ui_item& mag = owner->magazine;
    // position is the slot's centre, so half the scaled size is taken off to reach the top left
    // corner from which the ammo offsets are measured.
    const _vec2<float> corner{position.x - size.x * scale / 2, position.y - size.y * scale / 2};
    const _vec2<float> mag_pos{corner.x + ui_item::client_to_screen_x(ammo_loaded_off.x) * scale,
                               corner.y + ui_item::client_to_screen_y(ammo_loaded_off.y) * scale};
    const ui_rect placed{mag_pos.x, mag_pos.y, mag.rect.width * scale, mag.rect.height * scale};
    // The text colour's alpha already includes opacity, hence the plain 1 here.
    draw_over(mag, placed, corner_pixels, 1.0f, &text, &fill);
    const float right = placed.x + placed.width;
    const str_shared shown = count_text(int(loaded));
    owner->draw_text({right + 6, corner.y + ui_item::client_to_screen_y(ammo_loaded_off.y)}, shown.c_str(),
                     owner->weapons().font_size * scale, text, urender::h_left, urender::v_top);
}

// ---- wpn_ribbon --------------------------------------------------------------------

void cui_weapon::wpn_ribbon::load(u_archive& archive)
{
    base_position = archive.r_vec2f(0, "base_position");
    slot_size = archive.r_vec2f(0, "slot_size");
    min_alpha_mark = archive.r_fp32(0, "min_alpha_mark");
    max_alpha_mark = archive.r_fp32(0, "max_alpha_mark");
    min_slot_scale = archive.r_fp32(0, "min_slot_scale");
    max_slot_scale = archive.r_fp32(0, "max_slot_scale");
    slots_space = archive.r_fp32(0, "slots_space");
    change_time = archive.r_u32(0, "change_time");
    ammo_loaded_off = archive.r_vec2f(0, "ammo_loaded_off");
    font_size = archive.r_fp32(0, "font_size");
    change_ctrl_delay = archive.r_u32(0, "change_ctrl_delay");
    load_item(archive, "stick_icon", stick_icon);
    load_item(archive, "stick_icon_ps", stick_icon_ps);
    load_item(archive, "stick_icon_right", stick_icon_right);
    load_item(archive, "stick_icon_ps_right", stick_icon_ps_right);
    load_item(archive, "selector", selector);
    selector_offset = archive.r_fp32(0, "selector_offset");
    base_ctrl_pos = archive.r_vec2f(0, "base_ctrl_pos");
    load_sound(sound, archive, "sound");
    // Without a "slots" array the earlier slots stay as they were, and count with them.
    if (auto records = archive.r_array(0, "slots", "rec_%04d")) {
        // More than three records keep the previous slots.
        if (records->count() <= max_slots) {
            count = 0;
            for (auto* record = records->next(); *record && count < max_slots; record = records->next())
                slots[count++].load(**record);
        }
    }
    // Runs over max_slots, not count, so the unused slots hold valid ranges too. alpha and scale
    // start at the low end, matching a slot that is not picked.
    for (u32 i = 0; i < max_slots; ++i) {
        wpn_slot& slot = slots[i];
        slot.alpha_from = slot.alpha = min_alpha_mark;
        slot.alpha_to = max_alpha_mark;
        slot.scale_from = slot.scale = min_slot_scale;
        slot.scale_to = max_slot_scale;
        slot.fade_time = change_time;
        slot.ammo_loaded_off = ammo_loaded_off;
    }
    // -1 means no pick, and get_active_wpn_slot then returns null.
    selected = remembered = -1;
    center = {0, 0};
}

void cui_weapon::wpn_ribbon::save(u_archive& archive) const
{
    archive.w_vec2f(0, "base_position", "vec2f", base_position);
    archive.w_vec2f(0, "slot_size", "vec2f", slot_size);
    archive.w_fp32(0, "min_alpha_mark", "fp32", min_alpha_mark);
    archive.w_fp32(0, "max_alpha_mark", "fp32", max_alpha_mark);
    archive.w_fp32(0, "min_slot_scale", "fp32", min_slot_scale);
    archive.w_fp32(0, "max_slot_scale", "fp32", max_slot_scale);
    archive.w_fp32(0, "slots_space", "fp32", slots_space);
    archive.w_u32(0, "change_time", "u32", change_time);
    archive.w_vec2f(0, "ammo_loaded_off", "vec2f", ammo_loaded_off);
    archive.w_fp32(0, "font_size", "fp32", font_size);
    archive.w_u32(0, "change_ctrl_delay", "u32", change_ctrl_delay);
    save_item(archive, "stick_icon", stick_icon);
    save_item(archive, "stick_icon_ps", stick_icon_ps);
    save_item(archive, "stick_icon_right", stick_icon_right);
    save_item(archive, "stick_icon_ps_right", stick_icon_ps_right);
    save_item(archive, "selector", selector);
    archive.w_fp32(0, "selector_offset", "fp32", selector_offset);
    archive.w_vec2f(0, "base_ctrl_pos", "vec2f", base_ctrl_pos);
    save_sound(sound, archive, "sound");
    // Slots are written in their present order, which update_slots may have changed by sorting.
    // Fade progress and ammunition are not written.
    auto records = archive.w_array(0, "slots", "rec_%04d", count);
    for (u32 i = 0; i < count; ++i)
        slots[i].save(**records->next());
}

// Rebuilds each slot from the player's inventory, sorts them and picks the one in hand. States are
// set directly, not through set_state, so no pick sound is played.
void cui_weapon::wpn_ribbon::update_slots(const human* player, const inventory_item* active, ui_item*)
{
    // Forgets the last stick step, so that an earlier one does not hold back the first step on the
    // rebuilt ribbon.
    last_step = 0;
    const u32 active_slot = active ? active->item_slot() : no_slot;
    sound.stop();
    inventory* items = cui_weapon::items_of(player);
    const bool ranger = cui_weapon::ranger_mode(player);
    for (u32 i = 0; i < count; ++i) {
        wpn_slot& slot = slots[i];
        slot.m_state = wpn_slot::unselected;
        slot.t = 0;
        slot.fade_start = 0;
        slot.visible = !(ranger && slot.slot_id == hidden_in_ranger_mode);
        inventory_item* item = items ? items->get_item(slot.slot_id, 1) : nullptr;
        // No model is kept for a missing item or a throwable. With object null, draw() skips the
        // model.
        if (!item || throwable_slot(item->item_slot())) {
            slot.ui_offset = {0, 0};
            slot.object = nullptr;
            slot.ui_scale = 1;
        } else {
            slot.ui_offset = item->get_ui_base_offset();
            slot.ui_scale = item->get_ui_base_scale();
            slot.object = item->item_object();
        }
        slot.update_ammo(player);
    }
    // Insertion sort (what the file's shell sort is for three slots): equal
    // slot_idx keep the configuration's order.
    for (u32 i = 1; i < count; ++i)
        for (u32 j = i; j > 0 && pred_slots(slots[j], slots[j - 1]); --j)
            std::swap(slots[j], slots[j - 1]);
    // The sort moves whole slots, so an index from before it may now name another weapon. The pick
    // is found again by slot id, and a hidden slot is not considered.
    selected = remembered = -1;
    for (u32 i = 0; i < count; ++i) {
        wpn_slot& slot = slots[i];
        if (!slot.visible)
            continue;
        if (slot.slot_id == active_slot) {
            slot.m_state = wpn_slot::fading_in;
            slot.fade_start = real_now();
            // Full alpha and t hold only until the next update(), which starts this fade from its
            // low end.
            slot.alpha = max_alpha_mark;
            slot.t = 1;
            selected = remembered = s32(i);
        } else {
            slot.alpha = min_alpha_mark;
            slot.t = 0;
        }
    }
}

void cui_weapon::wpn_ribbon::update()
{
    for (u32 i = 0; i < count; ++i)
        slots[i].update();
}

void cui_weapon::wpn_ribbon::update_ammo(const human* player)
{
    inventory* items = cui_weapon::items_of(player);
    for (u32 i = 0; i < count; ++i)
        slots[i].refresh_ammo(items);
}

// Besides returning the centre it writes each visible slot's position and size, which draw()
// relies on, so it has to run before drawing and again after the slots or the screen change.
_vec2<float> cui_weapon::wpn_ribbon::get_center_slot_pos()
{
    const float w = ui_item::client_to_screen_x(slot_size.x), h = ui_item::client_to_screen_y(slot_size.y);
    const _vec2<float> origin = ui_item::client_to_screen(base_position);
    // base_position is the right edge of the row. With origin.x 1000, w 200 and slots_space 10 the
    // centres fall at 900, 690 and 480. A hidden slot takes no room, so the next one moves into
    // its place.
    float x = origin.x - w / 2;
    for (u32 i = 0; i < count; ++i) {
        wpn_slot& slot = slots[i];
        if (!slot.visible)
            continue;
        slot.position = {x, origin.y};
        slot.size = {w, h};
        // The centre is that of index 1 in sorted order. If that slot is absent or hidden, center
        // keeps its previous value.
        if (i == 1)
            center = slot.position;
        x -= slots_space + w;
    }
    return center;
}

// Fades the old pick out and the new one in. It tests neither range nor emptiness, so callers do
// that first.
void cui_weapon::wpn_ribbon::select_index(u32 index)
{
    if (selected >= 0 && slots[selected].chosen()) {
        slots[selected].fade_start = real_now();
        slots[selected].m_state = wpn_slot::fading_out;
    }
    selected = remembered = s32(index);
    // The sound is held back while the owner is not active.
    slots[index].set_state(wpn_slot::selected, owner && !owner->active());
}

void cui_weapon::wpn_ribbon::select_slot(u32 index)
{
    // Turning down the current pick matters: select_index would fade it out and then in again.
    if (index >= count || s32(index) == selected || slots[index].empty)
        return;
    select_index(index);
}

// Moves the pick to the nearest slot that is visible and not empty, going round at the ends.
// Returns the id of the slot to use, or no_slot if the step came too soon or all slots are empty.
u8 cui_weapon::wpn_ribbon::select_slot_dir(int dir, int use_delay)
{
    if (use_delay) {
        const u32 now = real_now();
        // A refused step leaves last_step alone, so a stick held over still steps at a steady
        // pace: with a delay of 200 and a step at 1000, a call at 1150 is refused and one at 1200
        // goes through.
        if (now - last_step < change_ctrl_delay)
            return no_slot;
        last_step = now;
    }
    bool any = false;
    for (u32 i = 0; i < count; ++i)
        any = any || !slots[i].empty;
    // Also covers a count of 0, for which the indexing below would have no slot to read.
    if (!any)
        return no_slot;
    // Index 0 is the rightmost slot, so a nonzero dir moves the pick right on the screen and 0
    // moves it left.
    const s32 step = dir != 0 ? -1 : 1;
    const s32 from = selected >= 0 ? selected : 0;
    s32 at = from;
    // With three slots, from 0 and a nonzero dir, the search visits 2, then 1, and stops on coming
    // back to 0.
    for (u32 visited = 0; visited < count; ++visited) {
        at += step;
        if (at < 0)
            at = s32(count) - 1;
        if (at >= s32(count))
            at = 0;
        if (at == from)
            break;
        if (slots[at].visible && !slots[at].empty) {
            select_index(u32(at));
            return slots[at].slot_id;
        }
    }
    return slots[from].slot_id;
}

void cui_weapon::wpn_ribbon::force_change(u8 slot_id)
{
    const u8 shown = get_active_slot();
    if (shown == slot_id)
        return;
    for (u32 i = 0; i < count; ++i) {
        wpn_slot& slot = slots[i];
        if (slot.slot_id == shown && slot.chosen())
            slot.fade_start = real_now(), slot.m_state = wpn_slot::fading_out;
        if (slot.slot_id == slot_id)
            slot.set_state(wpn_slot::selected, 0);
    }
}

// True while some slot is still fading; it turns false once update() has brought the fades to
// their ends.
bool cui_weapon::wpn_ribbon::change_active() const
{
    for (u32 i = 0; i < count; ++i)
        if (slots[i].shows(wpn_slot::fading_in) || slots[i].shows(wpn_slot::fading_out))
            return true;
    return false;
}

u8 cui_weapon::wpn_ribbon::get_active_slot() const
{
    for (u32 i = 0; i < count; ++i)
        if (slots[i].chosen() && !slots[i].empty)
            return slots[i].slot_id;
    return no_slot;
}

// The pointer names a place in the array, so do not keep it over update_slots, which may sort
// another weapon into that place.
cui_weapon::wpn_slot* cui_weapon::wpn_ribbon::get_active_wpn_slot()
{
    return selected >= 0 && selected < s32(count) ? &slots[selected] : nullptr;
}

void cui_weapon::wpn_ribbon::draw(float opacity, int hints)
{
    if (count == 0)
        return;
    if (urender::font* font = owner->font())
        font->set_sizei(font_size, false);
    const float span = max_slot_scale - min_slot_scale;
    for (u32 i = 0; i < count; ++i) {
        wpn_slot& slot = slots[i];
        if (!slot.visible)
            continue;
        // Turns the slot's scale back into progress: with scales from 0.6 to 1.0, a slot at 0.8
        // has k 0.5. Equal scales would divide by zero, so each slot then counts as fully
        // enlarged.
        float k = std::abs(span) < 0.001f ? 1.0f : (slot.scale - min_slot_scale) / span;
        if (k < 0)
            k = 1;
        const _vec2<float> s{slot.size.x * slot.scale, slot.size.y * slot.scale};
        const u32 white = 0xFFFFFFFF;
        owner->draw_element(el_small_glow, slot.position, s, 1.0f, &white, slot.t);
        // At full opacity the frame goes from 0.5 for a small slot to 1 for an enlarged one.
        owner->draw_element(el_primary_frame, slot.position, s, k * opacity * 0.5f + 0.5f, nullptr, 0);
        slot.draw(k, 0, 0, opacity);
        if (slot.empty)
            owner->draw_element(el_empty_icon, slot.position, s, opacity, nullptr, 0);
        owner->draw_element(el_small_glow2, slot.position, {0.65f * s.x, 0.65f * s.y}, k, nullptr, 0);
    }
    // draw_stick_hint uses g_input without a check, so this condition has to stay in front of it.
    if (hints && g_input && g_input->gamepad_mode())
        draw_stick_hint(opacity);
}

void cui_weapon::wpn_ribbon::draw_stick_hint(float opacity)
{
    const ui_item& hint = g_input->swap_left_right_thumbs() ? stick_icon_right : stick_icon;
    // The smaller ratio keeps the hint from outgrowing either axis: 1920 by 1080 gives 1.875 and
    // about 1.41, and 1.41 is used.
    const float u = std::min(ui_item::screen_width() / 1024.0f, ui_item::screen_height() / 768.0f);
    const float aspect = engine.window().aspect_ratio();
    const float y = ui_item::client_to_screen_y(base_ctrl_pos.y);
    const _vec2<float> hint_size{hint.rect.width * u * (aspect != 0 ? aspect : 1), hint.rect.height * u};
    // The hint follows the middle slot in x and takes only its height from base_ctrl_pos, so
    // center has to be laid out before this.
    draw_at(hint, {center.x, y}, hint_size, opacity);
    const u32 glow = stick_glow_colour;
    owner->draw_element(el_small_glow2, {center.x, y}, {1.5f * hint_size.x, hint_size.y}, 0.5f, &glow, 1.0f);
    const _vec2<float> arrow{selector.rect.width * u, selector.rect.height * u};
    draw_at(selector, {center.x + selector_offset, y}, arrow, opacity);
    // Works on a copy, since toggling the flag in selector itself would flip both arrows from
    // frame to frame and would also reach save().
    ui_item mirrored = selector;
    mirrored.flags = u16(mirrored.flags ^ 1u);
    draw_at(mirrored, {center.x - selector_offset, y}, arrow, opacity);
}
