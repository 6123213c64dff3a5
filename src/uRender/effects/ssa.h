#pragma once
// The screen-size thresholds of levels of detail, computed once a frame
// (ssa_initialize_frame, called by the frame before gathering) so that the
// per-object tests need no square roots: each threshold is a size in
// pixels turned, for the resolution, field of view, fog and quality of the
// frame, into the ratio radius^2 / distance^2 an object is compared with.
//
// Console variables (not saved): "r_adaptive_ssa", "r_glodswitch_1",
// "r_glodswitch_2", "r_lod_pfade_start", "r_lod_pfade_end",
// "r_lod_light_srange", "r_lod_light_urange", "r_lod", "r_lod_discard",
// "r_lod_shader_range".
//
// Threads: written on the main thread before the frame's gathering jobs
// start, read by them.

#include "core/types.h"

// The per-frame outputs.
extern float g_screen_area;
extern float rt_lod_factor;
extern float rt_ssa_discard;
extern float rt_ssa_pfade_start;
extern float rt_ssa_pfade_end;
extern float rt_ssa_glodswitch_1;
extern float rt_ssa_glodswitch_2;
extern float rt_light_dist_shd;
extern float rt_light_dist_shd_inv;
extern float rt_light_dist_uns;
extern float rt_light_dist_uns_inv;

namespace urender {

// What one frame's thresholds depend on.
struct ssa_inputs {
    float fov = 67.5f;
    float far_distance = 100;
    u32 render_width = 0;
    u32 render_height = 0;
    float fog_start = 0;
    float fog_end = 0;
    u32 quality_level = 0;
    // The environment's light level of detail.
    float light_lod = 1;
};

// The outputs above (and rt_shlod_dist) for these inputs.
void ssa_compute(const ssa_inputs& in);
// ssa_compute for the renderer's frame camera, render size, quality level
// and environment.
void ssa_initialize_frame();

} // namespace urender
