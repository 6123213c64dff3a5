/*
 * Loads and saves the shot part of a weapon's data: particle names, the light of a shot,
 * dispersion, fire rate, bullet values and the camera tracks of attacks. Each save writes its keys
 * in the order the matching load reads them, so a key added to one must be added at the same place
 * in the other. Some values change form on the way: the fire rate becomes an interval, the
 * bullet's material name an index, and the helpers at the top do both directions. Loading camera
 * tracks also precaches them.
 */
#include "game/throwables/shooting_data.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/chud_item.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vEdiroz/game/game_material.h"

// Hands every name read to the particle trace before returning it, with no test for an empty one.
// The type text is the same one w_particles writes.
str_shared r_particles(u_archive& in, const char* name)
{
    str_shared text = archive_fields::r_reference(in, 0, name, "particles, str_shared");
    vfs_trace_particle_system(text, 0);
    return text;
}

void w_particles(u_archive& out, const char* name, const str_shared& text)
{
    out.w_str(0, name, "particles, str_shared", text);
}

namespace {

// Seconds per shot from shots per minute, and back: the one rule both ways.
float per_minute_flipped(float value) { return value > 0 ? 60.0f / value : value; }

// The bullet fields "blt_power" to "blt_tracer_min_dist", in file order.
constexpr const char* bullet_float_keys[] = {
    "blt_power", "blt_impulse", "blt_power_falloff", "blt_impulse_falloff", "blt_speed",
    "blt_head_coef", "blt_fire_distance_min", "blt_fire_distance_max", "blt_fire_distance", "blt_pierce",
    "blt_tracer_scale_xy", "blt_tracer_scale_z", "blt_tracer_min_dist",
};

// Views the bullet floats as a run starting at power, which the loops in load and save step
// through beside bullet_float_keys. The assert below checks only the distance: 13 keys need
// tracer_min_dist 12 floats, or 48 bytes, after power. Swapping two members in between would still
// compile and would put values under the wrong keys, so member order and key order must be changed
// together.
float* bullet_floats(weapon_params& p) { return &p.power; }
const float* bullet_floats(const weapon_params& p) { return &p.power; }
static_assert(offsetof(weapon_params, tracer_min_dist) - offsetof(weapon_params, power) ==
                  sizeof(float) * (std::size(bullet_float_keys) - 1),
              "the bullet keys follow the bullet floats");

// The library reports a missing name with its own u16 mark, which is translated here to the s16
// mark of the bullet record; an empty name gets that mark without a lookup.
s16 material_index(const str_shared& name)
{
    if (name.size() == 0)
        return weapon_params::no_material;
    const u16 found = game_material::instance().find(name);
    return found == game_material::library::no_material ? weapon_params::no_material : s16(found);
}

// Any negative index is written as an empty name, which material_index turns back into
// no_material.
str_shared material_name(s16 index)
{
    return index < 0 ? str_shared() : game_material::instance().name(u16(index));
}

} // namespace

// ---- particles and light ---------------------------------------------------------------

void shooting_particles_data::load(u_archive& in)
{
    flame_particles_hud = r_particles(in, "flame_particles_hud");
    flame_particles = r_particles(in, "flame_particles");
    smoke_particles_hud = r_particles(in, "smoke_particles_hud");
    smoke_particles = r_particles(in, "smoke_particles");
    shot_particles = r_particles(in, "shot_particles");
}

void shooting_particles_data::save(u_archive& out) const
{
    w_particles(out, "flame_particles_hud", flame_particles_hud);
    w_particles(out, "flame_particles", flame_particles);
    w_particles(out, "smoke_particles_hud", smoke_particles_hud);
    w_particles(out, "smoke_particles", smoke_particles);
    w_particles(out, "shot_particles", shot_particles);
}

// Values are taken as the file holds them, with no clamping or conversion.
void shooting_light_data::load(u_archive& in)
{
    light_type = in.r_u16(0, "light_type");
    light_cone = in.r_fp32(0, "light_cone");
    light_proj = in.r_str(0, "light_proj");
    light_color = in.r_color_vec4f(0, "light_color");
    light_range = in.r_fp32(0, "light_range");
    light_var_color = in.r_fp32(0, "light_var_color");
    light_var_range = in.r_fp32(0, "light_var_range");
    light_time = in.r_fp32(0, "light_time");
    light_coloranim = in.r_str(0, "light_coloranim");
}

void shooting_light_data::save(u_archive& out) const
{
    out.w_u16(0, "light_type", "u16", light_type);
    out.w_fp32(0, "light_cone", "fp32", light_cone);
    out.w_str(0, "light_proj", "stringz", light_proj);
    out.w_color_vec4f(0, "light_color", "color, vec4f", light_color);
    out.w_fp32(0, "light_range", "fp32", light_range);
    out.w_fp32(0, "light_var_color", "fp32", light_var_color);
    out.w_fp32(0, "light_var_range", "fp32", light_var_range);
    out.w_fp32(0, "light_time", "fp32", light_time);
    out.w_str(0, "light_coloranim", "stringz", light_coloranim);
}

// ---- camera tracks of attacks -----------------------------------------------------------

void shooting_weapon_data::camera_track_shot_info::load(u_archive& in)
{
    track = in.r_str(0, "track");
    count = in.r_u32(0, "count");
    body = in.r_u8(0, "body");
    weapon = in.r_u8(0, "weapon");
    shot = in.r_u8(0, "shot");
    // Tested only after all five fields are read, so a refused count still leaves the archive at
    // the end of this record. The track and its count stay in the record and are saved back
    // unchanged; only the precaching is skipped.
    if (count > max_precached) {
        rlog("! shot record: camera track '%s' claims %u numbered tracks; none precached", track.c_str(), count);
        return;
    }
    // The pattern joins the track name and a number with an underscore, as in "name_3".
    chud_item_container::precache_track_prefix(track, count, "%s_%d");
}

void shooting_weapon_data::camera_track_shot_info::save(u_archive& out) const
{
    out.w_str(0, "track", "stringz", track);
    out.w_u32(0, "count", "u32", count);
    out.w_u8(0, "body", "u8", u8(body));
    out.w_u8(0, "weapon", "u8", u8(weapon));
    out.w_u8(0, "shot", "u8", u8(shot));
}

// ---- the weapon record -------------------------------------------------------------------

void shooting_weapon_data::load(u_archive& in)
{
    dispersion_base = in.r_fp32(0, "dispersion_base");
    dispersion_base_surv = in.r_fp32(0, "dispersion_base_surv");
    dispersion_aim = in.r_fp32(0, "dispersion_aim");
    dispersion_aim_surv = in.r_fp32(0, "dispersion_aim_surv");
    dispersion_move_factor = in.r_fp32(0, "dispersion_move_factor");
    disp_rot_factor = in.r_fp32(0, "disp_rot_factor");
    dispersion_lh = in.r_fp32(0, "dispersion_lh");
    dispersion_inc = in.r_fp32(0, "dispersion_inc");
    dispersion_min = in.r_fp32(0, "dispersion_min");
    dispersion_max = in.r_fp32(0, "dispersion_max");
    dispersion_max_npc = in.r_fp32(0, "dispersion_max_npc");
    dispersion_dec = in.r_fp32(0, "dispersion_dec");
    bullet_start_disp = in.r_fp32(0, "bullet_start_disp");
    min_ammo_show = in.r_u32(0, "min_ammo_show");
    num_shot_dispersed = in.r_u32(0, "num_shot_dispersed");
    // Held in memory as seconds per shot: 600 in the file becomes 60 / 600 = 0.1. Zero and
    // negative values pass through unchanged, which avoids a division by zero and keeps them
    // intact when saved.
    rpm = per_minute_flipped(in.r_fp32(0, "rpm"));
    float* floats = bullet_floats(bullet);
    for (const char* key : bullet_float_keys)
        *floats++ = in.r_fp32(0, key);
    bullet.material = material_index(in.r_str(0, "blt_material"));
    bullet.shoot_through = in.r_bool(0, "blt_shoot_through");
    // These two have no key in the file: every load sets them, and save leaves them out.
    bullet.hit_type = 5;
    bullet.extra = 0;

    // Emptied first so that loading into a used record does not add to its old tracks. The result
    // of the reserve can be ignored because each append below is checked on its own.
    camera_tracks.clear();
    (void)camera_tracks.reserve(camera_track_room);
    // The tracks come last in the record, so returning early when the array is absent skips
    // nothing else and leaves the list empty.
    auto records = in.r_array(0, "camera_track_attack_arr", "rec_%04d");
    if (!records)
        return;
    const u32 count = records->count();
    // A count beyond the data has failed the archive already.
    if (count > u_vector16<camera_track_shot_info>::max_count) {
        rlog("! shot record: %u attack camera tracks are more than a list holds; none kept", count);
        return;
    }
    for (auto* record = records->next(); *record; record = records->next()) {
        camera_track_shot_info* info = camera_tracks.emplace_back();
        // When the list cannot grow, the loop stops and the tracks loaded so far are kept.
        if (!grown(info != nullptr, "attack camera tracks"))
            break;
        info->load(**record);
    }
}

void shooting_weapon_data::save(u_archive& out) const
{
    out.w_fp32(0, "dispersion_base", "fp32", dispersion_base);
    out.w_fp32(0, "dispersion_base_surv", "fp32", dispersion_base_surv);
    out.w_fp32(0, "dispersion_aim", "fp32", dispersion_aim);
    out.w_fp32(0, "dispersion_aim_surv", "fp32", dispersion_aim_surv);
    out.w_fp32(0, "dispersion_move_factor", "fp32", dispersion_move_factor);
    out.w_fp32(0, "disp_rot_factor", "fp32", disp_rot_factor);
    out.w_fp32(0, "dispersion_lh", "fp32", dispersion_lh);
    out.w_fp32(0, "dispersion_inc", "fp32", dispersion_inc);
    out.w_fp32(0, "dispersion_min", "fp32", dispersion_min);
    out.w_fp32(0, "dispersion_max", "fp32", dispersion_max);
    out.w_fp32(0, "dispersion_max_npc", "fp32", dispersion_max_npc);
    out.w_fp32(0, "dispersion_dec", "fp32", dispersion_dec);
    out.w_fp32(0, "bullet_start_disp", "fp32", bullet_start_disp);
    out.w_u32(0, "min_ammo_show", "u32", min_ammo_show);
    out.w_u32(0, "num_shot_dispersed", "u32", num_shot_dispersed);
    // The same flip undoes itself: 0.1 seconds per shot goes out as 60 / 0.1 = 600.
    out.w_fp32(0, "rpm", "fp32", per_minute_flipped(rpm));
    const float* floats = bullet_floats(bullet);
    for (const char* key : bullet_float_keys)
        out.w_fp32(0, key, "fp32", *floats++);
    out.w_str(0, "blt_material", "stringz", material_name(bullet.material));
    out.w_bool(0, "blt_shoot_through", "bool", bullet.shoot_through);
    // The array is opened with the exact number of tracks, and the loop takes one record from it
    // for each, so next() is not tested here as it is in load.
    auto records = out.w_array(0, "camera_track_attack_arr", "rec_%04d", camera_tracks.size());
    for (const camera_track_shot_info& info : camera_tracks)
        info.save(**records->next());
}
