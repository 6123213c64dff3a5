#pragma once
// The demo guard's patrol: three patrol points "demo_patrol_0" to
// "demo_patrol_2" (ids from demo_patrol_first_id) in the open west of the
// hall, each linked to the next, each with a wait (demo_patrol_waits_ms)
// and the state "walk"; the last one faces -x (demo_patrol_last_facing).
// Beside the crate row stands the marker "demo_patrol_marker"
// (demo_patrol_marker_id, an AI point without links).
//
// The logic graph's part that walks the simple NPC there and over them:
// the signal demo_patrol_signal starts a goto-target block (target the
// simple NPC, point the marker, walking); its "success" echoes
// demo_patrol_marker_reached and starts a play-patrol-path block (target
// the simple NPC, start point the first point, exact rotation at the
// end), whose "finish" echoes demo_patrol_done.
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
// Each point's shortest and longest wait.
inline constexpr u32 demo_patrol_waits_ms[3][2] = {{600, 900}, {1200, 1200}, {400, 600}};
inline constexpr float demo_patrol_last_facing[3] = {-1, 0, 0};
inline constexpr u16 demo_patrol_marker_id = 293;
inline constexpr float demo_patrol_marker[3] = {-5, 0, 6.5f};
inline constexpr const char* demo_patrol_marker_reached = "demo: patrol marker reached";
inline constexpr const char* demo_patrol_signal = "demo_patrol";
inline constexpr const char* demo_patrol_done = "demo: patrol done";

std::vector<entity_fields> demo_patrol_entities();
// Adds the signal trigger, the goto-target and play-patrol-path blocks,
// their references and echoes.
void add_demo_patrol(script_graph& graph, u16 npc_id);

} // namespace vfx
