#pragma once
// ziruver_brain_unit: the ziruver's brain, the monster brain with
//
//   - the crits: a hit that restarts the crit cooldown (restart_cooldown)
//     raises precond_crit, or precond_jump_crit while the base brain's
//     jump-crit window is open; both end with the cooldown, which then
//     raises precond_idle_interrupt;
//   - the melee alternation (trans_action): "melee_attack_0" becomes
//     "melee_attack_0" or "melee_attack_1", a choice held 300 ms and kept
//     in the lowest bit of its deadline, the other attack after it;
//   - a short aggressive hold-aloof: an AI-map clamp makes the next script
//     choice within 300 to 999 ms scr_monster_hold_aloof_ex;
//   - the aggressor's hand-over: an aggressor that holds aloof after its
//     fighting time asks its pack for another one;
//   - its way to escape and return covers: facing its steps, at its
//     animation state's speed;
//   - its own tasks: the ziruver scripted task in the default slot and the
//     overpower task before it.
//
//   body.brain(std::make_unique<ziruver_brain_unit>());   // ziruver::_construct
//
// Random draws come from urandom::game (the clamp's hold).
//
// Threads: the brain's heavy update (a task-pool worker) and the body's
// calls from its own update (events, signals), never at once for one
// brain; a hit may come from the physics pass meanwhile: it only sets
// hit_pending (an atomic), and the brain's update runs the crit rule.

#include <atomic>

#include "game/monsters/monster_brain_unit.h"
#include "game/monsters/ziruver/ziruver_tasks.h"

class ziruver;

class ziruver_brain_unit : public monster_brain_unit {
public:
    static constexpr u32 melee_hold = 300;

    ziruver_overpower_task overpower_task;
    // Engine ms; 0: none.
    u32 crit_cooldown_until = 0;
    // Engine ms; its lowest bit is the held melee choice.
    u32 melee_pick_until = 0;
    // Engine ms; 0: none.
    u32 hold_aloof_ex_until = 0;
    // Set by on_hit on the body's thread, taken by the brain's update.
    std::atomic<bool> hit_pending{false};

    ziruver_brain_unit* is_ziruver_brains() override { return this; }
    ziruver_scripted_task& ziruver_task() const;
    // The ziruver scripted task in the empty default slot, the overpower
    // task first in the list, then the monster brain's construction.
    void construct(uobject* object, ground::holder* holder) override;
    void add_tasks() override;
    // The monster brain's save state, then the overpower task's (its stage
    // last, "_stage").
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // The monster brain's level data; the overpower task starts clear.
    void load_dynamic(u_archive& in, u16 version) override;

    // ---- crits ----
    // The brain's hit reaction, then a hit with an initiator is kept for
    // the brain's next update (the crit rule runs there).
    void on_hit(const hit_info& h) override;
    // The crit rule for a hit taken now; the update runs it for the kept
    // hit.
    void crit_rule();
    bool crit_cooldown_started() const override { return crit_cooldown_until != 0; }
    void update_preconds(u32 step) override;
    void preserve_preconds(const ai::preconds& old, ai::preconds& now) const override;

    // ---- actions ----
    // "overpower_jump" inside the window; else by stage "overpower_short",
    // "overpower_medium", "overpower_long", or "overpower".
    str_shared overpower_action(u8 stage) const override;
    str_shared trans_action(const str_shared& action);
    void target_action_request(const str_shared& name, int a, int b) override;

    // ---- the pack ----
    bool can_be_aggressive() const;
    // The owner died: its pack frees the aggressor's role when it held it.
    void on_owner_died();
    void select_new_aggressor(int kind, const char* reason) override;
    void on_new_scr(const ai_script* script) override;
    base_group_brain_unit* is_valid_group_brain(base_group_brain_unit* group) const override;
    // Only a ziruver pack.
    bool can_be_in_group(brain_unit_group& squad) const override;
    gtl::intrusive_ptr<brain_unit_group> create_group() override;

    // ---- movement ----
    // The brain holds a cover whose type is an escape or a return cover.
    bool escape_return_cov() const;
    // Toward such a cover the body keeps the step's own facing and does
    // not strafe; then the monster brain's facing.
    int override_move_facing(ai_local_movement_goal& goal, float dt) override;
    // The animation state's speed of the movement type replaces the speed
    // toward such a cover while a movement-type bound holds, and is the
    // least speed along a route of two points or more to the target or
    // the enemy; then the base brain's clamp.
    void clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const override;
    float move_yaw_ang_speed(float a, float b) const override;
    // The base brain's answer, or true while it fights in melee (one of
    // the melee scripts runs: the attack, its wait or the jump back).
    bool trace_ai_map_height(u32 flags) const override;
    void on_ai_map_clamping() override;
    // True once while the extended hold-aloof is due (and clears it).
    bool hold_aloof_ex();

    // ---- events and signals ----
    // The base brain's (the jump-crit window), then the overpower task's
    // (its stage).
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // Only the overpower task hears the body's signals.
    void on_signal(const str_shared& signal) override;

    ziruver* object() const;
};
