#include "particles/p_domain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace upapi {

namespace {

// How far in front of its plane a point of a triangle, disc or
// parallelogram may lie.
constexpr float plane_slack = 0.001f;

// `v` divided by its length when that is above FLT_MIN, else as it is.
pVec normalised(const pVec& v)
{
    const float length = v.length();
    return length > FLT_MIN ? v / length : v;
}

// A unit vector across `axis` (a unit vector or zero), from the seed that
// is not nearly parallel to it.
pVec across(const pVec& axis)
{
    const pVec seed = std::fabs(axis.x) > 0.999f ? pVec{0, 1, 0} : pVec{1, 0, 0};
    return normalised(seed - axis * (seed * axis));
}

constexpr pVec zero = {0, 0, 0};

// ---- kernels by kind ---------------------------------------------------------

template <class T>
const T& as(const pDomain& d)
{
    return static_cast<const T&>(d);
}

template <class T>
T& as(pDomain& d)
{
    return static_cast<T&>(d);
}

bool point_within(const pDomain& self, const pVec& q) { return q == as<PDPoint>(self).p; }
pVec point_generate(const pDomain& self) { return as<PDPoint>(self).p; }
void point_xform(pDomain& self, const pDomain& src, const _matrix& m)
{
    as<PDPoint>(self).p = map_point(as<PDPoint>(src).p, m);
}

bool line_within(const pDomain& self, const pVec& q)
{
    const PDLine& l = as<PDLine>(self);
    const float s = (q - l.p0) * l.dir;
    return s > 0 && s < l.len;
}
pVec line_generate(const pDomain& self)
{
    const PDLine& l = as<PDLine>(self);
    return l.p0 + l.vec * random.unit();
}
void line_xform(pDomain& self, const pDomain& src, const _matrix& m)
{
    PDLine& l = as<PDLine>(self);
    const PDLine& s = as<PDLine>(src);
    l.p0 = map_point(s.p0, m);
    l.vec = map_vector(s.vec, m);
    l.dir = map_vector(s.dir, m);
}

// A triangle or parallelogram without a plane keeps zero rows (no row of
// an inverse matrix is zero).
bool planeless(const PDTriangle& t) { return t.s_row == zero && t.t_row == zero; }

// Whether q lies on the triangle's or parallelogram's plane (or behind
// it) and its coordinates along the edges.
bool on_plane(const PDTriangle& t, const pVec& q, float& s, float& r)
{
    if (planeless(t))
        return false;
    const pVec offset = q - t.p;
    s = offset * t.s_row;
    r = offset * t.t_row;
    return t.normal * offset <= plane_slack;
}

bool triangle_within(const pDomain& self, const pVec& q)
{
    float s, t;
    return on_plane(as<PDTriangle>(self), q, s, t) && s >= 0 && t >= 0 && s + t <= 1;
}
pVec triangle_generate(const pDomain& self)
{
    const PDTriangle& t = as<PDTriangle>(self);
    if (planeless(t))
        return t.p;
    const float u1 = random.unit();
    const float u2 = random.unit();
    if (u1 + u2 < 1)
        return t.p + t.u * u1 + t.v * u2;
    return t.p + t.u * (1 - u1) + t.v * (1 - u2);
}
void triangle_xform(pDomain& self, const pDomain& src, const _matrix& m)
{
    PDTriangle& t = as<PDTriangle>(self);
    const PDTriangle& s = as<PDTriangle>(src);
    t.p = map_point(s.p, m);
    t.u = map_vector(s.u, m);
    t.v = map_vector(s.v, m);
    t.u_unit = map_vector(s.u_unit, m);
    t.v_unit = map_vector(s.v_unit, m);
    t.normal = map_vector(s.normal, m);
    t.s_row = map_vector(s.s_row, m);
    t.t_row = map_vector(s.t_row, m);
    t.d = -(t.normal * t.p);
}

bool rectangle_within(const pDomain& self, const pVec& q)
{
    float s, t;
    return on_plane(as<PDTriangle>(self), q, s, t) && s >= 0 && s <= 1 && t >= 0 && t <= 1;
}
pVec rectangle_generate(const pDomain& self)
{
    const PDTriangle& t = as<PDTriangle>(self);
    if (planeless(t))
        return t.p;
    const float u1 = random.unit();
    const float u2 = random.unit();
    return t.p + t.u * u1 + t.v * u2;
}

bool plane_within(const pDomain& self, const pVec& q)
{
    const PDPlane& p = as<PDPlane>(self);
    return p.normal * q + p.d >= 0;
}
pVec plane_generate(const pDomain& self) { return as<PDPlane>(self).p; }
void plane_xform(pDomain& self, const pDomain& src, const _matrix& m)
{
    PDPlane& p = as<PDPlane>(self);
    p.p = map_point(as<PDPlane>(src).p, m);
    p.normal = map_vector(as<PDPlane>(src).normal, m);
    p.d = -(p.normal * p.p);
}

bool box_within(const pDomain& self, const pVec& q)
{
    const PDBox& b = as<PDBox>(self);
    return q.x >= b.min.x && q.x <= b.max.x && q.y >= b.min.y && q.y <= b.max.y && q.z >= b.min.z &&
           q.z <= b.max.z;
}
pVec box_generate(const pDomain& self)
{
    const PDBox& b = as<PDBox>(self);
    const float u1 = random.unit();
    const float u2 = random.unit();
    const float u3 = random.unit();
    return b.min + pVec{b.dif.x * u1, b.dif.y * u2, b.dif.z * u3};
}
// Each component of an edge goes to the minimum when negative and to the
// maximum otherwise: the box enclosing the transformed box.
void spread(pVec& min, pVec& max, const pVec& edge)
{
    (edge.x < 0 ? min.x : max.x) += edge.x;
    (edge.y < 0 ? min.y : max.y) += edge.y;
    (edge.z < 0 ? min.z : max.z) += edge.z;
}
void box_xform(pDomain& self, const pDomain& src, const _matrix& m)
{
    PDBox& b = as<PDBox>(self);
    const PDBox& s = as<PDBox>(src);
    const pVec e = s.max - s.min;
    b.min = b.max = map_point(s.min, m);
    spread(b.min, b.max, pVec{m.i.x, m.i.y, m.i.z} * e.x);
    spread(b.min, b.max, pVec{m.j.x, m.j.y, m.j.z} * e.y);
    spread(b.min, b.max, pVec{m.k.x, m.k.y, m.k.z} * e.z);
    b.dif = b.max - b.min;
}

bool sphere_within(const pDomain& self, const pVec& q)
{
    const PDSphere& s = as<PDSphere>(self);
    const float r2 = (q - s.center).length2();
    return r2 >= s.rad_in_sq && r2 <= s.rad_out_sq;
}
pVec sphere_generate(const pDomain& self)
{
    const PDSphere& s = as<PDSphere>(self);
    const float z = 2 * random.unit() - 1;
    const float theta = two_pi * random.unit();
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    const float radius = s.thin ? s.rad_out : s.rad_in + s.rad_dif * random.unit();
    return s.center + pVec{r * std::cos(theta), r * std::sin(theta), z} * radius;
}
void sphere_xform(pDomain& self, const pDomain& src, const _matrix& m)
{
    as<PDSphere>(self).center = map_point(as<PDSphere>(src).center, m);
}

// The axial fraction h of q and its squared distance from the axis.
float along_axis(const PDCylinder& c, const pVec& q, float& r2)
{
    const pVec offset = q - c.apex;
    const float h = (offset * c.axis) * c.inv_axis_len_sq;
    r2 = (offset - c.axis * h).length2();
    return h;
}
bool cylinder_within(const pDomain& self, const pVec& q)
{
    const PDCylinder& c = as<PDCylinder>(self);
    float r2;
    const float h = along_axis(c, q, r2);
    return h >= 0 && h <= 1 && r2 >= c.rad_in_sq && r2 <= c.rad_out_sq;
}
bool cone_within(const pDomain& self, const pVec& q)
{
    const PDCylinder& c = as<PDCylinder>(self);
    float r2;
    const float h = along_axis(c, q, r2);
    const float in = c.rad_in * h, out = c.rad_out * h;
    return h >= 0 && h <= 1 && r2 >= in * in && r2 <= out * out;
}
// The axial fraction and the offset across the axis of a random point.
pVec shell_generate(const PDCylinder& c, float& f)
{
    f = random.unit();
    const float theta = two_pi * random.unit();
    const float rho = c.rad_in + c.rad_dif * random.unit();
    return c.u * (rho * std::cos(theta)) + c.v * (rho * std::sin(theta));
}
pVec cylinder_generate(const pDomain& self)
{
    const PDCylinder& c = as<PDCylinder>(self);
    float f;
    const pVec across_axis = shell_generate(c, f);
    return c.apex + c.axis * f + across_axis;
}
pVec cone_generate(const pDomain& self)
{
    const PDCylinder& c = as<PDCylinder>(self);
    float f;
    const pVec across_axis = shell_generate(c, f);
    return c.apex + c.axis * f + across_axis * f;
}
void cylinder_xform(pDomain& self, const pDomain& src, const _matrix& m)
{
    PDCylinder& c = as<PDCylinder>(self);
    const PDCylinder& s = as<PDCylinder>(src);
    c.apex = map_point(s.apex, m);
    c.axis = map_vector(s.axis, m);
    c.u = map_vector(s.u, m);
    c.v = map_vector(s.v, m);
}

bool blob_within(const pDomain& self, const pVec& q)
{
    const PDBlob& b = as<PDBlob>(self);
    return b.scale1 * std::exp(b.scale2 * (q - b.center).length2()) > random.unit();
}
pVec blob_generate(const pDomain& self)
{
    const PDBlob& b = as<PDBlob>(self);
    return b.center + pNRandVec(b.sigma);
}
void blob_xform(pDomain& self, const pDomain& src, const _matrix& m)
{
    as<PDBlob>(self).center = map_point(as<PDBlob>(src).center, m);
}

bool disc_within(const pDomain& self, const pVec& q)
{
    const PDDisc& d = as<PDDisc>(self);
    const pVec offset = q - d.center;
    const float r2 = offset.length2();
    return d.normal * offset <= plane_slack && r2 >= d.rad_in_sq && r2 <= d.rad_out_sq;
}
pVec disc_generate(const pDomain& self)
{
    const PDDisc& d = as<PDDisc>(self);
    const float theta = two_pi * random.unit();
    const float rho = d.rad_in + d.rad_dif * random.unit();
    return d.center + d.u * (rho * std::cos(theta)) + d.v * (rho * std::sin(theta));
}
void disc_xform(pDomain& self, const pDomain& src, const _matrix& m)
{
    PDDisc& d = as<PDDisc>(self);
    const PDDisc& s = as<PDDisc>(src);
    d.center = map_point(s.center, m);
    d.normal = map_vector(s.normal, m);
    d.u = map_vector(s.u, m);
    d.v = map_vector(s.v, m);
    d.d = -(d.normal * d.center);
}

struct kind_entry {
    u32 size;
    domain_kernels kernels;
};

// By type number.
constexpr kind_entry kinds[dt_count] = {
    {sizeof(PDPoint), {point_within, point_generate, point_xform}},
    {sizeof(PDLine), {line_within, line_generate, line_xform}},
    {sizeof(PDTriangle), {triangle_within, triangle_generate, triangle_xform}},
    {sizeof(PDPlane), {plane_within, plane_generate, plane_xform}},
    {sizeof(PDBox), {box_within, box_generate, box_xform}},
    {sizeof(PDSphere), {sphere_within, sphere_generate, sphere_xform}},
    {sizeof(PDCylinder), {cylinder_within, cylinder_generate, cylinder_xform}},
    {sizeof(PDCone), {cone_within, cone_generate, cylinder_xform}},
    {sizeof(PDBlob), {blob_within, blob_generate, blob_xform}},
    {sizeof(PDDisc), {disc_within, disc_generate, disc_xform}},
    {sizeof(PDRectangle), {rectangle_within, rectangle_generate, triangle_xform}},
};

} // namespace

u32 domain_size(u32 type) { return type < dt_count ? kinds[type].size : 0; }

domain_ops pDomain::rt() { return {this, type < dt_count ? &kinds[type].kernels : nullptr}; }

domain_ops pDomain::copy(unsigned int* to) const
{
    if (type >= dt_count)
        return {};
    std::memcpy(to, this, kinds[type].size);
    return reinterpret_cast<pDomain*>(to)->rt();
}

// ---- construction -------------------------------------------------------------

PDTriangle::PDTriangle(const pVec& p0, const pVec& p1, const pVec& p2)
{
    type = dt_triangle;
    p = p0;
    u = p1 - p0;
    v = p2 - p0;
    derive();
}

PDRectangle::PDRectangle(const pVec& p0, const pVec& u0, const pVec& v0)
{
    type = dt_rectangle;
    p = p0;
    u = u0;
    v = v0;
    derive();
}

void PDTriangle::derive()
{
    u_len = u.length();
    v_len = v.length();
    const pVec w = cross(u, v);
    const float det = u * cross(v, w);
    s_row = cross(v, w) / det;
    t_row = cross(w, u) / det;
    const bool flat = !(u_len > FLT_MIN) || !(v_len > FLT_MIN) || !(det != 0) || !s_row.finite() ||
                      !t_row.finite();
    if (flat) {
        u_unit = v_unit = normal = s_row = t_row = zero;
    } else {
        u_unit = u / u_len;
        v_unit = v / v_len;
        normal = normalised(cross(u_unit, v_unit));
    }
    d = -(normal * p);
}

// The radii in order and what follows from them, for the three shells.
template <class Shell>
void order_radii(Shell& s, float r1, float r2)
{
    s.rad_out = std::max(r1, r2);
    s.rad_in = std::min(r1, r2);
    s.rad_out_sq = s.rad_out * s.rad_out;
    s.rad_in_sq = s.rad_in * s.rad_in;
    s.rad_dif = s.rad_out - s.rad_in;
}

PDCylinder::PDCylinder(const pVec& e0, const pVec& e1, float r1, float r2)
{
    type = dt_cylinder;
    apex = e0;
    axis = e1 - e0;
    order_radii(*this, r1, r2);
    thin = rad_in == rad_out;
    // A length too small to invert counts as none.
    const float length2 = axis.length2();
    inv_axis_len_sq = length2 > FLT_MIN ? 1 / length2 : 0;
    const pVec unit_axis = axis * std::sqrt(inv_axis_len_sq);
    u = across(unit_axis);
    v = cross(unit_axis, u);
}

PDCone::PDCone(const pVec& e0, const pVec& e1, float r1, float r2) : PDCylinder(e0, e1, r1, r2)
{
    type = dt_cone;
}

PDDisc::PDDisc(const pVec& c, const pVec& n, float r1, float r2)
{
    type = dt_disc;
    center = c;
    normal = normalised(n);
    order_radii(*this, r1, r2);
    u = across(normal);
    v = cross(normal, u);
    d = -(normal * center);
    area = rad_dif != 0 ? pi * rad_out * rad_out - pi * rad_in * rad_in : 2 * pi * rad_out;
}

PDPoint make_point(const pVec& p0)
{
    PDPoint r;
    r.type = dt_point;
    r.p = p0;
    return r;
}

PDLine make_line(const pVec& e0, const pVec& e1)
{
    PDLine r;
    r.type = dt_line;
    r.p0 = e0;
    r.vec = e1 - e0;
    r.len = r.vec.length();
    r.dir = r.vec;
    if (r.len > FLT_MIN)
        r.dir = r.vec / r.len;
    else
        r.len = 0;
    return r;
}

PDPlane make_plane(const pVec& p0, const pVec& n)
{
    PDPlane r;
    r.type = dt_plane;
    r.p = p0;
    r.normal = normalised(n);
    r.d = -(r.normal * r.p);
    return r;
}

PDBox make_box(const pVec& e0, const pVec& e1)
{
    PDBox r;
    r.type = dt_box;
    r.min = {std::min(e0.x, e1.x), std::min(e0.y, e1.y), std::min(e0.z, e1.z)};
    r.max = {std::max(e0.x, e1.x), std::max(e0.y, e1.y), std::max(e0.z, e1.z)};
    r.dif = r.max - r.min;
    return r;
}

PDSphere make_sphere(const pVec& center, float r1, float r2)
{
    PDSphere r;
    r.type = dt_sphere;
    r.center = center;
    order_radii(r, r1, r2);
    r.thin = r.rad_in == r.rad_out;
    return r;
}

PDBlob make_blob(const pVec& center, float standard_dev)
{
    PDBlob r;
    r.type = dt_blob;
    r.center = center;
    r.sigma = standard_dev;
    const float k = 1 / (standard_dev + 1e-12f);
    r.scale2 = -0.5f * k * k;
    r.scale1 = 0.3989423f * k;
    return r;
}

} // namespace upapi
