/*
 * Chooses scripts for the watchman's default task and decides when its leap and overpower tasks
 * may run. The tasks share the brain's preconditions as their signals: the default task consumes
 * the group-change bit while choosing, and the avoid task clears its own bit when the leap
 * finishes or the task is deactivated. The fear threshold stored by a script choice is read later
 * by is_interrupts, so the two must stay in step. In the overridden choices the base task is asked
 * first and its answer is then replaced or refined.
 */
#include "game/monsters/watchman/watchman_tasks.h"

#include <algorithm>

#include "ai/scripts/ai_script.h"
#include "game/monsters/watchman/watchman_brain_unit.h"
#include "game/monsters/watchman/watchman_group_brain_unit.h"
#include "game/name_tables.h"
#include "objects/base/npc_name_tables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// Null passes through each step, so a missing brain, a non-monster brain and another monster's
// brain all come back as null.
watchman_brain_unit* watchman_of(base_brain_unit* brain)
{
    monster_brain_unit* monster_brain = brain ? brain->is_monster_brains() : nullptr;
    return monster_brain ? monster_brain->is_watchman_brains() : nullptr;
}

} // namespace

// ---- the scripted task ----------------------------------------------------------------------

watchman_brain_unit* watchman_scripted_task::brains() const
{
    monster_brain_unit* brain = monster_scripted_task::brains();
    return brain ? brain->is_watchman_brains() : nullptr;
}

watchman* watchman_scripted_task::object() const
{
    const watchman_brain_unit* brain = brains();
    return brain ? brain->object() : nullptr;
}

float watchman_scripted_task::health() const
{
    const watchman* body = object();
    return body ? body->health : 0.0f;
}

bool watchman_scripted_task::roar_enabled() const
{
    const watchman_brain_unit* brain = brains();
    const watchman_group_brain_unit* pack = brain ? brain->pack() : nullptr;
    const u32 until = pack ? pack->roar_until() : 0;
    // An end time of 0 means that no window was opened; otherwise the window is already shut at
    // the exact millisecond of its end.
    return until != 0 && engine.timing().engine_time() < until;
}

ai::scripts watchman_scripted_task::select_on_group_change(watchman_brain_unit& brain)
{
    // Consumed before the choice, so one group change is answered once even when the result is
    // scr_none.
    brain.preconds.reset(ai::precond_group_state_changed);
    const float dhealth = brain.wparams().fear_dhealth;
    switch (brain.group_model()) {
    case watchman_group_brain_unit::model_single:
        return ai::scr_watchman_default;
    case watchman_group_brain_unit::model_several:
        if (!roar_enabled())
            return ai::scr_none;
        // Health 0.75 with a fear_dhealth of 0.25 stores 0.5. Unlike the fear case there is no
        // floor here, so a low health can store a negative threshold.
        fear_threshold = health() - dhealth;
        return ai::scr_watchman_roar;
    case watchman_group_brain_unit::model_fear:
        // With health 0.125 and a fear_dhealth of 0.25 the difference is negative, and the floor
        // of 0.001 is stored instead.
        fear_threshold = std::max(least_fear_threshold, health() - dhealth);
        return brain.preconds.test(ai::precond_get_reinforcements) ? ai::scr_get_reinforcements
                                                                   : ai::scr_watchman_fear;
    default:
        return ai::scr_none;
    }
}

ai::scripts watchman_scripted_task::select_script()
{
    watchman_brain_unit* brain = brains();
    if (brain)
        brain->reset_turn_on_place_mark();
    // The monster task's choice is made on each call and serves as the fallback when nothing below
    // replaces it.
    const ai::scripts chosen = monster_scripted_task::select_script();
    if (!brain)
        return chosen;
    if (brain->preconds.test(ai::precond_group_state_changed)) {
        if (const ai::scripts pack_choice = select_on_group_change(*brain); pack_choice != ai::scr_none)
            return pack_choice;
    }
    // Reached without a group change, or when the change gave scr_none. The order matters: a
    // reinforcement request wins over a crit when both bits are set.
    if (brain->preconds.test(ai::precond_get_reinforcements))
        return ai::scr_get_reinforcements2;
    if (brain->preconds.test(ai::precond_crit))
        return ai::scr_monster_crit;
    return chosen;
}

ai::scripts watchman_scripted_task::trans_script(ai::scripts requested) const
{
    // The base translation runs first, so a generic chase or hold-aloof that it produces is also
    // turned into the watchman's own script.
    const ai::scripts s = monster_scripted_task::trans_script(requested);
    if (s == ai::scr_monster_chase_enemy)
        return ai::scr_watchman_chase_enemy;
    if (s == ai::scr_monster_hold_aloof)
        return ai::scr_watchman_hold_aloof;
    return s;
}

int watchman_scripted_task::is_interrupts(ai::precond precondition) const
{
    // An open roar window lets a group change interrupt without asking the monster task, which
    // could refuse it.
    if (precondition == ai::precond_group_state_changed && roar_enabled())
        return 1;
    if (!monster_scripted_task::is_interrupts(precondition))
        return 0;
    watchman_brain_unit* brain = brains();
    if (!brain)
        return 1;
    // With a threshold of 0.5, heavy damage at health 0.6 is ignored and at 0.5 it interrupts.
    // Before the first roar or fear the threshold is the largest float, so this test refuses
    // nothing.
    if (precondition == ai::precond_heavy_damage && brain->group_model() == watchman_group_brain_unit::model_fear &&
        health() > fear_threshold)
        return 0;
    // This query has a side effect: an accepted interrupt during the fear script restarts the
    // pack's timer, while the refusals above leave it running.
    if (current_scr() == ai::scr_watchman_fear)
        if (watchman_group_brain_unit* pack = brain->pack())
            pack->reset_fear();
    return 1;
}

void watchman_scripted_task::on_activate()
{
    monster_scripted_task::on_activate();
    if (watchman_brain_unit* brain = brains())
        brain->restore_group_model();
}

// ---- the avoid task -------------------------------------------------------------------------

watchman_brain_unit* watchman_avoid_task::brains() const
{
    return watchman_of(base_task::brains());
}

int watchman_avoid_task::can_be_active(int controlled, int dead) const
{
    if (controlled != 0 || dead != 0)
        return 0;
    const watchman_brain_unit* brain = brains();
    return brain && brain->preconds.test(ai::precond_avoid) ? 1 : 0;
}

// The wait starts again each run: the task ends when the precondition
// clears (can_be_active), not by the part.
int watchman_avoid_task::part_run(const ai_script_part& part)
{
    watchman_brain_unit* brain = brains();
    if (part.code != ai::part_wait_for_action_finish || !brain)
        return script_selector_task::part_run(part);
    // Both tests are needed: the part may be waiting for some other action, whose end must not end
    // the leap.
    if (brain->is_action_finished(part._data_0.string()) && part._data_0.string() == actions()->avoid)
        brain->preconds.reset(ai::precond_avoid);
    return script_selector_task::part_start(part);
}

void watchman_avoid_task::on_deactivate(int reason)
{
    script_selector_task::on_deactivate(reason);
    // Cleared for whatever reason the task stops, so a leap cut short does not leave a bit that
    // would activate the task again.
    if (watchman_brain_unit* brain = brains())
        brain->preconds.reset(ai::precond_avoid);
}

// ---- the overpower task ---------------------------------------------------------------------

watchman_brain_unit* watchman_overpower_task::brains() const
{
    return watchman_of(base_task::brains());
}

bool watchman_overpower_task::too_close_in_melee() const
{
    const watchman_brain_unit* brain = brains();
    // A pending jump script holds this reaction back.
    return brain && brain->preconds.test(ai::precond_too_close_in_melee) && brain->animation.jump_script.size() == 0;
}

int watchman_overpower_task::can_be_active(int controlled, int dead) const
{
    if (controlled != 0 || dead != 0)
        return 0;
    const watchman_brain_unit* brain = brains();
    if (too_close_in_melee() ||
        (brain && (brain->preconds.test(ai::precond_overpower) || brain->preconds.test(ai::precond_crit))))
        return 1;
    // A non-zero stage keeps the task active after its preconditions have cleared, so a sequence
    // under way is not dropped.
    return stage != 0 ? 1 : 0;
}

ai::scripts watchman_overpower_task::select_script()
{
    const watchman_brain_unit* brain = brains();
    const ai::preconds none = {};
    const ai::preconds& set = brain ? brain->preconds : none;
    if (too_close_in_melee())
        return ai::scr_too_close_in_melee;
    // Tested before the plain overpower, which would otherwise hide the clamp whenever both bits
    // are set.
    if (set.test(ai::precond_overpower_clamp))
        return ai::scr_monster_overpower_clamp;
    if (set.test(ai::precond_overpower))
        return ai::scr_monster_overpower;
    if (set.test(ai::precond_crit))
        return ai::scr_monster_crit;
    // Nothing is left to play; with the stage at 0, can_be_active lets the task go once its
    // preconditions are clear.
    stage = 0;
    return ai::scr_watchman_idle;
}
