#pragma once
// The demo player sells its rifles at the weapon trade screen: the screen
// is opened through the HUD on a trader that offers nothing; the player's
// weapon bar lists the player's weapon slots with the weapons held there
// (each with its model and its loaded and carried rounds); Right selects
// the second slot, its menu's "sell" asks the sale's question and Return
// confirms it. The weapon's trade-in value (the "weapon_price" factor times
// the item table's prices of the weapon and its attachments) is added to
// the money, the level hears menu event 48, the weapon leaves the
// inventory by the next garbage collection, and once the bar's two timer
// calls have run the slot is empty. Then the next slot's weapon is sold
// the same way until one weapon is left, on which "sell" is hidden. A line
// each:
//   "demo_walk: trade: slot 2 shows demo_crate_rifle (model), loaded 30, carried 90"
//   "demo_walk: trade: sold demo_crate_rifle of slot 2 for 225 (300 at 0.75), money 100 -> 325, menu event 48 heard"
//   "demo_walk: trade: the last weapon demo_carried_ak74 cannot be sold"
//
// Tools code: the game thread of a running engine whose level has loaded,
// the player in control. Frames are counted, never timed.

class cplayer;

namespace vfx {

// False, with a line saying why, when a step did not happen as above.
bool demo_trade_sale(cplayer& player, void (*frame)());

} // namespace vfx
