#pragma once
// The aqua males of the second demo level: the small one
// "demo_aqua_male_small" ("AQUA_MALE_SMALL", id 4052) placed in the water
// of the yard's east side (its brain's level data puts it in the water
// medium, the water's surface at "water_level"), and the big one
// "demo_aqua_male_big" ("AQUA_MALE_BIG", id 4053) on the bank beside it,
// both on the demo monster's model and hostile to the player. The small
// one's record hides it for half a second after a water crit.
// tools/demo_combat makes it take water crits in the yard until it has
// hidden three times, and kills it.
//
// Tools code: plain values in, bytes out.

#include <vector>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_aqua_male_small_id = 4052, demo_aqua_male_big_id = 4053;
inline constexpr const char* demo_aqua_male_small_name = "demo_aqua_male_small";
inline constexpr const char* demo_aqua_male_big_name = "demo_aqua_male_big";
inline constexpr float demo_aqua_male_small_position[3] = {5, 0, -3};
inline constexpr float demo_aqua_male_big_position[3] = {6.5f, 0, -1};
inline constexpr float demo_aqua_water_level = 0.3f;
inline constexpr float demo_aqua_male_health = 10;
inline constexpr u32 demo_aqua_male_hide_ms = 500;

std::vector<entity_fields> demo_aqua_male_entities();
// The "AQUA_MALE_SMALL" and "AQUA_MALE_BIG" records under static-data id 0.
void add_demo_aqua_male_static_data(chunk_file& config);

} // namespace vfx
