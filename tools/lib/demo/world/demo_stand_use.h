#pragma once
// The player uses the demo level's turnable stand ("demo_stand",
// tools/lib/level/demo/demo_stand.h) by its use key: the stand's graph attaches
// the player, mounts it, turns the stand left and lets it go. The log's
// "demo: station in control" and "demo: station free" echoes are counted
// and the stand's angle taken once it is free.
//
// The game thread of a running engine whose level has loaded; waits count
// the engine's frames, never the wall clock.

#include <string>

#include "core/types.h"

class cplayer;

namespace vfx {

struct demo_stand_use {
    // Empty when the player got on; else what was missing.
    std::string missing;
    int in_control = 0, free = 0;
    float yaw = 0;
    // The longest frame while the player was on the stand (ms): the turn
    // is counted in whole frames.
    u32 longest_frame_ms = 0;
    // The graph attached the player, and let it go at the end.
    bool was_attached = false;
    bool detached = false;
    // Where it stayed when it was not let go.
    u32 state = 0;
    u8 lock_bits = 0;
    bool holds_item = false;
};

demo_stand_use use_demo_stand(cplayer& player, void (*frame)(), void (*press_use)(bool down));
bool print_demo_stand_use(const demo_stand_use& use);

} // namespace vfx
