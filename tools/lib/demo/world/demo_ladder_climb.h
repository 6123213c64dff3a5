#pragma once
// The player climbs the demo level's ladder ("demo_ladder",
// tools/lib/level/demo/demo_ladder.h) with real key events: east of it, looking
// west, it walks on (the forward key) into the ladder's zone, which puts it
// on the ladder, and climbs until the top exit puts it over the ramp's top;
// there it turns back east and walks onto the ladder again at the top
// (again from the ramp's top when it walked past), and climbs down (the
// back key) until it steps off at the bottom. The ladder's events are heard
// through its listener list.
//
// The game thread of a running engine whose level has loaded; waits count
// the engine's frames, never the wall clock.

#include <string>
#include <vector>

#include "core/types.h"

class cplayer;

namespace vfx {

enum class climb_key { forward, back };
using climb_press = void (*)(climb_key key, bool down);

struct demo_ladder_climb {
    // Empty when every step happened; else the step that did not.
    std::string missing;
    // Updates (frames) from getting on to the top exit.
    int top_exit_updates = 0;
    // Walks onto the ladder at the top it took.
    int top_tries = 0;
    // The ladder's events in order.
    std::vector<u8> events;
};

demo_ladder_climb climb_demo_ladder(cplayer& player, void (*frame)(), climb_press press);
bool print_demo_ladder_climb(const demo_ladder_climb& climb);

} // namespace vfx
