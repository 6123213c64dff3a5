// A kit path becomes the path manager's waypoints: one per kit position,
// the ground's height changes along each mesh step, the landings of jumps
// over pe links with their covers locked; then the cleanup that merges
// duplicates, carries patrol-point settings along, faces each waypoint,
// turns the list goal first and measures the distances to the goal.

#include <cmath>
#include <utility>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/movement/movement_math.h"
#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"

namespace {

using waypoint = ai_path_manager::waypoint;
using waypoints_t = ai_path_manager::waypoints_t;
using namespace movement_math;

// Two ground waypoints this close on x and z are one.
constexpr float duplicate_tolerance = 0.001f;
// Along a mesh step, a point within this of the two waypoints before it
// adds no height change.
constexpr float height_step = 0.1f;
// A patrol point's own facing and precise hit hold within 0.5 m (squared).
constexpr float patrol_reach_sq = 0.25f;

float forward_yaw(const uobject& object)
{
    return yaw_of(object.xform.k.x, object.xform.k.z);
}

bool same_position(const nav::cPosition& a, const nav::cPosition& b)
{
    return a.cell == b.cell && (a.cell == -1 || (a.x == b.x && a.y == b.y));
}

bool same_ground_place(const waypoint& a, const waypoint& b)
{
    return a.movementtype == ai::movement_ground && b.movementtype == ai::movement_ground &&
           std::fabs(a.pos.x - b.pos.x) <= duplicate_tolerance && std::fabs(a.pos.z - b.pos.z) <= duplicate_tolerance;
}

// The vertices of the ground under one mesh step, without its two ends.
class wp_interp final : public ground::graph::line_vertices {
public:
    wp_interp(const ground::graph& graph, const nav::cPosition& start, const nav::cPosition& end)
        : m_graph(graph), m_start(start), m_end_x(end.x), m_end_y(end.y), m_end_cell(end.cell)
    {
    }
    void startVertex(const nav::cPosition& p) override { (void)m_points.push_back(p); }
    void vertex(const nav::cPosition& p) override { (void)m_points.push_back(p); }

    const u_hvector<nav::cPosition, 10>& process()
    {
        m_graph.render_line_on_ground(m_start, m_end_x, m_end_y, *this);
        while (m_points.size() != 0 && same_position(m_points[0], m_start))
            m_points.erase(0);
        const nav::cPosition end = {m_end_x, m_end_y, m_end_cell};
        while (m_points.size() != 0 && same_position(m_points.back(), end))
            m_points.pop_back();
        return m_points;
    }

private:
    const ground::graph& m_graph;
    nav::cPosition m_start;
    s32 m_end_x, m_end_y, m_end_cell;
    u_hvector<nav::cPosition, 10> m_points;
};

waypoint ground_waypoint(const ground::graph& graph, const nav::cPosition& p)
{
    waypoint w;
    w.node = {p.x, p.y, p.cell};
    w.pos = graph.position(w.node);
    return w;
}

// An append that cannot grow the list drops the waypoint.
void append(waypoints_t& list, waypoint&& w)
{
    (void)list.push_back(std::move(w));
}

// The height changes between the list's last waypoint and `to`. A point
// level with the two waypoints before it takes the last one's place; when
// that one is a bare point of this step, only its place changes, which
// leaves the same record as a new waypoint would.
void add_height_changes(const ground::graph& graph, waypoints_t& list, const nav::cPosition& to)
{
    const ground::pos& last = list.back().node;
    wp_interp line(graph, {last.x, last.y, last.cell}, to);
    const u_hvector<nav::cPosition, 10>& points = line.process();
    bool last_is_step_point = false;
    for (u32 k = 0; k < points.size(); ++k) {
        const ground::pos node = {points[k].x, points[k].y, points[k].cell};
        const _vector pos = graph.position(node);
        const u32 n = list.size();
        const bool level = k != 0 && n >= 2 && std::fabs(pos.y - list[n - 1].pos.y) < height_step &&
                           std::fabs(pos.y - list[n - 2].pos.y) < height_step;
        if (level && last_is_step_point) {
            list.back().node = node;
            list.back().pos = pos;
            continue;
        }
        waypoint w;
        w.node = node;
        w.pos = pos;
        if (level) {
            list.back().swap(w);
            last_is_step_point = true;
        } else if (list.push_back(std::move(w))) {
            last_is_step_point = true;
        }
    }
}

// The connection of step i (-1 along the ground, or past the array).
s32 connection_of(const s32* connections, u32 connection_count, u32 i)
{
    return connections && i < connection_count ? connections[i] : -1;
}

} // namespace

bool ai_path_manager::process_path(waypoints_t& list, const _vector& start, const nav::cPosition* positions,
                                   const s32* connections, u32 connection_count, u32 count, int post,
                                   int no_groups) const
{
    const ground::holder* on = graph();
    if (!on || !body)
        return false;
    ucover::manager& covers = *ucover_manager;
    covers.validate_pe_links();
    for (u32 i = 0; i + 1 < count; ++i) {
        const s32 c = connection_of(connections, connection_count, i);
        if (c < -1 || (c >= 0 && u32(c) >= covers.pe_links.size())) {
            rlog("!G [%s] route jumps over connection %d, but the covers have %u pe links: no route", body->name().c_str(),
                 c, covers.pe_links.size());
            return false;
        }
    }
    const u64 wanted = u64(list.size()) + count + 2;
    if (wanted > list.capacity() && wanted <= max_waypoints)
        (void)list.reserve(u32(wanted));
    for (u32 i = 0; i < count; ++i) {
        waypoint w = ground_waypoint(*on, positions[i]);
        if (no_groups)
            w.flags |= waypoint::wp_no_groups;
        const s32 prev = i > 0 ? connection_of(connections, connection_count, i - 1) : -1;
        const s32 next = i + 1 < count ? connection_of(connections, connection_count, i) : -1;
        if (next != -1)
            (void)apply_cover(covers.pe_links[u32(next)].from.object(), w, *body);
        if (prev != -1) {
            w.movementtype = ai::movement_jump;
            w.link_idx = u16(prev);
            (void)apply_cover(covers.pe_links[u32(prev)].to.object(), w, *body);
        } else if (i > 0 && list.size() != 0) {
            add_height_changes(*on, list, positions[i]);
        }
        append(list, std::move(w));
    }
    if (post)
        process_after_path_find(list, start);
    return true;
}

namespace {

// The settings of the patrol point the route last passed.
struct patrol_settings {
    gtl::weak_ptr<uobject> point;
    u16 flags = 0;
    float yaw = 0;

    void take(const waypoint& w)
    {
        point = w.path_point;
        flags = w.flags;
        yaw = forward_yaw(*w.path_point.get());
    }
};

// `w` moved to the end of `out` (when `out` cannot grow, its last element
// takes the settings); after a live patrol point every waypoint inherits
// its flags and facing, the exact facing and precise hit only near it.
void add_pnt(waypoints_t& out, waypoint* w, const patrol_settings& pp)
{
    if (!w)
        return;
    (void)out.push_back(std::move(*w));
    const uobject* point = ai_path_manager::live(pp.point);
    if (!point || out.size() == 0)
        return;
    waypoint& last = out.back();
    last.flags = pp.flags;
    last.yaw = pp.yaw;
    if (!ai_path_manager::live(last.path_point))
        last.flags &= u16(~waypoint::wp_patrol_point);
    if (squared_distance(last.pos, point->xform.c) > patrol_reach_sq)
        last.flags &= u16(~(waypoint::wp_yaw | waypoint::wp_precise_hit));
}

void merge_duplicate(waypoint& kept, waypoint& dropped)
{
    if (dropped.flags & waypoint::wp_patrol_point) {
        kept.flags |= u16(dropped.flags & (waypoint::wp_patrol_point | waypoint::wp_wait));
        kept.path_point = dropped.path_point;
    }
}

void face_waypoints(waypoints_t& out)
{
    const u32 n = out.size();
    for (u32 i = 0; i < n; ++i) {
        waypoint& w = out[i];
        if (w.flags & waypoint::wp_yaw)
            continue;
        if (const ucover::cover* cover = w.cover_lock.cover.get()) {
            w.yaw = ai_path_manager::cover_yaw(*cover);
            w.flags |= waypoint::wp_yaw;
        } else if (i + 1 == n) {
            w.yaw = 0;
        } else {
            const _vector d = difference(out[i + 1].pos, w.pos);
            w.yaw = yaw_of(d.x, d.z);
        }
    }
}

void measure_distances(waypoints_t& out)
{
    for (u32 i = 0; i < out.size(); ++i)
        out[i].dist_to_target = i == 0 ? 0.0f : out[i - 1].dist_to_target + distance3(out[i].pos, out[i - 1].pos);
}

} // namespace

void ai_path_manager::process_after_path_find(waypoints_t& list, const _vector& start) const
{
    (void)start;
    const u32 count = list.size();
    if (count == 0)
        return;
    patrol_settings pp;
    pp.point = list[0].path_point;
    pp.flags = ai_path_manager::live(list[0].path_point) ? list[0].flags : 0;
    pp.yaw = body ? forward_yaw(*body) : 0.0f;
    waypoints_t out;
    (void)out.reserve(count);
    if (const uobject* point = ai_path_manager::live(list[0].path_point))
        list[0].yaw = forward_yaw(*point);
    append(out, std::move(list[0]));
    for (u32 t = 1; t < count; ++t) {
        if (ai_path_manager::live(list[t].path_point))
            pp.take(list[t]);
        if (t < 2)
            continue;
        waypoint& prev = list[t - 1];
        if (out.size() != 0 && same_ground_place(out.back(), prev))
            merge_duplicate(out.back(), prev);
        else
            add_pnt(out, &prev, pp);
    }
    if (count >= 2) {
        waypoint& last = list[count - 1];
        if (out.size() != 0 && same_ground_place(out.back(), last))
            out.back().swap(last);
        else
            add_pnt(out, &last, pp);
    }
    face_waypoints(out);
    invert_waypoints(out);
    measure_distances(out);
    std::swap(list, out);
    out.clear(true);
}
