#pragma once
// The demo level's run-time references and the triggers that hear speed
// and health, in the level's logic graph:
//
//   - at level start two turn-light actions flip the player's torch through
//     the player's-torch reference (on, then back), and an echo names the
//     torch: demo_torch_named_line;
//   - an echo names soldier B's active weapon through an active-weapon
//     reference: demo_soldier_weapon_line;
//   - a name reference finds the physics crate "demo_crate_1"
//     (tools/lib/level/demo/demo_props.h), echoed as demo_crate_named_line;
//     a velocity trigger on it echoes demo_crate_resting_line when it first
//     hears it (at rest), demo_crate_moving_line when a shot pushes it
//     faster than demo_crate_speed, and the rest line again when it slows;
//   - a falling health threshold of demo_simple_half on the simple NPC
//     echoes demo_simple_half_line on the hit that crosses it;
//   - a mental-state trigger on soldier B echoes demo_soldier_alert_line
//     each time its brain's mental state changes to one from alert
//     (demo_alert_state) to danger.

#include "level/script_writer.h"

namespace vfx {

inline constexpr float demo_crate_speed = 0.1f;
inline constexpr float demo_simple_half = 0.5f;
inline constexpr const char* demo_torch_named_line = "demo: torch named demo_torch";
inline constexpr const char* demo_soldier_weapon_line = "demo: soldier weapon demo_soldier_b_ak74";
inline constexpr const char* demo_crate_named_line = "demo: crate named demo_crate_1";
inline constexpr const char* demo_crate_moving_line = "demo: crate moving";
inline constexpr const char* demo_crate_resting_line = "demo: crate resting";
inline constexpr const char* demo_simple_half_line = "demo: simple NPC at half health";
inline constexpr const char* demo_soldier_alert_line = "demo: soldier b is alert";
inline constexpr u8 demo_alert_state = 30, demo_danger_state = 50;

void add_demo_references(script_graph& graph, s16 level_start);

} // namespace vfx
