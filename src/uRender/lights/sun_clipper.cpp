#include "uRender/lights/sun_clipper.h"

#include <xmmintrin.h>

#include <algorithm>

namespace urender {

namespace {

// The bounds being extended, four lanes (x, y, z, w) at a time.
struct clip_bounds {
    __m128 least;
    __m128 greatest;

    explicit clip_bounds(const _aabb3& b) : least(_mm_load_ps(&b.min.x)), greatest(_mm_load_ps(&b.max.x)) {}
    void store(_aabb3& b) const
    {
        _mm_store_ps(&b.min.x, least);
        _mm_store_ps(&b.max.x, greatest);
    }
    // Extends by h divided by its w.
    void add(__m128 h)
    {
        const __m128 p = _mm_div_ps(h, _mm_shuffle_ps(h, h, _MM_SHUFFLE(3, 3, 3, 3)));
        least = _mm_min_ps(least, p);
        greatest = _mm_max_ps(greatest, p);
    }
};

// p (w = 1) times m, before the division by w.
__m128 clip_homogeneous(const _vector& p, const _matrix& m)
{
    const __m128 x = _mm_mul_ps(_mm_set1_ps(p.x), _mm_load_ps(&m.i.x));
    const __m128 y = _mm_mul_ps(_mm_set1_ps(p.y), _mm_load_ps(&m.j.x));
    const __m128 z = _mm_mul_ps(_mm_set1_ps(p.z), _mm_load_ps(&m.k.x));
    return _mm_add_ps(_mm_add_ps(x, y), _mm_add_ps(z, _mm_load_ps(&m.c.x)));
}

__m128 lerp(__m128 a, __m128 b, float t) { return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(t))); }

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
        _mm_store_ps(&p.x, clip_homogeneous(p, to_world));
        p.w = 1;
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
    clip_bounds out(bounds);
    for (const _vector& p : corners)
        out.add(clip_homogeneous(p, m));
    out.store(bounds);
}

// Every segment between two corners is clipped by the planes in turn: both
// ends outside one plane drops it, one end outside moves onto the plane.
// The distance to a plane and the projection are both linear along the
// segment, so an end is kept as a parameter t and a moved end is the blend
// of the corners' projections. The same points come out of shorter work:
// - a segment and its reverse clip to the same two points, so each of the
//   28 pairs of corners is clipped once for the 56 ordered segments;
// - an end that never moves is a corner inside every plane, which is added
//   once by itself, so only moved ends are added;
// - a plane both ends are inside never moves either end (the distance is
//   linear), so only planes with an end outside are visited.
void sun_clipper::add_clipped(_aabb3& bounds, const _vector (&corners)[8], const _matrix& m) const
{
    float distance_to[8][max_planes];
    u32 outside_of[max_planes];
    u32 outside_any = 0;
    for (u32 k = 0; k < count; ++k) {
        u32 outside = 0;
        for (u32 c = 0; c < 8; ++c) {
            distance_to[c][k] = distance(planes[k].plane, {corners[c].x, corners[c].y, corners[c].z});
            outside |= u32(distance_to[c][k] > 0) << c;
        }
        outside_of[k] = outside;
        outside_any |= outside;
    }
    clip_bounds out(bounds);
    __m128 projected[8];
    for (u32 c = 0; c < 8; ++c) {
        projected[c] = clip_homogeneous(corners[c], m);
        if (!(outside_any & (1u << c)))
            out.add(projected[c]);
    }
    for (u32 a = 0; a < 8; ++a) {
        for (u32 b = a + 1; b < 8; ++b) {
            const u32 pair = (1u << a) | (1u << b);
            if (!(outside_any & pair))
                continue;
            float t0 = 0;
            float t1 = 1;
            bool kept = true;
            for (u32 k = 0; k < count && kept; ++k) {
                if (!(outside_of[k] & pair))
                    continue;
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
            if (t0 > 0)
                out.add(lerp(projected[a], projected[b], t0));
            if (t1 < 1)
                out.add(lerp(projected[a], projected[b], t1));
        }
    }
    out.store(bounds);
}

} // namespace urender
