#pragma once
// ai_movement_goal: what a brain or a task asks of an NPC's locomotion
// driver (ai/ai_animation.h, goal): a kind, a point and mesh position, an
// action to play on the way, the arrival tolerance and neighbourhood, and
// up to two targets (an object, kind 8, or a cover, kind 9).
//
//   ai_movement_goal g;
//   g.type = ai::goal_point;
//   g.pos = door;
//   brain.animation.goal(g, 0);
//
// Threads: a value of the thread that updates the NPC's brain.

#include "ai/movement/movement_types.h"
#include "animation/skeleton/ground_pos.h"
#include "animation/skeleton/variant.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"

struct ai_movement_goal {
    // The tolerance's stand-ins: the brain's default, and the depth (z
    // extent) of the body's physics box.
    static constexpr float brain_default = -1.0f;
    static constexpr float box_depth = -2.0f;

    // The goal flags (goal's second argument, kept as the path manager's
    // goalflags).
    static constexpr u32 keep_path = 0x0001;
    static constexpr u32 clear_targets = 0x0002;
    static constexpr u32 silent = 0x0004;
    static constexpr u32 arrival_direction = 0x0010;
    static constexpr u32 any_enemy_node = 0x0020;
    static constexpr u32 lead_reversed = 0x0040;
    static constexpr u32 lead_marked = 0x0080;
    static constexpr u32 no_stopping_path = 0x0100;

    ai::goaltype type = ai::goal_none;
    // ai_no_dest: the goal gives no point.
    _vector pos = ai_no_dest;
    ground::pos node = ground::pos::invalid();
    // Empty: the path manager's action stays.
    str_shared action;
    float tolerance = brain_default;
    // Positive: the driver stops this close to the goal point.
    float neighborhood = 0;
    uskeleton::variant_t<6> target0;
    uskeleton::variant_t<6> target1;
};
