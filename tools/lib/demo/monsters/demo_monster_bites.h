#pragma once
// A woken monster chases the player along the level's navigation mesh and
// bites: the player stands where it is while the monster's brain runs its
// scripts by itself, and every frame the player's health and the HUD's hit
// markers are read, until the monster has bitten `bites_wanted` times and
// the player's health has fallen as often (or `frame_limit` frames passed).
// The monster's walk is measured from where it stood when the wait began.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/types.h"

namespace vfx {

struct demo_monster_bites {
    // Empty when the monster and the player were there; else what was
    // missing.
    std::string missing;
    // The brain's landed bites, the player's health falls and the HUD's new
    // hit markers during the wait.
    u32 bites = 0;
    u32 health_falls = 0;
    u32 marks = 0;
    // How far (m, flat) the monster came toward the player.
    float approached = 0;
    // Its flat distance from the player at the wait's end.
    float end_distance = 0;
    // Whether the brain walks a navigation graph with a mesh.
    bool on_mesh = false;
    // The player's health when the wait began (a dead player is bitten by
    // none).
    float player_health = 0;
    // The script the monster's task ran when the wait ended, and the kind
    // and waypoints of its movement goal then.
    std::string script;
    u32 goal_kind = 0, waypoints = 0;
    // The player's and the monster's health, the brain's mental state and
    // the name of its enemy ("none") when the wait ended.
    float end_health = 0, monster_health = 0;
    u32 mental_state = 0;
    std::string enemy;
    // With no enemy at the end: whether its vision saw the player then,
    // and why its enemy memory would not hold the player (empty: it would).
    bool sees_player = false;
    std::string unheld_reason;
};

demo_monster_bites await_monster_bites(void (*frame)(), const char* name, u32 bites_wanted, int frame_limit);
// True when the monster came, bit and each bite cost the player health and
// was marked; else a line saying what it did not.
bool print_demo_monster_bites(const char* name, const demo_monster_bites& bites);

// "demo_combat: N monsters bit the player M times and died": of the
// monsters `names` (null-ended), those that bit and are dead now, and all
// their bites; true when N is at least 1 and M above 0.
bool print_demo_bites_summary(const char* const* names);

} // namespace vfx
