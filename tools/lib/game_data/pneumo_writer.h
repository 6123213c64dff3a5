#pragma once
// The pneumatic weapons' parts of a firearm record: the 25 pneumatic keys
// after the firearm part (pneumo_fields) and the four pump camera tracks
// after the view model's firearm part (pneumo_hud_fields); a pneumatic
// rifle's level data ("pressure", then "ad_tank" and "ad_tank_2") and the
// pneumatic part of saved-game data ("_pressure").
//
//   firearm_static_record("WEAPON_TIHAR", weapon, {.pneumo = {.pressure_max = 3}})
//
// Tools code: plain values in, bytes out.

#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"
#include "models/model_writer.h"

namespace vfx {

struct pneumo_fields {
    std::string event_pumpout_ready = "pumpout_ready";
    // The motions of states 67 (in), 70 (out), 69 (a stroke) and 68 (idle).
    std::string anim_pump_in = "pump_in", anim_pump_out = "pump_out", anim_pumping = "pumping",
                anim_pump_idle = "pump_idle";
    u32 snd_pump_ai_type = 0;
    float snd_ssss_max_volume = 1;
    // Sound entries 19 to 28, "snd_pump_in_prefix" .. "snd_nopressure_prefix".
    std::string sounds[10] = {};
    float pressure_minimal = 0.2f, pressure_low = 1, pressure_normal = 2, pressure_max = 3;
    float pressure_shot_drop = 0.25f, pressure_overpump_drop = 0.5f, pressure_overpump_boost = 1.5f,
          pressure_pump_raise = 2;
    u32 pump_delay = 200;
};
void write_pneumo_part(u_archive& out, const pneumo_fields& fields);

struct pneumo_hud_fields {
    std::string pump_in_track = {}, pump_idle_track = {}, pumping_track = {}, pump_out_track = {};
};
void write_pneumo_hud_part(u_archive& out, const pneumo_hud_fields& fields);

// The rotary gun's part after the pneumatic part, and its view model's
// after the pump tracks ("WEAPON_GATLING", "WEAPON_FLAMETHROWER").
struct gatling_barrel_fields {
    std::string anim = {};
    float rpm = 0;
};
struct gatling_fields {
    std::string event_fire = "fire_tag";
    float rpm_fire = 800, acceleration = 1, deceleration = 2;
    std::string snd_turn = {};
    bool allow_turn_change = false, allow_turn_crouch = false, allow_turn_sprint = false, allow_turn_jump = false;
    float speed_turn = 0.4f, snd_turn_volume = 0.5f;
    std::string anim_turn = {};
    float pressure_rotation_drop = 0.1f, spin_sens = 0.5f, track_barrel_spin_modifier = 0.2f,
          track_barrel_spin_max = 1;
    std::string bone_part_barrel = {};
    std::vector<gatling_barrel_fields> barrels = {};
    // The view model's.
    std::string track_barrel_spin = {};
    u32 track_barrel_spin_count = 0, track_barrel_spin_adjust_time = 500;
    std::string anim_lenta_attack = {};
};
void write_gatling_part(u_archive& out, const gatling_fields& fields);
void write_gatling_hud_part(u_archive& out, const gatling_fields& fields);
bool gatling_class(const std::string& class_name);

// The charge gun's part after the pneumatic part ("melee_ammo_class" a
// name up to version 26, the key after, then its cartridge section), and
// its view model's after the pump tracks.
struct hellbreath_fields {
    std::string event_fatality = "fatality";
    float fatality_distance = 2, fatality_pressure_drop = 0.5f;
    std::string anim_fatality = {};
    std::string snd_fatality = {};
    u32 snd_fatality_ai_type = 0;
    u32 melee_ammo_class = 0;
    std::string melee_ammo_class_name = {};
    float shot_overdrop = 1.5f, after_shot_increase = 1, min_pover_coeff = 0.25f;
    std::string snd_charging = {};
    std::string fatality_particles = {}, camera_track_fatality = {};
};
// `cartridge` writes the melee cartridge's section.
void write_hellbreath_part(u_archive& out, const hellbreath_fields& fields, u16 version,
                           const std::function<void(u_archive&)>& cartridge);
void write_hellbreath_hud_part(u_archive& out, const hellbreath_fields& fields);

// The crossbow's part after the pneumatic part ("WEAPON_HELSING").
struct helsing_fields {
    std::string event_fire_arrow = "fire_arrow";
    float over_pump_koef = 1;
    std::string anim_reload_out = {}, anim_clip_prefix = {}, anim_oboyma_idle_prefix = {};
};
void write_helsing_part(u_archive& out, const helsing_fields& fields);

// The flamethrower's part after the rotary gun's ("flame_sdata_key" and
// "anim_mainspring_up" come from the firearm's fields), and its view
// model's after the rotary gun's view-model part.
struct flamethrower_burn_fields {
    std::string particles = {};
    float rpm = 0;
};
struct flamethrower_light_fields {
    std::string color_anim = {};
    float radius = 2, brightness = 1;
    float color[4] = {1, 0.5f, 0.1f, 1};
};
struct flamethrower_fields {
    std::string event_down = "gauge_down", event_full_up = "gauge_full_up", event_blend_down = "gauge_blend_down";
    std::string burner_particles = {}, snd_burner = {};
    std::vector<flamethrower_burn_fields> burn_particles = {};
    // The view model's.
    std::string bone_burner = {};
    flamethrower_light_fields burner_light = {}, flame_light = {};
};
void write_flamethrower_part(u_archive& out, const flamethrower_fields& fields, u32 flame_sdata_key,
                             const std::string& anim_mainspring_up);
void write_flamethrower_hud_part(u_archive& out, const flamethrower_fields& fields);

// Whether records of `class_name` carry the pneumatic parts.
bool pneumatic_class(const std::string& class_name);

// A pneumatic rifle's level data after the magazine weapon's.
struct tihar_level_fields {
    float pressure = 0;
    bool tank = false, tank_2 = false;
};
void write_tihar_level_part(u_archive& out, const tihar_level_fields& fields);

// ---- the demo level's pneumatic weapons ----
// "demo_tihar" ("WEAPON_TIHAR", id demo_tihar_id) lies over-pumped (level
// "pressure" demo_tihar_pressure above its "pressure_normal" 2);
// "demo_flamethrower" ("WEAPON_FLAMETHROWER", demo_flamethrower_id) with
// its flame table; "demo_helsing" ("WEAPON_HELSING", demo_helsing_id) and
// a stack of demo_arrow_count arrows "demo_arrows" ("HELSING_ARROW",
// demo_arrows_id). The demo weapon's models; the records go into the
// configuration file. Static-data id 0, but the crossbow's and its
// arrows' own keys: the carried arrows are found by the key the
// crossbow's "ammo_class" names, which no other carried kind may share.
inline constexpr u16 demo_tihar_id = 710, demo_flamethrower_id = 711, demo_helsing_id = 712, demo_arrows_id = 713;
inline constexpr u32 demo_arrow_static_id = 725, demo_helsing_static_id = 726;
inline constexpr float demo_tihar_pressure = 2.75f;
inline constexpr u16 demo_arrow_count = 8;
std::vector<entity_fields> demo_pneumatic_entities();
void add_demo_pneumatic_static_data(chunk_file& config);
// The demo arrows' model "demo_arrow": the weapon skeleton with "fire" and
// "shell", its shaft 0.7 m long lying behind the origin along -z, so that
// an arrow put into a wall up to its point shows its shaft.
inline constexpr const char* demo_arrow_model = "demo_arrow";
inline constexpr float demo_arrow_length = 0.7f;
bool write_demo_arrow(const std::filesystem::path& tree);
// Its mesh "demo_arrow_lod0.mesh": the shaft, 7 cm thick about the origin.
render_model_file demo_arrow_mesh();

} // namespace vfx
