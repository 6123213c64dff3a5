#pragma once
// The second demo level's unarmed walkers, in the yard's west room:
//   - the woman "demo_woman" ("WOMAN", id demo_woman_id, model
//     "demo_woman") walks the yard's patrol path from the level's start:
//     the yard's script holder "demo_yard_walks" starts a play-patrol-path
//     block on her at the level's start, from the first of three patrol
//     points "demo_yard_patrol_0" to "_2" (each linked to the next, short
//     waits, walking), and its "finish" echoes demo_yard_patrol_done;
//   - the dark child "demo_darkchild" ("DARKCHILD", id demo_darkchild_id,
//     model "demo_darkchild", facing +z) stands south of her path.
// Neither belongs to a squad (they need no memory: the woman walks what
// the script gives her, and the dark child turns to an interest it is
// given). Their class records are the plain NPC body's record.
//
// Tools code: plain values in, records out; single-threaded.

#include <vector>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_woman_id = 4060, demo_darkchild_id = 4061, demo_yard_patrol_first_id = 4062,
                     demo_yard_walks_id = 4065;
inline constexpr const char* demo_woman_name = "demo_woman";
inline constexpr const char* demo_darkchild_name = "demo_darkchild";
inline constexpr float demo_woman_position[3] = {-11.5f, 0, 2};
inline constexpr float demo_darkchild_position[3] = {-9, 0, -4};
inline constexpr float demo_yard_patrol_points[3][3] = {{-11, 0, 4}, {-8, 0, 4}, {-8, 0, 2}};
inline constexpr const char* demo_yard_patrol_done = "demo: yard patrol done";

std::vector<entity_fields> demo_yard_walker_entities();
// The "WOMAN" and "DARKCHILD" records under static-data id 0.
void add_demo_yard_walker_static_data(chunk_file& config);

} // namespace vfx
