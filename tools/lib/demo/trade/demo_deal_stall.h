#pragma once
// The demo player buys the deal stall's rifle (demo_trade.h) through the
// trade blocks: it stands before the stall's trader and uses it (the use
// trigger opens the weapon trade screen through the stall's trade
// trigger), then chooses the offer as the screen's weapon bar would, by
// `select_object(0)` on the interface the screen holds. The graph's deal
// takes demo_deal_cost less the trade-in of the weapon in the rifle's slot,
// its purge lays that weapon on the stall's table and its take hands the
// rifle over, echoing "demo: bought"; Escape closes the screen. One line:
//   "demo_deal: bought demo_deal_rifle for 200 (500 less 300 for <old>),
//    money <m> -> <m - 200>, slot 2 holds demo_deal_rifle, <old> lies on
//    demo_stall_table; 'demo: bought' x1"
//
// Tools code: the game thread of a running engine whose level has loaded,
// the player in control and carrying a weapon in the rifle's slot. Frames
// are counted, never timed.

class cplayer;

namespace vfx {

// False, with a line saying why, when a step did not happen as above.
bool demo_deal_stall(cplayer& player, void (*frame)(), void (*press_use)(bool down));

} // namespace vfx
