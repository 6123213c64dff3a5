#pragma once
// Soldier B's steps on its round by the far wall (tools/lib/level/demo/
// demo_soldier_round.h): over a span of game time, each step the soldier
// takes (its last step time moving on), the material under its feet, and
// whether the step's sound started; and whether the mark its level script
// hung on its head rides the locator.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/types.h"

namespace vfx {

struct demo_soldier_steps {
    // Empty when the soldier was found; else what was not.
    std::string missing;
    u32 steps = 0;
    // The steps whose sound started (the side's slot holds a sound).
    u32 sounded = 0;
    // The ground's material at the last step ("" without one).
    std::string material;
    // The soldier walked this far (metres) over the span.
    float walked = 0;
    // Script particles hung on the soldier, and whether the first rides
    // its head's locator.
    u32 marks = 0;
    bool mark_on_locator = false;
};

demo_soldier_steps count_demo_soldier_steps(void (*frame)(), u32 span_ms, int frame_limit);
// "demo_combat: demo_soldier_b stepped N times on <material>, M step
// sounds started, walked D m" and the mark's line; false when the soldier
// took no step.
bool print_demo_soldier_steps(const demo_soldier_steps& run);

} // namespace vfx
