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
//
// Across the hall stands the deal stall, a second trader whose graph makes
// its one sale with the trade blocks: "demo_stall_trader" (id
// demo_stall_trader_id) and its table "demo_stall_table", on it
// "demo_deal_rifle" (the carried rifle's record, no take permission). Its
// use trigger activates the stall's trade trigger, which offers the rifle;
// the rifle chosen ("Object 1 activate") commits a deal of
// demo_deal_cost, less the trade-in of the weapon carried in the rifle's
// slot; "success" fires a purge-slot block for that slot, which lays the
// old weapon on the table, and its "finished" the take-item block, which
// hands the rifle to the player; its "finish" echoes "demo: bought". The
// deal's "nomoney" and "toomany" echo "demo: deal nomoney" and "demo: deal
// toomany".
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

inline constexpr u16 demo_stall_trader_id = 164;
inline constexpr float demo_stall_trader_position[3] = {17.0f, 0, -5.0f};
inline constexpr u16 demo_stall_table_id = 165;
inline constexpr float demo_stall_table_position[3] = {18.0f, 0, -5.1f};
inline constexpr u16 demo_deal_rifle_id = 167;
inline constexpr float demo_deal_rifle_position[3] = {18.0f, demo_trade_table_size[1], -5.1f};
inline constexpr u32 demo_deal_cost = 500;
// The slot the stall's rifle goes to and the old weapon leaves.
inline constexpr u8 demo_deal_slot = 2;

entity_fields demo_trader_entity();
// The trader's table, storage and customisation stand, and the offers on
// the table (no take permission: they are the trader's).
std::vector<entity_fields> demo_trade_entities();
// The use trigger on the trader and its trade trigger with the echoes.
void add_demo_trader(script_graph& graph);
// The deal stall's trader, table and rifle.
std::vector<entity_fields> demo_stall_entities();
// The stall's use trigger, trade trigger, deal, purge and take blocks.
void add_demo_stall(script_graph& graph);

} // namespace vfx
