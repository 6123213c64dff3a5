// The overheating rifle's and the revolver's record parts (heat_writer.h).

#include "game_data/heat_writer.h"

#include "core/archive/u_archive.h"

namespace vfx {

namespace {

void w_heat_text(u_archive& out, const char* key, const std::string& value, const char* type = "stringz")
{
    out.w_str(0, key, type, str_shared(value.c_str()));
}

} // namespace

bool ubludok_class(const std::string& class_name)
{
    return class_name == "WEAPON_UBLUDOK" || class_name == "WEAPON_TUMAK";
}

void write_ubludok_part(u_archive& out, const ubludok_fields& fields)
{
    out.w_fp32(0, "min_heating", "fp32", fields.min_heating);
    out.w_fp32(0, "max_heating", "fp32", fields.max_heating);
    out.w_fp32(0, "heating_speed", "fp32", fields.heating_speed);
    out.w_fp32(0, "cooling_speed", "fp32", fields.cooling_speed);
    w_heat_text(out, "anim_oblom", fields.anim_oblom);
    w_heat_text(out, "anim_quick_reload", fields.anim_quick_reload);
    out.w_u32(0, "snd_oblom_ai_type", "u32", fields.snd_oblom_ai_type);
    w_heat_text(out, "snd_oblom_prefix", fields.snd_oblom_prefix, "sound");
    w_heat_text(out, "snd_oblom_crack_prefix", fields.snd_oblom_crack_prefix, "sound");
    w_heat_text(out, "snd_steam_prefix", fields.snd_steam_prefix, "sound");
    out.w_fp32(0, "snd_steam_max_volume", "fp32", fields.snd_steam_max_volume);
    w_heat_text(out, "bone_part_mech", fields.bone_part_mech, "part_id");
    w_heat_text(out, "anim_mech_up", fields.anim_mech_up, "animation_str");
    w_heat_text(out, "anim_mech_down", fields.anim_mech_down, "animation_str");
    w_heat_text(out, "anim_empty", fields.anim_empty, "animation_str");
    w_heat_text(out, "anim_mech_oblom", fields.anim_mech_oblom, "animation_str");
    w_heat_text(out, "anim_quick_reload", fields.anim_quick_reload_motion, "animation_str");
    w_heat_text(out, "anim_mech_reload", fields.anim_mech_reload, "animation_str");
    w_heat_text(out, "steam_particles", fields.steam_particles);
    w_heat_text(out, "anim_reload_special", fields.anim_reload_special);
    w_heat_text(out, "anim_oboyma_reload_prefix", fields.anim_oboyma_reload_prefix);
}

void write_ubludok_hud_part(u_archive& out, const ubludok_fields& fields)
{
    w_heat_text(out, "oblom_camera_track", fields.oblom_camera_track, "camera_track, str_shared");
    w_heat_text(out, "reload_quick_camera_track", fields.reload_quick_camera_track, "camera_track, str_shared");
    w_heat_text(out, "bone_klapan", fields.bone_klapan, "locator_id");
}

void write_ubludok_level_part(u_archive& out, float temperature, float temperature_old, bool radiator)
{
    out.w_fp32(0, "temperature", "fp32", temperature);
    out.w_fp32(0, "temperature_old", "fp32", temperature_old);
    out.w_bool(0, "ad_radiator", "bool", radiator);
}

void write_revolver_part(u_archive& out, const revolver_fields& fields)
{
    w_heat_text(out, "event_fire", fields.event_fire);
    w_heat_text(out, "anim_blank_fire", fields.anim_blank_fire);
    w_heat_text(out, "bone_part_boyek", fields.bone_part_boyek, "part_id");
    w_heat_text(out, "anim_idle_boyek", fields.anim_idle_boyek, "animation_str");
    w_heat_text(out, "anim_attack_boyek", fields.anim_attack_boyek, "animation_str");
    w_heat_text(out, "bone_patron_prefix", fields.bone_patron_prefix);
    w_heat_text(out, "bone_gilza_prefix", fields.bone_gilza_prefix);
    out.w_fp32(0, "npc_fire_delay", "fp32", fields.npc_fire_delay);
    w_heat_text(out, "anim_oboyma_idle_prefix", fields.anim_oboyma_idle_prefix);
}

void write_revolver_hud_part(u_archive& out, const revolver_fields& fields)
{
    w_heat_text(out, "anim_reload", fields.anim_reload, "animation_str");
}

} // namespace vfx
