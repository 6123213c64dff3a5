/*
 * Buys the single rifle a stall's trader offers and checks the deal from three sides: the player's
 * money, the slots of the inventory, and the table on which the replaced weapon must end up. The
 * script graph's own report of the deal comes in through a log callback that counts matching lines
 * in two counters. What the deal changes, the old weapon and the money, is noted before the offer
 * is selected. Each wait goes through one helper that runs frames up to a limit, so a step that
 * never happens ends in a report instead of a hang.
 */
#include "demo/trade/demo_deal_stall.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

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

namespace deal_stall_steps {

constexpr int escape_key = 1;
constexpr int step_frames = 600;

// The stall graph's echoes, as the log has them (any thread).
std::atomic<int> s_bought{0}, s_refused{0};

// Registered with the log, so it may run on another thread than the demo's; the counters are
// atomic for that. The text is searched for within the line, so a prefix does no harm, and a line
// adds to one counter at most.
void count_stall_echoes(const char* line)
{
    if (std::strstr(line, "demo: bought"))
        ++s_bought;
    else if (std::strstr(line, "demo: deal nomoney") || std::strstr(line, "demo: deal toomany"))
        ++s_refused;
}

// Holds a reference to the player and the caller's frame function for the length of one visit; it
// owns neither.
struct stall_run {
    cplayer& player;
    void (*frame)();

    template <class Done>
    bool frames_until(Done done)
    {
        for (int i = 0; i < step_frames && !done(); ++i)
            frame();
        return done();
    }
    inventory* carried() const { return player.player_inventory(); }
    // Signed, so that a difference of two amounts stays right when a deal leaves the player with
    // more than before.
    s64 money() const { return carried() ? s64(carried()->money()) : 0; }
    // The slot the object with `id` is held in; 22 when it is not held.
    u32 slot_of(u32 id) const
    {
        u32 slot = 22;
        if (carried())
            (void)carried()->find_held(false, [&](inventory_item& item, uobject& object) {
                // Returning false passes over an item; the slot is written only for the matching
                // object, so 22 survives a search without a match.
                if (object.id != id)
                    return false;
                slot = item.item_slot();
                return true;
            });
        return slot;
    }
};

const char* name_of(const uobject* object)
{
    return object ? object->name().c_str() : "nothing";
}

// Before the stall's trader, facing it (-z), until its use is offered.
bool face_trader(stall_run& run)
{
    // Both i and k are negated, a half turn about the up axis; negating k alone would mirror the
    // player's frame. It stands 1.2 m from the trader on the +z side.
    _matrix facing = m4f_identity;
    facing.i = {-1, 0, 0, 0};
    facing.k = {0, 0, -1, 0};
    facing.c = {demo_stall_trader_position[0], 0, demo_stall_trader_position[2] + 1.2f, 1};
    run.player.force_transform(facing, 0);
    run.player.head_angles(0.3f, std::numbers::pi_v<float>, 0);
    return run.frames_until([&] {
        const uobject* chosen = run.player.nearest_item.get();
        return chosen && chosen->id == demo_stall_trader_id;
    });
}

} // namespace deal_stall_steps

bool demo_deal_stall(cplayer& player, void (*frame)(), void (*press_use)(bool down))
{
    // Here only: the sale's steps of a unity batch have names of their own.
    using namespace deal_stall_steps;
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud) {
        std::printf("demo_deal: no HUD\n");
        return false;
    }
    stall_run run{player, frame};
    const bool faced = face_trader(run);
    press_use(true);
    const bool opened = run.frames_until([&] { return hud->is_trade_show(); });
    press_use(false);
    frame();
    vs::itrigger_trade* trigger = opened ? hud->trade_deal().trigger() : nullptr;
    // The object is asked for only when the trigger has exactly one, so an empty or larger offer
    // ends in the report below.
    const uobject* offered = trigger && trigger->get_objects_count() == 1 ? trigger->get_object(0).get() : nullptr;
    // The weapon now in the slot is the one the rifle is to replace; without it there would be no
    // trade-in to check.
    inventory_item* old_item = run.carried() ? run.carried()->get_item(demo_deal_slot, 1) : nullptr;
    uobject* old_object = old_item ? old_item->item_object() : nullptr;
    if (!faced || !trigger || !offered || offered->id != demo_deal_rifle_id || !old_object) {
        std::printf("demo_deal: the trader %s, the screen %s, the offer %s, slot %u holds %s\n",
                    faced ? "was in sight" : "was not in sight", opened ? "opened" : "did not open",
                    name_of(offered), demo_deal_slot, name_of(old_object));
        hud->trade_deal_hide();
        return false;
    }
    // Id, weak pointer and a copy of the name are kept, because the deal takes the object out of
    // the inventory and the later steps must not rely on it still existing.
    const u32 old_id = old_object->id;
    const gtl::weak_ptr<uobject> old_weapon(old_object);
    const std::string old_name = old_object->name().c_str();
    // The inventory's money and the player's count must agree first; otherwise a change still
    // under way would be taken for part of the price.
    const bool settled = run.frames_until([&] { return run.money() == s64(player.money_count()); });
    const s64 before = run.money();
    // Zeroed before the callback is added, so a second visit starts from nothing and only echoes
    // from here on count.
    s_bought = 0, s_refused = 0;
    log_add_callback(count_stall_echoes);
    // As the screen's weapon bar does when the pointer picks the offer.
    trigger->select_object(0);
    // The echo alone is not enough: the rifle must be held and the old weapon no longer held in
    // the same frame.
    const bool arrived = run.frames_until([&] {
        return s_bought > 0 && run.slot_of(demo_deal_rifle_id) != 22 && run.slot_of(old_id) == 22;
    });
    const uobject* table = nullptr;
    // Each test looks up the parent afresh; the pointer left by the last one is used for the
    // printed line only if the wait succeeded.
    const bool laid = run.frames_until([&] {
        const uobject* old_now = old_weapon.get();
        table = old_now ? old_now->parent.get() : nullptr;
        return table && table->id == demo_stall_table_id;
    });
    const s64 after = run.money();
    const u32 slot = run.slot_of(demo_deal_rifle_id);
    // The net price, after the old weapon's value: were the cost 1000 and the money to go from
    // 5000 to 4300, 700 was paid and 300 allowed for the weapon.
    const s64 paid = before - after;
    std::printf("demo_deal: bought demo_deal_rifle for %lld (%u less %lld for %s), money %lld -> %lld, slot %u "
                "holds %s, %s lies on %s; 'demo: bought' x%d\n",
                static_cast<long long>(paid), demo_deal_cost, static_cast<long long>(s64(demo_deal_cost) - paid),
                old_name.c_str(),
                static_cast<long long>(before), static_cast<long long>(after), slot,
                slot == 22 ? "nothing" : "demo_deal_rifle", old_name.c_str(), laid ? name_of(table) : "nothing",
                s_bought.load());
    hud->trade_deal().r_on_key_press(0, escape_key, 0, 0);
    const bool closed = run.frames_until([&] { return !hud->is_trade_show(); });
    frame();
    // Removed only after the closing frames, so that late echoes still count; no return lies
    // between adding and removing it.
    log_rem_callback(count_stall_echoes);
    if (!settled || !arrived || !laid || !closed || s_refused)
        std::printf("demo_deal: the money %s, the rifle %s, the old weapon %s, the screen %s, %d refusals\n",
                    settled ? "settled" : "never settled", arrived ? "arrived" : "never arrived",
                    laid ? "on the table" : "not on the table", closed ? "closed" : "stayed open", s_refused.load());
    // The wait above accepted one echo or more; here it must be exactly one, so a deal reported
    // twice fails.
    return settled && arrived && laid && closed && s_bought == 1 && s_refused == 0;
}

} // namespace vfx
