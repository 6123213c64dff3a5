#pragma once
// The small aqua male of the second demo level (demo/monsters/demo_aqua_males.h)
// in its water: it is hit until its brain takes a water crit, and the
// crit's end is given as its motion's signal "water_crit_finished" would
// give it (the demo monster's model has no crit motion); with its enemy out
// of reach it hides, its hide motion held until its timer runs out. This
// is done until it has hidden the wanted number of times; then it is hit
// until it dies.
//
// Tools code: the game thread of a running engine.

#include <string>

#include "core/types.h"

namespace vfx {

struct demo_aqua_male_hides {
    // Empty when the small aqua male could be watched; else what was
    // missing.
    std::string missing;
    u32 hides = 0;
    bool killed = false;
};

demo_aqua_male_hides hide_demo_aqua_male(void (*frame)(), u32 hides_wanted, int frame_limit);
// "demo_combat: the small aqua male hid N times and was killed" (and
// true), or a line saying what it did not.
bool print_demo_aqua_male_hides(const demo_aqua_male_hides& result);

} // namespace vfx
