#pragma once
// The ziruver female's action tasks: one script-selecting task per action
// (turn, melee, roar, range attack, lookout, wait), each running one built-in
// script. An action may start only when it is enabled on the body, its
// cooldown has passed, her brain is in a fighting state and the enemy,
// remembered within 5 m of where it really is, lies inside the action's
// distance window (both ends inclusive). Each start draws the action's
// repetitions; every "part_set_state" of its script spends one, and when
// they are spent the action's cooldown is drawn.
//
// Draws: min + (game random mod (max - min)) when max > min, else min (a
// reversed range draws the minimum instead of a negative modulus); a
// cooldown end saturates at the clock's end instead of wrapping.
//
//   brain.tasks.add_task(&brain.melee_task);   // ziruver_female_brain_unit
//
// Threads: the thread that updates the brain.

#include "ai/tasks/script_selector_task.h"
#include "core/types.h"

class ziruver_female;
class ziruver_female_brain_unit;

class action_task : public script_selector_task {
public:
    // The enemy's remembered place must lie this near its real one (m²).
    static constexpr float memory_reach = 25.0f;

    explicit action_task(u32 action) : action_index(action) {}

    // Whether the task may run without an enemy (the wait's).
    virtual bool active_wo_enemy() const { return false; }

    int can_be_active(int restricted, int dead) const override;
    // The selector's activation, then the repetitions drawn.
    void on_activate() override;
    int part_start(const ai_script_part& part) override;
    int is_interrupts(ai::precond precondition) const override;
    void on_script_completed() override {}
    ai::scripts select_script() override { return ai::scr_fail; }
    const char* debug_info() const override { return "action"; }

    ziruver_female* object() const;
    ziruver_female_brain_unit* brains() const;

    // min + r mod (max - min) when max > min, else min.
    static s32 draw_count(s32 min, s32 max, u32 r);
    // now + min + r mod (max - min) (the modulus only when max > min),
    // the clock's end on overflow.
    static u32 cooldown_end(u32 now, u32 min, u32 max, u32 r);
    // The enemy yaw a set-action part passes (degrees): refused (false) on
    // the wrong side of a fighting state; else held to ±90 unless the
    // anchor's flags allow the side (`anchor` false: no anchor).
    static bool action_yaw(u32 state, bool anchor, u8 anchor_flags, float& yaw);

    s32 repetitions = 1;
    u32 action_index;

protected:
    // The common start rule.
    bool may_start(int restricted, int dead) const;

private:
    // The enemy's rule: remembered near its place, in the window.
    bool enemy_in_window() const;
    int start_action_part(const ai_script_part& part);
};

class action_melee_task : public action_task {
public:
    action_melee_task();
    int can_be_active(int restricted, int dead) const override;
    // The attack shell only: the melee keeps the repetitions left from
    // its earlier runs.
    void on_activate() override;
    void on_deactivate(int reason) override;
    ai::scripts select_script() override { return ai::scr_ziruver_melee_attack; }
};

class action_roar_task : public action_task {
public:
    action_roar_task();
    ai::scripts select_script() override { return ai::scr_ziruver_roar; }
};

class action_range_task : public action_task {
public:
    action_range_task();
    int can_be_active(int restricted, int dead) const override;
    ai::scripts select_script() override { return ai::scr_ziruver_range_attack; }
};

class action_lookout_task : public action_task {
public:
    // The enemy must stand this far out before the anchor (cosine).
    static constexpr float before_cover = -0.3333f;
    action_lookout_task();
    int can_be_active(int restricted, int dead) const override;
    ai::scripts select_script() override { return ai::scr_ziruver_lookout; }
};

class action_wait_task : public action_task {
public:
    action_wait_task();
    bool active_wo_enemy() const override { return true; }
    int can_be_active(int restricted, int dead) const override;
    ai::scripts select_script() override { return ai::scr_wall_idle; }
};
