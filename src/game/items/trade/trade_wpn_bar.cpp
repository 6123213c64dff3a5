// trade_wpn_bar: the layout record, activation, the update with the
// dialog protocol, selection and the window of five, keys, the mouse, the
// description and the weapon price (the drawing is in
// trade_wpn_bar_draw.cpp).

#include "game/items/trade/trade_wpn_bar.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "game/cgame/cgame.h"
#include "game/hud/hud_items.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_local.h"
#include "game/items/trade/weapon_attach_codes.h"
#include "game/player/player_static_params.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/attachments/weapon_item_params.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/itrigger_trade.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

// How long press_arrow keeps a scroll arrow lit, in real milliseconds; the console variable below
// can change it while the game runs.
s32 g_scroll_blink = 100;

namespace {

using hud_items::load_item;
using hud_items::save_item;
using trade_local::key_text;
using trade_local::truncated;

uconsole::cmd_integer s_scroll_blink("d_scroll_blink", uconsole::command::flag_enabled, &g_scroll_blink, 0,
                                     2147483647);

// A missing section leaves the label as it was.
void load_label(u_archive& archive, const char* name, umainmenu::ui_label& label)
{
    if (u_archive_ptr section = archive.do_r_section(0, name))
        label.load(*section);
}

void save_label(u_archive& archive, const char* name, const umainmenu::ui_label& label)
{
    if (u_archive_ptr section = archive.do_w_section(0, name, "section"))
        label.save(*section);
}

// The HUD cursor in pixels, with k the screen's scale. Without a HUD it returns a point so far off
// that no arrow on the screen can contain it.
_vec2<float> hud_cursor_pixels(const _vec2<float>& k)
{
    if (!g_game || !g_game->hud)
        return {-1e30f, -1e30f};
    const _vec2<float> cursor = g_game->hud->get_cursor_pos_i();
    return {cursor.x * k.x, cursor.y * k.y};
}

} // namespace

// ---- the record --------------------------------------------------------------------------------

trade_wpn_bar::trade_wpn_bar()
{
    // The template slot gets its owner once here; the slots of the row get theirs again on each
    // activate that finds any.
    base_slot.set_owner(this);
}

trade_wpn_bar::~trade_wpn_bar() = default;

_vec2<float> trade_wpn_bar::screen_scales()
{
    return screen ? screen->scale() : _vec2<float>{1, 1};
}

bool trade_wpn_bar::slot_scroll::is_mouse_on(trade_base* on_screen) const
{
    // A hidden arrow never counts as hit, even with the cursor over its place.
    return state != arrow_hidden && contains(hud_cursor_pixels(on_screen ? on_screen->scale() : _vec2<float>{1, 1}));
}

void trade_wpn_bar::load(u_archive& archive)
{
    base_pos = archive.r_vec2f(0, "base_pos");
    base_slot_size = archive.r_vec2f(0, "base_slot_size");
    max_slot_scale = archive.r_fp32(0, "max_slot_scale");
    min_slot_scale = archive.r_fp32(0, "min_slot_scale");
    slots_space = archive.r_fp32(0, "slots_space");
    load_item(archive, "wpn_slot_frame", wpn_slot_frame);
    slot_cost_font = archive.r_str(0, "slot_cost_font");
    slot_cost_size = archive.r_fp32(0, "slot_cost_size");
    bool logged = false;
    slot_cost_color = read_trade_color(archive, "slot_cost_color", "trade bar", logged);
    slot_cost_color_inact = read_trade_color(archive, "slot_cost_color_inact", "trade bar", logged);
    slot_cost_pos = archive.r_vec2f(0, "slot_cost_pos");
    slot_caption_pos = archive.r_vec2f(0, "slot_caption_pos");
    slot_icon_offset = archive.r_vec2f(0, "slot_icon_offset");
    if (u_archive_ptr section = archive.do_r_section(0, "base_slot_data"))
        base_slot.load(*section);
    load_label(archive, "description_label", description_label);
    load_label(archive, "description_label_c", description_label_c);
    load_label(archive, "description_name", description_name);
    add_info = archive.r_bool(0, "has_add_info") ? 1 : 0;
    special_alignment = archive.r_bool(0, "special_alignment") ? 1 : 0;
    unselected_wpn_color = read_trade_color(archive, "unselected_wpn_color", "trade bar", logged);
    unselected_att_color = read_trade_color(archive, "unselected_att_color", "trade bar", logged);
    unselected_back_alpha = archive.r_fp32(0, "unselected_back_alpha");
    selected_wpn_color = read_trade_color(archive, "selected_wpn_color", "trade bar", logged);
    selected_att_color = read_trade_color(archive, "selected_att_color", "trade bar", logged);
    selected_back_alpha = archive.r_fp32(0, "selected_back_alpha");
    load_item(archive, "scroll_arrow", scroll_arrow_item);
    load_item(archive, "scroll_back", scroll_back);
    load_item(archive, "scroll_glow", scroll_glow);
    load_item(archive, "empty_icon", empty_icon);

    // From here on the run-time state is reset, not read: no selection (-1), no open child, no
    // item. The slots themselves are not touched.
    show_add_info = 0;
    // Without a renderer or with an empty font name the font is null.
    cost_font = g_render && slot_cost_font.size() ? g_render->create_font(slot_cost_font) : nullptr;
    current = -1;
    child_bar = nullptr;
    item = nullptr;
    dialog_value2 = 0;
}

void trade_wpn_bar::save(u_archive& archive) const
{
    // Writes the layout under the names load reads, so a name changed in one must change in the
    // other. The slots, the selection and the window position are not written.
    archive.w_vec2f(0, "base_pos", "vec2f", base_pos);
    archive.w_vec2f(0, "base_slot_size", "vec2f", base_slot_size);
    archive.w_fp32(0, "max_slot_scale", "fp32", max_slot_scale);
    archive.w_fp32(0, "min_slot_scale", "fp32", min_slot_scale);
    archive.w_fp32(0, "slots_space", "fp32", slots_space);
    save_item(archive, "wpn_slot_frame", wpn_slot_frame);
    archive.w_str(0, "slot_cost_font", "stringz", slot_cost_font);
    archive.w_fp32(0, "slot_cost_size", "fp32", slot_cost_size);
    write_trade_color(archive, "slot_cost_color", slot_cost_color);
    write_trade_color(archive, "slot_cost_color_inact", slot_cost_color_inact);
    archive.w_vec2f(0, "slot_cost_pos", "vec2f", slot_cost_pos);
    archive.w_vec2f(0, "slot_caption_pos", "vec2f", slot_caption_pos);
    archive.w_vec2f(0, "slot_icon_offset", "vec2f", slot_icon_offset);
    if (u_archive_ptr section = archive.do_w_section(0, "base_slot_data", "section"))
        base_slot.save(*section);
    save_label(archive, "description_label", description_label);
    save_label(archive, "description_label_c", description_label_c);
    save_label(archive, "description_name", description_name);
    archive.w_bool(0, "has_add_info", "bool", add_info != 0);
    archive.w_bool(0, "special_alignment", "bool", special_alignment != 0);
    write_trade_color(archive, "unselected_wpn_color", unselected_wpn_color);
    write_trade_color(archive, "unselected_att_color", unselected_att_color);
    archive.w_fp32(0, "unselected_back_alpha", "fp32", unselected_back_alpha);
    write_trade_color(archive, "selected_wpn_color", selected_wpn_color);
    write_trade_color(archive, "selected_att_color", selected_att_color);
    archive.w_fp32(0, "selected_back_alpha", "fp32", selected_back_alpha);
    save_item(archive, "scroll_arrow", scroll_arrow_item);
    save_item(archive, "scroll_back", scroll_back);
    save_item(archive, "scroll_glow", scroll_glow);
    save_item(archive, "empty_icon", empty_icon);
}

// ---- opening, closing, the update --------------------------------------------------------------

void trade_wpn_bar::activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item* for_item, u8)
{
    // A null screen or parent keeps the one set before, so a bar can be reopened without naming
    // them again.
    if (on_screen)
        screen = on_screen;
    if (parent)
        parent_bar = parent;
    item = for_item;
    dialog = nullptr;
    dialog_state = 0;
    // The slots must be filled before this call. With none, the selection, the window and the
    // arrows keep their old values, and selected_slot's range check covers a stale index.
    if (slots.empty())
        return;
    const trade_base::blink blink = screen ? screen->blink_params() : trade_base::blink{};
    for (trade_wpn_slot& slot : slots) {
        slot.set_owner(this);
        slot.draw_params(min_slot_scale, max_slot_scale, 0xFFFFFFFF);
        slot.blink_anim = blink.animation;
        slot.blink_color = blink.color;
        slot.blink_time = blink.time;
        slot.blink_start = -1;
    }
    // The first filled slot is selected: with slots 0 and 1 empty it is slot 2. If every slot is
    // empty, slot 0 is taken.
    u32 first = 0;
    while (first < slots.size() && slots[first].empty)
        ++first;
    // Clearing the index first keeps select_slot from deactivating whatever slot an earlier
    // opening had selected.
    current = -1;
    select_slot(first < slots.size() ? first : 0);
    // The window starts at the left and is then scrolled just far enough: with eight slots and
    // slot 6 the first filled one, slots 2 to 6 are shown.
    first_visible = 0;
    update_visible_offset();
    show_add_info = 1;
    tell_trigger(no_select_on_activate != 0);
}

void trade_wpn_bar::deactivate()
{
    if (!active)
        return;
    active = 0;
    // The child closes its own child in the same way, so a whole chain of open bars goes down. A
    // bar that is already inactive does nothing, so a second call is harmless.
    if (child_bar) {
        child_bar->deactivate();
        child_bar = nullptr;
    }
}

void trade_wpn_bar::update()
{
    if (!active)
        return;
    for (trade_wpn_slot& slot : slots)
        slot.update();
    // Runs after the slots, so a dialog request raised during their update is handled in the same
    // call.
    update_dialog();
}

void trade_wpn_bar::update_dialog()
{
    if (!dialog)
        return;
    // The state is a small request flag: 1 asks for the dialog to be opened, 2 for it to be
    // closed, and 0 lets an open one run. Opening returns the state to 0, so the dialog's first
    // update comes on the next call.
    switch (dialog_state) {
    case 0:
        dialog->update();
        break;
    case 2:
        dialog->deactivate();
        dialog = nullptr;
        dialog_state = 0;
        break;
    case 1: {
        const trade_wpn_slot* slot = selected_slot();
        // With no selection or an empty slot the dialog is opened with a blank name.
        const locale name = slot && !slot->empty ? slot->caption : locale{};
        dialog->activate(dialog_value, name, {}, dialog_value2, {}, this);
        dialog_state = 0;
        break;
    }
    default:
        break;
    }
}

void trade_wpn_bar::handle_dialog(u8 answer)
{
    // Only records that an answer came. The dialog reports to this handler, so closing it here
    // would deactivate it from inside its own call; update_dialog does it on its next run.
    if (answer == answer_confirm || answer == answer_cancel)
        dialog_state = 2;
}

// ---- selection and the window ------------------------------------------------------------------

trade_wpn_slot* trade_wpn_bar::selected_slot()
{
    // Null both for no selection (-1) and for an index beyond the row, which can be left over when
    // the row has become shorter.
    return current >= 0 && u32(current) < slots.size() ? &slots[u32(current)] : nullptr;
}

void trade_wpn_bar::select_slot(u32 i)
{
    // The old slot has to be deactivated before current changes, because selected_slot looks it up
    // through current. The index is not checked: one out of range leaves no slot selected.
    if (trade_wpn_slot* old = selected_slot())
        old->deactivate();
    current = s32(i);
    if (trade_wpn_slot* now = selected_slot())
        now->activate();
}

void trade_wpn_bar::tell_trigger(bool skip)
{
    vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr;
    // The trigger is told the index in the row, not the place in the window. Callers choose the
    // flag: change_slot passes no_select_on_change, while opening, paging and hovering pass
    // no_select_on_activate.
    if (!skip && trigger && current >= 0)
        trigger->select_object(u32(current));
}

void trade_wpn_bar::update_visible_offset()
{
    // Scrolls by the least that brings the selection into view. With eight slots and the window at
    // 0, selecting slot 5 gives min(5 - 4, 8 - 5) = 1, so slots 1 to 5 are shown. Selecting a slot
    // left of the window makes it the first one.
    if (current >= 0) {
        const u32 at = u32(current), count = slots.size();
        if (at < first_visible)
            first_visible = at;
        if (at >= first_visible + window) {
            const u32 last_first = count > window ? count - window : 0;
            first_visible = std::min(at - (window - 1), last_first);
        }
    }
    set_arrows();
}

void trade_wpn_bar::set_arrows()
{
    slot_scroll& right = arrows[arrow_right];
    // An arrow is shown only while slots remain on its side: with eight slots and the window at 3,
    // 3 + 5 < 8 is false and the right arrow goes. A pointed or pressed arrow keeps its state as
    // long as there is more to scroll to.
    if (first_visible + window < slots.size()) {
        if (right.state == arrow_hidden)
            right.state = arrow_shown;
    } else {
        right.state = arrow_hidden;
    }
    slot_scroll& left = arrows[arrow_left];
    if (first_visible != 0) {
        if (left.state == arrow_hidden)
            left.state = arrow_shown;
    } else {
        left.state = arrow_hidden;
    }
}

void trade_wpn_bar::change_slot(bool right)
{
    // This hook runs even when the selection turns out not to move; on_slot_changed runs only
    // after a real change.
    on_slot_will_be_changed();
    const s32 count = s32(slots.size());
    s32 n = right ? current + 1 : current - 1;
    // The index is clamped at both ends and does not wrap: a step right from slot 7 of 8 stays at
    // 7 and returns. With an empty row, count - 1 is -1, which the n < 0 test below catches.
    // Without a selection, a step either way picks slot 0.
    if (n < 0)
        n = 0;
    if (n >= count)
        n = count - 1;
    if (n == current || n < 0)
        return;
    select_slot(u32(n));
    on_slot_changed();
    update_visible_offset();
    tell_trigger(no_select_on_change != 0);
}

// ---- keys --------------------------------------------------------------------------------------

void trade_wpn_bar::press_arrow(scroll_arrow a)
{
    arrows[a].state = arrow_pressed;
    arrows[a].blink_until = s32(engine.timing().real_ms() + u32(g_scroll_blink));
}

void trade_wpn_bar::step(scroll_arrow a)
{
    const slot_scroll& arrow = arrows[a];
    // The arrow lights up only when the step will scroll the window. With the window at 2, that is
    // a step right from slot 6 or left from slot 2. It must be worked out before change_slot,
    // which moves both values.
    const bool at_edge = a == arrow_left ? current == s32(first_visible) : current == s32(first_visible + window - 1);
    if ((arrow.state == arrow_shown || arrow.state == arrow_pointed) && at_edge)
        press_arrow(a);
    change_slot(a == arrow_right);
}

void trade_wpn_bar::toggle_details()
{
    show_add_info = show_add_info ? 0 : 1;
    if (show_add_info)
        if (const trade_wpn_slot* slot = selected_slot())
            update_description(false, false, slot->entity);
}

bool trade_wpn_bar::pass_to_slot(int action, int key, int extra)
{
    // The customisation half of the rule (a weapon of the first slots with
    // a customisable group) comes with the customisation bars.
    vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr;
    trade_wpn_slot* slot = selected_slot();
    // With no slot selected, no trigger or nothing on offer, the key is reported as taken although
    // nobody receives it, so the caller does not act on it.
    if (!slot || !trigger || trigger->get_objects_count() == 0)
        return true;
    return slot->r_on_key_press(action, key, extra);
}

bool trade_wpn_bar::mouse0_press(int action, int key, int extra)
{
    // Arrows go before slots. The pointed state comes from the last mouse move, so the cursor is
    // tested again here. The press only lights the arrow; the step follows in r_on_key_release.
    for (scroll_arrow a : {arrow_left, arrow_right})
        if (arrows[a].state == arrow_pointed && arrows[a].is_mouse_on(screen)) {
            press_arrow(a);
            return true;
        }
    trade_wpn_slot* slot = selected_slot();
    // A click reaches only the selected slot; other slots are selected by pointing at them.
    // Anywhere else the click is returned as not taken.
    if (!slot || !slot->mouse_on_slot())
        return false;
    return pass_to_slot(action, key, extra);
}

bool trade_wpn_bar::r_on_key_press(int action, int key, int extra)
{
    // Fixed keys are matched before actions, so they keep their role here whatever action they are
    // bound to. Some are passed on under another action: E and Return arrive at the slot as
    // action_use.
    switch (key) {
    case key_q:
    case key_pad_y:
        if (!add_info)
            return pass_to_slot(action_medkit, key, extra);
        toggle_details();
        return true;
    case key_e:
    case key_return:
        return pass_to_slot(action_use, key, extra);
    case key_pad_down:
        return pass_to_slot(action_wpn_4, key, extra);
    case key_left:
    case key_pad_left:
        step(arrow_left);
        return true;
    case key_right:
    case key_pad_right:
        step(arrow_right);
        return true;
    case key_mouse0:
        return mouse0_press(action, key, extra);
    default:
        break;
    }
    // Actions catch the same steps and the details toggle on keys the player has bound to them.
    // Whatever remains goes to the slot unchanged.
    switch (action) {
    case action_lstrafe:
        step(arrow_left);
        return true;
    case action_rstrafe:
        step(arrow_right);
        return true;
    case action_medkit:
        if (!add_info)
            return pass_to_slot(action_medkit, key, extra);
        toggle_details();
        return true;
    default:
        return pass_to_slot(action, key, extra);
    }
}

bool trade_wpn_bar::r_on_key_release(int action, int key, int extra)
{
    if (key == key_mouse0)
        for (scroll_arrow a : {arrow_right, arrow_left}) {
            slot_scroll& arrow = arrows[a];
            if (arrow.state != arrow_pointed && arrow.state != arrow_pressed)
                continue;
            // The arrow's state is set before change_slot, because that step may reach the end of
            // the row and hide the arrow; setting it afterwards would show it again.
            arrow.state = arrow.contains(hud_cursor_pixels(screen_scales())) ? arrow_pointed : arrow_shown;
            change_slot(a == arrow_right);
            return true;
        }
    // The child hears a release only if no arrow has used it.
    return child_bar ? child_bar->r_on_key_release(action, key, extra) : false;
}

// ---- the mouse ---------------------------------------------------------------------------------

void trade_wpn_bar::page(int wheel)
{
    if (wheel == 0 || current < 0)
        return;
    const u32 count = slots.size();
    u32 f = 0;
    // A negative wheel pages right, with the last page kept full. With 12 slots the window goes
    // from 0 to 5, then to 12 - 5 = 7, since 5 + 10 is not below 12. A row shorter than the window
    // stays at 0. Paging left goes from 7 to 2, then to 0.
    if (wheel < 0)
        f = first_visible + 2 * window < count ? first_visible + window : count >= window ? count - window : 0;
    else
        f = first_visible >= window ? first_visible - window : 0;
    // The selected slot keeps its place in the window.
    const u32 moved = u32(current) - first_visible + f;
    first_visible = f;
    // With slot 2 selected and the window moving from 0 to 5, slot 7 is selected. When the window
    // could not move, moved equals current and the trigger is not told again.
    if (moved != u32(current) && moved < count) {
        select_slot(moved);
        update_visible_offset();
        tell_trigger(no_select_on_activate != 0);
    }
}

void trade_wpn_bar::hover_arrows()
{
    const _vec2<float> cursor = hud_cursor_pixels(screen_scales());
    for (slot_scroll& arrow : arrows)
        if (arrow.state == arrow_shown || arrow.state == arrow_pointed)
            arrow.state = arrow.contains(cursor) ? arrow_pointed : arrow_shown;
}

bool trade_wpn_bar::point_at_slot(float x, float y, int wheel, int extra)
{
    const u32 shown = std::min<u32>(slots.size(), window);
    for (u32 i = 0; i < shown; ++i) {
        const u32 index = first_visible + i;
        if (index >= slots.size())
            break;
        trade_wpn_slot& slot = slots[index];
        // The menu of a grown slot is asked before the slot itself, so pointing at a menu entry
        // counts as pointing at its slot.
        const bool hit = (slot.state == trade_wpn_slot::state_grown && slot.menu &&
                          slot.menu->r_on_mouse_move(x, y, wheel, extra)) ||
                         slot.r_on_mouse_move(x, y, wheel, extra);
        if (!hit)
            continue;
        // Staying on the selected slot takes the move without selecting it again, so the trigger
        // is not told on every mouse move.
        if (s32(index) == current)
            return true;
        on_slot_will_be_changed();
        select_slot(index);
        on_slot_changed();
        update_visible_offset();
        tell_trigger(no_select_on_activate != 0);
        return true;
    }
    return false;
}

bool trade_wpn_bar::r_on_mouse_move(float x, float y, int wheel, int extra)
{
    // An open child gets the mouse alone; this row neither scrolls nor selects meanwhile.
    if (child_bar)
        return child_bar->r_on_mouse_move(x, y, wheel, extra);
    // Paging comes first so that the arrows and slots are tested against the new window. A pointed
    // arrow then keeps the move from reaching a slot under it.
    page(wheel);
    hover_arrows();
    if (arrows[arrow_left].state == arrow_pointed || arrows[arrow_right].state == arrow_pointed)
        return true;
    return point_at_slot(x, y, wheel, extra);
}

// ---- the description and the price -------------------------------------------------------------

void trade_wpn_bar::update_description(bool, bool, gtl::weak_ptr<uobject> e)
{
    if (slots.empty())
        return;
    // Set before the entity is checked, so even a dead one turns the Q key from a slot key into
    // the details toggle.
    add_info = 1;
    uobject* object = e.get();
    inventory_item* described = object ? object->dcast_inventory_item() : nullptr;
    // A dead entity, or one that is no item, leaves the texts alone.
    if (!described || !screen)
        return;
    const cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    const u32 type = described->ui_type();
    // Without a game object both texts get an empty key, which replaces the previous item's texts.
    screen->description().description = key_text(game ? game->get_weapon_longdesc(type) : str_shared());
    description_name.caption(key_text(game ? game->get_weapon_desc(type) : str_shared()));
    if (weapon* firearm = object->dcast_weapon()) {
        float fire[8] = {};
        firearm->find_fire_params(fire);
        // Fractions are cut off, so a fire[7] of 0.5 is passed as 50 and a fire[0] of 120.7 as
        // 120; negative values and NaN become 0. For an item that is no weapon, bar_data is not
        // called.
        screen->bar_data(0, 0, 100, truncated(fire[7] * 100));
        screen->bar_data(1, 0, 400, truncated(fire[0]));
    }
}

inventory_item* trade_wpn_bar::removable_weapon(u32 slot)
{
    inventory* carried = trade_local::player_inventory();
    inventory_item* weapon = carried ? carried->get_item(slot, 1) : nullptr;
    // Null without a player, without an item in the slot, or when the inventory counts no units
    // there.
    return weapon && carried->units_count(slot, 0, 0) != 0 ? weapon : nullptr;
}

void trade_wpn_bar::remove_weapon(inventory_item* weapon)
{
    // The weapon must not be null. Its rounds are put back first, because they are taken from the
    // weapon object that e_destroy is then asked to remove.
    if (weapon_magazined* firearm = weapon->dcast_weapon_magazined())
        put_ammo_back(firearm, trade_local::player(), 0);
    if (g_entities)
        g_entities->e_destroy(trade_local::reference_of(weapon), 0);
}

u32 trade_wpn_bar::sum_costs(const s32* costs, u32 count, float factor)
{
    // Because terms are cut one by one, costs of 15 and 15 at factor 0.5 give 7 + 7 = 14, not 15.
    // A negative cost adds nothing. The 64-bit sum cannot wrap for the counts used here, and the
    // result stops at the largest u32.
    u64 sum = 0;
    for (u32 i = 0; i < count; ++i) {
        // Each term truncated toward zero by itself.
        sum += truncated(float(costs[i]) * factor);
    }
    return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(sum);
}

u32 trade_wpn_bar::calc_weapon_cost(trade_base*, inventory_item* weapon_item_part)
{
    if (!weapon_item_part || !g_game)
        return 0;
    const float f = trade_local::balance_factor(&trade_local::balance_set::weapon_price);
    // Room for the weapon and 64 attachments; the loop stops when it is full, so further ones add
    // nothing to the price.
    constexpr u32 most = 1 + 64;
    s32 costs[most];
    u32 n = 0;
    costs[n++] = g_game->get_item_cost(weapon_item_part->ui_type(), 0, 0, false);
    const weapon_magazined* firearm = weapon_item_part->dcast_weapon_magazined();
    for (u32 i = 0; firearm && i < firearm->installed_count() && n < most; ++i) {
        const weapon_item* attached = firearm->installed_item(i);
        // Attachments marked not_for_sale are left out of the price. A weapon of 1000 with one
        // sellable attachment of 200 costs 500 + 100 = 600 at factor 0.5.
        if (attached && !attached->attachment_params().not_for_sale)
            costs[n++] = g_game->get_item_cost(attached->ui_type(), 0, 0, false);
    }
    return sum_costs(costs, n, f);
}
