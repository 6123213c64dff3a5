#pragma once
// The demo hall's lurker "demo_lurker" (level/demo/monsters/
// demo_lurker.h) hides in its lair; the demo makes it hostile and puts the
// player 3 m before it, facing it, his brain bound to the level's map
// (demo_player_walk.h, bind_player_brain), until it holds him as its enemy
// from the lair. Then, as the level's lurker-state action would, it turns
// the lurker's squad alerted, the player looking away (a lurker looked at
// cuts its lookout short): it looks out by its lair's lookout link and
// goes back in. Then aggressive, the player facing it again: it climbs out
// of its lair to its climb-out cover, chases him, bites him once (the
// melee attack task; its bites turned away: he is bulletproof then,
// tools/demo_combat.cpp) and escapes back to its lair. The scripts it runs
// are read between frames. After, it is made neutral and hidden again and
// the player is put back where he stood, his brain unbound.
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
    // It sat in a lair hiding before the player came; without that, the
    // script it ran at the wait's end and whether it had a lair.
    bool hid = false;
    std::string waited_in;
    bool had_lair = false;
    // It held the player as its enemy while it hid in its lair.
    bool saw_from_lair = false;
    // The animation names of its lair's links to the lookout and back, and
    // whether, alerted, it ran the lookout's wait and went back into its
    // lair, never over a metre out of it.
    std::string lookout_anim, lair_anim;
    bool looked_out = false;
    // Turned aggressive: the scripts it ran (any of its tasks', in order,
    // one entry per run), how far it went from its lair (m), its landed
    // bites, and whether it stood within a metre of its lair again after
    // its escape.
    std::vector<std::string> scripts;
    float farthest = 0;
    u32 bites = 0;
    bool back_in_lair = false;
};

demo_lurker_chase chase_with_demo_lurker(void (*frame)(), int frame_limit);
// Three lines: "demo_combat: the lurker hid in its lair and held the player
// as its enemy from it", "demo_combat: the lurker looked out from its lair
// (anims A, B) and went back in" and "demo_combat: the lurker climbed out
// to chase the player, bit him N times and went back to its lair (the
// scripts)"; each says what happened instead when it did not. True when
// all three held.
bool print_demo_lurker_chase(const demo_lurker_chase& chase);

} // namespace vfx
