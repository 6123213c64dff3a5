#pragma once
// harpy_scripted_task: the harpy's default task, a script selector of its
// own (not the walking monster's task). It chooses by mental state: the
// idle stand when free, the alert stand in 10 and 20, the alert choice in
// 30 and 40 (a lost enemy wanders, a heard one is faced, an unseen threat
// is hidden from), the danger choice in 50 (hide when it cannot attack,
// wake angry within 2 s of the enemy's appearing, then chase, bite, shoot
// or wait); any other state fails. Requests for the generic scripts then
// run as the harpy's own (trans_script): its chase, its wander, its hold
// aloof; the plain combat face (17) stays. The harpy never turns for a
// facing part: every one completes at once.
//
// In a squad the task keeps the harpy's bit of the squad's combat-member
// mask: set while it chooses in danger, cleared when it chooses in any
// other state and when the task is deactivated (a change of the mask
// clears the manager's taken-up flag).
//
//   ai::scripts next = task.trans_script(task.select_script());
//
// Threads: the brain's thread.

#include "ai/tasks/script_selector_task.h"

class harpy_brain_unit;

class harpy_scripted_task : public script_selector_task {
public:
    // An appearing enemy wakes the harpy angry within this many ms of its
    // record's "level_time" in the enemy memory.
    static constexpr u32 appear_wake_ms = 2000;

    using script_selector_task::on_deactivate;
    void on_deactivate(int reason) override;
    int part_start(const ai_script_part& part) override;
    const char* debug_info() const override;
    void preserve_preconds(const ai::preconds& old, ai::preconds& kept) const override;
    void on_script_change() override;
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;

    // The task's brain as the harpy's; null outside a list or for another
    // brain.
    harpy_brain_unit* brains() const;
    ai::scripts select_alert_script();
    ai::scripts select_danger_script();

private:
    void combat_member(bool on) const;
    ai::scripts chase_rule(const harpy_brain_unit& brain) const;
};
