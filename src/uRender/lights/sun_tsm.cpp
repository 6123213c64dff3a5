#include "uRender/lights/sun_tsm.h"

#include <algorithm>
#include <cmath>

#include "uRender/backend/device/matrix4.h"
#include "uRender/front/crender.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/render_settings.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/lights_local.h"
#include "uRender/lights/rlight.h"
#include "uRender/lights/sun_caster_volume.h"
#include "uRender/lights/sun_renderer.h"

namespace urender {

using namespace lights_local;

const _vector sun_clip_corners[8] = {{-1, -1, 0, 1}, {-1, -1, 1, 1}, {-1, 1, 1, 1}, {-1, 1, 0, 1},
                                     {1, 1, 1, 1},   {1, 1, 0, 1},   {1, -1, 1, 1},  {1, -1, 0, 1}};
const u32 sun_clip_faces[6][4] = {{0, 3, 5, 7}, {1, 2, 3, 0}, {6, 7, 5, 4}, {4, 2, 1, 6}, {3, 2, 4, 5}, {1, 0, 7, 6}};

namespace {

// The first 20 m of the slice, which the crop always keeps.
constexpr float focus_near_metres = 20;
// Below this the three unit normals of a corner's planes count as not
// meeting in one point.
constexpr float least_determinant = 1e-6f;
// The published rule maps the focus line to this point of the map's
// height (from -1 to 1): the first part of the trapezoid gets 80 %.
constexpr float focus_point = -0.6f;
// The farthest the centre of projection goes from the top line, in heights
// of the trapezoid.
constexpr float farthest_centre = 100;

struct box2 {
    _vec3<float> lo = {1e32f, 1e32f, 1e32f};
    _vec3<float> hi = {-1e32f, -1e32f, -1e32f};

    void add(const _vec3<float>& p)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
};


_vec3<float> point_through(const _vec3<float>& p, const _matrix& m)
{
    const _vector r = transform4({p.x, p.y, p.z, 1}, m);
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

_vec3<float> box_corner(const _aabb3& box, u32 corner)
{
    return {corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
            corner & 4 ? box.max.z : box.min.z};
}

bool valid(const _aabb3& box) { return box.max.x >= box.min.x && box.max.y >= box.min.y && box.max.z >= box.min.z; }

_vector column(const _matrix& m, int c)
{
    const float* i = &m.i.x;
    const float* j = &m.j.x;
    const float* k = &m.k.x;
    const float* t = &m.c.x;
    return {i[c], j[c], k[c], t[c]};
}

// (a + sign b) with its normal made unit; a zero normal stays zero.
_plane clip_plane(const _vector& a, const _vector& b, float sign)
{
    const _vec3<float> n = {a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z};
    const float length = std::sqrt(dot(n, n));
    const float d = a.w + sign * b.w;
    return length > 0 ? _plane{scaled(n, 1 / length), d / length} : _plane{n, d};
}

_matrix rows(const _vector& i, const _vector& j, const _vector& k, const _vector& c) { return {i, j, k, c}; }

// [lo, hi] to [-1, 1] in x and y and to [0, 1] in depth.
_matrix ortho_fit(const _vec3<float>& lo, const _vec3<float>& hi)
{
    const _vec3<float> size = sub(hi, lo);
    return rows({2 / size.x, 0, 0, 0}, {0, 2 / size.y, 0, 0}, {0, 0, 1 / size.z, 0},
                {-(hi.x + lo.x) / size.x, -(hi.y + lo.y) / size.y, -lo.z / size.z, 1});
}

// The slice's eight corners in world space.
void slice_world_corners(const tsm_view& in, _vec3<float> (&out)[8])
{
    const _matrix clip_to_world = inverse(mul(in.view, tsm_slice_projection(in)));
    for (u32 i = 0; i < 8; ++i) {
        const _vector& c = sun_clip_corners[i];
        out[i] = point_through({c.x, c.y, c.z}, clip_to_world);
    }
}

frustum caster_volume(const _vec3<float> (&corners)[8], const _vec3<float>& light)
{
    dumb_convex_volume volume;
    for (const _vec3<float>& c : corners)
        if (!grown(volume.points.push_back({c.x, c.y, c.z, 1}), "caster volume points"))
            return {};
    for (const auto& face : sun_clip_faces) {
        dumb_convex_volume::_poly poly;
        if (!grown(poly.indices.assign(face, face + 4), "caster volume polygon")
            || !grown(volume.polygons.push_back(std::move(poly)), "caster volume polygons"))
            return {};
    }
    r_vector<_plane> planes;
    volume.compute_caster_model(planes, {light.x, light.y, light.z, 0});
    frustum out;
    for (const _plane& p : planes)
        out._add(p);
    out._finalize();
    return out;
}

// The direction toward the sun in view space, unit length.
_vec3<float> sun_in_view(const tsm_view& in)
{
    const _vector t = transform4({-in.sun_direction.x, -in.sun_direction.y, -in.sun_direction.z, 0}, in.view);
    return normalized({t.x, t.y, t.z});
}

// View space to the trapezoid's light space: x and y across the light,
// depth along the light's travel, no translation.
_matrix view_to_light(const _vec3<float>& t)
{
    const _vec3<float> x = normalized(cross({0, 0, 1}, t));
    const _vec3<float> y = cross(t, x);
    return rows({x.x, y.x, -t.x, 0}, {x.y, y.y, -t.y, 0}, {x.z, y.z, -t.z, 0}, {0, 0, 0, 1});
}

// The corners of the slice on the way to the trapezoid, and what the warp
// is built from.
struct trapezoid_corners {
    _vec3<float> p[8];

    box2 bounds() const
    {
        box2 b;
        for (const _vec3<float>& c : p)
            b.add(c);
        return b;
    }
    void apply(const _matrix& m)
    {
        for (_vec3<float>& c : p)
            c = point_through(c, m);
    }
    // The mean of the four corners on the far plane (bit 0 set) or on the
    // other one.
    _vec3<float> mean(u32 far_bit) const
    {
        _vec3<float> sum = {0, 0, 0};
        for (u32 i = 0; i < 8; ++i)
            if ((i & 1) == far_bit)
                sum = {sum.x + p[i].x, sum.y + p[i].y, sum.z + p[i].z};
        return scaled(sum, 0.25f);
    }
};

// Moves the centre line's midpoint to the origin and turns the line so the
// slice's near end lies on +x.
bool centre_line(const trapezoid_corners& corners, _matrix& out)
{
    const _vec3<float> near = corners.mean(0);
    const _vec3<float> far = corners.mean(1);
    const _vec3<float> m = {(near.x + far.x) / 2, (near.y + far.y) / 2, 0};
    const _vec3<float> along = {near.x - m.x, near.y - m.y, 0};
    const float length = std::sqrt(dot(along, along));
    if (!(length > 1e-6f))
        return false;
    const float cs = along.x / length;
    const float sn = along.y / length;
    const _matrix move = rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-m.x, -m.y, 0, 1});
    const _matrix turn = rows({cs, -sn, 0, 0}, {sn, cs, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
    out = mul(move, turn);
    return true;
}

// The trapezoid around the turned corners, in the units where the corners
// reach 1 from the centre line's midpoint.
struct trapezoid {
    float kx, ky;
    float lambda, eta, q;
    float shear, half_opening;
    float height_y;
};

trapezoid fit_trapezoid(const trapezoid_corners& corners, float projection)
{
    const box2 b = corners.bounds();
    trapezoid t;
    t.kx = 1 / std::max(std::fabs(b.hi.x), std::fabs(b.lo.x));
    t.ky = 1 / std::max(std::fabs(b.hi.y), std::fabs(b.lo.y));
    const float top = b.hi.x * t.kx;
    t.lambda = (b.hi.x - b.lo.x) * t.kx;
    const float delta = projection * t.lambda;
    // At the top of the focus range (delta = 0.8 lambda) the centre of
    // projection recedes without end and the warp becomes linear: it stays
    // at a finite distance that is linear to a small part of a texel.
    const float room = (1 - focus_point) * t.lambda - 2 * delta;
    const float farthest = farthest_centre * t.lambda;
    t.eta = room > 0 ? std::min((1 + focus_point) * t.lambda * delta / room, farthest) : farthest;
    t.q = top + t.eta;
    float smax = -1e32f;
    float smin = 1e32f;
    for (const _vec3<float>& c : corners.p) {
        const float y = c.y * t.ky;
        const float x = c.x * t.kx - t.q;
        if (!std::isnormal(y) || !std::isnormal(x))
            continue;
        smax = std::max(smax, y / x);
        smin = std::min(smin, y / x);
    }
    // Side lines y = -smin x and y = -smax x (x the distance from the
    // centre of projection): the shear makes them symmetric about the centre
    // line, half_opening is then their slope.
    t.shear = (smax + smin) / 2;
    t.half_opening = (smax - smin) / 2;
    t.height_y = (b.hi.y - b.lo.y) * t.ky;
    return t;
}

// The trapezoid to the square: x from the top line (0) to the base line
// (1) by a perspective along x with the centre of projection behind the
// top line, y sheared so the side lines are symmetric and divided by their
// opening, then x from [0, 1] to [-1, 1].
_matrix trapezoid_to_square(const trapezoid& t, float depth_extent)
{
    const _matrix scale = rows({t.kx, 0, 0, 0}, {0, t.ky, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
    const _matrix from_centre = rows({-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {t.q, 0, 0, 1});
    const _matrix shear = rows({1, t.shear, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
    const float base = t.lambda + t.eta;
    const float b = base / (base - t.eta);
    const float c = -base * t.eta / (base - t.eta);
    const float e = 1 / ((depth_extent / t.height_y) * t.half_opening);
    const _matrix project =
        rows({b, 0, 0, 1}, {0, 1 / t.half_opening, 0, 0}, {0, 0, e, 0}, {c, 0, 0, 0});
    const _matrix to_map = rows({2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 1});
    return mul(mul(mul(mul(scale, from_centre), shear), project), to_map);
}

bool finite(const _matrix& m)
{
    for (const _vector& r : {m.i, m.j, m.k, m.c})
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w))
            return false;
    return true;
}

// A box of the fit's clip space carried into `to`'s: through the world and
// the bounds of its eight corners. A corner behind the trapezoid's centre
// of projection has no place on the map: the box then spans the whole map.
_aabb3 carried_box(const _aabb3& box, const _matrix& from, const _matrix& to)
{
    if (!valid(box))
        return box;
    const _matrix across = mul(inverse(from), to);
    box2 b;
    for (u32 i = 0; i < 8; ++i) {
        const _vec3<float> c = box_corner(box, i);
        const _vector p = transform4({c.x, c.y, c.z, 1}, across);
        if (!(p.w > 0))
            return {{-1, -1, box.min.z, 0}, {1, 1, box.max.z, 0}};
        b.add({p.x / p.w, p.y / p.w, p.z / p.w});
    }
    return {{b.lo.x, b.lo.y, b.lo.z, 0}, {b.hi.x, b.hi.y, b.hi.z, 0}};
}

// The depth range of the slice and every caster. A range starting at 1 or
// nearer is moved, with the light space and the corners, to start at 1.
tsm_depth depth_range(trapezoid_corners& corners, _matrix& light_space, const _matrix& view,
                      std::span<const _aabb3> casters)
{
    const box2 slice = corners.bounds();
    const tsm_depth caster = build_tsmprojection_matrix_caster_depth_bounds(light_space, view, casters);
    tsm_depth out = {std::min(caster.least, slice.lo.z), std::max(caster.greatest, slice.hi.z)};
    if (out.least <= 1) {
        const float shift = 1 - out.least;
        light_space.c.z += shift;
        for (_vec3<float>& c : corners.p)
            c.z += shift;
        out = {1, out.greatest + shift};
    }
    return out;
}

} // namespace

frustum_corners::frustum_corners() : planes{}, corners{} {}

frustum_corners::frustum_corners(const _matrix& projection) : corners{}
{
    const _vector w = column(projection, 3);
    planes[right] = clip_plane(w, column(projection, 0), -1);
    planes[left] = clip_plane(w, column(projection, 0), 1);
    planes[top] = clip_plane(w, column(projection, 1), -1);
    planes[bottom] = clip_plane(w, column(projection, 1), 1);
    planes[far] = clip_plane(w, column(projection, 2), -1);
    planes[near] = clip_plane(w, column(projection, 2), 1);
    for (u32 i = 0; i < 8; ++i) {
        const _plane& a = planes[i & 4 ? right : left];
        const _plane& b = planes[i & 2 ? bottom : top];
        const _plane& c = planes[i & 1 ? far : near];
        const _vec3<float> bc = cross(b.n, c.n);
        const _vec3<float> ca = cross(c.n, a.n);
        const _vec3<float> ab = cross(a.n, b.n);
        const float determinant = dot(a.n, bc);
        if (!(std::fabs(determinant) > least_determinant))
            continue;
        const float s = -1 / determinant;
        corners[i] = {s * (a.d * bc.x + b.d * ca.x + c.d * ab.x), s * (a.d * bc.y + b.d * ca.y + c.d * ab.y),
                      s * (a.d * bc.z + b.d * ca.z + c.d * ab.z)};
        written |= 1u << i;
    }
}

_matrix tsm_slice_projection(const tsm_view& in)
{
    return perspective(in.fov_degrees, in.aspect, in.near_distance,
                       std::max(in.far_distance, in.near_distance + 1));
}

tsm_fit tsm_orthographic_fit(const tsm_view& in)
{
    _vec3<float> corners[8];
    slice_world_corners(in, corners);
    const _vec3<float> light = normalized(in.sun_direction);
    tsm_fit out;
    out.caster_volume = caster_volume(corners, light);
    const _matrix light_view = sun_light_view(light, in.sun_position);
    box2 b;
    for (const _vec3<float>& c : corners)
        b.add(point_through(c, light_view));
    constexpr float margin = 1e-5f;
    b.lo = {b.lo.x - margin, b.lo.y - margin, b.lo.z - margin - r_sun_ortho_initial_offs};
    b.hi = {b.hi.x + margin, b.hi.y + margin, b.hi.z + margin};
    out.matrix = mul(light_view, ortho_fit(b.lo, b.hi));
    return out;
}

tsm_depth build_tsmprojection_matrix_caster_depth_bounds(const _matrix& light_space, const _matrix& view,
                                                          std::span<const _aabb3> casters)
{
    const _matrix world_to_light = mul(view, light_space);
    tsm_depth out = {1e32f, -1e32f};
    for (const _aabb3& box : casters)
        for (u32 i = 0; i < 8; ++i) {
            const float z = point_through(box_corner(box, i), world_to_light).z;
            out.least = std::min(out.least, z);
            out.greatest = std::max(out.greatest, z);
        }
    return out;
}

bool tsm_sun_off_view_axis(const tsm_view& in) { return std::fabs(sun_in_view(in).z) < 0.99f; }

bool tsm_trapezoid(const tsm_view& in, const _matrix& slice_projection, std::span<const _aabb3> casters,
                   float projection, _matrix& out)
{
    if (!tsm_sun_off_view_axis(in))
        return false;
    const frustum_corners slice(slice_projection);
    if (!slice.complete())
        return false;
    _matrix light_space = view_to_light(sun_in_view(in));
    trapezoid_corners corners;
    for (u32 i = 0; i < 8; ++i)
        corners.p[i] = point_through(slice.corners[i], light_space);

    const box2 slice_box = corners.bounds();
    const tsm_depth depth = depth_range(corners, light_space, in.view, casters);
    const _matrix ortho =
        ortho_fit({slice_box.lo.x, slice_box.lo.y, depth.least}, {slice_box.hi.x, slice_box.hi.y, depth.greatest});
    corners.apply(ortho);
    _matrix line;
    if (!centre_line(corners, line))
        return false;
    corners.apply(line);
    const trapezoid t = fit_trapezoid(corners, projection);
    const _matrix result =
        mul(mul(mul(mul(in.view, light_space), ortho), line), trapezoid_to_square(t, slice_box.hi.z - slice_box.lo.z));
    if (!finite(result))
        return false;
    out = result;
    return true;
}

_matrix tsm_focus_crop(const tsm_view& in, const _matrix& cascade, const _aabb3& receivers)
{
    box2 b;
    if (valid(receivers)) {
        b.add({receivers.min.x, receivers.min.y, receivers.min.z});
        b.add({receivers.max.x, receivers.max.y, receivers.max.z});
    }
    const _matrix first_metres = perspective(in.fov_degrees, in.aspect, in.near_distance,
                                             in.near_distance + focus_near_metres);
    const _matrix clip_to_cascade = mul(inverse(mul(in.view, first_metres)), cascade);
    for (const _vector& c : sun_clip_corners) {
        const _vector p = transform4(c, clip_to_cascade);
        b.add({p.x / p.w, p.y / p.w, p.z / p.w});
    }
    constexpr float margin = 1e-5f;
    const float lx = std::max(b.lo.x - margin, -1.0f);
    const float ly = std::max(b.lo.y - margin, -1.0f);
    const float hx = std::min(b.hi.x + margin, 1.0f);
    const float hy = std::min(b.hi.y + margin, 1.0f);
    const _matrix crop = rows({2 / (hx - lx), 0, 0, 0}, {0, 2 / (hy - ly), 0, 0}, {0, 0, 1, 0},
                              {-(hx + lx) / (hx - lx), -(hy + ly) / (hy - ly), 0, 1});
    return mul(cascade, crop);
}

_matrix tsm_finish(const tsm_view& in, const _matrix& fit, std::span<const _aabb3> casters,
                   const _aabb3& analysis_box, const tsm_options& options, bool* warped)
{
    _matrix out = fit;
    const bool trapezoid =
        options.trapezoid && tsm_trapezoid(in, tsm_slice_projection(in), casters, options.projection, out);
    if (warped)
        *warped = trapezoid;
    if (!options.focus)
        return out;
    // The analysis measured its receivers in the fit's space.
    return tsm_focus_crop(in, out, trapezoid ? carried_box(analysis_box, fit, out) : analysis_box);
}

u_vector<_aabb3>& s_casters()
{
    static u_vector<_aabb3> boxes;
    return boxes;
}

// ---- the far cascade of a frame ------------------------------------------------

namespace {

tsm_view frame_tsm_view(const sun_view_input& in)
{
    const engine_camera& camera = rimpl.frame_camera();
    return {camera.view_matrix, in.fov_degrees, in.aspect, r_sun_mid_range, camera.far_distance,
            in.direction, in.position};
}

} // namespace

void sun_renderer::spawn_tsm()
{
    const light_server* lights = rimpl.lights();
    if (!lights || !lights->sun())
        return;
    const sun_view_input in = frame_sun_input(*lights->sun());
    const tsm_fit fit = tsm_orthographic_fit(frame_tsm_view(in));
    // The frame's analysis bounds the receivers in this space.
    rimpl.far_cascade_fit(fit.matrix);
    start_gathering(2, {fit.matrix, fit.caster_volume}, gather_context::kind_smap, sun_caster_viewpoint(in));
}

// The casters' boxes are only needed for the trapezoid's depth range, the
// analysis only for the crop: each is waited for only when it is used.
void sun_renderer::fetch_tsm()
{
    const light_server* lights = rimpl.lights();
    m_far_warped = false;
    if (!m_context[2] || !lights || !lights->sun())
        return;
    const tsm_view in = frame_tsm_view(frame_sun_input(*lights->sun()));
    const tsm_options options = {(r_flags & r_flags_sun_tsm) != 0, (r_flags & r_flags_sun_focus) != 0,
                                 r_sun_tsm_projection};
    u_vector<_aabb3>& casters = s_casters();
    if (options.trapezoid && tsm_sun_off_view_axis(in)) {
        m_context[2]->fetch();
        crender::rsg_gen_volume_desc(casters, m_context[2]->items_normal, false);
    }
    _aabb3 receivers = {{1, 1, 1, 0}, {-1, -1, -1, 0}};
    if (options.focus) {
        rimpl.wait_analysis();
        if (rimpl.analysis().receivers_valid())
            receivers = rimpl.analysis().sun_receiver_bounds;
    }
    m_matrix[2] = tsm_finish(in, m_matrix[2], {casters.data(), casters.size()}, receivers, options, &m_far_warped);
    casters.release();
}

} // namespace urender
