#pragma once
// The demo's trader: "demo_trader" (a gameplay entity of the statue's
// skeletal model, id demo_trader_id) standing in the hall south of the
// ladder's lane (window_check walks along z 0 to the ladder). Its use
// trigger (use action "trade") activates the trader's trade trigger, which
// opens the weapon trade screen: the money plate, the exit hint and the
// cursor over the scene; Escape closes it. The trigger offers one firearm,
// "demo_trade_rifle" (id demo_trade_rifle_id, a rifle of the carried
// rifle's record lying beside the trader, priced demo_rifle_price). The trigger's "success" echoes "demo: trade success", its
// "trade finish" "demo: trade finish".
//
// Content writing (the level's entity list and the logic's graph).

#include "level/entity_list_writer.h"

namespace vfx {

struct script_graph;

inline constexpr u16 demo_trader_id = 145;
inline constexpr float demo_trader_position[3] = {-10.5f, 0, -1.5f};
inline constexpr const char* demo_trade_action = "trade";
inline constexpr u16 demo_trade_rifle_id = 146;
inline constexpr float demo_trade_rifle_position[3] = {-11.5f, 0, -1.0f};

entity_fields demo_trader_entity();
// The offered firearm (no take permission: it is the trader's).
entity_fields demo_trade_rifle_entity();
// The use trigger on the trader and its trade trigger with the echoes.
void add_demo_trader(script_graph& graph);

} // namespace vfx
