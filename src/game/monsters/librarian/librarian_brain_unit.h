#pragma once
// librarian_brain_unit: the librarian's brain, a monster brain built round
// a staring contest. While the player looks it in the eyes it stands,
// growls and escalates through its idle displays (alerted, angry, very
// angry); when he looks away, cannot see it, comes too near or hurts it,
// or its squad warns it of a grenade (as a light hurt), it is aggressive
// for a while and attacks; a gaze held long enough makes
// it give up (the lost game) and walk away. Badly hurt or without its
// enemy it hides or escapes (the task's choice, librarian_scripted_task).
//
// The aggression model is three deadlines (engine ms, 0 unset):
//   can_attack_timer      the end of the aggression period (state Attack
//                         while now is below it);
//   can_not_attack_timer  until then ordinary triggers may not restart it;
//   look_eye_timer        from then on the player has won the contest
//                         (precond_librarian_lost_game).
// Triggers only move can_attack_timer later; attack_timer(ms, force), the
// visual script's aggression action, sets it afresh.
//
// The state (e_librarian_states) is told to the visual-script triggers
// that listen (vs::itrigger_librarian_state) only when it changes; a
// listener may leave while it is told (the telling walks a copy).
//
// Level data after the monster brain's: twenty "librarian_*" fields, the
// times in seconds held as whole milliseconds (a negative, non-finite or
// too large time gives 0 or 4,294,967,295 with one "!G" line; equal or
// reversed draw bounds give their minimum with one "!G" line). Save data:
// the three timers as time left, then the state as a byte (a byte that is
// none of the six states loads as none with one "!" line).
//
//   body.brain(std::make_unique<librarian_brain_unit>());  // librarian::_construct
//   brain.attack_timer(5000, false);    // the visual script's aggression
//
// Random draws come from urandom::game in the order the rules make them.
//
// Threads: the thread that updates the brain (a task-pool worker in the
// game frame's parallel half, or the game thread), like every monster
// brain; the listeners are called on that thread, synchronously. The
// camera's direction is read from the engine's published frame view.

#include "core/containers/u_vector.h"
#include "game/monsters/monster_brain_unit.h"

namespace vs {
class itrigger_librarian_state;
}
class librarian_scripted_task;

class librarian_brain_unit : public monster_brain_unit {
public:
    enum e_librarian_states : u32 { Alerted = 0, Angry = 1, Very_angry = 2, Lost_game = 3, Attack = 4, Hiding = 5,
                                    none = 255 };
    // The visual scripts' token of a state; null for none or a value
    // outside the six.
    static const char* state_token(u32 state);
    // The largest aggression time the visual script may ask for (ms).
    static constexpr u32 max_attack_ms = 1000000;
    static constexpr float default_attack_dot = 0.9659258f;

    // ---- timers (engine ms, 0 unset) ----
    u32 can_attack_timer = 0;
    u32 can_not_attack_timer = 0;
    u32 look_eye_timer = 0;

    // ---- level data (times in ms) ----
    u32 hit_agression_time = 0;
    u32 light_dmg_agression_time = 0;
    u32 heavy_dmg_agression_time = 0;
    u32 nearby_attack_agression_time = 0;
    u32 not_look_agression_time = 0;
    u32 aggression_radius = 0;
    float attack_after_turn_probability = 0;
    bool sprint_acceleration = false;
    float look_around_probability = 0;
    u32 look_timeout_min = 0, look_timeout_max = 0;
    u32 look_radius_min = 0, look_radius_max = 0;
    float crit_hide_probability = 0;
    u32 angry_idle_interval_min = 0, angry_idle_interval_max = 0;
    u32 look_eye_fov = 15;
    bool hide_instead_escape = false;
    u32 wait_in_hide_time = 0;
    bool return_if_enemy_on_map = false;

    // ---- derived and constant ----
    float attack_dot_value = default_attack_dot;
    float look_radius_margin = 0.65f;
    float goto_angry_cooldown = 0.1f;

    // ---- run-time state ----
    bool crit_hide = false;
    u32 librarian_state = none;
    bool walk_mode_on = false;
    bool sprint_mode_on = false;
    bool attack_after_turn = false;
    u32 saved_idle_time = 0;
    bool scripted_ex = false;
    // Not owned; joined and left by the triggers (add_listener,
    // remove_listener), on the brain's thread.
    u_vector16<vs::itrigger_librarian_state*> state_listeners;

    ~librarian_brain_unit() override;

    librarian_brain_unit* is_librarian_brains() override { return this; }
    librarian_scripted_task& librarian_task() const;
    class scripted_task* scripted_task() override;
    // A librarian_scripted_task in the empty default slot, the constants
    // and run-time flags reset, the state none, then the monster brain's
    // construction.
    void construct(uobject* object, ground::holder* holder) override;

    // ---- level data and saves ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- the aggression model ----
    // Starts an aggression period of `ms` (at most max_attack_ms); without
    // `force` only when it may be restarted (else false, nothing changed
    // but the final switch to Attack while a period runs). A forced 0 calms
    // it: precond_cannot_attack set, state Alerted.
    bool attack_timer(u32 ms, bool force);
    // The aggression time left; 0 for an expired period and for one that
    // ends max_attack_ms or more ahead.
    u32 attack_timer() const;
    bool can_restart_attack_timer() const;
    // Every timer raised to now (the eye contact to now + a drawn time):
    // never shortens a running period.
    void reset_timers();
    // The idle script of the state (scr_none for a value outside them).
    ai::scripts switch_librarian_scripts() const;
    // Asks for `action` so that it plays even when it is the current one
    // (through "reset"), and awaits its end.
    void start_target_action(const str_shared& action);
    // The live enemy stands on the same floor within `h` (truncated
    // height difference) and within the idle band's near edge.
    bool in_look_radius(float h) const;
    // Stores the state and tells the listeners, only when it changes.
    void state(u32 s);
    void add_listener(vs::itrigger_librarian_state* listener);
    void remove_listener(vs::itrigger_librarian_state* listener);
    // The drawn eye-contact time and idle interval (ms).
    u32 random_look_timeout() const;
    u32 random_idle_interval() const;
    // The player looks at the librarian along `view` (his camera's
    // direction) from `eye_to_me` (unit, from him toward it).
    bool in_gaze(const _vec3<float>& eye_to_me, const _vector& view) const;
    // One update's gaze build-up while the player looks away (`dt` ms since
    // the previous update): the aggression left keeps what it had before
    // the update, never above not_look_agression_time.
    void gaze_build_up(u32 dt, u32 now);
    // The hurt step: a heavy hit raises the aggression period to now +
    // heavy_dmg_agression_time; a light one, or the squad's warning of an
    // incoming grenade (read before the heavy update's react_on_grenades
    // clears it), to now + light_dmg_agression_time.
    void hurt_build_up(u32 now);

    // ---- overrides ----
    void on_hit(const hit_info& h) override;
    float attack_min_distance() const override { return 7.0f; }
    float attack_max_distance() const override { return 10.0f; }
    float attack_dot() const override { return attack_dot_value; }
    float optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const override { return (void)target, 1.0f; }
    bool catchup_mode() const override { return false; }
    float movement_type_speed(u32 type, int arg) const override;
    int override_move_facing(ai_local_movement_goal& goal, float dt) override;
    void update_preconds(u32 step) override;
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;

private:
    // ---- the precondition update's steps (librarian_preconds.cpp) ----
    bool fight_guard() const;
    void update_fight_preconds(u32 dt);
    bool player_looks(const _vec3<float>& u);
    void update_anim_modes();
    void raise_attack(u32 now, u32 ms) { raise(can_attack_timer, ai::deadline(now, ms)); }
    static void raise(u32& timer, u32 to) { timer = timer > to ? timer : to; }
    void put(ai::precond bit, bool on)
    {
        if (on)
            preconds.set(bit);
        else
            preconds.reset(bit);
    }
    // ---- the parts (librarian_parts.cpp) ----
    int start_idle_display(base_task& task, ai::scripts script);
    int start_face_path(base_task& task);
    int start_set_scr(base_task& task, const ai_script_part& part, ai::scripts script);
    int run_idle_display(base_task& task, ai::scripts script);
    int run_walk_for_meters(base_task& task, const ai_script_part& part);
    void global_mode(const char* name, float value);
    // The saved idle interval: above 1,000 ms itself, 1 to 1,000 none, 0 a
    // fresh draw.
    u32 idle_interval();
};
