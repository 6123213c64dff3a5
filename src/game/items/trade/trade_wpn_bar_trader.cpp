// The trader's weapon bars: the offered slots, buying into an empty slot,
// trading a carried weapon in.

#include "game/items/trade/trade_wpn_bar_trader.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/inventory_item_object.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_local.h"
#include "menu/menu_events.h"
#include "objects/vs/itrigger_trade.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"

namespace {

// Null without a screen or without a trigger on it, so signal() then sends nothing and
// make_offered_slots() lists no objects.
vs::itrigger_trade* trigger_of(trade_base* screen) { return screen ? screen->trigger() : nullptr; }

// A missing screen counts as an ordinary paid deal, not as charity.
bool charity(trade_base* screen) { return screen && screen->charity_mode(); }

void signal(trade_base* screen, u32 code)
{
    if (vs::itrigger_trade* trigger = trigger_of(screen))
        trigger->activate_signal(code);
}

void tell_level(int event)
{
    if (g_level)
        g_level->on_menu_event(umainmenu::emenu_events(event),
                               gtl::weak_ptr<uobject>(static_cast<uobject*>(trade_local::player())));
}

// The money change of a deal, clamped to what a signed 32-bit change holds.
void pay(s64 delta, u8 kind)
{
    if (inventory* carried = trade_local::player_inventory())
        carried->money_change(s32(std::clamp<s64>(delta, -0x7FFFFFFF, 0x7FFFFFFF)), kind);
}

// Returned as 64 bits so that adding a trade-in value to it in make_offered_slots() cannot
// overflow a 32-bit sum.
s64 player_money()
{
    const cplayer* who = trade_local::player();
    return who ? who->money_count() : 0;
}

// The copy of an offered object made for the player into `slot`: the
// object carries the slot (forced) while it is copied, and no clone-split
// mark, which would make the copy a take-permitted item left where the
// offered one lies instead of the player's; it has the mark again
// afterwards, as the trade screens leave their objects.
void clone_for_player(inventory_item_object& offered, u32 slot)
{
    offered.item_slot(slot);
    offered.flags0 = u8((offered.flags0 | inventory_item_object::forced_slot_flag) &
                        ~inventory_item_object::clone_split_flag);
    if (g_level)
        g_level->add_serial_clone(gtl::weak_ptr<uobject>(&offered),
                                  gtl::weak_ptr<uobject>(static_cast<uobject*>(trade_local::player())), 1, 0, 0);
    offered.flags0 = u8(offered.flags0 | inventory_item_object::clone_split_flag);
}

} // namespace

// ---- trade_offer_bar ---------------------------------------------------------------------------

void trade_offer_bar::load(u_archive& archive)
{
    trade_wpn_bar::load(archive);
    wpn_group = archive.r_u32(0, "wpn_group");
    // The section name comes from the constructor ("buy_dialog" or "change_dialog"). Without that
    // section in the record the dialog keeps the values it has.
    if (u_archive_ptr section = archive.do_r_section(0, m_dialog_section))
        offer_dialog.load(*section);
}

void trade_offer_bar::save(u_archive& archive) const
{
    // Written in the order load() reads: the bar record, the group, then the dialog's section. A
    // change to one needs the same change in the other.
    trade_wpn_bar::save(archive);
    archive.w_u32(0, "wpn_group", "u32", wpn_group);
    if (u_archive_ptr section = archive.do_w_section(0, m_dialog_section, "section"))
        offer_dialog.save(*section);
}

u32 trade_offer_bar::offer_price(inventory_item* weapon) const
{
    // The zero is cut before the cast to unsigned: a cost of -1 would otherwise become 4294967295
    // and no player could afford the weapon.
    if (charity(screen) || !weapon || !g_game)
        return 0;
    // The game's weapon cost.
    return u32(std::max(g_game->get_item_cost(weapon->ui_type(), u8(wpn_group), 1, false), 0));
}

void trade_offer_bar::make_offered_slots(u64 extra, inventory_item* held)
{
    vs::itrigger_trade* trigger = trigger_of(screen);
    const u32 count = trigger ? trigger->get_objects_count() : 0;
    // The budget is the player's money plus the value of the weapon given in. With 500 in hand and
    // a trade-in of 750 it is 1250, so a weapon at 1200 is enabled and one at 1300 is marked too
    // dear. The buying bar passes 0 as `extra`.
    const s64 money = player_money() + s64(extra);
    for (u32 i = 0; i < count; ++i) {
        const gtl::weak_ptr<uobject> object = trigger->get_object(i);
        uobject* offered = object.get();
        if (!offered)
            continue;
        // Skipped objects leave no gap, so a slot's index can differ from the trigger's index. The
        // deal therefore finds its object through the slot's entity, not by number.
        inventory_item* weapon = offered->dcast_inventory_item();
        if (!weapon) {
            rlog("! trade: offered object %u (%s) is no inventory item and is not offered", i,
                 offered->name().c_str());
            continue;
        }
        // A refused push ends the list: the objects after it are not offered.
        if (!slots.push_back(base_slot))
            break;
        trade_wpn_slot& slot = slots[slots.size() - 1];
        slot.set_owner(this);
        slot.set_menu(nullptr);
        // The slot keeps a weak reference, so an offered object may vanish while the bar is open;
        // offered_item() then gives null and the purchase checks for it.
        slot.set_entity(object, false);
        slot.cost = offer_price(weapon);
        // Only the text is capped at 2147483647, which keeps a larger cost from showing as a
        // negative number; `cost` itself stays whole for the payment.
        slot.cost_text = locale::number(s32(std::min<u32>(slot.cost, 0x7FFFFFFF)));
        slot.empty = 0;
        slot.enabled = money >= s64(slot.cost) ? 1 : 0;
        slot.show_cost = 0;
        slot.match = held && held->ui_type() == weapon->ui_type() ? 1 : 0;
        // Too dear wins over same kind for the mark, but `match` stays set. The change bar's
        // start_buy() tests in the same order: money first, then kind.
        slot.mark = !slot.enabled ? mark_too_dear : slot.match ? mark_same_kind : 0;
    }
}

inventory_item* trade_offer_bar::offered_item()
{
    trade_wpn_slot* slot = selected_slot();
    uobject* object = slot ? slot->entity.get() : nullptr;
    return object ? object->dcast_inventory_item() : nullptr;
}

void trade_offer_bar::refuse(trade_wpn_slot& slot)
{
    slot.start_blinking();
    if (screen)
        screen->money_blink_start = s32(engine.timing().real_ms());
    signal(screen, vs::itrigger_trade::signal_nomoney);
}

void trade_offer_bar::show_requested_dialog(const locale& first)
{
    // State 1 is a request made by start_buy(); the dialog itself opens here, in the next
    // update(). Setting the state to 0 keeps later updates from opening it again, while `dialog`
    // stays set until it is answered or the bar closes.
    if (!dialog || dialog_state != 1)
        return;
    const trade_wpn_slot* slot = selected_slot();
    dialog->activate(dialog_value, first, slot && !slot->empty ? slot->caption : locale{}, dialog_value2, {}, this);
    dialog_state = 0;
    dialog_value2 = 0;
}

void trade_offer_bar::handle_dialog(u8 answer)
{
    trade_wpn_bar::handle_dialog(answer);
    // Any other answer ends here with no deal made.
    if (answer != trade_dialog_handler::answer_confirm)
        return;
    // Closed and forgotten before the deal goes on.
    if (dialog)
        dialog->deactivate();
    dialog = nullptr;
    dialog_state = 0;
    on_confirmed();
}

void trade_offer_bar::close_bar()
{
    if (parent_bar)
        parent_bar->child_closed();
    deactivate();
}

void trade_offer_bar::deactivate()
{
    // A bar that is not open sends no "trade finish", so the early returns of activate() do not
    // trigger one when the bar was closed before.
    if (!active)
        return;
    if (dialog) {
        dialog->deactivate();
        dialog = nullptr;
        dialog_state = 0;
    }
    if (vs::itrigger_trade* trigger = trigger_of(screen))
        trigger->on_trade_finish();
    trade_wpn_bar::deactivate();
}

void trade_offer_bar::change_slot(bool right)
{
    trade_wpn_bar::change_slot(right);
    if (trade_wpn_slot* slot = selected_slot())
        update_description(false, false, slot->entity);
}

void trade_offer_bar::draw(u32 frame)
{
    if (!active)
        return;
    trade_wpn_slot* slot = selected_slot();
    if (has_add_info() && screen) {
        if (show_add_info && slot)
            update_description(true, false, slot->entity);
        screen->description().draw(1.0f, show_add_info == 0, float(frame),
                                   charity(screen) ? description_label_c : description_label, description_name);
    }
    trade_wpn_bar::draw(frame);
    if (screen)
        screen->draw_label(hint_label());
}

bool trade_offer_bar::r_on_key_press(int action, int key, int extra)
{
    if (!active)
        return false;
    // A key the base takes never reaches the purchase keys below.
    if (trade_wpn_bar::r_on_key_press(action, key, extra))
        return true;
    switch (key) {
    case key_escape:
    case key_mouse1:
    case key_pad_b:
        close_bar();
        return true;
    case key_e:
    case key_return:
    case key_pad_a:
        start_buy();
        return true;
    case key_mouse0: {
        trade_wpn_slot* slot = selected_slot();
        // The buying bar needs the cursor on the selected slot, so a click elsewhere is left for
        // others. The change bar skips this test.
        if (!takes_any_click() && !(slot && slot->mouse_on_slot()))
            return false;
        start_buy();
        return true;
    }
    default:
        break;
    }
    if (action == action_menu_ok && takes_any_click()) {
        start_buy();
        return true;
    }
    return false;
}

// ---- trade_wpn_bar_trader ----------------------------------------------------------------------

u8 trade_wpn_bar_trader::hint_label() const { return trade_base::label_buy; }

void trade_wpn_bar_trader::activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item*, u8)
{
    // The screen must be set before the slots are made: the trigger, the charity mode and so the
    // prices are read through it.
    screen = on_screen;
    parent_bar = parent;
    slots.clear();
    show_add_info = 0;
    make_offered_slots(0, nullptr);
    if (slots.empty()) {
        // Nothing to sell: the parent keeps the input.
        if (parent)
            parent->child_closed();
        return;
    }
    trade_wpn_bar::activate(on_screen, parent, nullptr, 0);
    if (trade_wpn_slot* slot = selected_slot())
        update_description(false, false, slot->entity);
    active = 1;
}

void trade_wpn_bar_trader::update()
{
    if (!active)
        return;
    // Buying gives nothing in return, so the dialog's first text stays empty; the change bar puts
    // the caption of the player's weapon there.
    show_requested_dialog({});
    trade_wpn_bar::update();
}

void trade_wpn_bar_trader::start_buy()
{
    trade_wpn_slot* slot = selected_slot();
    // Three ways out: a weapon too dear is refused, charity mode buys at once, and otherwise only
    // a request is left for update(), with the purchase following in on_confirmed().
    if (!slot)
        return;
    if (!slot->enabled) {
        refuse(*slot);
        return;
    }
    if (charity(screen)) {
        buy_weapon();
        return;
    }
    dialog = &offer_dialog;
    dialog_value = slot->cost;
    dialog_value2 = 0;
    dialog_state = 1;
}

void trade_wpn_bar_trader::buy_weapon()
{
    // Slot, weapon, price and parent are read before close_bar(), so the deal does not depend on
    // what closing leaves in the bar.
    trade_wpn_slot* slot = selected_slot();
    inventory_item* weapon = offered_item();
    const u32 price = slot ? slot->cost : 0;
    trade_wpn_bar* parent = parent_bar;
    close_bar();
    inventory_item_object* offered = weapon ? weapon->dcast_inventory_item_object() : nullptr;
    // Left before the payment, so a vanished weapon costs nothing, though the bar is already
    // closed.
    if (!offered) {
        rlog("! trade: the chosen weapon is gone; nothing is bought");
        return;
    }
    clone_for_player(*offered, trade_slot);
    pay(-s64(price), weapon_money_kind);
    if (parent)
        parent->set_update_callbacks();
    signal(screen, vs::itrigger_trade::signal_success);
    tell_level(menu_event_weapon_buy);
}

// ---- trade_wpn_bar_change ----------------------------------------------------------------------

u8 trade_wpn_bar_change::hint_label() const { return trade_base::label_change; }

void trade_wpn_bar_change::load(u_archive& archive)
{
    trade_offer_bar::load(archive);
    change_wpn_slot_pos = archive.r_vec2f(0, "change_wpn_slot_pos");
    // draw() places the player's slot by `extra_slot_pos`, which starts from the recorded
    // position.
    extra_slot_pos = change_wpn_slot_pos;
}

void trade_wpn_bar_change::save(u_archive& archive) const
{
    trade_offer_bar::save(archive);
    archive.w_vec2f(0, "change_wpn_slot_pos", "vec2f", change_wpn_slot_pos);
}

// The 255 equals `no_purge`, so a bar without a weapon can never mark a slot as pending.
u32 trade_wpn_bar_change::weapon_slot() const { return item ? item->item_slot() : 255; }

void trade_wpn_bar_change::activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item* for_item, u8)
{
    screen = on_screen;
    parent_bar = parent;
    slots.clear();
    show_add_info = 0;
    // Valued before the slots are made, because it counts towards what the player can afford
    // there.
    trade_in = for_item ? calc_weapon_cost(on_screen, for_item) : 0;
    make_offered_slots(trade_in, for_item);
    if (slots.empty() || !for_item) {
        // The player's slot is made from the first offered one: with none
        // the bar stays closed and the parent keeps the input.
        if (parent)
            parent->child_closed();
        return;
    }
    trade_wpn_bar::activate(on_screen, parent, for_item, 0);
    show_player_weapon(trade_in);
    if (trade_wpn_slot* slot = selected_slot())
        update_description(false, false, slot->entity);
    purge_slot_id = no_purge;
    refund = 0;
    active = 1;
}

void trade_wpn_bar_change::show_player_weapon(u32 value)
{
    // The first offered slot serves as the pattern for layout and look. What belongs to the offer
    // (entity, cost, marks, enabled state) must be overwritten, or a first weapon that is too dear
    // would mark the player's own as such.
    player_slot = slots[0];
    player_slot.set_owner(this);
    player_slot.set_entity(trade_local::reference_of(item), false);
    player_slot.cost = value;
    player_slot.cost_text = locale::number(s32(std::min<u32>(value, 0x7FFFFFFF)));
    player_slot.empty = 0;
    player_slot.enabled = 1;
    player_slot.min_scale = player_slot.max_scale = player_slot.scale = 1.0f;
    player_slot.state = trade_wpn_slot::state_small;
    player_slot.activate();
    player_slot.pos = change_wpn_slot_pos;
    player_slot.match = 0;
    player_slot.mark = 0;
}

void trade_wpn_bar_change::deactivate()
{
    if (active && purge_slot_id != no_purge)
        rlog("! trade: the bar closes before the old weapon of slot %u left; the exchange is dropped",
             u32(purge_slot_id));
    purge_slot_id = no_purge;
    refund = 0;
    trade_offer_bar::deactivate();
}

void trade_wpn_bar_change::update()
{
    if (!active)
        return;
    // The pending exchange is checked last because completing it closes the bar.
    show_requested_dialog(player_slot.caption);
    trade_wpn_bar::update();
    player_slot.update();
    (void)check_empty_slot();
}

bool trade_wpn_bar_change::check_empty_slot()
{
    // Polled from update() after begin_exchange(). While the old weapon still takes the slot it
    // returns false and the next update tries again.
    if (purge_slot_id == no_purge)
        return true;
    // A doomed weapon is no longer the slot's item, but it fills the slot
    // until the garbage collection takes it away: the copy bought meanwhile
    // would find no room there.
    inventory* carried = trade_local::player_inventory();
    inventory_item* bought = offered_item();
    if (carried && (carried->get_item(purge_slot_id, 1) || carried->item_space(bought, purge_slot_id) > 0))
        return false;
    buy_wpn();
    return true;
}

void trade_wpn_bar_change::draw(u32 frame)
{
    if (!active)
        return;
    trade_offer_bar::draw(frame);
    player_slot.pos = extra_slot_pos;
    // The first slot exists here, since activate() does not open the bar with an empty list.
    player_slot.size = slots[0].size;
    player_slot.draw();
}

void trade_wpn_bar_change::begin_exchange()
{
    refund = 0;
    const u32 slot = weapon_slot();
    // The slot becomes pending only when a weapon was really removed. Otherwise `purge_slot_id`
    // stays at `no_purge` and nothing is bought.
    if (purge_slot(slot, refund))
        purge_slot_id = u8(slot);
}

void trade_wpn_bar_change::start_buy()
{
    trade_wpn_slot* slot = selected_slot();
    // While an exchange is pending further clicks are ignored, so a second one cannot start
    // another removal or move the deal's refund.
    if (!slot || purge_slot_id != no_purge)
        return;
    if (!slot->enabled) {
        refuse(*slot);
        return;
    }
    // Trading a weapon for its own kind is turned down in charity mode too, as this test comes
    // before it. Both slots blink and the trigger is told.
    if (slot->match) {
        slot->start_blinking();
        player_slot.start_blinking();
        if (vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr)
            trigger->on_the_same_use();
        return;
    }
    if (charity(screen)) {
        begin_exchange();
        return;
    }
    dialog = &offer_dialog;
    dialog_value = trade_in - slot->cost;
    dialog_value2 = 0;
    dialog_state = 1;
}

bool trade_wpn_bar_change::purge_slot(u32 slot, u32& money)
{
    // Cleared first so that a failed removal leaves no credit. The value is only handed back here;
    // the money moves in buy_wpn(), once the new weapon is made.
    money = 0;
    inventory_item* weapon = removable_weapon(slot);
    if (!weapon)
        return false;
    // The value found at activation is used again, so the credit matches the sum by which the
    // slots were judged affordable.
    money = charity(screen) ? 0 : trade_in;
    remove_weapon(weapon);
    tell_level(menu_event_weapon_replace);
    return true;
}

void trade_wpn_bar_change::buy_wpn()
{
    trade_wpn_slot* slot = selected_slot();
    inventory_item* weapon = offered_item();
    const u32 price = slot ? slot->cost : 0;
    // Copied because `refund` is cleared below, before the payment.
    const u32 credit = refund;
    if (parent_bar)
        parent_bar->child_closed();
    // Cleared before deactivate(), which would otherwise report a finished exchange as dropped.
    purge_slot_id = no_purge;
    refund = 0;
    inventory_item_object* offered = weapon ? weapon->dcast_inventory_item_object() : nullptr;
    if (!offered) {
        rlog("! trade: the chosen weapon is gone; the old one is paid for");
        // The old weapon is already given up at this point, so its value is still paid out,
        // without a price and without the success signal.
        pay(credit, weapon_money_kind);
        deactivate();
        return;
    }
    clone_for_player(*offered, trade_slot);
    // The parent's slot is pointed at the offered object, so it no longer refers to the weapon
    // traded in.
    if (parent_slot) {
        parent_slot->set_entity(gtl::weak_ptr<uobject>(offered->item_object()), false);
        parent_slot = nullptr;
    }
    // One net change instead of two: a credit of 750 against a price of 1200 takes 450, a credit
    // of 900 against 600 adds 300. The casts come before the subtraction because both values are
    // unsigned and a negative result would wrap.
    pay(s64(credit) - s64(price), weapon_money_kind);
    if (parent_bar)
        parent_bar->set_update_callbacks();
    signal(screen, vs::itrigger_trade::signal_success);
    // Closing comes last, since the steps above still use the parent bar and the screen.
    deactivate();
}
