#pragma once
// melee_attack_task: the task that strikes up close. Every AI brain but
// the player's lists it ahead of its goal and combat tasks. It can be
// active while the brain fights in melee and an attack is possible
// (precond_can_melee_attack), waits for the enemy's side of an attack, or
// still runs its attack or jump back; it runs scr_melee_attack (or
// scr_melee_attack_wait while it waits). The attacks themselves, their
// choice and their scripts, are the brain's (ai/ai_brain_unit.h). A
// deactivation breaks the running attack off. While an attack of the
// class's "crit" kind runs, a jump back and light and heavy damage
// interrupt the attack script.
//
// Active data: the script selector's. Threads: the brain's thread.

#include "ai/tasks/script_selector_task.h"

class melee_attack_task final : public script_selector_task {
public:
    int can_be_active(int restricted, int dead) const override;
    ai::scripts select_script() override;
    void update_interrupts(ai::preconds& interrupts, ai::preconds& negative) const override;
    using script_selector_task::on_deactivate;
    void on_deactivate(int reason) override;
    int should_reset_speed_on_stop() const override { return 0; }
    const char* debug_info() const override { return "melee_attack"; }
};
