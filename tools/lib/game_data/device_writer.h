#pragma once
// The hand device's record ("DEVICE" and the device kinds after it): the
// item's part, the hud container's part (its view model and timer motions,
// "disable_hud_anim"), the screen part, the device's own keys, then the
// view model's block (the hud item's part and its three camera tracks).
// Level data after the entity's (the item's level part before it): "silent_mode".
//
//   vfx::device_record device = {.hud_model = "devices\\demo_device"};
//   vfx::bytes data = vfx::device_static_data(device, false);

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "game_data/hud_container_writer.h"
#include "game_data/weapon_data_writer.h"

class u_archive;

namespace vfx {

// The device's keys after the screen part, in file order.
struct device_part_record {
    std::string snd_dress = {}, snd_remove = {};
    // Motion-set base names of the view model.
    std::string device_time_anim = {}, device_dress_anim = "dress", device_remove_anim = "remove",
                device_idle_anim = "idle";
    std::string snd_idle = {};
    u32 hud_device_id = 0;
    bool dress_by_event = false;
    std::string event_dress = {};
};
void write_device_part(u_archive& out, const device_part_record& record);

// The view model's block: the hud item's pose and speeds, then
// "camera_track_idle", "camera_track_dress", "camera_track_remove".
struct device_view_record {
    std::string camera_track_idle = {}, camera_track_dress = {}, camera_track_remove = {};
    float hud_anim_speed = 1;
};
void write_device_view(u_archive& out, const device_view_record& record);

struct device_record {
    u16 version = 1;
    std::string caption = "device";
    item_part_fields item = {.slot = 4, .priority = 1, .slot_max_num = 1, .using_action = "take"};
    std::string hud_model = {};
    hud_time_motions time_motions = {};
    bool disable_hud_anim = false;
    ui_entity_record ui = {.id = 70, .description = "device_desc", .long_description = "device_long_desc"};
    device_part_record device = {};
    device_view_record view = {};
};
// The record after the "version": the four parts of the device's record.
void write_device_params(u_archive& out, const device_record& record);
// The whole static-data record: the "version", the device's part, the
// view model's block.
bytes device_static_data(const device_record& record, bool tagged);

// The device's level data after the item's: "silent_mode".
void write_device_level_part(u_archive& out, bool silent_mode);

// Damaged forms of a record, for the reader's tests and fuzz seeds: the
// record cut at each of these places.
enum class device_damage : u8 {
    // In the middle of the device's own keys (after "snd_remove").
    cut_in_device_part,
    // Before the view model's camera tracks.
    cut_before_tracks,
    // One byte short of the end.
    last_byte_missing,
};
bytes damaged_device_static_data(const device_record& record, device_damage damage);

// ---- the gas mask ("GASMASK"): the device's record, the mask's keys and
// its condition stages, then the view model's block with its three keys.

struct gasmask_stage_record {
    float threshold = 1;
    std::string texture_dif = {}, texture_dis = {}, crash_bone = {}, gh_hud_particles = {}, gh_particles = {},
                gh_sound = {};
};

struct gasmask_record {
    device_record device = {.caption = "gasmask", .ui = {.id = 71, .description = "gasmask_desc"}};
    std::string take_off_anim = "take_off", change_filter_anim = {};
    float after_take_off_time = 0;
    std::string filter_id = {};
    u32 replace_interval = 500;
    std::string indoor = {}, indoor_dist = {}, outdoor = {}, outdoor_dist = {};
    std::string event_enable_crash = {}, event_disable_crash = {};
    float mid_usage_time = 30, mid_usage_value = 0.5f, critical_usage_time = 10, critical_usage_value = 1;
    float mp_hit = 1, mp_hit_apply_speed = 1, single_hit_apply_speed = 2;
    std::string particles_bone = {};
    u16 max_filter_time = 60;
    std::string snd_lowfilter = {}, snd_lowfilter_surv = {};
    std::vector<gasmask_stage_record> stages = {};
    // The view model's three keys after the device view's.
    std::string camera_track_take_off = {}, snd_take_off = {}, camera_gasmask_blink = {};
    // Written as the stage count in place of the stages' number (0: the
    // real count); the records written stay `stages`.
    u32 claimed_stage_count = 0;
};
bytes gasmask_static_data(const gasmask_record& record, bool tagged);
// The filter stock's record ("FILTER"): the device's record, then
// "spent_threshold", then the device view model's block; its level data
// after the device's: "timer" (the stock in seconds).
struct filter_record {
    device_record device = {.caption = "filter",
                            .item = {.slot = 8, .slot_max_num = 600},
                            .ui = {.id = 72, .description = "filter_desc"}};
    float spent_threshold = 0;
};
bytes filter_static_data(const filter_record& record, bool tagged);
void write_filter_level_part(u_archive& out, float stock_seconds);

// The mask's level data after the device's; `current_filter` the entity id
// of the filter stock it was loaded from (0xFFFF: none).
void write_gasmask_level_part(u_archive& out, float current_time, float total_time, float hit_force,
                              u16 current_filter = 0xFFFF);

// ---- the charger ("CHARGER"): the device's record, the charger's keys,
// then the view model's block with its four tracks and four motions.
struct charger_record {
    device_record device = {.caption = "charger",
                            .item = {.slot = 12, .priority = 1, .slot_max_num = 1, .using_action = "take"},
                            .ui = {.id = 72, .description = "charger_desc"}};
    std::string seq_idle = "idle", anim_walk = {}, anim_run = {}, anim_sprint = {}, anim_pumping = "pump",
                event_pumping = {};
    float charge_step_ex = 1;
    float voltage = 1;
    std::string anim_idle_long_prefix = {};
    float time_before_long_idle = 10;
    float low_battery_border = 0.2f;
    std::string camera_track_pump_fast = {}, camera_track_time_in = {}, camera_track_time_out = {},
                camera_track_time_idle = {};
    std::string anim_pump_fast = {}, anim_time_in = {}, anim_time_out = {}, anim_time_idle = {};
};
bytes charger_static_data(const charger_record& record, bool tagged);

// ---- the night vision ("NIGHTVISION"): the device's record, the night
// vision's keys, then the device view model's block.
struct nightvision_record {
    device_record device = {.caption = "nightvision",
                            .item = {.slot = 5, .priority = 1, .slot_max_num = 1, .using_action = "take"},
                            .ui = {.id = 73, .description = "nightvision_desc"}};
    float threshold_warning = 0.2f, threshold_off = 0.05f;
    std::string snd_lowbat = {};
    float power_consumption = 0.01f;
    float light_brightness = 1, light_cone = 1.2f, light_range = 20;
    std::string light_texture = {};
    u8 light_scurve = 0;
    bool light_shadowed = false;
    float light_offset[3] = {0, 0, 0};
    std::string device_dress_lh = {}, device_remove_lh = {}, switch_to_on = "switch_off", switch_to_off = "switch_on";
    std::string camera_track_idle = {}, camera_track_fade_in = {}, camera_track_fade_out = {},
                camera_track_fade_out_quick = {};
    std::string particle_idle = {};
    std::string event_activate = "nv_off", event_deactivate = "nv_on", event_hud_drop = {};
};
bytes nightvision_static_data(const nightvision_record& record, bool tagged);

// ---- the medkit ("MEDKIT"): the device's record, the medkit's keys, then
// the device view model's block and "bone_ampule_prefix".
struct medkit_record {
    device_record device = {.caption = "medkit",
                            .item = {.slot = 7, .priority = 1, .slot_max_num = 1, .using_action = "take"},
                            .ui = {.id = 74, .description = "medkit_desc"}};
    float regeneration_boost_time = 10, regeneration_boost_factor = 1;
    u32 cost = 100;
    std::string event_heal = "heal";
    // The injection motions' base name: the set is the name and the name
    // followed by 0 to 7 that the view model has.
    std::string anim = "inject";
    std::string bone_ampule_prefix = "ampule";
};
bytes medkit_static_data(const medkit_record& record, bool tagged);
// ---- the lighter ("LIGHTER", slot 19) with its wick, and the shield
// ("SHIELD", slot 21): the device's record, their keys, then the device
// view model's block (the lighter's: the wick's fourteen fields and its
// "device_no_hud" after it).
struct wick_record {
    std::string wick_bone = "wick", wick_particles = {}, wick_color_anim = {};
    float wick_light_radius = 3;
    u8 wick_light_scurve = 32;
    float wick_near_plane = 0.05f, wick_light_brightness = 1;
    float wick_light_color[4] = {1, 0.6f, 0.3f, 1};
    float wick_light_offset[3] = {0, 0.1f, 0};
    float wick_dev_way_angle = 0.5f, wick_dev_move_angle = 0.6f, wick_dev_max_move = 2;
    std::string smoke_particles = {}, smoke_modif = {};
};
void write_wick(u_archive& out, const wick_record& record);
struct lighter_record {
    device_record device = {.caption = "lighter",
                            .item = {.slot = 19, .priority = 1, .slot_max_num = 1, .using_action = "take"},
                            .ui = {.id = 75, .description = "lighter_desc"}};
    std::string device_no_hud = {}, start_wick = "start_wick", stop_wick = "stop_wick", no_hud_idle = "no_hud_idle";
    std::string snd_on = {}, snd_off = {};
    wick_record wick = {};
    std::string view_no_hud = {};
};
bytes lighter_static_data(const lighter_record& record, bool tagged);
struct shield_record {
    device_record device = {.caption = "shield",
                            .item = {.slot = 21, .priority = 1, .slot_max_num = 1, .using_action = "take"},
                            .ui = {.id = 76, .description = "shield_desc"}};
    std::string device_no_hud = {};
};
bytes shield_static_data(const shield_record& record, bool tagged);

// ---- the player's map ("PLAYER_MAP", slot 6): the item's part, the hud
// container's part (no screen part: the map is no device), the 29 motion
// sets by base name (player_map::motion_names' order), the 12 sounds, the
// tag names, "milestone_change_trk", "map_texture"; then the view model's
// block: the hud item's pose and speeds, the wick's fields, the five text
// sizes. Motions left empty are skipped by the map.
struct player_map_record {
    u16 version = 1;
    std::string caption = "player_map";
    item_part_fields item = {.slot = 6, .priority = 1, .slot_max_num = 1, .using_action = "take"};
    std::string hud_model = {};
    hud_time_motions time_motions = {};
    bool disable_hud_anim = false;
    std::vector<std::string> motions = std::vector<std::string>(29);
    std::vector<std::string> sounds = std::vector<std::string>(12);
    std::string start_wick = "start_wick", stop_wick = "stop_wick", milestone_change_trk = {}, map_texture = {};
    device_view_record view = {};
    wick_record wick = {};
    u8 header_font_size = 28, header_offset = 12, task_font_size = 22, task_offset = 6, line_spacing = 2;
};
// The 29 motion keys and the 12 sound keys in record order.
extern const char* const player_map_motion_keys[29];
extern const char* const player_map_sound_keys[12];
bytes player_map_static_data(const player_map_record& record, bool tagged);

// The medkit's level data after the device's: "ampulas_num".
void write_medkit_level_part(u_archive& out, u32 ampoules);

} // namespace vfx
