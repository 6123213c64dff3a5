#include "ai/nav/nav_detour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace nav {

namespace {

constexpr u32 none = 0xFFFFFFFF;
// Places along a portal where a shape may cross it.
constexpr int portal_samples = 9;
constexpr u32 max_corridor = 2048;

float flat_distance(const float* a, const float* b)
{
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

// One search's state per polygon; reused by the thread's next search, so a
// search allocates only when the mesh is larger than any before.
struct node {
    float cost;
    u32 parent;
    u32 stamp;
    bool closed;
    float entry[3];
};

struct open_entry {
    float total;
    u32 poly;
    bool operator<(const open_entry& o) const { return total > o.total; }
};

struct search_scratch {
    std::vector<node> nodes;
    std::vector<open_entry> open;
    std::vector<dtPolyRef> corridor;
    std::vector<float> straight;
    std::vector<unsigned char> flags;
    std::vector<dtPolyRef> refs;
    u32 stamp = 0;
};

search_scratch& scratch()
{
    thread_local search_scratch s;
    return s;
}

} // namespace

bool iMesh::portal_point(u32 from, u32 edge, float radius, float out[3]) const
{
    const dtPoly& poly = m_detour->poly(from);
    const float* a = m_detour->vertex(poly.verts[edge]);
    const float* b = m_detour->vertex(poly.verts[(edge + 1) % poly.vertCount]);
    if (radius <= 0.0f) {
        for (int k = 0; k < 3; ++k)
            out[k] = (a[k] + b[k]) * 0.5f;
        return true;
    }
    // From the portal's middle outwards, the first place the shape fits.
    for (int k = 0; k < portal_samples; ++k) {
        const int i = portal_samples / 2 + ((k & 1) ? (k + 1) / 2 : -(k / 2));
        const float t = float(i) / float(portal_samples - 1);
        const float p[3] = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
        if (clear_of_walls(p[0], p[2], p[0], p[2], radius)) {
            std::memcpy(out, p, sizeof p);
            return true;
        }
    }
    return false;
}

void iMesh::fill_regions(shape_data& data) const
{
    const u32 count = m_detour->ground_count();
    const float radius = shape_radius(data.shape);
    data.regions.assign(count, -1);
    std::vector<u32> stack;
    s32 next = 0;
    for (u32 seed = 0; seed < count; ++seed) {
        if (data.regions[seed] >= 0)
            continue;
        data.regions[seed] = next;
        stack.push_back(seed);
        while (!stack.empty()) {
            const u32 at = stack.back();
            stack.pop_back();
            const dtPoly& poly = m_detour->poly(at);
            for (u32 e = 0; e < poly.vertCount; ++e) {
                const u32 nei = poly.neis[e];
                if (nei == 0 || (nei & DT_EXT_LINK) || nei - 1 >= count || data.regions[nei - 1] >= 0)
                    continue;
                float p[3];
                if (!portal_point(at, e, radius, p))
                    continue;
                data.regions[nei - 1] = next;
                stack.push_back(nei - 1);
            }
        }
        ++next;
    }
}

namespace {

// Where a search steps from one polygon to the next.
struct step {
    u32 to;
    float at[3];
    s32 connection; // off-mesh connection taken, -1 none
};

} // namespace

// The polygons the search may step to from `at` (entered at `entry`):
// ground neighbours through portals the shape fits, the ends of off-mesh
// connections.
template <class F>
static void for_each_step(const iMesh::detour& d, const iMesh& mesh, u32 at, const float* entry, float radius,
                          F&& visit)
{
    const dtPoly& poly = d.poly(at);
    const bool off_mesh = at >= d.ground_count();
    for (u32 l = poly.firstLink; l != DT_NULL_LINK; l = d.tile->links[l].next) {
        const dtLink& link = d.tile->links[l];
        const u32 to = d.index(link.ref);
        if (to >= d.poly_count())
            continue;
        step s{to, {0, 0, 0}, -1};
        if (off_mesh || to >= d.ground_count()) {
            const u32 con_poly = off_mesh ? at : to;
            const dtOffMeshConnection& con = d.tile->offMeshCons[con_poly - d.ground_count()];
            const float* a = &con.pos[0];
            const float* b = &con.pos[3];
            // Onto the connection at its end nearer the entry; off it at
            // the other end.
            const bool a_nearer = flat_distance(a, entry) <= flat_distance(b, entry);
            const float* end = off_mesh ? (a_nearer ? b : a) : (a_nearer ? a : b);
            std::memcpy(s.at, end, sizeof s.at);
            s.connection = off_mesh ? -1 : s32(con_poly - d.ground_count());
        } else if (!mesh.portal_point(at, link.edge, radius, s.at)) {
            continue;
        }
        visit(s);
    }
}

// The straight path as kit positions: each point on the ground polygon
// under it; a segment that starts on an off-mesh connection takes it.
// Detour gives the end point no polygon: it lies on the corridor's last.
struct path_builder {
    static iPath* build(const iMesh& mesh, const iMesh::detour& d, const float* points, const unsigned char* flags,
                        const dtPolyRef* refs, u32 count, dtPolyRef last)
    {
        iPath* path = make<iPath>();
        path->m_points.resize(count);
        path->m_connections.assign(count > 0 ? count - 1 : 0, -1);
        for (u32 i = 0; i < count; ++i) {
            const float* p = &points[i * 3];
            const u32 poly = d.index(refs[i] != 0 ? refs[i] : last);
            // A point that starts a connection is on the ground under it.
            const s32 cell = poly < d.ground_count()
                                 ? s32(poly)
                                 : mesh.positionNear3DPoint(to_mm(p[0]), to_mm(p[2]), to_mm(p[1]), 100, 2000).cell;
            path->m_points[i] = {to_mm(p[0]), to_mm(p[2]), cell};
            if (i + 1 < count && (flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) && poly >= d.ground_count() &&
                poly < d.poly_count())
                path->m_connections[i] = s32(poly - d.ground_count());
        }
        return path;
    }

    static iPath* from_points(const std::vector<cPosition>& points)
    {
        iPath* path = make<iPath>();
        path->m_points = points;
        path->m_connections.assign(points.size() > 0 ? points.size() - 1 : 0, -1);
        return path;
    }
};

namespace {

// A point 0.1 m (at most half the way) from `edge_point`, on the polygon's
// edge, toward its centre: an away path ends inside the polygon it found.
const float* step_inside(const iMesh::detour& d, u32 index, const float* edge_point, float out[3])
{
    const dtPoly& poly = d.poly(index);
    float centre[3] = {0, 0, 0};
    for (u32 i = 0; i < poly.vertCount; ++i)
        for (u32 k = 0; k < 3; ++k)
            centre[k] += d.vertex(poly.verts[i])[k] / float(poly.vertCount);
    const float dx = centre[0] - edge_point[0], dz = centre[2] - edge_point[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    const float t = length > 0.2f ? 0.1f / length : 0.5f;
    out[0] = edge_point[0] + dx * t;
    out[1] = edge_point[1] + (centre[1] - edge_point[1]) * t;
    out[2] = edge_point[2] + dz * t;
    return out;
}

} // namespace

iPath* iMesh::search(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                     const cPosition* to, const cPosition& away, s32 distance, search_budget budget,
                     connection_cost costs, agent_filter filter) const
{
    if (!positionIsValid(from) || (to && !positionIsValid(*to)))
        return nullptr;
    const detour& d = *m_detour;
    search_scratch& s = scratch();
    if (s.nodes.size() < d.poly_count())
        s.nodes.resize(d.poly_count());
    if (++s.stamp == 0) {
        for (node& n : s.nodes)
            n.stamp = 0;
        s.stamp = 1;
    }
    const float radius = shape_radius(shape);
    float start[3], goal[3] = {0, 0, 0}, away_point[3];
    to_detour(from.x, from.y, heightAtPositionF(from), start);
    if (to)
        to_detour(to->x, to->y, heightAtPositionF(*to), goal);
    to_detour(away.x, away.y, 0.0f, away_point);
    const float away_metres = float(distance) * 0.001f;
    auto heuristic = [&](const float* p) { return to ? flat_distance(p, goal) : 0.0f; };
    auto reached = [&](u32 poly, const float* p) {
        return to ? poly == u32(to->cell) : flat_distance(p, away_point) >= away_metres;
    };

    s.open.clear();
    node& first = s.nodes[u32(from.cell)];
    first = {0.0f, none, s.stamp, false, {start[0], start[1], start[2]}};
    s.open.push_back({heuristic(start), u32(from.cell)});
    u32 found = none, expanded = 0;
    // Whether agents cut some step: a search they stop altogether (a crate
    // across every line out of a large polygon) goes round them instead.
    bool agents_cut = false;
    while (!s.open.empty()) {
        std::pop_heap(s.open.begin(), s.open.end());
        const u32 at = s.open.back().poly;
        s.open.pop_back();
        node& current = s.nodes[at];
        if (current.closed)
            continue;
        current.closed = true;
        if (budget && !budget(++expanded))
            return nullptr;
        if (at < d.ground_count() && reached(at, current.entry)) {
            found = at;
            break;
        }
        for_each_step(d, *this, at, current.entry, radius, [&](const step& st) {
            node& next = s.nodes[st.to];
            if (next.stamp == s.stamp && next.closed)
                return;
            float length = flat_distance(current.entry, st.at);
            if (st.connection >= 0 && costs) {
                const s32 extra = costs(u32(st.connection));
                if (extra < 0)
                    return;
                length += float(extra) * 0.001f;
            }
            float per_metre = 0.0f;
            if (blocked_by_agents(shape, context, current.entry[0], current.entry[2], st.at[0], st.at[2], filter,
                                  nullptr, &per_metre)) {
                agents_cut = true;
                return;
            }
            const float cost = current.cost + length * (1.0f + per_metre);
            if (next.stamp == s.stamp && cost >= next.cost)
                return;
            next = {cost, at, s.stamp, false, {st.at[0], st.at[1], st.at[2]}};
            s.open.push_back({cost + heuristic(st.at), st.to});
            std::push_heap(s.open.begin(), s.open.end());
        });
    }
    if (found == none)
        return to && agents_cut ? path_around_agents(shape, context, from, *to, filter) : nullptr;

    s.corridor.clear();
    for (u32 p = found; p != none && s.corridor.size() < max_corridor; p = s.nodes[p].parent)
        s.corridor.push_back(d.ref(p));
    std::reverse(s.corridor.begin(), s.corridor.end());
    float inside[3];
    const float* end = to ? goal : step_inside(d, found, s.nodes[found].entry, inside);
    const size_t max_points = s.corridor.size() + 2;
    s.straight.resize(max_points * 3);
    s.flags.resize(max_points);
    s.refs.resize(max_points);
    int count = 0;
    if (dtStatusFailed(d.query->findStraightPath(start, end, s.corridor.data(), int(s.corridor.size()),
                                                 s.straight.data(), s.flags.data(), s.refs.data(), &count,
                                                 int(max_points))) ||
        count == 0)
        return nullptr;
    iPath* path = path_builder::build(*this, d, s.straight.data(), s.flags.data(), s.refs.data(), u32(count),
                                      s.corridor.back());
    if (to && path_blocked(shape, context, *path, filter)) {
        path->destroy();
        return path_around_agents(shape, context, from, *to, filter);
    }
    return path;
}

bool iMesh::path_blocked(const iShape* shape, const iCollisionContext* context, const iPath& path,
                         agent_filter filter) const
{
    const cPosition* p = path.getPositionArray();
    for (u32 i = 0; i + 1 < path.size(); ++i) {
        float costs = 0.0f;
        if (path.getConnectionIndexArray()[i] < 0 &&
            blocked_by_agents(shape, context, float(p[i].x) * 0.001f, float(p[i].y) * 0.001f,
                              float(p[i + 1].x) * 0.001f, float(p[i + 1].y) * 0.001f, filter, nullptr, &costs))
            return true;
    }
    return false;
}

namespace {

struct plane_point {
    float x, y;
};

// The outward normal of the footprint's edge from a to b (the footprint
// about its own origin, either winding).
plane_point outward_normal(plane_point a, plane_point b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::max(1e-6f, std::hypot(dx, dy));
    plane_point n = {dy / len, -dx / len};
    if (n.x * (a.x + b.x) + n.y * (a.y + b.y) < 0)
        n = {-n.x, -n.y};
    return n;
}

// Footprint vertex v pushed out so that both of its edges move `margin`
// outward (the corner of the footprint grown by `margin`): a corner pushed
// along its direction from the centre alone stays nearer than `margin` to
// the long sides of a long box.
plane_point mitred_corner(const iShape& footprint, u32 v, float margin)
{
    const u32 n = footprint.size();
    s32 x[3], y[3];
    footprint.vertex((v + n - 1) % n, x[0], y[0]);
    footprint.vertex(v, x[1], y[1]);
    footprint.vertex((v + 1) % n, x[2], y[2]);
    const plane_point prev = {float(x[0]), float(y[0])}, at = {float(x[1]), float(y[1])}, next = {float(x[2]), float(y[2])};
    const plane_point n1 = outward_normal(prev, at), n2 = outward_normal(at, next);
    const plane_point sum = {n1.x + n2.x, n1.y + n2.y};
    const float len = std::hypot(sum.x, sum.y);
    if (len < 1e-3f)
        return {at.x + n1.x * margin, at.y + n1.y * margin};
    const plane_point m = {sum.x / len, sum.y / len};
    // Sharp corners are capped at four times the margin.
    const float reach = margin / std::max(0.25f, m.x * n1.x + m.y * n1.y);
    return {at.x + m.x * reach, at.y + m.y * reach};
}

} // namespace

// The ground path round the agents that block the straight one: the
// shortest chain of clear lines over the corners of the agents' footprints
// (pushed out by the shape's radius), on the ground all the way.
iPath* iMesh::path_around_agents(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                                 const cPosition& to, agent_filter filter) const
{
    std::vector<cPosition> points{from, to};
    const float margin = shape_radius(shape) * 1000.0f + 50.0f;
    for (const iObstacleSet* set : context->sets())
        for (const iObstacleSet::member& m : set->members()) {
            if (filter && !filter(m.agent, m.agent->user_data))
                continue;
            const cPosition c = m.agent->getPosition();
            const iShape& fp = *m.agent->getShape();
            for (u32 v = 0; v < fp.size(); ++v) {
                const plane_point out = mitred_corner(fp, v, margin);
                const cPosition p =
                    positionNear3DPoint(c.x + s32(out.x), c.y + s32(out.y), s32(heightAtPositionF(c)), 1, 2000);
                if (p.cell >= 0)
                    points.push_back(p);
            }
        }
    const size_t n = points.size();
    auto clear = [&](size_t a, size_t b) {
        float costs = 0.0f;
        return getCellForEndOfLine(points[a], points[b].x, points[b].y) == points[b].cell &&
               !blocked_by_agents(shape, context, float(points[a].x) * 0.001f, float(points[a].y) * 0.001f,
                                  float(points[b].x) * 0.001f, float(points[b].y) * 0.001f, filter, nullptr, &costs);
    };
    std::vector<float> cost(n, 3.4e38f);
    std::vector<size_t> parent(n, n);
    std::vector<bool> done(n, false);
    cost[0] = 0.0f;
    for (;;) {
        size_t at = n;
        for (size_t i = 0; i < n; ++i)
            if (!done[i] && cost[i] < 3.4e38f && (at == n || cost[i] < cost[at]))
                at = i;
        if (at == n)
            return nullptr;
        if (at == 1)
            break;
        done[at] = true;
        for (size_t j = 0; j < n; ++j) {
            if (done[j] || !clear(at, j))
                continue;
            const float c = cost[at] + std::hypot(float(points[j].x - points[at].x), float(points[j].y - points[at].y));
            if (c < cost[j])
                cost[j] = c, parent[j] = at;
        }
    }
    std::vector<cPosition> chain;
    for (size_t p = 1; p != n; p = parent[p])
        chain.push_back(points[p]);
    std::reverse(chain.begin(), chain.end());
    return path_builder::from_points(chain);
}

iPath* iMesh::findShortestPathEx(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                                 const cPosition& to, search_budget budget, connection_cost costs,
                                 agent_filter filter) const
{
    return search(shape, context, from, &to, from, 0, budget, costs, filter);
}

iPath* iMesh::findPathAwayEx(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                             const cPosition& away, s32 distance, search_budget budget, connection_cost costs,
                             agent_filter filter) const
{
    return search(shape, context, from, nullptr, away, distance, budget, costs, filter);
}

} // namespace nav
