// The water surfaces: registering a patch with its mirror and reflection
// view, the water jobs' count, and the three drawing steps.

#include "uRender/effects/r_water.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>

#include "core/math/constants.h"
#include "core/threading/taskpool.h"
#include "core/threading/thread.h"
#include "uRender/backend/buffers/sceneglobals.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/effects/r_skybox.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/renderable.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/gather/gather_context.h"
#include "uRender/models/model_base.h"
#include "uRender/sectors/visibility_context.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

namespace {

// The water constants of the shaders.
constexpr u32 c_ambient = 9;
constexpr u32 c_m_screen = 13;
// The constants from here to c_water_filter are written per patch by applyconfig; c_water_ssrefl
// and c_m_screen are written once per render_forward, ahead of its patches.
constexpr u32 c_water_color = 41;
constexpr u32 c_water_blend = 42;
constexpr u32 c_water_transition = 43;
constexpr u32 c_water_move = 44;
constexpr u32 c_water_filter = 45;
constexpr u32 c_water_ssrefl = 46;

// XYZ and one texture coordinate: 20 bytes.
constexpr u32 declaration_xyzt = 10;
constexpr u32 water_triangle_list = 4;
struct water_vertex {
    float x, y, z, u, v;
};
// fill_vb hands sizeof(water_vertex) to the stream as the stride while the draws name the
// declaration by number, so a member added here would shift every vertex after the first.
static_assert(sizeof(water_vertex) == 20, "the XYZT declaration's stride");

// A transparency depth of zero would send an infinity to the shaders.
constexpr float min_transparency_depth = 0.0001f;

const str_shared t_mask("mask");
const str_shared t_zfill("zfill");
const str_shared t_forward("forward");
const str_shared t_distort("distort");
const str_shared t_unmask("unmask");

s32 r_zbuffer4x_water = 1;
uconsole::cmd_integer s_zbuffer4x_water("r_zbuffer4x_water", uconsole::command::flag_enabled, &r_zbuffer4x_water, 0,
                                        1);

using v3 = _vec3<float>;

v3 sub(const v3& a, const v3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
v3 add(const v3& a, const v3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
v3 scale(const v3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(const v3& a, const v3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
v3 cross(const v3& a, const v3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
v3 xyz(const _vector& v) { return {v.x, v.y, v.z}; }

// A zero vector comes back unchanged instead of being divided by zero. (3, 0, 4) has length 5 and
// becomes (0.6, 0, 0.8).
v3 normalize(const v3& a)
{
    const float length = std::sqrt(dot(a, a));
    return length > 0 ? scale(a, 1 / length) : a;
}

// v mirrored in the plane through the origin with unit normal n.
v3 mirrored(const v3& v, const v3& n) { return sub(v, scale(n, 2 * dot(n, v))); }

// The mean unit normal of the corners' fan, negated: the normal faces away
// from the side the winding is seen counter-clockwise from.
v3 fan_normal(const v3* p, u32 count)
{
    // Needs count of at least 3, since the sum is divided by count - 2. Each triangle adds a unit
    // normal, so a large one weighs no more than a small one. For (0,0,0), (1,0,0), (1,0,1),
    // (0,0,1) both crosses give (0,-1,0) and the result is (0,1,0).
    v3 sum = {0, 0, 0};
    for (u32 k = 2; k < count; ++k)
        sum = add(sum, normalize(cross(sub(p[k - 1], p[0]), sub(p[k], p[k - 1]))));
    sum = normalize(scale(sum, 1.0f / float(count - 2)));
    return normalize(scale(sum, -1));
}

// A plane of the reflection frustum, turned so that `inside` is inside.
void add_plane(frustum& view, const v3& n, float d, const v3& inside)
{
    // Inside means n·p + d <= 0 here, the opposite sign to the clip planes of eye_side. For the
    // plane y = 0 with normal (0,1,0) and `inside` at (0,2,0) the distance is 2, so the plane is
    // stored as (0,-1,0), 0.
    _plane plane{n, d};
    if (dot(n, inside) + d > 0)
        plane = {scale(n, -1), -d};
    view._add(plane);
}

_vector row(float x, float y, float z, float w) { return {x, y, z, w}; }

// The camera's projection with its far distance cut to `far_distance`.
_matrix culling_projection(const engine_camera& camera, float far_distance)
{
    // The field of view is the full vertical angle in degrees: 90 gives t = 1, a y scale of 1 and
    // an x scale of 1 / aspect.
    const float t = std::tan(camera.fov * std::numbers::pi_v<float> / 180 * 0.5f);
    const float near_distance = r_near_plane;
    // Depth runs from 0 to 1: with w = z, the near distance maps to 0 and far_distance to (far -
    // near) * q / far = 1. far_distance must be greater than the near distance, or q is infinite
    // or negative.
    const float q = far_distance / (far_distance - near_distance);
    return {row(1 / t / camera.aspect, 0, 0, 0), row(0, 1 / t, 0, 0), row(0, 0, q, 1),
            row(0, 0, -near_distance * q, 0)};
}

// The item's box in the world, its transform's axes of unit length, then
// mirrored, as an axis-aligned box.
_aabb3 mirrored_box(const r_item_std& item, const _matrix& mirror)
{
    // An item without a transform keeps the identity, so its model box is taken as world
    // coordinates already.
    _matrix placed = m4f_identity;
    if (item.xform) {
        // The transform holds its axes in columns 0 to 2 and its position in column 3, while
        // _matrix holds them as rows, so the copy transposes.
        const matrix_43T& m = *item.xform;
        _vector* axes[3] = {&placed.i, &placed.j, &placed.k};
        for (u32 column = 0; column < 3; ++column) {
            const v3 axis = normalize({m.m[0][column], m.m[1][column], m.m[2][column]});
            *axes[column] = {axis.x, axis.y, axis.z, 0};
        }
        placed.c = {m.m[0][3], m.m[1][3], m.m[2][3], 1};
    }
    const _matrix to_world = mul(placed, mirror);
    const _aabb3& local = item.model->bounding_box;
    // The box starts inside out, so the first corner sets both its minimum and its maximum.
    _aabb3 out = {{math_constants::float_max, math_constants::float_max, math_constants::float_max, 0}, {-math_constants::float_max, -math_constants::float_max, -math_constants::float_max, 0}};
    for (u32 corner = 0; corner < 8; ++corner) {
        // The three bits of `corner` choose between minimum and maximum on x, y and z: corner 5
        // (binary 101) is max x, min y, max z. All eight are needed because rotation and mirroring
        // can make any of them the extreme on a world axis.
        const _vector p = {(corner & 1) ? local.max.x : local.min.x, (corner & 2) ? local.max.y : local.min.y,
                           (corner & 4) ? local.max.z : local.min.z, 1};
        const _vector w = transform_point(p, to_world);
        out.min = {std::min(out.min.x, w.x), std::min(out.min.y, w.y), std::min(out.min.z, w.z), 0};
        out.max = {std::max(out.max.x, w.x), std::max(out.max.y, w.y), std::max(out.max.z, w.z), 0};
    }
    return out;
}

// The plane turned so that the eye's side is kept: a clip plane keeps the
// points at a positive distance, and the mirrored scene is what stands on
// the eye's side of the water, whichever way the corners wind.
_plane eye_side(const _plane& plane, const _vector& eye)
{
    // An eye exactly on the plane leaves it as it is.
    if (dot(plane.n, xyz(eye)) + plane.d >= 0)
        return plane;
    return {scale(plane.n, -1), -plane.d};
}

// Clip planes every point is inside. Mesa's llvmpipe goes on clipping by
// the distances a shader writes after the planes are disabled, so the
// reflection's plane must not outlive it in the constants.
void keep_every_point()
{
    constexpr u32 c_clipplanes = 18;
    // The plane (0,0,0,1) gives the distance 0*x + 0*y + 0*z + 1 = 1 for a point with w = 1, which
    // is positive wherever the point lies.
    const _vector keep[rcmd::max_clipplanes] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                                {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    backend_mt.cvar_set_array(c_clipplanes, keep, rcmd::max_clipplanes);
}

bool reflects(const r_item_std& item)
{
    // Only an item with both a transform and an owner can be left out, by its owner's reflection
    // bit; anything else is reflected.
    return !item.xform || !item.owner || (item.owner->render_word0 & renderable::reflection_bit);
}

// The technique's place in the shader, -1 when it has none.
s32 technique_of(const rshader* shader, const str_shared& name)
{
    // The name is compared in order and the first match wins. draw_patches passes a -1 on to
    // set_effect and then binds no texture set.
    if (!shader)
        return -1;
    for (u32 i = 0; i < shader->techniques.size(); ++i)
        if (shader->techniques[i].name == name)
            return s32(i);
    return -1;
}

water_view camera_water_view()
{
    const engine_camera& camera = rimpl.frame_camera();
    return {camera.position, camera.view_matrix, camera.projection, camera.view_projection};
}

} // namespace

// ---- the mirror --------------------------------------------------------------------

_matrix reflection_matrix(const _plane& p)
{
    // A point p goes to p - 2(n·p + d)n. Points are row vectors, so the shift stands in the last
    // row. For water at y = 3, n = (0,1,0) and d = -3, so y becomes 6 - y and a point at height 5
    // lands at 1. With n not of unit length the result would also be scaled.
    const v3& n = p.n;
    const float d = p.d;
    return {row(1 - 2 * n.x * n.x, -2 * n.x * n.y, -2 * n.x * n.z, 0),
            row(-2 * n.x * n.y, 1 - 2 * n.y * n.y, -2 * n.y * n.z, 0),
            row(-2 * n.x * n.z, -2 * n.y * n.z, 1 - 2 * n.z * n.z, 0), row(-2 * n.x * d, -2 * n.y * d, -2 * n.z * d, 1)};
}

// The clipped polygon bounds the reflection frustum, so only what can show in the visible part of
// the water is gathered. The normal and the plane come from the unclipped corners and do not
// change with the view.
bool water_reflection(const water_view& view, const v3* corners, float farplane, water_mirror& out)
{
    frustum camera;
    camera.do_construct_from_matrix44(view.view_projection, 63);
    camera._finalize();
    frustum_base::polygon polygon, scratch;
    for (u32 i = 0; i < 4; ++i)
        (void)polygon.push_back({corners[i].x, corners[i].y, corners[i].z, 1});
    const frustum_base::polygon* clipped = camera.clip_poly(polygon, scratch, 3);
    if (!clipped)
        return false;
    // The vertices are copied into `out`, which outlives both local polygons.
    out.clipped.clear();
    for (const _vector& v : *clipped)
        (void)out.clipped.push_back(v);

    const v3 n = fan_normal(corners, 4);
    // The plane passes through corner 0; the four corners are taken to be flat, and one off the
    // plane is not noticed.
    const float d = -dot(n, corners[0]);
    const v3 eye = xyz(view.eye);
    const u32 m = out.clipped.size();
    v3 c = {0, 0, 0};
    for (const _vector& v : out.clipped)
        c = add(c, xyz(v));
    c = scale(c, 1.0f / float(m));
    // rc is the ray from the eye to the polygon's centre after it bounces off the water. a, one
    // unit along it, lies on the eye's side and tells add_plane which side to keep; b, one unit
    // behind the water, becomes the reflection's eye. For n = (0,1,0), eye (0,2,0) and centre
    // (0,0,2), rc is (0, 0.71, 0.71), a is (0, 0.71, 2.71) and b is (0, -0.71, 1.29).
    const v3 rc = normalize(mirrored(normalize(sub(c, eye)), n));
    const v3 a = add(c, rc);
    const v3 b = sub(c, rc);

    out.view = frustum{};
    // Clipping a convex polygon by a plane adds at most one vertex, so four corners cut by a
    // camera frustum's six planes leave at most ten edges; with this plane and the far one that
    // makes twelve.
    add_plane(out.view, n, d, a);
    for (u32 i = 0; i < m; ++i) {
        const v3 vi = xyz(out.clipped[i]);
        const v3 vj = xyz(out.clipped[(i + 1) % m]);
        const v3 ray = mirrored(normalize(sub(vi, eye)), n);
        // The side plane holds the edge from vi to vj and the eye's ray mirrored at vi. The index
        // wraps, so the last edge closes the polygon.
        const v3 side = normalize(cross(scale(ray, -1), sub(vi, vj)));
        add_plane(out.view, side, -dot(side, vi), a);
    }
    // The far plane lies parallel to the water, not across the ray: with farplane 100 and a
    // mirrored ray rising at 30 degrees it is 50 above the surface. farplane must be greater than
    // 1, or a would lie beyond this plane and the wrong side would be kept.
    add_plane(out.view, n, -dot(n, add(c, scale(rc, farplane))), a);
    out.view._finalize();

    const float length = std::sqrt(dot(n, n));
    out.plane = {scale(n, 1 / length), d / length};
    out.reflection = reflection_matrix(out.plane);
    out.eye = {b.x, b.y, b.z, 1};
    return true;
}

// ---- patches -----------------------------------------------------------------------

r_water::patch::patch(const patch& other) { *this = other; }

r_water::patch& r_water::patch::operator=(const patch& other)
{
    // Without this test a self-assignment would clear the corners before the loop below copies
    // them.
    if (this == &other)
        return *this;
    sector = other.sector;
    texture = other.texture;
    mask = other.mask;
    params = other.params;
    corners.clear();
    corners.reserve(4);
    for (const _vec4<float>& corner : other.corners)
        (void)corners.push_back(corner);
    // Only the pointer is copied, and no patch deletes it. The element of m_patches is the one
    // that counts: render_reflection or clear_patches deletes through it.
    reflection = other.reflection;
    plane = other.plane;
    mirror = other.mirror;
    mirrored_view = other.mirrored_view;
    projection = other.projection;
    count_hint = other.count_hint;
    return *this;
}

void r_water::patch::set_tex_cb()
{
    // This runs when the stream is replayed, not when it is recorded, so the instance is looked up
    // then and may be gone.
    r_water* water = r_water::instance();
    if (!water)
        return;
    water->m_water_texture->copy_surface(texture.get());
    water->m_mask_texture->copy_surface(mask.get());
}

r_water::r_water()
{
    // The shaders bind these two textures by name. set_tex_cb only swaps the surface behind them,
    // so patches with different textures share the same two shaders.
    m_water_texture = gres_texture()->create_texture("$water");
    m_mask_texture = gres_texture()->create_texture("$water_mask");
    // A slash ends each sampler=texture pair, and the nine %s are filled in order. snprintf cuts
    // the list at 1023 characters without an error, so the buffer must grow with it.
    char textures[1024];
    std::snprintf(textures, sizeof(textures),
                  "t_noise_water=noise/t_dudv=%s/t_hmap=%s/t_base=water\\water_waterbase/t_nmap=%s/t_sky_skydefs=%s/"
                  "t_sky_skydefs2=%s/t_bloom=%s/t_water_mask=%s/t_zbuffer4x=%s/t_mc=%s",
                  "$water", "$water", "$water", "$skybox", "$skybox2", "$blm1", "$water_mask", "$zbuffer4x", "$aovec");
    m_shader = gres_shader()->create_shader("water", textures, nullptr, new_variation, "unknown");
    m_shader_sun = gres_shader()->create_shader("water/use_sun=1", textures, nullptr, new_variation, "unknown");
    s_instance = this;
}

r_water::~r_water()
{
    // The patches go first, while the instance is still set, because the wait inside may run jobs
    // that report to it.
    clear_patches();
    if (s_instance == this)
        s_instance = nullptr;
}

void r_water::clear_patches()
{
    // Jobs still running could append to the slots being emptied, so the wait comes before the
    // loop.
    wait_jobs();
    for (u32 i = 0; i < m_count; ++i) {
        // The reflection must be deleted before the slot is overwritten, which would lose the
        // pointer. Assigning an empty patch also drops the slot's texture references.
        delete m_patches[i].reflection;
        m_patches[i] = patch{};
    }
    m_count = 0;
    m_drawing.store(true, std::memory_order_relaxed);
}

void r_water::end_frame()
{
    // The wait comes before the flag drops, so the jobs counted so far still gather their
    // reflections.
    wait_jobs();
    m_drawing.store(false, std::memory_order_relaxed);
}

void r_water::add(const r_sector* sector, const v3* corners, water_config& config)
{
    add(sector, corners, config, camera_water_view());
}

void r_water::add(const r_sector* sector, const v3* corners, water_config& config, const water_view& view)
{
    // A cheap early exit without the lock; append tests again under it. The frustum test and the
    // visibility test follow before any patch is built, and a patch failing either uses up no
    // slot.
    if (m_count >= max_patches)
        return;
    water_mirror mirror;
    if (!water_reflection(view, corners, config.params.farplane, mirror))
        return;
    visibility_context visibility;
    visibility.fetch();
    if (!visibility.visible(mirror.clipped))
        return;
    patch local;
    local.sector = sector;
    local.texture = config.texture;
    local.mask = config.mask;
    local.params = config.params;
    local.corners.reserve(4);
    for (u32 i = 0; i < 4; ++i)
        (void)local.corners.push_back({corners[i].x, corners[i].y, corners[i].z, 1});
    local.plane = mirror.plane;
    local.mirror = mirror.reflection;
    // Row vectors are multiplied from the left, so a world point is mirrored first and then taken
    // into the view.
    local.mirrored_view = mul(mirror.reflection, view.view);
    local.projection = view.projection;
    append(local, mirror, view);
}

void r_water::append(const patch& local, const water_mirror& mirror, const water_view& view)
{
    // The lock covers the second test, the choice of slot and the filling of it. With 15 patches
    // in, two workers can both pass the test in add; the first takes slot 15 and the second finds
    // 16 here and drops its patch.
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    if (m_count >= max_patches)
        return;
    patch& slot = m_patches[m_count++];
    slot = local;
    if (!slot.params.reflectgeom || !m_drawing.load(std::memory_order_relaxed))
        return;
    const u32 flags = gather_context::flag_sectors | gather_context::flag_entities |
                      (slot.params.reflectplayer ? gather_context::flag_view_entity : 0);
    // A failed allocation leaves null. render_deffer then passes over the mirrored scene for this
    // patch, while its mask and surface are drawn as usual.
    slot.reflection = new (std::nothrow)
        gather_context(slot.count_hint, gather_context::kind_reflect, slot.sector, &mirror.view,
                       mul(slot.mirrored_view, view.projection), mirror.eye, flags, 1, {});
}

// ---- the water jobs ------------------------------------------------------------------

void r_water::queue_job(renderable& object)
{
    // The count rises before the job reaches the pool. The other way round, a quick worker could
    // lower it first, and wait_jobs could see 0 while a job was still to come.
    m_pending.fetch_add(1, std::memory_order_acq_rel);
    engine.pool().add(threading::taskpool::job::bind<&renderable::run_render_job>(&object),
                      threading::taskpool::urgent);
}

void r_water::wait_jobs()
{
    threading::taskpool& pool = engine.pool();
    // The caller runs queued jobs instead of only waiting, so the count can fall even when no
    // worker is free. It yields only when neither queue gave it a job. The acquire load pairs with
    // the release in job_done, so the patches written by the jobs are visible once 0 is read.
    while (m_pending.load(std::memory_order_acquire) > 0) {
        if (pool.queued())
            pool.execute_nrm();
        else if (!pool.queued_separate() || !pool.execute_sep())
            threading::yield(0);
    }
}

// ---- drawing -------------------------------------------------------------------------

void r_water::applyconfig(patch& slot)
{
    // "$water" and "$water_mask" are shared by all patches, so the swap is put into the command
    // stream ahead of this patch's draw. The call keeps the slot's address, so it must be given an
    // element of m_patches and not a temporary.
    backend_mt.call(backend_layer::call_delegate::bind<&patch::set_tex_cb>(&slot));
    const water_params& p = slot.params;
    backend_mt.cvar_set_vector(c_water_color, {p.color.x, p.color.y, p.color.z, p.color.w});
    // The shader gets the reciprocal: a depth of 2 is sent as 0.5, and 0 or less is raised to
    // 0.0001 and sent as 10000. Both opacities are held to 0..1, while cubemap_opacity passes
    // unchanged.
    const float depth = std::max(p.transparency_depth, min_transparency_depth);
    backend_mt.cvar_set_vector(c_water_blend, {std::clamp(p.opacity_near, 0.0f, 1.0f),
                                               std::clamp(p.opacity_far, 0.0f, 1.0f), p.cubemap_opacity, 1 / depth});
    backend_mt.cvar_set_vector(c_water_transition, {p.fresnel, p.density, 1.0f, p.angle});
    backend_mt.cvar_set_vector(c_water_move, {p.tile_x, p.tile_y, p.speed, p.bump_intensity});
    backend_mt.cvar_set_vector(c_water_filter, {1.0f, 1.0f, p.distort_intensity, p.distort_distant_fade});
}

// Writes the corner fan as a triangle list into the shared vertex stream and returns the index of
// its first vertex. Four corners give (4 - 2) * 3 = 6 vertices, in the order 0, 1, 2, 0, 2, 3.
// These are the whole patch's corners, not the clipped polygon.
u32 r_water::fill_vb(const patch& slot)
{
    const u32 count = slot.corners.size();
    if (count < 3)
        return 0;
    static constexpr float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    u32 first = 0;
    auto* out = static_cast<water_vertex*>(backend_mt.vs_lock((count - 2) * 3, sizeof(water_vertex), first));
    if (!out)
        return first;
    auto vertex = [&](u32 i) {
        // The texture corners belong to the corner order: corner 0 gets (0,1) and corner 2 gets
        // (1,0). The mask keeps the index within the four entries.
        const _vec4<float>& p = slot.corners[i];
        return water_vertex{p.x, p.y, p.z, uv[i & 3][0], uv[i & 3][1]};
    };
    for (u32 k = 2; k < count; ++k) {
        *out++ = vertex(0);
        *out++ = vertex(k - 1);
        *out++ = vertex(k);
    }
    backend_mt.vs_unlock((count - 2) * 3, sizeof(water_vertex));
    return first;
}

void r_water::draw(const patch& slot)
{
    const u32 first = fill_vb(slot);
    backend_mt.st_geometry(declaration_xyzt, backend_mt.vs_buffer(), nullptr);
    // The last argument is the number of triangles, 2 for four corners. The size is unsigned, so
    // fewer than two corners would wrap to a huge count; add stores four in every patch it
    // registers.
    backend_mt.dp_nonindexed(water_triangle_list, first, slot.corners.size() - 2);
}

void r_water::draw_patches(rshader* shader, const str_shared& technique)
{
    const s32 index = technique_of(shader, technique);
    backend_mt.set_effect(shader, index);
    utextureset* textures = index >= 0 ? shader->technique_textures(u32(index)) : nullptr;
    for (u32 i = 0; i < m_count; ++i) {
        patch& slot = m_patches[i];
        const u32 first = fill_vb(slot);
        // applyconfig records the texture swap, so it has to come before the texture set and the
        // draw of the same patch.
        applyconfig(slot);
        if (textures)
            backend_mt.set_textures(textures, 20.0f);
        backend_mt.st_geometry(declaration_xyzt, backend_mt.vs_buffer(), nullptr);
        backend_mt.dp_nonindexed(water_triangle_list, first, slot.corners.size() - 2);
    }
}

void r_water::render_masks()
{
    if (m_count == 0)
        return;
    // The corners are stored in world coordinates, so the world matrix must be the identity for
    // any water draw.
    backend_mt.set_w(m4f_identity);
    draw_patches(m_shader.get(), t_mask);
    draw_patches(m_shader.get(), t_zfill);
}

void r_water::render_deffer()
{
    // The wait comes before the count is tested: a job still running may be about to add the
    // frame's first patch.
    wait_jobs();
    if (m_count == 0)
        return;
    render_masks();
    visibility_context visibility;
    visibility.fetch();
    for (u32 i = 0; i < m_count; ++i)
        if (m_patches[i].params.reflectgeom && m_patches[i].reflection)
            render_reflection(m_patches[i], visibility);
    // The dynamic lights count volume faces in the stencil: the marks go.
    backend_mt.set_w(m4f_identity);
    draw_patches(m_shader.get(), t_unmask);
}

void r_water::render_reflection(patch& slot, const visibility_context& visibility)
{
    const engine_camera& camera = rimpl.frame_camera();
    frustum culling;
    // Items are tested by their mirrored boxes against the real camera instead of by their real
    // boxes against the mirrored one. The two agree, and this way the camera's own software
    // visibility can be used as well. The far distance is the smaller of the two: rdist_lim 50
    // with a camera distance of 1000 culls at 50.
    culling.do_construct_from_matrix44(
        mul(camera.view_matrix, culling_projection(camera, std::min(slot.params.rdist_lim, camera.far_distance))),
        63);
    culling._finalize();
    gather_context& gather = *slot.reflection;
    // The gathering runs as a job, so it has to be fetched before its items are read.
    gather.fetch();
    for (r_item_std& item : gather.items_normal) {
        if (!item.model)
            continue;
        if (!reflects(item)) {
            // Items are marked rather than removed, so the list keeps its shape while the loop
            // walks it.
            item.processed = 1;
            continue;
        }
        const _aabb3 box = mirrored_box(item, slot.mirror);
        u32 mask = 0xFFFFFFFF;
        // Items with a non-zero hud_mode face only the frustum test, not the software visibility.
        if (culling.test_overlap_aabb(box, mask) == overlap_outside ||
            (item.hud_mode == 0 && !visibility.visible(box, visibility.view_projection())))
            item.processed = 1;
    }
    backend_mt.set_v(slot.mirrored_view);
    backend_mt.set_p(slot.projection);
    // The side is chosen by the frame camera's real position, in world coordinates, not by the
    // reflection's eye, which lies behind the water.
    const _plane clip = eye_side(slot.plane, camera.position);
    backend_mt.set_clipplanes(1, &clip);
    crt_server* combiner = rimpl.targets() ? &rimpl.targets()->combiner() : nullptr;
    if (combiner)
        combiner->u_tsample_mode(false, 0.1f);
    rimpl.phase(1, false);
    rimpl.rsg_render_normal(gather.items_normal);
    // The sky follows the items and is drawn before the clip plane and the mirrored view are
    // undone.
    if (r_skybox* sky = rimpl.sky())
        sky->render_sky(true);
    if (combiner)
        combiner->u_tsample_mode(true, 0.0f);
    backend_mt.clear_clipplanes();
    keep_every_point();
    // View and projection return to the camera's. The world matrix is not restored here;
    // render_deffer sets it again before the unmask step.
    backend_mt.set_v(camera.view_matrix);
    backend_mt.set_p(camera.projection);
    delete slot.reflection;
    // Cleared so that clear_patches does not delete the same reflection a second time.
    slot.reflection = nullptr;
}

void r_water::render_forward()
{
    if (m_count == 0)
        return;
    const engine_camera& camera = rimpl.frame_camera();
    const float aspect = camera.aspect;
    const _matrix s = {row(2 / (0.92f * aspect), 0, 0, 0), row(0, aspect, 0, 0), row(0, 0, 1, 0), row(0, 0, 0, 1)};
    // The view comes from the previous frame's camera, not the one the surface is drawn with.
    backend_mt.cvar_set_matrix(c_water_ssrefl, mul(rimpl.previous_camera().view_matrix, s));
    backend_mt.set_w(m4f_identity);
    // Takes screen coordinates 0..1 to clip space with y turned over: (0,0) goes to (-1,1) and
    // (0.5,0.5) to (0,0). The product below then undoes the projection and negates z.
    const _matrix to_clip = {row(2, 0, 0, 0), row(0, -2, 0, 0), row(0, 0, 1, 0), row(-1, 1, 0, 1)};
    const _matrix flip_z = {row(1, 0, 0, 0), row(0, 1, 0, 0), row(0, 0, -1, 0), row(0, 0, 0, 1)};
    backend_mt.cvar_set_matrix(c_m_screen, mul(mul(to_clip, inverse(camera.projection)), flip_z));
    cvar_sceneglobals* globals = backend_OGL.sceneglobals();
    const environment_state* environment = scene_environment();
    for (u32 i = 0; i < m_count; ++i) {
        patch& slot = m_patches[i];
        applyconfig(slot);
        // Set inside the loop because sunshadow, and with it the shader, can differ from patch to
        // patch.
        backend_mt.set_shader(shader(slot.params.sunshadow), &t_forward);
        if (slot.params.envlit) {
            if (globals)
                globals->ambient_envlit(backend_mt);
        } else {
            // Written for each patch that is not envlit, since an earlier patch may have left
            // other ambient values in the constants. Without an environment the fourth component
            // is 0.
            backend_mt.cvar_set_vector(c_ambient, {1, 1, 1, environment ? environment->ambient[3] : 0.0f});
        }
        draw(slot);
    }
    // The ambient constants are shared with later draws, so the normal ones are put back once the
    // last patch is drawn.
    if (globals)
        globals->ambient_normal(backend_mt, -1.0f);
}

void r_water::render_distort()
{
    if (m_count == 0)
        return;
    backend_mt.set_w(m4f_identity);
    // The distortion uses the shader without sun for all patches; sunshadow matters only in
    // render_forward.
    draw_patches(m_shader.get(), t_distort);
}

} // namespace urender
