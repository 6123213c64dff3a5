#pragma once
// Soldier B of the demo level picks its combat cover by the threaded
// search: with the level's player as its enemy its brain schedules a
// search, the frames' tactical-manager job runs it on the task pool, and
// a later schedule call on the game thread locks and commits the cover it
// found (one of the demo's two human combat covers at the crates).
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/types.h"

namespace vfx {

struct demo_cover_search {
    // Empty when the soldier, its brain and the player were there.
    const char* missing = nullptr;
    // The schedule calls' answers: the first (-1: queued), the last (1:
    // committed), the frames between them and the last verdict.
    int first = 0, last = 0;
    u32 frames = 0;
    const char* verdict = "";
    // The cover the brain holds at the end, and whether the soldier holds
    // its lock.
    u32 cover = 0xFFFF;
    bool locked = false;
};

demo_cover_search run_demo_cover_search(int frame_limit);
// "demo_ai: demo_soldier_b's cover search ran on the task pool and
// committed cover N" (and true), or what went amiss.
bool print_demo_cover_search(const demo_cover_search& run);

} // namespace vfx
