#include "particles/force_actions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "core/archive/u_archive.h"
#include "core/math/matrix4.h"
#include "particles/particle_step.h"

namespace upapi {

namespace {

// Squared distances and speeds carry this, so that nothing divides by 0.
constexpr float soft = 1e-7f;
// At or above this squared reach the falloff group skips its radius test.
constexpr float unlimited_reach_sq = 1e16f;

using fk = force_key;

constexpr force_key damping_keys[] = {{"damping", fk::vec3f, offsetof(damping_values, damping)},
                                      {"vlow", fk::fp32, offsetof(damping_values, vlow)},
                                      {"vhigh", fk::fp32, offsetof(damping_values, vhigh)},
                                      {"ignore_rotation", fk::boolean, offsetof(damping_values, ignore_rotation)}};
constexpr force_key rot_damping_keys[] = {{"damping", fk::vec3f, offsetof(rot_damping_values, damping)},
                                          {"vlow", fk::fp32, offsetof(rot_damping_values, vlow)},
                                          {"vhigh", fk::fp32, offsetof(rot_damping_values, vhigh)}};
constexpr force_key pull_keys[] = {{"magnitude", fk::fp32, offsetof(pull_values, magnitude)},
                                   {"epsilon", fk::fp32, offsetof(pull_values, epsilon)},
                                   {"max_radius", fk::fp32, offsetof(pull_values, max_radius)}};
constexpr force_key gravity_keys[] = {{"dir", fk::vec3f, offsetof(gravity_values, dir)},
                                      {"ignore_rotation", fk::boolean, offsetof(gravity_values, ignore_rotation)}};
constexpr force_key orbit_line_keys[] = {{"p", fk::vec3f, offsetof(orbit_line_values, p)},
                                         {"axis", fk::vec3f, offsetof(orbit_line_values, axis)},
                                         {"magnitude", fk::fp32, offsetof(orbit_line_values, magnitude)},
                                         {"epsilon", fk::fp32, offsetof(orbit_line_values, epsilon)},
                                         {"max_radius", fk::fp32, offsetof(orbit_line_values, max_radius)},
                                         {"dbg_draw", fk::boolean, offsetof(orbit_line_values, dbg_draw)}};
constexpr force_key orbit_point_keys[] = {{"center", fk::vec3f, offsetof(orbit_point_values, center)},
                                          {"magnitude", fk::fp32, offsetof(orbit_point_values, magnitude)},
                                          {"epsilon", fk::fp32, offsetof(orbit_point_values, epsilon)},
                                          {"max_radius", fk::fp32, offsetof(orbit_point_values, max_radius)},
                                          {"dbg_draw", fk::boolean, offsetof(orbit_point_values, dbg_draw)}};
constexpr force_key speed_limit_keys[] = {{"min_speed", fk::fp32, offsetof(speed_limit_values, min_speed)},
                                          {"max_speed", fk::fp32, offsetof(speed_limit_values, max_speed)}};
constexpr force_key target_velocity_keys[] = {
    {"vel", fk::vec3f, offsetof(target_velocity_values, vel)},
    {"scale", fk::fp32, offsetof(target_velocity_values, scale)},
    {"ignore_rotation", fk::boolean, offsetof(target_velocity_values, ignore_rotation)}};
constexpr force_key target_rot_velocity_keys[] = {{"rvel", fk::ang3f, offsetof(target_rot_velocity_values, rvel)},
                                                  {"scale", fk::fp32, offsetof(target_rot_velocity_values, scale)}};
constexpr force_key vortex_keys[] = {
    {"center", fk::vec3f, offsetof(vortex_values, center)},
    {"axis", fk::vec3f, offsetof(vortex_values, axis)},
    {"tightness_exponent", fk::fp32, offsetof(vortex_values, tightness_exponent)},
    {"max_radius", fk::fp32, offsetof(vortex_values, max_radius)},
    {"in_speed", fk::fp32, offsetof(vortex_values, in_speed)},
    {"up_speed", fk::fp32, offsetof(vortex_values, up_speed)},
    {"around_speed", fk::fp32, offsetof(vortex_values, around_speed)},
    {"dbg_draw", fk::boolean, offsetof(vortex_values, dbg_draw)}};

template <size_t N>
constexpr force_keys table(const force_key (&keys)[N])
{
    return {keys, u32(N)};
}

// The option bit of a header when `set`.
u8 option(bool set) { return set ? fl_ignore_rotation : 0; }

bool ignores_rotation(const PActionBase& header) { return (header.flags & fl_ignore_rotation) != 0; }

void accelerate(particle_t& p, const pVec& delta)
{
    p.vel += delta;
    p.vel0 += delta;
}

// `vel` replaced, the change added to `vel0`.
void replace_velocity(particle_t& p, const pVec& v)
{
    p.vel0 += v - p.vel;
    p.vel = v;
}

float ease_factor(float dt, float scale)
{
    const float a = dt * scale;
    return a > 0 ? (a < 1 ? a : 1) : 0;
}

// ---- the falloff group ----

struct falloff {
    falloff(float dt, float magnitude, float eps, float max_radius)
        : k(dt * magnitude), epsilon(eps), reach_sq(max_radius * max_radius)
    {
    }
    bool limited() const { return reach_sq < unlimited_reach_sq; }

    float k, epsilon, reach_sq;
};

// The pull along `d` (toward its end), or false out of reach.
template <bool Limited>
bool pull(const falloff& f, const pVec& d, pVec& delta)
{
    const float s = d.length2() + soft;
    if (Limited && !(s < f.reach_sq))
        return false;
    delta = d * (f.k / ((s + f.epsilon) * std::sqrt(s)));
    return true;
}

// Every particle pulled along `toward(p)`; one loop with the radius test
// and one without.
template <bool Limited, class Toward>
void pull_each(execute_context& ctx, const falloff& f, Toward toward)
{
    pVec delta;
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        if (pull<Limited>(f, toward(p), delta))
            accelerate(p, delta);
    }
}

template <class Toward>
void pull_all(execute_context& ctx, const falloff& f, Toward toward)
{
    if (f.limited())
        pull_each<true>(ctx, f, toward);
    else
        pull_each<false>(ctx, f, toward);
}

template <bool Limited>
void follow_each(execute_context& ctx, const falloff& f)
{
    pVec delta;
    for (u32 j = 0; j + 1 < ctx.count; ++j)
        if (pull<Limited>(f, ctx.particles[j + 1].pos - ctx.particles[j].pos, delta))
            accelerate(ctx.particles[j], delta);
}

template <bool Limited>
void gravitate_each(execute_context& ctx, const falloff& f)
{
    pVec delta;
    for (u32 i = 0; i < ctx.count; ++i)
        for (u32 j = i + 1; j < ctx.count; ++j)
            if (pull<Limited>(f, ctx.particles[j].pos - ctx.particles[i].pos, delta)) {
                accelerate(ctx.particles[i], delta);
                accelerate(ctx.particles[j], delta * -1.0f);
            }
}

pVec row(const _vector& v) { return {v.x, v.y, v.z}; }

// The determinant of a transform's rotation part.
float determinant3(const _matrix& m) { return row(m.i) * cross(row(m.j), row(m.k)); }

} // namespace

// ---- keys ----------------------------------------------------------------------

force_keys keys_of(const damping_values&) { return table(damping_keys); }
force_keys keys_of(const rot_damping_values&) { return table(rot_damping_keys); }
force_keys keys_of(const pull_values&) { return table(pull_keys); }
force_keys keys_of(const gravity_values&) { return table(gravity_keys); }
force_keys keys_of(const orbit_line_values&) { return table(orbit_line_keys); }
force_keys keys_of(const orbit_point_values&) { return table(orbit_point_keys); }
force_keys keys_of(const speed_limit_values&) { return table(speed_limit_keys); }
force_keys keys_of(const target_velocity_values&) { return table(target_velocity_keys); }
force_keys keys_of(const target_rot_velocity_values&) { return table(target_rot_velocity_keys); }
force_keys keys_of(const vortex_values&) { return table(vortex_keys); }

// A value that is not a finite number keeps its default, as a domain's.
void load_force_keys(u_archive& in, force_keys keys, void* values)
{
    u8* base = static_cast<u8*>(values);
    for (u32 i = 0; i < keys.count; ++i) {
        const force_key& key = keys.keys[i];
        void* at = base + key.offset;
        if (key.type == force_key::boolean) {
            *static_cast<bool*>(at) = in.r_bool(0, key.name);
        } else if (key.type == force_key::fp32) {
            const float v = in.r_fp32(0, key.name);
            if (std::isfinite(v))
                *static_cast<float*>(at) = v;
            else
                report_kept_default(key.name);
        } else {
            const _vec3<float> v = key.type == force_key::ang3f ? in.r_ang3f(0, key.name) : in.r_vec3f(0, key.name);
            if (to_pvec(v).finite())
                *static_cast<_vec3<float>*>(at) = v;
            else
                report_kept_default(key.name);
        }
    }
}

void save_force_keys(u_archive& out, force_keys keys, const void* values)
{
    const u8* base = static_cast<const u8*>(values);
    for (u32 i = 0; i < keys.count; ++i) {
        const force_key& key = keys.keys[i];
        const void* at = base + key.offset;
        switch (key.type) {
        case force_key::boolean: out.w_bool(0, key.name, "bool", *static_cast<const bool*>(at)); break;
        case force_key::fp32: out.w_fp32(0, key.name, "fp32", *static_cast<const float*>(at)); break;
        case force_key::ang3f: out.w_ang3f(0, key.name, "ang3f", *static_cast<const _vec3<float>*>(at)); break;
        case force_key::vec3f: out.w_vec3f(0, key.name, "vec3f", *static_cast<const _vec3<float>*>(at)); break;
        }
    }
}

// ---- records ---------------------------------------------------------------------

void fill(PADamping& out, const damping_values& in)
{
    out.header.flags |= option(in.ignore_rotation);
    out.damping = to_pvec(in.damping);
    out.vlow_sq = in.vlow * in.vlow;
    out.vhigh_sq = in.vhigh * in.vhigh;
}

void fill(PARotDamping& out, const rot_damping_values& in)
{
    out.damping = to_pvec(in.damping);
    out.vlow_sq = in.vlow * in.vlow;
    out.vhigh_sq = in.vhigh * in.vhigh;
}

void fill(PAFollow& out, const pull_values& in)
{
    out.magnitude = in.magnitude;
    out.epsilon = in.epsilon;
    out.max_radius = in.max_radius;
}

void fill(PAGravitate& out, const pull_values& in) { fill(static_cast<PAFollow&>(out), in); }

// The physics applies its own gravity to the particles it simulates.
void fill(PAGravity& out, const gravity_values& in)
{
    out.header.flags = option(in.ignore_rotation);
    out.dir = to_pvec(in.dir);
}

void fill(PAOrbitLine& out, const orbit_line_values& in)
{
    const pVec axis = to_pvec(in.axis);
    const float length = axis.length();
    out.p = to_pvec(in.p);
    out.axis = length > FLT_MIN ? axis / length : axis;
    out.magnitude = in.magnitude;
    out.epsilon = in.epsilon;
    out.max_radius = in.max_radius;
}

void fill(PAOrbitPoint& out, const orbit_point_values& in)
{
    out.center = to_pvec(in.center);
    out.magnitude = in.magnitude;
    out.epsilon = in.epsilon;
    out.max_radius = in.max_radius;
}

void fill(PAScatter& out, const orbit_point_values& in) { fill(static_cast<PAOrbitPoint&>(out), in); }

void fill(PASpeedLimit& out, const speed_limit_values& in)
{
    out.min_speed = in.min_speed;
    out.max_speed = in.max_speed;
}

void fill(PATargetVelocity& out, const target_velocity_values& in)
{
    out.header.flags |= option(in.ignore_rotation);
    out.vel = to_pvec(in.vel);
    out.scale = in.scale;
}

void fill(PATargetRotVelocity& out, const target_rot_velocity_values& in)
{
    out.rvel = to_pvec(in.rvel);
    out.scale = in.scale;
}

void fill(PAVortex& out, const vortex_values& in)
{
    out.center = to_pvec(in.center);
    out.axis = to_pvec(in.axis);
    out.tightness_exponent = in.tightness_exponent;
    out.max_radius = in.max_radius;
    out.in_speed = in.in_speed;
    out.up_speed = in.up_speed;
    out.around_speed = in.around_speed;
}

float decode_rot_vel(u16 stored) { return float(double(stored) * 256 / 65534 - 128); }

u16 encode_rot_vel(float spin)
{
    const float r = spin == spin ? std::clamp(spin, -128.0f, 128.0f) : 0.0f;
    return u16((r + 128) * (1.0f / 256) * 65534 + 0.5f);
}

// ---- kernels -------------------------------------------------------------------

void PAGravity::Execute(execute_context& ctx) const
{
    const pVec g = ignores_rotation(header) ? dir : map_vector(dir, ctx.current_list->transform);
    const pVec delta = g * ctx.dt();
    for (u32 i = 0; i < ctx.count; ++i)
        accelerate(ctx.particles[i], delta);
}

void PAOrbitPoint::Execute(execute_context& ctx) const
{
    const pVec c = map_point(center, ctx.current_list->transform);
    pull_all(ctx, falloff(ctx.dt(), magnitude, epsilon, max_radius), [&](const particle_t& p) { return c - p.pos; });
}

void PAScatter::Execute(execute_context& ctx) const
{
    const pVec c = map_point(center, ctx.current_list->transform);
    pull_all(ctx, falloff(ctx.dt(), magnitude, epsilon, max_radius), [&](const particle_t& p) { return p.pos - c; });
}

void PAOrbitLine::Execute(execute_context& ctx) const
{
    const _matrix& m = ctx.current_list->transform;
    const pVec origin = map_point(p, m);
    const pVec a = map_vector(axis, m);
    pull_all(ctx, falloff(ctx.dt(), magnitude, epsilon, max_radius), [&](const particle_t& q) {
        const pVec e = q.pos - origin;
        return a * (a * e) - e;
    });
}

void PAFollow::Execute(execute_context& ctx) const
{
    if (ctx.count < 2)
        return;
    const falloff f(ctx.dt(), magnitude, epsilon, max_radius);
    if (f.limited())
        follow_each<true>(ctx, f);
    else
        follow_each<false>(ctx, f);
}

void PAGravitate::Execute(execute_context& ctx) const
{
    const falloff f(ctx.dt(), magnitude, epsilon, max_radius);
    if (f.limited())
        gravitate_each<true>(ctx, f);
    else
        gravitate_each<false>(ctx, f);
}

void PAJet::Execute(execute_context& ctx) const
{
    const _matrix& m = ctx.current_list->transform;
    const domain_copy region(ctx, dom, m);
    const domain_copy drawn(ctx, acc, without_translation(m));
    const float dt = ctx.dt();
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        if (region.ops.Within(p.pos))
            accelerate(p, drawn() * dt);
    }
}

void PADamping::Execute(execute_context& ctx) const
{
    const float dt = ctx.dt();
    const pVec scale = {1 - dt * (1 - damping.x), 1 - dt * (1 - damping.y), 1 - dt * (1 - damping.z)};
    _matrix to_world = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    _matrix to_local = to_world;
    if (!ignores_rotation(header)) {
        to_world = without_translation(ctx.current_list->transform);
        const float det = determinant3(to_world);
        // A frame of no inverse (a scale of 0): nothing is damped this tick.
        if (!(std::fabs(det) > 0) || !std::isfinite(det))
            return;
        to_local = matrix4::inverse(to_world);
    }
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const float s = p.vel.length2() + soft;
        if (!(vlow_sq <= s && s <= vhigh_sq))
            continue;
        const pVec local = map_vector(p.vel, to_local);
        replace_velocity(p, map_vector({local.x * scale.x, local.y * scale.y, local.z * scale.z}, to_world));
    }
}

void PARotDamping::Execute(execute_context& ctx) const
{
    const float scale = 1 - ctx.dt() * (1 - damping.z);
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const float r = decode_rot_vel(p.rot_vel);
        const float s = r * r + soft;
        if (vlow_sq <= s && s <= vhigh_sq)
            p.rot_vel = encode_rot_vel(r * scale);
    }
}

// The lower bound first: with min_speed above max_speed a slow particle is
// raised and a fast one lowered.
void PASpeedLimit::Execute(execute_context& ctx) const
{
    const float low_sq = min_speed * min_speed, high_sq = max_speed * max_speed;
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const float s = p.vel.length2() + soft;
        if (s < low_sq)
            replace_velocity(p, p.vel * (min_speed / std::sqrt(s)));
        else if (s > high_sq)
            replace_velocity(p, p.vel * (max_speed / std::sqrt(s)));
    }
}

void PATargetVelocity::Execute(execute_context& ctx) const
{
    const pVec target = ignores_rotation(header) ? vel : map_vector(vel, ctx.current_list->transform);
    const float a = ease_factor(ctx.dt(), scale);
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        accelerate(p, (target - p.vel) * a);
        p.flags |= particle_t::fl_velocity_set;
    }
}

void PATargetRotVelocity::Execute(execute_context& ctx) const
{
    const float a = ease_factor(ctx.dt(), scale);
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const float r = decode_rot_vel(p.rot_vel);
        p.rot_vel = encode_rot_vel(r + (rvel.z - r) * a);
    }
}

void PAVortex::Execute(execute_context& ctx) const
{
    const _matrix& m = ctx.current_list->transform;
    const pVec c = map_point(center, m);
    pVec a = map_vector(axis, m);
    float height = a.length();
    if (height > FLT_MIN)
        a = a / height;
    else
        height = 0;
    if (std::fabs(height) < soft)
        return;
    const float inverse_height = 1 / (height + soft);
    const float reach_sq = max_radius * max_radius;
    const float dt = ctx.dt();
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const pVec e = p.pos - c;
        const float t = a * e;
        const pVec d = a * t - e;
        const float s = d.length2() + soft;
        if (s >= reach_sq || t < 0 || t * inverse_height > 1)
            continue;
        const float funnel = std::pow(t * inverse_height, tightness_exponent) * max_radius;
        const pVec toward = d / std::sqrt(s);
        if (s >= funnel * funnel)
            accelerate(p, toward * (in_speed * dt));
        else
            replace_velocity(p, (a * up_speed + cross(a, toward) * around_speed) * dt);
    }
}

// ---- the jet -----------------------------------------------------------------------

epa_jet::~epa_jet()
{
    delete dom;
    delete acc;
}

u32 epa_jet::mem_usage() const
{
    return sizeof(PAJet) + ep_domain::size_or_point(dom) + ep_domain::size_or_point(acc);
}

u32 epa_jet::last_domain_at() const { return sizeof(PAJet) + ep_domain::size_or_point(dom); }

void epa_jet::build(void* start, void*& cursor) const
{
    PAJet record = {header_of(type), 0, 0};
    u8* at = static_cast<u8*>(cursor);
    cursor = at + sizeof(record);
    record.dom = ep_domain::build_or_point(dom, start, cursor);
    record.acc = ep_domain::build_or_point(acc, start, cursor);
    std::memcpy(at, &record, sizeof(record));
}

void epa_jet::load(u_archive& in)
{
    ep_action::load(in);
    whole = ep_domain::load_section(in, "dom", dom, ep_domain::edit_vector) &&
            ep_domain::load_section(in, "acc", acc, ep_domain::edit_vector);
    if (whole)
        dbg_draw = in.r_bool(0, "dbg_draw");
}

void epa_jet::save(u_archive& out) const
{
    ep_domain::save_or_point(out, "dom", dom, ep_domain::edit_vector);
    ep_domain::save_or_point(out, "acc", acc, ep_domain::edit_vector);
    out.w_bool(0, "dbg_draw", "bool", dbg_draw);
}

void epa_jet::e_render(const _matrix& transform, bool all)
{
    constexpr unsigned jet_colour = 0xFFFFFF00;
    if ((all || dbg_draw) && enabled && dom)
        dom->render(jet_colour, transform);
}

void epa_jet::e_init_domains()
{
    delete dom;
    delete acc;
    dom = new epd_sphere(ep_domain::edit_vector);
    acc = new epd_point(ep_domain::edit_vector);
}

} // namespace upapi
