#pragma once
// The search squad of the demo level's side room (tools/lib/level/demo/
// demo_squad.h) searching for the player it lost: the level graph enables
// the search, the first searcher hears the player's shot from the room's
// far corner, where nobody sees him, and once the squad's go-search wait
// has passed the group brain makes one searcher the leader and the other
// its follower. The leader walks from the start cover by the squad to the
// end cover by the shot while the follower keeps near it; when the search
// times out the graph's alert-search trigger has echoed "demo: search
// begins" and "demo: search ends".
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/types.h"

namespace vfx {

struct demo_squad_search {
    // Empty when both searchers, their brains and squad were there.
    const char* missing = nullptr;
    // Which searcher (0 or 1) led; -1 when none did.
    int leader = -1;
    u32 leader_role = 0, follower_role = 0;
    // The leader's nearest approach to each cover, and how close the
    // follower kept while both searched, in metres.
    float start_gap = 1e9f, end_gap = 1e9f, follower_gap = 0;
    // The follower's role's near distance held (3 times wide) while it
    // trailed.
    bool trailed = false;
    int begins = 0, ends = 0;
    // The leader's script and part when last seen leading, and how long
    // the stage watched (game ms, frames): what a search that did not end
    // was waiting for.
    u32 leader_script = 0, leader_part = 0;
    u32 waited_ms = 0;
    int frames = 0;
};

// Watches until the search ends or `game_ms_limit` ms of game time passed.
demo_squad_search run_demo_squad_search(u32 game_ms_limit);
// "demo_ai: search: ..." lines (and true), or what went amiss.
bool print_demo_squad_search(const demo_squad_search& run);

} // namespace vfx
