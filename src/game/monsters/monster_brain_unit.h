#pragma once
// monster_brain_unit: the brain of every monster, the AI brain specialised
// for creatures that fight without weapons, alone or in packs. The dark
// kind uses it as it is; the other kinds' brains will derive from it. On
// top of the AI brain it holds:
//
//   - the pack role: synchronised with the squad's pack brain (megabrain)
//     at each script choice; an aggressor fights only for a random time
//     (overfight) that a flinch, a jump back or a fall-off from its melee
//     attack ends early;
//   - the orbit round the enemy: a radius, three orbit preconditions
//     (far, near, in orbit) and the two group parts that place the monster
//     on the orbit at positions the pack approves;
//   - its own script parts (landing recovery; range attack and add-angry,
//     which do nothing);
//   - its facing: walking within 16 m of its enemy it turns toward it
//     (fully within 8 m); standing with the enemy in reach but not before
//     it, it turns to it where it stands (its bite asks to face it);
//   - the animation parameter indices of "passive" and "turn_on_place";
//   - five gait values from the level, kept through saves.
//
// Its default task is a monster_scripted_task in the AI brain's slot.
//
//   body.brain(std::make_unique<monster_brain_unit>());   // dark::_construct
//   brain->task().select_scr(ai::scr_monster_chase_enemy);
//
// Random draws come from urandom::game, in the order the parts and
// on_role make them (part of the behaviour).
//
// Threads: the thread that updates the AI in the game frame, like the rest
// of the brain; no lock.

#include <atomic>

#include "ai/ai_brain_unit.h"
#include "core/math/matrix.h"
#include "game/monsters/monster.h"
#include "game/monsters/monster_scripted_task.h"


class base_group_brain_unit;
class harpy_brain_unit;
class ziruver_brain_unit;
class ziruver_female_brain_unit;
class aqua_female_brain_unit;
class aqua_male_base_brain_unit;
class lurker_brain_unit;
class ameba_brain_unit;
class arahind_brain_unit;
class watchman_brain_unit;
class librarian_brain_unit;

class monster_brain_unit : public ai_brain_unit {
public:
    static constexpr u16 no_param = 0xFFFF;
    // The squad roles (base_brain_unit::role_value).
    enum squad_role : u32 { role_default = 0, role_idle = 1, role_passive = 2, role_aggressive = 3 };
    // The pack behaviour models; a stored one above the last is not one.
    static constexpr u8 last_model = 3;

    // ---- the brain's fields, in this order ----
    monster* owner_monster = nullptr;
    float stand_lin_vel = 0, stand_legs_ang_vel = 0, slow_lin_vel = 0, slow_legs_ang_vel = 0,
          fast_legs_ang_vel = 0;
    // Engine ms: the end of the aggressor's fighting time (0: none).
    u32 overfight = 0;
    // The owner's transform and the enemy's position when its last melee
    // attack as the aggressor began, not yet examined by sync_role.
    _matrix scr_xform = {};
    _vector scr_enemy_pos = {0, 0, 0, 0};
    bool scr_xform_valid = false;
    bool group_behaviour = true;
    u16 param_passive = no_param;
    u16 param_turn_on_place = no_param;
    u8 group_model_value = 0;
    float group_orbit_radius_value = -1.0f;
    // Engine ms of the hit that brought the overpower on (0: none).
    u32 crit_time = 0;
    // 1 while a turning part turns the body on the spot; a script choice
    // clears it.
    u32 turn_on_place_mark = 0;

    monster_brain_unit* is_monster_brains() override { return this; }
    const monster_brain_unit* is_monster_brains() const override { return this; }
    virtual ziruver_brain_unit* is_ziruver_brains() { return nullptr; }
    virtual harpy_brain_unit* is_harpy_brains() { return nullptr; }
    virtual ziruver_female_brain_unit* is_ziruver_female_brains() { return nullptr; }
    virtual aqua_female_brain_unit* is_aqua_female_brain_unit() { return nullptr; }
    virtual aqua_male_base_brain_unit* is_aqua_male_brains() { return nullptr; }
    virtual lurker_brain_unit* is_lurker_brains() { return nullptr; }
    virtual arahind_brain_unit* is_arahind_brain_unit() { return nullptr; }
    virtual ameba_brain_unit* is_ameba_brains() { return nullptr; }
    virtual watchman_brain_unit* is_watchman_brains() { return nullptr; }
    virtual librarian_brain_unit* is_librarian_brains() { return nullptr; }
    class scripted_task* scripted_task() override { return &task(); }
    monster_scripted_task& task() const;

    // A monster_scripted_task in the empty default-task slot, then the AI
    // brain's construction, then the owner as a monster (null for none).
    void construct(uobject* object, ground::holder* holder) override;

    // ---- level data and saves ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void on_after_load_dynamic() override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- roles ----
    u32 on_role(u32 old_role, u32 new_role) override;
    bool overfought() const override;
    u32 group_model() const override { return group_model_value; }
    // The pack kinds add their own rules of which model a brain may take.
    virtual void group_model(u8 model);
    virtual void on_new_group_model() {}
    // The pack decides the role; default without "group_behavior" or a pack
    // brain. A recorded melee attack's fall-off is judged first.
    virtual void sync_role();
    // Whether the move from `before` to `now` fell off the melee attack:
    // false within 1.414 m; true backing away while still facing the
    // recorded way; otherwise true unless the near-enemy bit is set.
    bool check_falloff(const _matrix& before, const _matrix& now) const;
    void on_new_scr(const ai_script* script) override;
    // The squad's pack brain (through is_valid_group_brain), or null.
    base_group_brain_unit* megabrain(int unused) const;
    virtual base_group_brain_unit* is_valid_group_brain(base_group_brain_unit* group) const
    {
        return (void)group, nullptr;
    }
    virtual void on_aggressive_role() {}
    virtual void select_new_aggressor(int kind, const char* reason) { (void)kind, (void)reason; }
    virtual void on_role_changed(u32 role) { (void)role; }
    virtual bool crit_cooldown_started() const { return false; }
    bool restart_cooldown() const;
    void overpower_finished() { crit_time = 0; }
    // The overpower action of a stage: 1 "overpower_short", 2
    // "overpower_medium", 3 "overpower_long", any other "overpower" (the
    // kinds with windows of their own put theirs first).
    virtual str_shared overpower_action(u8 stage) const;
    void reset_turn_on_place_mark()
    {
        if (turn_on_place_mark == 1)
            turn_on_place_mark = 0;
    }
    // The enemy while it lives (as the view's record says), else null.
    uobject* live_enemy() const;

    // ---- the orbit ----
    float group_orbit_radius() const { return group_orbit_radius_value; }
    // A stored radius of 0 takes the static "orbit_radius" instead of `r`.
    void group_orbit_radius(float r);
    float calc_aloof_dist_min() const override;
    float calc_aloof_dist_max() const override;

    // ---- combat ----
    // The melee capability bit; a bite lands within bite_reach (m, flat)
    // of the enemy, facing it within bite_dot.
    static constexpr u32 melee_capability = 1;
    static constexpr float bite_reach = 2.0f;
    static constexpr float bite_dot = 0.5f;
    // Of the player's health of 1: the least hit that counts (a weaker
    // one takes no health and shows no marker).
    static constexpr float bite_power = 0.05f;
    // A melee script that starts again at once bites no sooner (ms).
    static constexpr u32 bite_interval = 1500;
    // The blow's hit type, the melee weapons' own.
    static constexpr u32 bite_hit_type = 3;
    // Bites landed since the brain was made: written by the brain's update
    // (a task-pool worker), read by anyone.
    std::atomic<u32> bites = 0;
    // Engine ms of the last bite (the brain's update only).
    u32 last_bite = 0;
    // A body whose motions carry no speed walks and runs at these (m/s).
    static constexpr float walk_speed = 1.4f;
    static constexpr float run_speed = 3.5f;
    float target_speed(int mode) const override;
    float optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const override
    {
        return (void)target, bite_reach * 0.5f;
    }
    // "group_melee_dist" (m) of the brain's class record: an idle or
    // passive pack member bites only a foe this near. The record's brain
    // block is not read yet; until it is, a bite's reach.
    float group_melee_dist = bite_reach;
    // False in the idle and passive roles for a foe farther than
    // group_melee_dist; true in the others. The foe's place is the view's
    // (the brain's update runs on a worker).
    bool group_melee_allowed(const sighted_object& foe) const override;
    // Nothing (invalid) beyond the bite's reach or where the pack forbids
    // it; else the bite, or not facing the foe.
    ai::precond update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot, float dist,
                                             const sighted_object& foe,
                                             const memory_space::memory_info& info) override;
    // A melee attack's hit on the enemy when it is within reach; queued
    // for the enemy's own update (ph_hit).
    bool land_bite();
    float attack_min_distance() const override { return 6.0f; }
    float attack_max_distance() const override { return 10.0f; }
    float attack_dot() const override { return 0.9f; }
    bool catchup_mode() const override { return false; }
    bool can_attack(const sighted_object& foe) const override;
    // The enemy stands on the navigation map and the body can walk there
    // from where it stands now (its own place refreshed first).
    virtual bool enemy_is_accessible();

    // ---- the update and the parts ----
    void update_preconds(u32 step) override;
    // The orbit and melee rules of the update, at `dist` from the enemy
    // (`player`: the enemy is the player).
    void update_orbit_preconds(float dist, bool player);
    // A failed path search to the target or the enemy: the owner's
    // listeners hear of it when the goal's object is the enemy, or when the
    // goal holds none and there is no enemy.
    void on_pathfind_failed() override;
    // A blocked step of the aggressor: a blocker other than the enemy that
    // is no member of its squad hands the aggressor's role on; then the
    // base brain's answer.
    int on_move_calc(ai_local_movement_goal& goal) override;
    // A walking step nearer than 16 m to a live enemy turns the body
    // toward it (fully within 8 m), unless the step has a facing of its own
    // or the monster sprints; with the face-enemy switch on, at any
    // distance and whatever the step's facing and target. "turn_on_place"
    // is 1 for every step and 0 for one that turned; otherwise the base
    // brain's answer.
    int override_move_facing(ai_local_movement_goal& goal, float dt) override;
    // A leap's step: the additional shell off, the base brain's step, and
    // for a step it takes in attack mode (1) the attack sound and the
    // shell on; 0 when the base refuses the step.
    int on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag) override;
    // A monster turns as it walks (the scripted motor), at 150 degrees a
    // second whatever its speed or state.
    float max_body_ang_vel(float speed) const override { return (void)speed, 2.617994f; }
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;

protected:
    const monster::static_params& statics() const;
    // The owner's animation parameter `index` (skipped when absent or past
    // its table).
    void write_param(u16 index, float value);

private:
    bool owner_alive() const;
    // Where the view last saw the object, else `otherwise`.
    _vec3<float> seen_position(const uobject& object, const _vec3<float>& otherwise) const;
    // The orbit's centre: the enemy's felt position at its seen height.
    _vector orbit_centre();
    // One uniform draw in [a, b].
    static float uniform(float a, float b);
    // A candidate's offset from the orbit's centre toward the owner, at the
    // drawn distance d.
    _vector orbit_offset(const _vector& centre, float& d) const;
    int part_land_recover(base_task& task);
    // Standing with the enemy within its bite but not before it, the body
    // turns toward the enemy (the driver's frames go on turning it until
    // the next update asks again).
    void turn_to_enemy_in_reach();
    // The pack brain of a group part; null (the part failed with "no enemy"
    // or "no group") without a live enemy or a pack.
    base_group_brain_unit* group_part_pack(base_task& task);
    int part_group_approach(base_task& task);
    int part_group_revolve(base_task& task);
};
