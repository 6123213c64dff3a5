// The portal walk: from the view's sector through every portal that lies
// in the current frustum and is large enough on screen, with the frustum
// narrowed to the clipped portal; and the portals' frustums.
//
// The walk allocates nothing: clipped polygons are fixed buffers, frustums
// go into the context's slots. Each portal is passed at most once a walk
// (the context's visited set), so the recursion is at most as deep as the
// level has portals; the polygon buffers live in a function of their own so
// that the recursion's frames stay small.

#include "uRender/sectors/portal_walk.h"

#include <algorithm>
#include <cmath>

#include "uRender/gather/gather_context.h"
#include "uRender/sectors/sector_server.h"
#include "uRender/sectors/sectors_local.h"

using namespace sectors_local;

namespace {

constexpr float degenerate = 1e-7f;


// The polygon's plane from its first points: false when they are
// degenerate.
bool polygon_plane(const frustum_base::polygon& poly, _plane& out)
{
    _vec3<float> n = cross(sub(poly[0], poly[1]), sub(poly[0], poly[2]));
    if (dot(n, n) < degenerate) {
        if (poly.size() < 4)
            return false;
        const _vec3<float> more = cross(sub(poly[1], poly[2]), sub(poly[1], poly[3]));
        n = {n.x + more.x, n.y + more.y, n.z + more.z};
        if (dot(n, n) < degenerate)
            return false;
    }
    const float length = std::sqrt(dot(n, n));
    out.n = {n.x / length, n.y / length, n.z / length};
    out.d = -(out.n.x * poly[0].x + out.n.y * poly[0].y + out.n.z * poly[0].z);
    return true;
}

// The portal's screen-size measure from the view point.
float screen_measure(const r_portal& portal, const _vector& view)
{
    const _vec3<float> to{portal.sphere.c.x - view.x, portal.sphere.c.y - view.y, portal.sphere.c.z - view.z};
    const float d2 = dot(to, to);
    if (d2 <= 0)
        return 0;
    const float facing = std::fabs(dot(to, portal.plane.n)) / std::sqrt(d2);
    return facing * portal.sphere.r * portal.sphere.r / d2 * portal.throughput;
}

u16 fade_value(float measure) { return u16(std::floor(std::clamp(measure, 0.0f, 1.0f) * 65535.0f + 0.5f)); }

// The frustum through the portal clipped by `view`; false when nothing of
// it is left. Kept out of line: its polygon buffers stay off the walk's
// recursion.
[[gnu::noinline]] bool frustum_through(const r_portal& portal, const frustum& view, const gather_context& context,
                                       frustum& out)
{
    frustum_base::polygon poly, scratch;
    for (const _vector& p : portal.points)
        (void)poly.push_back(p);
    frustum_base::polygon* clipped = view.clip_poly(poly, scratch, 3);
    return clipped && create_from_portal(out, *clipped, context.view_position(), context.view_projection());
}

} // namespace

void r_sector::traverse(gather_context& context, const frustum& view) const
{
    context.record_entry(id, view);
    const r_sector* start = context.start_sector();
    for (const u16 id_of_portal : portals) {
        if (context.portal_visited(id_of_portal))
            continue;
        const r_portal* portal = context.portal(id_of_portal);
        if (!portal)
            continue;
        const bool opened = portal->is_open();
        const r_sector* other;
        if (opened) {
            other = portal->front == this ? portal->back : portal->front;
            if (!other || other == start)
                continue;
            context.visit_portal(id_of_portal);
            portal->set_open(false);
            other->traverse(context, view);
        } else {
            other = portal->far_side({context.view_position().x, context.view_position().y,
                                      context.view_position().z});
            if (!other || other == this || other == start)
                continue;
        }
        if (!view.overlap_sphere(portal->sphere))
            continue;
        if (!opened) {
            const float measure = screen_measure(*portal, context.view_position());
            if (measure <= context.rt_ssa_discard)
                continue;
            if (context.flags() & gather_context::flag_portal_fades) {
                if (measure < context.rt_ssa_pfade_start)
                    context.add_fade(id_of_portal, fade_value(measure));
                if (measure < context.rt_ssa_pfade_end)
                    continue;
            }
        }
        frustum narrowed;
        if (!frustum_through(*portal, view, context, narrowed))
            continue;
        context.visit_portal(id_of_portal);
        portal->set_open(false);
        other->traverse(context, narrowed);
    }
}

bool create_from_portal(frustum& out, frustum_base::polygon& poly, const _vector& eye, const _matrix& view_projection)
{
    if (poly.size() < 3)
        return false;
    _plane plane;
    if (!polygon_plane(poly, plane))
        return false;
    if (poly.size() >= 7) {
        simplify_poly_aabb(poly, plane);
        if (!polygon_plane(poly, plane))
            return false;
    }
    if (side_of(plane, {eye.x, eye.y, eye.z}) < 0) {
        std::reverse(poly.begin(), poly.end());
        if (!polygon_plane(poly, plane))
            return false;
    }
    out.count = 0;
    out.do_construct_from_points(poly.data(), int(poly.size()), eye);
    out._finalize();
    const _matrix& m = view_projection;
    const _vec3<float> n{m.i.z - m.i.w, m.j.z - m.j.w, m.k.z - m.k.w};
    const float length = std::sqrt(dot(n, n));
    if (length > 0) {
        out._add(_plane{{n.x / length, n.y / length, n.z / length}, (m.c.z - m.c.w) / length});
        out._finalize();
    }
    return true;
}

void simplify_poly_aabb(frustum_base::polygon& poly, const _plane& plane)
{
    const _vec3<float>& n = plane.n;
    _vec3<float> v = std::fabs(n.y) > 0.99f ? _vec3<float>{1, 0, 0} : _vec3<float>{0, 1, 0};
    for (int twice = 0; twice < 2; ++twice) {
        const float along = dot(v, n);
        v = {v.x - n.x * along, v.y - n.y * along, v.z - n.z * along};
    }
    const float length = std::sqrt(dot(v, v));
    v = {v.x / length, v.y / length, v.z / length};
    const _vec3<float> u = cross(v, n);
    const _vector origin = poly[0];
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (const _vector& p : poly) {
        const _vec3<float> d = sub(p, origin);
        const float c[3] = {dot(d, u), dot(d, v), dot(d, n)};
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], c[axis]);
            hi[axis] = std::max(hi[axis], c[axis]);
        }
    }
    const auto at = [&](float a, float b, float c) {
        return _vector{origin.x + u.x * a + v.x * b + n.x * c, origin.y + u.y * a + v.y * b + n.y * c,
                       origin.z + u.z * a + v.z * b + n.z * c, 1};
    };
    poly.clear();
    (void)poly.push_back(at(lo[0], lo[1], lo[2]));
    (void)poly.push_back(at(lo[0], hi[1], 0));
    (void)poly.push_back(at(hi[0], hi[1], hi[2]));
    (void)poly.push_back(at(hi[0], lo[1], 0));
}
