#pragma once
// The demo level's props that its graph changes at level start, beside the
// hall's east side at demo_props_position:
//
//   "demo_prop_scaled"    (demo_prop_scaled_id) a crate the graph scales by
//                         (2, 1, 1) once, echoing demo_scaled_line; it holds
//                         the graph
//   "demo_prop_takeable"  a crate the graph makes useful for the player
//                         (the pickup flag: the player's pickup choice
//                         names it)
//   "demo_prop_capped"    an entity whose health the graph caps at
//                         demo_prop_cap, echoing demo_capped_line
//   "demo_prop_mover"     a crate without collision beside the row of
//                         crates, which a cover mover sends to the nearer
//                         of the demo's covers (the nearest-cover tactic
//                         within demo_prop_cover_reach), echoing
//                         demo_moved_line, or demo_no_cover_line without
//                         one
//
// Tools code: plain values in, records out; single-threaded.

#include <vector>

#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_prop_scaled_id = 3080, demo_prop_takeable_id = 3081, demo_prop_capped_id = 3082,
                     demo_prop_mover_id = 3083;
inline constexpr float demo_props_position[3] = {10, 0, -2};
// Cover 0 ("demo_cover_0", at (-3, 0, 7)) lies 2.1 m from the mover, cover 1
// 4 m: only the nearer one is within reach.
inline constexpr float demo_prop_mover_position[3] = {-5, 0, 6.5f};
inline constexpr float demo_prop_cover_reach = 3;
inline constexpr float demo_prop_cap = 0.5f;
inline constexpr const char* demo_scaled_line = "demo: scaled";
inline constexpr const char* demo_capped_line = "demo: capped";
inline constexpr const char* demo_moved_line = "demo: moved to cover";
inline constexpr const char* demo_no_cover_line = "demo: no cover for the mover";

script_graph demo_props_graph();
std::vector<entity_fields> demo_props_entities();

} // namespace vfx
