#pragma once
// The demo's ammunition trader: "demo_ammo_trader" (a gameplay entity of
// the statue's model) standing south of the weapon trader (demo_trade.h),
// its table "demo_ammo_table" behind it, and on the table a box of the
// rifle's cartridges, a grenade, a medkit and a filter. Its use trigger
// (use action "trade") activates its trade trigger, set to exchange mode
// (trade type 1), which opens the exchange screen with its three goods
// groups; Escape in the groups closes it. The trigger's "trade start"
// echoes "demo: exchange start", its "object browse" "demo: exchange
// browse".
//
// demo_ammo_exchange, on the game thread of a running engine whose level
// has loaded: the player stands before the trader, uses it, and once the
// screen is open prints "demo_trade: exchange groups <n>"; it opens the
// ammunition group, comes back by Escape and closes the screen by Escape
// ("demo_trade: exchange: Escape in the ammunition bar went back to the
// groups, Escape in the groups closed the screen").

#include <vector>

#include "core/types.h"
#include "level/entity_list_writer.h"

class cplayer;

namespace vfx {

struct script_graph;

inline constexpr u16 demo_ammo_trader_id = 240;
inline constexpr float demo_ammo_trader_position[3] = {-10.5f, 0, -4.5f};
inline constexpr u16 demo_ammo_table_id = 241;
inline constexpr float demo_ammo_table_position[3] = {-11.5f, 0, -4.6f};
inline constexpr u16 demo_ammo_box_id = 242, demo_ammo_grenade_id = 243, demo_ammo_medkit_id = 244,
                     demo_ammo_filter_id = 246;
// Where a person stands to use it (east of it, facing -x).
inline constexpr float demo_ammo_trader_stand_x = -8.9f;

std::vector<entity_fields> demo_ammo_trader_entities();
// The use trigger on the trader and its trade trigger in exchange mode.
void add_demo_ammo_trader(script_graph& graph);

bool demo_ammo_exchange(cplayer& player, void (*frame)(), void (*press_use)(bool down));

} // namespace vfx
