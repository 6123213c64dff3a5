/*
 * Places the sun's near and mid shadow maps, starts the gathering of their casters, and later
 * draws them and the far map into one depth atlas. Spawning turns the sun and the frame camera
 * into a world-to-clip matrix and clip planes, stores both by index and starts a gather_context on
 * them; drawing waits for that context, renders its items with the stored matrix and drops it. The
 * far map gets its placement from spawn_tsm, and fetch_tsm has a last chance to change its matrix.
 * It has to be drawn first, because its draw clears the depth and its culling needs the mid map's
 * context still alive.
 */
#include "uRender/lights/sun_renderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/gi_solver.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/lights_local.h"
#include "uRender/lights/rlight.h"
#include "uRender/models/model.h"
#include "uRender/targets/crt_server.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"

namespace urender {

// The console commands below hold the addresses of these variables, and the code reads them afresh
// at each spawn or draw, so a new value acts from the next one.
float r_sun_near_range = 6.0f;
float r_sun_mid_range = 16.0f;
float r_sun_ortho_offcenter = 2.0f;
float r_sun_cop_initial_offs = 1000.0f;
float r_sun_ortho_initial_offs = 750.0f;
s32 r_sun_intracull = 1;

namespace {

using namespace lights_local;

constexpr u8 sun_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;
constexpr u8 sun_saved_flags = sun_flags | uconsole::command::flag_saved;

// The lower limits of the two ranges matter: a range of 0 would give a cascade size of 0, and
// ortho_box divides by it.
uconsole::cmd_float s_sun_near_range("r_sun_near_range", sun_flags, &r_sun_near_range, 1, 20);
uconsole::cmd_float s_sun_mid_range("r_sun_mid_range", sun_flags, &r_sun_mid_range, 2, 50);
uconsole::cmd_float s_sun_ortho_offcenter("r_sun_ortho_offcenter", sun_flags, &r_sun_ortho_offcenter, 0, 3);
uconsole::cmd_float s_sun_cop_initial_offs("r_sun_cop_initial_offs", sun_saved_flags, &r_sun_cop_initial_offs, 100,
                                           3000);
uconsole::cmd_float s_sun_ortho_initial_offs("r_sun_ortho_initial_offs", sun_saved_flags, &r_sun_ortho_initial_offs,
                                             100, 3000);
uconsole::cmd_integer s_sun_intracull("r_sun_intracull", sun_flags, &r_sun_intracull, 0, 1);

// The reflective map's scene constants: the viewpoint and the sun's colour.
constexpr u32 c_rsm_viewpoint = 33;
constexpr u32 c_rsm_color = 34;
// What the cascades gather: sectors through portals, every sector,
// dynamic objects and the view entity (flags 60), lights' mask bit 0.
constexpr u32 cascade_gather_flags = gather_context::flag_sectors | gather_context::flag_entities |
                                     gather_context::flag_view_entity | gather_context::flag_all_sectors;
constexpr u32 cascade_entity_mask = 1;

// Each cascade is 1024 texels wide: clip x from -1 to 1 is texels 0 to
// 1024, clip y from 1 to -1 likewise.
constexpr float half_map_texels = 512;

// The box [c - half, c + half] in x and y and [near, far] in depth to
// [-1, 1] and [0, 1].
_matrix ortho_box(const _vec3<float>& c, float half, float near_depth, float far_depth)
{
    // Both extents must be above zero. With c.x = 4 and half = 2, x = 6 goes to 6/2 - 4/2 = 1;
    // with depths 10 to 30, z = 10 goes to 0 and z = 30 to 1.
    const float depth = far_depth - near_depth;
    return {{1 / half, 0, 0, 0}, {0, 1 / half, 0, 0}, {0, 0, 1 / depth, 0},
            {-c.x / half, -c.y / half, -near_depth / depth, 1}};
}

// Moves the map so the world origin falls on a texel corner.
void snap_to_texels(_matrix& m)
{
    // Row c is where the world origin lands, since the matrix is orthographic and w stays 1. For
    // c.x = 0.3 the origin is at texel 665.6; the floor gives 665, and c.x becomes 153/512, about
    // 0.2988. The map moves by less than one texel on each axis.
    const float tx = half_map_texels * m.c.x + half_map_texels;
    const float ty = -half_map_texels * m.c.y + half_map_texels;
    const float snapped_x = (std::floor(tx) - half_map_texels) / half_map_texels;
    const float snapped_y = -(std::floor(ty) - half_map_texels) / half_map_texels;
    m.c.x = snapped_x;
    m.c.y = snapped_y;
}

// The planes are taken from the finished matrix, so call this after the last change to it,
// snapping included; otherwise casters would be gathered for a slightly different volume. The mask
// 31 has its five low bits set, one per plane.
void finish_planes(sun_cascade& cascade)
{
    cascade.planes.do_construct_from_matrix44(cascade.matrix, 31);
    cascade.planes._finalize();
}

// The model's box carried through the part's transform (scale included)
// into an axis-aligned world box: per axis the least and greatest sums of
// the transform's entries times the bounds.
_aabb3 world_box(const _aabb3& box, const matrix_43T* xform)
{
    if (!xform)
        return box;
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    float out_lo[3], out_hi[3];
    for (u32 r = 0; r < 3; ++r) {
        out_lo[r] = out_hi[r] = xform->m[r][3];
        for (u32 a = 0; a < 3; ++a) {
            // A negative entry swaps the ends: -2 times the bounds 1 and 3 gives -2 and -6, so the
            // lesser product goes to the low side and the greater to the high side.
            const float x = xform->m[r][a] * lo[a], y = xform->m[r][a] * hi[a];
            out_lo[r] += std::min(x, y);
            out_hi[r] += std::max(x, y);
        }
    }
    return {{out_lo[0], out_lo[1], out_lo[2], 0}, {out_hi[0], out_hi[1], out_hi[2], 0}};
}

_vec3<float> vec3_of(const _vector& v) { return {v.x, v.y, v.z}; }

} // namespace

sun_gi_function g_sun_gi = &gi_run;

// The far cascade calls this at spawn and again in fetch_tsm; the two results agree only while the
// frame camera and the sun stay unchanged in between.
sun_view_input frame_sun_input(const rlight& sun)
{
    const engine_camera& camera = rimpl.frame_camera();
    sun_view_input in;
    in.direction = sun.data.direction;
    in.position = sun.data.position;
    in.camera_position = vec3_of(camera.position);
    in.camera_forward = vec3_of(camera.direction);
    in.fov_degrees = camera.fov;
    in.aspect = camera.aspect;
    return in;
}

_vector sun_caster_viewpoint(const sun_view_input& in)
{
    const _vec3<float> back = scaled(normalized(in.direction), -r_sun_cop_initial_offs);
    return {in.camera_position.x + back.x, in.camera_position.y + back.y, in.camera_position.z + back.z, 1};
}

// The matrix is read when this runs, not when draw queues it, so cascade 1's matrix must stay in
// place until then.
void GI()
{
    if (g_sun_gi)
        g_sun_gi(rimpl.sun().matrix(1));
}

_matrix sun_light_view(const _vec3<float>& direction, const _vec3<float>& position)
{
    const _vec3<float> d = normalized(direction);
    const _vec3<float> world_up = std::fabs(d.y) > 0.99f ? _vec3<float>{0, 0, 1} : _vec3<float>{0, 1, 0};
    const _vec3<float> u = normalized(sub(world_up, scaled(d, dot(d, world_up))));
    const _vec3<float> v = cross(u, d);
    // The axes stand in the columns, so a row vector times this matrix gives its distances along
    // v, u and d. The last row subtracts the position's own distances, which puts it at the
    // origin.
    return {{v.x, u.x, d.x, 0}, {v.y, u.y, d.y, 0}, {v.z, u.z, d.z, 0},
            {-dot(v, position), -dot(u, position), -dot(d, position), 1}};
}

// The horizontal term is tan(aspect x fov / 2): larger than the view's
// real half width (aspect x tan(fov / 2)) on a landscape screen, which
// keeps a margin. Past 90 degrees (a very wide screen at a wide field of
// view) it turns infinite or negative, and on a portrait screen it falls
// short of the view; the real half width is the floor in both cases.
float sun_cascade_size(float fov_degrees, float aspect, float range)
{
    const float half_fov = fov_degrees * std::numbers::pi_v<float> / 180 * 0.5f;
    const float vertical = std::tan(half_fov) * range;
    const float true_horizontal = aspect * std::tan(half_fov);
    const float wide_angle = aspect * half_fov;
    // With 100 degrees and aspect 2 the wide angle is 100 degrees, past the limit, so the half
    // width is 2 x tan(50), about 2.38 times the range.
    const float horizontal =
        (wide_angle < std::numbers::pi_v<float> / 2 ? std::max(std::tan(wide_angle), true_horizontal) : true_horizontal)
        * range;
    // For 90 degrees, aspect 1 and range 6 both half extents are 6, the diagonal is 16.97, and
    // rounding up to 1/32 gives 17. The caller uses this as half the side, so that map is 34
    // across.
    return std::ceil(2 * std::sqrt(vertical * vertical + horizontal * horizontal) * 32) / 32;
}

sun_cascade sun_cascade_view(const sun_view_input& in, float range)
{
    const _matrix view = sun_light_view(in.direction, in.position);
    const float size = sun_cascade_size(in.fov_degrees, in.aspect, range);
    // A field of view narrower than r_base_fov pulls the centre back toward the camera: at half
    // the base, with offset 2 and range 16, it lies 16 ahead instead of 32. Wider views are capped
    // at 1, and a base of zero or less also gives 1.
    const float zoom = r_base_fov > 0 ? std::max(0.0f, std::min(in.fov_degrees / r_base_fov, 1.0f)) : 1.0f;
    const _vec3<float> ahead = scaled(normalized(in.camera_forward), zoom * r_sun_ortho_offcenter * range);
    const _vec3<float> c = transform_point(
        _vec3<float>{in.camera_position.x + ahead.x, in.camera_position.y + ahead.y, in.camera_position.z + ahead.z}, view);
    sun_cascade out;
    // Depth grows along the light's travel, so the extra offset extends the box toward the sun and
    // takes in casters far above the view. With size 17 and offset 750 the box runs from c.z - 767
    // to c.z + 17.
    out.matrix = mul(view, ortho_box(c, size, c.z - size - r_sun_ortho_initial_offs, c.z + size));
    snap_to_texels(out.matrix);
    finish_planes(out);
    return out;
}

// ---- the cascades of a frame ---------------------------------------------------

sun_renderer::sun_renderer() = default;
sun_renderer::~sun_renderer() = default;

void sun_renderer::spawn(int index)
{
    if (index == 2) {
        spawn_tsm();
        return;
    }
    const light_server* lights = rimpl.lights();
    // Without a sun or with a bad index nothing changes: the slot keeps its earlier matrix, planes
    // and context.
    if (index < 0 || index > 1 || !lights || !lights->sun())
        return;
    const sun_view_input in = frame_sun_input(*lights->sun());
    const sun_cascade cascade = sun_cascade_view(in, index == 0 ? r_sun_near_range : r_sun_mid_range);
    const u32 kind = r_gi != 0 && index == 1 ? gather_context::kind_rsm : gather_context::kind_smap;
    start_gathering(index, cascade, kind, sun_caster_viewpoint(in));
}

void sun_renderer::start_gathering(int index, const sun_cascade& cascade, u32 kind, const _vector& viewpoint)
{
    // The old gathering was given a pointer to this slot's frustum, so it is destroyed before the
    // slot is overwritten.
    m_context[index].reset();
    m_matrix[index] = cascade.matrix;
    m_frustum[index] = cascade.planes;
    m_context[index] = std::make_unique<gather_context>(m_hint[index], kind, rimpl.sectors().default_sector(),
                                                        &m_frustum[index], cascade.matrix, viewpoint,
                                                        cascade_gather_flags, cascade_entity_mask,
                                                        gather_context::completion_hook());
}

void sun_renderer::draw(int index)
{
    if (index < 0 || index >= cascade_count || !m_context[index] || !rimpl.targets())
        return;
    // This repeats the choice made in spawn; r_gi must not change between the two calls, or the
    // gathering's kind and the targets bound here would disagree.
    const bool reflective = r_gi != 0 && index == 1;
    crt_server& combiner = rimpl.targets()->combiner();
    ogl_tex* depth = combiner.smd() ? combiner.smd()->render_target() : nullptr;
    if (reflective)
        backend_mt.set_rtargets(combiner.rsmf() ? combiner.rsmf()->render_target() : nullptr,
                                combiner.rsmn() ? combiner.rsmn()->render_target() : nullptr, nullptr, depth);
    else
        backend_mt.set_rtargets(nullptr, nullptr, nullptr, depth);
    // The squares of the atlas: 0 at (0, 0), 1 at (1024, 0), 2 at (1024, 1024).
    const s32 x = index == 0 ? 0 : cascade_texels;
    const s32 y = index == 2 ? cascade_texels : 0;
    // fetch_tsm comes before the projection is set below, since it may replace the matrix. The
    // clear would erase cascades 0 and 1 if they were already drawn.
    if (index == 2) {
        fetch_tsm();
        backend_mt.clear_depth_stencil(1.0f, 0);
    }
    backend_mt.set_viewport(x, y, cascade_texels, cascade_texels, 0, 1);

    // The stored matrix already goes from world to clip space, so it serves alone as the
    // projection.
    backend_mt.set_w(identity());
    backend_mt.set_v(identity());
    backend_mt.set_p(y_mirrored(m_matrix[index]));
    if (reflective) {
        const light_server* lights = rimpl.lights();
        const rlight* sun = lights ? lights->sun() : nullptr;
        const _vec3<float> d = sun ? normalized(sun->data.direction) : _vec3<float>{0, -1, 0};
        const _vector& camera = rimpl.frame_camera().position;
        backend_mt.cvar_set_vector(c_rsm_viewpoint,
                                   {camera.x - 1000 * d.x, camera.y - 1000 * d.y, camera.z - 1000 * d.z, 0});
        backend_mt.cvar_set_vector(c_rsm_color, sun ? sun->final_color() : _vector{0, 0, 0, 0});
    }

    rimpl.phase(reflective ? 3 : 2, false);
    // The item list is complete only after this wait. For cascade 2 it can be the second fetch, as
    // fetch_tsm may have waited already.
    m_context[index]->fetch();
    if (index == 2 && r_sun_intracull && m_context[1])
        cull_inside_mid_cascade();
    rimpl.rsg_render_normal(m_context[index]->items_normal);
    // Dropping the context makes a repeated draw return at the guard. It also means that once
    // cascade 1 is drawn, cascade 2 can no longer leave out its casters.
    m_context[index].reset();
    if (reflective)
        backend_mt.call(backend_layer::call_delegate(&GI));
    backend_mt.kickoff(false);
}

void sun_renderer::cull_inside_mid_cascade()
{
    const frustum& mid = m_frustum[1];
    for (r_item_std& item : m_context[2]->items_normal) {
        if (item.processed)
            continue;
        // One bit per plane, 31 for five planes, set afresh so that no item starts from another's
        // mask. A box that merely crosses a plane stays in cascade 2, since part of its shadow may
        // fall outside the mid map.
        u32 mask = (1u << mid.count) - 1;
        if (mid.test_overlap_aabb(world_box(item.model->read_bounds().box, item.xform), mask) == overlap_inside)
            item.processed = 1;
    }
}

} // namespace urender
