#include "uRender/lights/rlight.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/math/coloranim.h"
#include "core/math/urandom.h"
#include "sound/sound_manager.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/lights_local.h"
#include "uRender/sectors/sector_server.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

namespace {

using namespace lights_local;

rlight* s_sun = nullptr;

// The shader is rebuilt when one of these changes (with the texture name).
constexpr u32 shader_bits = light_flags::tric | light_flags::type_mask | light_flags::faces_mask;

// Zero for a zero scale, so that a flat light maps to a flat box instead
// of infinities.
float inverse_or_zero(float x) { return x != 0 ? 1 / x : 0; }

bool finite_sphere(const _vec3<float>& centre, float radius)
{
    return std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z) && std::isfinite(radius);
}

// The light's camera basis: z the direction, y = direction x axis, x the
// axis made perpendicular.
struct light_basis {
    _vec3<float> x, y, z;
};

light_basis basis_of(const light_data& data)
{
    light_basis b;
    b.z = data.direction;
    b.y = normalized(cross(data.direction, data.axis));
    b.x = normalized(cross(b.y, data.direction));
    return b;
}

// Row-vector view of a camera at `origin` whose axes are x, y, z, each
// divided by its scale.
_matrix view_of(const light_basis& b, const _vec3<float>& origin, const _vec3<float>& inv_scale)
{
    const _vec3<float> x = {b.x.x * inv_scale.x, b.x.y * inv_scale.x, b.x.z * inv_scale.x};
    const _vec3<float> y = {b.y.x * inv_scale.y, b.y.y * inv_scale.y, b.y.z * inv_scale.y};
    const _vec3<float> z = {b.z.x * inv_scale.z, b.z.y * inv_scale.z, b.z.z * inv_scale.z};
    return {{x.x, y.x, z.x, 0},
            {x.y, y.y, z.y, 0},
            {x.z, y.z, z.z, 0},
            {-dot(origin, x), -dot(origin, y), -dot(origin, z), 1}};
}

// Depth 0 at `near`, 1 at `far`, over w = z; an angle of pi or more sees
// (almost) the half-space ahead instead of turning the view over.
_matrix perspective(float angle, float near, float far)
{
    const float s = 1 / half_tan(angle);
    const float q = far / (far - near);
    return {{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, q, 1}, {0, 0, -near * q, 0}};
}

_vector transform_point(const _matrix& m, float x, float y, float z)
{
    return {x * m.i.x + y * m.j.x + z * m.k.x + m.c.x, x * m.i.y + y * m.j.y + z * m.k.y + m.c.y,
            x * m.i.z + y * m.j.z + z * m.k.z + m.c.z, x * m.i.w + y * m.j.w + z * m.k.w + m.c.w};
}

} // namespace

rlight* sun_light() { return s_sun; }
void set_sun_light(rlight* light) { s_sun = light; }

rlight::rlight()
{
    type_flags.fetch_or(query_flag::light);
    data.flags |= light_flags::shader_stale;
}

rlight::~rlight()
{
    if (s_sun == this)
        s_sun = nullptr;
}

// Both tests combine their comparisons (as 0 or 1) with & rather than &&:
// every comparison is made (a few instructions on values already loaded),
// and the commit loop runs without a branch for each, which keeps the
// processor ahead on the next lights' records.
bool rlight::moved_by(const light_data& next) const
{
    // Written as "not close" so that NaN coordinates always count as moved.
    const auto close = [](float a, float b, float tolerance) -> u32 { return std::fabs(a - b) < tolerance; };
    const float range_tolerance = 0.1f * next.range > 0.001f ? 0.1f * next.range : 0.001f;
    const u32 same = close(data.position.x, next.position.x, 0.001f) &
                     close(data.position.y, next.position.y, 0.001f) &
                     close(data.position.z, next.position.z, 0.001f) &
                     close(data.range, next.range, range_tolerance) & close(data.cone, next.cone, 1e-5f) &
                     u32(1 - dot(data.direction, next.direction) < 1e-5f);
    return !same;
}

// The box transform is a function of these fields alone, so fields of the
// same bits give the same transform: they are compared as bits (a few wide
// compares instead of a NaN-aware one for each float). A light never
// placed (NaN position) is rebuilt each time, its first commit included.
bool rlight::reshaped_by(const light_data& next) const
{
    const auto same = [](float a, float b) -> u32 { return std::bit_cast<u32>(a) == std::bit_cast<u32>(b); };
    const auto same3 = [&](const _vec3<float>& a, const _vec3<float>& b) {
        return same(a.x, b.x) & same(a.y, b.y) & same(a.z, b.z);
    };
    const auto finite = [](float v) -> u32 { return std::isfinite(v); };
    const u32 placed = finite(next.position.x) & finite(next.position.y) & finite(next.position.z);
    return !(placed & u32(data.type() == next.type()) & same3(data.position, next.position) &
             same3(data.direction, next.direction) & same3(data.axis, next.axis) & same(data.range, next.range) &
             same(data.cone, next.cone) & same3(data.ellipse_scale, next.ellipse_scale) &
             same(data.quad_sizes.x, next.quad_sizes.x) & same(data.quad_sizes.y, next.quad_sizes.y));
}

// Only the fields a mark names are compared with the committed copy.
bool rlight::commit_state(light_data& source, u32 changes)
{
    const bool moved = (changes & light_changes::place) && moved_by(source);
    // A new rlight's record is the default one, whose position is NaN: its
    // first commit always builds the transform.
    const bool reshaped = (changes & (light_changes::place | light_changes::shape)) && reshaped_by(source);
    const bool stale = (data.flags & light_flags::shader_stale) ||
                       ((changes & light_changes::shader) &&
                        (((data.flags ^ source.flags) & shader_bits) || !(data.texture == source.texture)));
    data = source;
    data.flags = (data.flags & ~(light_flags::shader_stale | light_flags::dirty_queued)) |
                 (stale ? light_flags::shader_stale : 0);
    shader_get();

    if (moved)
        spatial_move();
    // A light without a place (never positioned, or an infinite range) stays
    // out of the spatial database.
    const bool wanted = (data.flags & light_flags::enabled) && finite_sphere(center, radius);
    if (wanted && !registered())
        spatial_register();
    else if (!wanted && registered())
        spatial_unregister(0);

    if (reshaped)
        build_xform();
    source.flags &= ~light_flags::dirty_queued;
    if (moved && wanted)
        queue_lod_job();
    return moved;
}

void rlight::queue_lod_job()
{
    light_server* server = light_server::instance();
    if (!server)
        return;
    const light_lod_view view = server->lod_view();
    if (view.frame < lod_frame.load(std::memory_order_relaxed) || !server->in_camera_view(center, radius))
        return;
    // A light committed twice in one commit keeps its first job.
    if (m_lod_pending.exchange(true, std::memory_order_acquire))
        return;
    m_lod_view = view;
    m_lod_place = lod_place();
    m_lod_server = server;
    m_lod_hold = this;
    server->queue_lod(this);
}

void rlight::compute_lod_mt()
{
    compute_lod(m_lod_view, m_lod_place);
    light_server* const server = m_lod_server;
    gtl::intrusive_ptr<rlight> held = std::move(m_lod_hold);
    m_lod_pending.store(false, std::memory_order_release);
    // A light whose every other holder let go while the job waited dies on
    // the main thread, as released lights do: at a later commit.
    if (!held.reset_unless_last())
        server->queue_release(std::move(held));
    server->lod_finished();
}

void rlight::build_xform()
{
    _vec3<float> scale, offset;
    data.get_xform_st(scale, offset);
    const light_basis b = basis_of(data);
    const _matrix m = {{b.x.x * scale.x, b.x.y * scale.x, b.x.z * scale.x, 0},
                       {b.y.x * scale.y, b.y.y * scale.y, b.y.z * scale.y, 0},
                       {b.z.x * scale.z, b.z.y * scale.z, b.z.z * scale.z, 0},
                       {data.position.x + offset.x, data.position.y + offset.y, data.position.z + offset.z, 1}};
    xform = to_43T(m);
}

const shader_ptr& rlight::shader_get()
{
    if (data.flags & light_flags::shader_stale)
        if (light_server* server = light_server::instance())
            server->queue_shader(this);
    return m_shader;
}

void rlight::shader_names(const light_data& data, u32 type, char* name, u32 name_size, char* textures,
                          u32 textures_size)
{
    const bool has_texture = data.texture.c_str()[0] != 0;
    std::snprintf(textures, textures_size, "t_lmap=%s", has_texture ? data.texture.c_str() : "fx\\fx_gradient");
    const bool tric = data.flags & light_flags::tric;
    const bool by_ao = (data.flags & light_flags::mul_by_ao) && light_type_normal(type);
    std::snprintf(name, name_size, "accum_local/%s=1%s%s%s", light_type_name(type), tric ? "/tric=1" : "",
                  has_texture ? "/enable_lmap=1" : "", by_ao ? "/mul_by_ao=1" : "");
}

void rlight::shader_compile()
{
    char name[256];
    char textures[256];
    shader_names(data, data.type(), name, sizeof name, textures, sizeof textures);
    create_shader(m_shader, name, textures, nullptr, new_variation, "unknown");
    if (data.type() == light_omni_shadowed && data.faces() != 0x3F) {
        shader_names(data, light_omni_normal, name, sizeof name, textures, sizeof textures);
        create_shader(m_shader_alt, name, textures, nullptr, new_variation, "unknown");
    }
    data.flags &= ~light_flags::shader_stale;
}

// Face f's direction and axis in the light's face frame X = axis,
// Y = axis x direction, Z = direction (a is the cube-map up vector crossed
// with d).
constexpr float face_frames[6][2][3] = {
    {{1, 0, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}},
    {{0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}},  {{0, 0, -1}, {-1, 0, 0}},
};

rlight* rlight::prepare_face(u32 f)
{
    light_data record = data;
    record.flags &= ~(light_flags::enabled | light_flags::shader_stale | light_flags::dirty_queued);
    record.cone = std::numbers::pi_v<float> / 2;
    const _vec3<float> x = data.axis;
    const _vec3<float> y = normalized(cross(data.axis, data.direction));
    const _vec3<float> z = data.direction;
    const auto in_frame = [&](const float (&v)[3]) {
        return _vec3<float>{v[0] * x.x + v[1] * y.x + v[2] * z.x, v[0] * x.y + v[1] * y.y + v[2] * z.y,
                            v[0] * x.z + v[1] * y.z + v[2] * z.z};
    };
    record.direction = in_frame(face_frames[f][0]);
    record.axis = in_frame(face_frames[f][1]);

    gtl::intrusive_ptr<rlight>& face = faces[f];
    if (!face) {
        // Born with the record's shader bits, so that the commit below
        // never asks for a shader of its own.
        face = gtl::intrusive_ptr<rlight>(new rlight);
        face->data.flags = record.flags;
        face->data.texture = record.texture;
    }
    face->data.flags &= ~light_flags::shader_stale;
    face->commit_state(record);
    face->sector = u16(sector);
    face->m_shader = (data.faces() >> f) & 1 ? m_shader : m_shader_alt;
    return face.get();
}

void rlight::_gather(spatial_entity* parent, const _vec3<float>& camera)
{
    gather.reset();
    compute_rparams(camera);
    const u32 flags = gather_context::flag_sectors | gather_context::flag_entities |
                      ((data.flags & light_flags::gather_flag) ? gather_context::flag_view_entity : 0);
    gather = std::make_unique<gather_context>(gather_id, gather_context::kind_smap, parent, view_proj,
                                              _vector{data.position.x, data.position.y, data.position.z, 1}, flags,
                                              1, gather_context::completion_hook::bind<&smapvis::process_mt>(&vis));
}

void rlight::spatial_move()
{
    _vec3<float> c;
    float r;
    if (data.bounding_sphere(c, r)) {
        center = c;
        radius = r;
    }
    if (finite_sphere(center, radius))
        spatial_entity::spatial_move();
    else
        type_flags.fetch_or(sector_dirty);
}

_vector rlight::spatial_sector_point() const { return {data.position.x, data.position.y, data.position.z, 0}; }

float rlight::compute_lod(const light_lod_view& view) { return compute_lod(view, lod_place()); }

float rlight::compute_lod(const light_lod_view& view, const light_lod_place& place)
{
    if (view.frame < lod_frame.load(std::memory_order_acquire))
        return lod.load(std::memory_order_relaxed);
    u32 next_frame = 0;
    const float value = lod_of(view, place, next_frame);
    lod.store(value, std::memory_order_relaxed);
    lod_frame.store(next_frame, std::memory_order_release);
    return value;
}

float rlight::compute_lod_internal(const light_lod_view& view)
{
    u32 next_frame = 0;
    const float value = lod_of(view, lod_place(), next_frame);
    lod_frame.store(next_frame, std::memory_order_release);
    return value;
}

float rlight::lod_of(const light_lod_view& view, const light_lod_place& place, u32& next_frame)
{
    const float d = distance(view.camera, place.position);
    const float gap = d - place.range;
    const u32 delay = gap >= 1 ? light_lod_delay(gap, urandom::primary.draw()) : 0;
    next_frame = view.frame + 1 + delay;
    const bool shadowed = light_type_shadowed(place.type);
    const float limit = shadowed ? view.limit_shadowed : view.limit_unshadowed;
    const float inverse = shadowed ? view.inverse_shadowed : view.inverse_unshadowed;
    if (std::isnan(d) || gap > limit)
        return 0;
    return light_lod_value(d, place.range, limit, inverse, path_distance(view, place.position, place.range + limit));
}

float rlight::path_distance(const light_lod_view& view, const _vec3<float>& position, float reach)
{
    if (!view.sectors || view.sectors->count() == 0)
        return -1;
    if (take_stale_sector(*this)) {
        // A collider of our own: gatherers and jobs may ask at once.
        uspatial::collider collider;
        const r_sector* found = view.sectors->detect(collider, position);
        sector = found ? found->id : no_sector;
    }
    return g_sound->virtual_distance_precise(view.camera_sector, sector, view.camera, position, reach, 0.01f, false);
}

void rlight::compute_rparams(const _vec3<float>& camera)
{
    // Written so that a light never placed (NaN) keeps NaN down to the
    // size, which then becomes the smallest.
    const float outside = distance(camera, center) - radius;
    const float e = outside < 0 ? 0 : outside;
    const float k = std::clamp(data.range * data.range / (e * e + 1), 1e-7f, 1.0f);
    const float size = 682 * r_lod_shadow_quality * std::pow(data.cone / std::numbers::pi_v<float>, 0.25f) *
                       std::pow(data.range / 12, 0.25f) * std::sqrt(k) * std::sqrt(data.shadow_clarity);
    smap_size = light_smap_size(size);
    smap_x = 0;
    smap_y = 0;

    const u32 type = data.type();
    const light_basis b = basis_of(data);
    if (type == light_directional_normal || type == light_directional_shadowed) {
        _vec3<float> scale, offset;
        data.get_xform_st(scale, offset);
        const _matrix view = view_of(b, data.position,
                                     {inverse_or_zero(scale.x), inverse_or_zero(scale.y), inverse_or_zero(scale.z)});
        const float s = type == light_directional_normal ? 2.0f : 1.9844961f;
        view_proj = mul(view, {{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
        return;
    }
    const _matrix view = view_of(b, data.position, {1, 1, 1});
    const _matrix projection = light_type_shadowed(type)
                                   ? perspective(data.cone + 0.057595868f, data.near_plane, data.range)
                                   : perspective(data.cone, 0.1f * data.range, data.range);
    view_proj = mul(view, projection);
}

_vector rlight::final_color() const
{
    _vector c = data.color;
    if (const coloranim* animation = data.color_anim) {
        const u32 time = engine.timing().engine_time() - data.color_anim_start;
        const _vec4<float> a = coloranim_calculate(float(time), animation->length, animation->keys.begin(),
                                                   animation->keys.end(), animation->smooth_type);
        c = {c.x * a.x, c.y * a.y, c.z * a.z, c.w * a.w};
    }
    if (!(data.flags & light_flags::no_game_scale))
        c = {c.x * r_game_light_scale, c.y * r_game_light_scale, c.z * r_game_light_scale, c.w * r_game_light_scale};
    const environment_state* environment = scene_environment();
    if ((data.flags & light_flags::env_tint) && environment) {
        const environment_state& e = *environment;
        float tint[3];
        for (int i = 0; i < 3; ++i)
            tint[i] = e.override_active
                          ? e.ambient[i] + e.override_fog[i] + 0.5f * e.override_sun[i]
                          : e.ambient[i] + 0.5f * (e.fog_color[i] + e.fog_color2[i] + e.sun_color[i]);
        c = {c.x * tint[0], c.y * tint[1], c.z * tint[2], c.w};
    }
    return c;
}

void rlight::calc_depth_range(const _matrix& vp, float& zmin, float& zmax) const
{
    float lowest = 1e30f;
    float highest = -1e30f;
    bool behind = false;
    for (int corner = 0; corner < 8; ++corner) {
        const float x = center.x + ((corner & 1) ? radius : -radius);
        const float y = center.y + ((corner & 2) ? radius : -radius);
        const float z = center.z + ((corner & 4) ? radius : -radius);
        const _vector p = transform_point(vp, x, y, z);
        behind = behind || p.z < 0.001f;
        const float depth = p.z / p.w;
        lowest = std::fmin(lowest, depth);
        highest = std::fmax(highest, depth);
    }
    zmax = std::clamp(highest, 0.0f, 1.0f);
    zmin = behind ? 0.0f : std::clamp(lowest, 0.0f, 1.0f);
    if (std::fabs(zmax - zmin) < 1e-7f) {
        zmax = std::clamp(zmax + 1e-7f, 0.0f, 1.0f);
        zmin = std::clamp(zmin - 1e-7f, 0.0f, 1.0f);
    }
}

bool rlight::contact_nearplane(const light_camera& camera) const
{
    constexpr float degrees = std::numbers::pi_v<float> / 180;
    const float n = camera.near_plane;
    const float h = n / std::cos(camera.fov * camera.aspect * degrees / 2);
    const float v = n / std::cos(camera.fov * degrees / 2);
    const float reach = std::fmax(std::fmax(n, h), std::fmax(v, std::sqrt(h * h + v * v)));
    return radius * 1.01f + reach >= distance(camera.position, center);
}

float light_lod_value(float distance, float range, float limit, float inverse, float path_distance)
{
    if (std::isnan(distance))
        return 0;
    float gap = distance - range;
    if (gap > limit)
        return 0;
    float t = 1;
    if (path_distance >= 0) {
        t = 1 - (path_distance - distance) / range;
        if (!(t > 0))
            return 0;
        const float ratio = distance / path_distance;
        limit *= ratio;
        inverse /= ratio;
        gap = path_distance - range;
    }
    if (gap > limit)
        return 0;
    if (gap < 0)
        return 1;
    return std::sqrt(t * std::clamp(1 - gap * inverse, 0.0f, 1.0f));
}

u32 light_lod_delay(float gap, u32 random)
{
    // About ten hours of frames at the most: far enough to mean "rarely",
    // small enough for the conversion.
    constexpr float longest = 1 << 21;
    if (!(gap >= 1))
        return 0;
    const u32 n = u32(std::fmin(gap, longest));
    return n / 2 + random % (n - n / 2);
}

u16 light_smap_size(float size)
{
    if (std::isnan(size))
        size = 0;
    const float clamped = std::clamp(size, float(rlight::smap_size_min), float(rlight::smap_size_max));
    return u16(u32(clamped) & ~1u);
}

} // namespace urender
