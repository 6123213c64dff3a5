/*
 * Opens the trade screen on a plain_offer instead of a trader's trigger and sells the player's
 * weapons until one is left. Each sale is checked from three sides: the money must rise by the
 * value worked out beforehand, the level must send one menu event 48, and the slot must empty in
 * both the inventory and the bar. The last weapon must then offer no sale. A sale_run carries the
 * player, the screen and the event listener through these steps, and the level holds a pointer to
 * that listener until the end.
 */
#include "demo/trade/demo_trade_sale.h"

#include <cstdio>
#include <string>

#include "demo/trade/plain_offer.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/items/trade/trade_screens.h"
#include "game/level/clevel.h"
#include "game/level/level_input_triggers.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

constexpr int key_right = 205, key_return = 28, sale_event = 48;
constexpr int frame_limit = 600;

// The level's listener of menu event 48 while the sale runs.
class sale_listener final : public vs::trigger_menu_event {
public:
    bool check_event(umainmenu::emenu_events event) const override { return int(event) == sale_event; }
    void trigger(umainmenu::emenu_events, const gtl::weak_ptr<uobject>&) override { ++heard; }
    int heard = 0;
};

// The listener is a member by value and the level is given its address, so the run must not be
// copied or destroyed while it is registered.
struct sale_run {
    cplayer& player;
    void (*frame)();
    cui_trade_deal& screen;
    sale_listener listener;

    trade_wpn_bar_single& bar() { return screen.single_bar; }
    inventory* carried() { return player.player_inventory(); }
    inventory_item* held(u32 slot) { return carried() ? carried()->get_item(slot, 1) : nullptr; }
    // Counts weapons in slots 1, 2 and 16; what lies in another slot does not keep the selling
    // going.
    u32 weapons()
    {
        u32 n = 0;
        for (u32 slot : {1u, 2u, 16u})
            n += held(slot) ? 1 : 0;
        return n;
    }
    // Takes a plain function pointer, so the lambdas passed in cannot capture and get the run as
    // their argument instead. The last test comes after the last frame, so what that frame did
    // still counts.
    bool frames_until(bool (*done)(sale_run&))
    {
        for (int i = 0; i < frame_limit; ++i) {
            if (done(*this))
                return true;
            frame();
        }
        return done(*this);
    }
    bool sell_shown()
    {
        // A menu without a "sell" entry counts the same as one whose entry is hidden.
        const context_menu& menu = bar().menu;
        for (const context_menu::menu_item& entry : menu.items)
            if (entry.key == str_shared("sell"))
                return entry.visible != 0;
        return false;
    }
};

const char* name_of(inventory_item* item)
{
    const uobject* object = item ? item->item_object() : nullptr;
    return object ? object->name().c_str() : "nothing";
}

bool list_slots(sale_run& run)
{
    bool shown = true;
    // Compares the bar with the inventory: a slot that holds a weapon must show that very object,
    // with its model drawn. An empty slot passes, and a mismatch does not stop the loop, so each
    // slot gets its line.
    for (const trade_wpn_slot& slot : run.bar().slots) {
        inventory_item* weapon = run.held(slot.slot_id);
        const uobject* object = weapon ? weapon->item_object() : nullptr;
        const bool model = object && slot.model_entity.get() == object && (slot.draw_flags & trade_wpn_slot::draw_model);
        std::printf("demo_walk: trade: slot %u shows %s%s, loaded %d, carried %d\n", slot.slot_id, name_of(weapon),
                    model ? " (model)" : "", slot.loaded_count, slot.count);
        if (weapon && (!model || slot.entity.get() != object))
            shown = false;
    }
    return shown;
}

// One sale of the selected slot's weapon; false with a line.
bool sell_selected(sale_run& run)
{
    trade_wpn_bar_single& bar = run.bar();
    const u32 slot = bar.current_slot_id();
    inventory_item* weapon = run.held(slot);
    if (!weapon || !run.sell_shown()) {
        std::printf("demo_walk: trade: slot %u holds %s and offers no sale\n", slot, name_of(weapon));
        return false;
    }
    // Name, value and price are taken before the sale, as the weapon must not be touched once it
    // is sold.
    const std::string name = name_of(weapon);
    const u32 value = trade_wpn_bar::calc_weapon_cost(&run.screen, weapon);
    // Serves the printed ratio alone: a value of 300 for a price of 600 prints 0.50, and a price
    // of 0 prints 0.00 instead of dividing by it.
    const s32 price = g_game->get_item_cost(weapon->ui_type(), 0, 0, false);
    const u32 before = run.carried()->money();
    const int heard = run.listener.heard;
    // The entry chosen, as the menu reports it to its bar.
    bar.on_click(0, str_shared("sell"));
    if (!run.frames_until([](sale_run& r) { return r.bar().dialog == &r.bar().sell_dialog && r.bar().dialog_state == 0; })) {
        std::printf("demo_walk: trade: \"sell\" asked no question\n");
        return false;
    }
    bar.sell_dialog.r_on_key_press(0, key_return, 0, 0);
    // Read with no frame in between: the payment and the menu event have to happen inside the key
    // press, while the slot is allowed to empty in later frames.
    const u32 after = run.carried()->money();
    // A value of 0 fails, since before + 0 would match even if nothing was paid. With 100 before
    // and a value of 300, the balance must be exactly 400.
    const bool paid = value > 0 && after == before + value && run.listener.heard == heard + 1;
    // The inventory slot empties and the menu comes back first; then the bar's own slot is
    // checked, which must have let go of the entity too.
    const bool gone = run.frames_until([](sale_run& r) {
        return r.bar().menu_enabled == 1 && !r.held(r.bar().current_slot_id());
    });
    const trade_wpn_slot* shown = bar.selected_slot();
    const bool emptied = gone && shown && !shown->entity.get();
    std::printf("demo_walk: trade: sold %s of slot %u for %u (%d at %.2f), money %u -> %u, menu event 48 %s, "
                "the slot %s\n",
                name.c_str(), slot, value, price, price ? double(value) / double(price) : 0.0, before, after,
                run.listener.heard > heard ? "heard" : "not heard",
                emptied ? "empty once the timer calls ran" : "still showing it");
    return paid && emptied;
}

bool sell_down_to_one(sale_run& run)
{
    bool sold = true;
    // Each successful sale removes one counted weapon, and a failed one clears sold, so the loop
    // ends either way.
    while (sold && run.weapons() > 1) {
        // The next filled slot after the first.
        bool moved = false;
        // Moves on before it sells: with slot 1 selected and weapons in 1 and 2, the weapon in
        // slot 2 goes and the one in slot 1 is kept. Three presses are tried, to pass over empty
        // slots.
        for (int i = 0; i < 3 && !moved; ++i) {
            run.screen.r_on_key_press(0, key_right, 0, 0);
            run.frame();
            moved = run.held(run.bar().current_slot_id()) != nullptr;
        }
        sold = moved && sell_selected(run);
    }
    if (!sold)
        return false;
    // Back to the last weapon: its menu has no "sell".
    for (u32 i = 0; i < run.bar().slots.size() && !run.held(run.bar().current_slot_id()); ++i) {
        // Steps the other way, at most once per slot, and has the menu handled after each step,
        // since sell_shown reads the menu of the slot now selected.
        run.bar().change_slot(false);
        run.bar().handle_menu(false);
    }
    inventory_item* last = run.held(run.bar().current_slot_id());
    const bool kept = last && !run.sell_shown();
    std::printf("demo_walk: trade: the last weapon %s %s\n", name_of(last),
                kept ? "cannot be sold" : "still offers \"sell\"");
    return kept;
}

} // namespace

bool demo_trade_sale(cplayer& player, void (*frame)())
{
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud || !g_level) {
        std::printf("demo_walk: trade: no HUD\n");
        return false;
    }
    // The screen is given a pointer to this local, so trade_deal_hide has to run before the
    // function returns.
    plain_offer offer;
    sale_run run{player, frame, hud->trade_deal(), {}};
    // The running level is the game's clevel.
    clevel& level = *static_cast<clevel*>(g_level);
    // Done before the screen opens, so a failure here leaves nothing to undo.
    if (!level.menu_event_triggers.push_back(&run.listener))
        return false;
    hud->trade_deal_show(&offer);
    // Gives the screen a few frames to fill its slots before list_slots reads them.
    for (int i = 0; i < 3; ++i)
        frame();
    const bool listed = hud->is_trade_show() && list_slots(run);
    const bool sold = listed && sell_down_to_one(run);
    // Hiding and unregistering are reached after a failed listing or sale as well; otherwise the
    // level would keep a pointer to a listener that is gone.
    hud->trade_deal_hide();
    (void)level.menu_event_triggers.erase_fast_every(static_cast<vs::trigger_menu_event*>(&run.listener));
    frame();
    return sold && !hud->is_trade_show();
}

} // namespace vfx
