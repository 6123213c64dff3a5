// The body's side of the level scripts' movement commands (npc_commands.h):
// the patrol walk handed to the brain's patrol path task; and the script
// motions that go through the brain's locomotion layer. The go-to command
// is base_npc_goto.cpp.
#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/follow_task.h"
#include "ai/tasks/lead_task.h"
#include "ai/tasks/patrol_path_task.h"
#include "ai/tasks/scripted_task.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "objects/base/npc_commands.h"
#include "objects/kinds/patrol_point.h"
#include "objects/vs/object_actions.h"
#include "objects/vs/vs_block.h"

namespace {

patrol_path_task* patrol_task_of(base_npc& npc)
{
    base_brain_unit* brain = npc.base_brains();
    return brain ? brain->patrol_path_task() : nullptr;
}

// The state a patrol block walks with: the start point's when the block
// asks for it and the start is a patrol point, else the block's own; none
// for a plain play-path block.
const patrol_state* applicable_state(vs::iaction_play_path& action, const gtl::weak_ptr<uobject>& start)
{
    const vs::iaction_play_patrol_path* patrol = action.dcast_vs_iaction_play_patrol_path();
    if (!patrol)
        return nullptr;
    uobject* object = start.get();
    if (const patrol_point* point = object ? object->dcast_patrol_point() : nullptr; point && patrol->state_from_first())
        return &point->state;
    return &patrol->state();
}

patrol_path_goal patrol_goal_of(vs::iaction_play_path& action)
{
    patrol_path_goal goal;
    goal.start = action.start_object();
    goal.start_from_nearest = action.start_from_nearest();
    const vs::iaction_play_patrol_path* patrol = action.dcast_vs_iaction_play_patrol_path();
    const patrol_state* state = applicable_state(action, goal.start);
    if (!patrol || !state)
        return goal;
    // No movement named walks at a run; a name not in the table passes on
    // as 255 for the path movement to read.
    goal.movement_type = state->movement_type.size() == 0 ? 4 : state->movementtype();
    goal.match_exact_goal = patrol->match_exact_goal();
    goal.exact_rotation = patrol->exact_rotation();
    goal.fire_while_move = patrol->fire_while_move();
    return goal;
}

} // namespace

bool base_npc::takes_motions_of(const vs::block* block) const
{
    return !locked_vs || (block && block->parent() == locked_vs);
}

void base_npc::vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback)
{
    if (!action || !is_alive() || !takes_motions_of(action->action_block()))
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
    if (!action || !takes_motions_of(action->action_block()))
        return;
    if (!(action->flags & 1)) {
        uobject::vs_play_motion_detach(action);
        return;
    }
    if (base_brain_unit* brain = base_brains())
        brain->animation.end_motion(action->animation, action->bone_part);
}

bool base_npc::vs_play_path(vs::iaction_play_path* action, const serializable_vs_callback& on_end)
{
    // The task asks the block for its end and failure callbacks itself.
    (void)on_end;
    patrol_path_task* task = action ? patrol_task_of(*this) : nullptr;
    if (!task || health <= 0)
        return false;
    const threading::owner_spin_lock::holder hold(body_lock);
    base_brain_unit* brain = base_brains();
    if (class scripted_task* scripts = brain->scripted_task())
        scripts->cur_scr(nullptr);
    const patrol_path_goal goal = patrol_goal_of(*action);
    task->goal(goal, action);
    if (const patrol_state* state = applicable_state(*action, goal.start))
        brain->patrol_state(*state);
    brain->uprise_priority_script();
    scheduler_rtp_enable("base_npc::vs_play_path");
    return true;
}

bool base_npc::vs_follow(const vs::iaction_follow* action)
{
    base_brain_unit* brain = base_brains();
    class follow_task* task = brain ? brain->follow_task() : nullptr;
    if (!action || !task || health <= 0)
        return false;
    const threading::owner_spin_lock::holder hold(body_lock);
    (void)task->goal(action->follow_order(), action);
    if (class scripted_task* scripts = brain->scripted_task())
        scripts->cur_scr(nullptr);
    return true;
}

void base_npc::vs_follow_detach(const vs::iaction_follow* action)
{
    base_brain_unit* brain = base_brains();
    if (class follow_task* task = brain ? brain->follow_task() : nullptr) {
        const threading::owner_spin_lock::holder hold(body_lock);
        task->detach(action);
    }
}

bool base_npc::vs_lead(const vs::iaction_lead* action)
{
    base_brain_unit* brain = base_brains();
    class lead_task* task = brain ? brain->lead_task() : nullptr;
    if (!action || !task || health <= 0)
        return false;
    const threading::owner_spin_lock::holder hold(body_lock);
    (void)task->goal(action->lead_order(), action);
    if (class scripted_task* scripts = brain->scripted_task())
        scripts->cur_scr(nullptr);
    return true;
}

void base_npc::vs_lead_detach(const vs::iaction_lead* action)
{
    base_brain_unit* brain = base_brains();
    if (class lead_task* task = brain ? brain->lead_task() : nullptr) {
        const threading::owner_spin_lock::holder hold(body_lock);
        task->clear_goal(action);
    }
}

void base_npc::vs_play_path_detach(const vs::iaction_play_path* action)
{
    if (patrol_path_task* task = patrol_task_of(*this)) {
        const threading::owner_spin_lock::holder hold(body_lock);
        task->detach(action);
    }
}
