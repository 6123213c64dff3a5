// The overheating rifle's records: the 5.45 rifle's followed by the heat
// keys, and the view model's followed by its two tracks and the valve.

#include <cstdio>

#include "animation/manager/skeleton_manager.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "game/weapons/special/weapon_ubludok.h"
#include "sound/sound_fields.h"
#include "vEdiroz/game/camera_manager.h"

namespace {

// Both tracks are read and written with this same type text, so a saved record matches what
// track_read asks for.
constexpr const char* track_type = "camera_track, str_shared";

using record = weapon_ubludok_static_params;

// Ties a key to its member, so that load and save walk one list and cannot differ in names or
// order.
struct heat_key {
    const char* key;
    float record::*value;
};
constexpr heat_key heat_keys[] = {{"min_heating", &record::min_heating},
                                  {"max_heating", &record::max_heating},
                                  {"heating_speed", &record::heating_speed},
                                  {"cooling_speed", &record::cooling_speed}};

struct sound_key {
    const char* key;
    u32 slot;
};
// The slots continue the rifle's own sound table, so load has to grow the table before it assigns
// through this list.
constexpr sound_key sound_keys[] = {{"snd_oblom_prefix", ubludok_data::oblom_sound},
                                    {"snd_oblom_crack_prefix", ubludok_data::crack_sound},
                                    {"snd_steam_prefix", ubludok_data::steam_sound}};

struct mech_key {
    const char* key;
    u16 record::*value;
};
constexpr mech_key mech_keys[] = {{"anim_mech_up", &record::anim_mech_up},
                                  {"anim_mech_down", &record::anim_mech_down},
                                  {"anim_empty", &record::anim_empty},
                                  {"anim_mech_oblom", &record::anim_mech_oblom},
                                  {"anim_quick_reload", &record::anim_quick_reload},
                                  {"anim_mech_reload", &record::anim_mech_reload}};

// Reads one track name and has the camera manager load the track ahead of its first use. An empty
// name is returned as it is and asks for nothing.
str_shared track_read(u_archive& in, const char* key)
{
    str_shared track = archive_fields::r_reference(in, 0, key, track_type);
    if (track.size())
        camera_manager::precache_track(track, false);
    return track;
}

} // namespace

float ubludok_data::heat_factor(float temperature, float min_heating, float max_heating)
{
    // Written as a negation so that a bound that is no number also lands here instead of reaching
    // the division.
    if (!(max_heating > min_heating))
        return temperature >= max_heating ? 1.0f : 0.0f;
    const float h = (temperature - min_heating) / (max_heating - min_heating);
    // Bounds of 20 and 120 with a temperature of 70 give 50 / 100 = 0.5. The negated test sends
    // both a temperature below the minimum and one that is no number to 0.
    if (!(h > 0.0f))
        return 0.0f;
    return h < 1.0f ? h : 1.0f;
}

void weapon_ubludok_static_params::load(u_archive& in, u16 version)
{
    // The base's keys come first in the record, and `view` is taken only after this call, since
    // the motion and part names below are looked up in that model.
    weapon_5_45_static_params::load(in, version);
    const gtl::intrusive_ptr<urender::model>& view = hud_model;
    for (const heat_key& field : heat_keys)
        this->*field.value = in.r_fp32(0, field.key);
    chud_item_container::load_motions(anim_oblom, in.r_str(0, "anim_oblom"), view);
    // The key "anim_quick_reload" occurs twice in the record: here it is read as a set of motions,
    // and later, through mech_keys, as a single motion id. Dropping either read would put the ones
    // after it out of step with save.
    chud_item_container::load_motions(anim_quick_reload_set, in.r_str(0, "anim_quick_reload"), view);
    snd_oblom_ai_type = in.r_u32(0, "snd_oblom_ai_type");
    (void)sounds.resize(ubludok_data::sound_count);
    for (const sound_key& sound : sound_keys)
        sounds[sound.slot] = r_sound(in, 0, sound.key);
    snd_steam_max_volume = in.r_fp32(0, "snd_steam_max_volume");
    bone_part_mech = r_part(in, 0, "bone_part_mech", view);
    for (const mech_key& field : mech_keys)
        this->*field.value = r_anim(in, 0, field.key, view);
    steam_particles = in.r_str(0, "steam_particles");
    chud_item_container::load_motions(anim_reload_special, in.r_str(0, "anim_reload_special"), view);
    anim_oboyma_reload_prefix = in.r_str(0, "anim_oboyma_reload_prefix");
    // A prefix of "reload_" gives "reload_0", "reload_1" and "reload_2". Each id is reset before
    // the prefix is tested, so loading again with an empty prefix leaves no old ids behind.
    for (u32 i = 0; i < ubludok_data::oboyma_reload_motions; ++i) {
        oboyma_reload[i] = none;
        if (!anim_oboyma_reload_prefix.size())
            continue;
        char text[256];
        // snprintf cuts the name at 255 characters, so an overlong prefix loses its digit rather
        // than overrunning the buffer.
        std::snprintf(text, sizeof(text), "%s%d", anim_oboyma_reload_prefix.c_str(), int(i));
        const str_shared name(text);
        oboyma_reload[i] = motion_named(view, name);
        // Only a motion that the view model has is requested; a missing one stays `none`.
        if (g_skeleton && oboyma_reload[i] != none)
            g_skeleton->mpf_request(name);
    }
}

void weapon_ubludok_static_params::save(u_archive& out) const
{
    // The writes below keep the order of the reads in load, including the second
    // "anim_quick_reload". A new key has to be added at the same place in both.
    weapon_5_45_static_params::save(out);
    const gtl::intrusive_ptr<urender::model>& view = hud_model;
    for (const heat_key& field : heat_keys)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    out.w_str(0, "anim_oblom", "stringz", anim_oblom.name);
    out.w_str(0, "anim_quick_reload", "stringz", anim_quick_reload_set.name);
    out.w_u32(0, "snd_oblom_ai_type", "u32", snd_oblom_ai_type);
    // A record whose sound table was never grown still writes all three keys, with empty names, so
    // the layout of the record does not change.
    for (const sound_key& sound : sound_keys)
        out.w_str(0, sound.key, "sound", sound.slot < sounds.size() ? sounds[sound.slot].name() : str_shared::empty);
    out.w_fp32(0, "snd_steam_max_volume", "fp32", snd_steam_max_volume);
    w_part(out, 0, "bone_part_mech", "part_id", view, bone_part_mech);
    for (const mech_key& field : mech_keys)
        w_anim(out, 0, field.key, "animation_str", view, this->*field.value);
    out.w_str(0, "steam_particles", "stringz", steam_particles);
    out.w_str(0, "anim_reload_special", "stringz", anim_reload_special.name);
    out.w_str(0, "anim_oboyma_reload_prefix", "stringz", anim_oboyma_reload_prefix);
}

void weapon_ubludok_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version)
{
    // The base's keys come first here too. The view is passed in by the caller, and the valve's
    // locator is looked up in it by name.
    magazined_hud_static_params::load(in, view, version);
    oblom_camera_track = track_read(in, "oblom_camera_track");
    reload_quick_camera_track = track_read(in, "reload_quick_camera_track");
    bone_klapan = r_locator(in, 0, "bone_klapan", view);
}

void weapon_ubludok_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    magazined_hud_static_params::save(out, view);
    out.w_str(0, "oblom_camera_track", track_type, oblom_camera_track);
    out.w_str(0, "reload_quick_camera_track", track_type, reload_quick_camera_track);
    w_locator(out, 0, "bone_klapan", "locator_id", view, bone_klapan);
}
