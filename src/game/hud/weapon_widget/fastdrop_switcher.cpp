// The quick-throw selector ("fastdrop_switcher"): the configured slots, the
// level's choice of one per direction, picks by d-pad code, the steps
// through the slots, the player's placement requests and the cross.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/coloranim.h"
#include "game/hud/hud_fade.h"
#include "game/hud/hud_nested.h"
#include "game/hud/weapon_widget/cui_weapon.h"
#include "game/hud/hud_items.h"
#include "game/items/inventory.h"
#include "game/loading/loading_screen_data.h"
#include "objects/base/human.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/window/window.h"

using namespace hud_items;

namespace {

using switcher = cui_weapon::fastdrop_switcher;

// The d-pad key codes, in direction order 0 up, 1 down, 2 left, 3 right.
constexpr int fd_dpad_up = 257;
// The four codes are consecutive, so a key minus fd_dpad_up is the direction: 259 gives 2, left.
constexpr int fd_dpad_right = 260;
constexpr u32 fd_grey = 0xFFAAAAAA;
constexpr u32 fd_red = 0xFFD61B1A;
// Serves both as the size of the glow behind a slot's icon and as the factor on its opacity.
constexpr float fd_glow_scale = 0.4f;
// A finished or resting colour animation is sampled at a point just short of 1, not at 1 itself.
constexpr float fd_almost_selected = 0.9999f;
constexpr float fd_switched_selected = 0.999f;

// Paired by index with the table in fd_items. A key added, removed or moved here needs the same
// change there, or load and save put items under the wrong names.
const char* const fd_item_keys[] = {"dpad_icon",         "dpad_icon_ps",    "mouse_icon",     "dpad_icon_back",
                                 "dpad_icon_ps_back", "mouse_icon_back", "central_segment", "central_glow",
                                 "segment_ver",       "segment_hor"};

// The index is not checked; callers stay below the size of fd_item_keys.
ui_item* fd_items(switcher& s, u32 index)
{
    ui_item* items[] = {&s.dpad_icon,         &s.dpad_icon_ps,    &s.mouse_icon,      &s.dpad_icon_back,
                        &s.dpad_icon_ps_back, &s.mouse_icon_back, &s.central_segment, &s.central_glow,
                        &s.segment_ver,       &s.segment_hor};
    return items[index];
}

// Replaces the colour's own opacity instead of scaling it. The product is truncated: 0.5 gives
// 127, so 0xFFD61B1A becomes 0x7FD61B1A.
u32 fd_with_alpha(u32 colour, float alpha)
{
    return u32(std::clamp(alpha, 0.0f, 1.0f) * 255.0f) << 24 | (colour & 0x00FFFFFF);
}

// The elapsed share of a fd_blink; a fd_blink of 0 ms is over at once.
float fd_blink(u32 elapsed, u32 duration)
{
    // 2 is past the end for the callers, which test for 1 or more, and a duration of 0 is never
    // divided by.
    return duration == 0 ? 2.0f : float(elapsed) / float(duration);
}

// Reports no failure itself: a broken record leaves the slot partly filled, and load checks
// failed() before it keeps the slot.
void fd_read_slot(u_archive& record, switcher::fast_slot& slot)
{
    slot.slot_idx = record.r_u8(0, "slot_idx");
    slot.slot_id = record.r_u8(0, "slot_id");
    slot.slot_position = record.r_u8(0, "slot_position");
    load_sound(slot.sound, record, "sound");
    load_item(record, "icon", slot.icon);
    slot.text_offset = record.r_vec2f(0, "text_offset");
    slot.icon_offset = record.r_vec2f(0, "icon_offset");
    slot.dlcs.clear();
    auto names = record.r_array(0, "dlcs", "rec_%04d");
    if (!names)
        return;
    // An impossible count is only logged. The loop below still reads what is there and stops at
    // the first name that fails.
    if (!names->count_fits(1))
        rlog("! HUD configuration: a quick-throw slot claims %u level names its data cannot hold", names->count());
    for (auto* name = names->next(); *name; name = names->next()) {
        // Tested before the name is read, so a list of exactly max_level_names entries passes
        // without the message.
        if (slot.dlcs.size() == switcher::max_level_names) {
            rlog("! HUD configuration: a quick-throw slot keeps its first %u level names", switcher::max_level_names);
            break;
        }
        const str_shared level = (*name)->r_str(0, "name");
        if ((*name)->failed())
            break;
        slot.dlcs.push_back(level);
    }
}

bool fd_listed(const switcher::fast_slot& slot, const str_shared& level)
{
    return std::find(slot.dlcs.begin(), slot.dlcs.end(), level) != slot.dlcs.end();
}

} // namespace

// ---- configuration -----------------------------------------------------------------

void switcher::load(u_archive& archive)
{
    for (u32 i = 0; i < std::size(fd_item_keys); ++i)
        load_item(archive, fd_item_keys[i], *fd_items(*this, i));
    position = archive.r_vec2f(0, "position");
    switch_color_anim = read_anim_name(archive, "switch_color_anim");
    switch_blink_time = archive.r_u32(0, "switch_blink_time");
    disabled_color = pack_vec4i_color(archive.r_vec4i(0, "disabled_color"));
    switch_mouse_time = archive.r_u32(0, "switch_mouse_time");
    font_name = archive.r_str(0, "font_name");
    font_size = archive.r_fp32(0, "font_size");
    offset_segment = archive.r_fp32(0, "offset_segment");
    disable_color_anim = read_anim_name(archive, "disable_color_anim");
    disable_blink_time = archive.r_u32(0, "disable_blink_time");
    load_sound(snd_empty, archive, "snd_empty");
    // Real slots refer to configured ones by index, so they are dropped before the configured
    // slots are replaced. The cross then has no slots to draw or pick until on_map chooses them
    // again.
    count = real_count = 0;
    m_current = -1;
    m_lock = 0;
    if (auto records = archive.r_array(0, "slots", "rec_%04d")) {
        if (!records->count_fits(1))
            rlog("! HUD configuration: the quick-throw selector claims %u slots its data cannot hold",
                 records->count());
        for (auto* record = records->next(); *record; record = records->next()) {
            if (count == max_slots) {
                rlog("! HUD configuration: the quick-throw selector keeps its first %u slots", max_slots);
                break;
            }
            // Read into a local first, so that count covers only records that were read
            // completely.
            fast_slot read;
            fd_read_slot(**record, read);
            if ((*record)->failed())
                break;
            slots[count++] = read;
        }
    }
    // Without a renderer or a font name the font stays null, and draw then shows the icons without
    // counts.
    m_font = g_render && font_name.size() ? g_render->create_font(font_name) : nullptr;
}

// Writes the keys that load reads. The level's choice and the running blinks and notices are not
// saved.
void switcher::save(u_archive& archive) const
{
    // The cast only lets the non-const fd_items serve here.
    for (u32 i = 0; i < std::size(fd_item_keys); ++i)
        save_item(archive, fd_item_keys[i], *fd_items(const_cast<switcher&>(*this), i));
    archive.w_vec2f(0, "position", "vec2f", position);
    write_anim_name(archive, "switch_color_anim", switch_color_anim);
    archive.w_u32(0, "switch_blink_time", "u32", switch_blink_time);
    archive.w_vec4i(0, "disabled_color", "vec4i", unpack_vec4i_color(disabled_color));
    archive.w_u32(0, "switch_mouse_time", "u32", switch_mouse_time);
    archive.w_str(0, "font_name", "stringz", font_name);
    archive.w_fp32(0, "font_size", "fp32", font_size);
    archive.w_fp32(0, "offset_segment", "fp32", offset_segment);
    write_anim_name(archive, "disable_color_anim", disable_color_anim);
    archive.w_u32(0, "disable_blink_time", "u32", disable_blink_time);
    save_sound(snd_empty, archive, "snd_empty");
    // The array is announced with count, so the loop has to take exactly that many records from
    // it.
    auto records = archive.w_array(0, "slots", "rec_%04d", count);
    for (u32 i = 0; i < count; ++i) {
        const fast_slot& slot = slots[i];
        u_archive& record = **records->next();
        record.w_u8(0, "slot_idx", "u8", slot.slot_idx);
        record.w_u8(0, "slot_id", "u8", slot.slot_id);
        record.w_u8(0, "slot_position", "u8", slot.slot_position);
        save_sound(slot.sound, record, "sound");
        save_item(record, "icon", slot.icon);
        record.w_vec2f(0, "text_offset", "vec2f", slot.text_offset);
        record.w_vec2f(0, "icon_offset", "vec2f", slot.icon_offset);
        auto names = record.w_array(0, "dlcs", "rec_%04d", u32(slot.dlcs.size()));
        for (const str_shared& name : slot.dlcs)
            (*names->next())->w_str(0, "name", "stringz", name);
    }
}

// ---- the level's slots -------------------------------------------------------------

void switcher::on_map(const str_shared& level)
{
    // Marks of the previous level are cleared first, as the comparison below only ever sets them.
    for (u32 i = 0; i < count; ++i)
        slots[i].hidden = 0;
    // Each pair that shares a direction hides one of its two slots. The earlier slot's level list
    // decides if it has one, then the later slot's; without lists the earlier slot stays. Example:
    // slot 0 has no list and slot 1 lists level X, both at direction 2. In X slot 0 is hidden, in
    // other levels slot 1.
    for (u32 i = 0; i < count; ++i)
        for (u32 j = i + 1; j < count; ++j) {
            fast_slot& a = slots[i];
            fast_slot& b = slots[j];
            if (a.slot_position != b.slot_position)
                continue;
            if (!a.dlcs.empty())
                (fd_listed(a, level) ? b : a).hidden = 1;
            else if (!b.dlcs.empty())
                (fd_listed(b, level) ? a : b).hidden = 1;
            else
                b.hidden = 1;
        }
    // The old selection index would point into the previous list, so it is dropped; update_slots
    // finds it again from the inventory.
    real_count = 0;
    m_current = -1;
    // Cannot overrun real: it has room for as many slots as the configured array.
    for (u32 i = 0; i < count; ++i)
        if (!slots[i].hidden)
            init_real_slot(i, real[real_count++]);
}

// Starts the slot with no items, not selected and with no switch blink. The count and selection
// come with the next update_slots.
void switcher::init_real_slot(u32 index, real_fast_slot& slot) const
{
    slot = real_fast_slot{};
    slot.empty_time = slots[index].empty_time;
    slot.full_time = slots[index].full_time;
    slot.index = index;
    slot.direction = slots[index].slot_position;
    slot.count_text = count_text(0);
}

// Brings the counts and the selection in line with the inventory. Without a player or an inventory
// all counts become 0 and nothing is selected.
void switcher::update_slots(cui_weapon* widget, const human* player)
{
    owner = widget;
    m_current = -1;
    const inventory* items = cui_weapon::items_of(player);
    const u32 quick = items ? items->fast_slot() : no_fastdrop;
    for (u32 i = 0; i < real_count; ++i) {
        real_fast_slot& slot = real[i];
        const inventory_item* item = items ? items->get_item(configured(slot).slot_id, 0) : nullptr;
        const u32 units = item ? item->units() : 0;
        // The text is rebuilt only when the number changes or no text exists yet, not on each
        // call.
        if (units != slot.count || !slot.count_text.size())
            slot.count_text = count_text(units);
        slot.count = units;
        // The inventory's quick slot counts as selected only while it holds items; with the last
        // one gone m_current stays -1.
        slot.selected = quick != no_slot && quick == configured(slot).slot_id && units != 0;
        if (slot.selected)
            m_current = s32(i);
        // A selection taken from the inventory appears at once: running switch blinks and the pick
        // lock are cancelled.
        slot.switch_time = 0;
    }
    m_lock = 0;
}

void switcher::update()
{
    // m_lock holds the time of the last pick, 0 meaning unlocked. The unsigned difference stays
    // right when the clock wraps: 0x10 - 0xFFFFFFF0 is 0x20, 32 ms.
    if (m_lock != 0 && real_now() - m_lock > switch_mouse_time)
        m_lock = 0;
}

// ---- picks -------------------------------------------------------------------------

bool switcher::action(int key, const human* player, int held, int probe)
{
    // While a pick is locked, keys of any code are reported as taken and do nothing.
    if (m_lock != 0)
        return true;
    if (key < fd_dpad_up || key > fd_dpad_right)
        return false;
    // A probe changes nothing and answers by key code alone, even for a direction without a slot.
    if (probe)
        return true;
    const u32 index = get_slot_from_pos(u8(key - fd_dpad_up));
    // A direction without a slot leaves the key to the caller.
    if (index == none)
        return false;
    real_fast_slot& slot = real[index];
    const u32 now = real_now();
    if (slot.count != 0) {
        // Picking the selected slot again takes the key but restarts neither its blink nor its
        // sound.
        if (slot.selected)
            return true;
        // Must come before m_current is set: it acts on the old index, stopping that slot's sound,
        // and then resets it to -1.
        deactivate_current();
        m_current = s32(index);
        activate_slot(index, player);
        m_lock = now;
        return true;
    }
    // A repeat within 100 ms of the last one makes no sound. empty_time is also the start of the
    // empty slot's colour blink, so storing the new time restarts that blink.
    if (held && slot.empty_time != 0 && now - slot.empty_time <= empty_repeat_ms) {
        slot.empty_time = now;
        return true;
    }
    slot.empty_time = now;
    // Stopped first, so that a new press starts the sound from its beginning.
    snd_empty.stop();
    if (snd_empty.definition.get())
        play_interface(snd_empty);
    return true;
}

// The index is one of the real slots. m_current and m_lock are left to the callers, which set them
// around this call.
void switcher::activate_slot(u32 index, const human* player)
{
    if (index >= real_count)
        return;
    real_fast_slot& slot = real[index];
    slot.selected = 1;
    slot.switch_time = real_now();
    fast_slot& source = slots[slot.index];
    // Without an inventory the slot is still marked and blinks, but no quick-throw slot is set.
    if (inventory* items = cui_weapon::items_of(player))
        items->fast_slot(source.slot_id);
    if (source.sound.definition.get() && !source.sound.live())
        play_interface(source.sound);
}

// Leaves the inventory's quick slot as it is; activate_slot overwrites it with the new one. The
// stamped switch_time makes slot_colour play the fade backwards.
void switcher::deactivate_current()
{
    if (m_current < 0 || u32(m_current) >= real_count)
        return;
    real_fast_slot& slot = real[m_current];
    m_current = -1;
    slot.selected = 0;
    slot.switch_time = real_now();
    fast_slot& source = slots[slot.index];
    if (source.sound.live())
        source.sound.stop();
}

// Follows the order of the real array, which placements can change, and not the directions of the
// cross.
void switcher::switch_linear(int forward, const human* player)
{
    if (real_count == 0)
        return;
    const s32 from = m_current >= 0 ? m_current : 0;
    const s32 n = s32(real_count);
    s32 at = from;
    for (s32 step = 0; step < n; ++step) {
        // Adding n - 1 steps back without a negative remainder: with 4 slots, 0 goes to 3
        // backward, and 3 goes to 0 forward. Coming round to the start means no other slot has
        // items.
        at = (at + (forward ? 1 : n - 1)) % n;
        if (at == from)
            return;
        if (real[at].count != 0)
            break;
    }
    if (at == from || real[at].count == 0 || at == m_current)
        return;
    deactivate_current();
    m_current = at;
    activate_slot(u32(at), player);
    // The same lock as after a direct pick: action() acts on no key until update() releases it.
    m_lock = real_now();
}

// The result indexes real, not the configured slots.
u32 switcher::get_slot_from_pos(u8 direction) const
{
    for (u32 i = 0; i < real_count; ++i)
        if (real[i].direction == direction)
            return i;
    return none;
}

// Starts the notice of the matching slot and ends those of the others; an id without a real slot
// ends them all.
void switcher::show_full(u8 slot_id)
{
    const u32 now = real_now();
    for (u32 i = 0; i < real_count; ++i)
        real[i].full_time = configured(real[i]).slot_id == slot_id ? now : never;
}

// The time left, in milliseconds, of the longest blink still running, or 0 if none is. With a
// switch_blink_time of 500 and a switch 200 ms ago the slot has 300 left.
u32 switcher::get_fade_out_time() const
{
    const u32 now = real_now();
    u32 longest = 0;
    for (u32 i = 0; i < real_count; ++i) {
        const real_fast_slot& slot = real[i];
        // A slot with items blinks from its switch, an empty one from its failed pick, each with
        // its own duration. A start of 0 means no blink.
        const u32 start = slot.count != 0 ? slot.switch_time : slot.empty_time;
        const u32 duration = slot.count != 0 ? switch_blink_time : disable_blink_time;
        if (start == 0 || now - start >= duration)
            continue;
        longest = std::max(longest, duration - (now - start));
    }
    return longest;
}

// The pointer goes into the real array, where on_map and apply_placement replace entries, so it
// should not be kept across them.
const switcher::real_fast_slot* switcher::real_of(u8 slot_id) const
{
    for (u32 i = 0; i < real_count; ++i)
        if (configured(real[i]).slot_id == slot_id)
            return &real[i];
    return nullptr;
}

void switcher::apply_placement(u8& direction, u8& slot_id)
{
    if (direction == no_slot || slot_id == no_slot)
        return;
    // Searches the configured slots, including those hidden in this level, so a placement can
    // bring one of them onto the cross.
    u32 source = none;
    for (u32 i = 0; i < count && source == none; ++i)
        if (slots[i].slot_id == slot_id)
            source = i;
    if (source == none)
        return;
    // A direction without a real slot removes nothing: the new slot is
    // appended.
    const u32 taken = get_slot_from_pos(direction);
    // The last real slot fills the gap, so a selection on it has to follow. With 4 slots, taken 1
    // and m_current 3, slot 3 moves to index 1 and m_current becomes 1. If the replaced slot was
    // itself selected, nothing is selected afterwards.
    if (taken != none) {
        if (m_current == s32(taken))
            m_current = -1;
        else if (m_current == s32(real_count - 1))
            m_current = s32(taken);
        real[taken] = real[--real_count];
    }
    // Reached with a full list only if the direction was free, since a replaced slot has just made
    // room.
    if (real_count == max_slots) {
        rlog("! quick-throw selector: no room for slot %u at direction %u", slot_id, direction);
    } else {
        init_real_slot(source, real[real_count]);
        // init_real_slot sets the configured direction, so the requested one is written after it.
        real[real_count++].direction = direction;
    }
    // Clears the caller's two bytes, even when there was no room, so that the request is not
    // repeated and logged on each closed draw.
    direction = slot_id = no_slot;
}

// ---- drawing -----------------------------------------------------------------------

ui_corners switcher::draw_element(const _vec2<float>& pos, float scale, const ui_item& item, float alpha, bool draw,
                                  const u32* colour) const
{
    return draw_centred(pos, scale, item, alpha, draw, colour);
}

// Has a side effect despite being const: when a blink has run out it clears the slot's start time,
// and the next frame uses the resting colour.
u32 switcher::slot_colour(real_fast_slot& slot, float alpha, bool map, u32 now) const
{
    // The square makes the slots fade behind the rest of the cross: at alpha 0.5 they have 0.25.
    const float a2 = alpha * alpha;
    if (slot.count == 0) {
        if (slot.empty_time == 0)
            return fd_with_alpha(map ? fd_grey : disabled_color, a2);
        float p = fd_blink(now - slot.empty_time, disable_blink_time);
        if (p >= 1) {
            slot.empty_time = 0;
            p = fd_almost_selected;
        }
        // During a blink the animation tints the disabled colour, also under the map pop-up; grey
        // replaces only the resting colours.
        return fd_with_alpha(multiply_colour(disabled_color, anim_colour(disable_color_anim, p)), a2);
    }
    if (slot.switch_time == 0) {
        if (map)
            return fd_with_alpha(fd_grey, a2);
        return fd_with_alpha(anim_colour(switch_color_anim, slot.selected ? fd_almost_selected : 0), a2);
    }
    // The share runs from 0 to 1 for a newly selected slot and is mirrored for one being left: 100
    // ms into 400 ms gives 0.25 and 0.75.
    float p = fd_blink(now - slot.switch_time, switch_blink_time);
    if (p >= 1) {
        slot.switch_time = 0;
        p = slot.selected ? fd_switched_selected : 0;
    } else if (!slot.selected) {
        p = std::clamp(1 - p, 0.0f, 1.0f);
    }
    return fd_with_alpha(anim_colour(switch_color_anim, p), a2);
}

// The compact form belongs to the closed mode: no centre, no segments, only slots with a running
// "full" notice.
void switcher::draw(float alpha, int compact)
{
    if (!owner)
        return;
    const bool map = owner->map_popup_shown();
    const bool pad = g_input && g_input->gamepad_mode();
    // Set once for all counts, as only the colour differs between slots.
    if (m_font) {
        m_font->set_sizei(font_size, false);
        m_font->set_h_alignment(urender::h_left);
        m_font->set_v_alignment(urender::v_bottom);
    }
    const _vec2<float> p = ui_item::client_to_screen(position);
    if (!compact)
        (void)draw_element(p, 1, central_glow, alpha, true);
    // In compact mode the segment is not drawn, but its rectangle is still needed: the slots are
    // anchored to its edges.
    const ui_corners r = draw_element(p, 1, central_segment, alpha, !compact);
    if (!compact) {
        const u32 centre = map ? fd_grey : mouse_icon.color;
        (void)draw_element(p, 1, pad ? dpad_icon_back : mouse_icon_back, alpha, true);
        (void)draw_element(p, 1, pad ? dpad_icon : mouse_icon, alpha, true, &centre);
    }
    const float u = std::min(ui_item::screen_width() / 1024.0f, ui_item::screen_height() / 768.0f);
    const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
    const u32 now = real_now();
    for (u32 i = 0; i < real_count; ++i) {
        real_fast_slot& slot = real[i];
        const fast_slot& source = slots[slot.index];
        // The initial values are those of direction 0, up. Down and left reuse the segments of up
        // and right, mirrored by the flip bits.
        _vec2<float> anchor{cx, r.y0}, offset{0, -offset_segment};
        const ui_item* segment = &segment_ver;
        u8 flip = 0;
        switch (slot.direction) {
        case 1: anchor = {cx, r.y1}, offset = {0, offset_segment}, flip = 2; break;
        case 2: anchor = {r.x0, cy}, offset = {-offset_segment, 0}, segment = &segment_hor, flip = 1; break;
        case 3: anchor = {r.x1, cy}, offset = {offset_segment, 0}, segment = &segment_hor; break;
        default: break;
        }
        float opacity = alpha;
        if (!compact && slot.selected) {
            // Mirrored in a copy, because the configured segment is shared by two directions and
            // is also what save writes.
            ui_item mirrored = *segment;
            mirrored.flags = u16((mirrored.flags & ~ui_item::flag_flip_mask) | flip);
            (void)draw_element({p.x + u * offset.x, p.y + u * offset.y}, 1, mirrored, alpha, true);
        }
        if (compact) {
            if (slot.full_time == never)
                continue;
            // active_alpha may change the start it is given, so it works on a copy; only the end
            // of the notice is written back to the slot.
            u32 start = slot.full_time;
            opacity = owner->active_alpha(start, owner->active_short_life_time);
            if (start == never) {
                slot.full_time = never;
                continue;
            }
        }
        const _vec2<float> at{anchor.x + source.icon_offset.x, anchor.y + source.icon_offset.y};
        (void)draw_element(at, fd_glow_scale, central_glow, fd_glow_scale * opacity, true);
        // The opacity is already in the colour, which is why the icon itself is drawn at 1.0.
        const u32 colour = compact ? fd_with_alpha(map ? fd_grey : fd_red, opacity) : slot_colour(slot, alpha, map, now);
        (void)draw_element(at, 1, source.icon, 1.0f, true, &colour);
        // The same visibility limit as in cui_weapon::draw_text, which is not used here because
        // the selector has a font of its own.
        if (m_font && (colour >> 24) >= 3) {
            m_font->set_color(colour);
            m_font->out(anchor.x + source.text_offset.x, anchor.y + source.text_offset.y, "%s",
                        slot.count_text.c_str());
        }
    }
    if (m_font)
        m_font->render(urender::font::rm_normal, 0);
}
