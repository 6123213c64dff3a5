#pragma once
// The throwing knives of the demo content ("WEAPON_DAGGER", static-data id
// 880): the world model "demo_knife" (a skeleton and one small dynamic box
// so a thrown knife flies, sticks and lies), the hands "demo_knife_hud"
// holding the knife at the locator "weapon_knife_bone" with their still
// motions ("draw" tagged "show_knife", "holster", "idle", "aim_in",
// "aim_out" and "fast_attack" with the tag "throwing_hit" halfway, the
// stabs "melee_combo1" to "melee_combo3" tagged "melee_hit", their
// recoveries and "aim_cancel"), the record in the configuration file and the
// five knives the demo player carries (object id 880, a child of the
// player). The slot holds at most three ("max_in_slot"), so the hands show
// four.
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

inline constexpr const char* demo_knife_model = "demo_knife";
inline constexpr const char* demo_knife_hud_model = "demo_knife_hud";
inline constexpr u32 demo_knife_static_id = 880;
inline constexpr u16 demo_carried_knives_id = 880;
inline constexpr u16 demo_carried_knife_count = 5;
// The interface type of the demo knife (its price key).
inline constexpr u32 demo_knife_ui_type = 62;

// The demo knife's record: slot 0, the "knife" material's stab of 1.5 m.
dagger_record demo_knife_record();
void add_demo_knife_static_data(chunk_file& config);
// The world model with its physics model and the hands with their motions.
bool write_demo_knife(const std::filesystem::path& tree);
// A stack of `count` knives lying at `position`.
entity_fields demo_knife_entity(u16 id, const std::string& name, const float (&position)[3], u16 count);
// The knives the demo player `player_id` carries.
entity_fields demo_carried_knives(u16 player_id, const float (&at)[3]);

// In the running demo level (tools/demo_combat): the player, 5 m before
// the hall's west wall and facing it, throws his knives through the throw
// event until fewer than the slot's limit are left; the first must leave
// the hands, stick in the wall and, picked up again, join the knives he
// carries. Empty when it did; else what went
// wrong. Each wait is at most `frame_limit` frames of `frame`.
std::string demo_knife_throw(void (*frame)(), int frame_limit);
// Prints "demo_combat: the knife stuck in the wall and came back" (or what
// went wrong); true for the first.
bool print_demo_knife_throw(const std::string& failure);

} // namespace vfx
