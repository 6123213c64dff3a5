// The passes of a frame: render_scene's sequence for the main view and the
// user-interface passes, with the shader constants and console variables
// they use.
//
// Every pass only records into the command stream (backend_mt) on the main
// thread; the render-target server (rtx_server_pc) binds the targets around
// each. Passes whose inputs do not exist yet (item lists, lights, the sun's
// cascades, water, wall marks, flares) record nothing of them; the order of
// the targets is already the frame's.

#include <cmath>
#include <cstring>

#include "core/math/matrix.h"
#include "particles/particle_manager.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/effects/r_skybox.h"
#include "uRender/effects/r_water.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/crender.h"
#include "uRender/front/flares.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/menu_drawing.h"
#include "uRender/front/render_passes.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/front/system_ui.h"
#include "uRender/gather/gather_context.h"
#include "uRender/gather/rsg_draw.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/rendered_objects.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

namespace urender {

namespace {

// ---- console variables ----
constexpr u8 pass_flags = uconsole::command::flag_enabled;

// Number of times rpass_bloom repeats the whole four-step chain; each repeat costs four screen
// quads, and 0 skips the chain and leaves its targets undrawn for the frame.
s32 r_filter_dof_passes = 1;
s32 r_filter_bloom_passes = 1;
s32 r_filter_bloom_wide = 1;
float r_sun_specular = 1.0f;
float r_sun_shafts = 0.333f;
float r_mblur_threshold = 1.0f;
float sick_mblur = 0.0f;
// The nominal reach of the depth pre-pass. rpass_zpass scales it by rt_lod_factor but does not go
// below half of it.
float r_zpass_range = 100.0f;
s32 r_zpass_bias = 0;
uconsole::cmd_integer s_dof_passes("r_filter_dof_passes", pass_flags, &r_filter_dof_passes, 0, 100);
uconsole::cmd_integer s_bloom_passes("r_filter_bloom_passes", pass_flags, &r_filter_bloom_passes, 0, 100);
uconsole::cmd_integer s_bloom_wide("r_filter_bloom_wide", pass_flags, &r_filter_bloom_wide, 0, 100);
uconsole::cmd_float s_sun_specular("r_sun_specular", pass_flags, &r_sun_specular, 0.5f, 10.0f);
uconsole::cmd_float s_sun_shafts("r_sun_shafts", pass_flags, &r_sun_shafts, 0.001f, 10.0f);
uconsole::cmd_float s_mblur_threshold("r_mblur_threshold", pass_flags, &r_mblur_threshold, 0.1f, 10.0f);
uconsole::cmd_float s_sick_mblur("sick_mblur", pass_flags, &sick_mblur, 0.0f, 1.0f);
uconsole::cmd_float s_zpass_range("r_zpass_range", pass_flags, &r_zpass_range, 1.0f, 500.0f);
uconsole::cmd_integer s_zpass_bias("r_zpass_bias", pass_flags, &r_zpass_bias, -16, 16);

// ---- constant slots ----
constexpr u32 c_m_screen = 13;
constexpr u32 c_pp_dof = 19;
constexpr u32 c_pp_gasmask = 21;
constexpr u32 c_pp_gasmask_c = 22;
constexpr u32 c_mblur_previous = 24;
constexpr u32 c_sun_position = 26;
constexpr u32 c_sun_direction = 27;
constexpr u32 c_sun_color = 28;
// 29, 30, 31: the near, mid and far cascades.
constexpr u32 c_sun_shadow_near = 29;
constexpr u32 c_ldynamic_pos = 33;
constexpr u32 c_ldynamic_color = 34;
constexpr u32 c_ldynamic_params = 35;
// This slot serves two users in one frame: rpass_combine_setup puts the cloud shadow matrix here,
// and set_player_light_constants later overwrites it with the player light's projection. Whatever
// samples the cloud shadows has to be drawn before rpass_forward.
constexpr u32 c_m_shadow = 37;

// screen_quad passes the address of the name to set_shader, so the names are kept at namespace
// scope, where a pointer to them stays valid while frames are drawn.
const str_shared t_build("build");
const str_shared t_combine("combine");
const str_shared t_combine_post("combine_post");
const str_shared t_mblur_vels("mblur_vels");
const str_shared t_sun_accum("sun_accum");
const str_shared player_light_texture("$pl_light");
// The depth range of the HUD's forward drawing, in front of the world.
constexpr float hud_depth_max = 0.04f;

// The steps of the bloom's filter chain: a target and the filter technique
// drawn into it.
struct bloom_step {
    rtx_server_pc::target into;
    str_shared technique;
};

// blmt is the intermediate target: every second step leaves it for blm1 or blm2, so no step draws
// into the target the step before it has just filled. Reordering the rows breaks that alternation.
const bloom_step dof_steps[] = {{rtx_server_pc::blmt, str_shared("filter_x")},
                                {rtx_server_pc::blm1, str_shared("filter_t")},
                                {rtx_server_pc::blmt, str_shared("filter_y")},
                                {rtx_server_pc::blm2, str_shared("filter_t")}};
const bloom_step bloom_steps[] = {{rtx_server_pc::blmt, str_shared("filter_b")},
                                  {rtx_server_pc::blm3, str_shared("filter_t")}};
// Each level draws a scale step into its "t" target and then a filter step into the plain one,
// from 2 down to 16. The last step draws into blm3, where bloom_steps also ends, so this chain has
// to run after that one.
const bloom_step wide_steps[] = {
    {rtx_server_pc::bx2t, str_shared("scale2")},   {rtx_server_pc::bx2, str_shared("filter2")},
    {rtx_server_pc::bx4t, str_shared("scale4")},   {rtx_server_pc::bx4, str_shared("filter4")},
    {rtx_server_pc::bx8t, str_shared("scale8")},   {rtx_server_pc::bx8, str_shared("filter8")},
    {rtx_server_pc::bx16t, str_shared("scale16")}, {rtx_server_pc::bx16, str_shared("filter16")},
    {rtx_server_pc::blm3, str_shared("upscale")}};

// Grows for the life of the process.
double incremental_time = 0;

const environment_state fallback_environment;

// Never null for the callers: without a scene environment they get the default-constructed state.
// Its fields may hold zeros, which is why the callers test divisors such as sun_shadowrange and
// clouds_scale. The reference may change from call to call and should not be kept across frames.
const environment_state& environment()
{
    const environment_state* state = scene_environment();
    return state ? *state : fallback_environment;
}

_vector vector3(const float v[3], float w) { return {v[0], v[1], v[2], w}; }

float dot3(const _vector& a, const float b[3]) { return a.x * b[0] + a.y * b[1] + a.z * b[2]; }

// A zero vector comes back as zero rather than as NaN, and w is always 0, so the result is a
// direction that a matrix rotates but does not translate.
_vector normalized3(const _vector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? _vector{v.x / length, v.y / length, v.z / length, 0} : _vector{0, 0, 0, 0};
}

// A NaN fails both comparisons and is returned unchanged.
float clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

void screen_quad(rshader* shader, const str_shared& technique)
{
    backend_mt.set_shader(shader, &technique);
    backend_mt.draw_squad(0);
}

} // namespace

// ---- arithmetic ----------------------------------------------------------------

bool triple_wide(u32 width, u32 height) { return height != 0 && width / height >= 3; }

// A shell sort into descending order that moves both arrays together, so order[i] still names the
// item whose weight is weights[i]. Equal weights may change their relative order across the larger
// gaps.
void sort_by_weight(u32* weights, u32* order, u32 count)
{
    // The gaps follow 1, 4, 13, 40 and so on, and the integer division by 3 walks back down the
    // same series: 13 / 3 = 4, 4 / 3 = 1, 1 / 3 = 0, which ends the loop.
    u32 gap = 1;
    while (gap <= count / 3)
        gap = 3 * gap + 1;
    if (count < 3)
        gap = 1;
    for (; gap > 0; gap /= 3) {
        // The series can overshoot the count: with 12 items, 12 / 3 = 4 lets the gap grow to 13,
        // which has no pairs to compare and is skipped before 4 and 1 do the work.
        if (gap >= count)
            continue;
        for (u32 i = gap; i < count; ++i) {
            const u32 weight = weights[i], item = order[i];
            u32 j = i;
            // The strict comparison stops at an equal weight, so equal items are not shifted past
            // each other within a pass.
            for (; j >= gap && weights[j - gap] < weight; j -= gap) {
                weights[j] = weights[j - gap];
                order[j] = order[j - gap];
            }
            weights[j] = weight;
            order[j] = item;
        }
    }
}

// The speed acts as a period: a step of 0.5 s at speed 50 moves the scroll by 0.01. The total is
// kept as a double, since small steps added to a large float would be lost, and just its fraction
// is returned. Floor also wraps a negative total, -0.25 giving 0.75.
float advance_cloud_scroll(double& time, float delta_seconds, float speed)
{
    // A NaN or a division by zero added here would stay in the running total for good, so such a
    // speed leaves the clouds where they are.
    if (speed != 0 && std::isfinite(speed))
        time += double(delta_seconds) / double(speed);
    return float(time - std::floor(time));
}

// Builds a world-to-texture matrix for row vectors, with the translation in the last row: a view
// along v, an orthographic scale, then the scroll. v is taken to be of unit length. The wind sets
// the x axis, so that adding the scroll to x moves the clouds along it.
_matrix cloud_shadow_projection(const float v[3], float wind_direction, float clouds_scale, float scroll)
{
    const _vector V = vector3(v, 0);
    const float a = 3.14159265f - wind_direction;
    const _vector W = {std::cos(a), 0, std::sin(a), 0};
    // Y is V x W, and X below is Y x V, which is the wind direction with its part along V removed.
    // If V is parallel to the wind both axes become zero and the matrix flattens, but no NaN
    // arises.
    _vector Y = normalized3({V.y * W.z - V.z * W.y, V.z * W.x - V.x * W.z, V.x * W.y - V.y * W.x, 0});
    const float along = Y.x * V.x + Y.y * V.y + Y.z * V.z;
    Y = normalized3({Y.x - along * V.x, Y.y - along * V.y, Y.z - along * V.z, 0});
    const _vector X = {Y.y * V.z - Y.z * V.y, Y.z * V.x - Y.x * V.z, Y.x * V.y - Y.y * V.x, 0};
    // The view's origin lies 500 units back along V. The world origin therefore has view depth
    // 500, which the scale below turns into 500 * 0.0005 + 0.5 = 0.75; depths from -1000 to 1000
    // fill the range 0 to 1.
    const _vector E = {-500 * V.x, -500 * V.y, -500 * V.z, 1};
    auto d = [&E](const _vector& axis) { return -(E.x * axis.x + E.y * axis.y + E.z * axis.z); };
    const _matrix L = {{X.x, Y.x, V.x, 0}, {X.y, Y.y, V.y, 0}, {X.z, Y.z, V.z, 0}, {d(X), d(Y), d(V), 1}};
    const float s = clouds_scale != 0 ? clouds_scale : 1.0f;
    const _matrix O = {{1 / s, 0, 0, 0}, {0, -1 / s, 0, 0}, {0, 0, 0.0005f, 0}, {0, 0, 0.5f, 1}};
    // Applied after the scale, so a scroll of 1 equals clouds_scale units in the world. The jump
    // from nearly 1 back to 0 is then one whole texture repeat.
    const _matrix T = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {scroll, 0, 0, 1}};
    return mul(mul(L, O), T);
}

void console_quad(u32 width, u32 height, console_vertex (&out)[4])
{
    const float w = float(width), h = float(height);
    // Half a texel, to line texels up with pixels; an empty window gets no shift instead of a
    // division by zero.
    const float du = width ? 0.5f / w : 0.0f, dv = height ? 0.5f / h : 0.0f;
    // Bottom left, top left, bottom right, top right: the order of a triangle strip. The texture
    // coordinates below are derived from whether x and y are above 0.
    const float corners[4][2] = {{0, h}, {0, 0}, {w, h}, {w, 0}};
    for (u32 i = 0; i < 4; ++i) {
        const float x = corners[i][0], y = corners[i][1];
        out[i] = {x + 1e-5f, y + 1e-5f, 1e-5f, 1.0f, 0xFA7F7F7Fu, (x > 0 ? 1.0f : 0.0f) + du,
                  (y > 0 ? 1.0f : 0.0f) + dv};
    }
}

// ---- the scene -----------------------------------------------------------------

void crender::render_scene(gather_context& context)
{
    rtx_server_pc& targets = *m_targets;
    crt_server& combiner = targets.combiner();
    if (m_phase == 0 && m_view_entity)
        m_lights->dao_update(m_view_entity.part());
    // Asked once and kept for the frame, so that the spawn, the analysis, the cascade drawing and
    // the accumulation all take the same decision.
    const bool sun = m_lights->need_sun();
    backend_mt.set_v(m_camera.view_matrix);
    backend_mt.set_p(m_camera.projection);

    targets.zpass_begin();
    context.fetch();
    if (sun)
        render_smap_sun_spawn();
    rpass_zpass(context);
    targets.zpass_end();
    backend_mt.kickoff(false);
    // Needs the lists used above to be complete, since it copies them. The job then works on the
    // copies while this thread goes on recording from the context's own lists.
    start_analysis(context, sun);

    targets.gbuffer_begin();
    combiner.u_tsample_mode(true, 0);
    rsg_render_normal(context.items_normal);
    if (g_presentation_mode != pm_editor && m_sky)
        m_sky->render_sky(false);
    m_water->render_deffer();
    combiner.u_tsample_mode(false, 0);
    m_wmarks.render(context);
    targets.gbuffer_end();
    targets.render_ssao();

    if (sun)
        render_smap_sun();
    rpass_combine_setup();
    if (sun)
        rpass_accum_sun();
    // The sun's far cascade waits for the analysis itself; whatever it did,
    // the frame goes on only once the job has ended.
    wait_analysis();
    m_lights->dao_update_queue();
    m_lights->render();
    backend_mt.kickoff(false);

    targets.combine_begin();
    rpass_combine_main();
    targets.combine_fwd();
    rpass_forward(context);
    // Volumetric lights are drawn at one of two places: at quality 3 and above here, at the
    // combiner's targets, and at quality 2 further down between flares_begin and flares_end. Below
    // 2 they are not drawn.
    if (m_options.quality_level >= 3)
        m_lights->render_volumetric();
    targets.combine_end();

    targets.distort_begin();
    rpass_distort(context);
    targets.distort_end();

    // The same condition by which r_analyze_primary chooses its motion variant, so the two must be
    // changed together: the items drawn here come from that analysis.
    if (backend_mt.device()->lmblur_support() && m_options.quality_level == 3) {
        targets.lmblur_begin();
        // Reads and reorders the analysis's results, which is allowed here because wait_analysis
        // has already returned.
        rpass_lmblur(m_analysis.lmblur_items);
        targets.lmblur_end();
    }
    rpass_bloom();
    targets.flares_begin();
    if (flares::manager* flares = g_game ? g_game->flares : nullptr)
        flares->render(engine.timing().delta());
    if (m_options.quality_level == 2)
        m_lights->render_volumetric();
    targets.flares_end();
    targets.post_begin();
    rpass_postprocess();
    targets.post_end();
    rpass_gameui();
}

// Index 2 is the far cascade, 1 the mid and 0 the near one. render_smap_sun later draws them in
// the same order, and both run under the same sun decision of render_scene.
void crender::render_smap_sun_spawn()
{
    m_sun.spawn(2);
    m_sun.spawn(1);
    m_sun.spawn(0);
}

void crender::render_smap_sun()
{
    m_sun.draw(2);
    m_sun.draw(1);
    m_sun.draw(0);
    // The passes that follow draw from the main camera, so its matrices are set again after the
    // cascades.
    backend_mt.set_w(identity());
    backend_mt.set_v(m_camera.view_matrix);
    backend_mt.set_p(m_camera.projection);
}

// The sun's and the cloud shadows' constants of the combine shader.
void crender::rpass_combine_setup()
{
    const environment_state& env = environment();
    const float* F = env.flares_dir;
    // Takes the point on the side the camera faces. With the sun behind the viewer the dot product
    // is negative and the opposite point, 500 units ahead, is projected, which keeps a perspective
    // w positive and the position unmirrored.
    const float toward = dot3(m_camera.direction, F) > 0 ? 500.0f : -500.0f;
    const _vector point = {m_camera.position.x + toward * F[0], m_camera.position.y + toward * F[1],
                           m_camera.position.z + toward * F[2], 1};
    _vector projected = transform4(point, m_camera.view_projection);
    const float w = projected.w != 0 ? projected.w : 1.0f;
    projected = {projected.x / w, projected.y / w, projected.z / w, 1};
    // A window without size counts as one pixel, because the half-pixel terms below divide by it.
    const float width = float(engine.window().width() ? engine.window().width() : 1);
    const float height = float(engine.window().height() ? engine.window().height() : 1);
    // Maps -1..1 to texture coordinates 0..1 plus half a pixel, with y turned over because it runs
    // downward there. A sun far outside the view is held a little beyond the edge: a projected x
    // of 3 gives about 2 and becomes 1.1.
    const float x = clamp(0.5f * projected.x + 0.5f + 0.5f / width, -0.1f, 1.1f);
    const float y = clamp(-0.5f * projected.y + 0.5f + 0.5f / height, -0.1f, 1.1f);
    backend_mt.cvar_set_vector(c_sun_position, {x, y, projected.z, 1});
    // The environment keeps the way toward the sun, the light's direction
    // negated, which the shaders' Lambert terms take as it is.
    const _vector toward_sun = vector3(env.sun_dir, 0);
    // The w of 0 keeps the camera's translation out, so the direction is just rotated into view
    // space.
    const _vector in_view = normalized3(transform4(toward_sun, m_camera.view_matrix));
    backend_mt.cvar_set_vector(c_sun_direction, in_view);
    backend_mt.cvar_set_vector(c_sun_color, {env.sun_color[0], env.sun_color[1], env.sun_color[2],
                                             r_sun_specular * env.sun_color[3]});
    set_sun_shadow_constants();
    const float range = env.sun_shadowrange != 0 ? env.sun_shadowrange : 1.0f;
    backend_mt.cvar_set_vector(c_ldynamic_params, {1.0f / range, 24, 24, env.sun_scurve});
    const float scroll = advance_cloud_scroll(incremental_time, engine.timing().delta(), env.clouds_speed);
    // During lightning the cloud shadows are cast along the lightning's direction instead of the
    // sun's.
    const float* V = env.lightning ? env.lightning_dir : env.sun_dir;
    const _matrix shadow = cloud_shadow_projection(V, env.wind_direction, env.clouds_scale, scroll);
    // The matrix takes view-space points: the inverse view brings them back to the world, where
    // the cloud projection starts.
    backend_mt.cvar_set_matrix(c_m_shadow, mul(inverse(m_camera.view_matrix), shadow));
}

// A view-space point to each cascade's texture coordinates in its own
// square (v down the atlas as drawn) and depth scaled and biased. The far
// cascade takes r_sun_tsm_bias only as a trapezoid: drawn as its plain
// orthographic fit, whose depth spans the slice and r_sun_ortho_initial_offs
// toward the sun, that bias (-0.05, some 40 m) would lift every receiver
// above the casters near it and lose their shadows; it is then biased as
// the mid cascade is.
void crender::set_sun_shadow_constants()
{
    const _matrix to_world = inverse(m_camera.view_matrix);
    const float u = 0.5f + backend_mt.pixel_offset() / 2048;
    // One row for each cascade, near, mid, far, as scale and bias; the index must agree with the
    // sun renderer's and with the order of the constant slots.
    const float scale_bias[3][2] = {{r_sun_depth_near_scale, r_sun_depth_near_bias},
                                    {r_sun_depth_far_scale, r_sun_depth_far_bias},
                                    {r_sun_depth_far_scale, m_sun.far_warped() ? r_sun_tsm_bias : r_sun_depth_far_bias}};
    for (int index = 0; index < sun_renderer::cascade_count; ++index) {
        const auto [s, b] = scale_bias[index];
        // Turns clip space into texture space: x from -1..1 to 0..1, y likewise but turned over,
        // so that 1 lands at the top, and z to z * s + b. Both coordinates share the offset u.
        const _matrix bias = {{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, s, 0}, {u, u, b, 1}};
        backend_mt.cvar_set_matrix(c_sun_shadow_near + u32(index), mul(mul(to_world, m_sun.matrix(index)), bias));
    }
}

void crender::rpass_accum_sun()
{
    rtx_server_pc& targets = *m_targets;
    rpass_combine_setup();
    targets.combiner().frame_stamp = engine.frame();
    targets.accum_begin();
    backend_mt.set_w(identity());
    backend_mt.set_v(m_camera.view_matrix);
    backend_mt.set_p(m_camera.projection);
    // Drawn halfway into the sky's depth range and tested against the
    // scene's depth: the sun shades the geometry's pixels, not the sky's,
    // which the combiner leaves unlit (some third of a view with a horizon).
    constexpr float window_depth = r_skybox::sky_depth + (1.0f - r_skybox::sky_depth) / 2;
    backend_mt.set_shader(targets.combiner().sun_accum(), &t_sun_accum);
    // draw_squad is given a clip-space depth, hence 2d - 1. If the sky began at 0.9, the window
    // depth would be 0.95 and the value passed 0.9.
    backend_mt.draw_squad(2 * window_depth - 1);
    targets.accum_end();
}

void crender::rpass_combine_main()
{
    backend_mt.set_w(identity());
    backend_mt.set_v(m_camera.view_matrix);
    backend_mt.set_p(m_camera.projection);
    screen_quad(m_targets->combiner().combiner(), t_combine);
}

// Level geometry with a depth technique of its own, up to the depth
// pre-pass's distance.
void crender::rpass_zpass(gather_context& context)
{
    if (context.items_normal.empty())
        return;
    // With a range of 100, a factor of 1 and a camera reaching 300 this gives 100; a factor of 0.3
    // would give 30 and is raised to 50. The lower limit is applied last, so it also wins over a
    // shorter camera distance.
    const float far_distance =
        std::max(std::min(r_zpass_range * rt_lod_factor, m_camera.far_distance), r_zpass_range * 0.5f);
    // Same field of view, aspect and near plane as the camera's, with the far plane pulled in to
    // the distance above.
    frustum far_plane;
    far_plane.do_construct_from_matrix44(
        mul(m_camera.view_matrix, perspective(m_camera.fov, m_camera.aspect, r_near_plane, far_distance)), 0x10);
    far_plane._finalize();
    r_item_list depth_items;
    collect_zpass_items(context.items_normal, far_plane, depth_items);
    // The phase is set for this list alone and put back to 0 afterwards; render_scene tests for
    // phase 0 at its start.
    phase(4, false);
    rsg_render_normal(depth_items);
    phase(0, false);
}

// Returns the light whose constants were set, as a counted reference that keeps it alive for the
// caller. Without a light it returns null and leaves the constant slots as they were.
gtl::intrusive_ptr<rlight> crender::set_player_light_constants()
{
    gtl::intrusive_ptr<rlight> light = m_player_light ? m_player_light->render_light : nullptr;
    if (!light)
        return nullptr;
    const light_data& data = light->data;
    const _matrix& view = m_camera.view_matrix;
    const _vector at = transform_point(_vector{data.position.x, data.position.y, data.position.z, 1}, view);
    const float reach = data.range * r_latt_factor;
    // The w is one over the squared reach, so a squared distance times w gives 1 at the light's
    // limit without a square root: a reach of 10 gives 0.01, and at distance 5 the product is
    // 0.25.
    backend_mt.cvar_set_vector(c_ldynamic_pos, {at.x, at.y, at.z, 1 / (reach * reach)});
    // A light that is switched off still gets its constants written, with a black colour, so the
    // slot does not keep the values of an earlier frame.
    _vector colour = {0, 0, 0, 0};
    if (data.flags & light_flags::enabled) {
        const float k = light->compute_lod(m_lights->lod_view()) * r_lshadowed;
        const _vector c = light->final_color();
        colour = {c.x * k, c.y * k, c.z * k, c.w * k};
        // The specular term is computed from the colour already scaled by distance and shadow
        // factor, and before desaturate changes it; swapping these lines would alter the
        // highlights.
        colour.w = u_diffuse2s(colour, data.flags & light_flags::alpha_specular);
        desaturate(colour);
    }
    backend_mt.cvar_set_vector(c_ldynamic_color, colour);
    backend_mt.cvar_set_matrix(c_m_shadow, mul(inverse(view), light->view_proj));
    // "$pl_light" shows the projected texture of a light it has not shown.
    if (light != m_prev_player_light && data.texture.c_str()[0]) {
        const rtexture_ref projected = gres_texture()->create_texture(data.texture.c_str());
        gres_texture()->create_texture(player_light_texture.c_str())->copy_surface(projected.get());
    }
    m_prev_player_light = light;
    return light;
}

void crender::rpass_forward(gather_context& context)
{
    phase(0, true);
    // Held for the pass: the game may drop its light meanwhile.
    const gtl::intrusive_ptr<rlight> player_light = set_player_light_constants();
    crt_server& combiner = m_targets->combiner();
    combiner.u_tsample_mode(true, 0);
    m_water->render_forward();
    combiner.u_tsample_mode(false, 0);
    if (g_environment)
        g_environment->render_sun();
    if (m_sky)
        m_sky->render_clouds();
    if (g_environment)
        g_environment->render_lightning();
    m_sectors.fade_render(context);
    if (g_level) {
        g_level->on_render_forward(context);
        const s32 width = s32(engine.window().width()), height = s32(engine.window().height());
        // Squeezes the HUD's depth into the front 4 percent of the range, so a HUD depth of 0.5 is
        // stored as 0.02 and lies before nearly all of the world. The full range has to be
        // restored before the sorted items below are drawn.
        backend_mt.set_viewport(0, 0, width, height, 0.0f, hud_depth_max);
        g_level->on_render_hud_forward(context);
        backend_mt.set_viewport(0, 0, width, height, 0.0f, 1.0f);
    }
    rsg_render_sorted(context.items_forward);
    if (g_game && g_game->hud)
        g_game->hud->render_forward(context, m_camera);
    // These two carry what _setup_hud_matrices saves over to _discard_hud_matrices, so the two
    // calls must stay paired around the draw.
    _matrix saved_hud, saved_camera;
    _setup_hud_matrices(saved_hud, saved_camera);
    rsg_render_sorted(context.items_forward);
    _discard_hud_matrices(saved_hud, saved_camera);
    switch_to_2d(nullptr);
    g_menu_drawing->render_special_menu(m_camera);
}

void crender::rpass_distort(gather_context& context)
{
    const float aspect = float(engine.window().width()) / float(std::max(1u, engine.window().height()));
    backend_mt.cvar_set_matrix(c_m_screen, perspective(r_base_fov, aspect, r_near_plane, 100.0f));
    rsg_render_sorted(context.items_distort);
    m_water->render_distort();
}

namespace {

// The items reordered by sort_by_weight over their weights' bits. A list
// that cannot be copied stays in its order.
void sort_items_by_weight(r_item_list& items)
{
    const u32 count = items.size();
    if (count < 2)
        return;
    u_vector<u32> weights, order;
    r_item_list sorted;
    // All the memory is obtained before anything is changed; a failure leaves the list whole and
    // unsorted. The reserve also means that the push_back calls below need no further growth, so
    // their results can be ignored.
    if (!grown(weights.resize(count) && order.resize(count) && sorted.reserve(count), "motion blur sort"))
        return;
    for (u32 i = 0; i < count; ++i) {
        // The bits are copied, not converted. For non-negative IEEE floats unsigned order equals
        // numeric order: 0.5 is 0x3F000000, 1.0 is 0x3F800000. A set sign bit would place an item
        // first.
        std::memcpy(&weights[i], &items[i].weight, sizeof(u32));
        order[i] = i;
    }
    sort_by_weight(weights.data(), order.data(), count);
    for (u32 i = 0; i < count; ++i)
        (void)sorted.push_back(items[order[i]]);
    items = std::move(sorted);
}

} // namespace

// The full-screen quad comes first and the items are drawn over it, heaviest first. The items need
// last frame's view-projection, which is set just before them.
void crender::rpass_lmblur(r_item_list& items)
{
    crt_server& combiner = m_targets->combiner();
    combiner.u_setup_mblur();
    combiner.recompile_combiner(false);
    screen_quad(combiner.combiner(), t_mblur_vels);
    backend_mt.cvar_set_matrix(c_mblur_previous, m_camera_prev.view_projection);
    sort_items_by_weight(items);
    rsg_render_normal(items);
}

// ---- the analysis ----------------------------------------------------------------

void crender::start_analysis(gather_context& context, bool sun)
{
    m_analysis.lmblur_items.clear(true);
    // The job gets lists of its own, because the passes keep using the context's lists while it
    // runs.
    grown(frame_items.assign(context.items_normal.begin(), context.items_normal.end()), "frame items");
    grown(frame_forward_items.assign(context.items_forward.begin(), context.items_forward.end()),
          "frame forward items");
    analysis_frame& frame = m_analysis_frame;
    frame.view = m_camera.view_matrix;
    frame.camera_position = m_camera.position;
    frame.fov_degrees = m_camera.fov;
    frame.aspect = m_camera.aspect;
    frame.sun_near = r_sun_mid_range;
    // Keeps the far slice at least one unit deep even if the camera sees less far than the mid
    // range: a mid range of 50 and a camera distance of 40 give 51.
    frame.sun_far = std::max(m_camera.far_distance, r_sun_mid_range + 1);
    frame.time_step = engine.timing().delta();
    frame.report_to = &engine.rendered();
    frame.report_to->clear();
    m_analysis_sun = sun;
    // Has to come before the job is added. Otherwise a quick worker could count down first, and
    // the 1 stored afterwards would make wait_analysis loop forever. Everything the job reads is
    // written above this line.
    m_analysis_pending.store(1, std::memory_order_release);
    // Urgent and at the head of the queue, as the main thread waits for the job within the same
    // frame.
    engine.pool().add(threading::taskpool::job::bind<&crender::r_analyze_primary>(this),
                      threading::taskpool::urgent | threading::taskpool::at_head);
}

// Runs as a pool job. The sun and motion choices are template arguments, so they are decided once
// for the list and not for each item.
void crender::r_analyze_primary()
{
    const bool motion = backend_mt.device() && backend_mt.device()->lmblur_support() && m_options.quality_level == 3;
    if (m_analysis_sun)
        (motion ? analyzer<true, true>::analyze : analyzer<true, false>::analyze)(frame_items, m_analysis_frame,
                                                                                  m_analysis);
    else
        (motion ? analyzer<false, true>::analyze : analyzer<false, false>::analyze)(frame_items, m_analysis_frame,
                                                                                    m_analysis);
    // The forward items are analysed with both options off, after the first list and in the same
    // job, so the shared results are never written by two analyses at once.
    analyzer<false, false>::analyze(frame_forward_items, m_analysis_frame, m_analysis);
    // Release: the main thread that sees 0 sees the results.
    m_analysis_pending.fetch_sub(1, std::memory_order_release);
}

// The waiting thread runs pool jobs instead of sleeping, so the wait ends even if no worker is
// free to take the analysis. Any job in the pool may therefore run inside this call.
void crender::wait_analysis()
{
    while (analysis_pending())
        engine.pool().help();
}

void crender::rpass_bloom()
{
    rtx_server_pc& targets = *m_targets;
    rshader* filter = targets.combiner().bloom();
    targets.bloom_gather_begin();
    screen_quad(filter, t_build);
    targets.bloom_gather_end();
    // Draws the steps strictly in order, as later ones build on the targets filled before them. A
    // target that does not exist is bound as null.
    auto run = [&](const bloom_step* steps, u32 count) {
        for (u32 i = 0; i < count; ++i) {
            backend_mt.set_rtargets(targets.get(steps[i].into) ? targets.get(steps[i].into)->render_target()
                                                                 : nullptr,
                                    nullptr, nullptr, nullptr);
            screen_quad(filter, steps[i].technique);
        }
    };
    for (s32 i = 0; i < r_filter_dof_passes; ++i)
        run(dof_steps, 4);
    for (s32 i = 0; i < r_filter_bloom_passes; ++i)
        run(bloom_steps, 2);
    if (r_filter_bloom_wide != 0)
        run(wide_steps, sizeof(wide_steps) / sizeof(wide_steps[0]));
}

void crender::rpass_postprocess()
{
    crt_server& combiner = m_targets->combiner();
    combiner.u_setup_mblur();
    const float d[3] = {m_camera.pp.dof_near, m_camera.pp.dof_focus, m_camera.pp.dof_far};
    auto over = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    // Packs two linear ramps as scale and offset. For near 2, focus 10, far 50 this is 0.25, 0.25,
    // 0.025, 0.125: depth * w - x runs from 0 at near to 1 at focus, depth * z - y from 0 at focus
    // to 1 at far. Equal distances give 0 instead of a division by zero.
    backend_mt.cvar_set_vector(c_pp_dof, {over(d[0], d[1] - d[0]), over(d[1], d[2] - d[1]), over(1, d[2] - d[1]),
                                          over(1, d[1] - d[0])});
    // Maps 0..1 to 0.025..1, so the strength never quite reaches zero.
    const float k = m_camera.gasmask_smoothed * 0.975f + 0.025f;
    _vector c = {0, 0, 0, 0}, v = {0, 0, 0, 0};
    if (m_view_entity) {
        const _vector& g = m_camera.gasmask_color;
        const float mean = (g.x + g.y + g.z) / 3;
        c = {g.x * 0.9f + 0.1f, g.y * 0.9f + 0.1f, g.z * 0.9f + 0.1f, 0};
        // Dividing by the mean of the unlifted colour evens out brightness and keeps the tint: a
        // grey of 0.5 becomes 0.55 / 0.5 = 1.1. A black colour skips the division and stays at
        // 0.1.
        if (mean != 0)
            c = {c.x / mean, c.y / mean, c.z / mean, 0};
        v = transform4(m_camera.gasmask_direction, m_camera.view_matrix);
    }
    backend_mt.cvar_set_vector(c_pp_gasmask, {v.x, v.y, v.z, k});
    const environment_state& env = environment();
    auto ambient = [&env](u32 i, float colour) {
        // Without a view entity the colour is 0, the product is 0 and the lower limit of 0.25 is
        // what the shader gets. The colour enters squared, which strengthens the tint.
        return clamp(std::max(env.ambient[i], 0.001f) * r_lumscale_ambient * 4 * colour * colour, 0.25f, 1.5f);
    };
    backend_mt.cvar_set_vector(c_pp_gasmask_c, {ambient(0, c.x), ambient(1, c.y), ambient(2, c.z), k});
    combiner.recompile_combiner(false);
    screen_quad(combiner.combiner(), t_combine_post);
}

// ---- the user interface ----------------------------------------------------------

namespace {

// Draws into the middle third of a triple-wide screen for the scope of the
// object: the window's width is a third (the interface lays itself out by
// it) and the interface's width reduction is off; nothing otherwise.
class middle_third {
public:
    middle_third()
    {
        cwindow& window = engine.window();
        m_width = window.width();
        m_height = window.height();
        // Decided from the full size: 5760 x 1080 gives 5 in integer division and counts as
        // triple, 3440 x 1440 gives 2 and does not.
        m_on = triple_wide(m_width, m_height);
        if (!m_on)
            return;
        // Code that asks the window for its width inside the scope gets the third, 1920 of 5760,
        // and the viewport below covers pixels 1920 to 3840.
        window.set_width(m_width / 3);
        backend_mt.set_viewport(s32(m_width / 3), 0, s32(m_width / 3), s32(m_height), 0.0f, 1.0f);
        ui_item::ef3_reduce_width(false);
    }
    ~middle_third()
    {
        if (!m_on)
            return;
        // Restores the stored width rather than three times the third, which would lose the
        // remainder: 4000 / 3 is 1333, and 3 * 1333 is 3999.
        engine.window().set_width(m_width);
        backend_mt.set_viewport(0, 0, s32(m_width), s32(m_height), 0.0f, 1.0f);
        ui_item::ef3_reduce_width(true);
    }
    // A copy's destructor would restore the full screen while the original is still drawing into
    // its third.
    middle_third(const middle_third&) = delete;
    middle_third& operator=(const middle_third&) = delete;

private:
    u32 m_width = 0, m_height = 0;
    // Remembered because the destructor cannot ask again: by then the window reports the third,
    // and 1920 x 1080 is no longer triple-wide.
    bool m_on = false;
};

const str_shared select_lang_menu("select_lang_menu");
const str_shared gamma_menu("gamma_menu");
constexpr u8 menu_clears_screen = 0x80;

} // namespace

void crender::rpass_gameui()
{
    switch_to_2d(nullptr);
    if (!g_game || !g_game->hud)
        return;
    // Lives to the end of the method, so the interface is drawn before the full width comes back.
    middle_third third;
    g_game->hud->render_ui();
}

void crender::rpass_mainmenu()
{
    switch_to_2d(nullptr);
    const cwindow& window = engine.window();
    if (window.width() == 0 || window.height() == 0)
        return;
    str_shared page;
    u8 flags = 0;
    // The flags count just when a page is shown; they start at 0, so nothing is cleared otherwise.
    if (g_menu_drawing->shown_page(page, flags) && (flags & menu_clears_screen))
        backend_mt.clear_color({0, 0, 0, 0});
    {
        // The scope must close before the two calls below, since they judge triple_wide by the
        // window's width, which is a third of the real one while the object lives.
        middle_third third;
        g_menu_drawing->render();
    }
    ui_item::ef3_reduce_width(triple_wide(window.width(), window.height()));
    engine.window().triple_screen(triple_wide(window.width(), window.height()));
}

void crender::rpass_maploader(engine_camera& camera)
{
    switch_to_2d(nullptr);
    if (engine.state() != cengine::state_running) {
        // The published view: a load on the secondary thread rewrites the
        // camera meanwhile.
        const camera_view& view = engine.frame_view();
        engine_timing& timing = engine.timing();
        g_particles->update(view.view, view.position, view.direction, timing.delta_ms(), timing.raw_delta_ms(), 0);
    }
    str_shared page;
    u8 flags = 0;
    // The page name is compared only after shown_page has reported one. On the language and gamma
    // pages the loading picture is left out, while the system interface is still drawn.
    const bool settings_page =
        g_menu_drawing->shown_page(page, flags) && (page == select_lang_menu || page == gamma_menu);
    if (!settings_page && !g_hack_black_title_screen && g_game) {
        g_game->maploader_draw_map(camera);
        {
            // Just the text is confined to the middle third; the map before it and the particles
            // after it use the whole screen.
            middle_third third;
            g_game->maploader_draw_text(camera);
        }
        g_game->maploader_draw_particles(camera);
    }
    rpass_system_ui();
}

void crender::rpass_menu_maploader(engine_camera& camera)
{
    switch_to_2d(nullptr);
    if (g_game && g_game->maploader_need_draw_for_menu_level())
        g_game->maploader_draw_for_menu_level(camera);
}

void crender::rpass_console()
{
    switch_to_2d(nullptr);
    uconsole::server* con = console();
    if (!con)
        return;
    // The background needs both a shader and a visible console, whereas render below is called in
    // either case.
    if (shader* background = con->background_shader(); background && con->visible()) {
        console_vertex quad[4];
        console_quad(engine.window().width(), engine.window().height(), quad);
        screen_vertex vertices[4];
        // The quad is computed in console_quad's own vertex type and copied bytewise for the
        // recorder. The assertion compares sizes alone, so a change in the order of fields in
        // either struct has to be matched by hand.
        static_assert(sizeof(quad) == sizeof(vertices), "one layout");
        std::memcpy(vertices, quad, sizeof(quad));
        record_quad(static_cast<rshader*>(background), nullptr, vertices);
    }
    con->render();
}

void crender::rpass_system_ui()
{
    switch_to_2d(nullptr);
    if (system_ui_manager::instance)
        system_ui_manager::instance->render();
}

} // namespace urender
