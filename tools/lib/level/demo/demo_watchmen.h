#pragma once
// The demo hall's watchman pack: "demo_watchman_0" to "demo_watchman_2"
// ("WATCHMAN", ids 950 to 952) on the demo monster's model, in the hall's
// -x -z corner facing +z, in one squad "demo_watchmen" that the level forms
// (the first one's brain makes it a watchman pack). They are of the
// player's friend type, so that they stand idle in the other demos' runs;
// tools/demo_combat makes them hostile for their hunt.
// Their record is the monster's with the pack's behaviour on and the
// watchman's fields: a fear that a death within 40 m of the enemy starts
// 300 ms after a roar, and lasts 30 s. tools/demo_combat holds them until
// their scene, lets them circle the player with one attacker at a time,
// and shoots two: the first death makes the pack aggressive and roar, the
// second puts it in fear.
//
// Tools code: plain values in, bytes out.

#include <vector>

#include "formats/content_writers.h"
#include "game_data/monster_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_watchman_ids[3] = {950, 951, 952};
inline constexpr const char* demo_watchman_names[3] = {"demo_watchman_0", "demo_watchman_1", "demo_watchman_2"};
inline constexpr const char* demo_watchmen_squad = "demo_watchmen";
inline constexpr float demo_watchmen_position[3] = {-15, 0, -12};
inline constexpr float demo_watchman_health = 10;

watchman_fields demo_watchman_fields();
std::vector<entity_fields> demo_watchman_entities();
// The "WATCHMAN" record under static-data id 0.
void add_demo_watchman_static_data(chunk_file& config);

} // namespace vfx
