#pragma once
// View frustum: a convex region bounded by at most twelve planes.
//
// Built from a view-projection matrix (camera, shadow views, pick-up view)
// or from an eye point and a convex polygon (a portal seen from the camera),
// it answers the culling questions of the renderer, the spatial database,
// the cameras and the player: is a sphere or box outside, partly inside or
// fully inside? It also cuts convex polygons (portals) by its planes.
//
// Planes are (n, d) with unit normals pointing out of the region: a point p
// is outside a plane when n.p + d > 0. A point exactly on a plane counts as
// outside for clipping.
//
// Plane masks: the mask-taking tests read and write a u32 in which bit i
// set means plane i still has to be tested. A plane the object is fully
// inside has its bit cleared; an object found outside sets the mask to 0.
// A hierarchical walk starts with (1 << count) - 1 (or all bits set) and
// hands the narrowed mask to the children. Bits above the plane count are
// left as they are. The result is overlap_inside when no bit of an
// existing plane is left, overlap_partial otherwise.
//
// A frustum is a plain value: built by one thread, then copied or read from
// any number of threads. No test allocates or locks. After changing the
// planes call frustum::_finalize() before using overlap_sphere().

#include <cstddef>
#include <utility>

#include "core/containers/u_svector.h"
#include "core/math/matrix.h"
#include "core/types.h"

// For each corner code, six indices into a box read as eight floats (min x,
// y, z, w, max x, y, z, w): first the corner farthest along the plane's
// normal, then the nearest one.
inline constexpr u32 frustum_aabb_remap[8][6] = {
    {4, 5, 6, 0, 1, 2},
    {4, 5, 2, 0, 1, 6},
    {4, 1, 6, 0, 5, 2},
    {4, 1, 2, 0, 5, 6},
    {0, 5, 6, 4, 1, 2},
    {0, 5, 2, 4, 1, 6},
    {0, 1, 6, 4, 5, 2},
    {0, 1, 2, 4, 5, 6},
};

enum overlap_t : int {
    overlap_outside = 0,
    overlap_partial = 1,
    overlap_inside = 2,
};

struct frustum_base {
    static constexpr u32 max_planes = 12;
    static constexpr u32 max_poly_points = 48;
    using polygon = u_svector<_vector, max_poly_points>;

    struct fplane {
        _plane plane;
        // 4 * (nx <= 0) + 2 * (ny <= 0) + (nz <= 0): the row of
        // frustum_aabb_remap that gives this plane's far and near box corners.
        u32 code;

        void cache();
    };

    fplane planes[max_planes];
    u16 count = 0;

    // Signed distance of v from the plane, positive outside.
    static float distance(const _plane& p, const _vec3<float>& v)
    {
        return ((p.n.x * v.x + p.n.y * v.y) + p.n.z * v.z) + p.d;
    }

    // One plane for each set bit of mask, in bit order, from the columns
    // c0..c3 of a view-projection matrix: 0x01 x < -w, 0x02 x > w,
    // 0x04 y > w, 0x08 y < -w, 0x10 z > w, 0x20 z < -w are outside.
    void do_construct_from_matrix44(const _matrix& m, u32 mask);

    // The planes through the eye and each edge (points[i], points[i + 1
    // mod n]) of a convex polygon; the winding decides which side is
    // inside: the normal is (eye - p_i) x (eye - p_i+1).
    void do_construct_from_points(const _vector* points, int n, const _vector& eye);

    // Appends a copy; a thirteenth plane is dropped.
    void _add(const fplane& p);
    // Appends the plane; with twelve planes the twelfth is replaced.
    void _add(const _plane& p);
    // The plane through a, b and c with normal (a - b) x (a - c), replacing
    // the twelfth when full. Three points on one line give a plane every
    // point is inside, so a degenerate polygon edge culls nothing.
    void _add(const _vec3<float>& a, const _vec3<float>& b, const _vec3<float>& c);
    void _add(const _vector& a, const _vector& b, const _vector& c);

    // Cuts a convex polygon by every plane in turn, alternating between the
    // two buffers. Returns the buffer holding the result (poly itself when
    // there are no planes), or null as soon as fewer than min_points points
    // remain after a plane.
    polygon* clip_poly(polygon& poly, polygon& scratch, u32 min_points) const;
};

struct frustum : frustum_base {
    using sphere_test = bool (frustum::*)(const _sphere&) const;

    // Chooses the quick sphere test for the current plane count.
    void _finalize();

    // True unless the sphere lies wholly outside one of the planes; the
    // version chosen by the last _finalize().
    bool overlap_sphere(const _sphere& s) const { return (this->*m_overlap_sphere)(s); }

    overlap_t test_overlap_sphere(const _sphere& s, u32& mask) const;
    overlap_t test_overlap_aabb(const _aabb3& box, u32& mask) const;
    // The sphere decides where it lies wholly on one side of a plane; where
    // it straddles the plane the box decides.
    overlap_t test_overlap_sphere_aabb(const _aabb3& box, const _sphere& s, u32& mask) const;
    // Oriented boxes: rows i, j and k of obb are the box's half-extent
    // axes, row c its centre.
    overlap_t test_overlap_obb(const _matrix& obb, u32& mask) const;
    overlap_t test_overlap_sphere_obb(const _matrix& obb, const _sphere& s, u32& mask) const;

    // Unrolled for exactly N planes, so a visibility walk pays no loop or
    // count check: true unless the sphere is outside one of the first N.
    template <u32 N>
    bool template_overlap_sphere(const _sphere& s) const
    {
        return [&]<std::size_t... P>(std::index_sequence<P...>) {
            return (!(s.r < distance(planes[P].plane, s.c)) && ...);
        }(std::make_index_sequence<N>{});
    }

private:
    sphere_test m_overlap_sphere = &frustum::template_overlap_sphere<0>;
};
