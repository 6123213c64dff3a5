#pragma once
// The small types the locomotion driver (ai/ai_animation.h), its path
// manager (ai_path_manager.h) and the motors (ai/motors/ai_motor.h) share:
// how a body moves, what a goal is, the result of one movement step and the
// movement request of one frame.
//
// Conventions: yaw is atan2(x, z) of a horizontal offset in radians (0 for
// a zero offset), wrapped to [-pi, pi); distances "horizontal" use x and z
// only; times are engine milliseconds.
//
// Threads: plain values, owned by the driver of one NPC (the thread that
// updates its brain).

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

namespace ai {

// How the body moves now, or how a waypoint is reached.
enum movementtype : u32 { movement_ground = 0, movement_jump = 2, movement_none = 3 };

// What a movement goal leads to (0 none).
enum goaltype : u32 {
    goal_none = 0,
    goal_target = 1,
    goal_enemy = 2,
    goal_patrol = 3,
    goal_point = 4,
    goal_cover = 5,
    goal_cover_ex = 6,
    goal_search_lead = 7,
    goal_search_follow = 8,
    goal_walk_around = 9,
};

inline constexpr float RAD_40DEGREE = 0.6981317f;
inline constexpr float RAD_85DEGREE = 1.4835298f;

// Positions at or above this x mean "no position" (half the float range).
inline constexpr float no_position_mark = 1.70141e+38f;

} // namespace ai

// The no-destination point: a goal position equal to it in all four
// components gives no position.
inline constexpr _vector ai_no_dest = {3.40282347e+38f, 3.40282347e+38f, 3.40282347e+38f, 3.40282347e+38f};

// The result of one movement step, as motors return it (32 bits, signed).
enum emoveresult : s32 {
    move_stalled = -3,      // stalled, or the animation cannot be advanced
    move_touched = -2,      // the step touched the object the trace watches
    move_ok = 0,            // moved normally, or nothing to do
    move_unit_ended = 1,    // a jump landed, or the planner has no path left
    move_cannot_go_on = 2,  // not this frame (path ended or changed)
    move_refind_path = 3,   // the ground path must be found again
};

// The movement request of one frame, built by the driver, handed to the
// active motor's move_ground_execute. Fields in the order of the record.
struct ai_local_movement_goal {
    // Flag bits.
    static constexpr u32 special = 0x02;
    static constexpr u32 facing_from_yaw = 0x04;
    static constexpr u32 force_sprint = 0x08;
    static constexpr u32 disable_strafing = 0x10;
    static constexpr u32 planner_facing = 0x80;

    _vector target = {0, 0, 0, 0};
    // Unit vector from the body to the target (zero when they coincide).
    _vector direction = {0, 0, 0, 0};
    float speed = 0;
    _vector facing = {0, 0, 0, 0};
    float distance = 0;
    // speed x the driver's remaining frame time, at most the distance.
    float step_distance = 0;
    ai::movementtype movementtype = ai::movement_ground;
    gtl::weak_ptr<uobject> target_object;
    u32 flags = 0;
    // The movement check's results: where the trace stopped, how far that
    // is, what blocked it, the proposed result and the trace state (0
    // clear, 1 blocked at or past the waypoint, 2 before it).
    _vector trace_point = {0, 0, 0, 0};
    float trace_distance = 0;
    gtl::weak_ptr<uobject> blocker;
    s32 trace_result = move_ok;
    u32 trace_state = 0;
};
