// The levels of detail's screen-size thresholds.

#include "uRender/effects/ssa.h"

#include <algorithm>
#include <cmath>

#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

// Turns detail settings given in pixels into squared radius-to-distance ratios, and the light and
// shader ranges into distances, for one frame. ssa_initialize_frame collects the inputs from the
// camera, the engine and the environment; ssa_compute folds them into one effective screen area,
// g_screen_area. The outputs after it derive from that area: the ratios divide by it and the
// distances grow with its square root.
float g_screen_area = 0;
float rt_lod_factor = 1;
float rt_ssa_discard = 0;
float rt_ssa_pfade_start = 0;
float rt_ssa_pfade_end = 0;
float rt_ssa_glodswitch_1 = 0;
float rt_ssa_glodswitch_2 = 0;
float rt_light_dist_shd = 0;
float rt_light_dist_shd_inv = 0;
float rt_light_dist_uns = 0;
float rt_light_dist_uns_inv = 0;

namespace urender {

namespace {

constexpr u8 ssa_flags = uconsole::command::flag_enabled;
constexpr float design_pixels = 786432.0f;  // 1024 x 768

s32 r_adaptive_ssa = 1;
float r_glodswitch_1 = 256.0f / 3;
float r_glodswitch_2 = 128.0f / 3;
float r_lod_pfade_start = 48;
float r_lod_pfade_end = 32;
float r_lod_light_srange = 66;
float r_lod_light_urange = 125;
float r_lod = 1;
float r_lod_discard = 8;
float r_lod_shader_range = 14;
uconsole::cmd_integer s_adaptive_ssa("r_adaptive_ssa", ssa_flags, &r_adaptive_ssa, 0, 1);
uconsole::cmd_float s_glodswitch_1("r_glodswitch_1", ssa_flags, &r_glodswitch_1, 0, 1024);
uconsole::cmd_float s_glodswitch_2("r_glodswitch_2", ssa_flags, &r_glodswitch_2, 0, 1024);
uconsole::cmd_float s_pfade_start("r_lod_pfade_start", ssa_flags, &r_lod_pfade_start, 32, 512);
uconsole::cmd_float s_pfade_end("r_lod_pfade_end", ssa_flags, &r_lod_pfade_end, 16, 128);
uconsole::cmd_float s_light_srange("r_lod_light_srange", ssa_flags, &r_lod_light_srange, 10, 100);
uconsole::cmd_float s_light_urange("r_lod_light_urange", ssa_flags, &r_lod_light_urange, 10, 200);
uconsole::cmd_float s_lod("r_lod", ssa_flags, &r_lod, 0.01f, 100);
uconsole::cmd_float s_lod_discard("r_lod_discard", ssa_flags, &r_lod_discard, 0, 16);
uconsole::cmd_float s_shader_range("r_lod_shader_range", ssa_flags, &r_lod_shader_range, 5, 100);

// Reads g_screen_area, so ssa_compute has to set it first. With an area of 786432 the default 8
// pixels of r_lod_discard become 64 / 786432, about 0.00008; four times the area makes the ratio a
// quarter of that.
float ratio(float pixels) { return pixels * pixels / g_screen_area; }

} // namespace

void ssa_compute(const ssa_inputs& in)
{
    // Zooming in counts as extra area: half the base field angle gives f = 4, which quarters the
    // ratios, so an object passes the same test at twice the distance.
    const float f = (r_base_fov / in.fov) * (r_base_fov / in.fov);
    const float pixels = r_adaptive_ssa ? float(in.render_width) * float(in.render_height) : design_pixels;
    const float a0 = (r_lod + 0.0000001f) * f * pixels;
    // Near fog shrinks the area. Fog from 40 to 80 with a far distance of 100 gives 220 / 3 / 100,
    // about 0.73; fog distances of 0 give 1/3.
    const float k = std::clamp(((in.fog_start + in.fog_end + in.far_distance) / 3) / in.far_distance, 0.0f, 1.0f);
    const float q = float(std::min(in.quality_level, 3u)) / 3;
    // Quality 0 scales the area by 0.75, and 3 or more by 1.25. The 0.001 keeps this factor above
    // zero when k is 0, since the ratios divide by the area.
    g_screen_area = (1.25f * q + 0.75f * (1 - q)) * (std::sqrt(k) + 0.001f) * a0;
    // A linear scale, hence the root: four times the design area doubles the distances below.
    rt_lod_factor = std::sqrt(g_screen_area / design_pixels);
    rt_ssa_discard = ratio(r_lod_discard);
    rt_ssa_pfade_start = ratio(r_lod_pfade_start);
    rt_ssa_pfade_end = ratio(r_lod_pfade_end);
    rt_ssa_glodswitch_1 = ratio(r_glodswitch_1);
    rt_ssa_glodswitch_2 = ratio(r_glodswitch_2);
    rt_shlod_dist = r_lod_shader_range * rt_lod_factor;
    rt_light_dist_shd = r_lod_light_srange * in.light_lod * rt_lod_factor;
    rt_light_dist_shd_inv = 1 / rt_light_dist_shd;
    rt_light_dist_uns = in.light_lod * r_lod_light_urange * rt_lod_factor;
    rt_light_dist_uns_inv = 1 / rt_light_dist_uns;
}

void ssa_initialize_frame()
{
    const engine_camera& camera = rimpl.frame_camera();
    ssa_inputs in;
    in.fov = camera.fov;
    in.far_distance = camera.far_distance;
    in.render_width = engine.render_width;
    in.render_height = engine.render_height;
    in.quality_level = rimpl.options().quality_level;
    // Without an environment the defaults of ssa_inputs stand, among them a light_lod of 1, so the
    // light distances and their inverses still have a usable scale.
    if (const environment_state* environment = scene_environment()) {
        in.fog_start = environment->fog_start;
        in.fog_end = environment->fog_end;
        in.light_lod = environment->light_lod;
    }
    ssa_compute(in);
}

} // namespace urender
