#pragma once
// Writer of an NPC's level data (dynamic data) as the memories read it: the
// threat memory's ten "u32" parameters, the enemy memory's four and the
// visual memory's three sets of vision parameters, good and damaged.
// Fixtures of the tests and the seeds of the NPC level data fuzz target,
// which reads the threat memory's, the enemy memory's, the visual
// memory's, then the hearing's.

#include <string>
#include <vector>

#include "core/types.h"

class u_archive;

namespace npc_data {

struct threat_params {
    u32 la_free_inertia_time = 3000, max_sounds_count = 3, la_alert_time = 5000, vision_time = 1000,
        vision_period = 2000, survival_vision_time = 500, survival_vision_period = 1000, sound_count = 2,
        sound_period = 1500, a_free_inertia_time = 10000;
};
struct enemy_params {
    u32 post_enemy_wait_interval_static = 2000, post_enemy_wait_interval_random = 1000, enemy_inertia_time = 2000,
        enemy_remember_time = 30000;
};

// One mood's vision set ("free_vision_", "alert_vision_", "danger_vision_"
// keys): range, backward range, fov (radians), update time, then the
// fourteen factors and thresholds in the data's order (luminocity_fac,
// luminocity_factor, velocity_fac, decrease_value, min_lum_threshold,
// min_threshold, threat, light alert and vis thresholds, lum_min_distance
// and the four survival variants), and the transition time in seconds.
struct vision_set {
    float range = 30, bwd_range = 5, fov = 2.0f;
    u32 min_update_time = 200;
    float factors[14] = {1, 0, 0.5f, 0.1f, 0, 0.1f, 5, 20, 100, 0.1f, 5, 20, 100, 0.1f};
    u32 transition_time = 2;
};
struct vision_params {
    bool enabled = true;
    vision_set sets[3] = {{}, {40, 5, 2.2f, 100}, {60, 8, 2.6f, 50}};
};

// The hearing's switch and its three threshold sets (free, alert, danger;
// disturb, light alert, alert, danger each).
struct hearing_params {
    bool enabled = true;
    float sets[3][4] = {{0.12f, 0.4f, 0.6f, 0.8f}, {0.1f, 0.3f, 0.5f, 0.7f}, {0.05f, 0.2f, 0.4f, 0.6f}};
};

// The configured cover evaluators of a script block, as their kinds read
// them: nearest's (and its kinds') four keys, nearenemy's six and
// around_self's two.
struct evaluator_params {
    float dist_coef = 1, dir_coef = 1, direct_path_coef = 1, max_distance = 30;
    float enemy_dist_coef = 1, enemy_dir_coef = 1, back_coef = 1, fwd_coef = 1;
    bool check_enemy_accessibility = false;
    float enemy_facing_coef = 0;
    float self_back_coef = 0, self_fwd_coef = 5;
    // The multiplayer set: friend bonus and window, enemy bonus and
    // window, the group's name and the noise; mp_near's group term.
    float mp[6] = {1, 0, 20, 1, 5, 25};
    const char* cover_group = "demo_hall";
    float result_deviation = 0;
    float group[3] = {1, 0, 10};
};

void write_threat_dynamic(u_archive& out, const threat_params& p);
// Every configurable kind's record in the kinds' order: nearest, nearest
// back dir, inradius, inradius_historical (nearest's four keys each),
// nearenemy, nearplayer (six keys each), around_self (two), then the
// multiplayer kinds: mp_near (its set and the group term), mp_far, mp_dm
// (the set) and mp_equidistant (group and noise); the other kinds read
// nothing.
void write_evaluators_dynamic(u_archive& out, const evaluator_params& p);
void write_hearing_dynamic(u_archive& out, const hearing_params& p);
void write_vision_dynamic(u_archive& out, const vision_params& p);
// A brain memory's level data (base_memory_manager::load_dynamic): the
// vision's, then, when `whole`, the default hearing's, threat's and
// enemy's.
void write_brain_memory_dynamic(u_archive& out, const vision_params& vision, bool whole);
// The level data every NPC brain reads first (base_brain_unit::load_dynamic),
// the kind's own following it: the five state bytes, "step_acceleration",
// the squad's name ("group"; the brain joins it when `in_squad`), "flags0",
// the memory's parameters when `memory` (write_brain_memory_dynamic,
// whole), the limits "max_heading" and "max_pitch". The defaults are a
// brain's own: no squad, no memory parameters, a body that turns.
struct brain_level_fields {
    u8 anim_state = 0, movement_type = 0, min_movement_type = 255, max_movement_type = 255, body_state = 0;
    float step_acceleration = 0;
    std::string group;
    bool in_squad = false;
    bool memory = false;
    vision_params vision = {};
    bool turn_body = true, no_combat_mode = false;
    float max_heading = 3.14159265f, max_pitch = 3.14159265f;
};
void write_brain_level_data(u_archive& out, const brain_level_fields& f);
// One set's eighteen fields under `prefix` (no transition time): the
// saved game's parameters in force and their destination.
void write_vision_set(u_archive& out, const std::string& prefix, const vision_set& set);
void write_enemy_dynamic(u_archive& out, const enemy_params& p);

// The fuzz target's seeds: both records whole (one with every value 0,
// one with all ones), the threat record cut after four keys, the enemy
// record alone, one whose keys carry floats, and the memories followed by
// the cover evaluators' records (defaults, NaN and infinite coefficients),
// those followed by a brain memory's level data (whole, cut after vision).
std::vector<std::vector<u8>> fuzz_seeds();

} // namespace npc_data
