#pragma once
// The demo player at the demo trader (demo_trade.h), after the sale left it
// one weapon (an abzac in slot 1): it stands before the trader and uses it
// (the use trigger opens the weapon trade screen through the trade
// trigger), buys the trader's rifle into its empty slot 2 through the
// trader bar's question, trades that rifle in for the trader's revolver
// through the change bar's, and leaves by Escape. Prints "demo_trade:
// bought <name> for <price>, money <m>" and "demo_trade: traded <old> for
// <new>, money <m>".
//
// The game thread of a running engine whose level has loaded.

class cplayer;

namespace vfx {

bool demo_trade_deal(cplayer& player, void (*frame)(), void (*press_use)(bool down));

} // namespace vfx
