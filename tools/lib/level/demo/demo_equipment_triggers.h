#pragma once
// The logic graph's equipment triggers, each switched on by the one before
// so that their echoes come in one order: the gas-mask trigger (on from the
// start) echoes demo_gasmask_begin_line as the mask starts going on and
// demo_gasmask_on_line when it is on, and switches the night-vision
// trigger on; that one echoes demo_nightvision_line when night vision goes
// on and switches the charger trigger on ("min" demo_charger_border), whose
// "> min" echoes demo_charger_line and switches the filters trigger on
// (the mask's own time, "border_time" demo_filters_border), which echoes
// demo_filters_line as the mask's time counts down onto it.
//
// tools/demo_devices's steps reach them in this order; the night vision's
// line comes first as its battery step puts the night vision on, and again
// after the save and load, where the charger's and the filters' follow.
//
// Beside them, add_demo_nightvision_echo adds a night-vision trigger on
// from the start that echoes demo_nightvision_worn_line each time night
// vision goes on (N in the window: scripts/window_check.sh waits for it).
//
// And add_demo_weapon_triggers: an is-fire trigger on the level's player
// (every weapon kind and its dynamite) echoes demo_player_fired_line at
// each shot the weapon lets through and each blast of a dynamite it threw,
// a low-ammunition trigger (every time)
// demo_low_ammo_line after each shot that leaves a magazine at or below
// its low mark (tools/demo_combat counts both over its throws and shots).
//
// Tools code: plain values in, records out; single-threaded.

#include "core/types.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr const char* demo_gasmask_begin_line = "demo: gasmask begin";
inline constexpr const char* demo_gasmask_on_line = "demo: gasmask on";
inline constexpr const char* demo_nightvision_line = "demo: nightvision 1";
inline constexpr const char* demo_charger_line = "demo: charger above 0.5";
inline constexpr const char* demo_filters_line = "demo: filters at 30";
inline constexpr const char* demo_nightvision_worn_line = "demo: night vision on";
inline constexpr const char* demo_player_fired_line = "demo: player fired";
inline constexpr const char* demo_low_ammo_line = "demo: low ammo";
inline constexpr float demo_charger_border = 0.5f;
inline constexpr u32 demo_filters_border = 30;

void add_demo_equipment_triggers(script_graph& graph);
void add_demo_nightvision_echo(script_graph& graph);
void add_demo_weapon_triggers(script_graph& graph);

} // namespace vfx
