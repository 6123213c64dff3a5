/*
 * Plays a customer at the demo trader: it places the player, presses use, buys the first offer
 * into the empty slot 2, trades that weapon in for the second offer and leaves by Escape. The
 * order matters, since the trade-in needs the weapon that the purchase left in the slot. The steps
 * share a deal_run, whose waits run the game's frames themselves until a condition holds or a
 * frame limit is reached. Meanwhile a log callback counts the trader graph's echoes, and the
 * result depends on those counts as well as on the weapons and the money.
 */
#include "demo/trade/demo_trade_deal.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/math/matrix.h"
#include "demo/trade/demo_trade.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/items/trade/trade_screens.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/vs/itrigger_trade.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/inventory_item.h"

namespace vfx {

namespace trade_deal_steps {

constexpr int return_key = 28, escape_key = 1, right_key = 205;
// The limit of a single wait, in frames; a step that waits several times may take several times as
// many.
constexpr int deal_frames = 600;
// The slot bought into and then traded in: a copy the serial clone makes
// takes its slot from its own static data (the rifle's and the revolver's
// is 2), so the trade keeps to that slot.
constexpr u32 traded_slot = 2;

// The trader graph's echoes, as the log has them (any thread), and the
// first warnings of the deal, which a deal that went wrong prints (under
// their lock).
std::atomic<int> s_starts{0}, s_successes{0}, s_finishes{0};
// Later warnings are dropped, so a log full of them cannot grow the list without end.
constexpr std::size_t warnings_kept = 8;
std::mutex s_warnings_lock;
std::vector<std::string> s_warnings;

// The echo is searched for anywhere in the line, whatever the log puts before it, while a warning
// is known by a '!' as its first character. A line raises one counter at most.
void count_trade_echoes(const char* line)
{
    if (std::strstr(line, "demo: trade start"))
        ++s_starts;
    else if (std::strstr(line, "demo: trade success"))
        ++s_successes;
    else if (std::strstr(line, "demo: trade finish"))
        ++s_finishes;
    else if (line[0] == '!') {
        std::lock_guard<std::mutex> hold(s_warnings_lock);
        if (s_warnings.size() < warnings_kept)
            s_warnings.emplace_back(line);
    }
}

void print_warnings()
{
    std::lock_guard<std::mutex> hold(s_warnings_lock);
    for (const std::string& line : s_warnings)
        std::printf("demo_trade: the log said: %s\n", line.c_str());
}

// Holds references and owns nothing: the screen belongs to the HUD, and the run lives for one call
// of demo_trade_deal.
struct deal_run {
    cplayer& player;
    void (*frame)();
    cui_trade_deal& screen;

    inventory_item* held(u32 slot)
    {
        inventory* carried = player.player_inventory();
        return carried ? carried->get_item(slot, 1) : nullptr;
    }
    // The condition is tested before each frame, so one that already holds costs no frame, and
    // once more at the end, so the work of the last frame counts. After a success it is therefore
    // called a second time: it must have no side effects.
    template <class Done>
    bool frames_until(Done done)
    {
        for (int i = 0; i < deal_frames && !done(); ++i)
            frame();
        return done();
    }
    u32 money() { return player.player_inventory() ? player.player_inventory()->money() : 0; }
    // The money the last sale paid may still be on its way into the
    // inventory (as money ammunition): a deal starts once it is in (or a
    // line says it never came).
    bool money_settled()
    {
        // Both amounts are widened to s64, so a signed and an unsigned count compare by value.
        return frames_until([&] { return s64(money()) == s64(player.money_count()); });
    }
};

// What the player holds, each item by name and slot, for a deal that
// went wrong.
void print_held(deal_run& run)
{
    // Without an inventory the line stays empty and "nothing" is printed.
    inventory* carried = run.player.player_inventory();
    std::string line;
    if (carried)
        (void)carried->find_held(false, [&](inventory_item& item, uobject& object) {
            char entry[160];
            std::snprintf(entry, sizeof entry, "%s%s in slot %u%s%s", line.empty() ? "" : ", ", object.name().c_str(),
                          item.item_slot(), item.useful() ? "" : " (not useful)",
                          (object.object_flags & object_flag::destroy_requested) ? " (doomed)" : "");
            line += entry;
            // False tells find_held to go on, so the visitor sees the whole inventory; the search
            // itself is not meant to find anything.
            return false;
        });
    std::printf("demo_trade: the player holds %s\n", line.empty() ? "nothing" : line.c_str());
    print_warnings();
}

// Returns a copy, so trade_in can still print the old weapon's name after that weapon is gone.
std::string weapon_name(inventory_item* item)
{
    const uobject* object = item ? item->item_object() : nullptr;
    return object ? object->name().c_str() : "nothing";
}

// The player's bar's selection on the weapon slot, its menu enabled.
bool select(deal_run& run, u32 slot)
{
    // An open child bar or a disabled menu means the last deal is still under way; a slot change
    // has to wait for it.
    trade_wpn_bar_single& bar = run.screen.single_bar;
    if (!run.frames_until([&] { return bar.menu_enabled == 1 && !bar.child_bar; }))
        return false;
    // The flag is the direction: from slot 1 to slot 2 the test 1 < 2 passes true, a step up. The
    // bound of one step per slot ends the loop when the bar has no such slot, and the return value
    // then tells.
    for (u32 i = 0; i < bar.slots.size() && bar.current_slot_id() != slot; ++i)
        bar.change_slot(bar.current_slot_id() < slot);
    bar.handle_menu(false);
    return bar.current_slot_id() == slot;
}

// Return on the open bar, then Return on its question.
bool confirm(deal_run& run, trade_offer_bar& bar)
{
    // The first Return goes to the screen and the second to the question's dialog, which gets it
    // only once it is the bar's current dialog and in state 0. True means the question was
    // answered, not that the deal is done: the callers wait for the weapon themselves.
    run.screen.r_on_key_press(0, return_key, 0, 0);
    if (!run.frames_until([&] { return bar.dialog == &bar.offer_dialog && bar.dialog_state == 0; })) {
        std::printf("demo_trade: Return asked no question\n");
        return false;
    }
    bar.offer_dialog.r_on_key_press(0, return_key, 0, 0);
    return true;
}

bool buy_into_empty_slot(deal_run& run)
{
    if (!select(run, traded_slot) || run.held(traded_slot)) {
        std::printf("demo_trade: slot %u is not there empty\n", traded_slot);
        return false;
    }
    run.screen.single_bar.on_click(0, str_shared("buy"));
    trade_wpn_bar_trader& bar = run.screen.trader_bar;
    // Null stands both for a bar that did not open and for one with nothing selected.
    const trade_wpn_slot* offered = bar.active ? bar.selected_slot() : nullptr;
    if (!offered) {
        std::printf("demo_trade: \"buy\" opened no trader bar\n");
        return false;
    }
    // Copied before the deal, because offered points to a slot of the bar and the deal may change
    // it.
    const u32 price = offered->cost;
    // The balance is read after this wait, or money still arriving from an earlier sale would look
    // like part of this deal. A wait that ran out is printed but does not fail the step by itself.
    const bool settled = run.money_settled();
    const u32 before = run.money();
    if (!confirm(run, bar))
        return false;
    const bool arrived = run.frames_until([&] { return run.held(traded_slot) != nullptr; });
    std::printf("demo_trade: bought %s for %u, money %u\n", weapon_name(run.held(traded_slot)).c_str(), price,
                run.money());
    // Adding the price to the new balance avoids an unsigned subtraction that could wrap: 1000
    // before and a price of 400 must leave 600, and 600 + 400 == 1000.
    const bool paid = run.money() + price == before;
    if (!settled || !arrived || !paid)
        std::printf("demo_trade: the purchase %s, %s, %s (money %u before)\n", settled ? "settled" : "never settled",
                    arrived ? "arrived" : "never arrived", paid ? "paid" : "not paid as priced", before);
    if (!arrived)
        print_held(run);
    return arrived && paid;
}

bool trade_in(deal_run& run)
{
    if (!select(run, traded_slot) || !run.held(traded_slot)) {
        std::printf("demo_trade: slot %u holds nothing to trade in\n", traded_slot);
        return false;
    }
    // By id: the copy may take the freed weapon's memory.
    const uobject* old_object = run.held(traded_slot)->item_object();
    // With no object the id is one that stands for none, so the first object to appear in the slot
    // counts as the replacement.
    const u32 old_id = old_object ? old_object->id : 0xFFFFFFFFu;
    const std::string old_name = weapon_name(run.held(traded_slot));
    // An empty slot is not a replacement, so the moment between the old weapon leaving and the new
    // one arriving does not end the wait.
    const auto replaced = [&] {
        inventory_item* now = run.held(traded_slot);
        const uobject* object = now ? now->item_object() : nullptr;
        return object && object->id != old_id;
    };
    run.screen.single_bar.on_click(0, str_shared("trade"));
    trade_wpn_bar_change& bar = run.screen.change_bar;
    // The revolver, the second offer: the first is the rifle's own kind.
    run.screen.r_on_key_press(0, right_key, 0, 0);
    const trade_wpn_slot* offered = bar.active ? bar.selected_slot() : nullptr;
    if (!offered) {
        std::printf("demo_trade: \"trade\" opened no change bar\n");
        return false;
    }
    // Signed, as the exchange can go either way: a weapon worth 300 against an offer of 500 gives
    // -200, which the player pays, and the reverse gives 200, which the player receives.
    const s64 change = s64(bar.player_slot.cost) - s64(offered->cost);
    const bool settled = run.money_settled();
    const u32 before = run.money();
    if (offered->match)
        std::printf("demo_trade: the trader offers %s's own kind\n", old_name.c_str());
    // The index counts from 0. This is just reported; the exchange goes on with the offer that is
    // selected.
    if (bar.current != 1)
        std::printf("demo_trade: Right did not select the second offer\n");
    if (!confirm(run, bar))
        return false;
    // Waits for the bar to close as well as for the new weapon, so the screen is back on the
    // player's bar when Escape is pressed.
    const bool arrived =
        run.frames_until([&] { return !bar.active && replaced(); });
    std::printf("demo_trade: traded %s for %s, money %u\n", old_name.c_str(),
                weapon_name(run.held(traded_slot)).c_str(), run.money());
    const bool paid = s64(run.money()) == s64(before) + change;
    if (!settled || !arrived || !paid)
        std::printf("demo_trade: the exchange %s, %s, %s (money %u before, change %lld)\n",
                    settled ? "settled" : "never settled", arrived ? "arrived" : "never arrived",
                    paid ? "paid" : "not paid as priced", before, static_cast<long long>(change));
    if (!arrived)
        print_held(run);
    return arrived && paid;
}

// What the trigger hands the screen besides its offers: the storage (the
// screen's own `storage`) and the customisation point.
void print_trader_objects(cui_trade_deal& screen)
{
    vs::itrigger_trade* trigger = screen.trigger();
    const auto name = [](const gtl::weak_ptr<uobject>& object) {
        const uobject* o = object.get();
        return o ? o->name().c_str() : "nothing";
    };
    std::printf("demo_trade: at the trader: %u offers, storage %s, customisation point %s\n",
                trigger ? trigger->get_objects_count() : 0, name(screen.storage()),
                trigger ? name(trigger->get_customize_entity()) : "nothing");
}

} // namespace trade_deal_steps

using namespace trade_deal_steps;

bool demo_trade_deal(cplayer& player, void (*frame)(), void (*press_use)(bool down))
{
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud) {
        std::printf("demo_trade: no HUD\n");
        return false;
    }
    // Before the trader, facing -z.
    _matrix facing = m4f_identity;
    // Half a turn about the vertical axis: i and k are both negated, which keeps the matrix a
    // rotation. The place is 1.2 in front of the trader, at z -1.5 + 1.2 = -0.3, and the head's
    // angle of pi below agrees with the body.
    facing.i = {-1, 0, 0, 0};
    facing.k = {0, 0, -1, 0};
    facing.c = {demo_trader_position[0], 0, demo_trader_position[2] + 1.2f, 1};
    player.force_transform(facing, 0);
    player.head_angles(0.3f, std::numbers::pi_v<float>, 0);
    deal_run run{player, frame, hud->trade_deal()};
    // Use acts on what the player has in front of it, so the trader must have become the nearest
    // item before the key goes down.
    const bool faced = run.frames_until([&] {
        const uobject* chosen = player.nearest_item.get();
        return chosen && chosen->id == demo_trader_id;
    });
    // The key stays down until the screen shows or the wait runs out, and the frame after the
    // release lets the game see it go up.
    press_use(true);
    const bool opened = run.frames_until([&] { return hud->is_trade_show(); });
    press_use(false);
    frame();
    if (!faced || !opened) {
        std::printf("demo_trade: the trader %s, the screen %s\n", faced ? "was in sight" : "was not in sight",
                    opened ? "opened" : "did not open");
        // Also covers a screen that opened although the trader was not the nearest item, so a
        // failure leaves none open.
        hud->trade_deal_hide();
        return false;
    }
    print_trader_objects(run.screen);
    // Counters and warnings outlive a call, so they are cleared before the callback is added.
    // Lines logged while the screen was opening are not counted.
    s_starts = 0, s_successes = 0, s_finishes = 0;
    {
        std::lock_guard<std::mutex> hold(s_warnings_lock);
        s_warnings.clear();
    }
    log_add_callback(count_trade_echoes);
    const bool bought = buy_into_empty_slot(run);
    const bool traded = bought && trade_in(run);
    // Sent after a failed deal too, so the screen is not left open.
    run.screen.r_on_key_press(0, escape_key, 0, 0);
    const bool closed = run.frames_until([&] { return !hud->is_trade_show(); });
    // One more frame before the callback goes, so that echoes fired by the closing are still
    // counted.
    frame();
    log_rem_callback(count_trade_echoes);
    std::printf("demo_trade: Escape %s the screen; 'demo: trade start' x%d, 'demo: trade success' x%d, 'demo: trade "
                "finish' x%d\n",
                closed ? "closed" : "did not close", s_starts.load(), s_successes.load(), s_finishes.load());
    // Two deals must give two successes and two finishes; a third of either fails the run as a
    // missing one does. The starts are printed but not tested.
    return bought && traded && closed && s_successes == 2 && s_finishes == 2;
}

} // namespace vfx
