#pragma once
// The demo hall's lurker "demo_lurker" (level/demo/monsters/
// demo_lurker.h) hides in its lair; the demo makes it hostile, puts the
// player 3 m before it, facing it, his brain bound to the level's map
// (demo_player_walk.h, bind_player_brain), and turns its squad aggressive,
// as the level's lurker-state action would. It climbs out of its lair to
// its climb-out cover and goes back in by its escape cover: to another
// lair (scr_lurker_lair_to_lair) while it holds no enemy, to chase the
// player (scr_lurker_chase_enemy, its bites on him turned away: he is
// bulletproof then, tools/demo_combat.cpp) once it holds him. The scripts
// it runs are read between frames. After, it is made neutral and hidden
// again and the player is put back where he stood, his brain unbound.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>
#include <vector>

#include "core/types.h"

namespace vfx {

struct demo_lurker_chase {
    // Empty when the lurker and the player were there; else what was
    // missing.
    std::string missing;
    // It sat in a lair hiding before the player came; held him as its
    // enemy at some frame after.
    bool hid = false;
    bool saw_player = false;
    // Without a hiding: the script it ran at the wait's end, and whether it
    // had a lair.
    std::string waited_in;
    bool had_lair = false;
    // The scripts it ran once turned aggressive, in order (one entry per
    // run of a script, "scr_" names).
    std::vector<std::string> scripts;
    // How far it went from its lair (m), its landed bites, and whether it
    // stood within a metre of its lair again after it had gone 2 m out.
    float farthest = 0;
    u32 bites = 0;
    bool back_in_lair = false;
};

demo_lurker_chase chase_with_demo_lurker(void (*frame)(), int frame_limit);
// "demo_combat: the lurker hid in its lair, climbed out to chase the
// player and went back" when it chased him; "demo_combat: the lurker hid
// in its lair, climbed out (scr_..., D m) and went back to its lair; ..."
// when it climbed out another way; true for either. Else a line saying what
// it did.
bool print_demo_lurker_chase(const demo_lurker_chase& chase);

} // namespace vfx
