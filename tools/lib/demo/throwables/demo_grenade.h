#pragma once
// The hand grenade kinds of the demo content ("WEAPON_DYNAMITE"): the world
// model "demo_grenade" (a skeleton with the burn bone "fuse" and the two
// scripted-throw motions "motion_5m" and "motion_5m_up" in its motion
// folder), its records in the configuration file and a grenade's level row.
//
// Two kinds: static-data id 0 lights for a 3-second fuse, blasts 2 m to
// 15 m wide for 10 to 20 and is set off by any bullet ("explode_prob" 1);
// id 1 is the same grenade blowing on touch ("collision_exp").
//
// Content writing only.

#include <filesystem>
#include <string>
#include <vector>

#include "core/types.h"
#include "game_data/throwable_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

class chunk_file;

inline constexpr const char* demo_grenade_model = "demo_grenade";
// The hands holding a grenade: "bone_grenade", the "lighter" and "burn"
// flames' bones and the "detonator", with the lighting and throwing
// motions (their tags "lighter_start", "fire", "lighter_end", "throw",
// "blank_throw") in a motion folder of the same name.
inline constexpr const char* demo_grenade_hud_model = "demo_grenade_hud";
inline constexpr u32 demo_grenade_static_id = 0;
inline constexpr u32 demo_touch_grenade_static_id = 1;
// The interface type of the demo grenade (its price key).
inline constexpr u32 demo_grenade_ui_type = 61;
// The inventory slot of a hand grenade (eslot::grenade).
inline constexpr u32 demo_grenade_slot = 3;
// The scripted-throw motions' length: 15 frames at 30 a second.
inline constexpr u32 demo_grenade_motion_frames = 15;

// The remote charge "WEAPON_C4_DYNAMITE" (static-data id 0, slot 18, one
// placed charge remembered, sticking to every surface) and the sticky
// charge "WEAPON_STICKY_DYNAMITE" (id 0, slot 9, sticking, lit by fire and
// thrown unlit by aim) share the grenade's model.
inline constexpr u32 demo_charge_static_id = 0;
inline constexpr u32 demo_c4_slot = 18;
inline constexpr u32 demo_sticky_slot = 9;

// What the demo player carries from the start: two grenades and two remote
// charges, children of the player (the one thrown is remembered, the other
// stays in the hand as the detonator).
inline constexpr u16 demo_carried_grenade_ids[2] = {260, 261};
inline constexpr u16 demo_carried_c4_ids[2] = {262, 263};

// The record of the kind `static_id`.
grenade_record demo_grenade_record(u32 static_id);
// The charges' records: charge_sticky or charge_remote.
grenade_record demo_charge_record(u8 kind);
// The carried grenades and remote charge of the demo player `player_id`.
std::vector<entity_fields> demo_carried_throwables(u16 player_id, const float (&at)[3]);
// A charge of `kind` and `count` units lying at `position`.
entity_fields demo_charge_entity(u16 id, const std::string& name, const float (&position)[3], u8 kind,
                                 u16 count = 1);
void add_demo_grenade_static_data(chunk_file& config);
// The model, its skeleton and mesh, its physics model (one small box),
// and the two motions.
bool write_demo_grenade(const std::filesystem::path& tree);
// A grenade of `count` units lying at `position`.
entity_fields demo_grenade_entity(u16 id, const std::string& name, const float (&position)[3], u32 static_id,
                                  u16 count = 1);

} // namespace vfx
