#include "uRender/lights/sun_caster_volume.h"

#include <algorithm>

#include "uRender/lights/lights_local.h"

namespace urender {

using namespace lights_local;

namespace {

_vec3<float> volume_xyz(const _vector& v) { return {v.x, v.y, v.z}; }

// The plane of the first three vertices, normal (p0 - p1) x (p0 - p2). A
// polygon of fewer than three vertices, or of three on one line, gets the
// zero plane, which has every point on it and so culls nothing.
_plane polygon_plane(const dumb_convex_volume::_poly& poly, const r_vector<_vector>& points)
{
    if (poly.indices.size() < 3)
        return {{0, 0, 0}, 0};
    const _vec3<float> p0 = volume_xyz(points[poly.indices[0]]);
    const _vec3<float> p1 = volume_xyz(points[poly.indices[1]]);
    const _vec3<float> p2 = volume_xyz(points[poly.indices[2]]);
    const _vec3<float> n = normalized(cross(sub(p0, p1), sub(p0, p2)));
    return {n, -dot(n, p0)};
}

float volume_side(const _plane& p, const _vec3<float>& v) { return dot(p.n, v) + p.d; }

} // namespace

_vec3<float> dumb_convex_volume::centre() const
{
    _vec3<float> sum = {0, 0, 0};
    for (const _vector& p : points)
        sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
    return points.size() ? scaled(sum, 1.0f / float(points.size())) : sum;
}

void dumb_convex_volume::compute_planes()
{
    for (_poly& poly : polygons)
        poly.plane = polygon_plane(poly, points);
}

void dumb_convex_volume::orient(const _vec3<float>& inside)
{
    compute_planes();
    for (_poly& poly : polygons)
        if (volume_side(poly.plane, inside) > 0)
            std::reverse(poly.indices.begin(), poly.indices.end());
    compute_planes();
}

bool dumb_convex_volume::count_edges(const _poly& poly, s32 sign)
{
    const u32 n = poly.indices.size();
    for (u32 i = 0; i < n; ++i) {
        const s32 u = s32(poly.indices[i]);
        const s32 v = s32(poly.indices[i + 1 == n ? 0 : i + 1]);
        const edge key = {std::min(u, v), std::max(u, v), sign};
        edge* found = std::find_if(edges.begin(), edges.end(), [&](const edge& e) { return e.a == key.a && e.b == key.b; });
        if (found != edges.end())
            found->counter += sign;
        else if (!grown(edges.push_back(key), "caster volume edges"))
            return false;
    }
    return true;
}

bool dumb_convex_volume::classify(const _vec3<float>& direction)
{
    u32 index = 0;
    while (index < polygons.size()) {
        const bool faces_sun = dot(polygons[index].plane.n, direction) <= 0;
        if (!count_edges(polygons[index], faces_sun ? -1 : 1))
            return false;
        if (faces_sun)
            polygons.erase(index);
        else
            ++index;
    }
    return true;
}

// An edge between a polygon facing the sun and one facing away (counter 0)
// is on the silhouette: it is extruded one step toward the sun into a
// quadrilateral (a, b, b', a').
bool dumb_convex_volume::add_silhouette(const _vec3<float>& direction)
{
    for (const edge& e : edges) {
        if (e.counter != 0)
            continue;
        const _vector pa = points[u32(e.a)];
        const _vector pb = points[u32(e.b)];
        if (!grown(points.push_back({pa.x - direction.x, pa.y - direction.y, pa.z - direction.z, pa.w}), "caster volume points")
            || !grown(points.push_back({pb.x - direction.x, pb.y - direction.y, pb.z - direction.z, pb.w}), "caster volume points"))
            return false;
        const u32 b_moved = points.size() - 1;
        _poly side_face;
        const u32 quad[4] = {u32(e.a), u32(e.b), b_moved, b_moved - 1};
        if (!grown(side_face.indices.assign(quad, quad + 4), "caster volume polygon")
            || !grown(polygons.push_back(std::move(side_face)), "caster volume polygons"))
            return false;
    }
    return true;
}

void dumb_convex_volume::compute_caster_model(r_vector<_plane>& planes, const _vector& direction)
{
    // The centre of the slice alone: the extruded points must not move it.
    const _vec3<float> inside = centre();
    const _vec3<float> travel = volume_xyz(direction);
    orient(inside);
    if (!classify(travel) || !add_silhouette(travel))
        return;
    orient(inside);
    for (const _poly& poly : polygons)
        if (!grown(planes.push_back(poly.plane), "caster volume planes"))
            return;
}

} // namespace urender
