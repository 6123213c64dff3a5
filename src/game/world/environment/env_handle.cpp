// Environment presets: the record's reset, the preset file, the library.

#include "game/world/environment/env_handle.h"

#include <cstdio>

#include "core/archive/archive_fields.h"

namespace {

// Reads a named choice as a shared string. The kind passed here matches the one
// env_handle_def::save writes for the same key, so the two must be changed together.
str_shared read_choice(u_archive& in, const char* key, const char* kind)
{
    return archive_fields::r_reference(in, 0, key, kind);
}

} // namespace

// Copies field by field because a whole assignment would also wipe the kept fields. A field added
// to the record is not reset until it is listed here. For example, a slot with fog_distance 900
// and sun_dir (10, 90) comes out with 450 and still (10, 90).
void env_handle_desc::invalidate()
{
    // A freshly constructed record supplies the values, so the defaults are written down once, in
    // the member initialisers.
    const env_handle_desc reset;
    clouds_texture = str_shared::empty;
    clouds_color = reset.clouds_color;
    clouds_scale = reset.clouds_scale;
    clouds_speed = reset.clouds_speed;
    sky_color = reset.sky_color;
    sky_rotation = reset.sky_rotation;
    fog_color = reset.fog_color;
    fog_color2 = reset.fog_color2;
    fog_nearplane = reset.fog_nearplane;
    fog_distance = reset.fog_distance;
    fog_skygradient = reset.fog_skygradient;
    fog_height = reset.fog_height;
    fog_baseheight = reset.fog_baseheight;
    fog_density = reset.fog_density;
    wind_direction = reset.wind_direction;
    wind_speed = reset.wind_speed;
    ambient = reset.ambient;
    hemi_color = reset.hemi_color;
    hemi_spec = reset.hemi_spec;
    ssr_factor = reset.ssr_factor;
    sun_color = reset.sun_color;
    sun_shadowrange = reset.sun_shadowrange;
    light_lod = reset.light_lod;
    lum_scale = reset.lum_scale;
    lum_ambient_lights = reset.lum_ambient_lights;
    sun_scurve = reset.sun_scurve;
    flares2 = str_shared();
}

// The order of the reads is the file format: save writes the same keys in the same sequence, and a
// field moved, added or dropped in one must be changed in the other. Two steps follow the reads,
// since they need values already loaded: the sun shader needs sun_texture, and a linked flare
// needs sun_dir.
void env_handle_def::load(u_archive& in)
{
    sky_texture = read_choice(in, "sky_texture", "choose");
    sky_hdr_light_texture = read_choice(in, "sky_hdr_light_texture", "choose");
    sky_color = in.r_color_vec4f(0, "sky_color");
    sky_rotation = in.r_angle(0, "sky_rotation");
    clouds_texture = read_choice(in, "clouds_texture", "choose");
    clouds_color = in.r_color_vec4f(0, "clouds_color");
    clouds_scale = in.r_fp32(0, "clouds_scale");
    clouds_speed = in.r_fp32(0, "clouds_speed");
    fog_distance = in.r_fp32(0, "fog_distance");
    fog_color = in.r_color_vec4f(0, "fog_color");
    fog_color2 = in.r_color_vec4f(0, "fog_color2");
    fog_nearplane = in.r_fp32(0, "fog_nearplane");
    fog_skygradient = in.r_fp32(0, "fog_skygradient");
    fog_height = in.r_fp32(0, "fog_height");
    fog_baseheight = in.r_fp32(0, "fog_baseheight");
    fog_density = in.r_fp32(0, "fog_density");
    wind_direction = in.r_angle(0, "wind_direction");
    wind_speed = in.r_fp32(0, "wind_speed");
    ambient = in.r_color_vec4f(0, "ambient");
    hemi_color = in.r_color_vec4f(0, "hemi_color");
    hemi_spec = in.r_fp32(0, "hemi_spec");
    ssr_factor = in.r_fp32(0, "ssr_factor");
    sun_color = in.r_color_vec4f(0, "sun_color");
    // Pitch then heading, in degrees, unlike sky_rotation and wind_direction, which are held in
    // radians.
    sun_dir = in.r_vec2f(0, "sun_dir");
    sun_shadowrange = in.r_fp32(0, "sun_shadowrange");
    sun_scurve = in.r_fp32(0, "sun_scurve");
    light_lod = in.r_fp32(0, "light_lod");
    lum_scale = in.r_fp32(0, "lum_scale");
    lum_ambient_lights = in.r_fp32(0, "lum_ambient_lights");
    flares2 = read_choice(in, "flares2", "choose");
    flares_dir = in.r_vec2f(0, "flares_dir");
    flares_link_to_sun = in.r_bool(0, "flares_link_to_sun");
    flares_color = in.r_color_vec4f(0, "flares_color");
    lshafts_intensity = in.r_fp32(0, "lshafts_intensity");
    lshafts_color = in.r_color_vec4f(0, "lshafts_color");
    sun_texture = read_choice(in, "sun_texture", "texture, str_shared");
    sun_sprite_color = in.r_color_vec4f(0, "sun_sprite_color");
    sun_sprite_radius = in.r_fp32(0, "sun_sprite_radius");
    // Cleared first, so loading over a filled record without a sun texture does not keep the
    // former shader.
    sun_shader = nullptr;
    if (sun_texture.size() > 0) {
        // Of the 300 bytes, "t_base=" takes 7 and the terminator 1, which leaves 292 for the
        // texture name; snprintf cuts whatever is longer.
        char textures[300];
        std::snprintf(textures, sizeof(textures), "t_base=%s", sun_texture.c_str());
        urender::create_shader(sun_shader, "effects\\sun", textures, nullptr, urender::new_variation, "unknown");
    }
    // flares_dir is read from the archive even when it is about to be replaced, which keeps the
    // reads in step with the file. The copy has to happen here because the mixer blends flares_dir
    // without looking at the link. With sun_dir (-8, 195) and a stored flare direction of (0, 0),
    // the preset holds (-8, 195) for both.
    if (flares_link_to_sun)
        flares_dir = sun_dir;
}

// Neither the shader nor the name is written: load rebuilds the shader from sun_texture, and the
// name is not among the fields. For a linked flare, the direction written after a load is the
// sun's, since load has already replaced the stored one.
void env_handle_def::save(u_archive& out) const
{
    out.w_str(0, "sky_texture", "choose", sky_texture);
    out.w_str(0, "sky_hdr_light_texture", "choose", sky_hdr_light_texture);
    out.w_color_vec4f(0, "sky_color", "color, vec4f", sky_color);
    out.w_angle(0, "sky_rotation", "angle, fp32", sky_rotation);
    out.w_str(0, "clouds_texture", "choose", clouds_texture);
    out.w_color_vec4f(0, "clouds_color", "color, vec4f", clouds_color);
    out.w_fp32(0, "clouds_scale", "fp32", clouds_scale);
    out.w_fp32(0, "clouds_speed", "fp32", clouds_speed);
    out.w_fp32(0, "fog_distance", "fp32", fog_distance);
    out.w_color_vec4f(0, "fog_color", "color, vec4f", fog_color);
    out.w_color_vec4f(0, "fog_color2", "color, vec4f", fog_color2);
    out.w_fp32(0, "fog_nearplane", "fp32", fog_nearplane);
    out.w_fp32(0, "fog_skygradient", "fp32", fog_skygradient);
    out.w_fp32(0, "fog_height", "fp32", fog_height);
    out.w_fp32(0, "fog_baseheight", "fp32", fog_baseheight);
    out.w_fp32(0, "fog_density", "fp32", fog_density);
    out.w_angle(0, "wind_direction", "angle, fp32", wind_direction);
    out.w_fp32(0, "wind_speed", "fp32", wind_speed);
    out.w_color_vec4f(0, "ambient", "color, vec4f", ambient);
    out.w_color_vec4f(0, "hemi_color", "color, vec4f", hemi_color);
    out.w_fp32(0, "hemi_spec", "fp32", hemi_spec);
    out.w_fp32(0, "ssr_factor", "fp32", ssr_factor);
    out.w_color_vec4f(0, "sun_color", "color, vec4f", sun_color);
    out.w_vec2f(0, "sun_dir", "vec2f", sun_dir);
    out.w_fp32(0, "sun_shadowrange", "fp32", sun_shadowrange);
    out.w_fp32(0, "sun_scurve", "fp32", sun_scurve);
    out.w_fp32(0, "light_lod", "fp32", light_lod);
    out.w_fp32(0, "lum_scale", "fp32", lum_scale);
    out.w_fp32(0, "lum_ambient_lights", "fp32", lum_ambient_lights);
    out.w_str(0, "flares2", "choose", flares2);
    out.w_vec2f(0, "flares_dir", "vec2f", flares_dir);
    out.w_bool(0, "flares_link_to_sun", "bool", flares_link_to_sun);
    out.w_color_vec4f(0, "flares_color", "color, vec4f", flares_color);
    out.w_fp32(0, "lshafts_intensity", "fp32", lshafts_intensity);
    out.w_color_vec4f(0, "lshafts_color", "color, vec4f", lshafts_color);
    out.w_str(0, "sun_texture", "texture, str_shared", sun_texture);
    out.w_color_vec4f(0, "sun_sprite_color", "color, vec4f", sun_sprite_color);
    out.w_fp32(0, "sun_sprite_radius", "fp32", sun_sprite_radius);
}

// Resets more than invalidate does: the textures, directions, flare link, light shafts and sun
// sprite go back to their defaults too, and the reference to the sun shader is dropped.
void env_handle_def::clear()
{
    const str_shared kept = name;
    // Assigns only the description part. The intrusive base is left out of the assignment, so
    // handles that still point at this preset keep a correct count.
    static_cast<env_handle_desc&>(*this) = env_handle_desc();
    name = kept;
}

// Buckets follow the name's CRC, so the result is neither the alphabetically first preset nor the
// first one loaded. If buckets 0 to 2 are empty and 3 holds two presets, the first entry of 3 is
// returned.
env_handle_manager::handle env_handle_manager::first() const
{
    for (u32 index = 0; index < bucket_count; ++index)
        if (bucket_at(index).size() > 0)
            return bucket_at(index)[0];
    return null_handle();
}
