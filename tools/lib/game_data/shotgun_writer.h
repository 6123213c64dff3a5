#pragma once
// The records of the double-barrelled shotgun ("WEAPON_DUPLET"), the drum
// shotgun ("WEAPON_UBOYNICHEG") and the dynamite launcher
// ("WEAPON_MEDVED"): each class's part after the firearm part (the
// launcher block first for the medved) and its view model's after the
// firearm view part; their level data after the magazine weapon's.
//
//   firearm_static_record("WEAPON_DUPLET", weapon, {.mag_size = 2, .duplet = {}})
//
// Tools code: plain values in, bytes out.

#include <filesystem>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"

namespace vfx {

struct duplet_fields {
    std::string event_reload_shell_left = "event_reload_shell_left",
                event_reload_shell_right = "event_reload_shell_right",
                event_reload_shell_dbl = "event_reload_shell_dbl", event_appear_shell_right = {},
                event_attack_boy_left = "event_attack_boy_left", event_attack_boy_right = "event_attack_boy_right",
                event_attack_boy_dbl = "event_attack_boy_dbl", event_boy_reload = "event_boy_reload";
    std::string anim_reload_left = {}, anim_reload_right = {}, anim_reload_end = {}, anim_reload_double = {},
                anim_doubletap = {}, anim_doubletap_wick = {};
    std::string snd_reload_left_prefix = {}, snd_reload_right_prefix = {}, snd_reload_end_prefix = {},
                snd_doubletap_prefix = {}, snd_dbl_shoot_echo_prefix = {};
    // The section "doubletap_particles": flame, hud flame, smoke, hud smoke, shot.
    std::string doubletap_flame = {}, doubletap_flame_hud = {}, doubletap_smoke = {}, doubletap_smoke_hud = {},
                doubletap_shot = {};
    // The view model's part.
    std::string bone_part_patron_left = {}, bone_part_patron_right = {}, bone_part_boy_left = {},
                bone_part_boy_right = {};
    std::string anim_draw = {}, anim_idle = {}, anim_idle_patron = {}, anim_attack_boy_left = {},
                anim_attack_boy_right = {}, anim_attack_boy_dbl = {}, anim_boy_idle_left = {},
                anim_boy_idle_right = {};
    std::string camera_track_attack[3] = {}, camera_track_reload[4] = {};
    std::string particles_smoke = {};
    std::string patron_bones[4] = {}, shell_bones[4] = {};
};
void write_duplet_part(u_archive& out, const duplet_fields& fields);
void write_duplet_hud_part(u_archive& out, const duplet_fields& fields);
// "ad_grip_base" and "ad_grip" (bits 26 and 27 of `attaches`).
void write_duplet_level_part(u_archive& out, u64 attaches);

struct uboynicheg_fields {
    std::string anim_reload_left_in = {}, anim_reload_right_in = {}, anim_reload_right_to_left = {},
                anim_reload_left_out = {}, anim_reload_right_out = {}, anim_reload_fast = {}, anim_shoot_empty = {};
    std::string anim_reload_shell = {};
    std::string event_reload_shell = "event_reload_shell", event_rotate_baraban = "event_rotate_baraban";
    std::string bone_patron_shoot = {}, bone_patron_reload = {};
    std::string bone_part_baraban = {}, bone_part_patron_shoot = {}, bone_part_mehanism = {};
    std::string anim_mehanism_shoot = {};
    std::string anim_baraban_shoot_prefix = {}, anim_patron_shoot_prefix = {}, anim_oboyma_idle_prefix = {};
    // The view model's part.
    std::string bone_part_patron_reload = {}, hud_anim_reload_shell = {}, hud_anim_shoot_empty = {};
};
void write_uboynicheg_part(u_archive& out, const uboynicheg_fields& fields);
void write_uboynicheg_hud_part(u_archive& out, const uboynicheg_fields& fields);

struct medved_fields {
    // Empty: the charge leaves in the trigger.
    std::string event_fire_dynamite = {};
    std::string anim_reload_dynamite = {}, anim_reload_out = {}, anim_holster_reload = {};
    std::string anim_clip_prefix = {}, bone_dulo_prefix = {}, anim_oboyma_idle_prefix = {};
    std::string reload_dynamite_track = {}, reload_out_track = {};
};
void write_medved_part(u_archive& out, const medved_fields& fields);
void write_medved_hud_part(u_archive& out, const medved_fields& fields);

// The demo level's double-barrelled shotgun "demo_duplet" (with "ad_grip")
// and drum shotgun "demo_uboynicheg", their records of static-data id 0
// (the world model of the demo weapon, the view model below, the demo's
// shells "demo_shells" by their key); the dynamite launcher is
// the demo's "demo_medved", placed with its fuse line.
inline constexpr u16 demo_duplet_id = 840, demo_uboynicheg_id = 841;
inline constexpr u32 demo_duplet_magazine = 2, demo_uboynicheg_magazine = 6;
std::vector<entity_fields> demo_shotgun_entities();
void add_demo_shotgun_static_data(chunk_file& config);

// The demo shotguns' view model "demo_shotgun_hud": the demo view model's
// locators and the barrels' cartridge locators (moving "patron_*", seated
// "shell_*", lower "_d" and upper "_u"), the bone parts "boy_left",
// "boy_right", "patron_left" and "patron_right" over every bone, and its
// motions in its own folder, each a still root of demo_shotgun_frames
// frames with its tags at the middle: the demo's state motions, the
// hammers' "boy_left", "boy_right" and "boy_dbl" (the shots' tags), the
// breech's "reload_open", "reload_left", "reload_right", "reload_dbl"
// (the loads' tags) and "reload_end", and the drum's "drum_right_in",
// "drum_left_in", "drum_right_to_left", "drum_left_out",
// "drum_right_out", "drum_fast", "drum_dry" and "drum_shell0" ...
// "drum_shell5" (each with "event_reload_shell").
inline constexpr const char* demo_shotgun_view_model = "demo_shotgun_hud";
inline constexpr u32 demo_shotgun_frames = 6;
// The smoke name of the demo duplet's opened barrels.
inline constexpr const char* demo_duplet_smoke = "demo\\duplet_smoke";
bool write_demo_shotgun_view_model(const std::filesystem::path& tree);
// The demo records' parts naming those motions, bones and parts.
duplet_fields demo_duplet_fields();
uboynicheg_fields demo_uboynicheg_fields();

} // namespace vfx
