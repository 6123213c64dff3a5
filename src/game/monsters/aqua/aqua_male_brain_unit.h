#pragma once
// The brains of the aqua males (aqua_male.h):
//
//   - aqua_male_base_brain_unit: the monster brain with the medium (am
//     state: 0 surface, 1 water, 2 climbing) and the tired ("closed") flag;
//     the animation parameter "mode" follows both (3 climbing, 1 water, 0
//     on the surface, 2 tired on the surface, -1 for another value). No
//     melee attack is offered in water or while climbing.
//   - aqua_male_big_brain_unit: counts the usual melee attacks and offers
//     its special attacks ("spec_attacks" of its record) only after a drawn
//     number of them, and then only those; walks straight toward a target
//     off the navigation graph and toward the enemy when it would look for
//     a random node; wanders in a ring round the enemy.
//   - aqua_male_big_scripted_task: its destroy-all script when the melee
//     is blocked, the melee attack near the enemy and the gathering of
//     melee conditions farther off in place of holding aloof.
//
// Level data after the monster brain's: "am_state" (u8, applied), then
// "tired_closed" (bool), and the medium applied again so that the mode
// counts the tired flag. Save state of the big brain after the monster
// brain's: "_usual_attack_cur", "_usual_attack_max" (u8).
//
//   body.brain(std::make_unique<aqua_male_big_brain_unit>());  // aqua_male_big::_construct
//
// Threads: the thread that updates the brain (the game frame's, or a
// task-pool worker for the heavy update), like every monster brain; no
// lock of its own.

#include "game/monsters/monster_brain_unit.h"

class aqua_male_base;
class aqua_male_big;
class aqua_male_big_brain_unit;
class aqua_male_small_brain_unit;

class aqua_male_base_brain_unit : public monster_brain_unit {
public:
    enum am : u8 { am_surface = 0, am_water = 1, am_climbing = 2 };

    // ---- own fields, in order ----
    bool tired_closed = false;
    u8 am_state_value = am_surface;

    ~aqua_male_base_brain_unit() override;
    aqua_male_base_brain_unit* is_aqua_male_brains() override { return this; }
    virtual aqua_male_big_brain_unit* is_aqua_male_big_brain_unit() { return nullptr; }
    virtual aqua_male_small_brain_unit* is_aqua_male_small_brain_unit() { return nullptr; }
    aqua_male_base* object() const;

    // Stores the medium and writes the animation's "mode" for it.
    virtual void am_state(u8 state);
    // The animation's "mode" of a medium and the tired flag.
    static float mode_of(u8 state, bool tired);
    bool water() const { return am_state_value == am_water; }
    bool climb() const { return am_state_value == am_climbing; }
    bool tired() const { return am_state_value == am_surface && tired_closed; }
    // The aqua males log no debug lines.
    static bool allow_debug_info() { return false; }
    float hit_from_dist() const { return 10.0f; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void update_preconds(u32 step) override;
    bool trace_ai_map_height(u32 flags) const override;
};

class aqua_male_big_brain_unit : public aqua_male_base_brain_unit {
public:
    // ---- own fields, in order ----
    u8 usual_attack_cur = 0;
    u8 usual_attack_max = 0;
    bool melee_obstructed = false;

    ~aqua_male_big_brain_unit() override;
    aqua_male_big_brain_unit* is_aqua_male_big_brain_unit() override { return this; }
    aqua_male_big* big_object() const;

    // An aqua_male_big_scripted_task in the empty default slot, then the
    // monster brain's construction.
    void construct(uobject* object, ground::holder* holder) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    int override_move_facing(ai_local_movement_goal& goal, float dt) override;
    bool need_turn_before_move() const override { return false; }
    ai::precond update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot, float dist,
                                             const sighted_object& foe,
                                             const memory_space::memory_info& info) override;
    int part_start(base_task& task, const ai_script_part& part) override;

    // The count of usual attacks at a melee attack's start: a number is
    // drawn when none is (from "spec_attack_interval_min" up to below
    // "spec_attack_interval_max", one urandom::game draw), the count starts
    // again after the special attack.
    void count_melee_attack();
    // The drawn number of usual attacks has been reached: only the special
    // attacks are offered.
    bool special_due() const { return usual_attack_max != 0 && usual_attack_max == usual_attack_cur; }
    // Whether a melee record with the action `action` is excluded now.
    bool melee_excluded(const str_shared& action) const;

private:
    // A straight-line goal from the body to `at`; false when it cannot be
    // set.
    bool straight_goal(const _vector& at, uobject* toward);
    int part_path_to_target(base_task& task, const ai_script_part& part);
    int part_path_to_random_node(base_task& task, const ai_script_part& part);
    int part_wander_round_enemy(base_task& task, const ai_script_part& part);
};

class aqua_male_big_scripted_task : public monster_scripted_task {
public:
    const char* debug_info() const override { return "aqua_male_big_scripted"; }
    aqua_male_big_brain_unit* brains() const;
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;
    // The translation of the monster task's choice `t` for the brain, the
    // enemy living at `enemy_dist` metres (`alive` false: none).
    static ai::scripts translate(const aqua_male_big_brain_unit& brain, ai::scripts t, bool alive, float enemy_dist);
    // Near the enemy (under 5 m) the melee attack, or destroy-all while the
    // melee is blocked; farther off, the gathering of melee conditions.
    static ai::scripts select_melee_script(const aqua_male_big_brain_unit& brain, float enemy_dist);
};
