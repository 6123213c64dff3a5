// The locomotion driver's path kinds: each goal type finds its path (to an
// object, the enemy or a point, along a patrol chain, between covers, over
// the jump script, or the three alert searches over cover links) and
// leaves it in the path manager behind the stopping path. Re-finding keeps
// a moving NPC on course: the whole path, or only the ground stretch up to
// the next special waypoint.

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "core/math/urandom.h"
#include "core/memory/intrusive_ptr.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/patrol_point.h"
#include "objects/kinds/uobject_aipoint.h"

namespace {

using namespace movement_math;
using waypoint = ai_path_manager::waypoint;
using waypoints_t = ai_path_manager::waypoints_t;

// The searched cover the last stretch holds without a search task (ms).
constexpr u32 default_search_hold = 2000;
// The patrol walk keeps this many visited points without allocating.
constexpr u32 patrol_inline = 10;
// Draws of a walk-around step before the first link is taken.
constexpr u32 walk_draws = 10;
// The stopping distance's extra of a re-find (pi / 4).
constexpr float refind_extra = 0.7853982f;


const ucover::cover* cover_of(const uskeleton::variant_t<6>& v)
{
    return v.kind() == uskeleton::variant_cover ? v.cover().get() : nullptr;
}

// A cover is refused while its owner lives or its `next_lock` still lies ahead. Reaching the time
// is enough: with `next_lock` at 5000 the cover is refused at 4999 and accepted at 5000.
bool may_search(const ucover::cover& c)
{
    return !ai_path_manager::live(c.owner) && engine_now() >= c.next_lock;
}

// A null set contains nothing, so a brain without a forbid set rejects no cover through this test.
// A cover can belong to two groups and either one counts. The `no_group` marker is compared first
// so that it is not used as a bit index.
bool in_groups(const ucover::cover& c, const ground::graph::group_bits* set)
{
    return set && ((c.group0 != ucover::cover::no_group && set->test(c.group0)) ||
                   (c.group1 != ucover::cover::no_group && set->test(c.group1)));
}

} // namespace

// ---- the path start -------------------------------------------------------------------

bool ai_animation::prepare_to_find_path(_vector& start, ground::pos& start_node, int& from_cover)
{
    drop_stale_stopping_path();
    from_cover = 0;
    // The start is chosen in order: the end of the clipped waypoints, else the landing cover of
    // the jump script's last link, else the body. A landing sets `from_cover` in each of these
    // cases, even when the clipped waypoints then replace the start position.
    const ucover::cover* landing = jump_script.size() != 0 ? jump_script.back()->to.object().get() : nullptr;
    if (landing) {
        from_cover = 1;
        start = landing->position;
        // A cover-only route has to begin at the landing cover itself, so the clipped waypoints
        // are emptied and the later prepend has nothing to put before it. This branch returns
        // without the node check made at the end of the method.
        if (brain.only_cover_route()) {
            clipped_waypoints.clear();
            start_node = anchored_node();
            return true;
        }
    }
    // Callers put the clipped waypoints in front of whatever is found, so the new route has to
    // begin where they end; starting at the body would leave a jump back between the two parts.
    if (clipped_waypoints.size() != 0) {
        start = clipped_waypoints.back().pos;
        start_node = clipped_waypoints.back().node;
    } else if (!landing) {
        start = npc ? npc->xform.c : _vector{0, 0, 0, 1};
        start_node = anchored_node();
    } else {
        start_node = anchored_node();
    }
    return brain.graph() && brain.graph()->valid(start_node);
}

// ---- the kinds ------------------------------------------------------------------------

int ai_animation::do_find_path()
{
    ai_path_manager& pm = path_manager;
    int result = 0;
    switch (pm.goaltype_value) {
    case ai::goal_target:
    case ai::goal_enemy:
        result = find_path_to_object(pm.goaltype_value == ai::goal_enemy);
        break;
    case ai::goal_point: {
        const uobject* named = ai_path_manager::live(pm.target0.entity());
        result = do_find_path_to_pos(named ? named->name().c_str() : "unknown point", 0);
        break;
    }
    case ai::goal_patrol:
        // The kinds from here on empty the list first. The cover kinds add with
        // `append_waypoints`, so waypoints of an earlier goal would otherwise stay in the new
        // path. The target, enemy and point kinds hand over a finished route through
        // `set_waypoints` instead.
        pm.waypoints.clear();
        result = do_find_patrol_path();
        break;
    case ai::goal_cover:
        pm.waypoints.clear();
        result = do_find_cover_path();
        break;
    case ai::goal_cover_ex:
        pm.waypoints.clear();
        result = do_find_cover_ex_path();
        break;
    case ai::goal_search_lead:
        pm.waypoints.clear();
        result = do_find_alert_search_path_lead();
        break;
    case ai::goal_search_follow:
        pm.waypoints.clear();
        result = do_find_alert_search_path_follow();
        break;
    case ai::goal_walk_around:
        pm.waypoints.clear();
        result = do_find_alert_search_walkaround();
        break;
    default:
        break;
    }
    pm.prepend_waypoints(clipped_waypoints, 0);
    if (motor)
        motor->stop_sprinting();
    return result;
}

// Stores the goal's place in the path manager and then searches for it. An object without a ground
// node goes on with an invalid node and its position, while a dead target ends the call before the
// goal is touched.
int ai_animation::find_path_to_object(bool enemy)
{
    ai_path_manager& pm = path_manager;
    const uobject* t = ai_path_manager::live(pm.target0.entity());
    if (!t)
        return 0;
    _vector point;
    ground::pos node = ground::pos::invalid();
    if (!enemy) {
        point = t->xform.c;
        if (!t->ground_pos(node))
            node = ground::pos::invalid();
    } else {
        // The enemy's remembered place: its transform is its own update's
        // while this brain's update runs beside it.
        point = {brain.enemy_pos.x, brain.enemy_pos.y, brain.enemy_pos.z, 1};
        // Without a valid remembered node the search goes on only when the goal carries
        // `any_enemy_node`. Then the stored node is still used if the graph accepts it, and
        // otherwise the search has the position and an invalid node.
        if (brain.enemy_node_valid)
            node = brain.enemy_node;
        else if (!(pm.goalflags & ai_movement_goal::any_enemy_node))
            return 0;
        else if (!brain.graph() || !brain.graph()->valid(brain.enemy_node))
            node = ground::pos::invalid();
        else
            node = brain.enemy_node;
        // The tolerance is only ever raised here: with a default of 1.0, a goal of 0.5 becomes 1.0
        // and a goal of 2.0 stays. It is written back to the path manager, so it outlasts this
        // call.
        pm.goal_tolerance = std::max(pm.goal_tolerance, brain.default_mov_goal_tolerance());
    }
    brain.check_pathfind_goal(movementtype, t, point, node);
    // Position and node must be stored before the search starts, because the short
    // `do_find_path_to_pos` takes no place as an argument and reads the goal from the path
    // manager.
    pm.goalpos(point);
    pm.goalnode(node);
    return do_find_path_to_pos(t->name().c_str(), 0);
}

int ai_animation::do_find_path_to_pos(const char* name, int extra)
{
    ai_path_manager& pm = path_manager;
    return do_find_path_to_pos(nullptr, pm.goalpos_value, pm.goalnode_value, pm.target0.entity(), pm.goal_tolerance,
                               brain.only_cover_route(), name, extra);
}

int ai_animation::do_find_path_to_pos(waypoints_t* out, const _vector& to, ground::pos to_node,
                                      const gtl::weak_ptr<uobject>& target, float tolerance, int only_cover,
                                      const char* name, int extra)
{
    _vector start;
    ground::pos start_node;
    int from_cover = 0;
    if (!prepare_to_find_path(start, start_node, from_cover))
        return 0;
    return do_find_path_to_pos(out, start, start_node, to, to_node, target, tolerance, only_cover, from_cover, name,
                               extra);
}

int ai_animation::do_find_path_to_pos(waypoints_t* out, const _vector& from, const ground::pos& from_node,
                                      const _vector& to, const ground::pos& to_node,
                                      const gtl::weak_ptr<uobject>& target, float tolerance, int only_cover,
                                      int from_cover, const char* name, int extra)
{
    (void)target, (void)tolerance;
    // `process_goal` works on a copy, so the caller's node keeps its value whatever happens to the
    // goal node on the way to `build_route`.
    ground::pos goal_node = to_node;
    if (!process_goal(brain, to, goal_node, name))
        return 0;
    // With `out` given, the route goes to the caller and the path manager's waypoints are not set.
    // `cover_stretch` and `refind_ground_path` depend on this: they decide what to do with the
    // current path once the search has succeeded. With a null `out` the local list is used and
    // becomes the path.
    waypoints_t own;
    waypoints_t& route = out ? *out : own;
    if (!path_manager.build_route(route, from, from_node, to, goal_node, only_cover, from_cover, {}, extra))
        return 0;
    if (!out)
        path_manager.set_waypoints(route, 1, 1);
    return 1;
}

int ai_animation::after_find_path(const _vector& start, waypoints_t& route)
{
    const bool found = route.size() != 0;
    if (found) {
        // The stretches were joined in travel order. This step turns the list goal first and
        // measures its distances, so it has to come before the route is handed to the path
        // manager.
        path_manager.process_after_path_find(route, start);
        path_manager.set_waypoints(route, 1, 1);
    }
    // This also runs for an empty route, so the clipped waypoints still reach the path manager
    // when nothing was found and the result is 0.
    path_manager.prepend_waypoints(clipped_waypoints, 0);
    return found ? 1 : 0;
}

// ---- patrols ---------------------------------------------------------------------------

namespace {

// The patrol point's settings carried onto the last waypoint of its
// stretch. Points without patrol data have none of them; a patrol point
// with a wait makes the body stand there (ai_path_manager::begin_wait).
void mark_patrol_point(waypoint& w, uobject& point)
{
    w.flags |= waypoint::wp_patrol_point;
    // The bits are cleared before the wait is tested, so whether the body waits here depends on
    // this point alone and not on what the stretch's last waypoint carried before.
    w.flags &= u16(~(waypoint::wp_precise_hit | waypoint::wp_yaw | waypoint::wp_force_sprint |
                     waypoint::wp_disable_strafing | waypoint::wp_wait | waypoint::wp_approach_accel));
    // `process_after_path_find` recognises a patrol point by this reference and takes the flags
    // and the facing for the following waypoints from it, so it has to be set before the route is
    // processed.
    w.path_point = gtl::weak_ptr<uobject>(&point);
    if (const patrol_point* patrol = point.dcast_patrol_point(); patrol && patrol->waits())
        w.flags |= waypoint::wp_wait;
}

} // namespace

// Walks the chain point by point, each stretch starting where the last one ended, and returns how
// many points were reached. A dead link, a repeated point or a failed stretch ends the walk but
// keeps the stretches before it. A chain A, B, C, A gives three stretches and returns 3, because
// the second A has been seen.
int ai_animation::do_find_patrol_path()
{
    _vector start;
    ground::pos node;
    int from_cover = 0;
    if (!prepare_to_find_path(start, node, from_cover))
        return 0;
    const _vector first = start;
    ai_path_manager& pm = path_manager;
    waypoints_t route;
    u_vector<const uobject*> visited;
    (void)visited.reserve(patrol_inline);
    gtl::weak_ptr<uobject> reached;
    gtl::weak_ptr<uobject> p = pm.target0.entity();
    int count = 0;
    while (uobject* point = const_cast<uobject*>(ai_path_manager::live(p))) {
        bool seen = false;
        for (const uobject* each : visited)
            seen = seen || each == point;
        // A point that cannot be recorded ends the walk too, since a closed chain is stopped only
        // by finding its points in `visited`.
        if (seen || !visited.push_back(point))
            break;
        ground::pos at = ground::pos::invalid();
        (void)point->ground_pos(at);
        if (!process_goal(brain, point->xform.c, at, point->name().c_str()))
            break;
        const u32 before = route.size();
        // A stretch that added no waypoint counts as a failure. Otherwise `route.back()` would be
        // the previous point's waypoint, whose patrol settings the marking would overwrite, or
        // would not exist at all on an empty route.
        if (!pm.build_node_route(route, start, node, at, 0, {}, 0) || route.size() == before)
            break;
        mark_patrol_point(route.back(), *point);
        start = route.back().pos;
        node = route.back().node;
        reached = p;
        ++count;
        uobject_aipoint* aipoint = point->dcast_uobject_aipoint();
        if (!aipoint)
            break;
        p = aipoint->select_next();
    }
    if (route.size() != 0) {
        // The chain is processed once as a whole, so patrol settings carry over from one stretch
        // to the next and the distances run through to the last point. `first` is passed because
        // `start` has moved along with the walk.
        pm.process_after_path_find(route, first);
        pm.set_waypoints(route, 1, 1);
    }
    // The final facing comes from the last point reached. `p` may already name the next point,
    // which could be the one that ended the walk.
    if (const uobject* last = ai_path_manager::live(reached)) {
        pm.goaldir_target.reset();
        pm.goaldir_value = normalised(last->xform.k);
    }
    return count;
}

// ---- covers ----------------------------------------------------------------------------

int ai_animation::cover_stretch(waypoints_t& out, const _vector& from, const ground::pos& from_node, const _vector& to,
                                ground::pos to_node, int only_cover, int from_cover, const char* name)
{
    // A stretch whose ends meet adds nothing and is no failure.
    if (squared_distance(from, to) < 1e-4f)
        return 1;
    return do_find_path_to_pos(&out, from, from_node, to, to_node, {}, path_manager.goal_tolerance, only_cover,
                               from_cover, name, 0);
}

int ai_animation::do_find_cover_path()
{
    ai_path_manager& pm = path_manager;
    const ucover::cover* leave = cover_of(pm.target0);
    const ucover::cover* reach = cover_of(pm.target1);
    if (!leave || !reach)
        return 0;
    // A cover-only route runs from the one cover to the other and does not depend on where the
    // body stands, so the path start is not prepared in this branch.
    if (brain.only_cover_route()) {
        waypoints_t route;
        if (!cover_stretch(route, leave->position, leave->node(), reach->position, reach->node(), 1, 0,
                           "cover"))
            return 0;
        pm.append_waypoints(route, 0);
        return 1;
    }
    _vector start;
    ground::pos node;
    int from_cover = 0;
    if (!prepare_to_find_path(start, node, from_cover))
        return 0;
    // The path has three parts: from the start to the first cover, between the covers with
    // `only_cover` set, and from the second cover to the goal position. All three are found before
    // any is appended, so a failure in the last one leaves no partial path behind.
    waypoints_t stretches[3];
    if (!cover_stretch(stretches[0], start, node, leave->position, leave->node(), 0, from_cover, "cover") ||
        !cover_stretch(stretches[1], leave->position, leave->node(), reach->position, reach->node(), 1, 0,
                       "cover") ||
        !cover_stretch(stretches[2], reach->position, reach->node(), pm.goalpos_value, pm.goalnode_value, 0, 0,
                       "goal point"))
        return 0;
    for (waypoints_t& each : stretches)
        pm.append_waypoints(each, 1);
    // Three successful stretches can still be empty, since a stretch whose ends meet succeeds
    // without waypoints. The check keeps index 0 valid for the goal flag; the list is goal first,
    // so index 0 is the goal.
    if (pm.waypoints.size() == 0)
        return 0;
    pm.waypoints[0].flags |= waypoint::wp_goal;
    return 1;
}

// The way between the covers lies in the jump script, so the path itself is a single jump waypoint
// at the end. A successful `create_jump_script` must leave at least one link, because
// `jump_script.back()` is read when the reached cover has no valid node.
int ai_animation::do_find_cover_ex_path()
{
    ai_path_manager& pm = path_manager;
    const ucover::cover* leave = cover_of(pm.target0);
    const ucover::cover* reach = cover_of(pm.target1);
    if (!leave || !reach || !create_jump_script(leave, reach))
        return 0;
    waypoints_t list;
    if (!list.resize(1))
        return 0;
    waypoint& w = list[0];
    const ground::holder* graph = brain.graph();
    const ground::pos at = reach->node();
    if (graph && graph->valid(at)) {
        w.node = at;
        w.pos = graph->position(at);
    } else if (const ucover::cover* from = jump_script.back()->from.object().get()) {
        w.node = from->node();
        w.pos = from->position;
    }
    // Only the cell is discarded, after either branch has filled the node. `x`, `y` and the
    // position stay and go with it into `validate_vertex_position`.
    w.node.cell = ground::pos::invalid_cell;
    if (graph)
        (void)ai_path_manager::validate_vertex_position(*graph, w.node, w.pos);
    w.movementtype = ai::movement_jump;
    if (npc)
        (void)pm.apply_cover(pm.target1.cover(), w, *npc);
    pm.append_waypoints(list, 0);
    return 1;
}

// ---- alert searches --------------------------------------------------------------------

namespace {

// The search lock of a stretch's last waypoint: the last cover of the
// search is held for the search task's timeout (2000 ms without one).
void hold_searched(waypoint& w, const gtl::weak_ptr<ucover::cover>& c, const uobject* body, bool last,
                   const alert_search* task)
{
    // Only the last cover gets a hold time, and the ones on the way are locked with a delay of 0.
    // A search over three covers without a task thus uses 0, 0 and 2000 ms.
    const u32 delay = !last ? 0 : task ? task->get_timeout() : default_search_hold;
    (void)w.search_lock.lock(c, gtl::weak_ptr<uobject>(const_cast<uobject*>(body)),
                             ucover::cover_locker::clamp_delay(delay), true);
}

} // namespace

// Adds the way to one cover and moves `start` and `node` to its last waypoint, so the next stretch
// joins without a gap. On failure both keep their values, and the caller can stop with the route
// found so far.
int ai_animation::search_stretch(waypoints_t& route, _vector& start, ground::pos& node, const ucover::cover& c)
{
    ground::pos at = c.node();
    if (!process_goal(brain, c.position, at, "alert search"))
        return 0;
    const u32 before = route.size();
    if (!path_manager.build_node_route(route, start, node, at, 0, {}, 0) || route.size() == before)
        return 0;
    start = route.back().pos;
    node = route.back().node;
    return 1;
}

int ai_animation::do_find_alert_search_path_lead()
{
    ai_path_manager& pm = path_manager;
    const bool reversed = (pm.goalflags & ai_movement_goal::lead_reversed) != 0;
    // `s` is where the link search begins and the one cover visited when the other end or the
    // graph is missing. The reversed flag swaps the two targets, and it also turns off the search
    // locks further down.
    const gtl::weak_ptr<ucover::cover> s = reversed ? pm.target0.cover() : pm.target1.cover();
    const gtl::weak_ptr<ucover::cover> e = reversed ? pm.target1.cover() : pm.target0.cover();
    const alert_search* task = brain.search_task();
    _vector start;
    ground::pos node;
    int from_cover = 0;
    if (!prepare_to_find_path(start, node, from_cover))
        return 0;
    const _vector first = start;
    u_vector<const ucover::cover*> visit;
    const ground::holder* graph = brain.graph();
    if (e.get() && s.get() && graph) {
        u_vector<const ucover::link*> links;
        // Each link contributes the cover it starts from, so links from A to B and from B to C
        // give A and B, but not C. If no link path is found, the visit list stays empty and the
        // result is 0.
        if (graph->find_coverlink_path(s.get()->position, s, e, &links, npc, brain.allow_cover_group_set(),
                                       brain.forbid_cover_group_set(), {}, 0, 4, {}))
            for (const ucover::link* l : links)
                if (const ucover::cover* c = l->from.object_nolink().get())
                    (void)visit.push_back(c);
    } else if (s.get()) {
        (void)visit.push_back(s.get());
    }
    waypoints_t route;
    for (u32 i = 0; i < visit.size(); ++i) {
        const ucover::cover& c = *visit[i];
        const bool last = i + 1 == visit.size();
        const u32 n = route.size();
        // Breaking off keeps the covers already reached as a shorter search. The result is 0 only
        // when the route is still empty, for example because the first cover is owned or locked.
        if (!may_search(c) || !search_stretch(route, start, node, c))
            break;
        if (!reversed)
            hold_searched(route.back(), gtl::weak_ptr<ucover::cover>(const_cast<ucover::cover*>(&c)), npc, last,
                          task);
        // Marks waypoints of the last stretch only. `n` is the route's size before that stretch:
        // with 4 before and 8 after, 5 to 7 are marked; with 0 before and 5 after, 2 to 4 are.
        if (last && (pm.goalflags & ai_movement_goal::lead_marked))
            for (u32 k = std::max(n, 1u) + 1; k < route.size(); ++k)
                route[k].flags |= waypoint::wp_search_lead;
    }
    return after_find_path(first, route);
}

int ai_animation::do_find_alert_search_path_follow()
{
    // The members' places beside the lead come from the search task: without
    // one there is nothing to follow.
    const alert_search* task = brain.search_task();
    waypoints_t route;
    if (!task)
        return after_find_path({}, route);
    _vector start;
    ground::pos node;
    int from_cover = 0;
    if (!prepare_to_find_path(start, node, from_cover))
        return 0;
    const _vector first = start;
    uobject* lead = const_cast<uobject*>(ai_path_manager::live(path_manager.target0.entity()));
    base_brain_unit* lead_brain = lead ? lead->base_brains() : nullptr;
    // The lead's owner lock keeps its path from changing while it is read
    // (its own update, which may run on another thread, holds the same
    // word); re-entrant, so a lead this thread already holds goes on.
    if (lead_brain) {
        const gtl::intrusive_base::owner_lock hold(*lead);
        const waypoints_t& path = lead_brain->animation.path_manager.waypoints;
        follow_lead(route, start, node, *lead, path, *task);
    }
    // The lead's lock ended with the block above, so this work on the member's own route does not
    // hold it. Without a living lead that has a brain, the route is empty here and the result is
    // 0.
    return after_find_path(first, route);
}

// Follows the lead's path from its body to its goal, shifting each place by the member's role
// offset. The path is goal first, so it is read from the back: with four waypoints the bases are
// the lead's position, then `path[2]`, `path[1]` and `path[0]`.
void ai_animation::follow_lead(waypoints_t& route, _vector& start, ground::pos& node, const uobject& lead,
                               const waypoints_t& path, const alert_search& task)
{
    const u32 n = path.size();
    for (u32 k = 0; k < n; ++k) {
        const _vector base = k == 0 ? lead.xform.c : path[n - 1 - k].pos;
        _vector dir;
        // Each direction points along the lead's travel. With four waypoints, `k` = 1 looks from
        // `path[2]` to `path[1]`. The goal has nothing after it and reuses the direction of the
        // last stretch; a single waypoint has no `path[1]`, so that case is tested first and looks
        // from the lead.
        if (n == 1)
            dir = difference(path[0].pos, lead.xform.c);
        else if (k + 1 == n)
            dir = difference(path[0].pos, path[1].pos);
        else if (k == 0)
            dir = difference(path[n - 1].pos, lead.xform.c);
        else
            dir = difference(path[n - 2 - k].pos, path[n - 1 - k].pos);
        const _vector offset = task.squad_get_role_offset(normalised(dir), 1, 15);
        _vector point = {base.x + offset.x, base.y + offset.y, base.z + offset.z, 1};
        ground::pos at = ground::pos::invalid();
        // When the shifted place cannot serve as a goal, the member goes to the lead's own place
        // instead, starting again from an invalid node. If that fails too, the stretches already
        // found are kept.
        if (!process_goal(brain, point, at, "alert search follow")) {
            point = base;
            at = ground::pos::invalid();
            if (!process_goal(brain, point, at, "alert search follow"))
                return;
        }
        const u32 before = route.size();
        if (!path_manager.build_node_route(route, start, node, at, 0, {}, 0) || route.size() == before)
            return;
        start = route.back().pos;
        node = route.back().node;
    }
}

const ucover::cover* ai_animation::walk_step(const ucover::cover& newest, u_vector<const ucover::cover*>& walked,
                                             bool& exhausted) const
{
    ucover::manager& covers = *ucover_manager;
    // The count runs on from this first link while `from` is still the same cover, so a cover's
    // links must lie side by side in the table. The caller therefore validates the links before
    // the first step.
    ucover::link* begin = covers.find_link(newest);
    u32 count = 0;
    for (ucover::link* l = begin; l != covers.links.end() && l->from.object().get() == &newest; ++l)
        ++count;
    if (count == 0)
        return nullptr;
    const auto visited = [&](const ucover::cover* c) {
        for (const ucover::cover* each : walked)
            if (each == c)
                return true;
        return false;
    };
    exhausted = false;
    ucover::link* chosen = nullptr;
    u32 draw = 0;
    for (; draw < walk_draws; ++draw) {
        // Draws are independent, so one link can come up several times and an unvisited neighbour
        // can be missed. A cover with a single link uses up no random number.
        ucover::link* l = begin + (count >= 2 ? urandom::game.draw() % count : 0);
        if (!visited(l->to.object().get())) {
            chosen = l;
            break;
        }
    }
    if (!chosen) {
        chosen = begin;
        exhausted = true;
    }
    const ucover::cover* to = chosen->to.object().get();
    const ground::graph::group_bits* allowed = brain.allow_cover_group_set();
    // An allow set without any bit counts as no restriction; otherwise it would reject every
    // cover.
    const bool rejected = !to || (allowed && allowed->count() != 0 && !in_groups(*to, allowed)) ||
                          in_groups(*to, brain.forbid_cover_group_set()) || !may_search(*to);
    if (rejected) {
        // `draw` is an index, so a find on the tenth draw (index 9) that is then rejected also
        // counts as exhausted, while one at index 3 does not.
        exhausted = exhausted || draw + 1 >= walk_draws;
        return begin->to.object().get();
    }
    return to;
}

int ai_animation::do_find_alert_search_walkaround()
{
    ai_path_manager& pm = path_manager;
    // A target of another kind gives 0, hence a radius of 0, and no step is taken.
    const float v = pm.target1.kind() == uskeleton::variant_fp32 ? pm.target1.fp32() : 0.0f;
    const walk_around walk = walk_around_of(v);
    _vector start;
    ground::pos node;
    int from_cover = 0;
    if (!prepare_to_find_path(start, node, from_cover))
        return 0;
    const _vector first = start;
    const alert_search* task = brain.search_task();
    const ucover::cover* origin = cover_of(pm.target0);
    u_vector<const ucover::cover*> walked;
    if (origin)
        (void)walked.push_back(origin);
    ucover_manager->validate_links();
    const float r2 = walk.radius * walk.radius;
    for (u32 step = 0; origin && r2 > 0 && step < walk.steps; ++step) {
        const ucover::cover* newest = walked.back();
        // The cover that reaches the radius is already in the list and stays as the last one
        // searched; the test only prevents a further step from it.
        if (squared_distance(newest->position, origin->position) >= r2)
            break;
        bool exhausted = false;
        const ucover::cover* next = walk_step(*newest, walked, exhausted);
        // Running out of draws matters only at the origin, where it means no neighbour was found
        // to begin with. Clearing the list leaves the route empty, so the search returns 0.
        if (!next || (exhausted && walked.size() == 1)) {
            walked.clear();
            break;
        }
        if (!walked.push_back(next))
            break;
    }
    waypoints_t route;
    // Index 0 is the origin, where the walk began, so the searched covers start at 1.
    for (u32 i = 1; i < walked.size(); ++i) {
        const ucover::cover& c = *walked[i];
        if (!search_stretch(route, start, node, c))
            break;
        hold_searched(route.back(), gtl::weak_ptr<ucover::cover>(const_cast<ucover::cover*>(&c)), npc,
                      i + 1 == walked.size(), task);
    }
    return after_find_path(first, route);
}

// One number carries both settings: the hundreds are the radius and the rest is the step count.
// 1205 gives radius 12 and 5 steps, while 50 gives radius 0 and so no walk. A negative rest
// becomes 0 steps.
ai_animation::walk_around ai_animation::walk_around_of(float value)
{
    walk_around w;
    const float radius = std::trunc(value / 100.0f);
    w.radius = radius;
    w.steps = u32(std::max(0.0f, std::trunc(value - 100.0f * radius)));
    return w;
}

// ---- re-finding --------------------------------------------------------------------------

int ai_animation::refind_path_to_goal(int notify)
{
    // Sprinting and the neighborhood are read before the search, because `do_find_path` stops the
    // sprint. Both are put back only after a path was found.
    const int sprinting = motor ? motor->sprinting() : 0;
    const float neighborhood = path_manager.goal_neighborhood;
    (void)save_stopping_path(refind_extra);
    const int found = find_path(notify);
    if (found) {
        path_manager.goal_neighborhood = neighborhood;
        if (sprinting && motor)
            motor->force_sprinting();
        return found;
    }
    ignore_stopping_path();
    brain.on_pathfind_failed();
    return 0;
}

int ai_animation::refind_ground_path(int with_groups)
{
    ai_path_manager& pm = path_manager;
    const u32 n = pm.waypoints.size();
    // The list is goal first, so `back()` is the waypoint the body is heading for. When that is
    // already a stop there is no ground stretch to renew, and nothing has been saved yet.
    if (n == 0 || (pm.waypoints.back().flags & waypoint::wp_stop))
        return 0;
    const int sprinting = motor ? motor->sprinting() : 0;
    (void)save_stopping_path(refind_extra);
    u32 rejoin = 0;
    // Searches from the next waypoint towards the goal for the first one that must be kept: a
    // goal, a stop, a patrol point, or the take-off before a waypoint not reached along the
    // ground. With six waypoints and a jump landing at 2, `rejoin` is 3. Without a match it stays
    // 0, the goal.
    for (u32 i = n; i-- > 0;) {
        const waypoint& w = pm.waypoints[i];
        if ((w.flags & (waypoint::wp_goal | waypoint::wp_stop)) || ai_path_manager::live(w.path_point) ||
            (i >= 1 && pm.waypoints[i - 1].movementtype != ai::movement_ground)) {
            rejoin = i;
            break;
        }
    }
    _vector start;
    ground::pos node;
    int from_cover = 0;
    waypoints_t route;
    const waypoint& target = pm.waypoints[rejoin];
    // The route goes into a local list, so the current waypoints are still there if both attempts
    // fail. The second attempt runs only when the caller asks for groups, and differs in its
    // `extra` of 1.
    const bool found =
        prepare_to_find_path(start, node, from_cover) &&
        (do_find_path_to_pos(&route, start, node, target.pos, target.node, {}, pm.goal_tolerance, 0, from_cover,
                             "refind path", 0) ||
         (with_groups && do_find_path_to_pos(&route, start, node, target.pos, target.node, {}, pm.goal_tolerance, 0,
                                             from_cover, "refind path w/ groups", 1)));
    if (!found) {
        ignore_stopping_path();
        return 0;
    }
    // Drops the stretch being replaced until the rejoin point is the next waypoint: with six
    // waypoints and `rejoin` at 3, numbers 5 and 4 go.
    while (pm.waypoints.size() > rejoin + 1)
        pm.advance(0);
    waypoint& next = pm.waypoints.back();
    // The new stretch arrives at the rejoin point along the ground. If that point was itself a
    // jump's landing, its cover lock and link belong to a jump that no longer takes place, so they
    // are released.
    if (next.movementtype == ai::movement_jump) {
        next.cover_lock.unlock(next.cover_lock.reuse_delay);
        next.link_idx = waypoint::no_link;
        next.movementtype = ai::movement_ground;
    }
    // The rejoin point ends the new stretch: it stays as the route's.
    pm.prepend_waypoints(route, 1);
    // The clipped waypoints come second because each prepend goes in front of the one before; the
    // body walks them first and then the new stretch.
    pm.prepend_waypoints(clipped_waypoints, 0);
    if (sprinting && motor)
        motor->force_sprinting();
    if (motor)
        motor->on_refind_ground_path();
    return 1;
}
