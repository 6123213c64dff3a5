#pragma once
// The overlap test of a triangle and an axis-aligned box by separating axes
// (the box's three, the triangle's plane, the nine made of a box axis and a
// triangle edge): what a triangle model's box query asks of each triangle
// its tree hands over, and what a measurement of that query asks of the
// triangles another library's tree hands over. Plain compares only: GCC
// keeps them inline, where std::min and std::max on floats became calls.
// Corners are given relative to the box's centre.

#include <cmath>

namespace uspatial {

struct v3 {
    float x, y, z;
};

inline v3 operator-(v3 a, v3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline float dot(v3 a, v3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline v3 cross(v3 a, v3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

namespace triangle_box {

// Whether the three values all lie beyond r on one side (the first of
// equal values wins, as in std::min).
[[gnu::always_inline]] inline bool apart(float p0, float p1, float p2, float r)
{
    float least = p0, most = p0;
    least = p1 < least ? p1 : least;
    least = p2 < least ? p2 : least;
    most = most < p1 ? p1 : most;
    most = most < p2 ? p2 : most;
    return least > r || most < -r;
}

// The box's own three axes: whether the triangle's bounds meet the box of
// half-extents h.
[[gnu::always_inline]] inline bool bounds_meet(v3 a, v3 b, v3 c, v3 h)
{
    return !(apart(a.x, b.x, c.x, h.x) || apart(a.y, b.y, c.y, h.y) || apart(a.z, b.z, c.z, h.z));
}

// The triangle's plane.
inline bool plane_meets(v3 a, v3 b, v3 c, v3 h)
{
    const v3 n = cross(b - a, c - b);
    const float k = -dot(n, a);
    const v3 lowest = {n.x > 0 ? -h.x : h.x, n.y > 0 ? -h.y : h.y, n.z > 0 ? -h.z : h.z};
    const v3 highest = {-lowest.x, -lowest.y, -lowest.z};
    return !(dot(n, lowest) + k > 0) && !(dot(n, highest) + k < 0);
}

// The nine axes made of a box axis and a triangle edge.
inline bool edges_overlap(v3 a, v3 b, v3 c, v3 h)
{
    const v3 edges[3] = {b - a, c - b, a - c};
    const v3 box_axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const v3& e : edges) {
        for (const v3& x : box_axes) {
            const v3 axis = cross(x, e);
            const float r = h.x * std::fabs(axis.x) + h.y * std::fabs(axis.y) + h.z * std::fabs(axis.z);
            if (apart(dot(axis, a), dot(axis, b), dot(axis, c), r))
                return false;
        }
    }
    return true;
}

} // namespace triangle_box

// The whole test: no axis separates the triangle (a, b, c) from the box of
// half-extents h around the origin.
inline bool triangle_meets_box(v3 a, v3 b, v3 c, v3 h)
{
    return triangle_box::bounds_meet(a, b, c, h) && triangle_box::plane_meets(a, b, c, h) &&
           triangle_box::edges_overlap(a, b, c, h);
}

} // namespace uspatial
