#pragma once
// Weapon data: the record of a weapon kind in "content\config.bin" (the
// inventory item's, shooting object's and hud-container parts, the
// weapon's own fields, then the view model's part), a weapon's level data
// and saved-game data, and the skeletal world and view models with the
// named points and locators the record refers to.
//
//   config.chunk(static_data_chunk_id(clsid, clsid, 3), weapon_static_record({.cost = 250}));
//
// Field by field, not through the engine's savers, so tests can hold one
// against the other. Tools code: plain values in, bytes out.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "game_data/heat_writer.h"
#include "game_data/hud_container_writer.h"
#include "game_data/pneumo_writer.h"
#include "menu/ui_item_writer.h"
#include "game_data/shotgun_writer.h"
#include "level/entity_list_writer.h"
#include "models/motion_writer.h"
#include "models/model_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

// A camera track of attacks.
struct weapon_track_fields {
    std::string track = {};
    u32 count = 0;
    u8 body = 255, weapon = 255, shot = 255;
};

// The shot records of the shooting part.
struct weapon_shot_fields {
    std::string flame_particles_hud = {}, flame_particles = {}, smoke_particles_hud = {};
    std::string smoke_particles = {}, shot_particles = {};
    u16 light_type = 0;
    float light_range = 0;
    std::string light_proj = {};
    float dispersion_base = 0.01f, dispersion_aim = 0.5f, dispersion_min = 0, dispersion_max = 1;
    float dispersion_max_npc = 1;
    float rpm = 600;
    float blt_power = 0.3f, blt_speed = 400;
    // The tracer's thickness and length factors, and the distance from the
    // shooter within which none shows (the cartridge's multiply them).
    float blt_tracer_scale_xy = 1, blt_tracer_scale_z = 1, blt_tracer_min_dist = 5;
    std::string blt_material = {};
    bool blt_shoot_through = false;
    std::vector<weapon_track_fields> attack_tracks = {};
    // The array's count as written; below zero: the number of tracks.
    s64 claimed_tracks = -1;
    bool one_shot_weapon = false;
    std::string fire_bone = "fire";
    std::string shell_bone = "shell";
    // The scatter's "axis_disp" weights: left, up, right, down.
    float axes[4] = {0, 0, 0, 0};
    std::string shell_particles = {};
    float shell_occlusion_distance = 20;
    bool shell_drop = true;
    float noobtube_rpm = 60, noobgun_rpm = 60;
};

// An item's icon record: fitted by min-fit (1), which the reader keeps
// whatever is stored.
inline ui_item_record item_icon_record()
{
    ui_item_record icon;
    icon.scale = 1;
    return icon;
}

// An item kind's inventory part ("slot", "priority", the control, speed
// and sensitivity factors, the run and sprint times, the convergence pair,
// "flags", "slot_max_num", "animation_slot", "keepsakes_count", the hud
// locator and the five attach points), and its world form's fields after
// the entity part ("hr_class", the take and replace prompts,
// "take_impulse", "take_sound", "can_be_taken_as_child", the section
// "icon", "font_pos").
struct item_part_fields {
    // "flags" bits.
    static constexpr u8 can_be_taken = 0x02, useful_for_npc = 0x10, draw_inactive = 0x20;
    u32 slot = 22;
    u8 priority = 0;
    float control_inertion_factor = 1, speed_coef = 1, sens_coef = 1;
    u32 sprint2run_time = 0, run2sprint_time = 0;
    u8 flags = can_be_taken;
    // Units the slot holds: all ones for stacks and ammunition.
    u32 slot_max_num = 0xFFFFFFFF;
    u32 animation_slot = 0;
    // How many dropped items of the slot the holder remembers.
    u32 keepsakes_count = 0;
    std::string attach_hud_loc = {};
    std::string active_holder_attp = {}, holder_attp = {}, holder_attp1 = {}, holder_attp2 = {};
    std::string active_item_attp = {}, item_attp = {};
    // ---- the world form ----
    std::string hr_class = {};
    std::string using_action = {}, using_action_replace = {};
    float take_impulse = 0;
    std::string take_sound = {};
    bool can_be_taken_as_child = false;
    ui_item_record icon = item_icon_record();
    // False: the section "icon" is written empty (a damaged record).
    bool icon_fields = true;
    float font_pos[2] = {0, 0};
};
void write_item_fields(u_archive& out, const item_part_fields& fields);
// An item's level data, before the entity's: "item_place", "flags0" (bit 1
// the take permission, 2 taken by the player, 4 clone-split, 5 forced slot,
// 6 taken with holder), "trade_weight", the six fp32 and the six u32
// parameters "p1_fp32" ... "p6_u32" (the kind's names; readers go by
// order), "bp_flags_c", "ui_force_slot_id".
struct item_level_fields {
    u8 item_place = 0;
    u8 flags0 = 0;
    u16 trade_weight = 0;
    float p_fp32[6] = {};
    u32 p_u32[6] = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    u32 bp_flags_c = 0;
    u8 ui_force_slot_id = 22;
};
void write_item_level_part(u_archive& out, const item_level_fields& fields);
// Puts the item's level part into an item entity's record, after the
// kind's own head fields (a weapon's model names) if it has any.
void put_item_level_part(entity_fields& fields, const item_level_fields& item);
// The item part, the object and entity parts, then the world form's
// fields: the record of every item kind begins so.
void write_item_object_part(u_archive& out, const item_part_fields& item, const static_params_fields& object);

// The screen part of an item's record: "id" (the interface type the game's
// icon and cost tables are keyed by), "font_pos", "description",
// "long_description", "base_scale", "base_offset".
struct ui_entity_record {
    u32 id = 0;
    float font_pos[2] = {0.5f, 0.9f};
    std::string description = "arrow_desc", long_description = "arrow_long_desc";
    float base_scale = 1;
    float base_offset[2] = {0, 0};
};
void write_ui_entity(u_archive& out, const ui_entity_record& record);

struct weapon_record_fields {
    u16 version = 1;
    std::string caption = "weapon";
    // The object part's "usage_distance": how far off a player may use it.
    float usage_distance = 0;
    // The inventory part.
    item_part_fields item = {.slot = 2, .priority = 1, .sprint2run_time = 300, .run2sprint_time = 300, .slot_max_num = 1};
    weapon_shot_fields shot = {};
    // The hud-container part: the view model.
    std::string hud_model = {};
    // ---- the rest of the hud-container part ----
    // Its timer motions and "disable_hud_anim" (none and false by default).
    hud_time_motions hud_motions = {};
    bool disable_hud_anim = false;
    // The screen part.
    ui_entity_record ui = {.description = "weapon_desc", .long_description = "weapon_long_desc"};
    // The 13 attachment-slot bools ("ad_scope" ... "ad_envg"), in file order.
    bool attach[13] = {};
    // The world model's 12 attachment points, in file order.
    std::vector<std::string> attach_points = {};
    float scope_zoom = 2;
    std::string scope_texture = {};
    // Motion set names by key ("anim_idle", ...); others are empty.
    std::vector<std::pair<std::string, std::string>> motions = {};
    u32 cost = 100;
    u16 item_priority = 3;
    std::string seq_idle = {};
    float time_before_long_idle = 10;
    float trade_offset[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    std::string trade_camera_track = {};
    // The view model's part: its 13 flag bools, "fire_bone", "shell_bone"
    // and the 12 attachment parts (locator names).
    bool hud_attach[13] = {};
    std::string hud_fire_bone = "fire";
    std::string hud_shell_bone = "shell";
    std::vector<std::string> hud_parts = {};
};

// The record in the archive layout `options` (0 plain, 1 with field names).
bytes weapon_static_record(const weapon_record_fields& fields, u8 options = 0);
// The shooting part's record (cshooting_object::static_params), its
// "axis_disp" as a section.
void write_shooting_part(u_archive& out, const weapon_shot_fields& shot);

// Its two halves: the weapon part (the inventory item's, shooting,
// hud-container and screen parts, the weapon's own fields) and the view model's part.
void write_weapon_part(u_archive& out, const weapon_record_fields& fields);
void write_weapon_hud_part(u_archive& out, const weapon_record_fields& fields);

// ---- cartridges and ammunition ----
// A cartridge block; the other coefficients are fixed small values.
struct cartridge_fields {
    float k_power = 1;
    std::string k_material = {};
    std::string ammo_material = {};
    float blast_hit_min = 0, blast_hit_max = 0;
    std::string bullet_particles = {};
    // The "ref_model" names of the tracer meshes (the player's own shots
    // draw the hud one) and of the trail mesh.
    std::string tracer_mesh = {}, tracer_mesh_hud = {}, trail_mesh = {};
    // The file byte "flags0" (bits 0 to 4 map onto flags 4, 2, 0, 3, 5).
    u8 flags0 = 0;
    s32 buck_shot = 1;
    u32 type = 0;
    float k_pierce = 0.5f;
    bool k_shoot_through = false;
};
void write_cartridge(u_archive& out, const cartridge_fields& fields);
// A static-data key: its name up to version 26, its identifier after.
void write_data_key(u_archive& out, const char* key, u32 id, const std::string& name, u16 version);

// The 5.45 rifles' part (rifle_writer.cpp), after the firearm part: the
// golden ammunition ("gold_ammo_class" a name up to version 26), its
// cartridge, particles, the launcher exchange and bolt-fixing motions, the
// golden shot sound and the four cartridge textures; then the class's own
// keys ("mask_clear" of the ak74 classes; "lock_return" and
// "anim_reload_empty" of "WEAPON_PADONAG").
struct rifle_fields {
    u32 gold_ammo_class = 0xFFFFFFFF;
    std::string gold_ammo_class_name = {};
    cartridge_fields golden_cartridge = {};
    std::string golden_flame_particles = {}, golden_smoke_particles = {};
    std::string anim_noob_bomb_exchange = {}, noob_bomb_exchange_track = {}, anim_noob_bolt_fixing = {};
    std::string noob_shells_reload = {}, snd_golden_shoot_prefix = {};
    std::string golden_bullet_tex = {}, golden_bullet_bump_tex = {}, normal_bullet_tex = {}, normal_bullet_bump_tex = {};
    std::string mask_clear = {};
    std::string lock_return = {}, anim_reload_empty = {};
    // The bolt-cycling rifles ("WEAPON_VENTIL", "WEAPON_PREVED",
    // "WEAPON_VYHLOP"): their bolt keys after the rifle's.
    std::string anim_lock_shoot = {}, anim_lock_aim_shoot = {}, lock_shoot_track = {}, lock_aim_shoot_track = {};
    std::string event_fire = {};
    bool need_lock = false;
    // The padonag's view model after the firearm's: the bolt's part and
    // motions, the two kept motions and the empty reload's track.
    std::string bone_part_lock = {}, anim_zatvor_in = {}, anim_zatvor_out = {};
    std::string hud_anim_reload_empty = {}, hud_anim_reload = {}, reload_empty_track = {};
    // "WEAPON_ASHOT" (a magazine weapon, no golden part): its firing pin
    // and aimed reload after the firearm part, its view model's
    // "reload_aim_track" after the firearm's.
    std::string bone_part_boyek = {}, anim_aim_reload = {}, ashot_attack_empty = {}, reload_aim_track = {};
};
// The class names of the 5.45 rifles.
bool rifle_5_45_class(const std::string& class_name);
bool ventil_class(const std::string& class_name);
void write_rifle_part(u_archive& out, const std::string& class_name, const rifle_fields& fields, u16 version);
void write_ashot_part(u_archive& out, const rifle_fields& fields);
// The view models' own parts of the padonag and the ashot (nothing for
// the other classes).
void write_rifle_hud_part(u_archive& out, const std::string& class_name, const rifle_fields& fields);

// A cartridge of "metal" whose bullets pierce what their material lets
// through ("k_shoot_through", "k_pierce" 1).
cartridge_fields shoot_through_cartridge();
// A cartridge of "metal" whose bullets explode where they hit ("flags0"
// bit 1, the explosive flag), with a blast of 10 to 50.
cartridge_fields explosive_cartridge();

// An item kind's inventory part (no hud locator, no run times) and its
// object and entity parts, collideable; `using_action` is the use prompt
// its world form offers.
void write_item_part(u_archive& out, const std::string& caption, u32 slot, const std::string& using_action = {});

// An ammunition kind's record ("AMMO"): the inventory item's part, the
// cartridge, "box_size" (s32), "balanced", "cost", "magazine", "cost_sell",
// "magazine_sell", "weight".
struct ammo_record_fields {
    u16 version = 1;
    std::string caption = "ammo";
    // The use prompt over a box lying in the world.
    std::string using_action = "take";
    ui_entity_record ui = {.id = 20, .description = "ammo_desc", .long_description = "ammo_long_desc"};
    cartridge_fields cartridge = {};
    s32 box_size = 100;
    bool balanced = false;
    u32 cost = 10, cost_sell = 5;
    u16 magazine = 30, magazine_sell = 30, weight = 1;
};
bytes ammo_static_record(const ammo_record_fields& fields, u8 options = 0);
// A box ("AMMO") with its level data "box_min", "box_max", "box_value"
// after the entity's (the item's "flags0" before it).
struct ammo_level_fields {
    // Taken with its holder (bit 6), and the player may take it (bit 1).
    u8 flags0 = 0x42;
    u16 box_min = 0, box_max = 0, box_value = 0xFFFF;
};
entity_fields ammo_entity(u16 id, const std::string& name, const float (&position)[3], const ammo_level_fields& level,
                          u32 static_id = 0);

// ---- weapon attachments ----
// A state's motion variant and the hud turn names of one combined kind.
struct attachment_motion_fields {
    std::string animation = {}, track = {};
    u32 id = 0xFFFF;
};
struct attachment_state_fields {
    std::string weapon_state = {};
    std::vector<attachment_motion_fields> anim = {};
};
struct attachment_turn_fields {
    std::string hturn_name = {}, hturn_aim_name = {}, hturn_lh_name = {};
    u32 id = 0xFFFF;
};
// One per-firearm record of "modifiers". Counts below zero are the lists'
// sizes; others are written as the array counts whatever the lists hold.
struct attachment_firearm_fields {
    std::string weapon_sdata_key = {};
    std::string hud_visual = {};
    std::vector<attachment_state_fields> weapon_motions = {};
    s64 claimed_motions = -1;
    std::vector<attachment_turn_fields> default_anim = {};
    // The ten sounds, "snd_shot" ... "snd_charging".
    std::vector<std::string> sounds = {};
    u32 snd_shoot_ai_type = 0;
    float aim_track_accrue = 0, aim_track_falloff = 0;
    // "pressure_shot_drop" ... "after_shot_increase", nine values.
    float tuning[9] = {};
    std::string steam_particles = {};
    bool need_doubletap_particles = false;
    // ---- the section "doubletap_particles": the particle names of these shot fields ----
    weapon_shot_fields doubletap_particles = {};
    float hud[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    bool need_offset = false, need_echo = true, can_long_idle = true;
    // "jump_idle" ... "lock_aim_shoot", six names.
    std::vector<std::string> idle_motions = {};
    std::string lock_shoot_track = {}, lock_aim_shoot_track = {};
    std::vector<std::pair<u32, std::string>> left_hand = {};
};
// An attachment's record: the inventory item's and hud-container parts,
// the section "weapon_item_id", the shot records, "modifiers" and the
// attachment-wide values.
struct attachment_record_fields {
    u16 version = 1;
    std::string caption = "attachment";
    std::string attach_hud_loc = {};
    std::string hud_model = {};
    ui_entity_record ui = {.id = 30, .description = "attachment_desc", .long_description = "attachment_long_desc"};
    u8 priority = 255;
    std::vector<u16> kinds = {};
    std::vector<attachment_firearm_fields> modifiers = {};
    s64 claimed_modifiers = -1;
    float shot_weights[6] = {};
    u32 magazine_size = 0xFFFFFFFF;
    u8 max_bullets_in_burrel = 255;
    bool flags[6] = {};
    std::string anim_mainspring_pos = {};
    float aim_track_accrue = 0, aim_track_falloff = 0;
};
void write_attachment_part(u_archive& out, const attachment_record_fields& fields);
bytes attachment_static_record(const attachment_record_fields& fields, u8 options = 0);

// A shotgun's block: "noobe_ammo_sdata" (the name up to version 26, the
// key after) and its cartridge section.
struct shotgun_fields {
    u32 ammo_key = 0;
    std::string ammo_name = {};
    cartridge_fields cartridge = {};
};
void write_shotgun_block(u_archive& out, const shotgun_fields& fields, u16 version);
// An under-barrel shotgun lying in a level ("WEAPON_ITEM_NOOBEGUN"): the
// item's flags, then "noobe_ammo_loaded".
entity_fields noobegun_entity(u16 id, const std::string& name, const float (&position)[3], u32 loaded,
                              u32 static_id = 0);
// The under-barrel shotgun's record ("WEAPON_ITEM_NOOBEGUN"): the
// attachment's, then the block (no section).
bytes shotgun_item_static_record(const attachment_record_fields& attachment, const shotgun_fields& shotgun,
                                 u8 options = 0);

// A launcher block in file order: the grenade kinds as keys from version
// 27 and as names up to 26 (an empty name for the invalid key), then the
// cartridge section "noobe_ammo_sdata".
struct launcher_fields {
    float throw_speed = 20;
    u32 explosion_delay = 3000;
    bool auto_switch_ammo = true;
    std::vector<u32> grenade_keys = {};
    std::vector<std::string> grenade_names = {};
    cartridge_fields cartridge = {};
    u32 collision_exp_delay = 150;
};
void write_launcher_block(u_archive& out, const launcher_fields& fields, u16 version);
// The under-barrel launcher's record ("WEAPON_ITEM_NOOBETUBE"): the
// attachment's, then the block (no section).
bytes launcher_item_static_record(const attachment_record_fields& attachment, const launcher_fields& launcher,
                                  u8 options = 0);
// An under-barrel launcher lying in a level: the item's flags, then
// "noobe_ammo_loaded".
entity_fields noobetube_entity(u16 id, const std::string& name, const float (&position)[3], u32 loaded,
                               u32 static_id = 0);

// The launcher's saved state after its carrier's: "_fired_dynamite",
// "_ammo_type".
struct launcher_active_fields {
    bool fired_dynamite = false;
    u8 ammo_type = 0;
};
void write_launcher_active_part(u_archive& out, const launcher_active_fields& fields);

// The laser sight's view-model part: "light_pos" records (firearm key,
// offset, aim offset), then the light and beam fields in file order.
struct laser_position_fields {
    u32 weapon_sdata_key = 0xFFFFFFFF;
    float offset[3] = {}, aim_offset[3] = {};
};
struct laser_hud_fields {
    std::vector<laser_position_fields> light_pos = {};
    s64 claimed_positions = -1;
    bool spot = true, spot_far = true;
    float radius = 2, brightness = 1, angle = 0.1f;
    u8 scurve = 32;
    float color[4] = {1, 0, 0, 1};
    bool shadow = true;
    float angles[3] = {}, aim_angles[3] = {};
    float size[2] = {1, 1};
    std::string proj_map = "laser_dot";
    float far_radius = 20, far_brightness = 0.5f, far_angle = 0.05f;
    float far_size[2] = {1, 1};
    std::string backlight_ray = {};
    float range_cut = 0, inertion = 0, dispersion = 0, dist_max = 50;
};
// The world laser's part after the attachment's: its 16 "thrd_" keys.
struct laser_world_fields {
    float light_range = 5, light_range_nearp = 0.05f, light_angle = 0.1f, light_brightness = 1;
    float light_color[4] = {1, 0, 0, 1};
    float backlight_range = 30, backlight_range_nearp = 0.05f, backlight_angle = 0.02f, backlight_brightness = 0.5f;
    float backlight_color[4] = {1, 0, 0, 1};
    std::string backlight_ray = {};
    float range_cut = 0, inertion = 0.5f, dispersion = 0, dist_max = 50;
    std::string flares_name = {};
};
void write_laser_world_part(u_archive& out, const laser_world_fields& fields);
void write_laser_hud_part(u_archive& out, const laser_hud_fields& fields);
bytes laser_hud_record(const laser_hud_fields& fields, u8 options = 0);
// A laser sight's whole record: the version, the attachment part, the world
// laser part, then the view-model part.
bytes laser_static_record(const attachment_record_fields& attachment, const laser_world_fields& world,
                          const laser_hud_fields& hud, u8 options = 0);

// ---- firearms ----
// The firearm part after the weapon part: its 60 keys in file order, the
// ammunition key "ammo_class" an identifier from version 27 and a name
// before, followed by its cartridge section; the view model's firearm part
// after the view model's part. Names are motion, bone and part names of
// the view model.
struct firearm_fields {
    u32 ammo_class = 0;
    std::string ammo_class_name = {};
    cartridge_fields cartridge = {};
    u8 max_bullets_in_burrel = 1;
    std::string anim_reload = {};
    // Written only when max_bullets_in_burrel is not 0.
    std::string anim_reload_empty = {};
    std::string anim_mainspring_pos = {};
    // The slots of "left_hand_stuff" (each with an empty motion set).
    std::vector<u32> left_hand_slots = {};
    // Records of "left_hand_stuff" after those: a slot and its motion set.
    std::vector<std::pair<u32, std::string>> left_hand_motions = {};
    u32 mag_size = 30;
    std::string shells_reload = {};
    // The reload motion's tag that commits the load.
    std::string finish_reload = {};
    // The reload motion's tag that takes the clip out ("need_clip_out" is
    // always set).
    std::string clip_out = {};
    std::vector<u32> spawner_keys = {};
    // The shot's sound definition ("snd_shoot_prefix"); the other sounds
    // are empty.
    std::string snd_shoot = {};
    std::string bone_patron_prefix = "patron_";
    std::string s_bone_format = "%s%d";
    // The view model's firearm part.
    std::string reload_camera_track = {};
    std::string reload_empty_camera_track = {};
    std::string aim_idle_comp_camera_track = {};
    s32 font_color[4] = {255, 128, 0, 255};
    // The six grenade textures named "grenade\<key>" (else empty).
    bool grenade_textures = false;
    std::string anim_bolt_shoot = {};
    // The launcher block of "WEAPON_MEDVED" (section "launcher").
    std::vector<u32> grenade_keys = {};
    std::vector<std::string> grenade_names = {};
    // The standalone shotgun's block (section "shotgun" of
    // "WEAPON_SHOTGUN", a name no registration uses).
    shotgun_fields shotgun = {};
    // The classes' own motions by key ("anim_idle_boyek", ...), empty
    // otherwise; the flamethrower's "flame_sdata_key".
    std::vector<std::pair<std::string, std::string>> own_motions = {};
    u32 flame_sdata_key = 0;
    // The pneumatic classes' parts (pneumo_writer.h).
    pneumo_fields pneumo = {};
    pneumo_hud_fields pneumo_hud = {};
    gatling_fields gatling = {};
    hellbreath_fields hellbreath = {};
    helsing_fields helsing = {};
    flamethrower_fields flamethrower = {};
    // The shot motions: "anim_shoot" and "anim_shoot_aim" (empty: none).
    std::string anim_shoot = {};
    std::string anim_shoot_aim = {};
    // The hud turn names: the hip's, the aim's and the left hand's.
    std::string hturn_name = {}, hturn_aim_name = {}, hturn_lh_name = {};
    // The 5.45 rifles' part.
    rifle_fields rifle = {};
    // The overheating rifle's and the revolver's parts (heat_writer.h).
    ubludok_fields ubludok = {};
    revolver_fields revolver = {};
    abzac_fields abzac = {};
    // The bolt's time tag ("bolt"; empty: none).
    std::string bolt = {};
    // ---- the shotguns' and the dynamite launcher's parts (shotgun_writer.h) ----
    duplet_fields duplet = {};
    uboynicheg_fields uboynicheg = {};
    medved_fields medved = {};
};
void write_firearm_part(u_archive& out, const firearm_fields& fields, u16 version);
void write_firearm_hud_part(u_archive& out, const firearm_fields& fields);
// The seven firearm classes by their class id names.
std::vector<std::string> firearm_classes();
// The whole record of the firearm class `class_name`: the weapon part, the
// firearm part, the launcher block (medved), the class's own part; then
// the view model's chain the same way.
bytes firearm_static_record(const std::string& class_name, const weapon_record_fields& weapon,
                            const firearm_fields& firearm, u8 options = 0);
// A magazine weapon's level data after the weapon's: the 14 attachment
// flags ("ad_scope" ... "ad_noobgun", each from its bit of `attaches`) and
// "bullets_in_burrel".
struct magazined_level_fields {
    u64 attaches = 0;
    u8 bullets_in_burrel = 0;
    // The 5.45 rifles' item "bp_flags_c" (bit 2 "golden_loot"); after the
    // magazine weapon's data "WEAPON_PADONAG" writes "ad_autofire" (bit 14
    // of `attaches`), the bolt-cycling rifles "ad_flashhider" (bit 19).
    u32 bp_flags_c = 0;
    // The overheating rifle's, after the magazine weapon's ("ad_radiator"
    // is bit 20 of `attaches`).
    float temperature = 0, temperature_old = 0;
    // The dynamite launcher's "line" after its section "launcher" (a
    // "WEAPON_DUPLET" ends with "ad_grip_base" and "ad_grip", bits 26 and
    // 27 of `attaches`).
    bool medved_line = false;
};
void write_magazined_level_part(u_archive& out, const magazined_level_fields& fields);
// A firearm of class `class_name` (the weapon's level data, then the
// magazine weapon's; a "WEAPON_MEDVED" adds its section "launcher" with
// no grenade loaded).
// The entity's "physics_flags" ask for its collision form (bit 6,
// demo_firearm_physics_flags; no body of its own): rays meet the firearm
// lying in the world, and the player's pickup, which asks the world for
// collideable objects, finds it.
entity_fields firearm_entity(u16 id, const std::string& name, const std::string& class_name, const float (&position)[3],
                             u32 static_id = 0, const magazined_level_fields& magazined = {}, u8 flags0 = 0x04);
inline constexpr u8 demo_firearm_physics_flags = 0x40;
inline constexpr float demo_firearm_mass = 3.5f;

// A weapon's level data: "dlc_model_name" and "dlc_hud_model_name", the
// item's level part (its "flags0", "bp_flags_c" and "ui_force_slot_id",
// the rest unset) before
// the entity's, "ignore_difficulty" after.
struct weapon_level_fields {
    std::string dlc_model_name = {};
    std::string dlc_hud_model = {};
    u8 flags0 = 0;
    bool ignore_difficulty = false;
    u32 bp_flags_c = 0;
    u8 ui_force_slot_id = 22;
};
// A weapon (of the class `class_name`, static-data id `static_id`) of the
// model `visual`.
entity_fields weapon_entity(u16 id, const std::string& name, const std::string& visual, const float (&position)[3],
                            const weapon_level_fields& level, u32 static_id = 0, const char* class_name = "WEAPON");

// An item's saved part, before the entity's state: "_condition", "flags0",
// "_item_place", "_just_cloned" (ms left, 0 none, -1 passed), "inv_slot",
// five fp32 and six u32 parameters, "flags_active", "vec3f_active".
struct item_active_fields {
    float condition = 1;
    u8 flags0 = 0;
    u8 item_place = 0;
    u32 just_cloned = 0;
    u8 inv_slot = 22;
    u32 flags_active = 0;
    // The first active float (the charger keeps its voltage there).
    float p1_fp32 = 0;
    // The second active u32 (the medkit's injected ampoule, "_used_amp").
    u32 p2_u32 = 0;
};
void write_item_active_part(u_archive& out, const item_active_fields& fields);

// A weapon's saved-game data: "_was_aiming", the item's part, the entity's
// state, then "_wish_spatial_register".
struct weapon_active_fields {
    bool was_aiming = false;
    object_state_fields object = {};
    effect_state_fields effect = {};
    entity_state_fields entity = {};
    u32 flags_active = 0;
    item_active_fields item = {};
    u8 wish_spatial_register = 0;
};
bytes weapon_active_data(const weapon_active_fields& fields, u8 options = 0);
void write_weapon_active_part(u_archive& out, const weapon_active_fields& fields);

// A magazine weapon's saved-game data: the weapon's, then "flags0", "_ammo"
// (an entity id, 0xFFFF for none), the chamber, the burst's start, the
// loaded count, the kept total, the burst counts, the remembered count.
struct magazined_active_fields {
    weapon_active_fields weapon = {};
    u8 flags0 = 0;
    u16 ammo = 0xFFFF;
    u8 bullets_in_burrel = 0;
    float start_pos[3] = {0, 0, 0}, start_dir[3] = {0, 0, 1}, start_right[3] = {1, 0, 0};
    u32 ammo_loaded = 0;
    u32 buff_ammo_total = 0;
    u32 queue_size = 0;
    u32 shot_num = 0;
    u32 unlim_ammo_real = 0xFFFFFFFF;
    // A launcher weapon's fields after the firearm's.
    std::optional<launcher_active_fields> launcher = {};
};
bytes magazined_active_data(const magazined_active_fields& fields, u8 options = 0);
void write_magazined_active_part(u_archive& out, const magazined_active_fields& fields);
// A pneumatic weapon's saved-game data: the magazine weapon's, then
// "_pressure".
bytes pneumo_active_data(const magazined_active_fields& fields, float pressure, u8 options = 0);

// ---- models ----
inline constexpr u32 weapon_skeleton_crc = 0x3A9E0115u;
// The world model's attachment points and the view model's parts, as the
// record names them by default.
std::vector<std::string> weapon_world_points();
std::vector<std::string> weapon_hud_parts();
// A weapon skeleton: the bone "root" and, for each locator, a bone
// "b_<locator>" below it at (0, 0, 0.1 * (i + 1)) that carries the locator.
skeleton_file weapon_skeleton(const std::vector<std::string>& locators);
// The files of a skeletal weapon model `name` ("content\meshes\<name>.model",
// its skeleton "<name>.skeleton.bin" and mesh "<name>_lod0.mesh": `skins`
// on the root, a small box without) with the locators "fire", "shell" and
// `locators`, and the skeleton's `partitions` (none by default); "fire"
// sits at `muzzle` when given.
std::vector<std::pair<std::string, bytes>> weapon_model_files(const std::string& name,
                                                              const std::vector<std::string>& locators,
                                                              const std::string& motion_folder = {},
                                                              const std::vector<skeleton_partition>& partitions = {},
                                                              std::vector<render_model_file> skins = {},
                                                              const float* muzzle = nullptr);
// The demo view model's firearm, in hud space where the demo arms hold it
// (the view models share it): boxes on the root for the wooden stock, the
// body with its grip and magazine, and the barrel, along the view.
std::vector<render_model_file> demo_firearm_view_skins();
// The front end of its barrel, where the view model's "fire" locator sits:
// the flash and the smoke are drawn there (the player's shots leave from
// the eye).
inline constexpr float demo_firearm_view_muzzle[3] = {0.12f, -0.12f, 0.82f};
// The view model's state motions, by name: "draw", "holster", "aim_in",
// "aim_out", "idle", "idle_aim", "reload", "reload_empty",
// "reload_grenade", and the left hand's demo_lighter_motion and
// demo_shield_motion (below), each `frames` frames of a still root (the demo's: 6, a
// fifth of a second), "draw" with the time tag "draw_done" and
// "reload_grenade" with demo_medved_load_tag halfway, "reload" with
// demo_reload_shells_tag at a third and demo_reload_finish_tag at two
// thirds (the demo rifle's reload commits there), "reload_empty" with
// demo_reload_clip_tag at a sixth and the same two, "idle" with the left
// hand's "special_off_tag", "prepare_hud_drop_tag" and "action_hud_drop_tag"
// at a quarter, a half and three quarters (the left hand's return plays the
// idle: they put out and put down the item it held; with no item in the
// left hand they reach none). For the skeleton of weapon_model_files with
// the locators of weapon_hud_parts.
std::vector<std::pair<std::string, motion_file>> weapon_state_motions(u32 frames = 6);
inline constexpr const char* demo_reload_clip_tag = "clip_out_tag";
inline constexpr const char* demo_reload_shells_tag = "shells_in";
inline constexpr const char* demo_reload_finish_tag = "reload_done";
// And "lock_shoot", the bolt-cycling rifle's bolt cycle, with the time tag
// demo_bolt_tag halfway.
inline constexpr const char* demo_bolt_tag = "bolt_done";
// And demo_mask_wipe_motion, the carried rifle's wipe of the worn gas
// mask's glass (its "anim_gasmask_clear"), with the rifle's "mask_clear"
// tag demo_mask_wipe_tag halfway.
inline constexpr const char* demo_mask_wipe_motion = "gasmask_clear";
inline constexpr const char* demo_mask_wipe_tag = "mask_clear";
// The carried rifle's left-hand motions for the lighter (slot 19) and the
// shield (slot 21), with the left-hand tags the demo weapon record names
// (the tag keys with "_tag" after them).
inline constexpr const char* demo_lighter_motion = "lh_lighter";
inline constexpr const char* demo_shield_motion = "lh_shield";
// The motion folder of the demo view model.
inline constexpr const char* demo_weapon_motion_folder = "demo_weapon_hud";
// The demo's weapon record: the world model "demo_weapon" and the view
// model "demo_weapon_hud" (weapon_model_files, with the state motions in
// its motion folder), two attachment slots, the state motions' sets and
// one attack camera track.
weapon_record_fields demo_weapon_record();

// The demo level's box of 30 cartridges "demo_ammo" ("AMMO", id 151) and
// firearm "demo_abzac" ("WEAPON_ABZAC", id 152), static-data id 0 each;
// their records go into the configuration file. The cartridges are
// tracers with the demo's tracer and trail meshes ("demo\tracer",
// "demo\trail"); the firearms are loaded with them.
inline constexpr u16 demo_ammo_id = 151;
inline constexpr u16 demo_abzac_id = 152;
inline constexpr u16 demo_ammo_count = 30;
// And the rifle "demo_ak74" ("WEAPON_AK_74", id 153), whose reload motions
// are the view model's "reload" and "reload_empty".
inline constexpr u16 demo_ak74_id = 153;
// Its static-data id is the identifier of its key text, so that the
// scope's per-firearm record for "demo_ak74" is found by it.
inline constexpr char demo_ak74_key[] = "demo_ak74";
// Two firearms the player may take ("WEAPON_ABZAC", ids 156 and 157), in
// front of the place it looks from (demo_pickup_from, facing +z with the
// view lowered): "demo_pickup_ahead" straight ahead, "demo_pickup_side" 40
// degrees off towards +x. Their "flags0" has the take, ammunition and
// may-be-taken bits.
inline constexpr u16 demo_pickup_ahead_id = 156;
inline constexpr u16 demo_pickup_side_id = 157;
inline constexpr float demo_pickup_from[3] = {-8, 0, 1};
inline constexpr float demo_pickup_distance = 2.0f;
inline constexpr float demo_pickup_side_degrees = 40.0f;
inline constexpr u8 demo_pickup_flags0 = 0x46;
// A box of the demo's cartridges beside them, demo_pickup_side_degrees
// off the other way: "demo_pickup_box" (id 158, demo_pickup_box_count
// cartridges), which the player takes by a short use. It wears the
// firearms' world model, the demo's only small model, and their collision
// form, so that the pickup sees it.
inline constexpr u16 demo_pickup_box_id = 158;
inline constexpr u16 demo_pickup_box_count = 20;
inline constexpr float demo_pickup_box_degrees = -demo_pickup_side_degrees;
entity_fields demo_pickup_box_entity();
u32 demo_ak74_static_id();
// The rifle's scope: its template "demo_scope" ("WEAPON_ITEM", id 154,
// static-data id 0, attached at "pt_scope") is the level's only weapon
// item, and the rifle's record lists its key to be cloned. Its one
// per-firearm record, for the rifle, moves the rifle's view model
// (`need_offset`, "hud" row c = demo_scope_rifle_offset) and sets
// "speed_turn" to demo_scope_rifle_speed_turn.
inline constexpr float demo_scope_rifle_offset[3] = {0.02f, -0.01f, 0.05f};
inline constexpr float demo_scope_rifle_speed_turn = 2.5f;
inline constexpr u16 demo_scope_id = 154;
inline constexpr u32 demo_scope_static_id = 0;
attachment_record_fields demo_scope_record();
entity_fields demo_scope_entity();
// The abzac's laser sight: its template "demo_laser" ("WEAPON_ITEM_LASER",
// id 155, static-data id 5, attached at "pt_laser") is the level's second
// weapon item, the abzac's record lists its key and its level data take it
// ("ad_laser"). (A firearm names the templates it clones by static-data id
// alone, so the laser's differs from the scope's.) Its view model "demo_laser_hud" carries the lights at
// "loc_laser"; its one "light_pos" record, for the abzac (static-data id
// 0), moves them by demo_laser_abzac_offset, and by
// demo_laser_abzac_aim_offset while aiming.
inline constexpr u16 demo_laser_id = 155;
inline constexpr u32 demo_laser_static_id = 5;
inline constexpr const char* demo_laser_view_model = "demo_laser_hud";
inline constexpr float demo_laser_abzac_offset[3] = {0, 0, 0.05f};
inline constexpr float demo_laser_abzac_aim_offset[3] = {0, 0.02f, 0.05f};
attachment_record_fields demo_laser_record();
laser_hud_fields demo_laser_view();
entity_fields demo_laser_entity();
// The grenade launcher "demo_medved" ("WEAPON_MEDVED", id 245, static-data
// id 0): a magazine of demo_medved_magazine grenades of one kind, the
// grenade record "demo_launcher_grenade" ("WEAPON_DYNAMITE", static-data id
// demo_launcher_grenade_static_id), loaded one at a time at the reload
// motion's tag demo_medved_load_tag.
inline constexpr u16 demo_medved_id = 245;
inline constexpr u32 demo_medved_magazine = 2;
inline constexpr u32 demo_launcher_grenade_static_id = 0x170;
inline constexpr const char* demo_medved_load_tag = "grenade_in";
ammo_record_fields demo_ammo_record();
// Two kinds no firearm of the demo loads, so that they stay in the
// inventory and show in the weapon widget's ammunition row: rifle
// cartridges "demo_rifle_ammo" (ammunition type 1, static-data id
// demo_rifle_ammo_static_id, id 410) and money "demo_money" (the money
// flag, ammunition type 3 with its own class limit, static-data id
// demo_money_static_id, id 411). Their boxes hold demo_rifle_ammo_count
// and demo_money_amount.
inline constexpr u16 demo_rifle_ammo_id = 410;
inline constexpr u16 demo_money_id = 411;
inline constexpr u32 demo_rifle_ammo_static_id = 0x1A0;
inline constexpr u32 demo_money_static_id = 0x1A1;
inline constexpr u16 demo_rifle_ammo_count = 60;
inline constexpr u16 demo_money_amount = 250;
ammo_record_fields demo_rifle_ammo_record();
ammo_record_fields demo_money_record();
// The three boxes lying on the floor ("demo_ammo", "demo_rifle_ammo",
// "demo_money") show the small box model demo_ammo_box_model (a crate's
// planks, demo_ammo_box_half its half sides) and have its collision form,
// so that the use ray meets them and E takes them.
inline constexpr const char* demo_ammo_box_model = "demo_ammo_box";
inline constexpr float demo_ammo_box_half[3] = {0.15f, 0.08f, 0.1f};
bool write_demo_ammo_box(const std::filesystem::path& tree);
// What the demo player carries of both kinds from the start (children of
// the player: "demo_carried_rifle_ammo", id 780, and "demo_carried_money",
// id 781), so that every kind its ammunition row lists has its item.
inline constexpr u16 demo_carried_rifle_ammo_id = 780;
inline constexpr u16 demo_carried_money_id = 781;
inline constexpr u16 demo_carried_rifle_ammo_count = 90;
inline constexpr u16 demo_carried_money_amount = 100;
std::vector<entity_fields> demo_carried_ammo(u16 player_id, const float (&at)[3]);
// The rifle the demo player holds from the start: a second
// "WEAPON_AK_74", "demo_carried_ak74" (id 782), a child of the player whose
// "active_item" names it. Its record (static-data id 0x1A8) is
// demo_ak74's without attachments, its cartridges the carried rifle
// ammunition's kind, so that R loads its empty magazine from them.
inline constexpr u16 demo_carried_ak74_id = 782;
inline constexpr u32 demo_carried_ak74_static_id = 0x1A8;
// Soldier B's rifle: the carried rifle's record under an id of its own. A
// record's view model is lent to one firearm at a time, and an NPC's
// firearm keeps it while in the hands: on the player's record it would
// leave the player's rifle without the reload motion that loads it.
inline constexpr u32 demo_soldier_rifle_static_id = 0x1A9;
// Its price in the game's item table (what a trader pays before the
// player's "weapon_price").
inline constexpr u32 demo_rifle_price = 300;
// The revolver's ("WEAPON_REVOLVER", static data 0).
inline constexpr u32 demo_revolver_price = 120;
// The revolver's own "cost": its trade-in value at a deal block.
inline constexpr u32 demo_revolver_trade_in = 300;
entity_fields demo_carried_rifle(u16 player_id, const float (&at)[3]);
// Two more rifles of the carried rifle's record on the floor before the
// row of crates, a metre apart (one laid on a crate, or against it, came
// back from a save with a field of its spawn record changed, which the
// save's compare reports): the spare "demo_crate_spare" (id 783) and
// "demo_crate_rifle" (id 784), with the pickup firearms' "flags0".
// The demo player, its weapon slots filled with the spare, swaps the rifle
// in its hands for the one before the crates by a held use. Their places
// are the floor's spots; the level lifts them onto the magazine's foot
// (rest_on_floor in level_writer.h), else most of the rifle stood in the
// floor and the pickup's rays to points of its body met the floor.
inline constexpr u16 demo_crate_spare_id = 783, demo_crate_rifle_id = 784;
inline constexpr float demo_crate_spare_at[3] = {-5, 0, 6.5f};
inline constexpr float demo_crate_rifle_at[3] = {-5, 0, 5.5f};
std::vector<entity_fields> demo_firearm_entities();
void add_demo_firearm_static_data(chunk_file& config);

// ---- the demo rifle with the under-barrel shotgun ----
// "demo_noobgun_rifle" ("WEAPON_AK_74", id 660, static-data id
// demo_noobgun_static_id) takes an under-barrel shotgun ("ad_noobgun"):
// its record clones the level's template "demo_noobgun"
// ("WEAPON_ITEM_NOOBEGUN", id 661, static-data id demo_noobgun_static_id,
// at "pt_barrel"), which holds demo_noobgun_magazine shells of the kind
// "demo_shells" ("AMMO", static-data id demo_shells_static_id, ammunition
// type 2, demo_shells_buck_shot pellets each) and has
// demo_noobgun_loaded loaded ("noobe_ammo_loaded"). A box of
// demo_shells_count shells "demo_shells" (id 662) lies beside the rifle.
inline constexpr u16 demo_noobgun_rifle_id = 660, demo_noobgun_id = 661, demo_shells_id = 662;
inline constexpr u32 demo_noobgun_static_id = 660, demo_shells_static_id = 0x1A2;
inline constexpr u32 demo_noobgun_magazine = 6, demo_noobgun_loaded = 2, demo_shells_buck_shot = 5;
inline constexpr u16 demo_shells_count = 12;
std::vector<entity_fields> demo_noobgun_entities();
void add_demo_noobgun_static_data(chunk_file& config);
// The 5.45 family in the demo level (rifle_writer.cpp): the golden
// cartridges "demo_golden_ammo" ("AMMO", id 677, static-data id
// demo_golden_ammo_static_id(), demo_golden_ammo_count of them: the golden
// kind of its rifle), a rifle of the demo rifle's motions whose record
// takes them as its golden kind, placed with golden cartridges loaded
// ("demo_golden_ak74", id 678, "golden_loot", static-data id
// demo_golden_ak74_static_id(), the identifier of its name),
// the bolt-cycling rifle "demo_ventil" ("WEAPON_VENTIL", id 675: the bolt
// cycle "lock_shoot" after each shot, ended at demo_bolt_tag) and the
// padonag "demo_padonag" ("WEAPON_PADONAG", id 676) with "ad_autofire".
inline constexpr u16 demo_ventil_id = 675, demo_padonag_id = 676, demo_golden_ammo_id = 677, demo_golden_ak74_id = 678;
// Its static-data id is the identifier of its key text (records of
// version 26 or less name it).
inline constexpr char demo_golden_ammo_key[] = "demo_golden_ammo";
u32 demo_golden_ammo_static_id();
u32 demo_golden_ak74_static_id();
inline constexpr u16 demo_golden_ammo_count = 40;
inline constexpr u32 demo_golden_loot_flag = 1u << 2;
ammo_record_fields demo_golden_ammo_record();
// The bolt-cycling rifle's part of its demo record.
rifle_fields demo_ventil_rifle();
std::vector<entity_fields> demo_rifle_entities();
void add_demo_rifle_static_data(chunk_file& config);

// The demo level's weapon "demo_weapon" ("WEAPON", id 150, static-data id
// 0) beside the puppet that takes the player's control, with its collision
// form as firearm_entity's; its record goes into the configuration file
// and its models below the tree.
inline constexpr u16 demo_weapon_id = 150;
inline constexpr float demo_weapon_position[3] = {-3, 0, -2};
entity_fields demo_weapon_entity();
void add_demo_weapon_static_data(chunk_file& config);
// The world model "demo_weapon", which every demo firearm lies as, is a
// rifle's side view in boxes (the HUD's slots draw its outline), with the
// physics model "demo_weapon.pbi33x": one box of demo_firearm_mass round
// it on the root bone ("root_physical"); the view model and the laser's
// are weapon_model_files' plain box.
// False, with a line on standard error, when a file cannot be written.
bool write_demo_weapon(const std::filesystem::path& tree);
// The world model's mesh "demo_weapon_lod0.mesh", whose box is the drawn
// rifle's: its magazine's foot reaches 0.14 m below the origin.
render_model_file demo_weapon_mesh();

} // namespace vfx
