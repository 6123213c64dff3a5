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
// The search squad "demo_search_squad": two humans ("HUMAN", the soldiers.
// model and brain settings, of the demo enemy's friend type, unarmed) by
// the side room's south wall, "demo_searcher_a" (id 3360) and
// "demo_searcher_b" (id 3361) beside it, out of the hall's sight. Their brains join the squad as the level loads and wait
// demo_search_waits_ms (go-search, nervous, nervous uber) before a search.
// The level graph's alert-search action enables their search when it
// hears demo_search_signal; its alert-search trigger over both echoes
// demo_search_begins and demo_search_ends. The side room's two combat
// covers (tools/lib/ai/cover_writer.h) are the search's start and end.
// tools/demo_ai hands the first the player's shot from the room's far
// corner and watches the squad search for him there.
//
// Tools code: plain values in, bytes out.

#include <vector>

#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_guard_a_id = 3350, demo_guard_b_id = 3351;
inline constexpr const char* demo_guard_a_name = "demo_guard_a";
inline constexpr const char* demo_guard_b_name = "demo_guard_b";
inline constexpr const char* demo_squad_name = "demo_squad";
inline constexpr float demo_guard_a_position[3] = {26, 0, -3};
inline constexpr float demo_guard_b_position[3] = {26, 0, 3};

std::vector<entity_fields> demo_squad_entities();

inline constexpr u16 demo_searcher_a_id = 3360, demo_searcher_b_id = 3361;
inline constexpr const char* demo_searcher_a_name = "demo_searcher_a";
inline constexpr const char* demo_searcher_b_name = "demo_searcher_b";
inline constexpr const char* demo_search_squad_name = "demo_search_squad";
inline constexpr float demo_searcher_a_position[3] = {25.5f, 0, -5};
inline constexpr float demo_searcher_b_position[3] = {24, 0, -5};
inline constexpr u32 demo_search_waits_ms[3] = {2000, 1500, 1500};
inline constexpr const char* demo_search_signal = "demo_search";
inline constexpr const char* demo_search_begins = "demo: search begins";
inline constexpr const char* demo_search_ends = "demo: search ends";

std::vector<entity_fields> demo_search_squad_entities();

// The step guard "demo_step_guard" (id 3370): a human ("HUMAN", the
// soldiers' brain settings, of no side, unarmed) on the step model
// (models/soldier_writer.h: demo_stepper_model) in the hall's north-west
// corner, out of every other walk's way. tools/demo_ai walks it to cover 2
// in planned steps once the hall's other walks there are done.
inline constexpr u16 demo_step_guard_id = 3370;
inline constexpr const char* demo_step_guard_name = "demo_step_guard";
inline constexpr float demo_step_guard_position[3] = {-13, 0, 18};
entity_fields demo_step_guard_entity();
// Adds the signal trigger, the alert-search action and trigger over both
// searchers, and the trigger's two echoes.
void add_demo_search(script_graph& graph);

} // namespace vfx
