#pragma once
// The second demo level's unarmed walkers, in the yard's west room:
//   - the woman "demo_woman" ("WOMAN", id demo_woman_id, on the step
//     model, models/soldier_writer.h: demo_stepper_model, whose graph
//     chooses the steps her step-planned motor plans) walks the yard's
//     patrol path when the level hears the signal demo_yard_walk_signal
//     (the demo sends it once her step graph runs: without it her motor
//     cannot step, and the walk would fail): the yard's script holder
//     "demo_yard_walks" then starts a play-patrol-path block on her, from
//     the first of three patrol points "demo_yard_patrol_0" to "_2" (each
//     linked to the next, no waits, walking), and its "finish" echoes
//     demo_yard_patrol_done;
//   - the dark child "demo_darkchild" ("DARKCHILD", id demo_darkchild_id,
//     model "demo_darkchild", facing +z) stands by her path's start.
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
// Her path runs straight ahead of her (+z): the step model's steps go only
// straight on, and a turn on the spot would be one long bent step.
inline constexpr float demo_woman_position[3] = {-10.5f, 0, -2.5f};
inline constexpr float demo_darkchild_position[3] = {-9, 0, -4};
inline constexpr float demo_yard_patrol_points[3][3] = {{-10.5f, 0, -2.5f}, {-10.5f, 0, 0.5f}, {-10.5f, 0, 3.5f}};
inline constexpr const char* demo_yard_patrol_done = "demo: yard patrol done";
inline constexpr const char* demo_yard_walk_signal = "demo_yard_walk";

std::vector<entity_fields> demo_yard_walker_entities();
// The "WOMAN" and "DARKCHILD" records under static-data id 0.
void add_demo_yard_walker_static_data(chunk_file& config);

} // namespace vfx
