#pragma once
// The demo hall's monster "demo_dark" wakes and chases the player: the
// player stands 6 m before it, facing it, until the monster's brain holds
// the player as its enemy; then the demo asks its scripted task, as a level
// script would, for scr_monster_wake_angry and, once that has ended, for
// scr_monster_chase_enemy (between and after them the task chooses by
// itself).
// Each script counts as run when it began and its task came to its end
// (completed, or failed with a reason). Every wait is on frames and on the
// brain's own state, never on the clock.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>
#include <vector>

namespace vfx {

struct demo_monster_wake {
    // Empty when the monster could be woken; else what was missing.
    std::string missing;
    bool saw_player = false;
    // The scripts that ran, in order, and the reason of the last that
    // failed (empty: none failed).
    std::vector<std::string> ran;
    std::string failed;
};

demo_monster_wake wake_demo_monster(void (*frame)(), int frame_limit);
// "demo_combat: the monster ran scr_monster_wake_angry, scr_monster_chase_enemy"
// (and true), or a line saying what it did not.
bool print_demo_monster_wake(const demo_monster_wake& wake);

} // namespace vfx
