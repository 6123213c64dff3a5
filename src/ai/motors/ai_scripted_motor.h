#pragma once
// The scripted motor, the primary motor of a brain that walks facing (the
// monsters' for now: base_brain_unit::walks_facing), as far as it is built:
// it walks as the base motor does and turns the body while it walks, toward
// the step's facing (the way it goes, or a waypoint's own yaw) at the
// driver's yaw speed, unless the brain takes the facing over for the step
// (base_brain_unit::override_move_facing). Its velocity and turn scripts
// (the planned speeds and turns along the path) are not built: each step
// faces and walks at once.
//
//   motor.move_ground_execute(goal, 0);   // turned toward goal.facing, then one step
//
// Threads: the thread that updates the NPC's brain, as every motor.

#include "ai/motors/ai_motor.h"

class ai_scripted_motor final : public ai_motor {
public:
    using ai_motor::ai_motor;

    s32 move_ground_execute(ai_local_movement_goal& goal, int automove) override;

private:
    // The brain's facing for the step, else the step's own: the target yaw
    // turned toward by the driver's remaining frame time.
    void move_facing(const ai_local_movement_goal& goal);
};
