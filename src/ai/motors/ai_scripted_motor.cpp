#include "ai/motors/ai_scripted_motor.h"

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"

s32 ai_scripted_motor::move_ground_execute(ai_local_movement_goal& goal, int automove)
{
    // Before the facing: a body that walks itself is turned by the motor.
    (void)walk_speed(goal, automove);
    move_facing(goal);
    return ai_motor::move_ground_execute(goal, automove);
}

void ai_scripted_motor::move_facing(const ai_local_movement_goal& goal)
{
    const float step = driver().move_time_left;
    ai_local_movement_goal copy = goal;
    if (brain().override_move_facing(copy, step))
        return;
    target_yaw_update(yaw_of(goal.facing.x, goal.facing.z), "ai_scripted_motor::move_facing 2", step, -1);
    (void)move_yaw(yaw_of(goal.direction.x, goal.direction.z), "ai_scripted_motor::move_facing 3", 0);
}
