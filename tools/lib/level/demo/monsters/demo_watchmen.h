#pragma once
// This room, level/demo/monsters/, holds the demo hall's monster packs
// (level/demo/ had reached its forty files; its other monsters may follow).
//
// The demo hall's watchman pack: "demo_watchman_0" to "demo_watchman_2"
// ("WATCHMAN", ids 1110 to 1112) on the demo monster's model, in the hall's
// -x -z quarter by the -x wall, facing +x, in one squad "demo_watchmen"
// that the level forms (the first one's brain makes it a watchman pack).
// They have no friend type, so that they stand idle in the other demos'
// runs (3 m off the engine tests' runs along x = -16 and z = -12);
// tools/demo_combat makes them hostile for their hunt.
// Their record is the monster's with the pack's behaviour on and the
// watchman's fields: a fear that a death within 40 m of the enemy starts
// 300 ms after a roar (the roar window open 20 s after a death), and lasts
// 30 s. tools/demo_combat holds them until
// their scene, lets them circle the player with one attacker at a time,
// and shoots two: the first death makes the pack aggressive and roar, the
// second puts it in fear. The last one is killed by the blast of the
// grenade "demo_watchman_grenade" (an explosion object, id 1113, that the
// scene moves onto it: the player's own grenades are thrown later), which
// reaches its upper trunk ("spine").
//
// Tools code: plain values in, bytes out.

#include <vector>

#include "formats/content_writers.h"
#include "game_data/monster_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_watchman_ids[3] = {1110, 1111, 1112};
inline constexpr const char* demo_watchman_names[3] = {"demo_watchman_0", "demo_watchman_1", "demo_watchman_2"};
inline constexpr const char* demo_watchmen_squad = "demo_watchmen";
// The middle one's place; the others stand 1.5 m to either side along z.
inline constexpr float demo_watchmen_position[3] = {-19, 0, -9.5f};
// No friend type: neither the player nor the soldiers are their foes (nor
// they theirs) until tools/demo_combat makes them hostile.
inline constexpr u8 demo_watchmen_neutral = 0;
// A few rifle hits each: the hunt is short (soldier B, alerted before it,
// calms down in a long one and turns to danger a second time in its fight).
inline constexpr float demo_watchman_health = 3;
inline constexpr u16 demo_watchman_grenade_id = 1113;
inline constexpr const char* demo_watchman_grenade_name = "demo_watchman_grenade";

watchman_fields demo_watchman_fields();
// The three watchmen, then their grenade.
std::vector<entity_fields> demo_watchman_entities();
entity_fields demo_watchman_grenade_entity();
// The "WATCHMAN" record under static-data id 0.
void add_demo_watchman_static_data(chunk_file& config);

} // namespace vfx
