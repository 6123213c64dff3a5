#pragma once
// The soldier "demo_soldier" takes cover (tools/lib/level/level_writer.h:
// demo_human_soldier_entities). Two covers are added to the level's cover
// manager beside its post, each on the navigation mesh under its place;
// the cover search near the post (nearest to it) names the nearer, and the
// soldier's scripted task, wherever the soldier stands then, runs a script of four parts: the cover path to
// it, the walk, the wait for the movement and the cover's lock. Once the
// soldier stands in it and holds it, soldier B asks for the same cover and
// is refused; the soldier lets it go with a reservation of
// demo_soldier_reservation_ms, during which B is still refused, and after
// which B takes it.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/types.h"

namespace vfx {

inline constexpr u32 demo_soldier_reservation_ms = 1000;

struct demo_soldier_cover_run {
    // Empty when the soldier and its covers were there; else what was
    // missing.
    const char* missing = nullptr;
    // The id of the cover the search chose, and of the nearer one.
    u32 chosen = 0xFFFF, nearer = 0xFFFF;
    // The script's parts that ran, and the reason of a failed one.
    u32 parts_run = 0;
    const char* failed = nullptr;
    // Where the soldier stood when the script ended: its distance to the
    // cover (horizontal, metres) and whether its brain held the lock.
    float off = -1;
    bool holds = false;
    // The second soldier's answers: while the soldier holds it, during the
    // reservation, and after it.
    bool refused_held = false, refused_reserved = false, taken_after = false;
};

demo_soldier_cover_run run_demo_soldier_cover(int frame_limit);
// "demo_walk: soldier: in cover N" and the refusal's line (and true), or
// a line saying what went amiss.
bool print_demo_soldier_cover(const demo_soldier_cover_run& run);

} // namespace vfx
