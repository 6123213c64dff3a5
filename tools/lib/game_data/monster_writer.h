#pragma once
// The class records of the monsters: an NPC body's record (the object's,
// the entity's, the physics body's, the bones, the demo cameras and the
// body's own fields), then the monster's 25 fields in file order, and for
// the lurker its six fields after those, for the watchman its sixteen, for
// the ameba the explosive's and its own. The angles are written in
// degrees, as the files hold them.
//
//   config.chunk(static_data_chunk_id(id, id, 0), monster_static_record({.caption = "DARK"}, {}, fields));
//
// Tools code: plain values in, bytes out.

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "game_data/throwable_writer.h"
#include "game_data/weapon_data_writer.h"

namespace vfx {

struct monster_fields {
    // The body's bones (the demo body's head by default).
    body_bone_fields bones = {.head = "head"};
    bool group_behavior = false, dbg_pacifist = false, dbg_show_role = false, dbg_show_orbit = false;
    float orbit_radius = 5, orbit_epsilon = 1;
    // Degrees.
    float approach_delta = 30, revolve_delta_min = 10, revolve_delta_max = 45;
    float snarl_probability = 0.3f;
    float evil_time_min = 5, evil_time_max = 10, evil_time_back_min = 2, evil_time_back_max = 4;
    u32 group_model_type = 0;
    std::vector<std::string> vulnerable_motions = {}, vulnerable_bones = {};
    float vulnerability_factor = 1;
    std::string throw_weapon_locator = {};
    u32 throw_weapon_time = 3000;
    float throw_weapon_speed = 10, throw_weapon_height = 0;
    bool throw_weapon_force_dir = false;
    u32 crit_switch_aggressor = 4000, crit_cooldown = 2000;
};

struct lurker_fields {
    u32 lookout_timeout = 5000;
    float change_lair_dist = 10, change_lair_chance = 0.5f, lookback_retreat_chance = 0.25f;
    float second_attack_chance = 0.5f, nolair_attack_chance = 0.75f;
};

struct watchman_fields {
    // Degrees.
    float avoid_angle = 30;
    u32 avoid_cooldown = 3000, avoid_melee_cooldown = 1500, avoid_time = 2000;
    float avoid_orbit_radius = 8, default_orbit_radius = 5, aggressive_orbit_radius = 3;
    u32 roar_start_time = 4000;
    float fear_orbit_radius = 12;
    u32 fear_start_time = 1000;
    float fear_distance = 6;
    u32 fear_time = 5000;
    float fear_dhealth = 0.2f;
    u32 get_reinforcements_cooldown = 20000, group_model_updated_time = 700;
    float leader_can_be_attacker = 0.5f;
};

// The ameba's fields after the monster's: the explosive's, then its
// bursts ("ammo_class" a name up to version 26, its id after), slow-down,
// suicide radius and blast.
struct ameba_fields {
    explosive_params_record explosive_params = {};
    std::string fire_tag = "fire", death_bone0 = "head", death_bone1 = {}, root_bone = "root";
    u32 ammo_class = 0xFFFFFFFF;
    std::string ammo_class_name = "ammo_ameba";
    cartridge_fields cartridge = {.buck_shot = 3};
    float fire_power = 0.1f, fire_impulse = 50, fire_speed = 300, fire_distance = 30;
    float speed_clamp_falloff = 0.5f, speed_clamp_mul_coef = 0.2f, suicide_radius = 2;
    explosive_data_record explosive = {};
};

// The harpy's fields after the monster's (ms).
struct harpy_fields {
    u32 cover_crit_time = 1000, cover_crit_cooldown = 5000;
    bool ragdoll_in_water = true;
};
// The arahind's fields after the monster's: its signal and event names
// and the six light states' timeouts (ms; another count is damage).
struct arahind_fields {
    std::string weak_signal = "weak", lay_event = "lay";
    float obstacle_radius = 0.6f;
    std::vector<u32> intensity_timeouts = {0, 1500, 3000, 2000, 2500, 1000};
};
// The ziruver female's: the ultrasound, one section per action ("turn" ..
// "wait"), the escape, the melee's head-dot window, the ultrasound's
// particles and the slow-down it deals the player. A section left out of
// `sections` (its name empty) is not written.
struct ziruver_action_fields {
    std::string section;
    float dist_min = 0, dist_max = 10;
    u32 cooldown_min = 1000, cooldown_max = 3000;
    s32 count_min = 1, count_max = 3;
};
struct ziruver_female_fields {
    u8 attack_hit_type = 101;
    float attack_power = 0.1f, attack_range = 12, attack_fov = 0.6f;
    float roar_probability = 0.3f;
    std::vector<ziruver_action_fields> sections = {{"turn"}, {"melee", 0, 2}, {"roar"}, {"range", 4, 20},
                                                   {"lookout"}, {"wait"}};
    float escape_probability = 0.2f;
    u32 escape_cooldown = 2000;
    float melee_dot_min = 0, melee_dot_max = 1;
    std::string ultrasound_particle_name = "ultrasound";
    float slow_speed_coef = 0.5f;
    u32 slow_speed_time = 3000, slow_speed_accrue = 200, slow_speed_falloff = 500;
};

// The aqua monsters' record (the aqua female's and the small aqua male's).
struct aqua_monster_fields {
    float crit_headshot = 0.3f;
    std::string crit_headshot_anim = "crit_headshot";
    float climb_crit_head_health = 0.2f;
    std::vector<std::string> normal_crit_bones = {"spine"};
    float water_crit_head_health = 0.2f;
    u8 slow_speed_mov_type = 1;
    std::string splash_particle_bone = "splash", splash_in_particle = "splash_in", splash_out_particle = "splash_out";
};

// The aqua female's: the aqua monsters' record, then her own keys in
// file order; the spit positions (degrees, metres) as records "rec_%04d".
struct aqua_female_fields : aqua_monster_fields {
    std::string hunter_delta_anim = "hunter_delta", coast_attack_forward_add_anim = "coast_attack_forward",
                coast_attack_right_add_anim = "coast_attack_right", coast_attack_left_add_anim = "coast_attack_left";
    float water_sputum_dist_min = 4, water_sputum_dist_max = 20;
    float surface_sputum_dist_min = 3, surface_sputum_dist_max = 12;
    u32 wait_in_hide_min = 1000, wait_in_hide_max = 3000;
    float sputum_crit_head_health = 0.1f, hide_interrupt_head_health = 0.3f, hide_interrupt_body_health = 0.3f;
    float wisle_dist = 5, wisle_prob = 0.5f, wisle_angle = 0.7f;
    u32 wisle_cooldown = 5000;
    std::vector<std::pair<float, float>> surface_sputum_pos = {{0, 3}, {45, 4}, {-45, 4}};
};

// The big aqua male's keys after the monster's.
struct aqua_male_big_fields {
    std::vector<std::string> spec_attacks = {"melee_attack_spec_0"};
    u8 spec_attack_interval_min = 2, spec_attack_interval_max = 5;
};

// The small aqua male's: the aqua monsters' record, then its own keys in
// file order.
struct aqua_male_small_fields : aqua_monster_fields {
    std::string hide_delta_anim = "hide_delta";
    u32 hide_delta_cooldown = 4000, hard_crit_cooldown = 3000, hard_crit_cooldown_closed = 5000;
    std::string normal_mouth_crit_bone = "mouth";
    u32 normal_mouth_crit_cooldown = 6000, normal_mouth_crit_allowed = 2000;
    float closed_mode_health = 0.5f, slow_speed_closed_dist = 4;
    u8 slow_speed_closed_mov_type = 1, increase_speed_mov_type = 3;
    u32 hissing_cooldown = 8000;
    float hissing_dist_normal = 6, hissing_dist_closed = 3, hissing_health = 0.1f, hissing_angle = 0.7f;
    float hide_interrupt_health = 0.3f;
    bool danger_turn_on_place = true;
    float spec_sprint_min_dist = 3, spec_sprint_max_dist = 12, spec_sprint_speed = 7;
    bool spec_sprint_closed = false;
};

// The small aqua male's save state after the monster's and the aqua part's
// (timers as the time left), and its brain's after the monster brain's.
struct aqua_male_small_active_fields {
    float head_health = 1, head_health_delta = 0, body_health_delta = 0, climb_hit_was = 0;
    u8 climb = 255, aqua_flags = 0, flags = 1;
    u32 normal_crit_timer_closed = 0, normal_mouth_crit_timer = 0, normal_mouth_crit_allowed = 0;
};
void write_aqua_male_small_active(u_archive& out, const aqua_male_small_active_fields& fields);
struct aqua_male_small_brain_active_fields {
    u32 hissing_cooldown = 0, crit_cooldown = 0, spec_sprint_timer = 0;
    u8 spec_sprint_ex = 0;
    float spec_sprint_speed = 0;
    _vec4<float> spec_sprint_target = {0, 0, 0, 0};
};
void write_aqua_male_small_brain_active(u_archive& out, const aqua_male_small_brain_active_fields& fields);

// The aqua female brain's level data after the monster brain's, and its
// save state after the monster brain's (timers as the time left).
struct aqua_female_brain_level_fields {
    u8 allowed_state = 0;
    float hunter_state_prob = 0.5f;
    u8 am_state = 1;
};
void write_aqua_female_brain_level_data(u_archive& out, const aqua_female_brain_level_fields& fields);
struct aqua_female_brain_active_fields {
    u8 my_state = 255;
    bool was_hunter = false;
    _vec3<float> last_sputum_hold_aloof = {0, 0, 0};
    u32 wisle_timer = 0;
    bool coast = false, cant_exit_to_surf = false, wisle_done = false;
    u32 coast_timer = 0, hold_aloof_timer = 0;
};
void write_aqua_female_brain_active(u_archive& out, const aqua_female_brain_active_fields& fields);

// The monster brain's level data: its five gait values, in file order
// (m/s and rad/s).
struct monster_brain_level_fields {
    float stand_lin_vel = 0, stand_legs_ang_vel = 1.5f, slow_lin_vel = 1.2f, slow_legs_ang_vel = 2.0f,
          fast_legs_ang_vel = 3.0f;
};
void write_monster_brain_level_data(u_archive& out, const monster_brain_level_fields& fields);
// The watchman brain's level data: the monster brain's, then the u8
// "watchman_type" (0 never calls reinforcements; 1, 2 call them).
void write_watchman_brain_level_data(u_archive& out, const monster_brain_level_fields& fields, u8 type);

// The monster brain's save state: the base brain's "_cur_task", then its
// own keys in order. The pose follows "flags0" only with bit 0 (write it
// with `pose` true to have one anyway); "_scr_enemy_pos" follows its
// "_valid" key only when that is true.
struct monster_brain_active_fields {
    u32 cur_task = 0xFFFFFFFF;
    monster_brain_level_fields gait = {};
    u32 overfight = 0;
    u8 flags = 0x02;
    bool pose = false;
    bool enemy_pos_valid = true;
    u16 param_passive = 0xFFFF, param_turn_on_place = 0xFFFF;
    u8 group_model = 0;
    float group_orbit_radius = 5;
};
void write_monster_brain_active(u_archive& out, const monster_brain_active_fields& fields);

// The lurker brain's save state after the monster brain's: its lair's cover
// id (0xFFFF none), the lair locker's fields, the state byte, the attack
// count and the four flags.
struct lurker_brain_active_fields {
    u16 lair = 0xFFFF;
    u16 locker_cover = 0xFFFF, locker_owner = 0xFFFF, locker_reuse_delay = 0;
    bool locker_realloc = false;
    u8 state = 0;
    u8 attack_ctr = 0;
    bool can_attack = false, escaping = false, test_lookback = false, force_nolair_attack = false;
};
void write_lurker_brain_active(u_archive& out, const lurker_brain_active_fields& fields);

// The librarian brain's level data after the monster brain's: its look and
// aggression times in seconds, radii in whole metres, the gaze cone in
// degrees, in file order.
struct librarian_brain_level_fields {
    float hit_agression_time = 4, light_dmg_agression_time = 3, heavy_dmg_agression_time = 6,
          nearby_attack_agression_time = 3, not_look_agression_time = 2;
    u32 aggression_radius = 2;
    float attack_after_turn_probability = 0.5f;
    bool sprint_acceleration = false;
    float look_around_probability = 0.5f;
    float look_timeout_min = 8, look_timeout_max = 12;
    u32 look_radius_min = 4, look_radius_max = 14;
    float crit_hide_probability = 0.3f;
    float angry_idle_interval_min = 1, angry_idle_interval_max = 2;
    u32 look_eye_fov = 15;
    bool hide_instead_escape = true;
    float wait_in_hide_time = 5;
    bool return_if_enemy_on_map = true;
};
void write_librarian_brain_level_data(u_archive& out, const librarian_brain_level_fields& fields);
// The librarian brain's save state after the monster brain's: the three
// timers as time left (0 unset, 0xFFFFFFFF expired), then the state byte
// (255 none).
struct librarian_brain_active_fields {
    u32 can_attack_timer = 0, look_eye_timer = 0, can_not_attack_timer = 0;
    u8 state = 255;
};
void write_librarian_brain_active(u_archive& out, const librarian_brain_active_fields& fields);

void write_monster_fields(u_archive& out, const monster_fields& fields);
void write_lurker_fields(u_archive& out, const lurker_fields& fields);
void write_watchman_fields(u_archive& out, const watchman_fields& fields);
void write_ameba_fields(u_archive& out, const ameba_fields& fields, u16 version);
void write_harpy_fields(u_archive& out, const harpy_fields& fields);
void write_arahind_fields(u_archive& out, const arahind_fields& fields);
void write_ziruver_female_fields(u_archive& out, const ziruver_female_fields& fields);
void write_aqua_female_fields(u_archive& out, const aqua_female_fields& fields);
void write_aqua_monster_fields(u_archive& out, const aqua_monster_fields& fields);
void write_aqua_male_big_fields(u_archive& out, const aqua_male_big_fields& fields);
void write_aqua_male_small_fields(u_archive& out, const aqua_male_small_fields& fields);

// A monster kind's whole record (archive options 0: bare values), the
// lurker's, the watchman's and the ameba's.
bytes monster_static_record(const static_params_fields& object, const entity_static_fields& entity,
                            const monster_fields& fields);
bytes lurker_static_record(const static_params_fields& object, const monster_fields& fields,
                           const lurker_fields& lurker);
bytes watchman_static_record(const static_params_fields& object, const monster_fields& fields,
                             const watchman_fields& watchman);
bytes harpy_static_record(const static_params_fields& object, const monster_fields& fields,
                          const harpy_fields& harpy);
bytes ziruver_female_static_record(const static_params_fields& object, const monster_fields& fields,
                                   const ziruver_female_fields& female);
bytes arahind_static_record(const static_params_fields& object, const monster_fields& fields,
                            const arahind_fields& arahind);
bytes aqua_female_static_record(const static_params_fields& object, const monster_fields& fields,
                                const aqua_female_fields& female);
bytes aqua_male_big_static_record(const static_params_fields& object, const monster_fields& fields,
                                  const aqua_male_big_fields& male);
bytes aqua_male_small_static_record(const static_params_fields& object, const monster_fields& fields,
                                    const aqua_male_small_fields& male);
// The record's version is the object's.
bytes ameba_static_record(const static_params_fields& object, const monster_fields& fields,
                          const ameba_fields& ameba);

// The large biomass's record: the object's and the entity's fields, the
// liana base's collision-attack bounds, then the attack window
// ("min_distance", "max_distance", "min_yaw", "max_yaw") and the hit tags
// ("hit_tag_left", "hit_tag_right").
struct biomass_fields {
    collision_attack_fields attack;
    float min_distance = 0, max_distance = 0, min_yaw = 0, max_yaw = 0;
    std::string hit_tag_left, hit_tag_right;
};
bytes biomass_large_static_record(const static_params_fields& object, const biomass_fields& biomass);

} // namespace vfx
