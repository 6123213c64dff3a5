#pragma once
// The demo player's throws: one of its two hand grenades, lit by the fire
// button and thrown on its release (the other one comes to the hand and
// flies with the fuse) northwards from by the statue, which explodes where
// it lands and reaches soldier B and the ragdoll (the player, whose body
// its blast would reach, takes cover in the hall's far corner while it
// flies); then one of its two
// remote charges, thrown at the hall's west wall from 4 m before it (where
// the way there is free of the fights' dead), which
// sticks on the wall and is set off by the slot's special use once the
// player is back where it stood (the other in the hand is the detonator). The hands are stepped after each frame,
// as the demo weapons are. A line each (tools/demo_combat prints them and
// scripts/run.sh checks them):
//   "demo_combat: the grenade exploded and hit N objects"
//   "demo_combat: the remote charge stuck and was set off"
//
// Tools code: the game thread of a running engine whose level has loaded,
// with the level's player in control.

#include <string>

#include "core/types.h"

class dynamite;

namespace vfx {

struct demo_throws_result {
    // Empty when both throws could start; else what was missing.
    std::string missing;
    bool grenade_exploded = false;
    u32 grenade_hits = 0;
    // Where the grenade was in the frame before it went.
    float grenade_at[3] = {0, 0, 0};
    // Where it was in the first frame that found it under the floor it was
    // thrown over, and its velocity then; in the frame before, where it was
    // and its velocity (the landing that let it through).
    bool grenade_sank = false;
    float grenade_sank_at[3] = {0, 0, 0}, grenade_sank_velocity[3] = {0, 0, 0};
    float grenade_before_at[3] = {0, 0, 0}, grenade_before_velocity[3] = {0, 0, 0};
    bool charge_stuck = false;
    // It rests on the wall, above the floor; where it rests.
    bool charge_at_wall = false;
    float charge_at[3] = {0, 0, 0};
    bool charge_set_off = false;
};

demo_throws_result demo_throws(void (*frame)(), int frame_limit);
// The two lines; true when the grenade exploded and the charge stuck on
// the wall and went off.
bool print_demo_throws(const demo_throws_result& result);

// The earliest due time of the grenade's explosion on the engine's timer
// queue; 0 for none.
u32 grenade_explosion_due(dynamite& grenade);

} // namespace vfx
