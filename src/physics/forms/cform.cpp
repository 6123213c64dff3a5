/*
 * Works out the box around a form made of spheres and oriented boxes: shapes are read one at a
 * time and a single axis-aligned box grows over them, a sphere by its radius and a box by the half
 * sizes that oriented_reach() finds.
 */
#include "physics/forms/cform.h"

#include <algorithm>
#include <cmath>

namespace {

void include(_aabb3& box, const _vec3<float>& lo, const _vec3<float>& hi)
{
    box.min = {std::min(box.min.x, lo.x), std::min(box.min.y, lo.y), std::min(box.min.z, lo.z), box.min.w};
    box.max = {std::max(box.max.x, hi.x), std::max(box.max.y, hi.y), std::max(box.max.z, hi.z), box.max.w};
}

// The axis-aligned half sizes of an oriented box: per world axis, the sum
// of each box axis's reach along it.
_vec3<float> oriented_reach(const _matrix& pose, const _vec3<float>& half)
{
    const _vector* axes[3] = {&pose.i, &pose.j, &pose.k};
    const float h[3] = {half.x, half.y, half.z};
    float reach[3] = {0, 0, 0};
    for (u32 a = 0; a < 3; ++a) {
        // Absolute values pick the farthest corner on each axis: a box with half sizes 2 and 1,
        // turned 45 degrees about z, reaches 0.707 * 2 + 0.707 * 1, about 2.12, along x.
        reach[0] += std::fabs(axes[a]->x) * h[a];
        reach[1] += std::fabs(axes[a]->y) * h[a];
        reach[2] += std::fabs(axes[a]->z) * h[a];
    }
    return {reach[0], reach[1], reach[2]};
}

} // namespace

_aabb3 icform_shape::compute_bounds() const
{
    const u16 count = nb_shapes();
    if (!count)
        return {{0, 0, 0, 0}, {1, 1, 1, 1}};
    // The base answer has min above max, so the first shape replaces both.
    _aabb3 box = icform::compute_bounds();
    for (u16 i = 0; i < count; ++i) {
        shape_def s;
        shape(i, s);
        if (s.kind == shape_def::sphere) {
            const _vec3<float>& c = s.center;
            include(box, {c.x - s.radius, c.y - s.radius, c.z - s.radius},
                    {c.x + s.radius, c.y + s.radius, c.z + s.radius});
            continue;
        }
        const _vec3<float> r = oriented_reach(s.pose, s.center);
        const _vector& c = s.pose.c;
        include(box, {c.x - r.x, c.y - r.y, c.z - r.z}, {c.x + r.x, c.y + r.y, c.z + r.z});
    }
    return box;
}
