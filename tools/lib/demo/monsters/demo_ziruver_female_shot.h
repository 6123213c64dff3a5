#pragma once
// The ziruver female of the second demo level (level/demo/demo_harpy.h):
// with "nf_ultrashot" 1 her ultrasound is the instant cone hit. The player
// is placed before her in her band; her script hook fires one shot at a
// time until her sight holds him and the hit lands; the player's speed
// target falls to her record's "slow_speed_coef" and comes back after her
// "slow_speed_time".
//
// Tools code: the game thread of a running engine, after fly_demo_harpy.

#include <string>

#include "core/types.h"

class ziruver_female;

namespace vfx {

struct demo_ultrasound {
    // Empty when the female could be watched; else what was missing.
    std::string missing;
    // The player's speed factor while slowed, over the one before.
    float slowed_to = 1;
    // Engine ms from the slow-down to the speed's return; 0 when it did not.
    u32 slowed_ms = 0;
};

// The yard's ziruver female; null when the level has none.
ziruver_female* demo_yard_female();
demo_ultrasound demo_ziruver_female_ultrasound(void (*frame)(), int frame_limit);
// "demo_combat: ultrasound slowed the player to F for N ms" (and true), or
// a line saying what it did not.
bool print_demo_ultrasound(const demo_ultrasound& shot);

} // namespace vfx
