#pragma once
// The demo level's props that its graph changes, beside the hall's east
// side at demo_props_position, and what the graph does to the simple NPC:
//
//   "demo_prop_scaled"    (demo_prop_scaled_id) a crate the graph scales by
//                         (2, 1, 1) once at level start, echoing
//                         demo_scaled_line; it holds the graph
//   "demo_prop_takeable"  a crate holding a box of cartridges
//                         ("demo_prop_loot", taken with its holder), which
//                         the graph makes useful for the player at level
//                         start, as it carries loot (the pickup flag: the
//                         player's pickup choice names it)
//   "demo_prop_viewed"    a crate without collision that the graph puts at
//                         the view camera's pose on demo_view_signal,
//                         echoing demo_viewed_line
//   "demo_crate_1"        a physics crate (the cargo crate's one dynamic
//                         box, with the collision form that follows it)
//                         standing in the open, which a shot pushes;
//                         the level graph finds it by its name and hears its
//                         speed (tools/lib/demo/world/demo_refs.h)
//
// On demo_npc_cover_signal the graph sends the simple NPC ("demo_simple")
// to the nearer of the demo's covers (the nearest-cover tactic within
// demo_npc_cover_reach), echoing demo_moved_line, or demo_no_cover_line
// without one, and caps its health at demo_npc_cap, echoing
// demo_capped_line; on demo_npc_uncap_signal it lifts the cap, echoing
// demo_uncapped_line. Nothing in the level raises those three signals: the
// demo tools do (demo_combat), so the simple NPC keeps its place and its
// health in every other run.
//
// Tools code: plain values in, records out; single-threaded.

#include <vector>

#include "level/entity_list_writer.h"
#include "formats/content_writers.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_prop_scaled_id = 3080, demo_prop_takeable_id = 3081, demo_prop_viewed_id = 3083,
                     demo_crate_1_id = 3260, demo_prop_loot_id = 3261;
inline constexpr u16 demo_prop_loot_count = 10;
// The takeable crate's own entity record: the distance the player's
// pickup reaches it from (a plain entity's record has none).
inline constexpr u32 demo_takeable_static_id = 1;
inline constexpr float demo_takeable_usage_distance = 2.5f;
inline constexpr const char* demo_crate_1_name = "demo_crate_1";
inline constexpr float demo_props_position[3] = {10, 0, -2};
// Out of the reach of the blasts by the east wall (tests/game/throwables).
inline constexpr float demo_prop_takeable_position[3] = {12.5f, 0, -6};
inline constexpr float demo_prop_viewed_position[3] = {16, 0, -8};
inline constexpr float demo_crate_1_position[3] = {10, 0, -5};
// Cover 0 ("demo_cover_0", at (-3, 0, 7)) lies 4.0 m from the simple NPC's
// place, cover 1 4.7 m: only the nearer one is within reach.
inline constexpr float demo_npc_cover_reach = 4.4f;
// Half of the simple NPC's full health (100).
inline constexpr float demo_npc_cap = 50;
inline constexpr const char* demo_npc_cover_signal = "demo_npc_cover";
inline constexpr const char* demo_npc_uncap_signal = "demo_npc_uncap";
inline constexpr const char* demo_view_signal = "demo_crate_to_view";
inline constexpr const char* demo_scaled_line = "demo: scaled";
inline constexpr const char* demo_capped_line = "demo: capped";
inline constexpr const char* demo_uncapped_line = "demo: cap lifted";
inline constexpr const char* demo_moved_line = "demo: moved to cover";
inline constexpr const char* demo_no_cover_line = "demo: no cover for the simple NPC";
inline constexpr const char* demo_viewed_line = "demo: crate at the view";

script_graph demo_props_graph();
// The takeable crate's entity record into the content's config.
void add_demo_props_static_data(chunk_file& config);
std::vector<entity_fields> demo_props_entities();

} // namespace vfx
