/*
 * Settles a purchase and, separately, prepares the offer for the trade screen. commit checks for
 * room, prices the offer through calc_costs and then checks the money. Each refusal returns before
 * anything is spent, so one commit signals at most one outcome. execute takes no payment: it only
 * empties the offered weapon and opens the screen.
 */
#include "vs_blocks/player/vs_trade_deal.h"

#include <algorithm>
#include <limits>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/inventory_item.h"
#include "vs_blocks/player/player_blocks.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// Slots whose items never earn a trade-in value.
bool fast_slot(u32 slot)
{
    return slot == 0 || slot == 3 || slot == 9;
}

inventory_item* item_of(uobject* object)
{
    return object ? object->dcast_inventory_item() : nullptr;
}

} // namespace

void trade_deal::enumerate_input_pins(input_enumerator each)
{
    base_action::enumerate_input_pins(each);
    each(commit_input, "commit");
}

void trade_deal::enumerate_output_pins(output_enumerator each)
{
    each(target, "reference");
    each(nomoney, "nomoney");
    each(success, "success");
    each(toomany, "toomany");
}

// Both results are set before the first return, so an offer that earns nothing still reports the
// player's money. The offer need only be an inventory item, but the carried item in its slot has
// to be a weapon to count.
void trade_deal::calc_costs(uobject* object, cplayer& player, s64& trade_in, s64& money)
{
    trade_in = 0;
    money = player.money_count();
    inventory_item* item = item_of(object);
    inventory* carried = player.player_inventory();
    if (!item || !carried || fast_slot(item->item_slot()))
        return;
    inventory_item* owned = carried->get_item(item->item_slot(), 1);
    uobject* owned_object = owned ? owned->item_object() : nullptr;
    if (weapon* old = owned_object ? owned_object->dcast_weapon() : nullptr)
        trade_in = old->cost();
}

void trade_deal::commit()
{
    cplayer* player = level_cplayer();
    if (!player) {
        rlog("!G trade deal [%s]: no player on the level, nothing paid", dbg_script());
        return;
    }
    uobject* object = target_ref::get_target(target, 0, 0, 0).get();
    inventory_item* item = item_of(object);
    inventory* carried = player->player_inventory();
    // An offer that is no inventory item skips this check and earns no trade-in, so the full cost
    // is asked for it.
    if (item && carried && carried->how_much(item, 1, 0, 0, nullptr).amount == 0) {
        toomany.signal();
        return;
    }
    s64 trade_in = 0, money = 0;
    calc_costs(object, *player, trade_in, money);
    // The price may be negative (the trade-in is worth more): the player
    // gets the difference, at most what a spend can carry.
    const s64 price = std::max<s64>(s64(cost) - trade_in, std::numeric_limits<s32>::min());
    // A cost of 1000 with a trade-in of 300 gives a price of 700, and exactly 700 in money is
    // enough. A cost of 200 against 500 gives -300, which passes with a balance of zero or more.
    if (money < price) {
        nomoney.signal();
        return;
    }
    player->money_spend(s32(price));
    if (item)
        item->hud_show();
    success.signal();
}

void trade_deal::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* offered = object.get();
    // A null object or another kind of item skips the unloading, yet the screen still opens.
    weapon* firearm = offered && offered->dcast_weapon_magazined() ? offered->dcast_weapon() : nullptr;
    if (firearm)
        firearm->unload_magazine(0, 0);
    chudmanager* hud = game_hud();
    if (!hud)
        return;
    hud->deactivate_all();
    hud->update_player_weapons(level_cplayer());
    hud->trade_deal_show(nullptr);
}

void trade_deal::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u32 stored = in.r_u32(0, "cost");
    if (stored > cost_limit && !in.failed())
        rlog("!G trade deal [%s]: a cost of %u is kept at %u", dbg_script(), stored, cost_limit);
    // A stored 3000000000 becomes 2147483647. Without the cap the narrowing to s32 in commit could
    // wrap.
    cost = std::min(stored, cost_limit);
    wpn_name = in.r_str(0, "wpn_name");
    wpn_desc = in.r_str(0, "wpn_desc");
}

void trade_deal::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u32(0, "cost", "u32", cost);
    out.w_str(0, "wpn_name", "stringz", wpn_name);
    out.w_str(0, "wpn_desc", "stringz", wpn_desc);
}

} // namespace vs
