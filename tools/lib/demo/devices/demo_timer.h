#pragma once
// The demo's light level and wrist timer, in the real engine:
//
// demo_light_and_timer: a shadowed point light is lit 2 m above the demo
// player's measured sphere; the frames run until the player's light meter
// reads 2 (past the yellow border); the light goes off and the frames run
// until the meter is back at 0, the smoothing taking more than one frame.
// Then a script countdown of 60.9 s is started and the frames run until the
// plain watch's digits read "00:59". Its line (tools/demo_devices prints
// it, scripts/run.sh checks it): "demo_devices: light level 2 in the
// lamp's pool, 0 in the dark; the timer showed 00:59".
//
// Tools code on the game thread of a running engine whose level has
// loaded, with the level's player in control.

#include <string>

#include "core/types.h"

namespace vfx {

// The demo player's light meter borders (player_class_writer's demo
// player). Without a lamp the demo level's open sky (its sun and the
// hemisphere) gives the player about 1.06; the demo lamp adds 0.6.
inline constexpr float demo_green_border = 1.25f, demo_yellow_border = 1.45f, demo_red_border = 2.0f;

struct demo_light_result {
    std::string missing;
    // The meter's level in the lamp's pool and after it went off, and the
    // frames each took.
    u8 lit_level = 0;
    u8 dark_level = 0;
    int lit_frames = 0;
    int dark_frames = 0;
    float lit_value = 0;
    float dark_value = 0;
    std::string timer;
};
demo_light_result demo_light_and_timer(void (*frame)(), int frame_limit);
bool print_demo_light(const demo_light_result& result);

} // namespace vfx
