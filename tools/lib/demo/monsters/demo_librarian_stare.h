#pragma once
// The staring contest with the demo hall's librarian "demo_librarian"
// (level/demo/monsters/demo_librarian.h): the demo makes it hostile and
// puts the player 8 m before it, looking it in the eyes, until it has gone
// Alerted, Angry and Very_angry (its idle displays); then the player turns
// his camera away, and the librarian attacks within the next update or
// two of its brain. The states are heard as a visual-script trigger hears
// them, through a listener on the brain (told on the brain's thread).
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
    // The states told, in order, and the brain's heavy updates between the
    // player's turn and the Attack (0 when it did not come).
    std::vector<u32> states;
    u32 updates_to_attack = 0;
};

demo_librarian_stare stare_at_demo_librarian(void (*frame)(), int frame_limit);
// "demo_combat: the librarian went Alerted, Angry, Attack" (and true) when
// it escalated through its displays while looked at and attacked once the
// player looked away; else a line saying what it went through.
bool print_demo_librarian_stare(const demo_librarian_stare& stare);

} // namespace vfx
