// The body's side of the level scripts' movement commands (npc_commands.h):
// the patrol walk handed to the brain's patrol path task; and the script
// motions that go through the brain's locomotion layer.
#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/follow_task.h"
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

namespace {

// Near enough to the target to count as there without moving: within the
// block's "not_going_range" (from 0.001) with a direct route.
bool already_there(base_brain_unit& brain, const uobject& self, const uobject& target, float range)
{
    if (range < 0.001f)
        return false;
    const float dx = target.xform.c.x - self.xform.c.x, dy = target.xform.c.y - self.xform.c.y,
                dz = target.xform.c.z - self.xform.c.z;
    ground::pos end = ground::pos::invalid();
    return dx * dx + dy * dy + dz * dz <= range * range && brain.animation.check_direction(target.xform.c, end, 0);
}

// The goto script's parts: the target, a path to it, the move (within
// "target_range" when set), the success callback.
void fill_goto_script(ai_script& script, const gtl::weak_ptr<uobject>& target, const vs::goto_target_params& params,
                      const serializable_vs_callback& on_success)
{
    using value = ai_script_part::value;
    ai_script_parts& parts = script.parts;
    parts.clear();
    value aim;
    aim.assign(target);
    (void)parts.add(ai::part_set_target, aim, {}, {}, {});
    (void)parts.add(ai::part_get_path_to_target);
    const u32 movement = params.movement_type == 255 ? 4 : params.movement_type;
    if (params.target_range > 0.001f) {
        (void)parts.add(ai::part_move_path_within_dist, value::uint32(movement), value::number(params.target_range), {},
                        {});
        (void)parts.add(ai::part_stop_moving, 0);
    } else {
        (void)parts.add(ai::part_move_path, movement);
        (void)parts.add(ai::part_wait_for_movement, 0);
    }
    (void)parts.add(ai::part_call_callback, value::callback(on_success), {}, {}, {});
}

} // namespace

void base_npc::vs_goto_target(const vs::iaction_goto_target* action, const serializable_vs_callback& on_success,
                              const serializable_vs_callback& on_failed)
{
    base_brain_unit* brain = base_brains();
    class scripted_task* task = brain ? brain->scripted_task() : nullptr;
    if (!action || !task)
        return;
    const threading::owner_spin_lock::holder hold(body_lock);
    if (health <= 0 || !is_alive()) {
        rlog("!G dead or dying NPC can't goto target [%s]", name().c_str());
        return;
    }
    if (brain->need_complete_movement() && !brain->only_cover_route()) {
        rlog("!G jumping or climbing NPC can't goto target [%s]", name().c_str());
        (void)brain->callbacks.push_back(on_failed);
        return;
    }
    const gtl::weak_ptr<uobject> target = action->entity();
    const uobject* object = target.get();
    if (!object || !object->is_alive())
        return;
    if (already_there(*brain, *this, *object, action->params.not_going_range)) {
        (void)brain->callbacks.push_back(on_success);
        return;
    }
    task->cur_scr(nullptr);
    ai_script& going = script(goto_script);
    fill_goto_script(going, target, action->params, on_success);
    task->cur_scr(&going);
    brain->uprise_priority_script();
    scheduler_rtp_enable("base_npc::vs_goto_target");
}

void base_npc::vs_goto_target_detach(const vs::iaction_goto_target* action)
{
    base_brain_unit* brain = base_brains();
    class scripted_task* task = brain ? brain->scripted_task() : nullptr;
    if (!action || !task || health <= 0)
        return;
    const threading::owner_spin_lock::holder hold(body_lock);
    if (task->script() == scripts[goto_script].get())
        task->cur_scr(nullptr);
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

void base_npc::vs_play_path_detach(const vs::iaction_play_path* action)
{
    if (patrol_path_task* task = patrol_task_of(*this)) {
        const threading::owner_spin_lock::holder hold(body_lock);
        task->detach(action);
    }
}
