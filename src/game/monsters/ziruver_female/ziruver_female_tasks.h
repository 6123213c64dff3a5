#pragma once
// The ziruver female's two tasks of her own beside the action tasks:
//
//   - ziruver_female_scripted_task, her scripted task (the brain's default
//     task), always ready, which chooses her behaviour script from her
//     surface state, squad role, mental state, sleep request and enemy: on
//     the ground a roar (never two in a row), a ranged attack (the enemy
//     strictly inside the "range" band) or the way back up to a cover; on
//     walls and ceilings sleeping, going for the enemy or wandering;
//   - ziruver_female_turn_task, which turns her on a wall toward an enemy
//     behind her: at once when the enemy lies more than 45 degrees round,
//     nearer the face only after a pause that grows toward the face (750 ms
//     at 30 degrees), never within 5 degrees of the face or of straight
//     behind. Never interrupted.
//
//   brain.default_task(std::make_unique<ziruver_female_scripted_task>());
//
// Threads: the thread that updates the brain.

#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/monsters/ziruver_female/ziruver_female_actions.h"

class ziruver_female_scripted_task : public action_task {
public:
    // No section of the static parameters: the task has no cooldown.
    static constexpr u32 no_action = 6;
    // The chance, with the enemy off her map, that she still goes for it.
    static constexpr float off_map_chase = 0.33333f;
    static constexpr float wander_share = 0.95f;

    ziruver_female_scripted_task() : action_task(no_action) {}

    // Always, but while a heavy hit waits for the brain's flinch task: that
    // task stands behind this one in the brain's list, and it alone plays
    // the hit out or, with no flinch to play, clears its bit.
    int can_be_active(int restricted, int dead) const override;
    bool active_wo_enemy() const override { return true; }
    void on_activate() override { script_selector_task::on_activate(); }
    void on_deactivate(int reason) override { script_selector_task::on_deactivate(reason); }
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;
    int part_start(const ai_script_part& part) override;
    int is_interrupts(ai::precond precondition) const override;
    const char* debug_info() const override;

    // A roar was the last choice: the next is never one.
    u8 roared = 0;

private:
    ai::scripts select_on_ground();
    ai::scripts select_on_wall() const;
    // The roar when its draw and cooldown allow it; scr_none otherwise.
    ai::scripts try_roar();
    ai::scripts try_range_attack() const;
};

class ziruver_female_turn_task : public action_task {
public:
    // Activations are stamped this far ahead, so that the time since the
    // last one is now + stamp_ahead - stamp.
    static constexpr u32 stamp_ahead = 2000;

    ziruver_female_turn_task() : action_task(ziruver_female::act_turn) {}

    int can_be_active(int restricted, int dead) const override;
    void on_activate() override;
    ai::scripts select_script() override { return ai::scr_ziruver_turn; }
    int is_interrupts(ai::precond precondition) const override { return (void)precondition, 0; }
    bool active_wo_enemy() const override { return true; }
    const char* debug_info() const override { return "turn"; }

    // Whether an enemy at `yaw` degrees makes her turn in wall state
    // `state`, given the time since the last turn (`turned`: ever).
    static bool wants_turn(u32 state, float yaw, bool turned, u32 since_ms);

    u32 stamp = 0;
};
