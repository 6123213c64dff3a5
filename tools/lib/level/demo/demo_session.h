#pragma once
// The level graph's save, load, cut-scene, physics and HUD particle blocks
// in the demo (tools/demo_save drives them by signals, as a level's own
// triggers would):
//
//   demo_quick_save_signal  a quick-save block saves as demo_quick_save_name
//                           and echoes demo_quick_saved_line;
//   demo_quick_load_signal  a quick-load block loads that save;
//   demo_cut_scene_signal   a cut-scene block's "activate input" takes the
//                           input until the skip key ("use", E), whose
//                           "skipped" echoes demo_cut_scene_skipped_line;
//   level start             a "set physics props" block makes the crate
//                           "demo_hover_crate" (demo_hover_crate_id, a
//                           physics entity showing the magnet's cargo
//                           crate) kinematic, so it hangs where it spawned,
//                           demo_hover_crate_position, in the air by the
//                           hall's east wall, clear of the demo's walks;
//   demo_drop_crate_signal  "kinematic" 2 makes it dynamic: it falls;
//   demo_hud_particles_signal  a HUD particle block without targets plays
//                           demo_hud_particles_effect on the HUD.
//
// Tools code: plain values in, records out; single-threaded.

#include "core/types.h"
#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_hover_crate_id = 3100;
inline constexpr const char* demo_hover_crate_name = "demo_hover_crate";
inline constexpr float demo_hover_crate_position[3] = {21, 2.5f, 4};
inline constexpr const char* demo_quick_save_name = "demo_quick";
inline constexpr const char* demo_quick_save_signal = "demo_quick_save";
inline constexpr const char* demo_quick_load_signal = "demo_quick_load";
inline constexpr const char* demo_quick_saved_line = "demo: quick saved";
inline constexpr const char* demo_cut_scene_signal = "demo_cut_scene";
inline constexpr const char* demo_cut_scene_skipped_line = "demo: cut scene skipped";
inline constexpr const char* demo_drop_crate_signal = "demo_drop_crate";
inline constexpr const char* demo_hud_particles_signal = "demo_hud_particles";
inline constexpr const char* demo_hud_particles_effect = "demo\\hud_sparks";

entity_fields demo_hover_crate_entity();
// Adds the blocks above to the level's logic graph.
void add_demo_session(script_graph& graph, s16 level_start);

} // namespace vfx
