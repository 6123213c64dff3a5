#pragma once
// The demo level's bundle of loot "demo_heap" ("HEAP", id 980, static-data
// id 900) beside the demo start: 30 cartridges of the rifle's ammunition
// (its ammunition child "demo_heap_ammo", id 981), 2 knives and 3 medkits.
// Its knife template "demo_heap_knife" (id 982) is one throwing knife of
// the demo knives' record (game_data/dagger_demo.h): the knives it gives
// join the stack the player carries.
//
// demo_loot (tools/demo_combat): the level's player takes the level's rifle
// and an empty box of its ammunition into his inventory and uses the
// bundle through the network core's use event; a line
//   "demo_combat: the bundle gave N cartridges"
// says what went into the box (scripts/run.sh checks N above 0), and
//   "demo_combat: its loot event gave K knives"
// what the loot event took from the bundle when it was applied.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "game_data/throwable_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_heap_id = 980;
inline constexpr u16 demo_heap_ammo_id = 981;
inline constexpr u16 demo_heap_knife_id = 982;
inline constexpr u32 demo_heap_static_id = 900;
inline constexpr u32 demo_heap_cartridges = 30;

void add_demo_loot_static_data(chunk_file& config);
std::vector<entity_fields> demo_loot_entities();

struct demo_loot_result {
    std::string missing;
    u32 cartridges = 0;
    u32 knives = 0;
};
demo_loot_result demo_loot(void (*frame)(), int frame_limit);
bool print_demo_loot(const demo_loot_result& result);

} // namespace vfx
