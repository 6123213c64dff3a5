#pragma once
// aqua_male_small_brain_unit: the small aqua male's brain, on the aqua male
// brain base (aqua_male_brain_unit.h). It decides
//
//   - hiding (precondition 78): in water when the enemy is out of reach or
//     a climb crit ended alive; the hide cover is found and locked in
//     scr_aqua_monster_hide, and hiding ends when the wait runs out, the
//     move ends, a hit passes "hide_interrupt_health" or the enemy comes in
//     reach;
//   - hissing (precondition 112) at an enemy in front of it, farther than
//     the hissing distance, after enough damage, once per cooldown;
//   - crits by medium (aqua_male_small_brain_hits.cpp): a climb crit while
//     climbing, a water crit in water, mouth and body crits on land, and
//     the overpower and explosion reactions of its overpower task;
//   - the special sprint toward the enemy or along its path, its speed
//     ramp over 1500 ms and its slow-down over the last metres;
//   - its movement speed, type and turning by medium and tiredness;
//
// and translates the monster scripts into its own
// (aqua_male_small_scripted_task). The overpower task is embedded; its
// alternation of "overpower_short" and "overpower_long" is one value for
// all small aqua males.
//
// Save state after the monster brain's: "_hissing_cooldown",
// "_crit_cooldown", "_spec_sprint_timer" (timers as the time left),
// "_spec_sprint_ex" (u8; a state beyond 2 loads as none with a "!" line),
// "_spec_sprint_speed" (fp32), "_spec_sprint_target" (vec4f; values that
// are no number load as none).
//
// Threads: the thread that updates the brain (the game frame's, or a
// task-pool worker for the heavy update), like every monster brain. The
// shared overpower alternation is an atomic word.

#include <atomic>

#include "ai/tasks/ai_scripted_task.h"
#include "game/monsters/aqua/aqua_male_brain_unit.h"

class aqua_male_small;

class aqua_male_small_overpower_task : public ai_scripted_task {
public:
    enum action : u8 { action_none = 0, action_overpower = 1, action_explosion = 4 };

    u8 requested = action_none;

    int can_be_active(int controlled, int dead) const override;
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    const char* debug_info() const override { return "aqua_male_small_overpower"; }
    ai::scripts select_script() override;
    ai::scripts default_script() const override { return ai::scr_none; }
    aqua_male_small_brain_unit* brains() const;

private:
    int start_action(aqua_male_small_brain_unit& brain, u32 value);
    // The action asked of the brain; a refusal fails the part.
    int request_action(aqua_male_small_brain_unit& brain, int first);
};

class aqua_male_small_brain_unit : public aqua_male_base_brain_unit {
public:
    enum sprint : u8 { sprint_none = 0, sprint_point = 1, sprint_link = 2 };
    // The movement type of the sprint.
    static constexpr u8 sprint_type = 5;
    // Milliseconds of the sprint's speed ramp.
    static constexpr u32 sprint_ramp_ms = 1500;

    // ---- own fields, in order ----
    aqua_male_small_overpower_task overpower_task;
    u32 hissing_cooldown = 0;
    u32 crit_cooldown = 0;
    u32 spec_sprint_timer = 0;
    u8 spec_sprint_state = sprint_none;
    float spec_sprint_cur_speed = 0;
    _vec4<float> spec_sprint_target = {0, 0, 0, 0};

    // The overpower of every small aqua male plays the short and the long
    // motion by turns, the short first.
    static std::atomic<u32> overpower_turn;

    static u32 clock_now();

    ~aqua_male_small_brain_unit() override;
    aqua_male_small_brain_unit* is_aqua_male_small_brain_unit() override { return this; }
    aqua_male_small* small_object() const;

    // An aqua_male_small_scripted_task in the empty default slot, then the
    // monster brain's construction.
    void construct(uobject* object, ground::holder* holder) override;
    void add_tasks() override;

    void am_state(u8 state) override;
    bool crit_cooldown_started() const override { return crit_cooldown != 0; }
    base_group_brain_unit* is_valid_group_brain(base_group_brain_unit* group) const override { return group; }

    // ---- level data and saves ----
    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- hits and crits (aqua_male_small_brain_hits.cpp) ----
    void on_hit(const hit_info& h) override;
    void on_signal(const str_shared& signal) override;
    void preserve_preconds(const ai::preconds& old, ai::preconds& now) const override;

    // ---- the update ----
    void update_preconds(u32 step) override;
    bool enemy_is_accessible() override;
    // Whether the enemy in front (cosine `facing` in the flat), at `dist`
    // metres, with `damage` the larger health delta, is hissed at.
    bool hissing_wanted(float facing, float dist, float damage, bool accessible) const;

    // ---- the special sprint ----
    void spec_sprint(u8 state);
    void update_spec_sprint_speed(u32 dt);
    float sprint_animation_speed() const;

    // ---- movement ----
    float movement_type_speed(u32 type, int sprint) const override;
    void clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const override;
    bool should_reset_speed_on_stop() const override;
    int override_move_facing(ai_local_movement_goal& goal, float dt) override;
    void on_path_completed() override;
    int on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag) override;
    float move_yaw_ang_speed(float speed, float dt) const override { return (void)speed, dt * 0.59999996f; }
    float max_yaw_delta() const override;
    bool need_turn_before_move() const override { return !climb() && !tired(); }
    void mark_for_refind() override;
    float optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const override;
    bool interrupt_ground_jumping() const override;
    int aimap_clamp_mode() const override;
    bool play_invisible_flinch() const override;
    ai::precond update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot, float dist,
                                             const sighted_object& foe,
                                             const memory_space::memory_info& info) override;
    // The movement type the brain walks at: the requested one within its
    // bounds; without one, the sprint, the slow type, the faster type of
    // the danger state or the minimum.
    u8 effective_movement_type() const;
    // The slow movement type in water (the sprint after a hit) and while
    // tired near a live enemy; false otherwise.
    bool slow_speed(u8& type) const;
    // "big_flinch_exlplison" for an explosion, the short and the long
    // overpower by turns for an overpower, else empty: the small male's
    // own overpower task asks it by the kind of hit, not by stage.
    str_shared overpower_action(u8 kind) const override;

    // ---- the parts (aqua_male_small_brain_parts.cpp) ----
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;
    // Hiding ends: the precondition and the body's mark and motion cleared.
    void end_hiding();

    ai::scripts current_script() const;
    bool sprinting() const { return spec_sprint_state != sprint_none; }

private:
    void on_hit_climbing(const hit_info& h, float threshold);
    void on_hit_in_water(float threshold, u32 recrit);
    void on_hit_on_surface(const hit_info& h);
    void register_heavy_damage();
    void start_body_crit();
    bool bone_named(u16 bone, const str_shared& name) const;
    bool on_normal_crit_bone(u16 bone) const;
    void write_param(const str_shared& name, float value);
    void end_crit_when_due();
    void update_sprint();
    bool sprint_target(_vec4<float>& at, float& limit);
    void update_hissing(bool accessible);
    int part_find_hide_cover_start(base_task& task, const ai_script_part& part);
    int part_find_hide_cover_run(base_task& task);
    int part_target_action_start(base_task& task, const ai_script_part& part);
    int part_target_action_run(base_task& task, const ai_script_part& part);
    int part_wait_for_movement_run(base_task& task, const ai_script_part& part);
    bool hiding_should_end(const ai_script_part& part);
    u32 raised_priority_until = 0;
};

class aqua_male_small_scripted_task : public monster_scripted_task {
public:
    const char* debug_info() const override { return "aqua_male_small_scripted"; }
    aqua_male_small_brain_unit* brains() const;

    void on_activate() override;
    void on_deactivate(int reason) override;
    using monster_scripted_task::on_deactivate;
    int part_start(const ai_script_part& part) override;
    void preserve_preconds(const ai::preconds& old, ai::preconds& kept) const override;
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;
    ai::scripts select_fail_script() const override;
    ai::scripts select_hissing_script() const;
    // The translation of the monster task's choice `t` (after the face
    // rules) for the brain; `far_from_memory`: the remembered enemy
    // position is more than 2 m from the enemy.
    static ai::scripts translate(aqua_male_small_brain_unit& brain, ai::scripts t, bool far_from_memory);
};
