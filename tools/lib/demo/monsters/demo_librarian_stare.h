#pragma once
// The staring contest with the demo hall's librarian "demo_librarian"
// (level/demo/monsters/demo_librarian.h): the demo makes it hostile and
// puts the player 4.5 m before it, looking it in the eyes, until it has
// gone Alerted, Angry and Very_angry (its idle displays); then the player
// turns his head away, and once his camera looks away the librarian
// attacks within the next update or two of its brain (the one under way
// and the next). The player is bulletproof then (tools/demo_combat.cpp),
// so its attack hurts nobody and the steps after it find him whole. The
// states are heard as a visual-script trigger hears them, through a
// listener on the brain (told on the brain's thread).
// Every wait is on frames, never on the clock; the player is put back
// where he stood, and the librarian made neutral again.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>
#include <vector>

#include "core/types.h"

namespace vfx {

struct demo_librarian_stare {
    // Empty when the librarian and the player were there; else what was
    // missing.
    std::string missing;
    bool saw_player = false;
    // The states told, in order; whether the player's camera looked away
    // and the librarian then attacked, and the brain's heavy updates from
    // the first frame looking away to the Attack (or to the wait's end).
    std::vector<u32> states;
    bool looked_away = false;
    bool attacked = false;
    u32 updates_to_attack = 0;
};

demo_librarian_stare stare_at_demo_librarian(void (*frame)(), int frame_limit);
// "demo_combat: the librarian went Alerted, Angry, Attack" (and true) when
// it escalated through its displays while looked at and attacked once the
// player looked away; else a line saying what it went through.
bool print_demo_librarian_stare(const demo_librarian_stare& stare);

} // namespace vfx
