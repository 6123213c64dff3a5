#pragma once
// The demo follower's walk (tools/lib/level/demo/demo_follow.h): soldier
// A, made nobody's enemy as a level script's membership block would, is
// told to follow the player by the level graph's follow block; the player
// gives the order standing 2 m in front of it (the graph echoes "demo:
// leader near" then), runs 20 m away along the hall, faster than it runs
// after him, and walks back towards it, and over that walk the graph
// echoes "demo: leader far" once when he gets far and "demo: leader near"
// once when they meet again. Then the player presses against the
// soldier's side and stands there: its follow task takes its step-aside
// script, which walks it 2 to 3 m away from him; then the graph ends the
// follow.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/types.h"

namespace vfx {

// The soldier's step aside when the player pressed against it: whether
// its step-aside script began and ended, how far it went from where it
// stood, and how far it ended from the pressing player (m).
struct step_aside {
    bool began = false, ended = false;
    float moved = 0, clear = 0;
};

struct demo_follow_run {
    const char* missing = nullptr;
    int far_echoes = 0, near_echoes = 0;
    // How far the soldier went during the walk (m).
    float chased = 0;
    step_aside step;
    bool followed = false;
    // The soldier's task and script while the player was away.
    const char* task = "none";
    const char* script = "none";
    const char* failed = "no failed part";
    u32 part = 0, status = 0;
};

demo_follow_run run_demo_follow(int walk_frames);
// "demo_ai: follow: ..." lines; true when the soldier ran after the
// player, the echoes came as above and it stepped aside.
bool print_demo_follow(const demo_follow_run& run);

} // namespace vfx
