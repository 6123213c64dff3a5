// The watchman brain's time tags (the avoid, the summons), script parts and
// movement answers.
#include "game/monsters/watchman/watchman_brain_unit.h"

#include <cmath>

#include "ai/ai_types.h"
#include "ai/movement/movement_math.h"
#include "ai/look/look_angles.h"
#include "ai/movement/movement_types.h"
#include "ai/scripts/ai_script.h"
#include "animation/motion/time_tag.h"
#include "game/monsters/watchman/watchman_group_brain_unit.h"
#include "game/name_tables.h"


// ---- time tags ------------------------------------------------------------------------------

float watchman_brain_unit::yaw_offset_to(const _vec3<float>& point) const
{
    // The offset is measured in the ground plane, from the body's k axis to the point; height
    // plays no part.
    const _matrix& own = owner_monster->xform;
    const float target = look_angles::yaw_of(point.x - own.c.x, point.z - own.c.z);
    // A zero direction has no yaw, so a vertical facing, or a point straight above or below the
    // body, is given yaw 0.
    const float facing = own.k.x == 0 && own.k.z == 0 ? 0.0f : look_angles::yaw_of(own.k.x, own.k.z);
    const float to = point.x == own.c.x && point.z == own.c.z ? 0.0f : target;
    return look_angles::difference(to, facing);
}

void watchman_brain_unit::on_event(const uskeleton::time_tag& tag)
{
    const bool avoid = tag.name == events()->jump_avoid;
    const bool new_avoid = tag.name == events()->jump_new_avoid;
    if (tag.name == events()->summon_wath) {
        // The summons names no caller, unlike the call in on_mental_state_change.
        if (watchman_group_brain_unit* own = pack())
            own->get_reinforcements();
        return;
    }
    if (!avoid && !new_avoid) {
        // Any tag that is neither the summons nor an avoid is left to the overpower task.
        overpower_task.on_event(tag);
        return;
    }
    avoid_event(tag, new_avoid);
}

void watchman_brain_unit::avoid_event(const uskeleton::time_tag& tag, bool new_avoid)
{
    (void)tag;
    // An earlier avoid or its cooldown still runs, so no new leap starts and the deadline stays.
    // The new kind of tag may still set its ahead state.
    if (avoid_until != 0) {
        if (new_avoid && state_param != no_param) {
            preconds.set(ai::precond_avoid);
            write_state(state_new_avoid_ahead);
        }
        return;
    }
    const base_task* current = tasks.cur_task();
    // A scripted task other than the brain's own three counts as outside control, and the avoid
    // must not cut into it.
    const bool driven_by_script = current && current->is_scripted_task() && current != default_task() &&
                                  current != &overpower_task && current != &avoid_task;
    if (animation.jump_script.size() != 0 || driven_by_script)
        return;
    uobject* foe = enemy.get();
    if (!owner_monster || !foe) {
        preconds.reset(ai::precond_avoid);
        return;
    }
    // Where the view placed it: its update may be moving it now.
    const float h = yaw_offset_to(view().place_of(*foe));
    const float a = wparams().avoid_angle;
    // With an avoid angle of 0.52 (30 degrees), h = 0.3 is ahead and h = 2.9 is behind, being
    // above 2.62. h = 1.5 is to the side and takes the leap in side_avoid.
    const bool ahead_or_behind = (-a < h && h < a) || h > look_angles::pi - a || h < a - look_angles::pi;
    if (!ahead_or_behind) {
        side_avoid(new_avoid, h);
        return;
    }
    if (!new_avoid) {
        preconds.reset(ai::precond_avoid);
        return;
    }
    // This path leaves avoid_until at 0, so it starts no cooldown and does not touch the group
    // model.
    preconds.set(ai::precond_avoid);
    if (state_param != no_param)
        write_state(state_new_avoid_ahead);
}

void watchman_brain_unit::side_avoid(bool new_avoid, float h)
{
    if (state_param != no_param) {
        const bool left = h >= 0;
        write_state(new_avoid ? (left ? state_new_avoid_left : state_new_avoid_right)
                              : (left ? state_avoid_left : state_avoid_right));
    }
    // One deadline serves three lengths: avoid_time_runs and avoid_melee_cooldown_runs work out
    // their earlier ends from it.
    avoid_until = ai::deadline(movement_math::engine_now(), wparams().avoid_cooldown);
    preconds.set(ai::precond_avoid);
    set_model_no_attackers(wparams().avoid_orbit_radius);
}

// ---- script parts ---------------------------------------------------------------------------

int watchman_brain_unit::part_set_state(base_task& task, const ai_script_part& part)
{
    constexpr u8 walk = 2, sprint = 5;
    switch (part._data_0.as_u32()) {
    case 0:
        if (owner_monster)
            group_orbit_radius(wparams().default_orbit_radius);
        preconds.reset(ai::precond_get_reinforcements);
        // group_model refuses an attacking model without an enemy, so 0 is asked for in that case.
        group_model(enemy.get() ? watchman_group_brain_unit::model_single : 0);
        break;
    case 1:
        movement_type = sprint;
        if (watchman_group_brain_unit* own = pack())
            own->roared();
        break;
    case 2:
        preconds.reset(ai::precond_get_reinforcements);
        movement_type = walk;
        break;
    case 3:
        movement_type = walk;
        break;
    default:
        break;
    }
    // Known or not, every state completes its part at once.
    return on_part_completed(task, false);
}

int watchman_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_set_state:
        return part_set_state(task, part);
    case ai::part_hold_aloof:
        hold_aloof = true;
        break;
    case ai::part_melee_attack:
        // Until this deadline group_melee_allowed holds back members under group behaviour that
        // are not in the aggressive role. The monster's own start of the part still follows below.
        melee_part_until = ai::deadline(movement_math::engine_now(), melee_part_hold);
        if (dist_param != no_param && enemy.get())
            write_param(dist_param, enemy_distance(view().at(view().enemy), 0));
        break;
    default:
        break;
    }
    return monster_brain_unit::part_start(task, part);
}

int watchman_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    if (part.code != ai::part_wait_for_action_finish)
        return monster_brain_unit::part_run(task, part);
    // The part stays unfinished, with 0 returned, until the action it names has ended.
    if (!is_action_finished(part._data_0.string()))
        return 0;
    uprise_priority_script();
    return on_part_completed(task, false);
}

void watchman_brain_unit::on_new_scr(const ai_script* script)
{
    // The flag belongs to the script that set it; left standing, it would carry over into the next
    // one.
    hold_aloof = false;
    monster_brain_unit::on_new_scr(script);
}

// ---- movement -------------------------------------------------------------------------------

bool watchman_brain_unit::need_turn_before_move() const
{
    // Only a passive member in the hold-aloof script may move off without turning first.
    return !(running_script() == ai::scr_watchman_hold_aloof && role_value == role_passive);
}

int watchman_brain_unit::override_move_facing(ai_local_movement_goal& goal, float dt)
{
    const ai::scripts running = running_script();
    // The two hold-aloof scripts keep the goal's flags as they came. In other scripts the body
    // faces by yaw and does not strafe, and the flags are set before the monster's version reads
    // the goal.
    if (running != ai::scr_watchman_hold_aloof && running != ai::scr_hold_aloof_not_on_map)
        goal.flags |= ai_local_movement_goal::facing_from_yaw | ai_local_movement_goal::disable_strafing;
    return monster_brain_unit::override_move_facing(goal, dt);
}
