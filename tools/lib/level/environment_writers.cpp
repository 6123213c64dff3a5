/*
 * Serialises environment presets, lightning parameters, flare descriptions and the saved
 * environment state through u_archive, and builds the demo's sample values. The functions that
 * return bytes give archive_bytes a lambda that fills the archive it supplies, while
 * write_environment_state appends to an archive its caller already holds. In the plain form no
 * tags mark the fields, so the order of the writes is what identifies each value and must not
 * change. write_demo_environment joins the parts: flares and lightning become chunks of the
 * configuration, presets become files, and a preset finds its flare by name.
 */
#include "level/environment_writers.h"

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

namespace {

_vec4<float> v4(const rgba& c) { return {c[0], c[1], c[2], c[3]}; }
_vec2<float> v2(const pair2& p) { return {p[0], p[1]}; }

// The text is passed on as a C string, so whatever follows an embedded zero is lost. An empty text
// is still written as a field, which keeps the number of fields constant.
void put_str(u_archive& out, const char* key, const char* type, const std::string& text)
{
    out.w_str(0, key, type, str_shared(text.c_str()));
}

void put_colour(u_archive& out, const char* key, const rgba& c) { out.w_color_vec4f(0, key, "color, vec4f", v4(c)); }

// Nothing here is conditional: the fade and cone ranges go out even when their switch byte is 0,
// so each element has the same fields in the same places.
void write_element(u_archive& out, const flare_element_record& e)
{
    // The shift binds tighter than the mask, so this tests bit i alone. With flags0 = 1, bit(0) is
    // true and bits 1 to 4 are false; bits 5 to 7 are not passed on and do not reach the archive.
    const auto bit = [&e](u32 i) { return (e.flags0 >> i & 1) != 0; };
    out.w_bool8(0, "flags0", "bool8",
                {{"enabled", bit(0)}, {"flag1", bit(1)}, {"flag2", bit(2)}, {"flag3", bit(3)}, {"flag4", bit(4)}});
    // The record has no caption, but the field still has to occupy its place before the colour.
    put_str(out, "caption", "stringz", "");
    put_colour(out, "color", e.color);
    out.w_vec2f(0, "size", "vec2f", v2(e.size));
    out.w_vec2f(0, "offset", "vec2f", v2(e.offset));
    out.w_fp32(0, "position", "fp32", e.position);
    out.w_angle(0, "rotation", "angle, fp32", e.rotation);
    out.w_fp32(0, "size_to_src", "fp32", e.size_to_src);
    out.w_u8(0, "fade_to_src", "u8", e.fade_to_src);
    out.w_fp32(0, "fade_to_src_start", "fp32", e.fade_to_src_start);
    out.w_fp32(0, "fade_to_src_end", "fp32", e.fade_to_src_end);
    out.w_u8(0, "cone_fade", "u8", e.cone_fade);
    out.w_angle(0, "cone_fade_start", "angle, fp32", e.cone_fade_start);
    out.w_angle(0, "cone_fade_end", "angle, fp32", e.cone_fade_end);
    out.w_u8(0, "tf_columns", "u8", e.tf_columns);
    out.w_u8(0, "tf_rows", "u8", e.tf_rows);
    out.w_u8(0, "tf_num", "u8", e.tf_num);
}

void write_flare(u_archive& out, const flare_record& f)
{
    put_str(out, "name", "stringz", f.name);
    // A fixed text, as flare_record carries no description of its own.
    put_str(out, "description", "stringz", "a flare of the tools");
    put_str(out, "texture_name", "texture, str_shared", f.texture_name);
    put_str(out, "shader_name", "shader, str_shared", f.shader_name);
    out.w_fp32(0, "fade_in_time", "fp32", f.fade_in_time);
    out.w_fp32(0, "fade_out_time", "fp32", f.fade_out_time);
    out.w_angle(0, "fade_to_camera", "angle, fp32", f.fade_to_camera);
    out.w_u8(0, "distance_fade", "u8", f.distance_fade);
    out.w_fp32(0, "distance_fade_start", "fp32", f.distance_fade_start);
    out.w_fp32(0, "distance_fade_end", "fp32", f.distance_fade_end);
    out.w_fp32(0, "occ_scale", "fp32", f.occ_scale);
    out.w_fp32(0, "cull_distance", "fp32", f.cull_distance);
    // The array is opened with its row count up front, so the loop must take exactly that many
    // rows, one next() per element. Disabled elements count too. The double dereference leads from
    // the returned handle to the row's archive.
    auto rows = out.w_array(0, "elements", "element_%02d", u32(f.elements.size()));
    for (const flare_element_record& e : f.elements)
        write_element(**rows->next(), e);
}

} // namespace

// The fields go straight into the root archive, without a section around them, unlike the
// lightning file below.
bytes environment_preset_file(const environment_preset& p, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        put_str(out, "sky_texture", "choose", p.sky_texture);
        put_str(out, "sky_hdr_light_texture", "choose", p.sky_hdr_light_texture);
        put_colour(out, "sky_color", p.sky_color);
        out.w_angle(0, "sky_rotation", "angle, fp32", p.sky_rotation);
        put_str(out, "clouds_texture", "choose", p.clouds_texture);
        put_colour(out, "clouds_color", p.clouds_color);
        out.w_fp32(0, "clouds_scale", "fp32", p.clouds_scale);
        out.w_fp32(0, "clouds_speed", "fp32", p.clouds_speed);
        out.w_fp32(0, "fog_distance", "fp32", p.fog_distance);
        put_colour(out, "fog_color", p.fog_color);
        put_colour(out, "fog_color2", p.fog_color2);
        out.w_fp32(0, "fog_nearplane", "fp32", p.fog_nearplane);
        out.w_fp32(0, "fog_skygradient", "fp32", p.fog_skygradient);
        out.w_fp32(0, "fog_height", "fp32", p.fog_height);
        out.w_fp32(0, "fog_baseheight", "fp32", p.fog_baseheight);
        out.w_fp32(0, "fog_density", "fp32", p.fog_density);
        out.w_angle(0, "wind_direction", "angle, fp32", p.wind_direction);
        out.w_fp32(0, "wind_speed", "fp32", p.wind_speed);
        put_colour(out, "ambient", p.ambient);
        put_colour(out, "hemi_color", p.hemi_color);
        out.w_fp32(0, "hemi_spec", "fp32", p.hemi_spec);
        out.w_fp32(0, "ssr_factor", "fp32", p.ssr_factor);
        put_colour(out, "sun_color", p.sun_color);
        // Pitch and heading go out in degrees as a plain vector, just as the preset holds them.
        out.w_vec2f(0, "sun_dir", "vec2f", v2(p.sun_dir));
        out.w_fp32(0, "sun_shadowrange", "fp32", p.sun_shadowrange);
        out.w_fp32(0, "sun_scurve", "fp32", p.sun_scurve);
        out.w_fp32(0, "light_lod", "fp32", p.light_lod);
        out.w_fp32(0, "lum_scale", "fp32", p.lum_scale);
        out.w_fp32(0, "lum_ambient_lights", "fp32", p.lum_ambient_lights);
        put_str(out, "flares2", "choose", p.flares2);
        out.w_vec2f(0, "flares_dir", "vec2f", v2(p.flares_dir));
        out.w_bool(0, "flares_link_to_sun", "bool", p.flares_link_to_sun);
        put_colour(out, "flares_color", p.flares_color);
        out.w_fp32(0, "lshafts_intensity", "fp32", p.lshafts_intensity);
        put_colour(out, "lshafts_color", p.lshafts_color);
        // The type string belongs to the field: this texture has its own, while the sky and cloud
        // textures above use "choose". It ends up in the tagged form, so the two cannot be
        // unified.
        put_str(out, "sun_texture", "texture, str_shared", p.sun_texture);
        put_colour(out, "sun_sprite_color", p.sun_sprite_color);
        out.w_fp32(0, "sun_sprite_radius", "fp32", p.sun_sprite_radius);
    });
}

bytes environment_lightning_file(const lightning_parameters& l, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        // The fields belong inside the section, so they are written to `s` and not to `out`. The
        // handle stays in a named local because `s` is only a reference to what it points to.
        const u_archive::ptr section = out.do_w_section(0, "lightning", "section");
        u_archive& s = *section;
        put_str(s, "top_texture", "texture, str_shared", l.top_texture);
        s.w_vec2f(0, "top_radius", "vec2f", v2(l.top_radius));
        s.w_fp32(0, "top_opacity", "fp32", l.top_opacity);
        put_str(s, "center_texture", "texture, str_shared", l.center_texture);
        s.w_vec2f(0, "center_radius", "vec2f", v2(l.center_radius));
        s.w_fp32(0, "center_opacity", "fp32", l.center_opacity);
        s.w_fp32(0, "fog_factor", "fp32", l.fog_factor);
        s.w_fp32(0, "sky_factor", "fp32", l.sky_factor);
        s.w_fp32(0, "sun_factor", "fp32", l.sun_factor);
        s.w_fp32(0, "hemi_factor", "fp32", l.hemi_factor);
    });
}

bytes flares_file(const std::vector<flare_record>& flares, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        // The outer of two nested arrays; write_flare opens the inner one within each row. The
        // demo's flares give two rows, the first with three elements and the second with one.
        auto rows = out.w_array(0, "descriptions", "", u32(flares.size()));
        for (const flare_record& f : flares)
            write_flare(**rows->next(), f);
    });
}

// No section is opened, so the fields land at the archive's current position and the caller
// decides where the record sits.
void write_environment_state(u_archive& out, const environment_state_record& r)
{
    put_str(out, "desc_0", "stringz", r.desc_0);
    put_str(out, "desc_1", "stringz", r.desc_1);
    out.w_s32(0, "desc_time_0", "s32", r.desc_time_0);
    out.w_s32(0, "desc_time_1", "s32", r.desc_time_1);
    out.w_fp32(0, "weight", "fp32", r.weight);
    put_str(out, "next_desc", "stringz", r.next_desc);
    out.w_s32(0, "next_time", "s32", r.next_time);
    put_str(out, "color_cube0", "choose", r.color_cube0);
    put_str(out, "color_cube1", "choose", r.color_cube1);
    out.w_s32(0, "color_cube_time0", "s32", r.color_cube_time0);
    out.w_s32(0, "color_cube_time1", "s32", r.color_cube_time1);
}

// Fields not set here keep the defaults of environment_preset, for example clouds_scale 75 and
// fog_density 1.
environment_preset demo_evening_preset()
{
    environment_preset p;
    p.sky_texture = "sky\\demo_clear";
    p.clouds_texture = "sky\\demo_clouds";
    p.clouds_color = {1.0f, 0.85f, 0.7f, 0.6f};
    p.sky_color = {1.0f, 0.8f, 0.6f, 1};
    p.fog_color = {0.8f, 0.6f, 0.45f, 1};
    p.fog_color2 = {0.6f, 0.5f, 0.5f, 1};
    p.fog_nearplane = 0.5f;
    p.fog_distance = 300;
    p.ambient = {0.12f, 0.1f, 0.09f, 1};
    p.hemi_color = {0.35f, 0.3f, 0.28f, 1};
    p.sun_color = {1.0f, 0.75f, 0.5f, 1};
    p.sun_dir = {-30, 150};
    // Has to equal the name of a record in demo_flares; the night preset names the other one.
    p.flares2 = "sun_flare";
    p.flares_link_to_sun = true;
    p.flares_color = {1.0f, 0.85f, 0.6f, 1};
    p.sun_texture = "demo\\sun";
    p.sun_sprite_color = {1.0f, 0.8f, 0.55f, 1};
    p.sun_sprite_radius = 0.06f;
    return p;
}

// Uses the same sky, cloud and sun textures as the evening. The difference lies in the colours,
// the sun's direction, the flare, and the fog and sun sizes: fog_distance is 150 instead of 300
// and the sprite radius 0.03 instead of 0.06.
environment_preset demo_night_preset()
{
    environment_preset p;
    p.sky_texture = "sky\\demo_clear";
    p.clouds_texture = "sky\\demo_clouds";
    p.clouds_color = {0.3f, 0.3f, 0.4f, 0.4f};
    p.sky_color = {0.15f, 0.18f, 0.3f, 1};
    p.fog_color = {0.05f, 0.06f, 0.1f, 1};
    p.fog_color2 = {0.05f, 0.05f, 0.08f, 1};
    p.fog_nearplane = 0.3f;
    p.fog_distance = 150;
    p.ambient = {0.03f, 0.03f, 0.05f, 1};
    p.hemi_color = {0.08f, 0.08f, 0.12f, 1};
    p.sun_color = {0.25f, 0.3f, 0.45f, 1};
    p.sun_dir = {-50, 200};
    p.flares2 = "demo_flare";
    p.flares_link_to_sun = true;
    p.flares_color = {0.6f, 0.7f, 1.0f, 1};
    p.sun_texture = "demo\\sun";
    p.sun_sprite_color = {0.7f, 0.75f, 0.9f, 1};
    p.sun_sprite_radius = 0.03f;
    return p;
}

std::vector<flare_record> demo_flares()
{
    flare_record sun;
    sun.name = "sun_flare";
    // A default element: enabled, white, 0.05 in size, at position 1.
    sun.elements.push_back(flare_element_record{});
    flare_element_record ring;
    ring.size = {0.12f, 0.12f};
    ring.position = 0.5f;
    ring.color = {1, 0.8f, 0.5f, 0.5f};
    sun.elements.push_back(ring);
    // Copied after the ring is filled in, so it differs only in its flags. With flags0 = 0 it is
    // written as a full element whose enabled bit is clear, giving a reader of the file such a
    // case.
    flare_element_record hidden = ring;
    hidden.flags0 = 0;
    sun.elements.push_back(hidden);
    flare_record demo;
    demo.name = "demo_flare";
    demo.elements.push_back(flare_element_record{});
    return {sun, demo};
}

environment_state_record demo_environment_state()
{
    environment_state_record r;
    // With the same preset in both slots, a mix of the two is that preset at any weight.
    // desc_time_0 keeps its default 0, so the two times differ by 1.
    r.desc_0 = r.desc_1 = "demo_evening";
    r.desc_time_1 = 1;
    r.weight = 1;
    return r;
}

// The chunks are added to the caller's `config` before any file is written, so they remain there
// even when the result is false. Storing `config` itself is left to the caller.
bool write_demo_environment(chunk_file& config, const std::filesystem::path& root)
{
    config.chunk(config_chunk_id("content\\scripts\\flares.bin"), flares_file(demo_flares()));
    config.chunk(config_chunk_id("content\\scripts\\environment_lightning.bin"),
                 environment_lightning_file(lightning_parameters{}));
    const std::filesystem::path presets = root / "content" / "environments";
    // The second preset is not attempted if the first fails. The "night" folder is part of that
    // preset's name, "night\demo_night".
    return write_file(presets / "demo_evening.bin", environment_preset_file(demo_evening_preset())) &&
           write_file(presets / "night" / "demo_night.bin", environment_preset_file(demo_night_preset()));
}

} // namespace vfx
