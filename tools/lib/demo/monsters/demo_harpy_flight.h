#pragma once
// The harpy of the second demo level (level/demo/demo_harpy.h): the
// level is changed to "l02_demo_yard" ("change_map"), the harpy's
// skeleton runs its graph (the motions its leaps advance), and its brain
// runs its hide script, which searches the perches' links for the next
// perch, locks it and leaps there, again and again; its leaps are counted
// by the perch its brain sits at. Then it is hit until it dies, and its
// fall is watched: its height goes down toward the ground below its
// perch.
//
// Tools code: the game thread of a running engine.

#include <string>

#include "core/types.h"

namespace vfx {

struct demo_harpy_flight {
    // Empty when the harpy could be watched; else what was missing.
    std::string missing;
    u32 leaps = 0;
    bool killed = false;
    // Metres the dead harpy came down.
    float drop = 0;
};

demo_harpy_flight fly_demo_harpy(void (*frame)(), u32 leaps_wanted, int frame_limit);
// "demo_combat: the harpy leapt between covers N times and fell when
// killed" (and true), or a line saying what it did not.
bool print_demo_harpy_flight(const demo_harpy_flight& flight);

} // namespace vfx
