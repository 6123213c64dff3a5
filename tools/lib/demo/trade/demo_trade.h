#pragma once
// The demo's trader: "demo_trader" (a gameplay entity of the statue's
// skeletal model, id demo_trader_id) standing in the hall south of the
// ladder's lane (window_check walks along z 0 to the ladder). Its use
// trigger (use action "trade") activates the trader's trade trigger, which
// opens the weapon trade screen: the money plate, the exit hint and the
// cursor over the scene; Escape closes it. The trigger offers two firearms
// lying beside the trader: "demo_trade_rifle" (id demo_trade_rifle_id, of
// the carried rifle's record, priced demo_rifle_price) and
// "demo_trade_revolver" (id demo_trade_revolver_id, priced
// demo_revolver_price). The trigger's "success" echoes "demo: trade success", its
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
inline constexpr u16 demo_trade_revolver_id = 147;
inline constexpr float demo_trade_revolver_position[3] = {-11.5f, 0, -2.0f};

entity_fields demo_trader_entity();
// The offered firearms (no take permission: they are the trader's).
entity_fields demo_trade_rifle_entity();
entity_fields demo_trade_revolver_entity();
// The use trigger on the trader and its trade trigger with the echoes.
void add_demo_trader(script_graph& graph);

} // namespace vfx
