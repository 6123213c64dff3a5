#pragma once
// Writers of the bullet server's parameter record ("bullet_manager" of
// "content\config.bin"), plain or tagged (every field after its key and
// type), whole or damaged: only its first `fields` fields are written; and
// of the explosives' records: a blast description (explosive_data), the
// explosive parameters, and a placed explosion's level and saved data; and
// of a hand grenade kind's record (its weapon, thrown-object and explosive
// parts, then its own keys).

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/types.h"
#include "game_data/device_writer.h"
#include "game_data/weapon_data_writer.h"
#include "formats/table_writers.h"
#include "level/entity_list_writer.h"

class u_archive;

namespace vfx {

struct bullet_manager_record {
    float gravity_const = 9.8f;
    float cancel_on_death = 2.0f;
    float tracer_radius = 0.5f;
    float min_offset = 0.1f;
    float collision_energy_min = 1.0f;
    float collision_energy_max = 100.0f;
    std::string death_wallmark_material = "flesh";
    std::string whine_sounds = "bullets\\whine_1,bullets\\whine_2";
    // The eight fields in file order; fewer make a record cut short.
    u32 fields = 8;
};

bytes bullet_manager_bytes(const bullet_manager_record& record, bool tagged);

// The chunk id of the record in the configuration file.
u32 bullet_manager_chunk_id();

// ---- explosives ----
struct explosive_data_record {
    float blast_radius_min = 2, blast_radius_max = 6;
    float blast_hit_min = 10, blast_hit_max = 100;
    float blast_up_throw_factor = 0, blast_hit_impulse_factor = 4;
    u8 blast_hit_type = 7, blast_raycast_type = 0;
    u32 delay = 0;
    u32 flame_time = 1000, flame_interval = 100;
    u32 frags_num = 12;
    float frags_radius = 20, frag_hit = 5, frag_hit_impulse = 1, frag_speed = 300;
    u8 hit_frag = 5;
    float light_color[4] = {1, 0.6f, 0.3f, 2};
    float light_range = 8;
    u32 light_time_max = 500;
    u32 explode_duration_max = 0;
    // The 25 keys in file order (the cartridge section counts as one);
    // fewer make a record cut short.
    u32 fields = 25;
};
void write_explosive_data(u_archive& out, const explosive_data_record& record);
bytes explosive_data_bytes(const explosive_data_record& record, bool tagged);

struct explosive_params_record {
    u32 sound_explode_ai_type = 3;
    std::string coloranim, water_coloranim;
    bool hide_on_explosion = true;
    float light_deviation = 0.5f, wallmark_size = 1;
    std::string sound_explode, sound_explode_echo, water_sound, water_surface_sound;
    std::string explode_particles = "explosions\\blast", water_particles, water_surface_particles;
    u16 light_type_explosive = 1;
    bool mul_by_ao = false;
    float dangerous_radius_coef = 1.5f;
};
void write_explosive_params(u_archive& out, const explosive_params_record& record);
bytes explosive_params_bytes(const explosive_params_record& record, bool tagged);

// An explosion's own level data after the object's fields: the blast and
// "label".
void write_explosion_level_part(u_archive& out, const explosive_data_record& blast, const std::string& label);

// The explosive part's saved state; "_weapon_clsid" is a class name up to
// version 25.
struct explosive_state_record {
    u16 source = 0xFFFF;
    u8 flags0 = 0;
    u8 in_water_state = 0;
    u16 water_zone = 0xFFFF;
    s32 light_time = 0;
    u32 explode_time_age = 0xFFFFFFFF;
    float expl_normal[3] = {0, 1, 0};
    u32 weapon_clsid = 0xFFFFFFFF;
    std::string weapon_class;
};
void write_explosive_state(u_archive& out, const explosive_state_record& record, u16 version);
bytes explosive_state_bytes(const explosive_state_record& record, u16 version, bool tagged);

// ---- hand grenades ----
// The thrown-object part, its 17 keys in file order.
struct missile_params_record {
    std::string using_action = "throw";
    bool can_attach = false;
    float msl_power = 1, msl_impulse = 1, msl_fire_distance = 50, msl_speed = 15;
    float fire_dispersion = 0.01f, fly_damp = 0.5f, ang_damp = 0.1f, not_fly_speed = 1;
    float throw_ang_vel[3] = {0, 5, 0};
    float throw_parent_vel_coef = 1, throw_parent_attached_vel_coef = 0.5f;
    float penetrate_depth = 0.05f, wallmark_size = 0.2f, fade_impulse_coef = 2;
    std::string material = {};
};
void write_missile_params(u_archive& out, const missile_params_record& record);

// The thrown-object part's saved state, "_throw_pos" to "_throwing";
// "_weapon_clsid" is a class name up to version 25. "_timer" is the time
// left (0 none, all ones passed).
struct missile_state_record {
    float throw_pos[3] = {1, 2, 3};
    float throw_dir[3] = {0, 0, 1};
    float throw_right[3] = {1, 0, 0};
    u16 initiator = 0xFFFF;
    u32 weapon_clsid = 0xFFFFFFFF;
    std::string weapon_class = {};
    float fly_speed = -1;
    u32 timer_left = 0;
    float hit_coef = 1;
    u8 missile_state = 0;
    bool throwing = false;
};
void write_missile_state(u_archive& out, const missile_state_record& record, u16 version);
// The record of a wall pin still pending, which a throwing knife's saved
// state ends with: "_pin_due" (true), "_pin_flown", "_pin_range",
// "_pin_origin", "_pin_direction", "_pin_normal".
struct wall_pin_record {
    float flown = 4.5f, range = 0.3f;
    float origin[3] = {-19.5f, 1.5f, -6};
    float direction[3] = {-1, 0, 0};
    float normal[3] = {1, 0, 0};
};
void write_wall_pin(u_archive& out, const wall_pin_record& record);
// The record after a u16 "version" (as the fuzz target reads it).
bytes missile_state_bytes(const missile_state_record& record, u16 version, bool tagged);

// ---- the crossbow's arrow ("HELSING_ARROW") ----
// The arrow's record after its "version": the item's part (slot 17), the
// missile's keys, the screen part, then its own keys.
struct arrow_record {
    u16 version = 30;
    std::string caption = "arrow";
    missile_params_record missile = {.using_action = "", .can_attach = true, .msl_fire_distance = 100,
                                     .msl_speed = 60, .fire_dispersion = 0};
    ui_entity_record ui = {};
    std::string arrow_bone = "arrow", bullet_particles = {};
    float direct_hit_distance = 2, k_speed = 1;
    u32 type = 7;
    u16 magazine_sell = 10;
};
bytes arrow_static_record(const arrow_record& record, u8 options = 0);

// One direction set of the screen particles.
struct grenade_dir_set {
    std::string ground, ground_gm, water, water_gm;
};

// The defaults of a grenade's weapon part and blast: a 3-second fuse.
weapon_record_fields grenade_weapon();
explosive_data_record grenade_blast();

// The grenade's own keys; the default is eight direction sets.
struct grenade_own_record {
    std::string anim_prepare_attack = "prepare", anim_attack_idle = "attack_idle";
    std::string anim_attack_0 = "attack_0", anim_attack_1 = "attack_1", anim_fast_attack = "fast_attack";
    std::string snd_attack_0, snd_attack_1, snd_prepare_attack, snd_burn;
    std::string event_lighter_sparks = "lighter_sparks", event_lighter_start = "lighter_start";
    std::string event_lighter_end = "lighter_end", event_fire = "fire", event_throw = "throw";
    std::string burn_particles = "fuse\\sparks", burn_particles_constr, burn_color_anim;
    float burn_light_radius = 2, burn_light_brightness = 1.5f;
    float burn_light_color[4] = {1, 0.5f, 0.2f, 1};
    std::string burn_light_bone = "fuse";
    bool burn_light_shadow = false, need_rnd_frags = false, use_player_throw_pos = false;
    float key_top_point[3] = {0, 0.1f, 0}, key_bottom_point[3] = {0, -0.1f, 0};
    float throw1_orient[3] = {0, 0, 0}, throw2_orient[3] = {0.3f, 0, 0}, throw3_orient[3] = {0, 0, 0};
    float throw1_velocity = 15, throw2_velocity = 6;
    float throw1_ang_vel[3] = {5, 0, 0}, throw2_ang_vel[3] = {2, 0, 0}, throw3_ang_vel[3] = {0, 0, 0};
    float explode_prob = 0.5f, explode_min_dist = 1;
    std::vector<grenade_dir_set> dir_sets = std::vector<grenade_dir_set>(8, {"dirt", "dirt_gm", "splash", "splash_gm"});
    // The array's count as written; below zero: the number of sets.
    s64 claimed_dir_sets = -1;
    bool explosion_dir_addpos = true;
    u32 explosion_particles_cooldown = 500;
    float dist_exp_particles = 20;
    u32 dist_exp_particles_msec = 400;
    bool bound_particles = false, collision_exp = false, water_collision_exp = false, can_burn = true;
    std::string track_throw0, track_explosion;
    float track_explosion_dist = 30, track_explosion_target = 5;
    bool track_explosion_single_inst = false;
    // Values the loader keeps as they stand (blasts 256 ms apart, the end
    // after the last).
    explosive_data_record blast = grenade_blast();
    u32 snd_fly_ai_type = 4;
    std::string motion_5m = "motion_5m", motion_5m_up = "motion_5m_up";
    float motion_up = 1.5f, obstacle_test_dist = 15, ff_power = 2, ff_velocity = 3;
    u32 ff_lifetime = 200;
};

// The charges' keys after the grenade's: the sticky charge's blank throw,
// then the remote charge's two.
struct charge_own_record {
    // 0 a hand grenade (no keys), 1 a sticky charge, 2 a remote charge.
    u8 kind = 0;
    std::string anim_blank_throw = "blank_throw", event_blank_throw = "blank_throw";
    std::string on_explode = {}, anim_control_panel = "control_panel";
};
inline constexpr u8 charge_sticky = 1;
inline constexpr u8 charge_remote = 2;

// One flame of the grenade's view model: nine keys.
struct grenade_flame_record {
    std::string bone;
    std::string particles = {}, particles_constr = {}, color_anim = {};
    float light_radius = 1, light_brightness = 1;
    float light_color[4] = {1, 0.7f, 0.3f, 1};
    float light_offset[3] = {0, 0, 0};
    bool light_shadow = false;
};

// The view model's block after the record: the weapon view model's part
// (of the weapon fields), then the grenade view model's 26 keys.
struct grenade_view_record {
    grenade_flame_record lighter = {.bone = "lighter"};
    grenade_flame_record burn = {.bone = "burn"};
    std::string bone_grenade = "bone_grenade";
    std::string track_throw0 = {}, track_throw1 = {}, track_burn = {};
    std::string key_top_bone = {};
    float key_top_offset[3] = {0, 0, 0};
    std::string key_bottom_bone = {};
    float key_bottom_offset[3] = {0, 0, 0};
};

struct grenade_record {
    weapon_record_fields weapon = grenade_weapon();
    missile_params_record missile;
    explosive_params_record explosive;
    grenade_own_record own;
    charge_own_record charge;
    grenade_view_record view;
};
// The record after its "version" (the grenade's parameters only).
void write_grenade_params(u_archive& out, const grenade_record& record);
// "version" (the weapon's), then the parameters.
bytes grenade_record_bytes(const grenade_record& record, bool tagged);
// The view model's block.
void write_grenade_view(u_archive& out, const grenade_record& record);
// A kind's whole static data as the class registry reads it: "version",
// the parameters, then the view model's block.
bytes grenade_static_data(const grenade_record& record, bool tagged);

// ---- the throwing knife ("WEAPON_DAGGER") ----
// The knife's record after its "version": the weapon's part (slot 0), the
// missile's keys, then its 23 keys ("ammo_class" a name up to version 26,
// the u32 after, with its cartridge section); then the view model's block:
// the weapon view model's part and "weapon_knife_bone".
struct dagger_own_record {
    std::string anim_fast_attack = "fast_attack";
    std::string snd_draw, snd_holster, snd_attack_0, snd_attack_1, snd_fast, snd_melee_attack;
    std::string event_throwing_hit = "throwing_hit", event_melee_hit = "melee_hit";
    std::string event_throw_knife = "throw_knife", show_knife = "show_knife";
    float dispersion = 0.01f;
    u32 max_in_slot = 3;
    u32 ammo_class = 0x4B4E4946;
    std::string ammo_class_name = "ammo_knife";
    cartridge_fields cartridge = {.k_material = "metal"};
    float melee_power = 0.8f, melee_impulse = 40, melee_distance = 1.5f;
    std::string track_throw_in, track_throw_out, track_melee, track_fast;
    std::string fly_parts;
};
// The defaults of a knife's weapon part: slot 0 (eslot::knife).
weapon_record_fields dagger_weapon();
struct dagger_record {
    weapon_record_fields weapon = dagger_weapon();
    missile_params_record missile = {.using_action = "", .can_attach = true, .msl_speed = 20, .fire_dispersion = 0};
    dagger_own_record own;
    std::string weapon_knife_bone = "weapon_knife_bone";
};
// The parameters after the "version" (the version is the weapon's).
void write_dagger_params(u_archive& out, const dagger_record& record);
// The view model's block.
void write_dagger_view(u_archive& out, const dagger_record& record);
// A kind's whole static data as the class registry reads it: "version",
// the parameters, then the view model's block.
bytes dagger_static_data(const dagger_record& record, bool tagged);

// ---- the mounted gun ("KULEMET") ----
// Its record after the "version": the entity's part, the shooting part,
// "ammo_class" (a name up to version 26) with its cartridge, then the
// gun's own keys.
struct kulemet_record {
    u16 version = 27;
    weapon_shot_fields shot = {.rpm = 600, .shell_drop = false};
    u32 ammo_class = 0x4B554C45;
    std::string ammo_class_name = "ammo_762x54";
    cartridge_fields cartridge = {.buck_shot = 1};
    float heat_inertion = 4, heat_level_cooled = 0.3f;
    std::string snd_steam_prefix = {};
    float snd_steam_volume = 1;
    std::string type_kulemet = "kulemet", type_idle = "idle";
    u32 weapon_class = 0;
    float aim_accrue = 0.25f, aim_falloff = 0.2f;
};
void write_kulemet_params(u_archive& out, const kulemet_record& record);
// "version", then the parameters: the kind's static data.
bytes kulemet_static_data(const kulemet_record& record, bool tagged);

// The station's level part ("locator_forward", "locator_reverse") and the
// gun's after it.
struct kulemet_level_record {
    std::string locator_forward = "forward";
    bool locator_reverse = false;
    float inertion_mouse = 0.5f, inertion_kulemet = 90, inertion_fov_factor = 1;
    std::string bone_hpivot = "hpivot", bone_vpivot = "vpivot";
    float vpivot_height = 0.4f;
    float yaw = 0, pitch = 0, yaw_max = 60;
    std::string locator_firepoint = "firepoint";
    u32 ammo_num = 100, ammo_visible = 10;
    bool show_ammo = true;
    float dispersion_base = 0.01f, dispersion_aim = 0.005f, dispersion_move_factor = 1;
    float dispersion_inc = 0.01f, dispersion_min = 0, dispersion_max = 0.1f, dispersion_dec = 0.02f;
    float hit_factor_player = 1, blt_power = 0.5f, blt_impulse = 1, blt_fire_distance = 300, blt_speed = 600;
    std::string bone_patron_prefix = "patron_";
    std::string track_aim_in = {}, track_aim_idle = {}, track_aim_out = {};
    u16 gauge = 0xFFFF;
    float heat_boost = 0.05f, heat_fade = 0.1f;
    u32 npc_fire_burst_min = 3, npc_fire_burst_max = 6;
    float npc_fire_pause_min = 0.5f, npc_fire_pause_max = 1;
    float target_feedforward_time = 0, cannot_fire_distance = 3;
    u32 cannot_fire_time = 2000;
};
void write_kulemet_level_part(u_archive& out, const kulemet_level_record& record);

// The station's saved part and the gun's after it.
struct kulemet_state_record {
    u32 station_state = 0;
    bool in_use = false;
    u16 player = 0xFFFF, hands = 0xFFFF, npc = 0xFFFF;
    u8 flags0 = 0x20;
    float yaw = 0, pitch = 0, temperature = 0, temperature_smooth = 0;
    u32 ch_yaw = 0, ch_pitch = 1, ammo_num = 100;
    // Written twice, as the format holds it.
    u32 ammo_to_reload = 100;
    matrix_43T firepoint = m43f_identity;
    matrix_43T shellpoint = m43f_identity;
    u16 target = 0xFFFF;
    float target_center_offset[3] = {0, 0, 0};
    float target_feedforward_time = 0;
    u32 state_npc = 0, npc_fire_burst = 0;
    float npc_fire_pause = 0;
};
void write_kulemet_state_part(u_archive& out, const kulemet_state_record& record);

// ---- the trip mine ("WEAPON_CLAYMORE") and its zone ("CLAYMORE_ZONE") ----
// The mine's record after the "version": the device's part (the item's,
// the view model's hud part, the screen part, the device's keys), the
// shooting part, the missile's keys, the world laser's "thrd_" keys, then
// the mine's own;
// "ammo_class" (its cartridge section, then the class: a name up to
// version 26).
struct claymore_record {
    u16 version = 27;
    std::string caption = "claymore";
    item_part_fields item = {.slot = 14, .priority = 1, .using_action = "take"};
    std::string hud_model = {};
    ui_entity_record ui = {.id = 62, .description = "claymore_desc", .long_description = "claymore_long_desc"};
    device_part_record device = {};
    weapon_shot_fields shot = {.rpm = 60, .fire_bone = "fire", .shell_bone = {}, .shell_drop = false};
    missile_params_record missile = {.using_action = "", .msl_speed = 1, .fire_dispersion = 0,
                                     .throw_ang_vel = {0, 0, 0}};
    laser_world_fields laser = {};
    u32 delay_destroy = 1500, delay_exp = 300;
    float claymore_offset = 0.3f, claymore_v_offset = 0.1f;
    cartridge_fields cartridge = {.buck_shot = 16};
    u32 ammo_class = 0x434C4159;
    std::string ammo_class_name = "ammo_claymore";
    u32 sound_explode_ai_type = 3;
    std::string snd_exp = {}, snd_exp_echo = {}, snd_water_exp = {}, snd_trigger = {};
    std::string water_flame_particles = {}, water_smoke_particles = {}, water_surface_particles = {};
    std::string track_explosion = {};
    float track_explosion_dist = 30, track_explosion_target = 5;
    float recoil_power = 20, ff_power = 2, ff_velocity = 3;
    u32 ff_lifetime = 200;
};
void write_claymore_params(u_archive& out, const claymore_record& record);
// The view model's block after the record: the hud item's part (the pose
// relative to the camera, identity here).
void write_claymore_view(u_archive& out);
// "version", the parameters, then the view model's block.
bytes claymore_static_data(const claymore_record& record, bool tagged);

// The mine's level data after the entity's (the item's before it): the device's
// "silent_mode", the missile's "count",
// "trigger_size", "trigger_offset" (3x4, rows of the transposed form) and
// "active_on_level".
struct claymore_level_record {
    bool silent_mode = false;
    u16 count = 1;
    float trigger_size[3] = {2, 1, 4};
    float trigger_offset[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0.5f}, {0, 0, 1, 2}};
    bool active_on_level = false;
};
void write_claymore_level_part(u_archive& out, const claymore_level_record& record);

// The mine's saved state after the item's "flags_active": its operable
// "_device_state", the missile's state, "flags", "_water_zone" (with bit
// 0), "_firepoint_xform" and, with bit 2, the trigger form's own state
// ("is_dynamic", "is_obstacle").
struct claymore_state_record {
    u8 device_state = 3;
    missile_state_record missile = {};
    u8 flags = 0;
    u16 water_zone = 0xFFFF;
    float firepoint[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    bool form_dynamic = false, form_obstacle = false;
};
void write_claymore_state_part(u_archive& out, const claymore_state_record& record, u16 version);

// The snapshot of a mine, 7 bytes: the position relative to the snapshot
// origin as three half floats, then the yaw byte.
bytes claymore_net_record(const float (&offset)[3], u8 yaw);
// A raw one, the halves as given (NaN halves and the like).
bytes claymore_net_record_raw(const u16 (&halves)[3], u8 yaw);

// The zone's saved part after the restrictor's: "_active".
void write_claymore_zone_state_part(u_archive& out, bool active);

// ---- the loot bundle ("HEAP"), its zone and the objective bomb ----
// The bundle's record after its "version": the item's part (slot 15), the
// view model holder's, the missile's keys, the screen part, then its six
// keys; then the view model's block (the hud item's pose keys and
// "spawn_attp").
struct heap_record {
    u16 version = 30;
    std::string caption = "heap";
    std::string hud_model = {};
    bool disable_hud_anim = false;
    missile_params_record missile = {.using_action = "", .msl_speed = 6};
    ui_entity_record ui = {};
    u32 delay_drop = 500;
    std::string anim_heap = "heap_throw";
    float heap_offset = 0.5f;
    float throw_orient[3] = {0, 0, 0};
    float throw_velocity = 6;
    float throw_ang_vel[3] = {0, 2, 0};
    std::string spawn_attp = "spawn";
};
bytes heap_static_data(const heap_record& record, u8 options = 0);

// The bundle's 20 level keys after the item's, the missile's ("count")
// and the view model holder's (none) parts.
struct heap_level_record {
    u32 ammo_loaded = 0;
    // In loot_info's order: knife, filter, dynamite, sdynamite, fdynamite,
    // ldynamite, arrow, medkit, claymore, c4.
    u32 counts[10] = {};
    u8 heap_type = 0;
    u32 auto_delivery_timer = 0;
    bool active_on_level = false;
    u32 money_stor = 0, killer_idx = 0xFFFFFFFF, victim_idx = 0xFFFFFFFF;
    u32 money_prop_id = 0xFFFFFFFF, resp_prop_id = 0xFFFFFFFF;
    float sphere[4] = {0, 0, 0, 1};
};
void write_heap_level_part(u_archive& out, const heap_level_record& record);
// A bundle's whole level record as the entity list holds it ("HEAP"): the
// item's level part ("flags0": takeable), the entity's, the missile's "count",
// then the bundle's keys.
struct heap_entity_record {
    u16 id = 900;
    u16 parent_id = 0xFFFF;
    std::string name = "heap";
    float position[3] = {0, 0, 0};
    u16 static_id = 0;
    u16 count = 1;
    heap_level_record heap = {};
};
entity_fields heap_entity(const heap_entity_record& record);

// The objective bomb's record after its "version": the entity's part,
// then "hr_class", "using_action", the "icon" section and "font_pos".
struct siege_bomb_record {
    u16 version = 30;
    std::string caption = "bomb";
    std::string hr_class = {}, using_action = "arm";
    ui_item_record icon;
    float font_pos[2] = {0.5f, 0.5f};
};
bytes siege_bomb_static_data(const siege_bomb_record& record, u8 options = 0);

// The bomb's saved keys after the entity's: "_sappers" (entity ids, 0xFFFF
// for none), "_destroyer", "_bomb_state". `claimed_sappers` above the ids'
// count writes a count the data lacks.
struct siege_bomb_state_record {
    std::vector<u16> sappers;
    u32 destroyer = 0xFFFFFFFF;
    u8 bomb_state = 0;
};
void write_siege_bomb_state(u_archive& out, const siege_bomb_state_record& record);

} // namespace vfx
