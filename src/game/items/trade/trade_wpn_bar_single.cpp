// trade_wpn_bar_single: the player's weapons on the trade screen, their
// menus, the sale and its timer calls, the new-attachment marks.

#include "game/items/trade/trade_wpn_bar_single.h"

#include <algorithm>

#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/inventory.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_local.h"
#include "game/items/trade/weapon_attach_codes.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "menu/menu_events.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/vs/itrigger_trade.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The menu keys are built on first use, so they do not depend on the order in which globals are
// constructed. handle_menu shows entries by these keys and on_click compares against the same
// ones.
const str_shared& key_trade()
{
    static const str_shared key("trade");
    return key;
}
const str_shared& key_sell()
{
    static const str_shared key("sell");
    return key;
}
const str_shared& key_buy()
{
    static const str_shared key("buy");
    return key;
}
const str_shared& key_replace()
{
    static const str_shared key("replace");
    return key;
}
const str_shared& key_custom()
{
    static const str_shared key("custom");
    return key;
}

using trade_local::reference_of;
cplayer* trade_player() { return trade_local::player(); }
inventory* trade_inventory() { return trade_local::player_inventory(); }

bool ranger_mode() { return g_game && g_game->is_ranger_mode_active(); }

void load_section(u_archive& archive, const char* name, context_menu& menu)
{
    // When the section cannot be opened, the menu keeps what it had.
    if (u_archive_ptr section = archive.do_r_section(0, name))
        menu.load(*section);
}

void save_section(u_archive& archive, const char* name, const context_menu& menu)
{
    if (u_archive_ptr section = archive.do_w_section(0, name, "section"))
        menu.save(*section);
}

// Adding and removing both build the callback through this helper, so the queue is asked to remove
// exactly the method, bar and argument that were added.
serializable_callback update_slots_call(trade_wpn_bar_single* bar)
{
    return serializable_callback::bind<&trade_wpn_bar_single::update_slots>(bar, 0);
}

serializable_callback after_sell_call(trade_wpn_bar_single* bar)
{
    return serializable_callback::bind<&trade_wpn_bar_single::on_after_sell>(bar, 0);
}

} // namespace

trade_wpn_bar_single::~trade_wpn_bar_single()
{
    // The timer calls hold a pointer to this bar, so none may stay queued after it is gone.
    remove_update_callbacks();
}

void trade_wpn_bar_single::handle_menu_call(void* bar)
{
    // The pointer must have been a trade_wpn_bar_single* when it became void*. The class has
    // several bases, so a pointer to one of them could hold another address and the cast would not
    // correct it.
    static_cast<trade_wpn_bar_single*>(bar)->handle_menu(false);
}

// ---- the record --------------------------------------------------------------------------------

void trade_wpn_bar_single::load(u_archive& archive)
{
    trade_wpn_bar::load(archive);
    load_section(archive, "context_menu", menu);
    load_section(archive, "context_menu_charity", charity_menu);
    if (u_archive_ptr section = archive.do_r_section(0, "sell_dialog"))
        sell_dialog.load(*section);
}

void trade_wpn_bar_single::save(u_archive& archive) const
{
    trade_wpn_bar::save(archive);
    save_section(archive, "context_menu", menu);
    save_section(archive, "context_menu_charity", charity_menu);
    if (u_archive_ptr section = archive.do_w_section(0, "sell_dialog", "section"))
        sell_dialog.save(*section);
}

// ---- opening and closing -----------------------------------------------------------------------

void trade_wpn_bar_single::activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item*, u8)
{
    // Set before update_slots below, which reads the screen's charity mode to choose each slot's
    // menu.
    screen = on_screen;
    child_bar = nullptr;
    no_select_on_change = 1;
    no_select_on_activate = 1;
    slots.clear();
    // The id list ends at 255. Ranger mode skips one id, so an index in `slots` is not the slot
    // id: use slot_id when asking the inventory.
    for (u32 id : slots_ids) {
        if (id == 255)
            break;
        if (id == ranger_left_out && ranger_mode())
            continue;
        // If the row cannot take another slot, the bar opens with those it has.
        if (!slots.push_back(base_slot))
            break;
        slots[slots.size() - 1].slot_id = id;
    }
    seen_refresh = 1;
    // Comes before `active` is set below, so a fresh opening fills the slots without the log line
    // about deals.
    update_slots();
    trade_wpn_bar::activate(nullptr, parent, nullptr, 255);
    if (vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr)
        trigger->activate_trader(true);
    // Must come before handle_menu, which does nothing while this is 0. It also recovers from a
    // bar closed during the delay after a sale: deactivate drops the timer call that would have
    // enabled the menu again.
    menu_enabled = 1;
    handle_menu(false);
    active = 1;
}

void trade_wpn_bar_single::deactivate()
{
    // The child closes first, while this bar is still open.
    if (child_bar) {
        child_bar->deactivate();
        child_bar = nullptr;
    }
    remove_update_callbacks();
    trade_wpn_bar::deactivate();
}

// ---- the slots ---------------------------------------------------------------------------------

u32 trade_wpn_bar_single::current_slot_id() const
{
    // The sign is tested before the cast, since -1 would become a huge index. 255 stands for no
    // selection and cannot clash with a real slot, because activate stops at that id.
    return current >= 0 && u32(current) < slots.size() ? slots[u32(current)].slot_id : 255;
}

void trade_wpn_bar_single::show_weapon(trade_wpn_slot& slot, inventory* carried)
{
    // May be null for an empty slot. The slot is still given its owner and menu, so that it can
    // offer a purchase.
    inventory_item* weapon = carried->get_item(slot.slot_id, 1);
    slot.set_owner(this);
    context_menu* slot_menu = screen && screen->charity_mode() ? &charity_menu : &menu;
    slot.set_menu(slot_menu);
    slot_menu->set_base_position(slot.pos);
    slot.set_entity(reference_of(weapon), false);
    if (weapon_magazined* firearm = weapon ? weapon->dcast_weapon_magazined() : nullptr) {
        // The counts are signed and start at -1, so a large unsigned value must not turn negative:
        // 3000000000 is stored as 2147483647.
        slot.loaded_count = s32(std::min<u32>(firearm->ammo_loaded(), 0x7FFFFFFF));
        slot.count = s32(std::min<u32>(carried->units_count(int(firearm->ammo_sdata_key()), 0), 0x7FFFFFFF));
    }
    slot.mark = 0;
}

void trade_wpn_bar_single::update_slots()
{
    inventory* carried = trade_inventory();
    // Without an inventory the slots keep what they show.
    if (!carried)
        return;
    // Slots are refreshed in place and the row keeps its length, so the selected index and
    // pointers to slots stay valid. This also runs as a timer call after a sale.
    for (trade_wpn_slot& slot : slots)
        show_weapon(slot, carried);
    // The opening's line names the first contents; these are the deals'.
    if (active)
        rlog("trade: the player's bar now holds %s", holdings().c_str());
}

std::string trade_wpn_bar_single::holdings() const
{
    std::string text;
    for (u32 i = 0; i < slots.size(); ++i) {
        // The slot holds a weak reference, so a weapon that has been destroyed reads as "empty"
        // here.
        const uobject* weapon = slots[i].entity.get();
        text += i ? ", " : "";
        text += weapon ? weapon->name().c_str() : "empty";
    }
    return text;
}

// ---- the menu ----------------------------------------------------------------------------------

void trade_wpn_bar_single::handle_menu(bool empty_menu)
{
    // From a sale until on_after_sell the entries stay as they were, and on_click ignores them for
    // the same period.
    if (!menu_enabled)
        return;
    inventory* carried = trade_inventory();
    vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr;
    u32 weapons = 0;
    // Counted from the inventory by slot id and not from the row, so the result does not depend on
    // which slots are displayed.
    for (u32 id : {2u, 16u, 1u})
        weapons += carried && carried->get_item(id, 1) ? 1 : 0;
    const bool offers = trigger && trigger->get_objects_count() != 0;
    const bool exchange = screen && screen->exchange_allowed();
    inventory_item* weapon = carried ? carried->get_item(current_slot_id(), 1) : nullptr;
    // empty_menu forces the entries of an empty slot even while the inventory still returns a
    // weapon.
    const bool empty = !weapon || empty_menu;
    inventory_item* chosen = weapon ? weapon : item;
    bool customisable = false;
    const bool can_sell = trigger && trigger->can_sell_attaches();
    // The search ends at the first attachment group that is enabled for the weapon. Whether
    // something in it is new is ignored here, as the marks are worked out in
    // update_slots_seen_status.
    for (u8 group = 1; group <= 5 && chosen && !customisable; ++group) {
        bool is_new = false;
        customisable = check_group_enabled(chosen, group, screen, is_new, can_sell);
    }
    const bool trades = offers && exchange;
    // At least two weapons are required, so the last one cannot be sold.
    const bool sells = weapons >= 2 && exchange;

    // Example: with two weapons, exchange allowed and objects on offer, a filled slot gets "trade"
    // and "sell" and an empty one gets "buy" alone. "custom" depends on neither the offer nor the
    // exchange permission.
    menu.set_visible_item(key_trade(), !empty && trades);
    menu.set_visible_item(key_sell(), !empty && sells);
    menu.set_visible_item(key_buy(), empty && trades);
    menu.set_visible_item(key_custom(), !empty && customisable);
    // Charity mode puts "replace" where the ordinary menu has "trade", under the same condition.
    // Both menus are kept current, whichever of them the slots use.
    charity_menu.set_visible_item(key_trade(), false);
    charity_menu.set_visible_item(key_sell(), !empty && sells);
    charity_menu.set_visible_item(key_buy(), empty && trades);
    charity_menu.set_visible_item(key_replace(), !empty && trades);
    charity_menu.set_visible_item(key_custom(), !empty && customisable);
    menu.on_after_handle();
    charity_menu.on_after_handle();
}

trade_wpn_bar* trade_wpn_bar_single::screen_bar(u8 index) const
{
    // The cast is unchecked, so the screen must hold a trade_wpn_bar at each index asked for. This
    // class asks for 0 (buying into an empty slot), 1 (trading a held weapon) and 2 (customising).
    return screen ? static_cast<trade_wpn_bar*>(screen->bar(index)) : nullptr;
}

void trade_wpn_bar_single::open_child(trade_wpn_bar* child, u32 slot, inventory_item* weapon, bool trade)
{
    vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr;
    if (trade && trigger)
        trigger->activate_trader(false);
    // From here on update, draw and key presses go to the child, until child_closed clears the
    // pointer.
    child_bar = child;
    // Given before activate, so that the child can already read the slot while it opens.
    if (trade)
        child->set_trade_slot(slot);
    child->activate(screen, this, weapon, 255);
    // Set only when a held weapon is being traded. child_closed later reads it to tell this case
    // from a purchase or a customisation.
    if (trade && weapon)
        child->parent_slot = selected_slot();
    if (trade && trigger)
        trigger->on_trade_start();
}

void trade_wpn_bar_single::on_click(u8, const str_shared& key)
{
    if (!menu_enabled)
        return;
    if (key == key_sell()) {
        // Charity pays nothing, so there is no price to confirm and the weapon goes at once.
        if (screen && screen->charity_mode()) {
            sell_weapon();
            return;
        }
        // This only files the request. Input runs on the main thread, and update() on the game
        // thread opens the dialog when it sees state 1. The answer comes back through
        // handle_dialog.
        dialog = &sell_dialog;
        dialog_value = get_current_wpn_price();
        dialog_value2 = 0;
        dialog_state = 1;
        return;
    }
    inventory* carried = trade_inventory();
    const u32 slot = current_slot_id();
    inventory_item* weapon = carried ? carried->get_item(slot, 1) : nullptr;
    if (key == key_buy() || key == key_trade() || key == key_replace()) {
        // The trader bars are the screen's; without them nothing happens.
        if (trade_wpn_bar* child = screen_bar(weapon ? 1 : 0))
            open_child(child, slot, weapon, true);
        return;
    }
    if (key == key_custom() && weapon)
        if (trade_wpn_bar* child = screen_bar(2))
            open_child(child, slot, weapon, false);
}

void trade_wpn_bar_single::on_change_item()
{
    if (vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr)
        trigger->on_context_browse();
}

// ---- the sale ----------------------------------------------------------------------------------

u32 trade_wpn_bar_single::get_current_wpn_price()
{
    inventory* carried = trade_inventory();
    const u32 slot = current_slot_id();
    inventory_item* weapon = carried ? carried->get_item(slot, 1) : nullptr;
    // The order matters: `carried` is used only after the weapon is known to exist, which implies
    // there is an inventory. A weapon without units cannot be removed by purge_slot, so it has no
    // price either.
    if ((screen && screen->charity_mode()) || !weapon || carried->units_count(slot, 0, 0) == 0)
        return 0;
    return calc_weapon_cost(screen, weapon);
}

void trade_wpn_bar_single::handle_dialog(u8 answer)
{
    trade_wpn_bar::handle_dialog(answer);
    // Any answer other than answer_cancel sells.
    if (answer != answer_cancel)
        sell_weapon();
}

bool trade_wpn_bar_single::purge_slot(u32 slot, u32& money, bool)
{
    // Cleared first, so the caller reads 0 when there is nothing to remove.
    money = 0;
    inventory_item* weapon = removable_weapon(slot);
    if (!weapon)
        return false;
    // Priced before the weapon is doomed: it stays valid until the next
    // garbage collection, but nothing is read of it after this.
    money = screen && screen->charity_mode() ? 0 : calc_weapon_cost(screen, weapon);
    remove_weapon(weapon);
    return true;
}

void trade_wpn_bar_single::sell_weapon()
{
    u32 money = 0;
    // With nothing removed there is no payment, no event and no pause of the menu.
    if (!purge_slot(current_slot_id(), money, false))
        return;
    cplayer* player = trade_player();
    // money_change takes a signed amount while a price may saturate at 0xFFFFFFFF, which would
    // arrive as -1 and take money away. The cap keeps it positive.
    if (inventory* carried = player ? player->player_inventory() : nullptr)
        carried->money_change(s32(std::min<u32>(money, 0x7FFFFFFF)), weapon_money_kind);
    // The menu is frozen from here, and the slots are read again from the inventory after a delay.
    set_update_callbacks();
    if (g_level)
        g_level->on_menu_event(umainmenu::emenu_events(menu_event_weapon_sell),
                               gtl::weak_ptr<uobject>(static_cast<uobject*>(player)));
    // The slot is emptied at once, without waiting for the delayed update_slots, because the
    // weapon object itself lives on until the garbage collection.
    if (trade_wpn_slot* slot = selected_slot())
        slot->set_entity({}, false);
}

void trade_wpn_bar_single::remove_update_callbacks()
{
    // Often nothing is queued, for instance when the bar closes without a sale, so the results are
    // ignored.
    timer_queue& timers = engine.timing().queue();
    (void)timers.remove(update_slots_call(this));
    (void)timers.remove(after_sell_call(this));
}

void trade_wpn_bar_single::set_update_callbacks()
{
    // Stays 0 until on_after_sell or the next activate.
    menu_enabled = 0;
    // A second sale within the delay restarts both calls, and neither is ever queued twice.
    remove_update_callbacks();
    timer_queue& timers = engine.timing().queue();
    const u32 now = engine.timing().engine_time();
    timers.add(update_slots_call(this), now + update_slots_delay);
    timers.add(after_sell_call(this), now + after_sell_delay);
}

void trade_wpn_bar_single::on_after_sell()
{
    // Enabled first, as handle_menu would otherwise return at once. The entries then reflect the
    // weapons left after the sale.
    menu_enabled = 1;
    handle_menu(false);
    seen_refresh = 1;
}

// ---- the new-attachment marks ------------------------------------------------------------------

u8 trade_wpn_bar_single::new_mark(inventory_item* weapon, bool selected)
{
    // is_new is an output of the search. Having attachments is not enough for a mark, at least one
    // must be new.
    bool is_new = false;
    const bool found = weapon_has_attaches(weapon, screen, is_new);
    return found && is_new ? (selected ? mark_new_selected : mark_new) : 0;
}

void trade_wpn_bar_single::update_slots_seen_status()
{
    inventory* carried = trade_inventory();
    // 0 means nothing to do, 1 an ordinary refresh and 2 a forced one. Without an inventory the
    // request is kept and tried again on the next update.
    if (seen_refresh == 0 || !carried)
        return;
    for (u32 i = 0; i < slots.size(); ++i) {
        trade_wpn_slot& slot = slots[i];
        inventory_item* weapon = carried->get_item(slot.slot_id, 1);
        if (!weapon)
            continue;
        const u8 mark = new_mark(weapon, s32(i) == current);
        // A slot that already shows the selected mark gets its new one as pending, unless the
        // refresh is forced. Moving from slot 0 to slot 1, both with new attachments, slot 0 keeps
        // mark_new_selected with mark_new pending, while slot 1 takes mark_new_selected
        // immediately.
        if (seen_refresh == 2 || slot.seen_mark != mark_new_selected) {
            slot.seen_mark = mark;
            slot.pending_seen_mark = trade_wpn_slot::no_seen_mark;
        } else {
            slot.pending_seen_mark = mark;
        }
    }
    // The "custom" entry of both menus gets the picture for the selected weapon. An empty
    // selection leaves the pictures alone.
    if (inventory_item* weapon = carried->get_item(current_slot_id(), 1)) {
        const auto picture = new_mark(weapon, true) ? context_menu::picture_new : context_menu::picture_none;
        menu.set_picture_id_item(key_custom(), picture);
        charity_menu.set_picture_id_item(key_custom(), picture);
    }
    handle_menu(false);
    seen_refresh = 0;
}

// ---- the frame and the input -------------------------------------------------------------------

void trade_wpn_bar_single::update()
{
    if (!active)
        return;
    // While a child is open it takes the whole frame: this bar's animations, dialog and marks
    // stand still.
    if (child_bar) {
        child_bar->update();
        return;
    }
    // The second half of the request made in on_click. Filling the dialog before the state returns
    // to 0 keeps draw from showing it without its price and caption.
    if (dialog && dialog_state == 1) {
        const trade_wpn_slot* slot = selected_slot();
        dialog->activate(dialog_value, slot && !slot->empty ? slot->caption : locale{}, {}, 0, {}, this);
        dialog_state = 0;
        if (vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr)
            trigger->activate_trader(true);
    }
    // Marks come before the base's step, so the slots animate with this frame's values.
    update_slots_seen_status();
    trade_wpn_bar::update();
}

void trade_wpn_bar_single::draw(u32 frame)
{
    if (!active)
        return;
    if (child_bar) {
        child_bar->draw(frame);
        return;
    }
    trade_wpn_bar::draw(frame);
    // The hint is left out while select_hidden is set, which a slot does when it starts to grow.
    if (screen && !screen->select_hidden)
        screen->draw_label(trade_base::label_select);
}

void trade_wpn_bar_single::draw_wms(const engine_camera& camera)
{
    if (child_bar)
        child_bar->draw_wms(camera);
}

bool trade_wpn_bar_single::r_on_key_press(int action, int key, int extra)
{
    if (child_bar)
        return child_bar->r_on_key_press(action, key, extra);
    // A key the base used may have changed the selection, so the entries are worked out again. The
    // result is false in either case. Only a child's own result is passed on.
    if (trade_wpn_bar::r_on_key_press(action, key, extra))
        handle_menu(false);
    return false;
}

bool trade_wpn_bar_single::r_on_mouse_move(float x, float y, int wheel, int extra)
{
    if (!trade_wpn_bar::r_on_mouse_move(x, y, wheel, extra))
        return false;
    // Reached only when the base used the movement, which may have selected another slot.
    handle_menu(false);
    return true;
}

void trade_wpn_bar_single::child_closed()
{
    // Forces the marks to be written directly, since the player may have looked at or bought
    // attachments in the child.
    seen_refresh = 2;
    // Must run before the pointer is cleared below, because it reads the child's parent_slot.
    // After a weapon trade the empty-slot entries are shown, until the next marks refresh calls
    // handle_menu(false).
    handle_menu(child_bar && child_bar->parent_slot != nullptr);
    child_bar = nullptr;
}

void trade_wpn_bar_single::on_slot_changed()
{
    if (vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr)
        trigger->on_slot_browse();
    // The marks depend on which slot is selected, so they are worked out again on the next update.
    seen_refresh = 1;
}

void trade_wpn_bar_single::on_slot_will_be_changed()
{
    // Requested before the change as well as after it, so an update that falls in between does not
    // use up the only request.
    seen_refresh = 1;
}
