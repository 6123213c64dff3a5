#pragma once
// The demo hall's monster "demo_dark" ("DARK", id 996) on the demo monster's
// model (models/monster_model_writer.h), standing 12 m ahead of the
// player's start along +z and 2.5 m to the side (-x), clear of the
// player's walk along +z and of the crates' row. Its class record
// makes the head vulnerable during "attack_0" (factor 3) and throws from
// "throw_weapon_locator"; its brain (the plain monster brain) takes the
// five gait values of monster_brain_level_fields. tools/demo_combat lets it
// wake and chase the player, then shoots it with the rifle until it falls.
//
// Tools code: plain values in, bytes out.

#include "formats/content_writers.h"
#include "game_data/monster_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_monster_id = 996;
inline constexpr const char* demo_monster_name = "demo_dark";
inline constexpr float demo_monster_position[3] = {-8.5f, 0, 10};
inline constexpr const char* demo_monster_vulnerable_bone = "head";
inline constexpr float demo_monster_vulnerability = 3;
// A rifle bullet of the demo player deals 1.2 to the body (power 0.3, the
// head's factor 4 of the demo preset, the easy difficulty's wound power 1):
// some 25 bullets, well inside demo_combat's limit of 60 (the spawn default
// of 100 would take 84).
inline constexpr float demo_monster_health = 30;

monster_fields demo_monster_fields();
entity_fields demo_monster_entity();
// The "DARK" record under static-data id 0.
void add_demo_monster_static_data(chunk_file& config);

} // namespace vfx
