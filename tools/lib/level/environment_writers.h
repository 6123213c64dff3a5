#pragma once
// Writers of the environment's data, for tests, fuzz seeds and the demo:
//
//   environment_preset_file   a preset, "content\environments\<name>.bin"
//                             (38 fields, no section)
//   environment_lightning_file the lightning parameters, the config.bin
//                             chunk "content\scripts\environment_lightning.bin"
//                             (a section "lightning" of ten fields)
//   flares_file               the flare descriptions, the config.bin chunk
//                             "content\scripts\flares.bin" ("descriptions",
//                             each with its "elements"; a record's enabled
//                             bit may be clear)
//   write_environment_state   the environment's saved record, at the head
//                             of a level's "startup" record
//   write_demo_environment    the demo's two presets ("demo_evening" and
//                             "night\demo_night"), its flares ("sun_flare",
//                             "demo_flare") and its lightning parameters
//
// Options 0 gives the plain form the content uses; archive_def::debug_info
// adds the field tags (two-tag strings as the reader expects them).

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/content_writers.h"

namespace vfx {

using rgba = std::array<float, 4>;
using pair2 = std::array<float, 2>;

struct environment_preset {
    std::string sky_texture = "sky\\demo_clear";
    std::string sky_hdr_light_texture = {};
    rgba sky_color = {1, 1, 1, 1};
    float sky_rotation = 0;
    std::string clouds_texture = {};
    rgba clouds_color = {1, 1, 1, 0.5f};
    float clouds_scale = 75;
    float clouds_speed = 150;
    float fog_distance = 450;
    rgba fog_color = {0.5f, 0.5f, 0.5f, 1};
    rgba fog_color2 = {0.5f, 0.5f, 0.5f, 1};
    float fog_nearplane = 1;
    float fog_skygradient = 2;
    float fog_height = 5;
    float fog_baseheight = 0;
    float fog_density = 1;
    float wind_direction = 0;
    float wind_speed = 0;
    rgba ambient = {0.01f, 0.01f, 0.01f, 1};
    rgba hemi_color = {0.15f, 0.15f, 0.15f, 1};
    float hemi_spec = 1;
    float ssr_factor = 1;
    rgba sun_color = {0.55f, 0.5f, 0.42f, 1};
    // (pitch, heading), degrees.
    pair2 sun_dir = {-30, 60};
    float sun_shadowrange = 150;
    float sun_scurve = 24;
    float light_lod = 1;
    float lum_scale = 1;
    float lum_ambient_lights = 1;
    std::string flares2 = {};
    pair2 flares_dir = {0, 0};
    bool flares_link_to_sun = false;
    rgba flares_color = {1, 1, 1, 1};
    float lshafts_intensity = 0;
    rgba lshafts_color = {1, 1, 1, 1};
    std::string sun_texture = {};
    rgba sun_sprite_color = {1, 1, 1, 1};
    float sun_sprite_radius = 0;
};

struct lightning_parameters {
    std::string top_texture = "demo\\sun";
    pair2 top_radius = {0.05f, 0.05f};
    float top_opacity = 1;
    std::string center_texture = "demo\\sun";
    pair2 center_radius = {0.1f, 0.1f};
    float center_opacity = 1;
    float fog_factor = 0.2f;
    float sky_factor = 0.5f;
    float sun_factor = 1;
    float hemi_factor = 0.3f;
};

struct flare_element_record {
    // Bit 0: enabled.
    u8 flags0 = 1;
    rgba color = {1, 1, 1, 1};
    pair2 size = {0.05f, 0.05f};
    pair2 offset = {0, 0};
    float position = 1;
    float rotation = 0;
    float size_to_src = 0;
    u8 fade_to_src = 0;
    float fade_to_src_start = 0;
    float fade_to_src_end = 1;
    u8 cone_fade = 0;
    float cone_fade_start = 0;
    float cone_fade_end = 3.14159265f;
    u8 tf_columns = 1;
    u8 tf_rows = 1;
    u8 tf_num = 0;
};

struct flare_record {
    std::string name;
    std::string texture_name = "demo\\sun";
    std::string shader_name = "effects\\flare";
    float fade_in_time = 0.1f;
    float fade_out_time = 0.1f;
    // Radians; the description keeps its cosine.
    float fade_to_camera = 3.14159265f;
    u8 distance_fade = 0;
    float distance_fade_start = 0;
    float distance_fade_end = 0;
    float occ_scale = 1;
    float cull_distance = 1000;
    std::vector<flare_element_record> elements = {};
};

struct environment_state_record {
    std::string desc_0 = {};
    std::string desc_1 = {};
    s32 desc_time_0 = 0;
    s32 desc_time_1 = 0;
    float weight = 1;
    std::string next_desc = {};
    s32 next_time = 0;
    std::string color_cube0 = {};
    std::string color_cube1 = {};
    s32 color_cube_time0 = 0;
    s32 color_cube_time1 = 0;
};

bytes environment_preset_file(const environment_preset& preset, u8 options = 0);
bytes environment_lightning_file(const lightning_parameters& params, u8 options = 0);
bytes flares_file(const std::vector<flare_record>& flares, u8 options = 0);
void write_environment_state(u_archive& out, const environment_state_record& record);

// The demo's presets: the evening (a low sun, sky and clouds, the sun's
// flare linked to it) and the night.
environment_preset demo_evening_preset();
environment_preset demo_night_preset();
std::vector<flare_record> demo_flares();
// The demo level's record: "demo_evening" shown whole.
environment_state_record demo_environment_state();
// The presets as files below `root`, the flares and the lightning as
// chunks of the configuration file.
bool write_demo_environment(chunk_file& config, const std::filesystem::path& root);

} // namespace vfx
