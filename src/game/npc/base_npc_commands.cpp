// The body's side of the level scripts' movement commands (npc_commands.h):
// the patrol walk handed to the brain's patrol path task; and the script
// motions that go through the brain's locomotion layer.
#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/patrol_path_task.h"
#include "objects/base/base_npc.h"
#include "objects/vs/object_actions.h"

namespace {

patrol_path_task* patrol_task_of(base_npc& npc)
{
    base_brain_unit* brain = npc.base_brains();
    return brain ? brain->patrol_path_task() : nullptr;
}

} // namespace

void base_npc::vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback)
{
    if (!action || !is_alive())
        return;
    if (action->flags & 1) {
        if (base_brain_unit* brain = base_brains())
            (void)brain->animation.play_motion(action->animation, action->bone_part, action->looped(), -1.0f);
        return;
    }
    if (can_play_vs_motion(action->action_block()))
        uobject::vs_play_motion(action, callback);
}

void base_npc::vs_play_motion_detach(const vs::iaction_play_motion* action)
{
    if (!action)
        return;
    if (!(action->flags & 1)) {
        uobject::vs_play_motion_detach(action);
        return;
    }
    if (base_brain_unit* brain = base_brains())
        brain->animation.end_motion(action->animation, action->bone_part);
}

void base_npc::vs_play_path(vs::iaction_play_path* action, const serializable_vs_callback& on_end)
{
    // The task asks the block for its end and failure callbacks itself.
    (void)on_end;
    patrol_path_task* task = action ? patrol_task_of(*this) : nullptr;
    if (!task)
        return;
    patrol_path_goal goal;
    goal.start = action->start_object();
    goal.start_from_nearest = action->start_from_nearest();
    const threading::owner_spin_lock::holder hold(body_lock);
    task->goal(goal, action);
}

void base_npc::vs_play_path_detach(const vs::iaction_play_path* action)
{
    if (patrol_path_task* task = patrol_task_of(*this)) {
        const threading::owner_spin_lock::holder hold(body_lock);
        task->detach(action);
    }
}
