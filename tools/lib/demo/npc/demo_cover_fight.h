#pragma once
// The soldier "demo_soldier" fights the player from a cover: his brain
// takes the level's player as its enemy and the demo's human combat cover
// 1 (poses "sit_left", "sit_right", "up_left", in front of the crates) as
// its cover and as the forced cover, and frames run while his brain's
// cover tasks play their scripts: cover combat walks him there
// (scr_combat_goto_cover), the cover's signals let the cover task enter it
// (scr_cover_enter_cover, or scr_cover_enter_cover_reload reloading his
// empty rifle inside), then he attacks from it in bursts, at the player
// across the crate from the cover (demo_cover_fight_front). Once he fired
// the player steps far away (demo_cover_fight_away), out of sight: the
// soldier's attacks (and reloads) end and he idles behind the cover once
// his last shot is 2 s old, as the danger state asks; once his memory lets
// the player go (30 s) he looks out of the cover; the player comes back
// and the soldier attacks again. The scripts are
// recorded as the brain's current task changes them. Soldier B, who ends
// his scripted fire with the player as his enemy and walks up to him (into
// the line from the cover), waits on the gunner's mark out of the entity
// scheduler meanwhile and is back in it after the fight.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <vector>

#include "core/types.h"

namespace vfx {

inline constexpr u16 demo_cover_fight_cover = 1;
inline constexpr float demo_cover_fight_away[3] = {200, 0, 200};
// Where the player stands for the fight: beyond the crate row, ahead of the
// cover, which faces its crate. The soldier walks in, turns to the cover's
// facing and so to the player across the crate; the player's own place is
// given back after the fight.
inline constexpr float demo_cover_fight_front[3] = {-2, 0, 12.5f};

struct demo_cover_fight {
    // Empty when the soldier, his brain and the cover were there.
    const char* missing = nullptr;
    // The cover scripts in the order they began (a script again after
    // another counts again).
    std::vector<u32> scripts;
    // The cover task's state once it entered: the ambush delay was set and
    // a pose taken; the cover it holds is the demo's.
    bool enter_time_set = false, holds_cover = false;
    u32 pose = 6;
    // Where the soldier stands (horizontal metres from the cover), and
    // whether his brain wished to fire in an attack.
    float off = -1;
    bool fired = false;
};

demo_cover_fight run_demo_cover_fight(int frame_limit);
// "demo_ai: cover: goto_cover, enter_reload, attack, idle, lookout, attack"
// (and true), or the scripts it saw and what went amiss.
bool print_demo_cover_fight(const demo_cover_fight& run);

// After the fight, once the soldier holds the cover in his cover task, the
// game is saved and loaded back ("gamesave demo_cover", "gameload
// demo_cover", as at the console): his cover task as it was saved and as
// the load restored it, before the loaded level's first frame.
struct demo_cover_hold {
    // The soldier, his brain and its cover task were there; the cover task
    // is the brain's current task; the brain's "_mem" bit 6 (in cover).
    bool found = false, current = false, in_cover = false;
    // The held cover's id, and whether the task's human combat cover is
    // the cover manager's record of it.
    u16 cover = 0xFFFF;
    bool hc_matches = false;
    u32 pose = 6, script = 0, part = 0;
    bool holds_demo_cover() const;
    bool operator==(const demo_cover_hold&) const = default;
};
struct demo_cover_save {
    const char* failed = nullptr;
    demo_cover_hold saved, loaded;
};
demo_cover_save run_demo_cover_save(int frame_limit);
// "demo_ai: cover: saved holding cover 1 (pose P, <script> at part N) and
// loaded back holding it the same" (and true), or what differed.
bool print_demo_cover_save(const demo_cover_save& run);

} // namespace vfx
