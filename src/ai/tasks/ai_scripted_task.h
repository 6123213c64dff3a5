#pragma once
// ai_scripted_task: the default task of an AI brain, a script selector that
// is active while its NPC lives and chooses by itself. On each update where
// its script has ended, failed or stopped holding (script_is_valid: an
// `_interrupts` precondition holds in the brain's set, or one of
// `_neg_interrupts` does not), it asks select_script (select_fail_script
// after a failed part; default_script when the answer is none), passes the
// id once through trans_script and commits it, the brain's preconditions
// rebuilt for the new script by preserve_preconds. Another task taking the
// brain over leaves it to choose anew when it comes back.
//
// Its own choice is a standing script by the brain's mental state: the idle
// stand when free, a short alert stand in state 10, the threat faced in
// the other alert states, the combat wait in danger (in a network game the
// walk-around while danger has no live enemy). The monster kinds' tasks
// derive from it and replace the choice and the translation.
//
//   ai::scripts id = trans_script(select_script());   // inside select_next
//
// Threads: the brain's thread.

#include "ai/tasks/script_selector_task.h"

class ai_brain_unit;

class ai_scripted_task : public script_selector_task {
public:
    int can_be_active(int controlled, int dead) const override;
    void update(u32 delta) override;
    // Left for another task, it chooses anew when it comes back.
    using script_selector_task::on_deactivate;
    void on_deactivate(int reason) override;
    const char* debug_info() const override { return "ai_scripted"; }

    // The next script of a new selection; scr_none: none.
    virtual ai::scripts select_script();
    // After a failed part: the fail script set by the script, else scr_fail.
    virtual ai::scripts select_fail_script() const { return fail_scr != ai::scr_none ? fail_scr : ai::scr_fail; }
    // What runs when the selection answers no script.
    virtual ai::scripts default_script() const { return ai::scr_idle_stand; }
    // The script to run for a requested one (here: itself).
    virtual ai::scripts trans_script(ai::scripts requested) const { return requested; }
    // Which preconditions survive a script change: the brain's rule.
    virtual void preserve_preconds(const ai::preconds& old, ai::preconds& kept) const;

    // The current script still holds: it has parts, none of them failed
    // and neither of its precondition sets ends it in the brain's set.
    bool script_is_valid() const;
    // One selection: chooses, translates, rebuilds the brain's
    // preconditions and commits (a library without the id leaves the task
    // without a script).
    void select_next();

    // The task's brain as an AI brain; null outside a list.
    ai_brain_unit* brains() const;

private:
    bool m_reselect = false;
};
