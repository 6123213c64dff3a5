#pragma once
// Soldier B of the demo level (tools/lib/level/level_writer.h) meets the
// player: the player is placed before it, within its view and range, and
// frames run until its human brain holds the player as its enemy and has
// come to the danger state. (Its combat check waits for the level's NPCs
// to stand on the navigation graph, which they do not yet.)
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

namespace vfx {

struct demo_soldier_fight {
    // Empty when the soldier and the player are there; else what was missing.
    std::string missing;
    bool saw_player = false;
    bool danger = false;
};

demo_soldier_fight meet_demo_soldier_b(void (*frame)(), int frame_limit);
// "demo_combat: demo_soldier_b saw the player and came to danger" (and
// true), or a line saying how far it came.
bool print_demo_soldier_fight(const demo_soldier_fight& fight);

} // namespace vfx
