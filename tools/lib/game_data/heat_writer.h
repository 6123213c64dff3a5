#pragma once
// The records of the overheating rifle ("WEAPON_UBLUDOK", "WEAPON_TUMAK":
// the 5.45 rifle's part, then ubludok_fields; its view model
// part after the firearm view part) and of the revolver ("WEAPON_REVOLVER":
// revolver_fields after the firearm part, "anim_reload" after the view
// part); the overheating rifle's level data after the rifle's
// ("temperature", "temperature_old", "ad_radiator").
//
//   firearm_static_record("WEAPON_UBLUDOK", weapon, {.ubludok = {.max_heating = 100}})
//
// Tools code: plain values in, bytes out.

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"

namespace vfx {

struct ubludok_fields {
    float min_heating = 20, max_heating = 100, heating_speed = 40, cooling_speed = 10;
    std::string anim_oblom = {}, anim_quick_reload = {};
    u32 snd_oblom_ai_type = 0;
    std::string snd_oblom_prefix = {}, snd_oblom_crack_prefix = {}, snd_steam_prefix = {};
    float snd_steam_max_volume = 1;
    // View-model part and motions (empty: none).
    std::string bone_part_mech = {};
    std::string anim_mech_up = {}, anim_mech_down = {}, anim_empty = {}, anim_mech_oblom = {},
                anim_quick_reload_motion = {}, anim_mech_reload = {};
    std::string steam_particles = {}, anim_reload_special = {}, anim_oboyma_reload_prefix = {};
    // The view model's part.
    std::string oblom_camera_track = {}, reload_quick_camera_track = {}, bone_klapan = {};
};

struct revolver_fields {
    std::string event_fire = "event_fire";
    std::string anim_blank_fire = {};
    std::string bone_part_boyek = {};
    std::string anim_idle_boyek = {}, anim_attack_boyek = {};
    std::string bone_patron_prefix = {}, bone_gilza_prefix = {};
    float npc_fire_delay = 0.5f;
    std::string anim_oboyma_idle_prefix = {};
    // The view model's "anim_reload".
    std::string anim_reload = {};
};

// The abzac's part ("WEAPON_ABZAC") after the firearm part, its view
// model's "ugly_out_track" after the firearm view part; its level data
// end with "ad_compens" and "ad_autofire" (bits 18 and 14 of `attaches`).
struct abzac_fields {
    std::string shot_attack_meh = {};
    bool one_shot_mode = false, allow_alt_change = false, allow_alt_crouch = false, allow_alt_sprint = false,
         allow_alt_jump = false;
    u8 ugly_fire_count = 3;
    // 60 / (60 / 600) is 600 again in single precision.
    float ugly_rpm = 600;
    std::string ugly_fire_sound_prefix = {};
    std::string ugly_shot_particles = {};
    std::string anim_return_to_normal = {};
    std::string ugly_out_track = {};
};
void write_abzac_part(u_archive& out, const abzac_fields& fields);
void write_abzac_hud_part(u_archive& out, const abzac_fields& fields);

// The overheating rifle's class names.
bool ubludok_class(const std::string& class_name);
void write_ubludok_part(u_archive& out, const ubludok_fields& fields);
void write_ubludok_hud_part(u_archive& out, const ubludok_fields& fields);
void write_ubludok_level_part(u_archive& out, float temperature, float temperature_old, bool radiator);
void write_revolver_part(u_archive& out, const revolver_fields& fields);
void write_revolver_hud_part(u_archive& out, const revolver_fields& fields);

// The demo level's overheating rifle "demo_ubludok" (placed warm, at
// demo_ubludok_temperature) and revolver "demo_revolver", their records of
// static-data id 0 (the demo weapon's models; the rifle's jam motion the
// view model's "aim_in"; no particle system, so its emitters stay empty).
inline constexpr u16 demo_ubludok_id = 800, demo_revolver_id = 801;
inline constexpr float demo_ubludok_temperature = 50;
std::vector<entity_fields> demo_heat_entities();
void add_demo_heat_static_data(chunk_file& config);

} // namespace vfx
