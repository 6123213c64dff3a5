#pragma once
// The logic graph's objectives on the player's map: at level start one map
// text block writes demo_map_removed (order 2, without notice) and another
// demo_map_objective (order 1, with the milestone notice), then the first
// one's deactivation removes its text again, so the map's page shows the
// one objective left. tools/demo_devices and tools/frame_capture check
// what the map holds; scripts/window_check.sh sees it on the page.
//
// Tools code: plain values in, records out; single-threaded.

#include "core/types.h"
#include "level/script_writer.h"

namespace vfx {

void add_demo_map_texts(script_graph& graph, s16 level_start);

} // namespace vfx
