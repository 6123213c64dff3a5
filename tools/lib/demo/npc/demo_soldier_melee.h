#pragma once
// The soldier "demo_soldier" strikes the player up close (after its look
// step): the level's player stands 1.1 m before it, facing it (or on the
// first side round it with nothing of the level between them); the
// soldier's class has the melee attack "demo_punch" (reach 1.2 m, 0.5 m
// more against the player), whose script graph here is the soldier's own
// graph, as the soldier's level data would name one. The memory job finds
// the player in reach, the box pick reports the player as the first thing
// its strike meets, the melee attack task starts the attack, and the
// graph's start and stop handlers run once each.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/types.h"

class cplayer;

namespace vfx {

struct demo_soldier_melee_run {
    const char* missing = nullptr;
    // The box pick's first hit was the player; an attack acted; the
    // graph's start and stop handlers ran (the stop's argument: 1 broken
    // off, 0 completed).
    bool picked_player = false;
    bool attacked = false;
    u32 starts = 0, stops = 0;
    int stop_argument = -1;
    u32 frames = 0;
};

demo_soldier_melee_run run_demo_soldier_melee(cplayer& player, void (*frame)());
// "demo_walk: soldier: melee attack" when all held.
bool print_demo_soldier_melee(const demo_soldier_melee_run& run);

} // namespace vfx
