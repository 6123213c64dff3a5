/*
 * Builds a machete's static record by writing typed, named values to an archive in one fixed
 * sequence. The record function stamps the version, then runs the weapon part, the machete part
 * and the view model part on the same archive. The key tables and the arrays in the fields struct
 * are paired by index alone, so their orders must agree.
 */
#include "game_data/macheta_writer.h"

#include "core/archive/u_archive.h"

namespace vfx {

namespace {

constexpr const char* motion_keys[] = {
    "anim_idle",       "anim_idle_jump",  "anim_draw",       "anim_holster",    "anim_attack_0_0",
    "anim_attack_0_1", "anim_attack_1_0", "anim_attack_1_1", "anim_attack_2_0", "anim_fast_attack",
    "anim_out_no",     "anim_out_yes",    "anim_attack_hand",
};
constexpr const char* track_keys[] = {
    "camera_track_attack_0_0",    "camera_track_attack_0_1",    "camera_track_attack_1_0",
    "camera_track_attack_1_1",    "camera_track_attack_2_0",    "camera_track_attack_hand_0",
    "camera_track_attack_hand_1", "camera_track_attack_hand_2",
};
constexpr const char* ammo_class_keys[] = {"knife_ammo_class", "melee_ammo_class", "fast_ammo_class"};

// The member array's size divided by its element's gives its length without an object: 13 strings
// against 13 keys here. This catches a missing key but not two swapped ones.
static_assert(std::size(motion_keys) == sizeof(macheta_fields::motions) / sizeof(std::string));
static_assert(std::size(track_keys) == sizeof(macheta_fields::tracks) / sizeof(std::string));
static_assert(std::size(ammo_class_keys) == sizeof(macheta_fields::blows) / sizeof(macheta_blow_fields));

// The type tag defaults to a plain string; sounds and camera tracks pass their own.
void w_string(u_archive& out, const char* key, const std::string& value, const char* type = "stringz")
{
    out.w_str(0, key, type, str_shared(value.c_str()));
}

} // namespace

void write_macheta_part(u_archive& out, const macheta_fields& fields, u16 version)
{
    w_string(out, "event_hit_melee", fields.event_hit_melee);
    w_string(out, "event_hit_alt", fields.event_hit_alt);
    w_string(out, "event_hit_fast", fields.event_hit_fast);
    w_string(out, "event_fast_start", fields.event_fast_start);
    out.w_u32(0, "snd_knife_ai_type", "u32", fields.snd_knife_ai_type);
    out.w_u32(0, "snd_melee_ai_type", "u32", fields.snd_melee_ai_type);
    w_string(out, "snd_attack_knife", fields.snd_attack_knife, "sound");
    w_string(out, "snd_attack_melee", fields.snd_attack_melee, "sound");
    for (size_t i = 0; i < std::size(motion_keys); ++i)
        w_string(out, motion_keys[i], fields.motions[i]);
    for (size_t i = 0; i < std::size(track_keys); ++i)
        w_string(out, track_keys[i], fields.tracks[i], "camera_track, str_shared");
    for (size_t i = 0; i < std::size(ammo_class_keys); ++i) {
        const macheta_blow_fields& blow = fields.blows[i];
        // Version 26 writes ammo_class_name as a string and version 27 writes ammo_class as a
        // number; the other field is ignored.
        if (version > 26)
            out.w_u32(0, ammo_class_keys[i], "u32", blow.ammo_class);
        else
            w_string(out, ammo_class_keys[i], blow.ammo_class_name);
        // The section reuses the key of the value just written and must follow it directly. If no
        // section is returned, the cartridge is skipped.
        if (auto section = out.do_w_section(0, ammo_class_keys[i], "section"))
            write_cartridge(*section, blow.cartridge);
    }
}

bytes macheta_static_record(const weapon_record_fields& weapon, const macheta_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", weapon.version);
        write_weapon_part(out, weapon);
        // The weapon's version goes in again so that the ammunition layout matches the number
        // stamped at the top.
        write_macheta_part(out, fields, weapon.version);
        write_weapon_hud_part(out, weapon);
    });
}

} // namespace vfx
