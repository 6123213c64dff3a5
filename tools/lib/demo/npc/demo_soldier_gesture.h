#pragma once
// The demo level's gesture of soldier B (tools/lib/level/level_writer.h:
// demo_soldier_gesture): the logic graph's play-motion block, activated
// again as the level's start activates it, has the soldier play the hit
// motion once on its upper body through its brain's locomotion layer; the
// motion must show on the soldier's skeleton at once, hold its last pose
// at its end, and fade when the block is deactivated (as the graph's
// delay deactivates it after the start).
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/types.h"

namespace vfx {

struct demo_soldier_gesture_run {
    // Empty when the block and the soldier were found; else what was not.
    std::string missing;
    // The motion played on the soldier's upper body.
    bool played = false;
    // It reached its end within the frame limit and held it there.
    bool held = false;
    // And it faded on "deactivate".
    bool ended = false;
    int frames = 0;
};

demo_soldier_gesture_run play_demo_soldier_gesture(void (*frame)(), int frame_limit);
// "demo_combat: demo_soldier_b played its gesture 'hit' on 'upper' through
// its locomotion layer, which held its end after N frames and faded on
// 'deactivate'" (and true), or a line saying what it did not.
bool print_demo_soldier_gesture(const demo_soldier_gesture_run& run);

} // namespace vfx
