#pragma once
// aqua_female_brain_unit: the aqua female's brain. On top of the monster
// brain it keeps two small state machines:
//
//   - the medium (am state): 0 on the surface, 1 in the water, 2 climbing;
//     set by the covers the body passes, its climbs and level data, and
//     written to the animation parameter "mode" (2, 1, 0, -1 for another);
//   - the role (my state): 1 hunter in the water, 2 struggler on land, 255
//     not chosen; chosen from the level's allowed state, else in water by
//     "hunter_state_prob" against one urandom::game draw, else struggle.
//
// It turns hits into crits (by the head and body health deltas against
// the body's thresholds and its damage preset's "crit_damage" and
// "crit_cooldown"), sets the preconditions its scripted task reads (113
// spit, 114 coast, 78 hide, 27 and 28 too far and too close), turns a jump
// out of the water near the enemy into a coast attack, and handles some
// script parts itself (aqua_female_parts.cpp).
//
// Save state after the monster brain's: "_my_state" (applied through
// my_state; a role outside hunter, struggle and unset loads as struggle,
// the surface's role, with a "!" line), "_was_hunter",
// "_last_sputum_hold_aloof" (a vector that is not finite loads as not set),
// "_wisle_timer", "_coast", "_cant_exit_to_surf", "_wisle_done",
// "_coast_timer", "_hold_aloof_timer" (timers as the time left).
//
//   body.brain(std::make_unique<aqua_female_brain_unit>());  // aqua_female::_construct
//
// Threads: the thread that updates the brain (the game frame's, or a
// task-pool worker for the heavy update), like every monster brain; no
// lock of its own.

#include <utility>

#include "game/monsters/monster_brain_unit.h"

class aqua_female;

class aqua_female_brain_unit : public monster_brain_unit {
public:
    enum am : u8 { am_surface = 0, am_water = 1, am_climbing = 2 };
    enum role : u8 { role_none = 0, role_hunter = 1, role_struggle = 2, role_unset = 255 };
    // Metres: the spit window of a brain with no role; the coast jump's
    // reach round the enemy.
    static constexpr float default_sputum_dist = 6.0f;
    static constexpr float coast_reach = 2.5f;
    static constexpr float cos_45 = 0.70710677f, cos_25 = 0.9063078f;

    // ---- own fields, in order ----
    bool was_hunter = false;
    u8 am_state_value = am_surface;
    u8 my_state_value = role_unset;
    u8 allowed_state_value = role_none;
    float hunter_state_prob = 0;
    _vector last_sputum_hold_aloof;
    bool coast = false;
    bool cant_exit_to_surf = false;
    bool wisle_done = false;
    u32 wisle_timer = 0;
    u32 coast_timer = 0;
    u32 hold_aloof_timer = 0;

    // Engine ms, the clock every timer of the brain counts in.
    static u32 clock_now();

    aqua_female_brain_unit();
    ~aqua_female_brain_unit() override;

    aqua_female_brain_unit* is_aqua_female_brain_unit() override { return this; }
    aqua_female* object() const;

    // An aqua_female_scripted_task in the empty default slot, then the
    // monster brain's construction and the fields' first values.
    void construct(uobject* object, ground::holder* holder) override;

    // ---- the medium and the role ----
    virtual void am_state(u8 state);
    bool water() const { return am_state_value == am_water; }
    bool climb() const { return am_state_value == am_climbing; }
    bool is_hunter_in_water() const { return my_state_value == role_hunter && water(); }
    bool is_struggle_on_surface() const
    {
        return my_state_value == role_struggle && (am_state_value == am_surface || am_state_value > am_climbing);
    }
    bool is_struggle_on_coast() const { return my_state_value == role_struggle && climb(); }
    void my_state(u8 state);
    void allowed_state(u8 state);
    void select_my_state();
    float sputum_dist_min() const { return sputum_window().first; }
    float sputum_dist_max() const { return sputum_window().second; }
    std::pair<float, float> sputum_window() const;

    // ---- level data and saves ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- the update and the hits ----
    void update_preconds(u32 step) override;
    void on_hit(const hit_info& h) override;
    // The crit rules of a hit that counts (past the initiator checks).
    void crit_on_hit(const hit_info& h);
    int on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag) override;
    // Whether the jump on `link` from a cover of type 15 to one of type 19
    // makes a coast attack; the link's additional motion in `add`.
    bool coast_jump(const ucover::link& link, str_shared& add);

    // ---- movement ----
    // The requested movement type within its bounds (255: none), except
    // the slow type of the aqua record for a body in water with no bounds,
    // never a hunter and no crit taken.
    u8 effective_movement_type() const;
    void clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const override;
    int override_move_facing(ai_local_movement_goal& goal, float dt) override;
    cover_filter pathfind_link_validator() const override;
    int hunter_link_validator(const ucover::cover* from, const ucover::cover* to);
    void on_path_completed() override;
    bool enemy_is_accessible() override;
    bool interrupt_ground_jumping() const override;
    int aimap_clamp_mode() const override;
    bool play_invisible_flinch() const override;
    float max_yaw_delta() const override { return 0.1f; }
    bool need_turn_before_move() const override { return true; }
    float hit_from_dist() const { return 10.0f; }

    // ---- the coast and the whistle (aqua_female_coast.cpp) ----
    enum coast_choice : u8 { coast_attack, coast_fall_in_water, coast_goto_ground, coast_sputum, coast_wisle };
    // The coast's choice at distance `d` from the enemy, cosine `c` between
    // the head's direction and the enemy's, the draw `u` (0..1), before the
    // coast timer (`early`), after a whistle (`whistled`), with a way onto
    // the surface or none (`cant_exit`).
    static coast_choice choose_coast(float d, float c, float u, bool early, bool whistled, bool cant_exit);
    // The coast's action for the brain now (empty off the coast); an
    // attack switches the additional attack shell on, a whistle marks it.
    str_shared coast_action();
    static const str_shared& coast_action_name(coast_choice choice);
    // Whether a whistle may play: timer passed, an NPC enemy within the
    // record's angle and beyond its distance, a draw within its chance;
    // then the timer moves on by the cooldown.
    bool whistle_test();
    // The yaw-only cosine of the head's direction and the way to the
    // enemy's head (0 for a zero vector).
    static float yaw_cosine(const _vector& head_dir, const _vector& to_enemy);
    // Asks the action (through "reset" when it is the current one).
    void start_current_action(const str_shared& action);
    // The end of a target action in the spit, whistle and coast scripts;
    // 0 while it runs.
    int target_action_run(base_task& task, const str_shared& action);

    // ---- the parts (aqua_female_parts.cpp) ----
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;
    // The wait in hiding: "wait_in_hide_min" plus a shared draw modulo the
    // span to "wait_in_hide_max" (min alone when max is 0).
    u32 wait_in_hide_time() const;
    // Whether a health delta reached its hide-interrupt threshold.
    bool hide_interrupted() const;

private:
    void become_hunter(u8 old_role);
    void become_struggler();
    void write_crit_type(float value);
    bool crit_cooldown_passed(u32 cooldown) const;
    void crit_in_water(float crit_damage, u32 cooldown);
    void crit_climbing(float crit_damage);
    void crit_on_surface(const hit_info& h, u32 cooldown);
    bool on_normal_crit_bone(u16 bone) const;
    void start_coast(const ucover::link& link, int& mode);
    ai::scripts current_script() const;
    int part_wait_in_hide_start(base_task& task);
    int part_sputum_hold_aloof(base_task& task);
    int part_surface_sputum_prepare(base_task& task);
    int part_wait_in_hide_run(base_task& task);
    int part_wait_for_movement_run(base_task& task, const ai_script_part& part);
    int hide_spit_test(base_task& task, const ai_script_part& part);
    bool spit_distance_reached(float d) const;
    int spit_approach_run(base_task& task, const ai_script_part& part);
};
