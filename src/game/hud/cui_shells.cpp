// The pick-up counters: merged within their first 100 ms, five at most,
// stacked upwards from the weapon widget's active-weapon pop-up.

#include "game/hud/cui_shells.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "game/hud/hud_nested.h"
#include "game/hud/hud_widgets.h"
#include "game/hud/hud_items.h"
#include "objects/base/cplayer.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

namespace {

// Every slot time comes from this one clock, so that starts, lifetimes and fades can be compared
// with each other.
u32 shells_now()
{
    return engine.timing().engine_time();
}

// Whether game time `a` lies after `b` (unsigned 32-bit comparison).
bool shells_after(u32 a, u32 b)
{
    // The signed difference keeps the order right when the clock wraps: a = 5 and b = 0xFFFFFFFB
    // differ by 10, so a counts as later. This holds while the two times lie less than 2^31 ms
    // apart; equal times give false.
    return s32(a - b) > 0;
}

// Also false without a level, without a player object or when that object is not a cplayer, so
// show() then counts pick-ups as usual.
bool shells_ranger_mode()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    const cplayer* player = object ? object->dcast_cplayer() : nullptr;
    return player && player->ranger_difficulty();
}

// The icon placed as a pixel rectangle, x its left edge, y its centre;
// its flip and force-ready bits kept.
constexpr u16 shells_icon_placement = 2 << ui_item::flag_v_alignment_shift | 3 << ui_item::flag_fit_shift;

} // namespace

// The weapon pointer is set here because operator= leaves it alone: an object assigned to keeps
// its own widget.
cui_shells::cui_shells(const cui_shells& other) : m_weapon(other.m_weapon)
{
    *this = other;
}

cui_shells& cui_shells::operator=(const cui_shells& other)
{
    if (this == &other)
        return *this;
    frame = other.frame;
    slot_size = other.slot_size;
    font_color = other.font_color;
    font_name = other.font_name;
    slot_life_time = other.slot_life_time;
    slot_fadeout = other.slot_fadeout;
    plus = other.plus;
    m_plus_shown = other.m_plus_shown;
    m_font = other.m_font;
    // The slots pass through a local array so that the two objects' locks are never held together.
    // Entries from n on keep their old contents, but m_count puts them out of reach.
    item_slot copied[max_slots];
    const u32 n = other.slots(copied);
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    std::copy(copied, copied + n, m_slots);
    m_count = u16(n);
    return *this;
}

void cui_shells::load(u_archive& archive)
{
    hud_items::load_item(archive, "frame", frame);
    slot_size = archive.r_vec2f(0, "slot_size");
    font_color = pack_vec4i_color(archive.r_vec4i(0, "font_color"));
    font_name = archive.r_str(0, "font_name");
    slot_life_time = archive.r_u32(0, "slot_life_time");
    slot_fadeout = archive.r_u32(0, "slot_fadeout");
    plus = str_shared("+");
    m_plus_shown = hud_items::display_text(plus.c_str());
    // Without a renderer or a font name the font is null, and slots are drawn as frame and icon
    // without text.
    m_font = g_render && font_name.size() ? g_render->create_font(font_name) : nullptr;
}

void cui_shells::save(u_archive& archive) const
{
    hud_items::save_item(archive, "frame", frame);
    archive.w_vec2f(0, "slot_size", "vec2f", slot_size);
    archive.w_vec4i(0, "font_color", "vec4i", unpack_vec4i_color(font_color));
    archive.w_str(0, "font_name", "stringz", font_name);
    archive.w_u32(0, "slot_life_time", "u32", slot_life_time);
    archive.w_u32(0, "slot_fadeout", "u32", slot_fadeout);
}

void cui_shells::show(const inventory_item* item, u32 count)
{
    if (!item || count == 0 || shells_ranger_mode())
        return;
    const u32 type = item->ui_type();
    const u32 now = shells_now();
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    for (u32 i = 0; i < m_count; ++i) {
        item_slot& slot = m_slots[i];
        // A start still ahead of now means the slot is hidden and can take the pick-up in. After a
        // first pick-up at 1000 the start is 1100: one at 1099 merges, one at 1100 opens a new
        // slot. Merging leaves start unchanged, so a run of pick-ups cannot keep a slot hidden.
        if (slot.item_type == type && shells_after(slot.start, now)) {
            slot.count += count;
            slot.count_text = hud_items::count_text(slot.count);
            return;
        }
    }
    // A full list gives up its last entry, the oldest, before the shift. At most entries 0 to 3
    // then move to 1 to 4, which stays inside the array; the move runs backward because source and
    // target overlap.
    if (m_count == max_slots)
        --m_count;
    std::move_backward(m_slots, m_slots + m_count, m_slots + m_count + 1);
    ++m_count;
    item_slot& fresh = m_slots[0];
    fresh = item_slot{};
    if (const ui_item* icon = item->get_icon()) {
        fresh.icon = *icon;
        fresh.icon.flags = u16((fresh.icon.flags & ~hud_items::placement_bits) | shells_icon_placement);
    }
    fresh.count = count;
    fresh.count_text = hud_items::count_text(count);
    fresh.item_type = type;
    fresh.start = now + merge_ms;
}

void cui_shells::update()
{
    if (m_count == 0)
        return;
    const u32 now = shells_now();
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    // The newest slot stays: once faded it draws nothing and goes when
    // newer slots push it out.
    while (m_count > 1) {
        // New slots enter at index 0, so the last one is the oldest and the loop can stop at the
        // first that has not expired. With start 1100, life 3000 and fade-out 500 a slot goes from
        // 4601 on.
        const item_slot& oldest = m_slots[m_count - 1];
        if (!shells_after(now, oldest.start + slot_life_time + slot_fadeout))
            break;
        m_slots[--m_count] = item_slot{};
    }
}

void cui_shells::hide_all()
{
    if (m_count == 0)
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    for (u32 i = 0; i < m_count; ++i)
        m_slots[i] = item_slot{};
    m_count = 0;
}

u32 cui_shells::slots(item_slot (&out)[max_slots]) const
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    std::copy(m_slots, m_slots + m_count, out);
    return m_count;
}

float cui_shells::slot_alpha(const item_slot& slot, u32 now) const
{
    // The difference is unsigned, so a slot that has not started would give a huge value; draw()
    // skips those first. With life 3000 and fade-out 500, 3125 ms after the start gives 1 - 125 /
    // 500 = 0.75.
    const u32 shown = now - slot.start;
    if (shown < slot_life_time)
        return 1;
    if (slot_fadeout == 0)
        return 0;
    return std::clamp(1.0f - float(shown - slot_life_time) / float(slot_fadeout), 0.0f, 1.0f);
}

void cui_shells::draw()
{
    if (!m_weapon || m_weapon->active() || m_count == 0)
        return;
    item_slot copied[max_slots];
    const u32 n = slots(copied);
    const u32 now = shells_now();
    // Worked out on each draw, so the frame follows the current screen scale; the size loaded with
    // the frame is overwritten.
    frame.rect.width = slot_size.x * ui_item::get_scalex(0);
    frame.rect.height = slot_size.y * ui_item::get_scaley(0);
    if (m_font) {
        m_font->set_v_alignment(urender::v_center);
        m_font->set_sizep(slot_size.y * 0.7f, false);
    }
    const float x0 = 1024 - m_weapon->active_right_screen_border - slot_size.x;
    float y = m_weapon->active_wpn_v_pos;
    const cui_popup_gpad_menu* menu = m_weapon->popup();
    // The slots fade out as the weapon pop-up fades in: at a pop-up opacity of 0.25 they are drawn
    // at 0.75 of their own.
    const float dim = 1 - (menu ? menu->current_alpha() : 0.0f);
    for (u32 i = 0; i < n; ++i) {
        const item_slot& slot = copied[i];
        // A hidden slot is skipped before y moves, so it leaves no gap. With a start position of
        // 700, a border of 10 and a height of 40, the first two visible slots lie at 650 and 600.
        if (shells_after(slot.start, now))
            continue;
        y -= m_weapon->active_border + slot_size.y;
        draw_slot(slot, x0, y, dim * slot_alpha(slot, now));
    }
    if (m_font)
        m_font->render(urender::font::rm_normal, 0);
}

void cui_shells::draw_slot(const item_slot& slot, float x0, float y, float alpha)
{
    ui_item placed = frame;
    placed.rect.x = ui_item::client_to_screen_x(x0);
    placed.rect.y = ui_item::client_to_screen_y(y);
    placed.flags = u16((placed.flags & ~hud_items::placement_bits) | hud_items::corner_pixels);
    placed.draw(alpha * 0.5f, nullptr, -1.0f);
    ui_item icon = slot.icon;
    // Fits the picture to 80% of the slot's height: a height of 50 in a slot of 40 gives 0.64
    // before the screen scale. A picture without height gets scale 0 instead of a division by
    // zero.
    const float scale_y = icon.rect.height > 0 ? slot_size.y / icon.rect.height * 0.8f * ui_item::get_scaley(0) : 0;
    const float aspect = engine.window().aspect_ratio();
    icon.icon_scale = {(aspect != 0 ? aspect : 1) * scale_y, scale_y};
    icon.rect.x = ui_item::client_to_screen_x(x0 + 0.1f * slot_size.x);
    icon.rect.y = ui_item::client_to_screen_y(y + 0.5f * slot_size.y);
    icon.draw(alpha, nullptr, -1.0f, &font_color);
    if (!m_font)
        return;
    // The slot's opacity replaces the alpha byte of font_color: 0.5 becomes 127, or 0x7F. It must
    // stay within 0 to 1 to fit the byte.
    m_font->set_color(u32(alpha * 255.0f) << 24 | (font_color & 0x00FFFFFF));
    const float ty = ui_item::client_to_screen_y(y + 0.5f * slot_size.y);
    m_font->set_h_alignment(urender::h_center);
    m_font->out(ui_item::client_to_screen_x(x0 + 0.45f * slot_size.x), ty, "%s", m_plus_shown.c_str());
    m_font->set_h_alignment(urender::h_right);
    m_font->out(ui_item::client_to_screen_x(x0 + 0.9f * slot_size.x), ty, "%s", slot.count_text.c_str());
}
