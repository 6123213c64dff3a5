#pragma once
// The demo level's ladder "demo_ladder" ("LADDER", id demo_ladder_id): a
// restrictor box demo_ladder_height high against the high end of the
// course's ramp (physics_writers.h: demo_course_ramp, 2.52 m at x -13),
// facing -x: the player stands east of it looking west to get on, and the
// top exit (side 0, along the ladder's +z) puts it over the ramp's top.
//
// tools/demo_walk climbs it to the top exit, then gets on at the top and
// off at the bottom.
//
// Tools code: plain values in, records out; single-threaded.

#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr const char* demo_ladder_name = "demo_ladder";
inline constexpr u16 demo_ladder_id = 765;
inline constexpr float demo_ladder_position[3] = {-12.6f, 0, 0};
inline constexpr float demo_ladder_height = 3.2f;
inline constexpr float demo_ladder_half_width = 0.4f, demo_ladder_half_depth = 0.3f;

entity_fields demo_ladder_entity();

} // namespace vfx
