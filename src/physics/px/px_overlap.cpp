// Boolean overlap tests of the primitive pairs (spheres, capsules, boxes),
// which is all a force field or a trigger volume asks of most pairs: no
// Bullet shape is made and no lock taken, so any thread may call them at
// once. Touching counts as overlapping, as in Bullet's answer (a point at
// distance 0 or less). A capsule lies along its local x axis. Poses are
// Bullet's transforms (a rotation matrix and an origin), which a body
// already holds: no rotation is turned into a quaternion on the way.
//
// Only the pairs whose Bullet answer is exact too: Bullet meets a capsule
// and a box with the box's corners rounded by its margin (and a box thinner
// than its margin rounded all over), so that pair stays Bullet's, and every
// answer stays what it was.

#include <algorithm>
#include <cmath>

#include "physics/px/px_local.h"

namespace px {
namespace {

struct segment {
    btVector3 a, b;
};

int rank(geometry_type type)
{
    return type == geometry_type::sphere ? 0 : type == geometry_type::capsule ? 1 : 2;
}

segment axis_of(const capsule_geometry& c, const btTransform& pose)
{
    const btVector3 half = pose.getBasis().getColumn(0) * c.half_height;
    return {pose.getOrigin() - half, pose.getOrigin() + half};
}

float point_segment_distance2(const btVector3& p, const segment& s)
{
    const btVector3 ab = s.b - s.a;
    const float length2 = ab.length2();
    const float t = length2 > 0 ? std::clamp(ab.dot(p - s.a) / length2, 0.0f, 1.0f) : 0.0f;
    return (p - (s.a + ab * t)).length2();
}

// The closest points of two segments, clamped parameters on both.
float segment_segment_distance2(const segment& s1, const segment& s2)
{
    const btVector3 d1 = s1.b - s1.a, d2 = s2.b - s2.a, r = s1.a - s2.a;
    const float a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    if (a <= 0 && e <= 0)
        return r.length2();
    if (a <= 0)
        return point_segment_distance2(s1.a, s2);
    if (e <= 0)
        return point_segment_distance2(s2.a, s1);
    const float b = d1.dot(d2), c = d1.dot(r);
    const float denominator = a * e - b * b;
    float s = denominator > 0 ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
    float t = (b * s + f) / e;
    if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
    } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
    }
    return ((s1.a + d1 * s) - (s2.a + d2 * t)).length2();
}

// The separating-axis test of two boxes: the three face normals of each
// and the nine edge crosses. The small term keeps near-parallel edges from
// making a cross of no length look separating.
bool box_box(const vec3& ha, const btTransform& pa, const vec3& hb, const btTransform& pb)
{
    constexpr float parallel = 1e-6f;
    const btMatrix3x3& basis_a = pa.getBasis();
    const btMatrix3x3& basis_b = pb.getBasis();
    const btVector3 axes_a[3] = {basis_a.getColumn(0), basis_a.getColumn(1), basis_a.getColumn(2)};
    const btVector3 axes_b[3] = {basis_b.getColumn(0), basis_b.getColumn(1), basis_b.getColumn(2)};
    const float a[3] = {ha.x, ha.y, ha.z}, b[3] = {hb.x, hb.y, hb.z};
    float r[3][3], abs_r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = axes_a[i].dot(axes_b[j]);
            abs_r[i][j] = std::fabs(r[i][j]) + parallel;
        }
    const btVector3 between = pb.getOrigin() - pa.getOrigin();
    const float t[3] = {axes_a[0].dot(between), axes_a[1].dot(between), axes_a[2].dot(between)};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > a[i] + b[0] * abs_r[i][0] + b[1] * abs_r[i][1] + b[2] * abs_r[i][2])
            return false;
    for (int j = 0; j < 3; ++j)
        if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >
            a[0] * abs_r[0][j] + a[1] * abs_r[1][j] + a[2] * abs_r[2][j] + b[j])
            return false;
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float reach_a = a[i1] * abs_r[i2][j] + a[i2] * abs_r[i1][j];
            const float reach_b = b[j1] * abs_r[i][j2] + b[j2] * abs_r[i][j1];
            if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > reach_a + reach_b)
                return false;
        }
    }
    return true;
}

bool within(float distance2, float reach) { return distance2 <= reach * reach; }

} // namespace

bool primitive_pair(geometry_type a, geometry_type b)
{
    const auto primitive = [](geometry_type type) {
        return type == geometry_type::sphere || type == geometry_type::capsule || type == geometry_type::box;
    };
    const bool capsule_and_box = (a == geometry_type::capsule && b == geometry_type::box) ||
                                 (a == geometry_type::box && b == geometry_type::capsule);
    return primitive(a) && primitive(b) && !capsule_and_box;
}

bool overlap_primitives(const geometry_holder& a, const btTransform& pose_a, const geometry_holder& b,
                        const btTransform& pose_b)
{
    if (rank(a.type()) > rank(b.type()))
        return overlap_primitives(b, pose_b, a, pose_a);
    if (a.type() == geometry_type::sphere) {
        const float ra = a.sphere().radius;
        if (b.type() == geometry_type::sphere)
            return within((pose_b.getOrigin() - pose_a.getOrigin()).length2(), ra + b.sphere().radius);
        if (b.type() == geometry_type::capsule)
            return within(point_segment_distance2(pose_a.getOrigin(), axis_of(b.capsule(), pose_b)),
                          ra + b.capsule().radius);
        return sphere_meets_box(pose_a.getOrigin(), ra, b.box().half_extents, pose_b);
    }
    if (a.type() == geometry_type::capsule)
        return within(segment_segment_distance2(axis_of(a.capsule(), pose_a), axis_of(b.capsule(), pose_b)),
                      a.capsule().radius + b.capsule().radius);
    return box_box(a.box().half_extents, pose_a, b.box().half_extents, pose_b);
}

} // namespace px
