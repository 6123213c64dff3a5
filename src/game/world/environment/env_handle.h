#pragma once
// Environment presets: named, complete descriptions of how the world looks
// outdoors (sky and clouds, fog, wind, ambient and hemisphere light, the
// sun's colour, direction and sprite, the flare that stands for the sun,
// light shafts and a few lighting scales).
//
// One tagged archive per preset, "content\environments\<name>.bin", named
// by its path below that folder (lower case, a backslash after each
// sub-folder, no extension). The game reads every preset once at the
// application's start into the library (env_handle_manager) and never
// changes them; the environment's mixer (env_mixer.h) copies them into its
// own slots, which are env_handle_desc records too.
//
// Threads: loading runs on the thread that starts the application;
// afterwards the library is read-only. Presets are counted atomically, so
// the mixer may hold and release them on the game-frame thread.

#include "core/archive/u_archive.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "uRender/backend/textures/asset_manager.h"
#include "uRender/front/shader.h"

// The description record, the stored preset and the mixer's working slots.
// Directions are (pitch, heading) in degrees; other angles radians; colours
// red, green, blue, alpha.
struct env_handle_desc {
    // The reset of a working slot: every field but the kept ones (the sky
    // textures, the direction pairs, the flare's link and colour, the light
    // shafts, the sun sprite and its shader) to its default.
    void invalidate();

    str_shared sky_texture;
    str_shared sky_hdr_light_texture;
    str_shared clouds_texture;
    _vec4<float> clouds_color = {1, 1, 1, 0.5f};
    float clouds_scale = 75;
    float clouds_speed = 150;
    _vec4<float> sky_color = {1, 1, 1, 1};
    float sky_rotation = 0;
    _vec4<float> fog_color = {0.5f, 0.5f, 0.5f, 1};
    _vec4<float> fog_color2 = {0.5f, 0.5f, 0.5f, 1};
    float fog_nearplane = 1;
    float fog_distance = 450;
    float fog_skygradient = 2;
    float fog_height = 5;
    float fog_baseheight = 0;
    float fog_density = 1;
    float wind_direction = 0;
    float wind_speed = 0;
    _vec4<float> ambient = {0.01f, 0.01f, 0.01f, 1};
    _vec4<float> hemi_color = {0.15f, 0.15f, 0.15f, 1};
    float hemi_spec = 1;
    float ssr_factor = 1;
    _vec4<float> sun_color = {0.55f, 0.5f, 0.42f, 1};
    float sun_shadowrange = 150;
    float light_lod = 1;
    float lum_scale = 1;
    float lum_ambient_lights = 1;
    _vec2<float> sun_dir = {0, 0};
    bool flares_link_to_sun = false;
    _vec2<float> flares_dir = {0, 0};
    _vec4<float> flares_color = {0, 0, 0, 0};
    float sun_scurve = 24;
    float lshafts_intensity = 0;
    _vec4<float> lshafts_color = {0, 0, 0, 0};
    str_shared sun_texture;
    _vec4<float> sun_sprite_color = {0, 0, 0, 0};
    float sun_sprite_radius = 0;
    // "effects\sun" with sun_texture; null without a sun texture.
    urender::shader_ptr sun_shader;
    // The flare description that stands for the sun (null: none).
    str_shared flares2;
};

// A stored preset: its description, count and name.
class env_handle_def final : public env_handle_desc, public gtl::intrusive_base {
public:
    using ptr = gtl::intrusive_ptr<env_handle_def>;

    // Reads the 38 fields in file order, makes the sun shader (none
    // without a sun texture) and, when the flare is linked to the sun,
    // takes the sun's direction for the flare's.
    void load(u_archive& in);
    // Writes the 38 values in the same order (the flare direction as held).
    void save(u_archive& out) const;

    // The library's hooks (asset_manager).
    void load_bin(u_archive& in) { load(in); }
    void clear();

    str_shared name;
};

// The preset library: "content\environments\" and its sub-folders, 53
// buckets by the name's CRC; a miss is the shared null handle.
class env_handle_manager final : public asset_manager<env_handle_def> {
public:
    env_handle_manager() : asset_manager("content\\environments\\", "environment") {}
    ~env_handle_manager() override { clear(); }

    void create(handle& out) override { out = handle(new env_handle_def); }
    // The first preset in bucket order 0..52, or the null handle.
    handle first() const;
};
