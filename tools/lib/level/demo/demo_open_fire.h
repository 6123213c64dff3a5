#pragma once
// Soldier B's scripted fight (tools/demo_ai): the signal
// demo_open_fire_signal has the logic graph reload the soldier's rifle
// (its reload block), then put him on the mark "demo_gunner_mark"
// (demo_gunner_mark_id, an AI point before the crate row facing it, with
// the player's start behind: a move block)
// and open fire at the crate "demo_row_1" in bursts of 3 to 5 shots with
// 400 to 800 ms pauses (an open-fire block). An ammo-spend trigger on the
// soldier echoes demo_ammo_low while fewer than demo_ammo_low_band
// cartridges are left after a shot; a hit trigger on the crate echoes
// demo_crate_hit for every hit it takes. The signal demo_cease_fire_signal
// deactivates the open-fire block and has a set-enemy block lock the
// level's player as the soldier's enemy ("finish" echoes
// demo_enemy_set).
//
// Tools code: plain values in, records out; single-threaded.

#include <vector>

#include "core/types.h"
#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_gunner_mark_id = 935;
inline constexpr float demo_gunner_mark[3] = {-1, 0, 5};
inline constexpr u32 demo_open_fire_bursts[2] = {3, 5};
inline constexpr u32 demo_open_fire_pauses_ms[2] = {400, 800};
inline constexpr u32 demo_ammo_low_band = 20;
inline constexpr const char* demo_open_fire_signal = "demo_open_fire";
inline constexpr const char* demo_cease_fire_signal = "demo_cease_fire";
inline constexpr const char* demo_ammo_low = "demo: ammo low";
inline constexpr const char* demo_enemy_set = "demo: enemy set";
inline constexpr const char* demo_crate_hit = "demo: crate hit";
inline constexpr const char* demo_rifle_reloaded = "demo: rifle reloaded";

entity_fields demo_gunner_mark_entity();
// Adds the two signal triggers, the reload, move, open-fire, set-enemy
// and ammo-spend blocks, their references and echoes.
void add_demo_open_fire(script_graph& graph, u16 soldier_id, u16 crate_id);

} // namespace vfx
