#pragma once
// The demo guard's patrol: three AI points "demo_patrol_0" to
// "demo_patrol_2" (ids from demo_patrol_first_id) in the open west of the
// hall, each linked to the next, and the logic graph's part that walks the
// simple NPC over them: the signal demo_patrol_signal starts a play-path
// block (target the simple NPC, start point the first point); its
// "finish" echoes demo_patrol_done.
//
// tools/demo_ai raises the signal once its own walks are over and waits
// for the echo.
//
// Tools code: plain values in, records out; single-threaded.

#include <vector>

#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_patrol_first_id = 290;
inline constexpr float demo_patrol_points[3][3] = {{-6, 0, -8}, {-10, 0, -8}, {-10, 0, -12}};
inline constexpr const char* demo_patrol_signal = "demo_patrol";
inline constexpr const char* demo_patrol_done = "demo: patrol done";

std::vector<entity_fields> demo_patrol_entities();
// Adds the signal trigger, the play-path block, its references and echo.
void add_demo_patrol(script_graph& graph, u16 npc_id);

} // namespace vfx
