#pragma once
// Where the soldier "demo_soldier" looks (after its cover step): the level's
// player walks across its view 4 m ahead of it, from its left to its
// right; the soldier's look manager takes the player as its look target
// and turns the head toward it, the eyes within their limits (25 degrees
// of yaw, 10 of pitch), while a soldier at war with him may turn its body
// to him as well. Then, the soldier in scripted mode as a level
// script puts it, a "set interest" on the crate "demo_soldier_crate" for
// demo_soldier_interest_ms makes the crate its look target for that long
// (over the enemy it has seen), and it looks elsewhere once it ended.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/types.h"
#include "level/entity_list_writer.h"

class cplayer;

namespace vfx {

inline constexpr u16 demo_soldier_crate_id = 3200;
inline constexpr u32 demo_soldier_interest_ms = 1500;
// A small crate ahead of the soldier in its cover, to its right.
inline constexpr float demo_soldier_crate_position[3] = {13.5f, 0, -17};
entity_fields demo_soldier_crate_entity();

struct demo_soldier_look_run {
    const char* missing = nullptr;
    // The player was the look target, with the head's yaw toward it
    // (radians, the largest seen) and the eyes' largest angles.
    bool looked_at_player = false;
    float head_yaw = 0;
    float eye_yaw = 0, eye_pitch = 0;
    // Of the walk's frames, those with the player as the look target; the
    // largest yaw the body turned away from where it faced at the start
    // (radians): a body that turns to the player leaves its head straight.
    u32 walk_frames = 0, player_frames = 0;
    float body_turn = 0;
    // The smallest yaw between where the soldier's head and eyes looked
    // (the body's facing turned by them) and the player, once the player
    // stood more than `off_start` from where the body faced at the start:
    // it looked at him whichever of body, head and eyes turned.
    static constexpr float off_start = 0.5f;
    float gaze_error = 3.2f;
    // The body's graph took the head's, eyes' and aim's angles in degrees:
    // the largest head yaw it held (degrees), and the largest gap between
    // any of its angles read back (radians) and the look's own.
    float graph_head_yaw = 0, graph_gap = 0;
    bool graph_has_angles = false;
    // The crate was the look target while its interest lasted, and not
    // once it had ended.
    bool crate_during = false, crate_after = false;
    u32 crate_frames = 0;
};

demo_soldier_look_run run_demo_soldier_look(cplayer& player, void (*frame)());
// "demo_walk: soldier: looked at the player", the graph's angles and the
// crate's line, true when all held.
bool print_demo_soldier_look(const demo_soldier_look_run& run);

} // namespace vfx
