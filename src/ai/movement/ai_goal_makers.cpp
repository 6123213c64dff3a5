// The goal makers of the locomotion driver: each finds a destination on
// the navigation mesh (at random, away from a point, along a vector, in a
// sector, holding aloof of a center, wandering) and sets it as a point
// goal. Random draws come from the shared game generator urandom::game.

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "objects/base/base_npc.h"

namespace {

using namespace movement_math;

// A goal maker's points keep within 1 m of the height they start from.
constexpr float max_height_change = 1.0f;
// A held-aloof point is at least 2 m from the body (squared, across).
constexpr float aloof_clearance_sq = 4.0f;

// A draw advances the shared generator, so adding, dropping or reordering calls changes the values
// that later draws get.
float rand_unit()
{
    return urandom::game.unit();
}

// Where `object` stands on the navigation map: the brain's own body asks
// its ground; any other object is taken as the brain's view placed it, as
// its body may be moving on another thread now.
ground::pos ground_of(const base_brain_unit& brain, const uobject* self, const uobject* object)
{
    ground::pos node = ground::pos::invalid();
    if (!object)
        return node;
    // An object that the view does not hold, or that has no brain there, gives an invalid node.
    if (object != self) {
        const sighted_object* seen = brain.view().find(object);
        return seen && seen->has_brain ? seen->ground : node;
    }
    // On failure the node is set back to invalid, whatever ground_pos may have left in it.
    if (!object->ground_pos(node))
        node = ground::pos::invalid();
    return node;
}

float across_sq(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Yaw is measured from +z toward +x: yaw 0 gives (0, 0, 1) and yaw pi/2 gives (1, 0, 0).
_vector direction_of_yaw(float yaw)
{
    return {std::sin(yaw), 0, std::cos(yaw), 0};
}

// A point goal at `point`, silent, as every goal maker sets it.
int set_point_goal(ai_animation& driver, const _vector& point, const ground::pos& node, uobject* target)
{
    ai_movement_goal g;
    g.type = ai::goal_point;
    g.pos = point;
    g.node = node;
    if (target)
        g.target0.assign(gtl::weak_ptr<uobject>(target));
    // With `silent`, goal() runs find_path with notify 0. A failure still comes back as 0 and
    // still reaches the brain's on_pathfind_failed.
    return driver.goal(g, ai_movement_goal::silent);
}

} // namespace

// Makes sure that a goal point has a node on the mesh. A node that is already valid is kept as it
// is, and `point` is then not looked at.
int process_goal(base_brain_unit& brain, const _vector& point, ground::pos& node, const char* text)
{
    (void)text;
    const ground::holder* graph = brain.graph();
    if (graph && graph->valid(node))
        return 1;
    const uobject* body = brain.owner();
    nav::iShape* shape = body ? body->pathfind_shape() : nullptr;
    if (!shape) {
        rlog("!Object is not on AI map or AI map is invalid [%s]", body ? body->name().c_str() : "");
        return 0;
    }
    route_filter filter;
    const nav::agent_filter avoid = brain.animation.path_manager.avoid_cb(0, filter);
    nav::iCollisionContext* cc = brain.pathfind_cc();
    if (graph && graph->position(node, point, brain.valid_y_offset(), cc, shape, brain.max_multiplier(), avoid, -1.0f)) {
        // A position on the mesh may still be obstructed for the pathfind shape, so it is swapped
        // for an unobstructed one, and the result is tested again because that search can come
        // back empty.
        if (!node.valid() || !graph->position_unobstructed(node, cc, shape, avoid))
            node = graph->unobstructed_position(node, cc, shape, avoid);
        if (node.valid())
            return 1;
    }
    // A brain restricted to cover routes gets 1 even when no mesh position was found, so a result
    // of 1 does not prove that `node` is valid.
    return brain.only_cover_route() ? 1 : 0;
}

// ---- random and away goals ----------------------------------------------------------

int ai_animation::random_goal(float dist, const uobject* from, uobject* target)
{
    return random_goal(dist, ground_of(brain, npc, from), target);
}

int ai_animation::random_goal(float dist, ground::pos from, uobject* target)
{
    _vector start;
    ground::pos start_node;
    int from_cover = 0;
    if (!prepare_to_find_path(start, start_node, from_cover))
        return 0;
    // If the brain cannot get from its start to `from`, the route is built away from the start
    // itself instead.
    if (!brain.accessible(start_node, from, 0, 0, 1, {}))
        from = start_node;
    return away_goal(start, start_node, dist, from, target);
}

int ai_animation::away_goal(const _vector& from, ground::pos from_node, float dist, const ground::pos& away_from,
                            uobject* target)
{
    const ground::holder* graph = brain.graph();
    // The route is laid over the mesh, so a brain restricted to cover routes is refused here.
    if (brain.only_cover_route() || !graph || !npc)
        return 0;
    // `from_node` is a copy, so a node looked up here is not handed back to the caller.
    if (!from_node.valid()) {
        route_filter filter;
        const nav::agent_filter avoid = path_manager.avoid_cb(0, filter);
        nav::iCollisionContext* cc = brain.pathfind_cc();
        if (!graph->position(from_node, from, brain.valid_y_offset(), cc, npc->pathfind_shape(), brain.max_multiplier(),
                             avoid, -1.0f))
            return 0;
        from_node = graph->unobstructed_position(from_node, cc, npc->pathfind_shape(), avoid);
        if (!from_node.valid())
            return 0;
    }
    ai_path_manager::waypoints_t route;
    // The running goal has not been touched yet: it is dropped in point_goal, so a failed search
    // leaves the body on its old path.
    if (!path_manager.build_away_route(route, from, from_node, away_from, dist))
        return 0;
    return point_goal(route, target);
}

int ai_animation::point_goal(ai_path_manager::waypoints_t& waypoints, uobject* target)
{
    // Installs a finished route without going through find_path. The old path must be ended first,
    // because clear_path invalidates the path manager and would wipe the goal type, waypoints and
    // target if they were set before it.
    on_new_goal();
    clear_path(1);
    path_manager.goaltype(ai::goal_point);
    path_manager.set_waypoints(waypoints, 1, 1);
    path_manager.goal_tolerance = brain.default_mov_goal_tolerance();
    path_manager.prepend_waypoints(clipped_waypoints, 0);
    if (target)
        path_manager.target0.assign(gtl::weak_ptr<uobject>(target));
    return 1;
}

// ---- vector and sector goals --------------------------------------------------------

int ai_animation::find_vector_goal(const _vector& from, _vector& out, ground::pos& node, const _vector& dir,
                                   float dist, float min_dist, int allow_short) const
{
    const ground::holder* graph = brain.graph();
    nav::iShape* shape = npc ? npc->pathfind_shape() : nullptr;
    if (!graph || !shape)
        return 0;
    nav::iCollisionContext* cc = brain.pathfind_direction_cc();
    // The test walks from the body's own node, while the target point and the height limits are
    // measured from `from`, which can be another place, such as the enemy's in hold_aloof_goal.
    const ground::pos start = anchored_node();
    if (!graph->valid(start))
        return 0;
    // The test's return value is ignored: a walk that stops short still counts if it ends on a
    // valid node within 1 m of the starting height.
    auto reach = [&](float length) {
        const _vector to = {from.x + dir.x * length, from.y + dir.y * length, from.z + dir.z * length, 1};
        (void)graph->try_check_direction(start, to, node, cc, shape, nullptr, 1, {});
        return graph->valid(node) && std::fabs(graph->position(node).y - from.y) <= max_height_change;
    };
    // The second try is a shorter one, half a metre past the minimum. With dist 8 and min_dist 3
    // the lengths tried are 8 and then 3.5.
    if (!reach(dist) && !reach(0.5f + min_dist))
        return 0;
    route_filter filter;
    // Clearing obstructions may move the node, so validity and height are tested once more on the
    // final position.
    node = graph->unobstructed_position(node, cc, shape, path_manager.avoid_cb(0, filter));
    if (!graph->valid(node))
        return 0;
    out = graph->position(node);
    if (std::fabs(out.y - from.y) > max_height_change)
        return 0;
    // A walk cut short can end too near. Unless `allow_short` is set, min_dist 3 demands a squared
    // distance of at least 10, about 3.16 m.
    return allow_short || squared_distance(out, from) >= min_dist * min_dist + 1;
}

int ai_animation::vector_goal(const _vector& from, const _vector& dir, float dist, float min_dist, uobject* target,
                              int allow_short)
{
    _vector point;
    ground::pos node;
    if (!find_vector_goal(from, point, node, dir, dist, min_dist, allow_short))
        return 0;
    return set_point_goal(*this, point, node, target);
}

int ai_animation::find_sector_goal(const _vector& center, _vector& out, ground::pos& node, float min_dist,
                                   float max_dist, _vector& dir, float sector)
{
    const ground::holder* graph = brain.graph();
    // An empty sector or range has no point (and nothing is drawn).
    if (!graph || !graph->mesh || !(sector > 0) || !(min_dist <= max_dist))
        return 0;
    // Both tries draw a new distance and a new yaw, so the second is not a repeat of the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const float distance = min_dist + rand_unit() * (max_dist - min_dist);
        const float base = yaw_of(dir.x, dir.z);
        // The yaw is spread evenly over the sector centered on `dir`. With a sector of pi/2 and a
        // draw of 0.25 it is base - pi/4 + pi/8, which is base - pi/8.
        const float yaw = ai_motor::quantized_wrap(base - sector / 2 + rand_unit() * sector);
        if (find_vector_goal(center, out, node, direction_of_yaw(yaw), distance, min_dist, 0))
            return 1;
    }
    return 0;
}

int ai_animation::find_sector_goal(_vector& out, ground::pos& node, float min_dist, float max_dist, _vector& dir,
                                   float sector)
{
    // Without a body the center falls back to the world origin, but find_vector_goal then has no
    // shape and refuses, so no goal is set there.
    const _vector center = npc ? npc->xform.c : _vector{0, 0, 0, 1};
    return find_sector_goal(center, out, node, min_dist, max_dist, dir, sector);
}

int ai_animation::sector_goal(const _vector& center, ground::pos center_node, float min_dist, float max_dist,
                              _vector& dir, float sector, uobject* target, int random_fallback)
{
    _vector point;
    ground::pos node;
    if (find_sector_goal(center, point, node, min_dist, max_dist, dir, sector))
        return set_point_goal(*this, point, node, target);
    // This draw is made before the tests below, so a failed search uses it up whether or not the
    // fallback runs.
    const float r = rand_unit();
    // The negated comparisons also turn away NaN, which `sector <= 0` would let through.
    if (!random_fallback || !(sector > 0) || !(min_dist <= max_dist))
        return 0;
    // The fallback ignores the sector and drops `target`: it asks for a random goal away from
    // `center_node`, at a distance drawn from the same range.
    return random_goal(min_dist + r * (max_dist - min_dist), center_node, nullptr);
}

int ai_animation::sector_goal(float min_dist, float max_dist, _vector& dir, float sector, uobject* target,
                              int random_fallback)
{
    const ground::pos node = anchored_node();
    const _vector center = npc ? npc->xform.c : _vector{0, 0, 0, 1};
    return sector_goal(center, node, min_dist, max_dist, dir, sector, target, random_fallback);
}

// ---- holding aloof and wandering ------------------------------------------------------

int ai_animation::hold_aloof_goal(const _vector& center, ground::pos center_node, float min_dist, float max_dist,
                                  float sector, uobject* target)
{
    if (!npc || !(min_dist <= max_dist))
        return 0;
    const _vector body = npc->xform.c;
    _vector away = difference(body, center);
    // sector_goal may already set a goal, possibly by its random fallback, so the point has to be
    // judged afterwards from the path manager. If nothing was found, the second search below is
    // not tried.
    if (!sector_goal(center, center_node, min_dist, max_dist, away, sector, target, 1))
        return 0;
    const _vector goal_point = path_manager.goalpos_value;
    const _vector out_of_center = difference(goal_point, center);
    // The goal stands if it is 2 m or more from the body and not beyond the center. With the
    // center at the origin and the body at x = 5, (4, 0, 3) passes with 10 squared and a dot
    // product of 20, while (-4, 0, 3) gives -20 and is searched again.
    if (across_sq(goal_point, body) >= aloof_clearance_sq &&
        out_of_center.x * away.x + out_of_center.y * away.y + out_of_center.z * away.z >= 0)
        return 1;
    const uobject* foe = brain.enemy.get();
    // A null target is taken to mean the enemy, whose remembered place is used; another target's
    // place is asked of the brain's view.
    const bool about_enemy = !target || target == foe;
    const _vec3<float> seen = about_enemy ? brain.enemy_pos : brain.view().place_of(*target);
    const _vector base = {seen.x, seen.y, seen.z, 1};
    // Side 0 draws from the half circle facing away from the center and side 1 from the opposite
    // half, with three tries for either.
    for (int side = 0; side < 2; ++side) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const float distance = min_dist + rand_unit() * (max_dist - min_dist);
            const float yaw = ai_motor::quantized_wrap(yaw_of(away.x, away.z) + rand_unit() * pi - pi / 2);
            // The goal set by sector_goal above is cleared before the new search, so a final 0
            // means that it is gone too.
            clear_goal(0, 0);
            _vector point;
            ground::pos node;
            if (find_vector_goal(base, point, node, direction_of_yaw(yaw), distance, min_dist, 0) &&
                across_sq(point, body) >= aloof_clearance_sq)
                return set_point_goal(*this, point, node, target);
        }
        away = {-away.x, -away.y, -away.z, 0};
    }
    return 0;
}

int ai_animation::wander_goal(const uobject* around, float min_dist, float max_dist)
{
    const ground::pos here = anchored_node();
    if (!brain.graph() || !brain.graph()->valid(here))
        return 0;
    // With no object given, the body wanders around its own place.
    if (!around)
        around = npc;
    const float distance = min_dist + rand_unit() * (max_dist - min_dist);
    return random_goal(distance, ground_of(brain, npc, around), nullptr);
}
