#pragma once
// This room holds the watchman, the monster that hunts in packs:
//
//   - watchman (here): the body, a monster whose class record adds the
//     avoid and the pack's fear fields; it gives itself its brain in
//     _construct, hands every time tag of its motions also to the brain's
//     own hook (the "grenade" tag too), and tells its pack when it dies;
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
    // The body's death, then its pack hears of it.
    bool die(const hit_info& h) override;
    // The brain as the watchman's (null before _construct gave it).
    watchman_brain_unit* watchman_brains();
};
