#pragma once
// This room holds the watchman, the monster that hunts in packs:
//
//   - watchman (here): the body, a monster whose class record adds the
//     avoid and the pack's fear fields; it gives itself its brain in
//     _construct, hands every time tag of its motions also to the brain's
//     own hook (the "grenade" tag too), tells its pack when it dies, picks
//     its special death from the blast, the pack's howl and its speed,
//     keeps its shell-less body from sinking below the ground and draws a
//     gait variant on "idle2walk";
//   - watchman_brain_unit: the brain, with the sideways avoid leap, the
//     crit, the melee gating and the pack's model taken from the pack;
//   - watchman_group_brain_unit: the pack, which hands out one model, orbit
//     radius and phase to its members and runs the cycle of hunting,
//     aggression after a loss and fear after a loss near the enemy;
//   - watchman_tasks.h: the scripted task (roar, fear, reinforcements), the
//     avoid task and the overpower task.
//
// The body is made by class id ("WATCHMAN").
//
// Threads: the thread that updates the body, as for the monster.

#include "game/monsters/monster.h"

class watchman_brain_unit;

class watchman : public monster {
public:
    // The monster's record, then the watchman's own fields (its brain,
    // pack and tasks read them). The avoid angle is degrees on file; the
    // avoid cooldown is raised on load to at least the avoid time and the
    // avoid's melee cooldown, and saved so.
    struct static_params : monster::static_params {
        static constexpr float radians_per_degree = 3.1415927f / 180.0f;
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        float avoid_angle = 0;
        u32 avoid_cooldown = 0;
        u32 avoid_melee_cooldown = 0;
        u32 avoid_time = 0;
        float avoid_orbit_radius = 0;
        float default_orbit_radius = 0;
        float aggressive_orbit_radius = 0;
        u32 roar_start_time = 0;
        float fear_orbit_radius = 0;
        u32 fear_start_time = 0;
        float fear_distance = 0;
        u32 fear_time = 0;
        float fear_dhealth = 0;
        u32 get_reinforcements_cooldown = 0;
        u32 group_model_updated_time = 0;
        float leader_can_be_attacker = 0;
    };

    watchman* dcast_watchman() override { return this; }
    iconstructable* _construct() override;
    bool play_die_condition() const override { return true; }
    bool use_dhp_deltas() const override { return true; }
    // The class record (the defaults for a body made without one).
    const static_params& watchman_params() const
    {
        return params ? static_cast<const static_params&>(*params) : default_params();
    }
    static const static_params& default_params();
    // The monster's handling, then the brain's own hook of the watchman.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // The special death: a blast on the upper or lower body its hard death
    // (a name the caller gave stays when neither applies), "die_howl" while
    // the pack howls or could call for help, "die_running" faster than the
    // run speed with the killer beyond sqrt(65) m (a running fall close to
    // the killer looks wrong), "die_walking" faster than the walk speed,
    // else the body's choice.
    void play_die_spec_request(str_shared& name, const hit_info& h) const override;
    // The death the last call above chose (empty before one): what the
    // body asked its graph to play as it died.
    const str_shared& last_death() const { return m_last_death; }
    // The body's update; a dead body without a physics shell is then
    // raised to the ground under it (a ragdoll lies where it fell).
    void update_xform(u32 dt, _matrix& xform) override;
    // "idle2walk" draws a gait variant for the animation parameter "mode"
    // (drawn even without the parameter: the draws' order is the level's
    // behaviour); then the body's and the brain's handling.
    void on_signal(const str_shared& signal) override;
    // What the moving death is chosen from: the body's squared speed, its
    // run and walk speeds, its killer's squared distance (no_killer
    // without one) and the death actions it can play.
    static constexpr float no_killer = 3.4028235e38f;
    struct moving_facts {
        float speed_sq = 0;
        float run_speed = 0;
        float walk_speed = 0;
        float killer_distance_sq = no_killer;
        bool can_die_running = false;
        bool can_die_walking = false;
    };
    // "die_running" or "die_walking" by the facts; null for neither.
    static const str_shared* moving_death(const moving_facts& facts);
    // The gait variant of a draw: 0, 1 or 2.
    static float gait_of_draw(u32 draw) { return float(draw % 3); }
    // The body's death, then its pack hears of it.
    bool die(const hit_info& h) override;
    // The brain as the watchman's (null before _construct gave it).
    watchman_brain_unit* watchman_brains();

private:
    bool has_action(const str_shared& name) const;
    float killer_distance_sq(const hit_info& h) const;
    // The hard death of a blast's body part into `name`; whether `name`
    // now holds any death (this one or the caller's).
    bool blast_death(str_shared& name, const hit_info& h) const;
    // The howl task runs, or the pack could be called for help.
    bool howl_death() const;
    void choose_death(str_shared& name, const hit_info& h) const;
    void raise_to_ground(_matrix& xform);
    // The death handling asks its choice of a constant body.
    mutable str_shared m_last_death;
};
