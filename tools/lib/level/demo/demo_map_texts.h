#pragma once
// The logic graph's objectives on the player's map: the first time the
// player's milestone flag goes up (the lighter lit, in the hands or over
// the map) the milestone trigger has one map text block write
// demo_map_removed (order 2, without notice) and another
// demo_map_objective (order 1, with the milestone notice), then the first
// one's deactivation removes its text again, so the map's page shows the
// one objective left; the trigger switches itself off, so a later flame
// writes nothing more. (At level start the level's player may not hold its
// inventory yet: the map texts would find no map.) tools/demo_devices and
// tools/frame_capture light the lighter before they take the map out and
// check what the map holds; scripts/window_check.sh presses L before M.
//
// Tools code: plain values in, records out; single-threaded.

#include "level/script_writer.h"

namespace vfx {

void add_demo_map_texts(script_graph& graph);

} // namespace vfx
