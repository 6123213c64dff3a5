/*
 * Picks a ziruver's scripts from its brain's preconditions and sees its overpower and crit scripts
 * through. The default task lets the monster task choose and then overrides the result. The
 * overpower task keeps a stage: selecting a jump crit sets it, the end of that crit's first action
 * clears it, and can_be_active reads it, so selection, part running and deactivation must agree on
 * it.
 */
#include "game/monsters/ziruver/ziruver_tasks.h"

#include "ai/scripts/ai_script.h"
#include "core/math/urandom.h"
#include "game/monsters/ziruver/ziruver_brain_unit.h"
#include "game/name_tables.h"

// ---- the scripted task --------------------------------------------------------------------------

ziruver_brain_unit* ziruver_scripted_task::brains() const
{
    monster_brain_unit* brain = monster_scripted_task::brains();
    return brain ? brain->is_ziruver_brains() : nullptr;
}

// The base chooses before the brain is looked at, so whatever it does while choosing happens even
// when its result is replaced. The order of the tests is the priority: a crit beats a due
// hold-aloof.
ai::scripts ziruver_scripted_task::select_script()
{
    ziruver_brain_unit* brain = brains();
    const ai::scripts chosen = monster_scripted_task::select_script();
    if (!brain)
        return chosen;
    if (brain->preconds.test(ai::precond_crit))
        return ai::scr_monster_crit;
    if (brain->preconds.test(ai::precond_jump_crit))
        return ai::scr_monster_jump_crit;
    if (brain->hold_aloof_ex())
        return ai::scr_monster_hold_aloof_ex;
    return chosen == ai::scr_hold_aloof ? ai::scr_monster_hold_aloof : chosen;
}

ai::scripts ziruver_scripted_task::select_fail_script() const
{
    switch (current_scr()) {
    case ai::scr_monster_wander_medium:
    case ai::scr_monster_wander_standoff:
        return ai::scr_ziruver_wander_fail_snarl;
    case ai::scr_hold_aloof:
    case ai::scr_monster_hold_aloof:
        // The threshold falls at 0.666 * 32767 = 21822.8, so a draw of 21823 or more takes the
        // extended script and a lower one leaves the choice to the base.
        if (float(urandom::game.draw()) / 32767.0f > 0.666f)
            return ai::scr_monster_hold_aloof_ex;
        return monster_scripted_task::select_fail_script();
    default:
        return monster_scripted_task::select_fail_script();
    }
}

// ---- the overpower task -------------------------------------------------------------------------

ziruver_brain_unit* ziruver_overpower_task::brains() const
{
    monster_brain_unit* brain = monster_brains();
    return brain ? brain->is_ziruver_brains() : nullptr;
}

bool ziruver_overpower_task::action_done(const monster_brain_unit& brain, const str_shared& name) const
{
    return brain.action_finished(name);
}

int ziruver_overpower_task::can_be_active(int controlled, int dead) const
{
    if (controlled != 0 || dead != 0)
        return 0;
    const ziruver_brain_unit* brain = brains();
    if (brain && (brain->preconds.test(ai::precond_overpower) || brain->preconds.test(ai::precond_crit) ||
                  brain->preconds.test(ai::precond_jump_crit)))
        return 1;
    // A jump crit may lose its precondition while its first action still plays; the stage keeps
    // the task active through that.
    return stage != 0 ? 1 : 0;
}

ai::scripts ziruver_overpower_task::select_script()
{
    const ziruver_brain_unit* brain = brains();
    const ai::preconds none = {};
    const ai::preconds& set = brain ? brain->preconds : none;
    if (set.test(ai::precond_overpower_clamp))
        return ai::scr_monster_overpower_clamp;
    if (set.test(ai::precond_overpower))
        return ai::scr_monster_overpower;
    if (set.test(ai::precond_crit))
        return ai::scr_monster_crit;
    if (set.test(ai::precond_jump_crit)) {
        stage = stage_jump_crit;
        return ai::scr_monster_jump_crit;
    }
    // With no precondition left, or no brain, a stage still set would make can_be_active go on
    // answering 1 with just the idle script to play.
    stage = 0;
    return ai::scr_nosach_idle;
}

int ziruver_overpower_task::part_run(const ai_script_part& part)
{
    if (part.code == ai::part_set_action)
        return run_set_action(part);
    return monster_overpower_task::part_run(part);
}

int ziruver_overpower_task::run_set_action(const ai_script_part& part)
{
    ziruver_brain_unit* brain = brains();
    if (!brain)
        return monster_overpower_task::part_run(part);
    // Once the jump crit's first action is over and the stage is 0, a waiting crit fails the part
    // instead of letting the script go on. The test stands before the stage is cleared below, so
    // the call that clears it still runs its part and the crit cuts in on a later one.
    if (current_scr() == ai::scr_monster_jump_crit && stage == 0 && brain->preconds.test(ai::precond_crit))
        return brain->on_part_failed(*this, "crit");
    if (stage == stage_jump_crit && brain->action_finished(part._data_0.string()))
        stage = 0;
    return ai_scripted_task::part_run(part);
}

void ziruver_overpower_task::on_deactivate(int reason)
{
    ai_scripted_task::on_deactivate(reason);
    // A stage left over would make can_be_active answer 1 again, and a clamping flag left set
    // would make on_ai_map_clamp ignore the next clamp.
    stage = 0;
    ai_map_clamping = false;
    if (ziruver_brain_unit* brain = brains())
        brain->preconds.reset(ai::precond_overpower);
}

void ziruver_overpower_task::on_signal(const str_shared& signal)
{
    // "overpower_fallen" and "overpower_rise" move a human's danger
    // activity: a ziruver has none.
    if (signal == signals()->jump_crit_stop)
        stage = 0;
}

void ziruver_overpower_task::on_ai_map_clamp()
{
    ziruver_brain_unit* brain = brains();
    if (!brain || ai_map_clamping || stage == 3)
        return;
    brain->preconds.set(ai::precond_overpower_clamp);
    ai_map_clamping = true;
    brain->uprise_priority_ai(0);
}

