#pragma once
// Records of the script blocks that save, load and pause the game, run cut
// scenes, change bodies' physics, play HUD particles and hold sounds
// (vs_blocks/actions/engine/, world/vs_shell_actions.h, the particle and
// sound actions): each block's fields after "posx", "posy", in the order
// the blocks read them.

#include <string>

#include "core/math/vector.h"
#include "core/types.h"
#include "level/script_writer.h"

namespace vfx {

// "actions/engine/quick_save" and "actions/engine/quick_load": "filename".
script_block quick_save_block(const std::string& filename);
script_block quick_load_block(const std::string& filename);
// "actions/engine/presence": "context_location_id", "context_action_id".
script_block game_context_block(u16 location, u16 action);
// "actions/link": the two bones, "use_pref_dist", "pref_dist".
script_block link_block(const std::string& destination_bone, const std::string& source_bone, bool use_distance,
                        float distance);
// "actions/set physics props": "kinematic", "breakable" (255 leaves each).
script_block change_physics_block(u8 kinematic, u8 breakable);
// "actions/kinematic" and "actions/block breaking": their one bool.
script_block kinematic_block(bool kinematic);
script_block block_breaking_block(bool block);
// "actions/zone type": "zone_type".
script_block zone_type_block(u8 type);
// "actions/engine/play_hud_particles": "particles", "hud_particles_type"
// (u16, the group in the low byte), "particles_flags".
script_block play_hud_particles_block(const std::string& particles, u16 type, u8 flags = 0x05);
// "actions/engine/stop_hud_particles": "hud_particles_type" u8,
// "deferred_stop".
script_block stop_hud_particles_block(u8 type, bool deferred);
// "actions/ext/play_particles_ex": "particles", "particles_flags",
// "locator", "force_y", "force_y_val", "offset" (identity axes, the row
// given as its translation).
script_block play_particles_ex_block(const std::string& particles, u8 flags, const std::string& locator,
                                     bool force_y, float force_y_val, const _vec3<float>& offset = {0, 0, 0});
// "actions/play sound ex control": "interrupt_ovewrite".
script_block sound_control_block(bool overwrite);

} // namespace vfx
