// The overheating rifle's and the revolver's record parts (heat_writer.h).

#include "game_data/heat_writer.h"

#include "core/archive/u_archive.h"
#include "formats/static_data_writer.h"
#include "game_data/weapon_data_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// Writes one text field. Callers that pass no `type` get "stringz"; the others name a narrower
// type such as "sound" or "part_id", though the C++ value is a plain string either way. An empty
// value is not skipped: the field is still written, so the number and order of fields don't depend
// on the content.
void w_heat_text(u_archive& out, const char* key, const std::string& value, const char* type = "stringz")
{
    out.w_str(0, key, type, str_shared(value.c_str()));
}

} // namespace

// The match is exact and case-sensitive. Three class names share the one heat part; every other
// name, the empty one included, gives false.
bool ubludok_class(const std::string& class_name)
{
    return class_name == "WEAPON_UBLUDOK" || class_name == "WEAPON_TUMAK" || class_name == "WEAPON_AK74";
}

// The order of the calls is the order of the fields in the record, so a new or moved line here
// changes the layout. The camera tracks and "bone_klapan" come from the same `fields` but go out
// through write_ubludok_hud_part.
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
    // The key "anim_quick_reload" occurs twice in this part. The earlier one is a "stringz" from
    // `anim_quick_reload`; this one is an "animation_str" from `anim_quick_reload_motion`. The two
    // sources are separate fields and must not be merged or swapped.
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

// Takes plain values instead of `ubludok_fields`, since these are an entity's current state and
// not part of its static record.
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

// The reload motion is written here and not in write_revolver_part, so a change to `anim_reload`
// affects this block only.
void write_revolver_hud_part(u_archive& out, const revolver_fields& fields)
{
    w_heat_text(out, "anim_reload", fields.anim_reload, "animation_str");
}

void write_abzac_part(u_archive& out, const abzac_fields& fields)
{
    w_heat_text(out, "shot_attack_meh", fields.shot_attack_meh);
    out.w_bool(0, "one_shot_mode", "bool", fields.one_shot_mode);
    out.w_bool(0, "allow_alt_change", "bool", fields.allow_alt_change);
    out.w_bool(0, "allow_alt_crouch", "bool", fields.allow_alt_crouch);
    out.w_bool(0, "allow_alt_sprint", "bool", fields.allow_alt_sprint);
    out.w_bool(0, "allow_alt_jump", "bool", fields.allow_alt_jump);
    out.w_u8(0, "ugly_fire_count", "u8", fields.ugly_fire_count);
    out.w_fp32(0, "ugly_rpm", "fp32", fields.ugly_rpm);
    w_heat_text(out, "ugly_fire_sound_prefix", fields.ugly_fire_sound_prefix, "sound");
    // The particle keys go to `*section`, not to `out`. The section object lives until the closing
    // brace, so it is gone before "anim_return_to_normal" is written to `out`. If it tests false,
    // all five particle keys are left out and writing goes on after the block.
    if (auto section = out.do_w_section(0, "ugly_particles", "section")) {
        // These four keys are written with empty text whatever `fields` holds; only
        // "shot_particles" below takes a value from the caller.
        for (const char* key : {"flame_particles_hud", "flame_particles", "smoke_particles_hud", "smoke_particles"})
            w_heat_text(*section, key, "", "particles, str_shared");
        w_heat_text(*section, "shot_particles", fields.ugly_shot_particles, "particles, str_shared");
    }
    w_heat_text(out, "anim_return_to_normal", fields.anim_return_to_normal);
}

void write_abzac_hud_part(u_archive& out, const abzac_fields& fields)
{
    w_heat_text(out, "ugly_out_track", fields.ugly_out_track, "camera_track, str_shared");
}

// The two weapons lie one unit apart on the third axis (-3 and -4). The first starts with equal
// current and old temperatures; the revolver passes no level fields and keeps their defaults.
std::vector<entity_fields> demo_heat_entities()
{
    const float ubludok_at[3] = {-5.5f, 0, -3}, revolver_at[3] = {-5.5f, 0, -4};
    return {firearm_entity(demo_ubludok_id, "demo_ubludok", "WEAPON_UBLUDOK", ubludok_at, 0,
                           {.temperature = demo_ubludok_temperature, .temperature_old = demo_ubludok_temperature}),
            firearm_entity(demo_revolver_id, "demo_revolver", "WEAPON_REVOLVER", revolver_at, 0)};
}

// One `weapon` and one `firearm` serve both records, so the order of the assignments matters:
// whatever is set before the first chunk carries over into the second unless overwritten. The
// revolver thus keeps version 30, the cartridge and `anim_oblom`, while its magazine size goes
// from 30 to 6.
void add_demo_heat_static_data(chunk_file& config)
{
    weapon_record_fields weapon = demo_weapon_record();
    weapon.version = 30;
    firearm_fields firearm = {.cartridge = demo_ammo_record().cartridge, .mag_size = 30};
    firearm.ubludok.anim_oblom = "aim_in";
    weapon.caption = "demo_ubludok";
    const u32 ubludok = class_id_of("WEAPON_UBLUDOK");
    config.chunk(static_data_chunk_id(ubludok, ubludok, 0), firearm_static_record("WEAPON_UBLUDOK", weapon, firearm));
    firearm.mag_size = 6;
    weapon.caption = "demo_revolver";
    // What the demo's deal stall gives for it in trade.
    weapon.cost = demo_revolver_trade_in;
    const u32 revolver = class_id_of("WEAPON_REVOLVER");
    config.chunk(static_data_chunk_id(revolver, revolver, 0), firearm_static_record("WEAPON_REVOLVER", weapon, firearm));
}

} // namespace vfx
