#pragma once
// The demo's squad "demo_squad": two simple NPCs ("SIMPLE") on the demo
// body's model in the side room, out of the hall's sight, of the demo
// enemy's friend type. "demo_guard_a" (id 3350) stands by the room's south
// wall, "demo_guard_b" (id 3351) by its north wall facing it. Their level
// data names the squad and carries their memories' parameters, so their
// brains join "demo_squad" as the level loads (member bits 1 and 2, in
// their ids' order). tools/demo_ai hands the first the player's shot and
// the player's bullets; the second hears of them through the squad and
// sees its mate fall.
//
// Tools code: plain values in, bytes out.

#include <vector>

#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_guard_a_id = 3350, demo_guard_b_id = 3351;
inline constexpr const char* demo_guard_a_name = "demo_guard_a";
inline constexpr const char* demo_guard_b_name = "demo_guard_b";
inline constexpr const char* demo_squad_name = "demo_squad";
inline constexpr float demo_guard_a_position[3] = {26, 0, -3};
inline constexpr float demo_guard_b_position[3] = {26, 0, 3};

std::vector<entity_fields> demo_squad_entities();

} // namespace vfx
