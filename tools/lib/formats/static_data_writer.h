#pragma once
// Static-data records of "content\config.bin": the shared parameters of an
// object kind for one static-data id, as the kind's object manager reads
// them (objects/spawning/object_managers.h).
//
//   config.chunk(vfx::static_data_chunk_id(CLSID_ENTITY, CLSID_ENTITY, 7),
//                vfx::static_data_record({.caption = "crate", .collideable = true}));
//
// A record is a u16 version and then the fields of uobject::static_params:
// "caption" inside the section "__edit", then five one-byte booleans and the
// float "usage_distance".

#include <array>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/math/vector.h"
#include "objects/kinds/brain_static_params.h"

namespace vfx {

struct static_params_fields {
    u16 version = 1;
    std::string caption = {};
    bool editable = false;
    bool visible_for_ai = false;
    bool block_ai_los = false;
    bool accept_fast_explosion = false;
    bool collideable = false;
    float usage_distance = 0;
};

// "content\scripts\static_data\<manager>_<class>_<static id>.bin", the hex
// digits in lower case.
std::string static_data_chunk_name(u32 manager_class_id, u32 class_id, u32 static_id);
u32 static_data_chunk_id(u32 manager_class_id, u32 class_id, u32 static_id);

bytes static_data_record(const static_params_fields& fields);

// A gameplay entity's record: the object's fields, then its own.
struct entity_static_fields {
    std::string collision_sound = {};
    std::string collision_track = {};
    u32 collision_interval = 0;
    float collision_move = 0;
    float attach_threshold = 0;
    float attach_armor = 0;
};

bytes entity_static_data_record(const static_params_fields& object, const entity_static_fields& entity);
// The object's and the entity's fields alone (no version), for records
// that put them after parts of their own.
void write_object_fields(u_archive& out, const static_params_fields& fields);
void write_entity_fields(u_archive& out, const entity_static_fields& entity);

// A movement control's static parameters: three boxes (centre and half
// extents, relative to the foot), the landing speeds, the mass, the air
// control and the bone force fields ("ph_force_fields", records named
// "Item %04d"). A walking human by default.
struct mov_control_ff_fields {
    std::string bone_name = "bip01_spine";
    bool is_bone = true;
    float radius = 0.3f;
    float offset[3] = {0, 0, 0};
    float power = 1;
    float vel_coef = 0.5f;
    bool use_mc_vel = false;
};
struct mov_control_fields {
    float box_center[3][3] = {{0, 0.9f, 0}, {0, 0.6f, 0}, {0, 0.9f, 0}};
    float box_size[3][3] = {{0.35f, 0.9f, 0.35f}, {0.35f, 0.6f, 0.35f}, {0.35f, 0.9f, 0.35f}};
    float crash_vel_min = 8;
    float crash_vel_max = 16;
    float mass = 80;
    float air_control = 0.3f;
    std::vector<mov_control_ff_fields> force_fields = {};
    // The array's count as written; below zero: the number of records.
    s64 claimed_count = -1;
};

bytes mov_control_static_record(const mov_control_fields& fields);

// A movement control's saved active data: "env", "old_env", "cur_box",
// "ladder" (a 16-bit object id, 0xFFFF none), "moving_mode".
struct mov_control_active_fields {
    u8 env = 0;
    u8 old_env = 0;
    u8 cur_box = 0;
    u16 ladder = 0xFFFF;
    u8 moving_mode = 0;
};

bytes mov_control_active_record(const mov_control_active_fields& fields);
void write_mov_control_active(u_archive& out, const mov_control_active_fields& fields);

// An NPC physics body's static parameters: the movement record, then
// "ph_skeleton_airr_ang_factor", "ph_skeleton_airr_lin_factor",
// "ph_skeleton_hinger_factor1", "ph_skel_fatal_impulse_factor",
// "ph_skel_shot_up_factor", "ph_after_death_velocity_factor", "jump_speed".
struct npc_body_fields {
    mov_control_fields movement = {};
    float body[7] = {0.1f, 0.1f, 1, 2, 0.5f, 1, 4.5f};
};
bytes npc_body_static_record(const npc_body_fields& fields);
void write_npc_body_static(u_archive& out, const npc_body_fields& fields);
// Its level placement: "ph_dying".
bytes npc_body_dynamic_record(bool dying);
// Its saved active data: the movement control's, then "_death_anim_on",
// "_platform" (an object id, 0xFFFF none), "_connected2platform".
struct npc_body_active_fields {
    mov_control_active_fields movement = {};
    bool death_anim_on = false;
    u16 platform = 0xFFFF;
    bool connected = false;
};
bytes npc_body_active_record(const npc_body_active_fields& fields);
void write_npc_body_active(u_archive& out, const npc_body_active_fields& fields);

// A body camera's class data: "lim_yaw", "lim_pitch", "lim_roll" (vec2f),
// "first_eye" (bool), "limit_factor" (fp32); a look camera adds
// "lim_zoom" (vec2f) and "zoom_speed" (fp32), a station camera
// "limit_pitch_factor" and "limit_pitch_min_ratio" (fp32).
struct camera_class_fields {
    _vec2<float> lim_yaw = {0, 0};
    _vec2<float> lim_pitch = {0, 0};
    _vec2<float> lim_roll = {0, 0};
    bool first_eye = false;
    float limit_factor = 0;
    _vec2<float> lim_zoom = {1, 4};
    float zoom_speed = 2;
    float limit_pitch_factor = 1;
    float limit_pitch_min_ratio = 0.2f;
};
// The collision-attack bounds of a body that strikes by contact, in file
// order: "coll_attack_power_lb", "coll_attack_power_ub",
// "coll_attack_impulse_lb", "coll_attack_impulse_ub" (fp32).
struct collision_attack_fields {
    float power_lb = 0, power_ub = 0, impulse_lb = 0, impulse_ub = 0;
};
void write_collision_attack(u_archive& out, const collision_attack_fields& fields);
// What follows a body's physics block, written before its camera sections:
// its collision-attack bounds, then "bone_head", "bone_explosion_hit" and
// "bone_capsule_hit" (stringz, empty for none), then
// "camera_height_factor" (fp32: the eye's share of the physics box's
// height).
struct body_bone_fields {
    std::string head = {}, explosion_hit = {}, capsule_hit = {};
    float camera_height_factor = 0;
    collision_attack_fields collision_attack = {};
};
void write_body_bones(u_archive& out, const body_bone_fields& fields);
// A body's six camera sections in order: "actor_firsteye_cam",
// "actor_ladder_cam", "actor_look_cam" (look), "actor_free_cam" (look),
// "actor_station_cam" (station), "actor_locked_cam".
struct body_camera_fields {
    camera_class_fields cameras[6] = {};
};
void write_body_camera_sections(u_archive& out, const body_camera_fields& fields);
// Soft-limited first eyes, a free ladder and look cameras, a station.
body_camera_fields demo_body_cameras();

// An NPC class record's own fields after the camera sections, in file
// order: "min_pforce_coef", "max_pforce_coef", "death_init_anim", the four
// "death_face_anim0".."3", "footsteps_min_interval", the eight event
// names, the four step bones, "sound_type_unknown" and the six sound types
// (walk, run, sprint, crouch, jump, landing), the fall sound's impulses,
// the five speeds (vec3f), the movement factors and accelerations, the two
// shape types, the four path-finding then the four movement avoidance
// rings, "hit_impulse_upper_bound", the wall blood's three, the four
// surface factors, the three delays, the five behaviour flags, the four
// scripted-push values, the two step volumes, "correct_hill_orient", and
// the combat fields to the four "hud_blood_particles*". Names and fields
// not given here are written empty or 0.
struct npc_class_fields {
    float min_pforce_coef = 0, max_pforce_coef = 0;
    std::string death_init_anim = {};
    u32 sound_types[6] = {};  // file order: walk, run, sprint, crouch, jump, landing
    // "footsteps_min_interval" (ms); the time tags of the steps in the
    // record's order ("event_step_left", "event_step_right",
    // "event_step_left_hand", "event_step_right_hand", "event_jump_left",
    // "event_jump_right", "event_die_complete", "event_die_fall"), and the
    // limbs' bones ("bone_foot_left", "bone_foot_right", "bone_hand_left",
    // "bone_hand_right"); empty when not given.
    u32 footsteps_min_interval = 0;
    // std::array, not a plain array: GCC 12 rejects the `= {}` arguments
    // of a record whose plain array of strings has a default initializer.
    std::array<std::string, 8> events{};
    std::array<std::string, 4> limb_bones{};
    float fall_snd_min_impulse = 0, fall_snd_max_impulse = 0;
    // "walk_slowly_speed" .. "sprint_speed" (m/s), by animation state.
    _vec3<float> speeds[5] = {};
    float wall_blood_distance = 1.5f;
    float wall_blood_dispersion = 0.52359879f;
    bool wall_blood_animate = false;
    float foot_step_volume = 1, net_foot_step_volume = 1;
    // Written as a bool byte (any value; the reader keeps 0 or 1).
    u8 correct_hill_orient = 0;
    float hud_blood_distance = 0, hud_blood_distance_shotgun = 0;
    std::string hud_blood_particles = {}, hud_blood_particles_gm = {};
    std::string hud_blood_particles_shotgun = {}, hud_blood_particles_shotgun_gm = {};
};
void write_npc_class_fields(u_archive& out, const npc_class_fields& fields);

// An NPC body's class record (base_npc's, the simple NPC's): the object's
// and the entity's fields, the physics body's, the brain's record (written
// as given, unrepaired: the class record fuzz seeds hold damaged ones),
// the bones, the demo body's camera sections, then the record's own
// fields.
bytes npc_static_data_record(const static_params_fields& object, const entity_static_fields& entity,
                             const npc_body_fields& body, const body_bone_fields& bones,
                             const npc_class_fields& npc = {}, const ai_brain_unit_static_params& brain = {});

} // namespace vfx
