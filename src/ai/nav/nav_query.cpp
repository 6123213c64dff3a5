/*
 * Answers geometric questions about a loaded mesh: whether a shape fits at a point, what stops it
 * along a line, and which cell and height a place has. Callers pass integer millimetres, which are
 * turned into float metres for the tests. Walls are looked up in a uniform grid that
 * build_wall_grid must have filled, while agents are tested one by one through the context's sets.
 * Point and line tests combine both with Detour's own mesh queries, and a place off the mesh
 * counts as blocked. The queries change no mesh state.
 */
#include "ai/nav/nav_detour.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nav {

namespace {

// A point in the ground plane in metres; y is world z.
struct vec2 {
    float x, y;
};

// Projects p onto the segment and clamps to its ends. For p (3, 4) and a segment from (0, 0) to
// (10, 0), t is 0.3 and the distance 4. A segment of no length keeps t at 0 and is measured as a
// point, which also avoids dividing by zero.
float dist_point_segment(vec2 p, vec2 a, vec2 b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Twice the signed area of the triangle o, a, b: the sign tells on which side of the line from o
// to a the point b lies, and 0 means on the line.
float cross(vec2 o, vec2 a, vec2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Each segment's ends must lie on different sides of the other. Parallel and collinear segments
// give false here; where such segments touch, the end distances in dist_segments still come out as
// 0.
bool segments_cross(vec2 a, vec2 b, vec2 c, vec2 d)
{
    const float d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Two segments that do not cross are nearest at an end of one of them, so four point distances are
// enough.
float dist_segments(vec2 a, vec2 b, vec2 c, vec2 d)
{
    if (segments_cross(a, b, c, d))
        return 0.0f;
    return std::min(std::min(dist_point_segment(a, c, d), dist_point_segment(b, c, d)),
                    std::min(dist_point_segment(c, a, b), dist_point_segment(d, a, b)));
}

vec2 metres(s32 x, s32 y)
{
    return {float(x) * 0.001f, float(y) * 0.001f};
}

// Whether p lies inside the agent's footprint (its shape's polygon about
// its position, either winding).
bool inside_footprint(const iShape& shape, const cPosition& at, vec2 p)
{
    // Holds the side p was on for the edges so far; two edges that disagree put p outside. This
    // needs a convex shape. A cross product of 0 has no say, so a point on the boundary counts as
    // inside.
    int sign = 0;
    for (u32 i = 0; i < shape.size(); ++i) {
        s32 ax, ay, bx, by;
        shape.vertex(i, ax, ay);
        shape.vertex((i + 1) % shape.size(), bx, by);
        const float c = cross(metres(at.x + ax, at.y + ay), metres(at.x + bx, at.y + by), p);
        const int s = c > 0 ? 1 : (c < 0 ? -1 : 0);
        if (s != 0 && sign != 0 && s != sign)
            return false;
        if (s != 0)
            sign = s;
    }
    return true;
}

// Distance in metres from the segment to the agent's footprint (0 when it
// touches or enters it); the nearest footprint edge.
float dist_to_footprint(const iAgent& agent, vec2 a, vec2 b, collision_line* edge)
{
    const iShape& shape = *agent.getShape();
    const cPosition at = agent.getPosition();
    // A segment lying wholly inside the footprint crosses none of its edges, so the loop below
    // would give it a positive distance; testing the ends catches that case. One that passes right
    // through crosses edges and gets 0 from the loop.
    if (inside_footprint(shape, at, a) || inside_footprint(shape, at, b))
        return 0.0f;
    // Larger than any distance met here, so the first edge is always taken.
    float best = 3.4e38f;
    for (u32 i = 0; i < shape.size(); ++i) {
        s32 ax, ay, bx, by;
        shape.vertex(i, ax, ay);
        shape.vertex((i + 1) % shape.size(), bx, by);
        const float d = dist_segments(a, b, metres(at.x + ax, at.y + ay), metres(at.x + bx, at.y + by));
        if (d < best) {
            best = d;
            if (edge)
                *edge = {at.x + ax, at.y + ay, at.x + bx, at.y + by};
        }
    }
    return best;
}

} // namespace

namespace {

// Side of a grid cell in metres.
constexpr float wall_cell = 2.0f;

// The grid cell of a coordinate, clamped to the grid; NaN falls in cell 0.
s32 grid_cell(float value, float origin, s32 count)
{
    const float at = (value - origin) / wall_cell;
    // Written as a negated comparison so that NaN, for which every comparison is false, ends here
    // too.
    if (!(at > 0.0f))
        return 0;
    // Compared as floats before the cast, because a value too large for s32 must not be converted.
    // At 7 m from the origin at is 3.5, so the cell is 3; with a count of 3 it is clamped to 2.
    return at >= float(count - 1) ? count - 1 : s32(at);
}

} // namespace

// Lays the grid over the tile's bounds, at most 1024 cells a side: a side of 5 m gives 3 cells.
// Walls beyond that fall in the border cells, and queries clamp in the same way, so they are still
// found. It reads m_walls, which must be complete, and the stored indices go stale if that list
// changes.
void iMesh::build_wall_grid()
{
    const dtMeshHeader& h = *m_detour->tile->header;
    m_grid_x = h.bmin[0];
    m_grid_y = h.bmin[2];
    m_grid_w = grid_cell(h.bmax[0], h.bmin[0], 1024) + 1;
    m_grid_h = grid_cell(h.bmax[2], h.bmin[2], 1024) + 1;
    // Two passes over the walls: each cell's count, then its walls in one
    // array (no allocation per cell).
    const auto for_cells = [this](const wall& w, auto&& visit) {
        const s32 x0 = grid_cell(std::min(w.x0, w.x1), m_grid_x, m_grid_w);
        const s32 x1 = grid_cell(std::max(w.x0, w.x1), m_grid_x, m_grid_w);
        const s32 y0 = grid_cell(std::min(w.y0, w.y1), m_grid_y, m_grid_h);
        const s32 y1 = grid_cell(std::max(w.y0, w.y1), m_grid_y, m_grid_h);
        for (s32 y = y0; y <= y1; ++y)
            for (s32 x = x0; x <= x1; ++x)
                visit(size_t(y) * size_t(m_grid_w) + size_t(x));
    };
    // Counts go one place to the right so that the running sum leaves each cell's start in its own
    // place: counts of 2, 0 and 1 become 0, 2, 2, 3. The extra last entry is the total and closes
    // the last cell.
    m_wall_first.assign(size_t(m_grid_w) * size_t(m_grid_h) + 1, 0);
    for (const wall& w : m_walls)
        for_cells(w, [this](size_t cell) { ++m_wall_first[cell + 1]; });
    for (size_t c = 1; c < m_wall_first.size(); ++c)
        m_wall_first[c] += m_wall_first[c - 1];
    m_wall_index.resize(m_wall_first.back());
    // A copy of the starts serves as write positions, since m_wall_first itself must stay as it is
    // for lookups.
    std::vector<u32> filled(m_wall_first.begin(), m_wall_first.end() - 1);
    for (u32 i = 0; i < m_walls.size(); ++i)
        for_cells(m_walls[i], [&](size_t cell) { m_wall_index[filled[cell]++] = i; });
}

// Both coordinates must lie inside the grid, as grid_cell guarantees; there is no check here. The
// view lasts until the grid is rebuilt.
std::span<const u32> iMesh::cell_walls(s32 x, s32 y) const
{
    const size_t cell = size_t(y) * size_t(m_grid_w) + size_t(x);
    return {m_wall_index.data() + m_wall_first[cell], m_wall_first[cell + 1] - m_wall_first[cell]};
}

// Widens the segment's box by the radius, so that a wall in a neighbouring cell but within reach
// is looked at. A wall at exactly the radius is still clear, and a radius of zero or less is
// always clear.
bool iMesh::clear_of_walls(float x0, float y0, float x1, float y1, float radius) const
{
    if (radius <= 0.0f)
        return true;
    const s32 cx0 = grid_cell(std::min(x0, x1) - radius, m_grid_x, m_grid_w);
    const s32 cx1 = grid_cell(std::max(x0, x1) + radius, m_grid_x, m_grid_w);
    const s32 cy0 = grid_cell(std::min(y0, y1) - radius, m_grid_y, m_grid_h);
    const s32 cy1 = grid_cell(std::max(y0, y1) + radius, m_grid_y, m_grid_h);
    for (s32 y = cy0; y <= cy1; ++y)
        for (s32 x = cx0; x <= cx1; ++x)
            for (u32 i : cell_walls(x, y)) {
                const wall& w = m_walls[i];
                if (dist_segments({x0, y0}, {x1, y1}, {w.x0, w.y0}, {w.x1, w.y1}) < radius)
                    return false;
            }
    return true;
}

// With `costs`, agents of a positive cost add it and the loop goes on, so an agent held by two of
// the sets is counted twice. The first blocking agent in set order is reported, which need not be
// the nearest. When the result is true, `costs` may hold only part of the sum.
bool iMesh::blocked_by_agents(const iShape* shape, const iCollisionContext* context, float x0, float y0, float x1,
                              float y1, agent_filter filter, iAgent** which, float* costs) const
{
    if (!context)
        return false;
    const float r = shape_radius(shape);
    for (const iObstacleSet* set : context->sets())
        for (const iObstacleSet::member& m : set->members()) {
            // The filter answers non-zero for an agent that blocks; zero leaves the agent out, its
            // cost included.
            if (filter && !filter(m.agent, m.agent->user_data))
                continue;
            if (dist_to_footprint(*m.agent, {x0, y0}, {x1, y1}, nullptr) < r) {
                if (costs && m.agent->traverse_cost() > 0.0f) {
                    *costs += m.agent->traverse_cost();
                    continue;
                }
                if (which)
                    *which = m.agent;
                return true;
            }
        }
    return false;
}

bool iMesh::positionIsValid(const cPosition& p) const
{
    if (p.cell < 0 || u32(p.cell) >= m_detour->ground_count())
        return false;
    // Height plays no part in the test, so 0 is passed; the cell itself says which floor is meant.
    float pos[3];
    to_detour(p.x, p.y, 0.0f, pos);
    return m_detour->holds(u32(p.cell), pos[0], pos[2]);
}

// Stores one height for each polygon whose vertices all lie at exactly the same height, and NaN
// for the others. heightAtPositionF takes NaN as the sign to ask Detour.
void iMesh::detour::find_level_heights()
{
    const float sloped = std::nanf("");
    level_heights.assign(ground_count(), sloped);
    for (u32 cell = 0; cell < ground_count(); ++cell) {
        const dtPoly& p = poly(cell);
        if (p.vertCount == 0)
            continue;
        const float first = vertex(p.verts[0])[1];
        bool level = true;
        for (u32 i = 1; i < p.vertCount && level; ++i)
            level = vertex(p.verts[i])[1] == first;
        // The detail mesh can add vertices that rise or dip inside a polygon whose corners are
        // level, so these have to agree as well.
        if (tile->detailMeshes) {
            const dtPolyDetail& detail = tile->detailMeshes[cell];
            const float* verts = &tile->detailVerts[detail.vertBase * 3];
            for (u32 i = 0; i < detail.vertCount && level; ++i)
                level = verts[i * 3 + 1] == first;
        }
        if (level)
            level_heights[cell] = first;
    }
}

float iMesh::heightAtPositionF(const cPosition& p) const
{
    if (p.cell < 0 || u32(p.cell) >= m_detour->ground_count())
        return 0.0f;
    // Most of the ground is level: there every way of taking the height
    // (the detail triangles, their edges, the polygon's boundary) gives
    // the one height of its vertices, without the point-in-polygon test.
    float height = m_detour->level_heights[u32(p.cell)];
    if (!std::isnan(height))
        return height * 1000.0f;
    float pos[3];
    to_detour(p.x, p.y, 0.0f, pos);
    // getPolyHeight fails when the point lies outside the polygon; the height of the nearest
    // boundary point is used then, so a position slightly over an edge still gets a sensible
    // height.
    if (dtStatusFailed(m_detour->query->getPolyHeight(m_detour->ref(u32(p.cell)), pos, &height))) {
        float closest[3];
        m_detour->query->closestPointOnPolyBoundary(m_detour->ref(u32(p.cell)), pos, closest);
        height = closest[1];
    }
    return height * 1000.0f;
}

void iMesh::getNormalF(const cPosition& p, float& nx, float& ny, float& nz) const
{
    // Straight up is the answer for a cell out of range and for three corners on one line, whose
    // cross product has no length.
    nx = 0.0f, ny = 0.0f, nz = 1.0f;
    if (p.cell < 0 || u32(p.cell) >= m_detour->ground_count())
        return;
    const dtPoly& poly = m_detour->poly(u32(p.cell));
    const float* a = m_detour->vertex(poly.verts[0]);
    const float* b = m_detour->vertex(poly.verts[1]);
    const float* c = m_detour->vertex(poly.verts[2]);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // Cross product of two edges from the first corner, so the plane of the first three vertices
    // stands for the whole polygon.
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // The sign depends on the winding; flipping makes the normal point up either way.
    if (n[1] < 0)
        n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Detour's y axis is up while the caller's z is, so the last two parts change places: level
    // ground gives (0, 0, 1).
    if (len > 0)
        nx = n[0] / len, ny = n[2] / len, nz = n[1] / len;
}

s32 iMesh::getCellForEndOfLine(const cPosition& start, s32 end_x, s32 end_y) const
{
    if (!positionIsValid(start))
        return -1;
    // Detour's raycast walks the polygons in the plane: a height of the
    // start's polygon serves, without asking its detail mesh.
    float from[3], to[3], t = 0, normal[3];
    const float height = m_detour->vertex(m_detour->poly(u32(start.cell)).verts[0])[1] * 1000.0f;
    to_detour(start.x, start.y, height, from);
    to_detour(end_x, end_y, height, to);
    dtPolyRef path[64];
    int count = 0;
    m_detour->query->raycast(m_detour->ref(u32(start.cell)), from, to, &m_detour->filter, &t, normal, path, &count,
                             64);
    // Detour leaves t at a huge value when the ray reaches its end, so anything below 1 means that
    // a border stopped it on the way.
    if (t < 1.0f || count == 0)
        return -1;
    return s32(m_detour->index(path[count - 1]));
}

cPosition iMesh::positionNear3DPoint(s32 x, s32 y, s32 z, s32 horizontal, s32 vertical) const
{
    float centre[3], extents[3], nearest[3];
    to_detour(x, y, float(z), centre);
    // The least half-extent of 1 cm keeps the search box from being empty when a caller passes a
    // range of 0, as iObstacleSet::moveTo does.
    extents[0] = extents[2] = std::max(0.01f, float(horizontal) * 0.001f);
    extents[1] = std::max(0.01f, float(vertical) * 0.001f);
    dtPolyRef ref = 0;
    m_detour->query->findNearestPoly(centre, extents, &m_detour->filter, &ref, nearest);
    // Indices from ground_count() up are not ground, so a hit there counts as none. The x and y
    // asked for come back unchanged with cell -1.
    if (!ref || m_detour->index(ref) >= m_detour->ground_count())
        return {x, y, -1};
    return {to_mm(nearest[0]), to_mm(nearest[2]), s32(m_detour->index(ref))};
}

cPosition iMesh::positionInSectionNear3DPointEx(s32 section, s32 x, s32 y, s32 z, s32 horizontal,
                                                s32 vertical) const
{
    if (section != 0)
        return {x, y, -1};
    return positionNear3DPoint(x, y, z, horizontal, vertical);
}

bool iMesh::testPointCollision(const iShape* shape, const iCollisionContext* context, const cPosition& p,
                               agent_filter filter) const
{
    if (!positionIsValid(p))
        return true;
    // The point is tested as a segment with equal ends, which lets it share the line code for
    // walls and agents.
    const vec2 m = metres(p.x, p.y);
    return !clear_of_walls(m.x, m.y, m.x, m.y, shape_radius(shape)) ||
           blocked_by_agents(shape, context, m.x, m.y, m.x, m.y, filter, nullptr);
}

bool iMesh::testLineCollision(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                              const cPosition& to, agent_filter filter) const
{
    s32 cell = -1;
    // Reaching the right x and y is not enough: where floors overlap the walk may end on another
    // one, so the cell must match too.
    return testLineCollision_XY(shape, context, from, to.x, to.y, cell, filter) || cell != to.cell;
}

bool iMesh::testLineCollision_XY(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                                 s32 to_x, s32 to_y, s32& cell, agent_filter filter) const
{
    collision_line line;
    iAgent* agent = nullptr;
    const bool blocked = first_collision(shape, context, from, to_x, to_y, line, agent, filter, cell);
    // getCellForEndOfLine may find an end cell even though the shape is too wide to get there, so
    // the cell is cleared for a blocked move.
    if (blocked)
        cell = -1;
    return blocked || cell < 0;
}

namespace {

// The blocking edge as the shape meets it: moved by the shape's radius
// (and a millimetre) toward the start of the move, the boundary of where
// the shape's centre may go.
collision_line expanded(vec2 c, vec2 d, vec2 from, float radius)
{
    const float len = std::hypot(d.x - c.x, d.y - c.y);
    // The unit normal of the edge, turned below to the side the move starts from. An edge of no
    // length gets a zero normal and stays in place.
    vec2 n = len > 0.0f ? vec2{(c.y - d.y) / len, (d.x - c.x) / len} : vec2{0.0f, 0.0f};
    if ((from.x - c.x) * n.x + (from.y - c.y) * n.y < 0.0f)
        n = {-n.x, -n.y};
    // For an edge from (0, 0) to (10, 0), a start at (5, 3) and a radius of 0.5, the normal is (0,
    // 1) and the edge moves to y = 0.501 m.
    const float push = radius + 0.001f;
    return {to_mm(c.x + n.x * push), to_mm(c.y + n.y * push), to_mm(d.x + n.x * push), to_mm(d.y + n.y * push)};
}

} // namespace

bool iMesh::firstCollisionEx(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                             s32 to_x, s32 to_y, collision_line& line, iAgent*& agent, agent_filter filter) const
{
    s32 end_cell = -1;
    return first_collision(shape, context, from, to_x, to_y, line, agent, filter, end_cell);
}

// Goes through walls first, then agents, keeping the edge nearest the start; `agent` is set only
// when an agent's edge beats every wall, and stays null otherwise.
bool iMesh::first_collision(const iShape* shape, const iCollisionContext* context, const cPosition& from, s32 to_x,
                            s32 to_y, collision_line& line, iAgent*& agent, agent_filter filter, s32& end_cell) const
{
    agent = nullptr;
    const vec2 a = metres(from.x, from.y), b = metres(to_x, to_y);
    const float r = shape_radius(shape);
    // The edge met first is the one nearest the start among those the move
    // comes within the radius of; the walls come from the grid's cells
    // about the move (a wall in several cells is looked at more than once).
    float best = 3.4e38f;
    bool hit = false;
    const s32 cx0 = grid_cell(std::min(a.x, b.x) - r, m_grid_x, m_grid_w);
    const s32 cx1 = grid_cell(std::max(a.x, b.x) + r, m_grid_x, m_grid_w);
    const s32 cy0 = grid_cell(std::min(a.y, b.y) - r, m_grid_y, m_grid_h);
    const s32 cy1 = grid_cell(std::max(a.y, b.y) + r, m_grid_y, m_grid_h);
    for (s32 y = cy0; y <= cy1; ++y)
        for (s32 x = cx0; x <= cx1; ++x)
            for (u32 i : cell_walls(x, y)) {
                const wall& w = m_walls[i];
                const vec2 c{w.x0, w.y0}, d{w.x1, w.y1};
                // Measures from the start of the move to the edge, not to the point of contact.
                // Comparing it with the best so far comes first, since it spares the dearer
                // segment test for farther walls and for walls seen again in another cell.
                const float along = dist_point_segment(a, c, d);
                if (along < best && dist_segments(a, b, c, d) < r) {
                    best = along;
                    hit = true;
                    line = expanded(c, d, a, r);
                }
            }
    if (context)
        for (const iObstacleSet* set : context->sets())
            for (const iObstacleSet::member& m : set->members()) {
                if (filter && !filter(m.agent, m.agent->user_data))
                    continue;
                collision_line edge;
                // An agent at exactly the radius does not block, the same rule as for walls.
                if (dist_to_footprint(*m.agent, a, b, &edge) >= r)
                    continue;
                const vec2 c = metres(edge.x0, edge.y0), d = metres(edge.x1, edge.y1);
                const float along = dist_point_segment(a, c, d);
                if (along < best) {
                    best = along;
                    hit = true;
                    line = expanded(c, d, a, r);
                    agent = m.agent;
                }
            }
    end_cell = getCellForEndOfLine(from, to_x, to_y);
    // Leaving the mesh blocks the move even when no edge came within the radius. `line` is then
    // left as the caller passed it and `agent` is null.
    return hit || end_cell < 0;
}

cPosition iMesh::findClosestUnobstructedPosition(const iShape* shape, const iCollisionContext* context,
                                                 const cPosition& p, s32 max_distance) const
{
    return findClosestUnobstructedPositionEx(shape, context, p, max_distance, {});
}

// Tries the point itself, then 16 directions on rings that grow by half the shape's radius, at
// least 50 mm. For a radius of 400 and a max_distance of 500 the rings are 0, 200 and 400. The
// first fit wins, so the answer is nearest to within a ring's step, and gaps between the samples
// can be missed.
cPosition iMesh::findClosestUnobstructedPositionEx(const iShape* shape, const iCollisionContext* context,
                                                   const cPosition& p, s32 max_distance,
                                                   agent_filter filter) const
{
    // Used for all candidates, so that the search stays near the floor it began on: ground is
    // looked for within 2 m above or below.
    const float height = p.cell >= 0 ? heightAtPositionF(p) : 0.0f;
    const s32 step = std::max<s32>(50, shape ? shape->radius() / 2 : 50);
    for (s32 ring = 0; ring <= max_distance; ring += step) {
        const int directions = ring == 0 ? 1 : 16;
        for (int k = 0; k < directions; ++k) {
            const float angle = float(k) * 6.2831853f / float(directions);
            const s32 x = p.x + s32(float(ring) * std::cos(angle));
            const s32 y = p.y + s32(float(ring) * std::sin(angle));
            const cPosition candidate = positionNear3DPoint(x, y, s32(height), 1, 2000);
            // positionNear3DPoint may shift a point to the nearest ground; only a candidate that
            // came back unshifted truly lies on the mesh.
            if (candidate.cell >= 0 && candidate.x == x && candidate.y == y &&
                !testPointCollision(shape, context, candidate, filter))
                return candidate;
        }
    }
    return {p.x, p.y, -1};
}

// Reads the table filled when the shape's pathfinding block was loaded; without that block, or for
// a cell outside the table, the answer is -1.
s32 iMesh::getConnectedRegionFor(const iShape* shape, const cPosition& p) const
{
    const shape_data* data = data_for(shape);
    if (!data || !data->pathfind || p.cell < 0 || size_t(p.cell) >= data->regions.size())
        return -1;
    return data->regions[size_t(p.cell)];
}

// Answers only for sets made with "enableConnectedRegionQueries". The agents decide whether the
// shape can stand at p at all; the region number itself is the mesh's own and does not change with
// them.
s32 iObstacleSet::getConnectedRegionFor(const iShape* shape, const cPosition& p) const
{
    if (!m_region_queries)
        return -1;
    // The null context limits this to the mesh and its walls; the set's own agents follow below.
    if (m_mesh->testPointCollision(shape, nullptr, p))
        return -1;
    const vec2 at = metres(p.x, p.y);
    for (const member& m : m_agents)
        if (dist_to_footprint(*m.agent, at, at, nullptr) < shape_radius(shape))
            return -1;
    return m_mesh->getConnectedRegionFor(shape, p);
}

u32 iMesh::getNumberOfOffMeshConnections() const
{
    return u32(m_detour->tile->header->offMeshConCount);
}

namespace {

// Walks `cell` from polygon to polygon along the ground from (ax, az) to
// (bx, bz) (Detour's axes, metres) until the polygon holds the end; false
// when the line leaves the mesh first, or runs along an edge where the
// walk cannot tell the side.
bool walk_cells(const iMesh::detour& d, s32& cell, float ax, float az, float bx, float bz)
{
    const float a[3] = {ax, 0, az}, b[3] = {bx, 0, bz};
    // Bounds the walk at 256 polygons, so that rounding at shared corners cannot keep it going
    // round for ever.
    for (u32 guard = 0; guard < 256; ++guard) {
        if (d.holds(u32(cell), bx, bz))
            return true;
        const dtPoly& poly = d.poly(u32(cell));
        float verts[DT_VERTS_PER_POLYGON * 3];
        for (u32 i = 0; i < poly.vertCount; ++i)
            std::memcpy(&verts[i * 3], d.vertex(poly.verts[i]), sizeof(float) * 3);
        float tmin = 0, tmax = 0;
        int enter = -1, leave = -1;
        // The whole line is clipped against each polygon, so no entry point has to be carried
        // along. `leave` is the edge the line goes out through, and -1 means there is none.
        if (!dtIntersectSegmentPoly2D(a, b, verts, poly.vertCount, tmin, tmax, enter, leave) || leave < 0)
            return false;
        const u16 next = poly.neis[leave];
        // Neighbours are stored as index + 1, so 8 means polygon 7 and 0 a border. Links to other
        // tiles and polygons that are not ground end the walk.
        if (next == 0 || (next & DT_EXT_LINK) || u32(next - 1) >= d.ground_count())
            return false;
        cell = s32(next - 1);
    }
    return false;
}

} // namespace

u32 iMesh::renderLineOnGround(const cPosition& from, s32 to_x, s32 to_y, cPosition* points, u32 capacity) const
{
    if (!positionIsValid(from) || capacity == 0)
        return 0;
    constexpr double spacing = 2000.0;
    // Taken in double because the difference of two s32 coordinates may not fit in an s32.
    const double dx = double(to_x) - from.x, dy = double(to_y) - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A line of 5000 mm gives 2 + 2 = 4 points, about 1667 mm apart; a capacity of 3 spreads them
    // to 2500 mm. The shortest line still asks for two points, its start and its end. With a
    // capacity of 1 the loop below does not run, so steps - 1 is never a zero divisor.
    const u32 steps = std::min<u32>(capacity, std::max<u32>(2, u32(length / spacing) + 2));
    points[0] = from;
    u32 written = 1;
    s32 cell = from.cell;
    for (u32 i = 1; i < steps; ++i) {
        const double t = double(i) / double(steps - 1);
        const s32 x = from.x + s32(dx * t), y = from.y + s32(dy * t);
        const cPosition& last = points[written - 1];
        // Continues from the last point written, with `cell` still the polygon under it, so each
        // walk covers just one spacing.
        if (!walk_cells(*m_detour, cell, float(last.x) * 0.001f, float(last.y) * 0.001f, float(x) * 0.001f,
                        float(y) * 0.001f)) {
            // The nearest ground at about the last point's height, so a
            // ramp is followed up or down.
            cell = positionNear3DPoint(x, y, s32(heightAtPositionF(last)), 1, 4000).cell;
            if (cell < 0)
                break;
        }
        points[written++] = {x, y, cell};
    }
    return written;
}

} // namespace nav
