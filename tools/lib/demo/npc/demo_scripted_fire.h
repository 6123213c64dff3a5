#pragma once
// Soldier B's scripted fight through the level's graph
// (tools/lib/level/demo/demo_open_fire.h), watched frame by frame: the
// open-fire signal is raised, and frames run until the reload block has
// reported, the soldier stands on the gunner's mark and his rifle has
// fired demo_scripted_fire_bursts bursts; a burst ends where the rifle sets
// its next burst's time, its shots are the cartridges it spent, its pause
// the engine time from its end to the next shot. The crate's hit trigger,
// the ammo-spend trigger and the set-enemy block are heard through their
// echoes. Then the cease-fire signal stops the fire and frames run until
// the set-enemy block has reported and the soldier's brain holds the
// level's player as its enemy. (The human brain has no scripted task yet:
// the fire script that keeps its combat out waits for it, so the brain's
// own combat may take the player and fire its own bursts meanwhile; and
// the lock is refused while a brain's memory is not constructed for its
// body.)
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/types.h"

namespace vfx {

inline constexpr u32 demo_scripted_fire_bursts = 4;

struct demo_scripted_fire {
    // Empty when the soldier, his rifle and the player are there.
    std::string missing;
    bool reloaded = false;
    float off_mark = -1;
    u32 bursts = 0;
    // Shots of the shortest and longest burst, shortest and longest pause
    // (ms) between bursts.
    u32 shots_min = 0xFFFFFFFF, shots_max = 0;
    u32 pause_min = 0xFFFFFFFF, pause_max = 0;
    u32 crate_hits = 0;
    u32 ammo_low = 0;
    bool enemy_set = false;
    // The brain's enemy is the level's player.
    bool player_enemy = false;
};

demo_scripted_fire run_demo_scripted_fire(int frame_limit);
// "demo_ai: open fire: bursts N of S-L shots, pauses P-Q ms, H hits on
// demo_row_1 (...)", "demo_ai: the ammo-spend trigger echoed 'demo: ammo
// low' (N times)", "demo_ai: the set-enemy block finished and
// demo_soldier_b holds the player as its enemy"; true when the reload
// reported, two bursts were fired and the two lines held.
bool print_demo_scripted_fire(const demo_scripted_fire& fire);

} // namespace vfx
