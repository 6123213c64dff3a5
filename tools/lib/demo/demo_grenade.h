#pragma once
// The hand grenade kinds of the demo content ("WEAPON_DYNAMITE"): the world
// model "demo_grenade" (a skeleton with the burn bone "fuse" and the two
// scripted-throw motions "motion_5m" and "motion_5m_up" in its motion
// folder), its records in the configuration file and a grenade's level row.
//
// Two kinds: static-data id 0 lights for a 3-second fuse, blasts 2 m to
// 6 m wide for 10 to 100 and is set off by any bullet ("explode_prob" 1);
// id 1 is the same grenade blowing on touch ("collision_exp").
//
// Content writing only.

#include <filesystem>
#include <string>

#include "core/types.h"
#include "game_data/throwable_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

class chunk_file;

inline constexpr const char* demo_grenade_model = "demo_grenade";
inline constexpr u32 demo_grenade_static_id = 0;
inline constexpr u32 demo_touch_grenade_static_id = 1;
// The interface type of the demo grenade (its price key).
inline constexpr u32 demo_grenade_ui_type = 61;
// The scripted-throw motions' length: 15 frames at 30 a second.
inline constexpr u32 demo_grenade_motion_frames = 15;

// The record of the kind `static_id`.
grenade_record demo_grenade_record(u32 static_id);
void add_demo_grenade_static_data(chunk_file& config);
// The model, its skeleton and mesh, and the two motions.
bool write_demo_grenade(const std::filesystem::path& tree);
// A grenade of `count` units lying at `position`.
entity_fields demo_grenade_entity(u16 id, const std::string& name, const float (&position)[3], u32 static_id,
                                  u16 count = 1);

} // namespace vfx
