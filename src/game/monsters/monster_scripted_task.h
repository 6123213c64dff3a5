#pragma once
// monster_scripted_task: the default task of a monster's brain
// (monster_brain_unit puts it in the brain's default-task slot). Whenever
// its script ends, fails or stops holding, it chooses the next one:
//
//   - by the squad role, synchronised with the pack first (sync_role) and
//     the role-changed precondition cleared every time: the idle role
//     faces a remembered threat and walks round it by turns, the passive
//     role approaches the pack's orbit, holds aloof or snarls and revolves,
//     the default and aggressive roles choose by mental state
//     (select_script_default, which the kinds may replace);
//   - then the generic scripts the shared choices ask for become the
//     monster ones (trans_script: wake, face, chase, back away, melee,
//     range attack, standoff);
//   - a failed wander or hold-aloof goes on with its own fail script.
//
// A role outside the four answers no script: one "!" line for the brain,
// and the idle stand runs until the role is one again.
//
//   ai::scripts next = task.trans_script(task.select_script());
//
// Random draws (the snarl) come from urandom::game in the order the rules
// make them. The console variable "monster_ambush_dist" (0 to 1,000 m,
// default 30) is registered here; nothing reads it yet.
//
// Threads: the brain's heavy update (a task-pool worker) and the game
// thread's direct commits, never both at once for one brain. The enemy's
// brain is read only for its not-on-map precondition, a single word.

#include "ai/tasks/ai_scripted_task.h"

class monster;
class monster_brain_unit;

class monster_scripted_task : public ai_scripted_task {
public:
    using ai_scripted_task::on_deactivate;
    const char* debug_info() const override;
    void on_deactivate(int reason) override;
    void preserve_preconds(const ai::preconds& old, ai::preconds& kept) const override;
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;
    ai::scripts select_fail_script() const override;
    // The choice by mental state of the default and aggressive roles.
    virtual ai::scripts select_script_default();

    // The task's brain as a monster brain, and its monster; null outside a
    // list.
    monster_brain_unit* brains() const;
    monster* object() const;
    // 88 when the live enemy's own brain holds precond_not_on_map, else
    // `fallback`.
    ai::scripts select_hold_aloof_script(ai::scripts fallback) const;

    // A script chosen from outside (a level script, the demo, a test): the
    // role synchronised and the preconditions rebuilt as for a choice of
    // the task's own, then committed.
    void select_scr(ai::scripts id);

private:
    // The rules on the task's brain, looked up once per choice.
    ai::scripts select_idle(const monster_brain_unit& brain) const;
    ai::scripts select_passive(const monster_brain_unit& brain, u32 role_before) const;
    ai::scripts chase_rule(const monster_brain_unit& brain) const;
    static ai::scripts hold_aloof_rule(const monster_brain_unit& brain, ai::scripts fallback);
    // Whether one draw of urandom::game falls below "snarl_probability".
    static bool snarl_draw(const monster_brain_unit& brain);
    bool warned_role = false;
};
