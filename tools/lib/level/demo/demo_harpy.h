#pragma once
// The second demo level's monsters: the harpy "demo_harpy" ("HARPY", id
// 4050) perched on the first of the yard's three perches (cover_writer.h,
// yard_level), and the ziruver female "demo_ziruver_female"
// ("ZIRUVER_FEMALE", id 4051) on the yard's wall cover by its west wall
// (cover_writer.h, yard_wall_cover), both on the demo monster's model and
// hostile to the player. The harpy's class record is the monster's with a
// 1 s cover-crit window and a 5 s cool-down; the female's gives each of her
// actions its distance window, cooldown and repetitions, her ultrasound
// and the slow-down it deals. tools/demo_combat goes to the level at its
// end, lets the harpy leap from perch to perch and kills it, then stands
// the player before the female for her ultrasound.
//
// Tools code: plain values in, bytes out.

#include <vector>

#include "formats/content_writers.h"
#include "game_data/monster_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_harpy_id = 4050, demo_ziruver_female_id = 4051;
inline constexpr const char* demo_harpy_name = "demo_harpy";
inline constexpr const char* demo_ziruver_female_name = "demo_ziruver_female";
inline constexpr float demo_harpy_health = 10;

std::vector<entity_fields> demo_yard_monster_entities();
// The "HARPY" and "ZIRUVER_FEMALE" records under static-data id 0.
void add_demo_yard_monster_static_data(chunk_file& config);

} // namespace vfx
