// The route builders of the path manager: the agent filter of a query,
// the costs of its off-mesh connections (the cover manager's pe links),
// routes over the mesh, between two covers and away from a danger, and the
// arrival marking of a route's last stretch.

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/movement/movement_math.h"
#include "ai/movement/route_costs.h"
#include "objects/base/base_npc.h"

namespace {

using waypoint = ai_path_manager::waypoint;
using namespace movement_math;

// The last 10 m of a route are its arrival.
constexpr float arrival_stretch = 10.0f;

// An empty allowed set restricts nothing. Otherwise one allowed group of the two is enough, while
// one forbidden group is enough to refuse. With groups 3 and 5, allowed {3} and forbidden {5}, the
// cover passes the first test and is refused by the second.
bool group_refused(const ucover::cover& cover, const uai::brain_unit::group_bits& allowed,
                   const uai::brain_unit::group_bits& forbidden)
{
    const u8 groups[2] = {cover.group0, cover.group1};
    if (allowed.count() != 0 && !allowed.test(groups[0]) && !allowed.test(groups[1]))
        return true;
    return forbidden.test(groups[0]) || forbidden.test(groups[1]);
}

// Another than `body` holds the cover, or it is closed until its relock
// time.
bool held(const ucover::cover& cover, const uobject* body, u32 now)
{
    const ucover::cover::lock_view lock = cover.lock_state();
    // A living holder decides alone: the body's own cover is not held against it, even when the
    // relock time lies ahead. With no holder or a dead one the relock time decides, and the cover
    // is free from that very millisecond on.
    if (lock.holder && lock.holder->is_alive())
        return lock.holder != body;
    return now < lock.next_lock;
}

bool same_node(const ground::pos& a, const ground::pos& b)
{
    // Two invalid nodes are equal whatever their x and y hold.
    return a.cell == b.cell && (a.cell == ground::pos::invalid_cell || (a.x == b.x && a.y == b.y));
}

} // namespace

// ---- the agent filter -------------------------------------------------------------

template <int Target, int Enemy, int Mode>
int route_filter::check(nav::iAgent* agent, void* user_data)
{
    // The value 1 is a mark, not an object's address, so it has to be turned away before evaluate
    // reads through it. The limit is tested ahead of the cache: after the 128th evaluation even
    // the last owner seen stops blocking.
    if (evaluations >= max_owners || user_data == reinterpret_cast<void*>(1))
        return 0;
    // The cache is keyed by owner, not by agent. `last` starts as null, so without the count an
    // agent with no owner would match it before anything had been evaluated.
    if (user_data == last && evaluations != 0)
        return last_result;
    last_result = evaluate(agent, static_cast<const uobject*>(user_data), Target, Enemy, Mode);
    last = user_data;
    ++evaluations;
    return last_result;
}

// The order of the tests is the rule. The body and its target are exempt before static things are
// looked at, the enemy after them, so an enemy that is a static thing still blocks in mode
// static_blocks.
int route_filter::evaluate(nav::iAgent* agent, const uobject* owner, int with_target, int with_enemy, u32 mode) const
{
    if (owner == self)
        return 0;
    if (with_target && owner == target)
        return 0;
    if (mode != no_static_things && static_things && static_things->includes(agent))
        return mode == static_blocks;
    if (with_enemy && owner == enemy)
        return 0;
    // An agent without an owner can get this far; the null test has to stand before the two calls.
    if (!owner || !owner->is_alive() || !owner->should_move_avoids())
        return 0;
    return brain && brain->check_pathfind_agent(*owner) ? 1 : 0;
}

namespace {

// The exemptions and the mode are template arguments, so the run-time choice has to name each
// combination: four pairs of T and E times three modes, twelve instances of check.
template <int T, int E>
nav::agent_filter filter_of_mode(route_filter& state, u32 mode)
{
    switch (mode) {
    case route_filter::static_blocks:
        return fastdelegate::MakeDelegate<&route_filter::check<T, E, route_filter::static_blocks>>(&state);
    case route_filter::static_ignored:
        return fastdelegate::MakeDelegate<&route_filter::check<T, E, route_filter::static_ignored>>(&state);
    default:
        return fastdelegate::MakeDelegate<&route_filter::check<T, E, route_filter::no_static_things>>(&state);
    }
}

nav::agent_filter filter_of(route_filter& state, u32 mode)
{
    // A missing target has to select 0. With 1, an agent without an owner would equal the null
    // target and be let through before the static test.
    if (state.target)
        return state.enemy ? filter_of_mode<1, 1>(state, mode) : filter_of_mode<1, 0>(state, mode);
    return state.enemy ? filter_of_mode<0, 1>(state, mode) : filter_of_mode<0, 0>(state, mode);
}

} // namespace

// The returned delegate points at `state`, so the record has to outlive the query that uses it.
nav::agent_filter ai_path_manager::avoid_cb(int ignore_static, route_filter& state) const
{
    const base_brain_unit& mind = brain();
    const ground::holder* on = graph();
    // A full reset also clears the evaluation count and the cached answer, so a reused record
    // starts with its whole budget.
    state = route_filter();
    state.self = body;
    state.target = ai_path_manager::live(mind.target);
    state.enemy = ai_path_manager::live(mind.enemy);
    state.static_things = on ? on->thing_path_os : nullptr;
    state.brain = &mind;
    // The static modes need both a non-zero count and the obstacle set. Otherwise each agent is
    // judged by its owner.
    const bool things = on && on->static_thing_count() != 0 && on->thing_path_os;
    const u32 mode = !things ? route_filter::no_static_things
                             : (ignore_static ? route_filter::static_ignored : route_filter::static_blocks);
    return filter_of(state, mode);
}

// ---- the costs of pe links ------------------------------------------------------------

template <int Validator>
bool cover_validator<Validator>::calc(u32 link, u32& cost) const
{
    ucover::manager& covers = *ucover_manager;
    // The link list is validated before its size is read or a link is referenced.
    covers.validate_pe_links();
    if (link >= covers.pe_links.size()) {
        cost = refused;
        return false;
    }
    const ucover::pe_link& pe = covers.pe_links[link];
    const ucover::cover* ends[2] = {const_cast<ucover::pe_link&>(pe).from.object().get(), const_cast<ucover::pe_link&>(pe).to.object().get()};
    for (const ucover::cover* end : ends) {
        // Groups are tested when both sets are given; route_costs passes null for both to switch
        // the test off.
        if (!end || (allowed && forbidden && group_refused(*end, *allowed, *forbidden))) {
            cost = refused;
            return false;
        }
    }
    if (Validator && validator && !validator(ends[0], ends[1])) {
        cost = refused;
        return false;
    }
    for (const ucover::cover* end : ends) {
        const ucover::cover_type* type = covers.type_of(*end);
        if (!type || type->shape != shape_type) {
            cost = refused;
            return false;
        }
    }
    // 255 in a link means any state. A mismatch refuses the link and leaves `cost` as it came in,
    // unlike the refusals above, so callers have to go by the result and not by the cost.
    if ((pe.anim_state != 255 && pe.anim_state != anim_state) ||
        (pe.mental_state != 255 && pe.mental_state != mental_state))
        return false;
    // A link without a usable cost of its own, 0 or the refused mark, keeps the cost the caller
    // passed in, which is 0 from kit_cost.
    const u32 base = pe.cost != 0 && pe.cost != refused ? pe.cost : cost;
    cost = base;
    // Both ends are judged at the same time. A held end makes the link dearer but does not close
    // it, and two held ends add held_cost once.
    const u32 now = engine_now();
    if (held(*ends[0], body, now) || held(*ends[1], body, now))
        cost = base + held_cost;
    // Unsigned addition wraps, so a sum below `base` means overflow, and the link is refused
    // rather than made cheap.
    return cost >= base;
}

template <int Validator>
bool cover_validator_pos<Validator>::calc(u32 link, u32& cost) const
{
    if (!cover_validator<Validator>::calc(link, cost))
        return false;
    const u32 before = cost;
    cost += penalty;
    // The same wrap test: 0xFFFFFFF0 plus a penalty of 0x20 gives 0x10, which is less than before,
    // so the link is refused.
    return cost >= before;
}

template <int Validator>
bool cover_validator_neg<Validator>::calc(u32 link, u32& cost) const
{
    if (!cover_validator<Validator>::calc(link, cost))
        return false;
    // The discount stops at 0: a cost of 300 with a penalty of 500 becomes 0, where a plain
    // subtraction would wrap to a huge cost.
    cost = cost > penalty ? cost - penalty : 0;
    return true;
}

// The calc bodies live in this source, so the instances other sources may link against are made
// here.
template struct cover_validator<0>;
template struct cover_validator<1>;
template struct cover_validator_pos<0>;
template struct cover_validator_pos<1>;
template struct cover_validator_neg<0>;
template struct cover_validator_neg<1>;

template <class Record>
s32 route_costs::kit_cost(const Record& record, u32 index)
{
    u32 cost = 0;
    if (!record.calc(index, cost))
        return -1;
    // The result is signed and -1 stands for a refused link, so larger costs are capped at
    // 0x7FFFFFFF; converted as they are, they could turn negative.
    return cost > 0x7FFFFFFFu ? 0x7FFFFFFF : s32(cost);
}

// All six records are filled up front from the body and the brain, so that pick() has nothing left
// to do but choose one.
route_costs::route_costs(const uobject& body, const base_brain_unit& brain, bool use_groups)
{
    cover_validator<0> common;
    common.body = &body;
    common.allowed = use_groups ? brain.allow_cover_group_set() : nullptr;
    common.forbidden = use_groups ? brain.forbid_cover_group_set() : nullptr;
    common.shape_type = u32(body.pathfind_shape_type());
    common.anim_state = brain.anim_state;
    common.mental_state = brain.mental_state;
    penalty = body.offmesh_penalty();
    // The sign stays in `penalty` for pick(), the records get the whole part of the size: -12.7
    // selects the discount records with a magnitude of 12.
    const u32 magnitude = u32(std::fabs(penalty));
    // The casts assign just the shared base part; the penalties of the pos and neg records are set
    // separately below.
    static_cast<cover_validator<0>&>(plain0) = common;
    static_cast<cover_validator<0>&>(pos0) = common;
    static_cast<cover_validator<0>&>(neg0) = common;
    pos0.penalty = neg0.penalty = magnitude;
    // cover_validator<1> is a type of its own, unrelated to cover_validator<0>, so the common
    // values are copied field by field. A field added to `common` has to be added here too.
    cover_validator<1> with;
    with.body = common.body;
    with.allowed = common.allowed;
    with.forbidden = common.forbidden;
    with.shape_type = common.shape_type;
    with.validator = brain.pathfind_link_validator();
    with.anim_state = common.anim_state;
    with.mental_state = common.mental_state;
    plain1 = with;
    static_cast<cover_validator<1>&>(pos1) = with;
    static_cast<cover_validator<1>&>(neg1) = with;
    pos1.penalty = neg1.penalty = magnitude;
}

// The delegate is bound to this object, which has to live until the search is over. A graph
// without cover paths gets an empty delegate.
nav::connection_cost route_costs::pick(const ground::graph& graph)
{
    if (!graph.has_coverpathes())
        return {};
    if (plain1.validator) {
        if (penalty > 0)
            return fastdelegate::MakeDelegate<&route_costs::cost_pos1>(this);
        return penalty < 0 ? fastdelegate::MakeDelegate<&route_costs::cost_neg1>(this)
                           : fastdelegate::MakeDelegate<&route_costs::cost_plain1>(this);
    }
    if (penalty > 0)
        return fastdelegate::MakeDelegate<&route_costs::cost_pos0>(this);
    return penalty < 0 ? fastdelegate::MakeDelegate<&route_costs::cost_neg0>(this)
                       : fastdelegate::MakeDelegate<&route_costs::cost_plain0>(this);
}

// ---- the builders -------------------------------------------------------------------

namespace {

// The context of the body's path queries: the normal one when it may
// avoid and is not scripted, else the scripted one.
nav::iCollisionContext* query_cc(const base_brain_unit& brain, const base_npc* body)
{
    const bool avoids = body && body->npc_params().can_avoid && !(body->npc_flags & base_npc_flag::scripted);
    return avoids ? brain.pathfind_cc() : brain.pathfind_scripted_cc();
}

} // namespace

bool ai_path_manager::build_route(waypoints_t& list, const _vector& from, const ground::pos& from_node,
                                  const _vector& to, const ground::pos& to_node, int cover_to_cover, int recreate,
                                  nav::search_budget budget, int no_groups) const
{
    (void)to, (void)recreate;
    list.clear(true);
    const bool built = cover_to_cover ? build_cover_to_cover_route(list, from, from_node, to_node)
                                      : build_node_route(list, from, from_node, to_node, 1, budget, no_groups);
    // An empty list may still be a success: the cover-to-cover builder returns true without adding
    // anything when the cover to reach has no pe index. There is no goal to mark then.
    if (list.size() == 0)
        return built;
    waypoint& goal = list[0];
    goal.flags |= waypoint::wp_goal;
    if (!(goalflags & goal_has_direction))
        return built;
    // A facing already set on the goal wins, then the cover's, then that of a living patrol point.
    // With none of them the stored yaw stays, and wp_yaw is set all the same.
    if (!(goal.flags & waypoint::wp_yaw)) {
        const ucover::cover* cover = goal.cover_lock.cover.get();
        const uobject* point = goal.path_point.get();
        if (cover)
            goal.yaw = cover_yaw(*cover);
        else if (point && point->is_alive())
            goal.yaw = yaw_of(point->xform.k.x, point->xform.k.z);
    }
    goal.flags |= waypoint::wp_yaw;
    // Walks from the goal back towards the start. The waypoint that reaches the limit is still
    // marked: with distances 0, 4, 9, 12 and 20 the first four are. One not reached on the ground
    // ends the stretch unmarked.
    for (waypoint& w : list) {
        if (w.movementtype != ai::movement_ground)
            break;
        w.flags |= waypoint::wp_arrival;
        if (w.dist_to_target >= arrival_stretch)
            break;
    }
    return built;
}

bool ai_path_manager::build_node_route(waypoints_t& list, const _vector& from, const ground::pos& from_node,
                                       const ground::pos& to_node, int post, nav::search_budget budget,
                                       int no_groups) const
{
    base_brain_unit& mind = brain();
    const ground::holder* on = graph();
    // Reachability is asked first, so a goal known to be out of reach costs no search.
    if (!on || !body || !mind.accessible(from_node, to_node, no_groups, 0, 1, mind.interim_link_validator()))
        return false;
    // Both records stay on this stack frame because the delegates given to the search point into
    // them.
    route_costs costs(*body, mind, !no_groups);
    route_filter filter;
    nav::iPath* path = on->find_shortest_path(body->pathfind_shape(), query_cc(mind, body), from_node, to_node,
                                              budget, costs.pick(*on), avoid_cb(0, filter));
    if (!path)
        return false;
    const u32 n = path->size();
    // n positions have n - 1 steps between them; the test keeps an empty path from wrapping to a
    // huge count.
    const bool converted = process_path(list, from, path->getPositionArray(), path->getConnectionIndexArray(),
                                        n > 0 ? n - 1 : 0, n, post, no_groups);
    // The arrays belong to the path, so it is destroyed after the conversion has read them.
    path->destroy();
    return converted && list.size() != 0;
}

bool ai_path_manager::build_away_route(waypoints_t& list, const _vector& from, const ground::pos& from_node,
                                       const ground::pos& danger, float distance) const
{
    base_brain_unit& mind = brain();
    const ground::holder* on = graph();
    if (!on || !body)
        return false;
    route_costs costs(*body, mind, true);
    route_filter filter;
    // The search has to start at the danger. When the body already stands there, the path found is
    // its route; otherwise the path just supplies a far enough end point, and a second search
    // leads the body to it.
    const bool same = same_node(from_node, danger);
    nav::iPath* path = on->find_path_away(body->pathfind_shape(), query_cc(mind, body), same ? from_node : danger,
                                          danger, distance, {}, costs.pick(*on), avoid_cb(0, filter));
    if (!path)
        return false;
    const u32 n = path->size();
    if (!same) {
        // The end is copied out because destroying the path takes its position array along.
        const nav::cPosition end = n > 0 ? path->getPositionArray()[n - 1] : nav::cPosition{};
        path->destroy();
        return n > 0 && build_node_route(list, from, from_node, {end.x, end.y, end.cell}, 1, {}, 0);
    }
    const bool converted = process_path(list, from, path->getPositionArray(), path->getConnectionIndexArray(),
                                        n > 0 ? n - 1 : 0, n, 1, 0);
    path->destroy();
    return converted;
}

bool ai_path_manager::build_cover_to_cover_route(waypoints_t& list, const _vector& from,
                                                 const ground::pos& from_node, const ground::pos& to_node) const
{
    const ucover::cover* leave = target0.kind() == uskeleton::variant_cover ? target0.cover().get() : nullptr;
    const ucover::cover* reach = target1.kind() == uskeleton::variant_cover ? target1.cover().get() : nullptr;
    if (!leave || !reach)
        return false;
    if (leave == reach) {
        if (brain().only_cover_route() || !build_node_route(list, from, from_node, to_node, 1, {}, 0))
            return false;
        // Leaving and reaching one cover needs a single waypoint: elements are dropped from the
        // goal end until the last one, the next to be reached, remains. build_route then marks it
        // as the goal.
        while (list.size() > 1)
            list.erase(0);
        return true;
    }
    if (reach->pe_index == ucover::cover::no_id)
        return true;
    ucover::manager& covers = *ucover_manager;
    const ucover::pe_link* link = covers.find_pe_link(*leave, *reach);
    const ground::holder* on = graph();
    if (!link || !on)
        return false;
    // The kit counts in whole millimetres, so 1.5 m becomes 1500; the conversion cuts off towards
    // zero.
    const nav::cPosition ends[2] = {
        {s32(leave->position.x * 1000), s32(leave->position.z * 1000), leave->ground_cell},
        {s32(reach->position.x * 1000), s32(reach->position.z * 1000), reach->ground_cell}};
    // process_path names a link by its index in pe_links, which is the distance from the first
    // element.
    const s32 connection = s32(link - covers.pe_links.begin());
    const u32 start = list.size();
    if (!process_path(list, from, ends, &connection, 1, 2, 1, 0))
        return false;
    // The last element is the first in walking order. It was built at the cover's place and is
    // moved to where the body really stands. The size test keeps a waypoint that was in the list
    // before from being overwritten.
    if (list.size() > start) {
        list.back().pos = from;
        list.back().node = from_node;
    }
    return true;
}

// The waypoint owns the lock from here on, so a route its caller discards gives the cover back
// when its list is destroyed.
int ai_path_manager::apply_cover(const gtl::weak_ptr<ucover::cover>& cover, waypoint& w, const uobject& self) const
{
    (void)w.cover_lock.lock(cover, gtl::weak_ptr<uobject>(const_cast<uobject*>(&self)),
                            ucover::cover_locker::clamp_delay(self.offmesh_reuse_delay()), true);
    return 1;
}
