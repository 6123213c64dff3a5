#pragma once
// The demo's trader: "demo_trader" (a gameplay entity of the statue's
// skeletal model, id demo_trader_id) standing in the hall south of the
// ladder's lane (window_check walks along z 0 to the ladder). Its use
// trigger (use action "trade") activates the trader's trade trigger, which
// opens the weapon trade screen: the money plate, the exit hint and the
// cursor over the scene; Escape closes it. Behind the trader stands its
// table, "demo_trade_table" (a flat crate prop); the trigger offers what
// lies on it: "demo_trade_rifle" (id demo_trade_rifle_id, of the carried
// rifle's record, priced demo_rifle_price), "demo_trade_revolver" (id
// demo_trade_revolver_id, priced demo_revolver_price) and a box of the
// rifle's cartridges, "demo_trade_box" (id demo_trade_box_id). The
// trigger's "target" is the storage, the crate "demo_trade_storage" beside
// the table; its "customize point" the stand "demo_trade_stand" at the
// table's end, where a weapon is laid to be customised. The trigger's
// "success" echoes "demo: trade success", its "trade finish" "demo: trade
// finish", its "trade start" "demo: trade start", and its "object browse"
// and "context browse" (the player's bar chose another slot or menu entry)
// "demo: trade slot browse" and "demo: trade menu browse".
//
// Content writing (the level's entity list and the logic's graph).

#include <vector>

#include "level/entity_list_writer.h"

namespace vfx {

struct script_graph;

inline constexpr u16 demo_trader_id = 145;
inline constexpr float demo_trader_position[3] = {-10.5f, 0, -1.5f};
inline constexpr const char* demo_trade_action = "trade";
// The table: a crate of demo_trade_table_size metres (x, height, z) whose
// top the offers lie on.
inline constexpr u16 demo_trade_table_id = 148;
inline constexpr float demo_trade_table_position[3] = {-11.5f, 0, -1.6f};
inline constexpr float demo_trade_table_size[3] = {0.6f, 0.75f, 1.6f};
inline constexpr u16 demo_trade_rifle_id = 146;
inline constexpr float demo_trade_rifle_position[3] = {-11.5f, demo_trade_table_size[1], -1.0f};
inline constexpr u16 demo_trade_revolver_id = 147;
inline constexpr float demo_trade_revolver_position[3] = {-11.5f, demo_trade_table_size[1], -1.5f};
inline constexpr u16 demo_trade_box_id = 149;
inline constexpr float demo_trade_box_position[3] = {-11.5f, demo_trade_table_size[1], -2.0f};
inline constexpr u16 demo_trade_storage_id = 162;
inline constexpr float demo_trade_storage_position[3] = {-11.5f, 0, -2.8f};
inline constexpr u16 demo_trade_stand_id = 163;
inline constexpr float demo_trade_stand_position[3] = {-11.5f, demo_trade_table_size[1], -2.3f};

entity_fields demo_trader_entity();
// The trader's table, storage and customisation stand, and the offers on
// the table (no take permission: they are the trader's).
std::vector<entity_fields> demo_trade_entities();
// The use trigger on the trader and its trade trigger with the echoes.
void add_demo_trader(script_graph& graph);

} // namespace vfx
