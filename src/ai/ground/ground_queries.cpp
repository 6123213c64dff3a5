// The graph's queries: world points (metres) to kit positions (millimetres)
// and back, the tolerant resolve of a point onto the mesh, direction checks
// and the path searches, each marking the shape slot it used.

#include "ai/ground/ground_graph.h"

#include "ai/ground/ground_local.h"
#include "objects/base/uobject.h"

#include <cmath>

namespace ground {

namespace {

// Metres to millimetres truncated toward zero; false for NaN and for what
// s32 cannot hold (beyond about 2,147 km).
bool to_mm(float metres, s32& out)
{
    // The product is taken in double, where a float times 1000 is exact, so the only loss is the
    // final cut: 1.2345 gives 1234 and -1.2345 gives -1234.
    const double mm = double(metres) * 1000.0;
    // The range test is written as a negation because every comparison with NaN is false, so NaN
    // fails here too. Casting an out-of-range double to s32 would be undefined; `out` stays
    // untouched on failure.
    if (!(mm > -2147483648.0 && mm < 2147483648.0))
        return false;
    out = s32(mm);
    return true;
}

// The reach in millimetres is the absolute x of the shape's first vertex: a first vertex at (-350,
// 350) gives 350. The shape must not be null.
s32 shape_reach(const nav::iShape* shape)
{
    s32 x = 0, y = 0;
    shape->vertex(0, x, y);
    return std::abs(x);
}

} // namespace

// filter() binds a pointer to this object, so the skipper has to outlive every query that uses the
// delegate.
int skipper::check_agent(nav::iAgent*, void* user_data)
{
    return going(user_data) || user_data == object ? 0 : 1;
}

int agent_ignorer::callback(nav::iAgent* agent, void* user_data)
{
    // These tests come first, so the inner filter never sees an agent going or one of the two
    // objects.
    if (going(user_data) || user_data == first || user_data == second)
        return 0;
    return inner ? inner(agent, user_data) : 1;
}

void graph::mark_collision_used(const nav::iShape* shape, const nav::iCollisionContext* cc) const
{
    if (!cc)
        return;
    // The flags are plain u32 fields written by several threads at once, so the store goes through
    // atomic_ref; relaxed order is enough because the flag publishes no other data.
    for (const internal_shape& slot : m_shapes)
        if (slot.shape == shape)
            std::atomic_ref<u32>(slot.collision_used).store(1, std::memory_order_relaxed);
}

// Unlike mark_collision_used this takes no context: a path search marks its slot even when it runs
// without one.
void graph::mark_path_used(const nav::iShape* shape) const
{
    for (const internal_shape& slot : m_shapes)
        if (slot.shape == shape)
            std::atomic_ref<u32>(slot.path_used).store(1, std::memory_order_relaxed);
}

// False without a mesh, so the other queries may use `mesh` unchecked once this has returned true.
bool graph::valid(const pos& p) const
{
    return mesh && mesh->positionIsValid(kit(p));
}

_vector graph::position(const pos& p) const
{
    if (!mesh)
        return {0, 0, 0, 0};
    const float height = mesh->heightAtPositionF(kit(p));
    // The kit's ground plane is x and y with height apart, so its y becomes the world's z: (1500,
    // -250) at height 2000 gives (1.5, 2.0, -0.25).
    return {float(p.x) * 0.001f, height * 0.001f, float(p.y) * 0.001f, 0};
}

_vector graph::normal(const pos& p) const
{
    if (!mesh)
        return {0, 1, 0, 0};
    // Starts as straight up in the kit's axes, where z is the height; the return swaps y and z for
    // the world.
    float nx = 0, ny = 0, nz = 1;
    mesh->getNormalF(kit(p), nx, ny, nz);
    return {nx, nz, ny, 0};
}

// A null shape leaves `in_out` as it was; every other failure leaves its cell invalid, so the
// caller cannot go on with the old position by mistake.
bool graph::position(pos& in_out, const _vector& point, float tolerance, nav::iCollisionContext* cc,
                     nav::iShape* shape, u32 multiplier, nav::agent_filter filter, float tolerance2) const
{
    if (!shape)
        return false;
    s32 tx = 0, ty = 0, tz = 0;
    if (!to_mm(point.x, tx) || !to_mm(point.z, ty) || !to_mm(point.y, tz)) {
        in_out.invalidate();
        return false;
    }
    // Kept because `in_out` is overwritten below, while the last line test still has to start from
    // the old place.
    const pos previous = in_out;
    const bool previous_valid = valid(previous);
    const s32 r = shape_reach(shape);
    // The cap keeps the cast within s32 for very large tolerances; a tolerance of 1.5 becomes
    // 1500.
    const s32 vertical = s32(std::fmin(tolerance * 1000.0f, 2.0e9f));
    if (previous_valid) {
        // Along the ground from where the body stood, when the height fits.
        in_out = {tx, ty, mesh->getCellForEndOfLine(kit(previous), tx, ty)};
        // The comparison below is strict, so a tolerance2 of 0 never accepts the straight line and
        // forces the near-point search.
        const float allowed = tolerance2 >= 0.0f ? tolerance2 : tolerance;
        if (in_out.cell != pos::invalid_cell &&
            std::fabs(mesh->heightAtPositionF(kit(in_out)) * 0.001f - point.y) < allowed)
            return true;
    }
    // The previous position counts as invalid from here on, so the search
    // near it within its section never runs: the near-point searches,
    // widened by the multiplier, are what is left.
    in_out.cell = pos::invalid_cell;
    if (!mesh)
        return false;
    nav::cPosition found = mesh->positionNear3DPoint(tx, ty, tz, r, vertical);
    if (found.cell < 0 && multiplier > 0) {
        // Multiplied in 64 bits and capped, as a large multiplier would overflow s32. A reach of
        // 350 with multiplier 3 searches 1050 mm; multiplier 0 skips this second try.
        const s64 wide = s64(r) * multiplier;
        found = mesh->positionNear3DPoint(tx, ty, tz, s32(std::min<s64>(wide, 0x7FFFFFFF)), vertical);
    }
    if (found.cell < 0)
        return false;
    in_out = ground_of(found);
    s32 end_cell = -1;
    // When the line from the old position to the found point is free, its end cell replaces the
    // one the search gave; x and y stay. A blocked line keeps the search's cell and still counts
    // as success.
    if (previous_valid && !mesh->testLineCollision_XY(shape, cc, kit(previous), in_out.x, in_out.y, end_cell, filter))
        in_out.cell = end_cell;
    return true;
}

// An invalid position or a null shape comes back unchanged. The search goes no further than one
// reach, so the caller should check the result's cell.
pos graph::unobstructed_position(const pos& p, nav::iCollisionContext* cc, nav::iShape* shape,
                                 nav::agent_filter filter) const
{
    if (!valid(p) || !shape)
        return p;
    return ground_of(mesh->findClosestUnobstructedPositionEx(shape, cc, kit(p), shape_reach(shape), filter));
}

// False also for an invalid position or a null shape, so false alone does not prove that something
// stands there.
bool graph::position_unobstructed(const pos& p, nav::iCollisionContext* cc, nav::iShape* shape,
                                  nav::agent_filter filter) const
{
    return valid(p) && shape && !mesh->testPointCollision(shape, cc, kit(p), filter);
}

bool graph::connected_region(int& region, const pos& p, nav::iCollisionContext* cc, nav::iShape* shape,
                             const uobject* owner, int scripted) const
{
    // Set first so that each early return leaves -1.
    region = -1;
    if (!valid(p) || !shape)
        return false;
    // With `scripted`, a cost or blocking area of the static things at `p` ends the query before
    // any region is looked up; an empty set saves the collision test.
    if (scripted && thing_path_os && thing_path_os->getNumberOfAgents() > 0 &&
        mesh->testPointCollision(shape, thing_path_cc, kit(p)))
        return false;
    region = static_os ? static_os->getConnectedRegionFor(shape, kit(p)) : mesh->getConnectedRegionFor(shape, kit(p));
    if (region != -1)
        return true;
    skipper skip{owner};
    const nav::agent_filter filter = owner ? skip.filter() : nav::agent_filter();
    if (!static_os || mesh->testPointCollision(shape, cc, kit(p), filter))
        return false;
    // Two reaches: a shape of reach 350 looks up to 700 mm away. The region found there may still
    // be -1, hence the last check.
    const nav::cPosition free =
        mesh->findClosestUnobstructedPositionEx(shape, nullptr, kit(p), 2 * shape_reach(shape), filter);
    if (free.cell < 0)
        return false;
    region = static_os->getConnectedRegionFor(shape, free);
    return region != -1;
}

bool graph::check_direction(const pos& from, const pos& to, nav::iCollisionContext* cc, nav::iShape* shape,
                            nav::agent_filter filter) const
{
    mark_collision_used(shape, cc);
    return mesh && shape && !mesh->testLineCollision(shape, cc, kit(from), kit(to), filter);
}

// A valid `to` is tested as it stands and `point` is ignored. Otherwise `to` is written even when
// the answer is false, so it must not be read as a reached position then.
bool graph::check_direction(const pos& from, pos& to, const _vector& point, nav::iCollisionContext* cc,
                            nav::iShape* shape, nav::agent_filter filter) const
{
    if (to.valid())
        return check_direction(from, to, cc, shape, filter);
    mark_collision_used(shape, cc);
    if (!mesh || !shape || !to_mm(point.x, to.x) || !to_mm(point.z, to.y))
        return false;
    return !mesh->testLineCollision_XY(shape, cc, kit(from), to.x, to.y, to.cell, filter);
}

namespace {

// Where the move (p0, p1) meets the line (q0, q1): 0 apart, 1 one point
// (`at`), 2 overlapping (`at`: the first shared point).
struct point2 {
    // Doubles, because differences of s32 coordinates can need 33 bits and their products would
    // overflow 64-bit integers.
    double x, y;
};

// Assumes `p` is already on the line through `a` and `b`, so one axis decides: x, or y for a
// vertical segment. Both ends count as inside.
bool in_segment(point2 p, point2 a, point2 b)
{
    if (a.x != b.x)
        return std::fmin(a.x, b.x) <= p.x && p.x <= std::fmax(a.x, b.x);
    return std::fmin(a.y, b.y) <= p.y && p.y <= std::fmax(a.y, b.y);
}

// Solves both lines by cross products. Move (0,0)-(10,0) against line (4,-5)-(4,5): d is 100, si
// 0.4, ti 0.5, so `at` is (4, 0).
int intersect_segments(point2 p0, point2 p1, point2 q0, point2 q1, point2& at)
{
    const point2 u{p1.x - p0.x, p1.y - p0.y}, v{q1.x - q0.x, q1.y - q0.y}, w{p0.x - q0.x, p0.y - q0.y};
    const double d = u.x * v.y - u.y * v.x;
    if (std::fabs(d) < 0.0000001) {
        // Parallel lines with an offset never meet. The second product is needed when the move has
        // no length, as the first is then 0 whatever the offset.
        if (u.x * w.y - u.y * w.x != 0 || v.x * w.y - v.y * w.x != 0)
            return 0;
        if (in_segment(q0, p0, p1)) {
            at = q0;
            return 2;
        }
        if (in_segment(p0, q0, q1)) {
            at = p0;
            return 2;
        }
        return 0;
    }
    const double si = (v.x * w.y - v.y * w.x) / d, ti = (u.x * w.y - u.y * w.x) / d;
    // 0 and 1 are allowed, so touching at an end point counts as a meeting.
    if (si < 0 || si > 1 || ti < 0 || ti > 1)
        return 0;
    at = {p0.x + si * u.x, p0.y + si * u.y};
    return 1;
}

// Of the integer points about `at` (a negative coordinate also one below),
// the nearest to `from`; ties keep the unchanged coordinates.
pos nearest_grid_point(point2 at, const pos& from)
{
    // The cast cuts toward zero, which for a negative coordinate is upward, so the next lower
    // value is tried too: `at` (-2.5, 3.7) seen from (-10, 0) gives (-3, 3), from (0, 0) it gives
    // (-2, 3).
    const s32 ix = s32(at.x), iy = s32(at.y);
    const s32 xs[2] = {ix, at.x < 0 ? ix - 1 : ix}, ys[2] = {iy, at.y < 0 ? iy - 1 : iy};
    pos best{ix, iy, pos::invalid_cell};
    double best_d = 1e300;
    for (s32 x : xs)
        for (s32 y : ys) {
            const double dx = double(x) - from.x, dy = double(y) - from.y, d = dx * dx + dy * dy;
            if (d < best_d) {
                best_d = d;
                best = {x, y, pos::invalid_cell};
            }
        }
    return best;
}

} // namespace

// Finds the first collision, then turns the contact into a whole-millimetre position the body can
// really reach. Bad input returns false with `out` and `hit` untouched.
bool graph::try_check_direction(const pos& from, const _vector& point, pos& out, nav::iCollisionContext* cc,
                                nav::iShape* shape, uobject** hit, int resolve, nav::agent_filter filter) const
{
    mark_collision_used(shape, cc);
    s32 tx = 0, ty = 0;
    if (!mesh || !shape || !to_mm(point.x, tx) || !to_mm(point.z, ty))
        return false;
    nav::collision_line line;
    nav::iAgent* agent = nullptr;
    if (!mesh->firstCollisionEx(shape, cc, kit(from), tx, ty, line, agent, filter)) {
        if (hit)
            *hit = nullptr;
        // Without `resolve` a free line leaves `out` as it was; with it, a line end that has no
        // cell still makes the answer false, with `hit` null.
        if (!resolve)
            return true;
        out = {tx, ty, mesh->getCellForEndOfLine(kit(from), tx, ty)};
        return out.valid();
    }
    // Null when the collision has no agent or the agent is going, whose user data is the mark 1
    // and must not be used as an object pointer.
    if (hit)
        *hit = agent && !going(agent->user_data) ? static_cast<uobject*>(agent->user_data) : nullptr;
    point2 at{double(from.x), double(from.y)};
    if (intersect_segments({double(from.x), double(from.y)}, {double(tx), double(ty)}, {double(line.x0), double(line.y0)},
                           {double(line.x1), double(line.y1)}, at) != 0) {
        out = nearest_grid_point(at, from);
        out.cell = mesh->getCellForEndOfLine(kit(from), out.x, out.y);
        // Rounding can put the point off the mesh or still in contact, so the shortened move is
        // tested again; if that fails, `out` falls back to the start.
        if (valid(out) && !mesh->testLineCollision(shape, cc, kit(from), kit(out)))
            return false;
    }
    out = from;
    return false;
}

nav::iPath* graph::find_shortest_path(nav::iShape* shape, nav::iCollisionContext* cc, const pos& from, const pos& to,
                                      nav::search_budget budget, nav::connection_cost costs,
                                      nav::agent_filter filter) const
{
    mark_path_used(shape);
    return mesh && shape ? mesh->findShortestPathEx(shape, cc, kit(from), kit(to), budget, costs, filter) : nullptr;
}

nav::iPath* graph::find_path_away(nav::iShape* shape, nav::iCollisionContext* cc, const pos& from, const pos& away,
                                  float distance, nav::search_budget budget, nav::connection_cost costs,
                                  nav::agent_filter filter) const
{
    mark_path_used(shape);
    s32 mm = 0;
    // A distance that is NaN or too large for s32 millimetres gives no path.
    if (!mesh || !shape || !to_mm(distance, mm))
        return nullptr;
    return mesh->findPathAwayEx(shape, cc, kit(from), kit(away), mm, budget, costs, filter);
}

u32 graph::has_coverpathes() const
{
    return mesh ? mesh->getNumberOfOffMeshConnections() : 0;
}

void graph::render_line_on_ground(const nav::cPosition& from, s32 x, s32 y, line_vertices& out) const
{
    if (!mesh)
        return;
    constexpr u32 capacity = 64;
    nav::cPosition points[capacity];
    const u32 n = mesh->renderLineOnGround(from, x, y, points, capacity);
    // The first vertex is reported apart so that the receiver can begin a new line; with no
    // vertices `out` gets no call at all.
    for (u32 i = 0; i < n; ++i) {
        if (i == 0)
            out.startVertex(points[i]);
        else
            out.vertex(points[i]);
    }
}

} // namespace ground
