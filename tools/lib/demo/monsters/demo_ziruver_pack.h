#pragma once
// The demo hall's ziruver pack hunts the player and falls to the rifle:
// the two ziruvers of the level join the squad "demo_pack", made by the
// first one's brain (a ziruver pack), as the demo's other squads are
// formed by hand (the level names no squads yet); the player stands 6 m
// before the first, facing it, until both hold the player as their enemy
// and their pack has made one of them the aggressor and the other passive;
// then the player walks up to the aggressor (facing it, 6 m before it, or
// nearer or round it where that is off the floor or another body lies
// between them; again, up to three times, should it lose the player before
// it bit), and once it holds the player and has bitten, the rifle shoots it until it falls; frames run
// until the other one has taken the role over, the player walks up to that
// one, and once it holds the player and has bitten, the rifle shoots it
// until it falls too; then the player stands and looks where the hunt
// found it. A crit counts when a bullet's frames leave a brain with a crit
// cooldown it did not have before. Every wait is on frames and on the
// brains' own state, never on the clock.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>
#include <vector>

#include "core/types.h"
#include "demo/monsters/demo_monster_bites.h"

namespace vfx {

struct demo_pack_hunt {
    // Empty when the pack could be formed; else what was missing.
    std::string missing;
    // Each one's health and bites when the hunt began (held while the dark
    // fought, neither should have been hit or have bitten).
    float health_before[2] = {0, 0};
    u32 bites_before[2] = {0, 0};
    bool pack_formed = false;
    // Both hold the player as their enemy, one aggressive, one passive.
    bool hunting = false;
    // At the end of the wait for it: each one's role, whether it held the
    // player, and its task's script.
    u32 roles[2] = {0, 0};
    bool held[2] = {false, false};
    u32 scripts[2] = {0, 0};
    // The index of the first aggressor; the survivor took the role over.
    // The member before which the player found no place to stand (null:
    // it stood before each).
    const char* unplaced = nullptr;
    std::string unplaced_why;
    u32 aggressor = 0;
    bool handed_over = false;
    u32 crits = 0;
    u32 hits = 0;
    u32 fallen = 0;
    // The survivor while the first aggressor fought: the samples taken
    // (one a bullet), those in which it saw the player, the game time of
    // the last, and at its turn the time since, whether it still held
    // the player; and for each whether it held the player once the player
    // walked up to it for its turn.
    u32 watch_samples = 0;
    u32 watch_sights = 0;
    u32 last_sight = 0;
    bool ever_seen = false;
    u32 unseen_ms = 0;
    bool held_at_turn = false;
    bool held_again[2] = {false, false};
    // Each one's wait for its bite before it was shot, and the waits that
    // ended with no bite (the player walked up again).
    demo_monster_bites bites[2];
    std::vector<demo_monster_bites> lost[2];
};

// Held, each ziruver's task runs a script of the demo's own, one wait with
// no end and no interrupts, in place of its own choice; let go, the task
// chooses again. They stand 3 m before the hall's dark, where its wake puts
// the player: demo_combat holds them while the dark wakes, chases, bites
// and falls (else, woken too, they bit the player from the dark's first
// frames and their bodies stood in its sight of the player, which it then
// lost), and hunt_with_demo_pack lets them go.
void hold_demo_pack(bool held);
demo_pack_hunt hunt_with_demo_pack(void (*frame)(), int frame_limit);
// "demo_combat: the ziruver pack hunted the player, demo_ziruver_N its
// aggressor, then demo_ziruver_M" and "demo_combat: 2 ziruvers fell into
// crits N times and died after M hits" (and true), or a line saying what
// did not happen; and each one's bites as print_demo_monster_bites says them.
bool print_demo_pack_hunt(const demo_pack_hunt& hunt);

} // namespace vfx
