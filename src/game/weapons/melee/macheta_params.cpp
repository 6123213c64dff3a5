/*
 * Reads and writes the machete's record, with load() and save() walking the same keys in the same
 * order after the weapon's own part. The key tables in macheta_data drive the loops, so a table,
 * its enum and the record's arrays must change together. Cartridges are finished by load(): their
 * speed and material are set in code, whatever their sections hold.
 */
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "game/name_tables.h"
#include "game/weapons/magazined/weapon_magazined_params.h"
#include "game/weapons/melee/macheta.h"
#include "sound/sound_fields.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/game_material.h"

namespace {

constexpr const char* track_type = "camera_track, str_shared";

// A debugging switch of the machete that nothing reads yet.
s32 g_dbg_macheta = 0;
uconsole::cmd_integer s_dbg_macheta("dbg_macheta", uconsole::command::flag_enabled, &g_dbg_macheta, 0, 1);

} // namespace

u16 macheta_static_params::blow_material(macheta_data::blow kind)
{
    const str_shared& name = kind == macheta_data::blow_knife ? materials()->macheta : materials()->melee;
    return game_material::instance().find(name);
}

void macheta_static_params::load(u_archive& in, u16 version)
{
    // The weapon's part has to come first: it precedes these keys in the archive, and the motion
    // sets below are loaded against hud_model.
    weapon_static_params::load(in, version);
    event_hit_melee = in.r_str(0, "event_hit_melee");
    event_hit_alt = in.r_str(0, "event_hit_alt");
    event_hit_fast = in.r_str(0, "event_hit_fast");
    event_fast_start = in.r_str(0, "event_fast_start");
    snd_knife_ai_type = in.r_u32(0, "snd_knife_ai_type");
    snd_melee_ai_type = in.r_u32(0, "snd_melee_ai_type");
    sounds[macheta_data::knife_sound_slot] = r_sound(in, 0, "snd_attack_knife");
    sounds[macheta_data::melee_sound_slot] = r_sound(in, 0, "snd_attack_melee");
    for (u32 i = 0; i < macheta_data::motion_count; ++i)
        chud_item_container::load_motions(motions[i], in.r_str(0, macheta_data::motion_keys[i]), hud_model);
    for (u32 i = 0; i < macheta_data::track_count; ++i) {
        tracks[i] = archive_fields::r_reference(in, 0, macheta_data::track_keys[i], track_type);
        // A track may be left unnamed; play_track() skips it as well, so there is nothing to
        // precache.
        if (tracks[i].size())
            camera_manager::precache_track(tracks[i], false);
    }
    for (u32 kind = 0; kind < macheta_data::blow_count; ++kind) {
        const char* key = macheta_data::ammo_class_keys[kind];
        const u32 ammo_class = read_static_data_key(in, key, version);
        ccartridge& cartridge = cartridges[kind];
        // Without a section the cartridge keeps its default values but still gets its class, speed
        // and material below. Those three are assigned after cartridge.load(), since a loaded
        // value would otherwise replace them.
        if (auto section = in.do_r_section(0, key))
            cartridge.load(*section);
        cartridge.ammo_class = ammo_class;
        cartridge.k_speed = macheta_data::blow_speed;
        cartridge.material = blow_material(macheta_data::blow(kind));
    }
}

void macheta_static_params::save(u_archive& out) const
{
    weapon_static_params::save(out);
    out.w_str(0, "event_hit_melee", "stringz", event_hit_melee);
    out.w_str(0, "event_hit_alt", "stringz", event_hit_alt);
    out.w_str(0, "event_hit_fast", "stringz", event_hit_fast);
    out.w_str(0, "event_fast_start", "stringz", event_fast_start);
    out.w_u32(0, "snd_knife_ai_type", "u32", snd_knife_ai_type);
    out.w_u32(0, "snd_melee_ai_type", "u32", snd_melee_ai_type);
    out.w_str(0, "snd_attack_knife", "sound", sounds[macheta_data::knife_sound_slot].name());
    out.w_str(0, "snd_attack_melee", "sound", sounds[macheta_data::melee_sound_slot].name());
    // Only the name of a motion set is written; load() resolves it again against the view model.
    for (u32 i = 0; i < macheta_data::motion_count; ++i)
        out.w_str(0, macheta_data::motion_keys[i], "stringz", motions[i].name);
    for (u32 i = 0; i < macheta_data::track_count; ++i)
        out.w_str(0, macheta_data::track_keys[i], track_type, tracks[i]);
    for (u32 kind = 0; kind < macheta_data::blow_count; ++kind) {
        const char* key = macheta_data::ammo_class_keys[kind];
        // The class goes out as a number even when it was read as a name, so the result has to be
        // read back with a version above 26.
        out.w_u32(0, key, "u32", cartridges[kind].ammo_class);
        if (auto section = out.do_w_section(0, key, "section"))
            cartridges[kind].save(*section);
    }
}
