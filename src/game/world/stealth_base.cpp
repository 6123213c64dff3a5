/*
 * Estimates how brightly an object is lit by summing lights, sun and sky light at one random point
 * inside its bounding sphere. trace_query turns the object into a luminosity_query,
 * calculate_luminosity gathers the nearby lights and adds up those that reach the point, and the
 * sums are blended into the caller's colour and direction. Those two are both input and output:
 * they carry the smoothing from call to call, so one object's pair must not be shared with
 * another. stealth_base::update keeps them as members, while lmodel_trace works on its caller's.
 */
#include "game/world/stealth_base.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/world/environment/environment.h"
#include "objects/base/uobject.h"
#include "physics/world/ray_front.h"
#include "sound/sound_manager.h"
#include "spatial/spatial_db.h"
#include "uRender/front/renderable.h"
#include "uRender/lights/light.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

namespace {

using v3 = _vec3<float>;

constexpr float u_pi = 3.14159265f;

v3 operator+(const v3& a, const v3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
v3 operator-(const v3& a, const v3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
v3 operator*(const v3& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float dot(const v3& a, const v3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
v3 cross(const v3& a, const v3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float mean(const v3& c) { return (c.x + c.y + c.z) / 3.0f; }
v3 of(const _vector& v) { return {v.x, v.y, v.z}; }
// The unit vector, or zero for a zero one.
v3 unit(const v3& v)
{
    const float l2 = dot(v, v);
    return l2 > 0 ? v * (1.0f / std::sqrt(l2)) : v3{0, 0, 0};
}

// Light flag bits only the measurement reads.
constexpr u32 flag_not_measured = 1u << 27;
// Makes a light count as a plain point light whatever its type: no cone, box or half space, and no
// shadow ray.
constexpr u32 flag_plain_point = 1u << 28;

// What the measurement needs of a light, copied under the database's read
// access so that the rays run outside it.
struct light_record {
    u32 flags;
    u16 sector;
    v3 position;
    v3 direction;
    v3 side;
    float near_plane;
    float range;
    float cone;
    v3 colour;
    // Multiplies the range along side, along the cross product of direction and side, and along
    // direction, in that order.
    v3 ellipse_scale;
    // Full width and height of the box: box_falloff accepts half of each to either side.
    _vec2<float> quad_sizes;

    u32 type() const { return flags & urender::light_flags::type_mask; }
};

// Each thread's list: room for 64 from its first use, grown past that once
// and kept, so the frame's measurements allocate nothing. On the system
// heap: a thread's list goes at its exit, which for the main thread comes
// after the engine's heaps are gone.
std::vector<light_record>& light_list()
{
    thread_local std::vector<light_record> list = [] {
        std::vector<light_record> made;
        made.reserve(64);
        return made;
    }();
    return list;
}

struct light_collector {
    std::vector<light_record>* list;

    bool take(uspatial::entity* entity)
    {
        void* light = entity->dcast_light();
        if (!light)
            return false;
        const urender::light_data& d = static_cast<urender::light*>(light)->data;
        light_record r = {d.flags,        entity->sector,  d.position, d.direction,
                          d.axis,         d.near_plane,    d.range,    d.cone,
                          of(d.color),    d.ellipse_scale, d.quad_sizes};
        // Copied by value, so nothing here points at the light once the query is over.
        list->push_back(r);
        return false;
    }
};

void collect_lights(const v3& centre, float radius, std::vector<light_record>& list)
{
    // Cleared before the early return, so that without a spatial database the caller sees no
    // lights and not those of an earlier query.
    list.clear();
    if (!g_spatial_space)
        return;
    light_collector collector{&list};
    (void)g_spatial_space->q_box(fastdelegate::MakeDelegate<&light_collector::take>(&collector), 0,
                                 query_flag::light, centre, {radius, radius, radius});
}

// The sphere's centre raised by 0.3 radius, jittered by 0.25 radius.
v3 sample_point(const luminosity_query& q, urandom::simple& random)
{
    // A uniform height z and a uniform angle phi give directions spread evenly over the sphere.
    // With draws of 0 to 32767, z runs from -1 to 1. The jitter has unit length, so the sample
    // lies 0.05 to 0.55 radius above the centre and stays inside the bounding sphere. One point a
    // call is noisy; the smoothing across calls evens it out.
    const float z = float(random.draw()) / 32767.0f * 2.0f - 1.0f;
    const float phi = float(random.draw()) / 32767.0f * 2.0f * u_pi;
    // The max keeps rounding near the poles from handing sqrt a negative number.
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const v3 jitter = {std::cos(phi) * s, std::sin(phi) * s, z};
    return q.centre + v3{0, 0.3f * q.radius, 0} + jitter * (0.25f * q.radius);
}

bool blocked(const v3& from, const v3& dir, float length, uspatial::ray_cache& cache,
             const gtl::weak_ptr<uobject>& self)
{
    uspatial::ray_defs ray;
    ray.origin = from;
    ray.dir = dir;
    ray.range = length;
    ray.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
    ray.query_flags = 2;
    return uspatial::ray_test(ray, &cache, self);
}

// p with point = origin + p.x a + p.y b + p.z c; false for a flat frame.
bool frame_coords(const v3& a, const v3& b, const v3& c, const v3& point, v3& p)
{
    // Cramer's rule: det is the volume spanned by the axes, near zero when one has no length or
    // all lie in a plane. Axes (2,0,0), (0,4,0), (0,0,1) give det 8, and the point (1,1,0.5) gets
    // p = (0.5, 0.25, 0.5).
    const float det = dot(a, cross(b, c));
    if (std::fabs(det) < 1e-12f)
        return false;
    p = v3{dot(point, cross(b, c)), dot(a, cross(point, c)), dot(a, cross(b, point))} * (1.0f / det);
    return true;
}

bool shadowed_type(u32 type)
{
    return urender::light_type_shadowed(type);
}

bool ambient_type(u32 type)
{
    return type == 3 || type == 6 || type == 9 || type == 11 || type == 15;
}

// A light's part at the sample point: its intensity k, its reach h, the
// point it shines from and the way to the sample (d, t). False when it
// gives nothing.
struct falloff {
    float k = 0;
    float h = 0;
    v3 from = {0, 0, 0};
    v3 d = {0, 0, 0};
    float t = 0;
};

// Must run before shape_falloff, which reads d and t. The distance is kept off zero because
// callers divide by it: a sample right at the light gets t = 0.001.
void aim(falloff& f, const v3& from, const v3& sample)
{
    f.from = from;
    f.d = sample - from;
    f.t = std::sqrt(dot(f.d, f.d));
    if (f.t < 0.001f)
        f.t += 0.001f;
}

// Fades linearly with distance: range 10 and distance 4 give k = 0.6. With half_space, a sample
// behind the light's direction gets nothing. The range is tested before the division, so a zero
// range is refused.
bool point_falloff(const light_record& l, bool half_space, float w, falloff& f)
{
    if ((half_space && w < 0) || f.t > l.range || !(l.range > 0))
        return false;
    f.k = 1.0f - f.t / l.range;
    f.h = l.range;
    return f.k >= 0.001f;
}

bool cone_falloff(const light_record& l, float w, falloff& f)
{
    const float w2 = w * w;
    // A polynomial approximation of acos(w), the angle off the light's axis; the next step makes
    // it a fraction of half the cone.
    float a = u_pi * 0.5f - w * (0.892399f + w2 * (1.693204f + w2 * (-3.853735f + w2 * 2.838933f)));
    a /= l.cone * 0.5f;
    // Written as a negated test so that the infinity or NaN from a zero cone is refused too.
    if (!(a >= 0 && a <= 1) || f.t > l.range || !(l.range > 0))
        return false;
    // Halfway to the cone's edge and a quarter of the range away gives 0.5 * 0.75 = 0.375.
    f.k = (1.0f - a) * (1.0f - f.t / l.range);
    f.h = l.range;
    return true;
}

bool ellipsoid_falloff(const light_record& l, const v3& sample, falloff& f)
{
    const v3 u = unit(cross(l.direction, l.side));
    const v3 x = l.side * (l.range * l.ellipse_scale.x);
    const v3 y = u * (l.range * l.ellipse_scale.y);
    const v3 z = l.direction * (l.range * l.ellipse_scale.z);
    v3 p;
    if (!frame_coords(x, y, z, sample - l.position, p))
        return false;
    // p is measured in half axes, so a length of 1 is the surface. With range 10 and a y scale of
    // 0.5, a sample 4 units along y has p.y = 0.8 and k = 0.2.
    const float q = dot(p, p);
    if (q > 1)
        return false;
    const float s = std::sqrt(q);
    f.k = 1.0f - s;
    if (s > 0) {
        // The reach differs by direction: it is the distance from the centre to the surface
        // through the sample, 5 in the example above. At the very centre it stays 0, and add_light
        // then skips the route test.
        const v3 n = p * (1.0f / s);
        const v3 surface = x * n.x + y * n.y + z * n.z;
        f.h = std::sqrt(dot(surface, surface));
    }
    return true;
}

bool box_falloff(const light_record& l, const v3& sample, falloff& f)
{
    const v3 u = unit(cross(l.direction, l.side));
    // The centre lies half the range ahead, so the box starts at the light's own plane and ends at
    // its range.
    const v3 origin = l.position + l.direction * (l.range * 0.5f);
    v3 p;
    if (!frame_coords(l.side * l.quad_sizes.x, u * l.quad_sizes.y, l.direction * l.range, sample - origin, p))
        return false;
    if (std::fabs(p.x) > 0.5f || std::fabs(p.y) > 0.5f || std::fabs(p.z) > 0.5f)
        return false;
    // Shines from the point of the light's plane that lines up with the sample, not from its
    // centre: in a box 4 wide, a sample 1 to the side has p.x = 0.25 and starts 1 to the side. The
    // strength is the same throughout the box.
    aim(f, l.position + l.side * (p.x * l.quad_sizes.x) + u * (p.y * l.quad_sizes.y), sample);
    f.k = 1;
    f.h = 0;
    return true;
}

bool shape_falloff(const light_record& l, const v3& sample, falloff& f)
{
    const u32 type = l.type();
    // Cosine of the angle between the light's direction and the way to the sample, negative behind
    // the light.
    const float w = dot(f.d * (1.0f / f.t), l.direction);
    // The order of these tests matters, as each relies on the ranges taken before it: cone gets 4
    // to 9, ellipsoid 10 and 11, box 12 and 13. From 14 up a light is a point light limited to its
    // front half.
    if ((l.flags & flag_plain_point) || type <= 3 || type >= 14)
        return point_falloff(l, !(l.flags & flag_plain_point) && type >= 14, w, f);
    if (type <= 9)
        return cone_falloff(l, w, f);
    if (type <= 11)
        return ellipsoid_falloff(l, sample, f);
    return box_falloff(l, sample, f);
}

// The portal route from the query's point to a light of another sector is
// within its reach.
bool route_reaches(const light_record& l, const luminosity_query& q, const falloff& f)
{
    if (l.sector == uspatial::entity::no_sector)
        return false;
    // Without a sound manager there is no route to measure, so the light counts.
    if (!g_sound)
        return true;
    return g_sound->virtual_distance_approximate(q.sector, l.sector, q.position, l.position, f.h + 0.001f, 0.3f,
                                                 false) <= f.h;
}

struct light_sums {
    v3 colour = {0, 0, 0};
    v3 direction = {0, 0, 0};
};

// Adds one light's share, cheap tests first: the falloff, then the portal route for lights without
// a shadow ray, then the ray itself. Failing any of them leaves the sums untouched.
void add_light(const light_record& l, const luminosity_query& q, const luminosity_env& env, const v3& sample,
               uspatial::ray_cache& cache, light_sums& sums)
{
    if (l.flags & flag_not_measured)
        return;
    falloff f;
    aim(f, l.position, sample);
    if (!shape_falloff(l, sample, f))
        return;
    const u32 type = l.type();
    const bool box = !(l.flags & flag_plain_point) && (type == 12 || type == 13);
    const bool shadow_tested = shadowed_type(type) && !(l.flags & flag_plain_point);
    if (!box && !shadow_tested && f.t < f.h && !route_reaches(l, q, f))
        return;
    v3 v = f.d;
    if (shadow_tested) {
        v = f.d * (1.0f / f.t);
        // The ray starts near_plane away from the light, so geometry closer than that, such as the
        // lamp's own casing, casts no shadow. With near_plane 0.1 and a sample 4 away it runs 3.9.
        // A sample inside the near plane is lit without a ray.
        if (f.t > l.near_plane && blocked(f.from + v * l.near_plane, v, f.t - l.near_plane, cache, q.self))
            return;
    }
    float k = f.k;
    if (ambient_type(type))
        k *= env.lum_ambient_lights;
    if (l.flags & urender::light_flags::mul_by_ao)
        k *= q.ao;
    const v3 intensity = l.colour * k;
    sums.colour = sums.colour + intensity;
    // k is already in intensity and is applied again here, so weak lights pull the direction less:
    // half strength weighs a quarter.
    sums.direction = sums.direction + v * (k * mean(intensity));
}

void add_sun(const luminosity_env& env, const luminosity_query& q, const v3& sample, uspatial::ray_cache& cache,
             light_sums& sums)
{
    // A zero direction is no sun (a ray needs a unit direction).
    if (dot(env.sun_travel, env.sun_travel) <= 0)
        return;
    // Traced from the sample back towards the sun, against the light's travel.
    if (blocked(sample, env.sun_travel * -1.0f, 1000.0f, cache, q.self))
        return;
    sums.colour = sums.colour + env.sun_colour;
    sums.direction = sums.direction + env.sun_travel * mean(env.sun_colour);
}

void smooth_direction(const v3& sum, const luminosity_query& q, v3& direction)
{
    // No direction at all keeps the last one.
    if (dot(sum, sum) <= 0)
        return;
    v3 n = unit(sum);
    if (q.rate > 1e-7f) {
        // At dt 0.02 this moves 2 percent of the way. The blend of two unit vectors can be shorter
        // than 1 and is left so; only a longer one is normalised.
        n = direction + (n - direction) * q.dt;
        if (dot(n, n) > 1)
            n = unit(n);
    }
    direction = n;
}

void smooth_colour(const v3& sum, const luminosity_query& q, v3& colour)
{
    // The clamp makes a frame longer than 1/rate land on the sum instead of overshooting it. Rate
    // 3 at dt 0.02 moves 6 percent.
    if (q.rate > 1e-7f)
        colour = colour + (sum - colour) * std::clamp(q.rate * q.dt, 0.0f, 1.0f);
    else
        colour = sum;
}

} // namespace

luminosity_env luminosity_env::current()
{
    luminosity_env env;
    // The game's environment is always the game's own kind.
    const cenvironment* environment = g_game ? static_cast<const cenvironment*>(g_game->environment) : nullptr;
    if (!environment)
        return env;
    const cenv_mixer& mixer = environment->mixer();
    const env_handle_desc& now = mixer.current;
    env.lum_scale = now.lum_scale;
    env.lum_ambient_lights = now.lum_ambient_lights;
    // A flash replaces both sun and sky colour while it lasts; the two lum factors still come from
    // the current weather.
    if (mixer.lightning.active) {
        const lightning_light& flash = mixer.lightning;
        env.sun_travel = of(flash.direction);
        env.sun_colour = {flash.sun[0], flash.sun[1], flash.sun[2]};
        env.hemi_colour = {flash.hemi[0], flash.hemi[1], flash.hemi[2]};
    } else {
        env.sun_travel = of(mixer.sun_dir);
        env.sun_colour = {now.sun_color.x, now.sun_color.y, now.sun_color.z};
        env.hemi_colour = {now.hemi_color.x, now.hemi_color.y, now.hemi_color.z};
    }
    // unit leaves a zero direction at zero, which add_sun takes as no sun.
    env.sun_travel = unit(env.sun_travel);
    return env;
}

float calculate_luminosity(const luminosity_env& env, const luminosity_query& query, urandom::simple& random,
                           _vec3<float>& colour, _vec3<float>& direction)
{
    // The list is shared by all calls on this thread, so it must not be in use by an outer call;
    // clearing it afterwards keeps its capacity.
    std::vector<light_record>& lights = light_list();
    collect_lights(query.centre, query.radius, lights);
    const v3 sample = sample_point(query, random);
    uspatial::ray_cache cache;
    light_sums sums;
    for (const light_record& light : lights)
        add_light(light, query, env, sample, cache, sums);
    lights.clear();
    add_sun(env, query, sample, cache, sums);
    // Sky light has no ray and is dimmed only by the object's occlusion and lum_scale.
    sums.colour = sums.colour + env.hemi_colour * (query.ao * env.lum_scale);
    smooth_direction(sums.direction, query, direction);
    smooth_colour(sums.colour, query, colour);
    return mean(colour);
}

bool stealth_base::trace_query(const uobject* object, const _vec3<float>& point, float rate, luminosity_query& out)
{
    if (!object || !object->model)
        return false;
    const _matrix& m = object->xform;
    // Only x is checked: at no_point or above, the object's own position is used.
    const v3 position = point.x < no_point ? point : of(m.c);
    const _vec3<float>& c = object->model->bounding_sphere.c;
    out.position = position;
    // The model's sphere centre is turned by the object's axes and then placed at position, so a
    // given point moves the whole sphere there.
    out.centre = of(m.i) * c.x + of(m.j) * c.y + of(m.k) * c.z + position;
    out.radius = object->model->bounding_sphere.r;
    out.sector = object->entry().sector;
    const u64 word = object->render_word0.load(std::memory_order_relaxed);
    // Scales the stored occlusion to 0..1: 65535 becomes 1, 32768 about 0.5.
    out.ao = float((word & renderable::dao_current_bits) >> renderable::dao_current_shift) / 65535.0f;
    out.rate = rate;
    out.dt = engine.timing().delta();
    out.self = gtl::weak_ptr<uobject>(const_cast<uobject*>(object));
    return true;
}

float stealth_base::lmodel_trace(const uobject* object, const _vec3<float>& point, const luminosity_env& env,
                                 urandom::simple& random, _vec3<float>& colour, _vec3<float>& direction, float rate)
{
    luminosity_query query;
    // An object without a model counts as fully lit, and colour and direction stay as they were.
    if (!trace_query(object, point, rate, query))
        return 1.0f;
    return calculate_luminosity(env, query, random, colour, direction);
}

void stealth_base::update(const luminosity_env& env, const luminosity_query& query)
{
    (void)calculate_luminosity(env, query, random, colour, direction);
    // The heard level follows its target in the same way: at dt 0.02 it closes 6 percent of the
    // gap, and a frame of a third of a second or more jumps straight to it.
    const float f = std::clamp(3.0f * query.dt, 0.0f, 1.0f);
    sound_level = f * sound_level_target + (1.0f - f) * sound_level;
    luminosity = mean(colour);
}
