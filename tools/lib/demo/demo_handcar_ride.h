#pragma once
// A ride on the demo level's hand handcar ("demo_handcar",
// tools/lib/level/demo/demo_handcar.h) by its player, with real key events:
// standing beside it the player uses it (the use key), which hangs it on
// the handcar and mounts it through the hand driver mode in its steps; it
// pumps with the strafe keys in turn for
// three seconds of game time, brakes with jump for one second and pumps on
// to the end of the track (coasting, a slow machine's long frames may leave
// it short of the end). The handcar's track position and speed are taken
// before and after the braking; the log's "demo: handcar tuk" and "demo:
// handcar track end" echoes are counted, and the go-to's "demo: handcar
// approached" and "demo: handcar arrived" and the pump check's "demo:
// pumping medi". The player is let go at the end, and the handcar waited
// for until it arrived (as far as it does).
//
// The game thread of a running engine whose level has loaded; waits count
// the engine's frames and game time, never the wall clock.

#include <string>

#include "core/types.h"

class cplayer;

namespace vfx {

// The keys a ride presses (the default configuration's bindings).
enum class ride_key { use, left, right, brake };
using ride_press = void (*)(ride_key key, bool down);

struct demo_handcar_ride {
    // Empty when the ride could start; else what was missing.
    std::string missing;
    float pos_before_brake = 0, speed_before_brake = 0;
    float pos_after_brake = 0, speed_after_brake = 0;
    int tuks = 0, track_ends = 0;
    // The go-to's and the pump check's echoes.
    int approached = 0, arrived = 0, medi_checks = 0;
};

// Seats the player on the handcar by its use key and pumps for `pump_ms`
// of game time; `missing` says what failed.
demo_handcar_ride start_demo_handcar_ride(cplayer& player, void (*frame)(), ride_press press, u32 pump_ms);
// The whole ride, then the player let go.
demo_handcar_ride ride_demo_handcar(cplayer& player, void (*frame)(), ride_press press);
// The player gets off the handcar.
void leave_demo_handcar(cplayer& player);
// "demo_walk: handcar: ..." lines; true when the ride went to the end,
// clicked over joints and its speed fell while braking.
bool print_demo_handcar_ride(const demo_handcar_ride& ride);

} // namespace vfx
