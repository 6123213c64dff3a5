// The movement and path parts of the base brain's script part interpreter:
// the goals toward the enemy, the walk and run parts that follow the path
// the animation found, the wait for the movement's end and the stop in its
// plain, on-enter and on-exit forms.
// Goals go to the body's locomotion driver (animation.goal); the driver
// walks the path over the level's navigation graph and the parts watch it.

#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/brain/brain_local.h"
#include "ai/motors/ai_motor.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/scripted_task.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/patrol_point.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

using namespace brain_local;

namespace {

// Lets a script give a number either as a float or as an integer. Kinds other than fp32 go through
// u32_of, so an integer 2 and a float 2.0 both come out as 2.0f.
float float_of(const uskeleton::variant_t<6u>& v)
{
    if (v.kind() == uskeleton::variant_fp32)
        return v.fp32();
    return float(u32_of(v));
}

// The walking parts' movement types (emovement_type).
constexpr u8 move_walk_slowly = 1, move_walk = 2, move_run = 4;

} // namespace

// Other parts use this as the test for the end of a movement: once the path manager's goal type is
// back at goal_none, the movement counts as over, whether or not waypoints remain.
bool base_brain_unit::has_goal() const
{
    return animation.path_manager.goaltype_value != ai::goal_none;
}

// Separate from has_goal, because a goal can exist while its path has no waypoints.
// stand_without_path relies on that difference.
bool base_brain_unit::path_empty() const
{
    return animation.path_manager.waypoints.empty();
}

// Only names the path action and sets the movement type. It gives no goal, so an earlier part must
// have given one for the body to have somewhere to go.
void base_brain_unit::move_path(u8 type)
{
    animation.path_manager.action = str_shared("move");
    movement_type = type;
}

// ---- part_start -------------------------------------------------------------------

int base_brain_unit::part_start_move(base_task& task, const ai_script_part& part)
{
    // Results follow the convention part_start expects: 1 when the task has been told the outcome,
    // 0 when the part stays running, -1 when the code belongs to another family.
    switch (part.code) {
    case ai::part_get_path_to_enemy:
        // A false result means the helper has already reported the failure to the task, so the
        // part returns 1 directly. Calling on_part_completed here as well would report a second
        // outcome for the same part.
        return part_path_to_enemy(task) ? on_part_completed(task, false) : 1;
    case ai::part_get_path_to_enemy_lkp:
        return part_path_to_enemy_lkp(task) ? on_part_completed(task, false) : 1;
    case ai::part_get_chase_path_to_enemy:
        return part_start_chase(task, part);
    case ai::part_set_target:
        target = part._data_0.entity();
        return on_part_completed(task, false);
    case ai::part_get_path_to_target:
        return part_start_path_to_target(task);
    case ai::part_run_path:
    case ai::part_walk_path:
    case ai::part_walk_path_slowly:
    case ai::part_move_path:
        // For part_move_path the script supplies the type in _data_0, cut to its low 8 bits; the
        // other three codes have fixed types. The part completes at once and does not wait for the
        // walk to end.
        move_path(part.code == ai::part_run_path    ? move_run
                  : part.code == ai::part_walk_path ? move_walk
                  : part.code == ai::part_move_path ? u8(u32_of(part._data_0))
                                                    : move_walk_slowly);
        return on_part_completed(task, false);
    case ai::part_walk_path_for_meters:
    case ai::part_run_path_for_meters:
    case ai::part_move_path_for_meters:
    case ai::part_walk_path_within_dist:
    case ai::part_run_path_within_dist:
    case ai::part_move_path_within_dist:
        return part_start_move_for(part);
    case ai::part_wait_for_movement:
        return part_start_wait_for_movement(task);
    case ai::part_stop_moving:
        return part_start_stop_moving(task, part);
    default:
        return -1;
    }
}

// Shared start of the six parts that set the body moving and then stay running. part_run_move
// later ends the within_dist forms when the goal is gone and the for_meters forms by distance
// covered.
int base_brain_unit::part_start_move_for(const ai_script_part& part)
{
    const ai::parts code = part.code;
    const bool within = code == ai::part_walk_path_within_dist || code == ai::part_run_path_within_dist ||
                        code == ai::part_move_path_within_dist;
    // Only the within_dist forms read _data_1 as a stopping distance. In the for_meters forms the
    // same field is the distance to cover, and part_run_for_meters reads it there.
    if (within)
        animation.path_manager.goal_stopping_dist = float_of(part._data_1);
    if (code == ai::part_walk_path_for_meters || code == ai::part_walk_path_within_dist)
        move_path(move_walk);
    else if (code == ai::part_run_path_for_meters || code == ai::part_run_path_within_dist)
        move_path(move_run);
    else
        move_path(u8(u32_of(part._data_0)));
    part_timer = now_ms();
    return 0;
}

// Goal kind 2: the animation follows the enemy where it goes.
bool base_brain_unit::part_path_to_enemy(base_task& task)
{
    // Both the enemy handle and its record in the view are needed: the record feeds the
    // reachability test, the handle feeds the melee distance and the unreachable mark.
    const sighted_object* foe = m_view.at(m_view.enemy);
    if (!enemy.get() || !foe) {
        (void)on_part_failed(task, "part_get_path_to_enemy: no enemy");
        return false;
    }
    if (is_unreachable(*foe)) {
        (void)on_part_failed(task, "part_get_path_to_enemy: enemy is unreachable");
        return false;
    }
    ai_movement_goal goal;
    goal.type = ai::goal_enemy;
    // With bit 0 of capabilities set, the goal gets the best melee distance as its neighborhood;
    // otherwise the goal's default stays.
    if (capabilities & 1u)
        goal.neighborhood = optimal_melee_dist(enemy);
    if (animation.goal(goal, ai_movement_goal::any_enemy_node))
        return true;
    rlog("~create path to enemy failed!!");
    // The enemy is marked before the failure is reported, so whatever the task does in answer to
    // the failure already sees the mark.
    mark_as_unreachable(enemy);
    (void)on_part_failed(task, "part_get_path_to_enemy: no route to enemy");
    return false;
}

// Goal kind 1 to the scripted target. A goal that cannot be given leaves
// the part running for one step, so the script goes on without a route.
int base_brain_unit::part_start_path_to_target(base_task& task)
{
    // An empty target fails the part, unlike a refused goal further down, which keeps it running
    // until part_run_move completes it.
    if (!target.get())
        return on_part_failed(task, "target is empty");
    ai_movement_goal goal;
    goal.type = ai::goal_target;
    goal.tolerance = ai_movement_goal::brain_default;
    goal.target0.assign(target);
    return animation.goal(goal, 8) ? on_part_completed(task, false) : 0;
}

// Goal kind 4 at the remembered position.
bool base_brain_unit::part_path_to_enemy_lkp(base_task& task)
{
    const sighted_object* foe = m_view.at(m_view.enemy);
    if (!enemy.get() || !foe) {
        (void)on_part_failed(task, "part_get_path_to_enemy_lkp: no enemy - no route");
        return false;
    }
    if (is_unreachable(*foe)) {
        (void)on_part_failed(task, "part_get_path_to_enemy_lkp: enemy is unreachable");
        return false;
    }
    ai_movement_goal goal;
    goal.type = ai::goal_point;
    // The remembered position and enemy_node describe the same place and have to be taken
    // together. The fourth component is 1 because this is a point and not a direction.
    goal.pos = {enemy_pos.x, enemy_pos.y, enemy_pos.z, 1};
    goal.node = enemy_node;
    // Must run before animation.goal, since it works on the position and node that the goal is
    // about to carry.
    check_pathfind_goal(ai::movement_ground, enemy.get(), goal.pos, goal.node);
    if (animation.goal(goal, ai_movement_goal::clear_targets))
        return true;
    mark_as_unreachable(enemy);
    (void)on_part_failed(task, "part_get_path_to_enemy_lkp: unreachable");
    return false;
}

// The enemy itself while it is within _data_0 mm of where it is
// remembered, else the remembered place; completes at its first run.
int base_brain_unit::part_start_chase(base_task& task, const ai_script_part& part)
{
    const sighted_object* foe = m_view.at(m_view.enemy);
    if (!enemy.get() || !foe)
        return on_part_failed(task, "part_get_chase_path_to_enemy: no enemy - no route");
    // The script gives millimetres while positions are in metres. With _data_0 at 5000 the reach
    // is 5; an enemy 4 metres from its remembered place gives 16 <= 25, so the enemy itself is
    // chased. Comparing squares spares the root.
    const float reach = float(u32_of(part._data_0)) / 1000.0f;
    const _vec3<float> off = minus(foe->position, enemy_pos);
    const bool near = dot3(off, off) <= reach * reach;
    // The chained part reports its own failure to the task; this part's
    // text follows it.
    if (!(near ? part_path_to_enemy(task) : part_path_to_enemy_lkp(task)))
        return on_part_failed(task, "part_get_chase_path_to_enemy: no route");
    // Returning 0 leaves completion to part_run_move. Neither helper reports success by itself, so
    // the task hears of it exactly once.
    return 0;
}

// Returns true only when the body faces the target, so callers can call it step after step until
// it does. False covers a missing motor, an earlier turn still under way and a turn not yet
// complete.
bool base_brain_unit::target_yaw_update(const _vec3<float>& target, const char* who)
{
    ai_motor* motor = animation.motor;
    if (!motor || !animation.previous_turn_finished())
        return false;
    // The step is the longer of the frame time and the time since the last update, in seconds. A
    // 16 ms frame with the last update 50 ms ago gives 0.05, so a brain updated less often than
    // each frame still turns by the full elapsed time.
    const u32 frame = engine.timing().delta_ms(), since = now_ms() - last_update;
    const float step = float(frame > since ? frame : since) / 1000.0f;
    motor->target_yaw_target_update({target.x, target.y, target.z, 1}, who, step, -1);
    if (!animation.facing_target(0.001f))
        return false;
    stop_turning();
    return true;
}

// The angle is in radians. True means the turn was requested or is too small to need an action;
// false means there is no owner, no turn_yaw parameter or the turn action cannot be requested now.
bool base_brain_unit::start_turning(float angle)
{
    static const str_shared turn("turn"), turn_yaw("turn_yaw");
    const u32 yaw_param = animation.param_index(turn_yaw);
    if (!owner() || yaw_param == anim_params::no_param || !can_action(turn, 0))
        return false;
    // An angle below the largest yaw delta succeeds without playing a turn action, so small
    // corrections do not start one.
    if (max_yaw_delta() > std::fabs(angle))
        return true;
    // The animation parameter takes degrees: an angle of 0.5 is passed on as about 28.6. It is set
    // before the action is requested, so the turn starts with its yaw in place.
    constexpr float degrees_per_radian = 57.29578f;
    (void)animation.set_param(yaw_param, angle * degrees_per_radian);
    state_bits |= 1u;
    cur_action(turn, 1, 1, tasks.cur_task() == scripted_task() ? 1 : 0);
    return true;
}

int base_brain_unit::part_start_wait_for_movement(base_task& task)
{
    // Taken before the goal test because part_run_wait_for_movement measures its time limit from
    // here.
    part_timer = now_ms();
    if (!has_goal()) {
        animation.clear_goal(0, 0);
        return on_part_completed(task, false);
    }
    stand_without_path();
    return 0;
}

// A goal whose path is not there (yet) leaves the body standing.
void base_brain_unit::stand_without_path()
{
    if (path_empty())
        target_action_request(stopped_action(), 0, 0);
}

// Mode 1 walks the stopping path out, 2 (outside the plain form) leaves a
// goal as it is. The plain form is a part neither on enter nor on exit of
// a brain that need not complete its movement nor keep to cover routes.
int base_brain_unit::part_start_stop_moving(base_task& task, const ai_script_part& part)
{
    const u32 mode = u32_of(part._data_0);
    // In the plain form the stop is made whatever the mode, goal or path, and the part always
    // stays running so that part_run_move can finish it.
    const bool plain = !part._on_enter && !part._on_exit && !need_complete_movement() && !only_cover_route();
    part_timer = now_ms();
    if (plain || (mode != 2 && has_goal() && !path_empty())) {
        if (plain || mode == 1)
            animation.stop(0);
        else
            animation.clear_goal(0, 0);
        return 0;
    }
    // When the stopping path becomes the new goal, the part stays running and part_run_move waits
    // for that goal to be used up.
    if (mode == 1 && animation.set_goal_from_stopping_path())
        return 0;
    if (!path_empty()) {
        animation.clear_goal(0, 0);
        stop_turning();
    }
    return on_part_completed(task, false);
}

// ---- part_run ---------------------------------------------------------------------

int base_brain_unit::part_run_move(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_get_chase_path_to_enemy:
    case ai::part_get_path_to_target:
        return on_part_completed(task, false);
    case ai::part_wait_for_movement:
        return part_run_wait_or_stand(task, u32_of(part._data_0));
    case ai::part_walk_path_within_dist:
    case ai::part_run_path_within_dist:
    case ai::part_move_path_within_dist:
        return part_run_wait_for_movement(task, 0);
    case ai::part_walk_path_for_meters:
    case ai::part_run_path_for_meters:
    case ai::part_move_path_for_meters:
        return part_run_for_meters(task, part);
    case ai::part_stop_moving:
        // Waits on the goal without a time limit while one exists, while the movement must be
        // completed or in mode 1. Only when none of these holds does the emptiness of the path
        // decide.
        if (need_complete_movement() || has_goal() || u32_of(part._data_0) == 1)
            return part_run_wait_or_stand(task, 0);
        if (!path_empty())
            return 0;
        stop_turning();
        return on_part_completed(task, false);
    default:
        return -1;
    }
}

// A limit of 0 means no limit. With a limit of 2000 and a start at 10000, the part still waits at
// 12000 and stops at 12001. Running out of time and losing the goal both stop the animation and
// complete the part.
int base_brain_unit::part_run_wait_for_movement(base_task& task, u32 limit_ms)
{
    if ((limit_ms != 0 && now_ms() - part_timer > limit_ms) || !has_goal()) {
        animation.stop(1);
        return on_part_completed(task, false);
    }
    return 0;
}

int base_brain_unit::part_run_wait_or_stand(base_task& task, u32 limit_ms)
{
    // On completion the task has already been told and may have moved on, so no standing action
    // may be requested after it.
    if (part_run_wait_for_movement(task, limit_ms))
        return 1;
    stand_without_path();
    return 0;
}

int base_brain_unit::part_run_for_meters(base_task& task, const ai_script_part& part)
{
    // Losing the goal before the distance is covered still completes the part, here with a stop.
    // Reaching the distance further down leaves the goal and the movement going for the next part.
    if (!has_goal()) {
        animation.stop(1);
        return on_part_completed(task, false);
    }
    const uobject* self = owner();
    if (!self)
        return 0;
    // Only the horizontal distance from last_position counts; height is ignored. Moving 3 in x and
    // 4 in z gives 5: a _data_1 of 5 still waits, a _data_1 of 4 completes.
    const float dx = self->xform.c.x - last_position.x, dz = self->xform.c.z - last_position.z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    if (dist <= float(u32_of(part._data_1)))
        return 0;
    rlog("[%d][%s]ai::part_*_path_for_meters [%f]", int(engine.frame()), self->name().c_str(), double(dist));
    return on_part_completed(task, false);
}

// ---- patrol states ----------------------------------------------------------------

void base_brain_unit::on_patrol_path_point(uobject* point)
{
    // A null point or an object that is not a patrol point leaves the brain's states as they were.
    if (const patrol_point* patrol = point ? point->dcast_patrol_point() : nullptr)
        patrol_state(patrol->state);
}

// Each of the three states is taken over separately. A value of none means the point has no say in
// it, so the brain keeps what it had, possibly from an earlier point.
void base_brain_unit::patrol_state(const struct patrol_state& state)
{
    if (const u8 body = state.bodystate(); body != patrol_state::none)
        body_state = body;
    if (const u8 anim = state.animstate(); anim != patrol_state::none)
        anim_state = anim;
    if (const u8 movement = state.movementtype(); movement != patrol_state::none)
        movement_type = movement;
}
