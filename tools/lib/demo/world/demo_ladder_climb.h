#pragma once
// The player climbs the demo level's ladder ("demo_ladder",
// tools/lib/level/demo/demo_ladder.h) with real key events: east of it, looking
// west, it walks on (the forward key) into the ladder's zone, which puts it
// on the ladder, and climbs until the top exit puts it over the ramp's top;
// there it turns back east, waits for its hands, is set down on the ramp's
// end within the ladder's zone and gets on at the top (the zone's report,
// else a tap of the forward key in the zone), and climbs down (the back
// key) until it steps off at the bottom. The ladder's events are heard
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
    // Tries at getting on at the top it took.
    int top_tries = 0;
    // The ladder's events in order.
    std::vector<u8> events;
};

demo_ladder_climb climb_demo_ladder(cplayer& player, void (*frame)(), climb_press press);
bool print_demo_ladder_climb(const demo_ladder_climb& climb);

} // namespace vfx
