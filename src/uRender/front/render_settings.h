#pragma once
// The renderer's settings that the render backend reads: the quality level
// (0 to 3; it picks the shader cache file), the shader platform and the
// tessellation value (written by the shader cache), the high-anisotropy
// switch (non-zero: sampler anisotropy is not clamped to 4).
//
// Threads: written at start-up and by the settings menu between frames.

#include "core/types.h"

namespace urender {

struct render_settings {
    u32 quality_level = 0;
    u32 shader_platform = 7;
    u32 high_anisotropy = 0;
    u32 tessellation = 0;
    // Vertical synchronisation wanted (the device's context capture).
    u32 vsync = 0;
};

} // namespace urender

extern urender::render_settings g_render_settings;

// Console variables of the renderer that the backend reads: "r_gamma" (the
// display gamma, 0.5 to 2), the shadow LOD distance and the light scales of
// the ambient and the sky lighting. "r_near_plane" is registered here too;
// the engine's camera owns its value (vEdiroz/engine/engine_camera.h).
extern float r_gamma;
extern float rt_shlod_dist;
extern float r_lumscale_ambient;
extern float r_lumscale_ao;
// "r_view_distance": how far the view reaches (m), 1 to 10000; the level
// sets it from its parameters.
extern float r_view_distance;
// Where a gradual change of the view distance heads and how fast (the
// environment drives them; setting "r_view_distance" ends the change).
extern float r_view_distance_target;
extern float r_view_distance_speed;

// The renderer's switches ("r_sun" 0x1, "r_sun_focus" 0x2, "r_sun_tsm" 0x4,
// "r_props" 0x20, "r_clouds" 0x40; 0x80 draws a level frame without a
// current sector, set by no console variable). Initially 0x63.
extern u32 r_flags;
inline constexpr u32 r_flags_no_sector = 0x80;
inline constexpr u32 r_flags_props = 0x20;
inline constexpr u32 r_flags_sun_focus = 0x2;
inline constexpr u32 r_flags_sun_tsm = 0x4;

// The renderer's tuning variables ("r_texmipbias", the sun's shadow and
// depth terms, "r_lumscale_sun", the shadow-map depth terms).
extern float r_tf_mipbias;
extern float r_sun_tsm_projection;
extern float r_sun_tsm_bias;
extern float r_sun_depth_far_scale;
extern float r_sun_depth_far_bias;
extern float r_sun_depth_near_scale;
extern float r_sun_depth_near_bias;
extern float r_lumscale_sun;
extern float r_smap_depth_scale;
extern float r_smap_depth_bias;
