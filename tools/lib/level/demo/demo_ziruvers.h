#pragma once
// The demo hall's ziruver pack: "demo_ziruver_0" and "demo_ziruver_1"
// ("ZIRUVER", ids 930 and 931) on the demo monster's model, side by side
// 3 m behind the monster "demo_dark" (further along +z), hostile to the
// player. Their class record is the monster's 25 fields with the pack's
// behaviour on, a 4 m orbit and a 1.5 s crit cooldown; their brains take
// the monster brain's five gait values. tools/demo_combat forms their
// squad "demo_pack", lets them hold the player as their enemy with one
// aggressor at a time, and shoots them with the rifle through their crits
// until both fall.
//
// Tools code: plain values in, bytes out.

#include <vector>

#include "formats/content_writers.h"
#include "game_data/monster_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_ziruver_ids[2] = {930, 931};
inline constexpr const char* demo_ziruver_names[2] = {"demo_ziruver_0", "demo_ziruver_1"};
inline constexpr const char* demo_pack_name = "demo_pack";
inline constexpr float demo_ziruver_health = 12;
inline constexpr u32 demo_ziruver_crit_cooldown = 1500;

monster_fields demo_ziruver_fields();
std::vector<entity_fields> demo_ziruver_entities();
// The "ZIRUVER" record under static-data id 0.
void add_demo_ziruver_static_data(chunk_file& config);

} // namespace vfx
