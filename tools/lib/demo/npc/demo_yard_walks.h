#pragma once
// The second demo level's woman and dark child (demo/npc/demo_yard_walkers.h)
// watched at the end of the demo's run in the yard: the woman's patrol
// path, which the yard's script starts at the level's start, is heard to
// end ("demo: yard patrol done", listened for from before the level change)
// with her by its last point; then the player is placed beside the dark
// child, 90 degrees off its facing, and the child is given the player as
// its interest with the whole body (aim mode 3, as a script's "set
// interest" gives it): its full-body interest task turns it until it faces
// the player.
//
// Tools code: the game thread of a running engine.

#include <string>

#include "core/types.h"

namespace vfx {

struct demo_yard_walks {
    // Empty when both could be watched; else what was missing.
    std::string missing;
    u32 patrol_echoes = 0;
    float woman_from_last_point = 0;  // m
    float child_off_before = 0, child_off_after = 0;  // degrees between its facing and the player
};

// Starts listening for the patrol's end (call before the level changes).
void listen_for_demo_yard_patrol();
demo_yard_walks watch_demo_yard_walkers(int frame_limit);
// "demo_combat: the yard's woman walked her patrol path to its end
// ('demo: yard patrol done' x1) and stands by its last point" and
// "demo_combat: the yard's dark child turned to face the player (from N
// degrees off to M)" (true when both did), or lines saying what did not.
bool print_demo_yard_walks(const demo_yard_walks& result);

} // namespace vfx
