#include "uRender/lights/sun_clipper.h"

#include <algorithm>

namespace urender {

namespace {

// p (w = 1) times m, before the division by w.
_vector clip_homogeneous(const _vector& p, const _matrix& m)
{
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + m.c.z, p.x * m.i.w + p.y * m.j.w + p.z * m.k.w + m.c.w};
}

void extend_divided(_aabb3& bounds, const _vector& h)
{
    const float inv = 1 / h.w;
    const _vector p = {h.x * inv, h.y * inv, h.z * inv, h.w * inv};
    bounds.min = {std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y), std::min(bounds.min.z, p.z),
                  std::min(bounds.min.w, p.w)};
    bounds.max = {std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y), std::max(bounds.max.z, p.z),
                  std::max(bounds.max.w, p.w)};
}

_vector lerp(const _vector& a, const _vector& b, float t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
}

// Corner i takes the maximum along x for bit 0, y for bit 1, z for bit 2.
void box_corners(const _aabb3& box, _vector (&out)[8])
{
    for (u32 i = 0; i < 8; ++i)
        out[i] = {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z, 1};
}

_aabb3 bounds_of(const _vector (&corners)[8])
{
    _aabb3 out = {corners[0], corners[0]};
    for (const _vector& p : corners) {
        out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z), 0};
        out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z), 0};
    }
    return out;
}

} // namespace

void sun_clipper::clipped_aabb(_aabb3& bounds, const _aabb3& box, const _matrix& m) const
{
    u32 mask = ~0u;
    const overlap_t overlap = test_overlap_aabb(box, mask);
    if (overlap == overlap_outside)
        return;
    _vector corners[8];
    box_corners(box, corners);
    if (overlap == overlap_inside)
        add_inside(bounds, corners, m);
    else
        add_clipped(bounds, corners, m);
}

void sun_clipper::clipped_aabb(_aabb3& bounds, const _aabb3& box, const _matrix& to_world, const _matrix& m) const
{
    _vector corners[8];
    box_corners(box, corners);
    for (_vector& p : corners) {
        const _vector h = clip_homogeneous(p, to_world);
        p = {h.x, h.y, h.z, 1};
    }
    // The world box around the corners is inside exactly when they all
    // are; when it only crosses a plane the segment clipping below still
    // finds a box that is really outside.
    u32 mask = ~0u;
    const overlap_t overlap = test_overlap_aabb(bounds_of(corners), mask);
    if (overlap == overlap_outside)
        return;
    if (overlap == overlap_inside)
        add_inside(bounds, corners, m);
    else
        add_clipped(bounds, corners, m);
}

void sun_clipper::add_inside(_aabb3& bounds, const _vector (&corners)[8], const _matrix& m) const
{
    for (const _vector& p : corners)
        extend_divided(bounds, clip_homogeneous(p, m));
}

// Every segment between two corners is clipped by the planes in turn: both
// ends outside one plane drops it, one end outside moves onto the plane.
// The distance to a plane and the projection are both linear along the
// segment, so an end is kept as a parameter t and the moved point is the
// blend of the ends' distances and projections: no point is transformed
// twice. A segment and its reverse clip to the same two points, so each of
// the 28 pairs is clipped once for the 56 ordered segments.
void sun_clipper::add_clipped(_aabb3& bounds, const _vector (&corners)[8], const _matrix& m) const
{
    float distance_to[8][max_planes];
    _vector projected[8];
    for (u32 c = 0; c < 8; ++c) {
        const _vec3<float> p = {corners[c].x, corners[c].y, corners[c].z};
        for (u32 k = 0; k < count; ++k)
            distance_to[c][k] = distance(planes[k].plane, p);
        projected[c] = clip_homogeneous(corners[c], m);
    }
    for (u32 a = 0; a < 8; ++a) {
        for (u32 b = a + 1; b < 8; ++b) {
            float t0 = 0;
            float t1 = 1;
            bool kept = true;
            for (u32 k = 0; k < count && kept; ++k) {
                const float da = distance_to[a][k];
                const float step = distance_to[b][k] - da;
                const bool start_out = da + t0 * step > 0;
                const bool end_out = da + t1 * step > 0;
                if (start_out && end_out)
                    kept = false;
                else if (start_out)
                    t0 = -da / step;
                else if (end_out)
                    t1 = -da / step;
            }
            if (!kept)
                continue;
            extend_divided(bounds, lerp(projected[a], projected[b], t0));
            extend_divided(bounds, lerp(projected[a], projected[b], t1));
        }
    }
}

} // namespace urender
