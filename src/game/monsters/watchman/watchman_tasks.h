#pragma once
// The watchman's three tasks.
//
// watchman_scripted_task, its default task: the monster task's choice,
// then the pack's: at a group change model 1 goes back to
// scr_watchman_default, model 2 roars while the pack's roar window is
// open, model 3 flees (scr_watchman_fear) or, as the caller, runs
// scr_get_reinforcements; a reinforcement request of its own without a
// group change runs scr_get_reinforcements2, a crit scr_monster_crit.
// The fear threshold (health) is taken when a roar or a fear is chosen:
// heavy damage interrupts the fear only once the health falls to it.
// Every interrupt of the fear restarts the pack's fear timer.
//
// watchman_avoid_task: active while precond_avoid is set; plays the
// sideways leap (scr_watchman_avoid) and clears the precondition when the
// "avoid" action finished, which ends the task.
//
// watchman_overpower_task: being overpowered, crits and the too-close
// reaction; active while one of their preconditions is set, or while its
// stage (monster_overpower_task.h) is not 0.
//
// Both embedded tasks refuse activation when either of the task manager's
// arguments (controlled, dead) is non-zero.
//
// Threads: the brain's thread.

#include "ai/tasks/ai_scripted_task.h"
#include "game/monsters/monster_overpower_task.h"
#include "game/monsters/monster_scripted_task.h"

class watchman;
class watchman_brain_unit;
class watchman_group_brain_unit;

class watchman_scripted_task : public monster_scripted_task {
public:
    static constexpr float no_threshold = 3.4028235e38f;
    // The least fear threshold: a watchman about to die still flees.
    static constexpr float least_fear_threshold = 0.001f;

    float fear_threshold = no_threshold;

    const char* debug_info() const override { return "watchman"; }
    void on_activate() override;
    int is_interrupts(ai::precond precondition) const override;
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;
    // While the brain's pack has its roar window open.
    bool roar_enabled() const;

    watchman_brain_unit* brains() const;
    watchman* object() const;

private:
    // The choice at a group change; scr_none to go on with the others.
    ai::scripts select_on_group_change(watchman_brain_unit& brain);
    float health() const;
};

class watchman_avoid_task : public script_selector_task {
public:
    int can_be_active(int controlled, int dead) const override;
    using script_selector_task::on_deactivate;
    void on_deactivate(int reason) override;
    void update_task_preconds(u32 delta) override { (void)delta; }
    int part_run(const ai_script_part& part) override;
    const char* debug_info() const override { return "avoid"; }
    ai::scripts select_script() override { return ai::scr_watchman_avoid; }
    watchman_brain_unit* brains() const;
};

class watchman_overpower_task : public monster_overpower_task {
public:
    int can_be_active(int controlled, int dead) const override;
    ai::scripts select_script() override;
    watchman_brain_unit* brains() const;

protected:
    const char* kind_name() const override { return "watchman"; }

private:
    bool too_close_in_melee() const;
};
