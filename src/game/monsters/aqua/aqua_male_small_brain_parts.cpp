// The small aqua male brain's own script parts (the hide cover, the end of
// hiding, the hissing and sprint-attack target actions, the pending
// movement points of a stop), its overpower task and its scripted task.

#include <algorithm>

#include "ai/ai_animation.h"
#include "ai/ai_types.h"
#include "ai/scripts/ai_script.h"
#include "game/monsters/aqua/aqua_male_small.h"
#include "game/monsters/aqua/aqua_male_small_brain_unit.h"
#include "game/name_tables.h"

namespace {

// Script data may hold an integer in any of these three kinds; the callers treat every other kind
// as no number.
bool small_part_is_integer(const ai_script_part::value& v)
{
    return v.kind() == uskeleton::variant_s32 || v.kind() == uskeleton::variant_u32 ||
           v.kind() == uskeleton::variant_u16;
}

// Data that is no integer reads as 0, so for the parts below a missing value means the same as an
// explicit 0: no time limit, or a full stop.
u32 small_part_u32(const ai_script_part::value& v)
{
    return small_part_is_integer(v) ? v.as_u32() : 0;
}

bool small_hissing_script(ai::scripts s)
{
    return s == ai::scr_aqua_male_small_hissing || s == ai::scr_aqua_male_small_closedhissing;
}

const str_shared& small_attack_sprint()
{
    static const str_shared name("attack_sprint");
    return name;
}

// These spans do two jobs: they raise the brain's priority, and through raised_priority_until they
// set how long the running part waits.
constexpr u32 hide_lock_retry_ms = 300;
constexpr u32 hissing_priority_ms = 800;
constexpr u32 sprint_attack_priority_ms = 900;

} // namespace

// Clears the three marks of hiding together. If the precondition stayed, select_script would pick
// the hide script again; if hide_request stayed, hiding_should_end would go on judging by damage
// instead of by the enemy's reach.
void aqua_male_small_brain_unit::end_hiding()
{
    preconds.reset(ai::precond_aqua_monster_hide);
    if (aqua_male_small* body = small_object()) {
        body->hide_request = false;
        body->add_hide_delta(false);
    }
}

// ---- starting parts -------------------------------------------------------------------------

int aqua_male_small_brain_unit::part_find_hide_cover_start(base_task& task, const ai_script_part& part)
{
    // The search has three outcomes: a cover found completes the part, a cover locked by another
    // fails it, and neither leaves the part running, so that part_find_hide_cover_run can look
    // again until the deadline set below.
    int locked = 0;
    if (run_part_find_lock_cover(task, part, locked, 1, 1))
        return on_part_completed(task, false);
    if (locked)
        return on_part_failed(task, "cover node is already locked by someone else");
    if (const aqua_male_small* body = small_object())
        body->on_goto_hide_failed();
    uprise_priority_ai(hide_lock_retry_ms);
    raised_priority_until = ai::deadline(clock_now(), hide_lock_retry_ms);
    return 0;
}

// For hissing and the sprint attack the deadline stored here also holds part_target_action_run
// back, so the part cannot finish before it. Other scripts go straight to the monster's start.
int aqua_male_small_brain_unit::part_target_action_start(base_task& task, const ai_script_part& part)
{
    const ai::scripts script = current_script();
    if (small_hissing_script(script)) {
        uprise_priority_ai(hissing_priority_ms);
        raised_priority_until = ai::deadline(clock_now(), hissing_priority_ms);
    } else if (script == ai::scr_aqua_male_small_sprint_attack) {
        uprise_priority_ai(sprint_attack_priority_ms);
        raised_priority_until = ai::deadline(clock_now(), sprint_attack_priority_ms);
        static const str_shared reset("reset");
        // If the sprint attack is already the target action, a reset is requested first, so that
        // the attack is again a change of action and not a repeat of the current one.
        if (target_action == small_attack_sprint())
            target_action_request(reset, 0, 0);
        target_action_request(small_attack_sprint(), 0, 0);
        action_attack = small_attack_sprint();
    }
    return monster_brain_unit::part_start(task, part);
}

int aqua_male_small_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    const ai::scripts script = current_script();
    switch (part.code) {
    case ai::part_find_lock_cover:
    case ai::part_find_lock_cover_return:
        // Only the hide script uses the special search; other scripts take the monster's start
        // after the switch.
        if (script == ai::scr_aqua_monster_hide)
            return part_find_hide_cover_start(task, part);
        break;
    case ai::part_aqua_monster_wait_in_hide:
        return on_part_completed(task, false);
    case ai::part_target_action:
        return part_target_action_start(task, part);
    case ai::part_set_scr:
        // The script change goes through only from a sprinting chase. In every other state the
        // part completes without reaching the monster's start, so the current script carries on.
        if (script == ai::scr_aqua_monster_chase_enemy && sprinting()) {
            const int done = monster_brain_unit::part_start(task, part);
            write_param(::params()->sprinting, 1.0f);
            preconds.set(ai::precond_scr_done);
            return done;
        }
        return on_part_completed(task, false);
    case ai::part_stop_moving:
        // A stop with 0, or with no integer at all, also discards the points still waiting, or the
        // movement could be resumed from them after the stop.
        if (small_part_u32(part._data_0) == 0 && !pending_move_points.empty())
            pending_move_points = {};
        break;
    case ai::part_wait_for_movement:
        // With no movement goal there is nothing to wait for, so hiding ends at once. A body
        // climbing into the water is left alone, since it is still on its way there.
        if (script == ai::scr_aqua_monster_hide && animation.path_manager.goaltype_value == ai::goal_none) {
            const aqua_male_small* body = small_object();
            if (body && body->climb_mode != aqua_monster_params::climb_into_water)
                end_hiding();
        }
        break;
    case ai::part_set_cover_route_mode:
        // A change to any route mode but 1 during a climb closes the climb path first. Data
        // without an integer reads as 0 and so closes it too.
        if (climb() && small_part_u32(part._data_0) != 1)
            if (aqua_male_small* body = small_object())
                body->on_path_completed();
        break;
    default:
        break;
    }
    // A walking part sets the requested movement type: the brain's shaping
    // applies to it at once.
    const int done = monster_brain_unit::part_start(task, part);
    movement_type = effective_movement_type();
    return done;
}

// ---- running parts --------------------------------------------------------------------------

int aqua_male_small_brain_unit::part_find_hide_cover_run(base_task& task)
{
    // The deadline is tested before the cover: if the search began at 1000, a run at 1299 may
    // still take a cover, and one at 1300 fails even if a cover has turned up.
    if (clock_now() >= raised_priority_until)
        return on_part_failed(task, "cannot find cover_node");
    if (!cover().get())
        return 0;
    if (lock_cover(0))
        return on_part_completed(task, false);
    // The cover belongs to someone else, so it is dropped before the failure; otherwise the brain
    // would keep a cover it does not hold.
    clear_cover(0);
    return on_part_failed(task, "cover node is already locked by someone else");
}

int aqua_male_small_brain_unit::part_target_action_run(base_task& task, const ai_script_part& part)
{
    const ai::scripts script = current_script();
    if (!small_hissing_script(script) && script != ai::scr_aqua_male_small_sprint_attack)
        return monster_brain_unit::part_run(task, part);
    // Holds the part until the raised priority has run out, 800 ms for hissing and 900 ms for the
    // sprint attack. The steps below come after that wait.
    if (clock_now() < raised_priority_until)
        return 0;
    static const str_shared hissing("hissing"), closedhissing("closedhissing");
    const str_shared& action = part._data_0.string();
    const aqua_male_small* body = small_object();
    if ((action == hissing || action == closedhissing) && body) {
        // Taking the later of the two deadlines means a hiss can lengthen a running cooldown but
        // not shorten it.
        hissing_cooldown = std::max(hissing_cooldown, ai::deadline(clock_now(), body->small_params().hissing_cooldown));
        preconds.reset(ai::precond_aqua_male_small_hissing);
        // With the hissing bit cleared, select_script next looks at the hide bit, so a hiss at an
        // enemy out of reach leads into hiding.
        if (!enemy_is_accessible())
            preconds.set(ai::precond_aqua_monster_hide);
    } else if (action == small_attack_sprint()) {
        write_param(::params()->sprinting, 0.0f);
    }
    return monster_brain_unit::part_run(task, part);
}

// The caller must have checked the body, which is read here without a test. Any one of four
// reasons ends hiding: the time limit, a lost movement goal, enough damage, or an enemy within
// reach.
bool aqua_male_small_brain_unit::hiding_should_end(const ai_script_part& part)
{
    const aqua_male_small* body = small_object();
    const u32 limit = small_part_u32(part._data_0);
    // A limit of 0 means no limit. The comparison is strict, so with a limit of 5000 hiding ends
    // at 5001 ms, not at 5000.
    const bool timed_out = limit != 0 && clock_now() - task().part_start_time() > limit;
    const bool no_goal = animation.path_manager.goaltype_value == ai::goal_none;
    const float threshold = body->small_params().hide_interrupt_health;
    // While hide_request is set, damage decides and the enemy's reach is ignored; without it the
    // roles swap. Head and body are compared separately: with a threshold of 0.2, deltas of 0.15
    // and 0.15 do not end hiding, but 0.2 on either does.
    const bool hit_out = body->hide_request &&
                         (body->body_health_delta >= threshold || body->head_health_delta >= threshold);
    const bool exposed = !body->hide_request && enemy_is_accessible();
    return timed_out || no_goal || hit_out || exposed;
}

int aqua_male_small_brain_unit::part_wait_for_movement_run(base_task& task, const ai_script_part& part)
{
    const aqua_male_small* body = small_object();
    const ai::scripts script = current_script();
    // Ending the hiding only clears its marks. The part still goes on to the monster's run below,
    // which decides whether the wait is over.
    if (body && script == ai::scr_aqua_monster_hide && body->climb_mode != aqua_monster_params::climb_into_water &&
        hiding_should_end(part))
        end_hiding();
    const uobject* foe = enemy.get();
    if (body && foe && script == ai::scr_aqua_monster_chase_enemy && sprinting()) {
        const float dx = foe->xform.c.x - body->xform.c.x, dy = foe->xform.c.y - body->xform.c.y,
                    dz = foe->xform.c.z - body->xform.c.z;
        // The distance is squared, so the limit is about 7.07 units. Offsets of 5 and 4 give 41
        // and complete the wait; offsets of 5 and 5 give exactly 50 and do not.
        if (dx * dx + dy * dy + dz * dz < 50.0f)
            return on_part_completed(task, false);
    }
    return monster_brain_unit::part_run(task, part);
}

int aqua_male_small_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    const aqua_male_small* body = small_object();
    switch (part.code) {
    case ai::part_big_flinch:
        // The flinch waits, without failing, through a climb, a climb crit and the mouth crit
        // cooldown that on_hit_on_surface starts. Only when none of them holds is the crit marked
        // as taken.
        if (climb() || (body && body->climb_crit) || (body && clock_now() < body->normal_mouth_crit_timer))
            return 0;
        if (aqua_male_small* self = small_object())
            self->crit_taken = true;
        break;
    case ai::part_find_lock_cover:
    case ai::part_find_lock_cover_return:
        if (current_script() != ai::scr_aqua_monster_hide)
            return 0;
        return part_find_hide_cover_run(task);
    case ai::part_target_action:
        return part_target_action_run(task, part);
    case ai::part_wait_for_movement:
        return part_wait_for_movement_run(task, part);
    default:
        break;
    }
    return monster_brain_unit::part_run(task, part);
}

// ---- the overpower task ---------------------------------------------------------------------

aqua_male_small_brain_unit* aqua_male_small_overpower_task::brains() const
{
    // Goes down the chain of brain kinds step by step and gives null as soon as one does not fit,
    // so callers must test the result.
    base_brain_unit* brain = base_task::brains();
    monster_brain_unit* monster_brain = brain ? brain->is_monster_brains() : nullptr;
    aqua_male_base_brain_unit* aqua = monster_brain ? monster_brain->is_aqua_male_brains() : nullptr;
    return aqua ? aqua->is_aqua_male_small_brain_unit() : nullptr;
}

// Starting an action clears the preconditions that woke the task, so the stored request is what
// keeps it active while the motion plays. Water, a climb, a dead body or outside control rule it
// out whatever is pending.
int aqua_male_small_overpower_task::can_be_active(int controlled, int dead) const
{
    const aqua_male_small_brain_unit* brain = brains();
    if (controlled != 0 || dead != 0 || !brain || brain->water() || brain->climb())
        return 0;
    const ai::preconds& set = brain->preconds;
    if (set.test(ai::precond_overpower) || set.test(ai::precond_crit) || set.test(ai::precond_explosion_crit))
        return 1;
    return requested != action_none ? 1 : 0;
}

// The order is a priority: the body crit, then the explosion, then overpower. The clamp form is
// tested before the plain one because both bits can be set together, and the plain test would
// otherwise hide it.
ai::scripts aqua_male_small_overpower_task::select_script()
{
    const aqua_male_small_brain_unit* brain = brains();
    const ai::preconds none = {};
    const ai::preconds& set = brain ? brain->preconds : none;
    if (set.test(ai::precond_crit))
        return ai::scr_monster_crit;
    if (set.test(ai::precond_explosion_crit))
        return ai::scr_monster_explosion_crit;
    if (set.test(ai::precond_overpower_clamp))
        return ai::scr_monster_overpower_clamp;
    if (set.test(ai::precond_overpower))
        return ai::scr_monster_overpower;
    // With nothing pending the request is dropped, which lets can_be_active give 0 and the task
    // end.
    requested = action_none;
    return ai::scr_idle_stand;
}

// Looks up the motion for the stored request, so requested must be set first. An empty name means
// there is no motion, and the part fails instead of waiting for an action that never starts. The
// start passes 1 as first, a repeat from part_run passes 0.
int aqua_male_small_overpower_task::request_action(aqua_male_small_brain_unit& brain, int first)
{
    const str_shared name = brain.overpower_action(requested);
    if (name.size() == 0)
        return brain.on_part_failed(*this, "cannot find transition/motion");
    brain.cur_action(name, first, 1, 0);
    return 0;
}

int aqua_male_small_overpower_task::start_action(aqua_male_small_brain_unit& brain, u32 value)
{
    // The clamp keeps a large value from wrapping in the u8: 300 is stored as 255, not as 44. The
    // switch tests the full value, so 300 still ends in the failure branch.
    requested = u8(std::min<u32>(value, 255));
    switch (value) {
    case action_none:
        return brain.on_part_completed(*this, false);
    case action_overpower:
        // An overpower action uses up all three requests, while the explosion action below clears
        // only its own. An overpower that is pending during an explosion therefore survives for
        // part_run to see.
        brain.preconds.reset(ai::precond_overpower);
        brain.preconds.reset(ai::precond_overpower_clamp);
        brain.preconds.reset(ai::precond_explosion_crit);
        return request_action(brain, 1);
    case action_explosion:
        brain.preconds.reset(ai::precond_explosion_crit);
        return request_action(brain, 1);
    default:
        return brain.on_part_failed(*this, "unknown data 2");
    }
}

int aqua_male_small_overpower_task::part_start(const ai_script_part& part)
{
    aqua_male_small_brain_unit* brain = brains();
    if (part.code != ai::part_overpower_action || !brain)
        return ai_scripted_task::part_start(part);
    if (!small_part_is_integer(part._data_0))
        return brain->on_part_failed(*this, "unknown data");
    return start_action(*brain, part._data_0.as_u32());
}

int aqua_male_small_overpower_task::part_run(const ai_script_part& part)
{
    aqua_male_small_brain_unit* brain = brains();
    if (part.code != ai::part_overpower_action || !brain)
        return ai_scripted_task::part_run(part);
    // The start cleared the bits its action answers, so a bit found here is a request still to be
    // served, such as one from a new hit.
    const bool explosion = brain->preconds.test(ai::precond_explosion_crit);
    const bool overpower = brain->preconds.test(ai::precond_overpower);
    if (!explosion && !overpower) {
        // With nothing new pending, the part lasts as long as the current action and then closes
        // the overpower state before it completes.
        if (!brain->action_finished(brain->current_action.name))
            return 0;
        brain->overpower_finished();
        return brain->on_part_completed(*this, false);
    }
    if (!small_part_is_integer(part._data_0))
        return brain->on_part_failed(*this, "unknown data");
    requested = u8(std::min<u32>(part._data_0.as_u32(), 255));
    // An overpower pending during an explosion action ends this part, so that the motion is not
    // simply played again.
    if (requested == action_explosion && overpower) {
        brain->overpower_finished();
        return brain->on_part_completed(*this, false);
    }
    // The bit is cleared before the motion is requested again; left set, it would restart the
    // motion on each run.
    if (requested == action_explosion)
        brain->preconds.reset(ai::precond_explosion_crit);
    else if (requested == action_overpower)
        brain->preconds.reset(ai::precond_overpower);
    return request_action(*brain, 0);
}

// ---- the scripted task ------------------------------------------------------------------------

aqua_male_small_brain_unit* aqua_male_small_scripted_task::brains() const
{
    // Same narrowing as in the overpower task, begun from the monster's own brain lookup; null if
    // the brain is of another kind.
    monster_brain_unit* brain = monster_scripted_task::brains();
    aqua_male_base_brain_unit* aqua = brain ? brain->is_aqua_male_brains() : nullptr;
    return aqua ? aqua->is_aqua_male_small_brain_unit() : nullptr;
}

ai::scripts aqua_male_small_scripted_task::select_hissing_script() const
{
    const aqua_male_small_brain_unit* brain = brains();
    return brain && brain->tired() ? ai::scr_aqua_male_small_closedhissing : ai::scr_aqua_male_small_hissing;
}

// The order is a priority: a body off the map stands idle even with a crit pending, a crit comes
// before hissing, and hissing before hiding. Hissing has to come first because its end may set the
// hide bit for the next choice.
ai::scripts aqua_male_small_scripted_task::select_script()
{
    const aqua_male_small_brain_unit* brain = brains();
    if (!brain)
        return monster_scripted_task::select_script();
    const ai::preconds& set = brain->preconds;
    if (set.test(ai::precond_not_on_map))
        return ai::scr_idle_stand;
    if (set.test(ai::precond_crit))
        return ai::scr_monster_crit;
    if (set.test(ai::precond_aqua_male_small_hissing))
        return select_hissing_script();
    if (set.test(ai::precond_aqua_monster_hide))
        return ai::scr_aqua_monster_hide;
    return monster_scripted_task::select_script();
}

ai::scripts aqua_male_small_scripted_task::translate(aqua_male_small_brain_unit& brain, ai::scripts t,
                                                     bool far_from_memory)
{
    switch (t) {
    case ai::scr_monster_wander_medium:
        return ai::scr_aqua_monster_wander_medium;
    case ai::scr_monster_chase_enemy:
        return ai::scr_aqua_monster_chase_enemy;
    // If the enemy has moved away from the remembered place, turning towards it is of no use, so
    // the body wanders instead.
    case ai::scr_monster_get_melee_conds:
        return far_from_memory ? ai::scr_aqua_monster_wander_medium : ai::scr_aqua_male_small_turn2enemy;
    case ai::scr_hold_aloof:
        return ai::scr_monster_hold_aloof;
    case ai::scr_hold_aloof_not_on_map:
        // Choosing this script also sets the bit, so that later calls of select_script stay with
        // hiding until end_hiding or a failure clears it.
        brain.preconds.set(ai::precond_aqua_monster_hide);
        return ai::scr_aqua_monster_hide;
    default:
        return t;
    }
}

ai::scripts aqua_male_small_scripted_task::trans_script(ai::scripts requested) const
{
    aqua_male_small_brain_unit* brain = brains();
    uobject* foe = brain ? brain->live_enemy() : nullptr;
    // Requests to face a live enemy are settled before the monster's translation: one out of reach
    // leads to holding aloof, one too close to a turn on the spot. Any other case falls through to
    // the normal path.
    if (brain && foe && (requested == ai::scr_combat_face_wait || requested == ai::scr_combat_face)) {
        const sighted_object* seen = brain->view().at(brain->view().enemy);
        if (seen && brain->is_unreachable(*seen))
            return select_hold_aloof_script(ai::scr_hold_aloof);
        if (brain->preconds.test(ai::precond_too_close_to_attack))
            return ai::scr_aqua_male_small_turn2enemy;
    }
    const ai::scripts t = monster_scripted_task::trans_script(requested);
    if (!brain)
        return t;
    bool far_from_memory = false;
    if (foe) {
        // Where the brain's view placed the enemy: its own update may be
        // moving it on another thread now.
        const _vec3<float> at = brain->view().place_of(*foe);
        const float dx = brain->enemy_pos.x - at.x, dy = brain->enemy_pos.y - at.y, dz = brain->enemy_pos.z - at.z;
        // The limit is 2 units, squared. Offsets of 1.5 and 1.5 give 4.5 and count as far; exactly
        // 2 along one axis gives 4 and does not. Without a live enemy the flag stays false.
        far_from_memory = dx * dx + dy * dy + dz * dz > 4.0f;
    }
    return translate(*brain, t, far_from_memory);
}

ai::scripts aqua_male_small_scripted_task::select_fail_script() const
{
    // A failed hide must drop its bit, or select_script would choose the same script again
    // straight after the failure.
    if (current_scr() == ai::scr_aqua_monster_hide)
        if (aqua_male_small_brain_unit* brain = brains())
            brain->preconds.reset(ai::precond_aqua_monster_hide);
    return monster_scripted_task::select_fail_script();
}

// Carries the hissing and hide bits over in addition to what the monster keeps. Both are requests
// that select_script has yet to act on, and losing them would cancel the hiss or the hiding.
void aqua_male_small_scripted_task::preserve_preconds(const ai::preconds& old, ai::preconds& kept) const
{
    monster_scripted_task::preserve_preconds(old, kept);
    for (ai::precond bit : {ai::precond_aqua_male_small_hissing, ai::precond_aqua_monster_hide})
        if (old.test(bit))
            kept.set(bit);
}

int aqua_male_small_scripted_task::part_start(const ai_script_part& part)
{
    aqua_male_small_brain_unit* brain = brains();
    // The sprint attack may only follow a sprinting chase, the same condition the brain's
    // part_start tests. Otherwise the part completes without changing the script, so the rest of
    // the current script still runs.
    if (brain && part.code == ai::part_set_scr && small_part_is_integer(part._data_0) &&
        part._data_0.as_u32() == ai::scr_aqua_male_small_sprint_attack &&
        !(current_scr() == ai::scr_aqua_monster_chase_enemy && brain->sprinting()))
        return brain->on_part_completed(*this, false);
    return monster_scripted_task::part_start(part);
}

// Closes a climb path left over from before the task took control, using the same call as the
// route mode part. It comes after the monster's own activation.
void aqua_male_small_scripted_task::on_activate()
{
    monster_scripted_task::on_activate();
    if (aqua_male_small_brain_unit* brain = brains())
        if (aqua_male_small* body = brain->small_object())
            body->on_path_completed();
}

// The counterpart of on_activate: a path begun under this task is closed whatever the reason for
// leaving, so that the next task does not inherit a half-finished climb.
void aqua_male_small_scripted_task::on_deactivate(int reason)
{
    monster_scripted_task::on_deactivate(reason);
    if (aqua_male_small_brain_unit* brain = brains())
        if (aqua_male_small* body = brain->small_object())
            body->on_path_completed();
}
