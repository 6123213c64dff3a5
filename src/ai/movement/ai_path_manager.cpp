// The route of one NPC: its goal fields and the waypoint list operations.

#include "ai/movement/ai_path_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/movement/movement_math.h"
#include "core/fs/compression.h"
#include "core/math/urandom.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/patrol_point.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Both arrival limits are radians, and get_max_arrival_delta picks the tight one as soon as a goal
// direction exists.
constexpr float arrival_delta_direction = 0.34906587f;  // 20 degrees
constexpr float arrival_delta_free = 1.5707964f;         // 90 degrees
constexpr float same_place_tolerance = 0.001f;

using namespace movement_math;

// Adds w as well, so a position with w 1 plus an offset with w 0 stays a position.
_vector sum(const _vector& a, const _vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

bool is_zero(const _vector& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

_vector forward_of(const uobject& object)
{
    return {object.xform.k.x, object.xform.k.y, object.xform.k.z, 0};
}

// The closest point to `p` on the segment from a to b.
_vector closest_on_segment(const _vector& p, const _vector& a, const _vector& b)
{
    // Working from the midpoint lets one symmetric clamp handle both ends. With a = (0,0,0), b =
    // (4,0,0) and p = (5,0,3), mid.x is 2 and half is 2; along comes out as 3, is clamped to 2,
    // and the result is (4,0,0).
    const _vector mid = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 0};
    const _vector d = difference(b, a);
    const float length = length3(d);
    // Coinciding ends have no direction to divide by, and the midpoint is then the segment itself.
    if (length == 0)
        return mid;
    const _vector u = {d.x / length, d.y / length, d.z / length, 0};
    const float half = length * 0.5f;
    float along = (p.x - mid.x) * u.x + (p.y - mid.y) * u.y + (p.z - mid.z) * u.z;
    along = along < -half ? -half : (along > half ? half : along);
    return {mid.x + u.x * along, mid.y + u.y * along, mid.z + u.z * along, 0};
}

// The cover manager's pe link from `from` to `to`; 0xFFFF when none.
u16 pe_link_between(ucover::cover* from, const ucover::cover* to)
{
    u_vector<ucover::pe_link>& links = ucover_manager->pe_links;
    // The second bound keeps the index below no_link, so the cast to u16 neither wraps nor yields
    // the "none" value for a real link.
    for (u32 i = 0; i < links.size() && i < ai_path_manager::waypoint::no_link; ++i)
        if (links[i].from.object().get() == from && links[i].to.object().get() == to)
            return u16(i);
    return ai_path_manager::waypoint::no_link;
}

} // namespace

// ---- waypoints ------------------------------------------------------------------

ai_path_manager::waypoint::~waypoint()
{
    search_lock.unlock(search_lock.reuse_delay);
    cover_lock.unlock(cover_lock.reuse_delay);
    path_point.reset();
}

// Exchanges the locks along with the position they belong to, which lets the list operations
// reorder and move waypoints without an unlock and a relock.
void ai_path_manager::waypoint::swap(waypoint& other) noexcept
{
    std::swap(pos, other.pos);
    std::swap(node, other.node);
    std::swap(yaw, other.yaw);
    std::swap(movementtype, other.movementtype);
    std::swap(dist_to_target, other.dist_to_target);
    std::swap(path_point, other.path_point);
    std::swap(cover_lock, other.cover_lock);
    std::swap(search_lock, other.search_lock);
    std::swap(link_idx, other.link_idx);
    std::swap(flags, other.flags);
}

// ---- the path manager -------------------------------------------------------------

ai_path_manager::~ai_path_manager()
{
    destroy_waypoints();
    goalspeed_target.reset();
    goaldir_target.reset();
    target0.reset(uskeleton::variant_empty);
    target1.reset(uskeleton::variant_empty);
}

// Folds a dead object into the same null answer as an expired reference, so callers need a single
// test.
const uobject* ai_path_manager::live(const gtl::weak_ptr<uobject>& object)
{
    const uobject* held = object.get();
    return held && held->is_alive() ? held : nullptr;
}

float ai_path_manager::cover_yaw(const ucover::cover& cover)
{
    const _vec3<float> n = compression::decompress::normal(cover.direction);
    return yaw_of(n.x, n.z);
}

base_brain_unit& ai_path_manager::brain() const
{
    return m_owner->brain;
}

// Asks the brain's view for the place instead of reading the object's transform, so goal
// directions follow what the NPC perceives.
_vector ai_path_manager::seen_place(const uobject& object) const
{
    const _vec3<float> p = brain().view().place_of(object);
    return {p.x, p.y, p.z, 1};
}

// Falls back to the object's real facing when the view holds no entry for it. The w of 0 marks a
// direction, against the 1 used for places.
_vector ai_path_manager::seen_forward(const uobject& object) const
{
    const sighted_object* seen = brain().view().find(&object);
    return seen ? _vector{seen->forward.x, seen->forward.y, seen->forward.z, 0} : forward_of(object);
}

_vec3<float> ai_path_manager::seen_velocity(const uobject& object) const
{
    const sighted_object* seen = brain().view().find(&object);
    return seen ? seen->velocity : object.lin_vel();
}

const ground::holder* ai_path_manager::graph() const
{
    return m_owner->brain.graph();
}

void ai_path_manager::construct(const base_npc* npc)
{
    body = npc;
    path_completed = 1;
    invalidate();
}

// Raises route_serial even if the list was already empty. The serial therefore signals a possible
// change and does not count routes; set_waypoints raises it twice for one installation.
void ai_path_manager::destroy_waypoints()
{
    waypoints.clear(true);
    ++route_serial;
}

// Returns the goal, its targets and the route to their unset state. path_completed is not touched
// here; construct sets it separately.
void ai_path_manager::invalidate()
{
    destroy_waypoints();
    goaltype_value = ai::goal_none;
    goaltype_set = 0;
    goalpos_value = {0, 0, 0, 0};
    goalnode_value = ground::pos::invalid();
    goalpos_set = 0;
    goalflags = 0;
    start_time = 0xFFFFFFFF;
    goal_tolerance = 0;
    goal_stopping_dist = 0;
    wait_until = 0;
    action = str_shared();
    clear_target();
    goaldir_target.reset();
    goaldir_value = {0, 0, 0, 0};
    goalspeed_target.reset();
    // A negative speed means unset: get_goalspeed adds the value to a target's speed only when it
    // is above zero.
    goalspeed = -1;
}

void ai_path_manager::clear_target()
{
    target0.reset(uskeleton::variant_empty);
    target1.reset(uskeleton::variant_empty);
    target_offset = {0, 0, 0, 0};
}

// Setting a real goal stamps the start time, even when the same goal is set again. Setting
// goal_none leaves the old stamp in place; only invalidate resets it.
void ai_path_manager::goaltype(ai::goaltype t)
{
    if (t != ai::goal_none) {
        start_time = engine_now();
        goaltype_set = 1;
    } else {
        goaltype_set = 0;
    }
    goaltype_value = t;
}

void ai_path_manager::goalpos(const _vector& p)
{
    goalpos_set = 1;
    // The offset is applied once, at this moment. A later change of target_offset does not move
    // the stored position, so the offset has to be in place before the goal is set.
    goalpos_value = sum(p, target_offset);
}

void ai_path_manager::goalnode(const ground::pos& n)
{
    goalnode_value = n;
    const ground::holder* on = graph();
    // A node the graph rejects is still remembered, but goalpos_value and goalpos_set keep what
    // they had before.
    if (on && on->valid(n)) {
        goalpos_set = 1;
        goalpos_value = sum(on->position(n), target_offset);
    }
}

bool ai_path_manager::validate_vertex_position(const ground::pos& p, _vector& out) const
{
    const ground::holder* on = graph();
    return on && validate_vertex_position(*on, p, out);
}

bool ai_path_manager::validate_vertex_position(const ground::graph& on, const ground::pos& p, _vector& out)
{
    // Only the invalid-cell marker is tested, so any other node must already belong to this graph.
    // On false, out is left unwritten.
    if (p.cell == ground::pos::invalid_cell)
        return false;
    out = on.position(p);
    return true;
}

// ---- arrival ------------------------------------------------------------------

void ai_path_manager::goaldir(const gtl::weak_ptr<uobject>& object)
{
    goaldir_target = object;
    const uobject* target = object.get();
    // The direction is measured from the goal waypoint, so the route must be installed before this
    // call; with no route the direction becomes zero, which the getters read as unset.
    if (!target || !target->is_alive() || waypoints.size() == 0) {
        goaldir_value = {0, 0, 0, 0};
        return;
    }
    _vector d = difference(seen_place(*target), waypoints[0].pos);
    // The target stands practically on the goal, so the offset gives no usable heading. The last
    // leg of the route, from waypoint 1 to waypoint 0, is used instead, and the target's own
    // facing if there is no such leg or it is just as short.
    if (horizontal_length(d) < 0.001f) {
        if (waypoints.size() >= 2)
            d = difference(waypoints[0].pos, waypoints[1].pos);
        if (waypoints.size() < 2 || horizontal_length(d) < 0.001f) {
            goaldir_value = seen_forward(*target);
            return;
        }
    }
    goaldir_value = normalised(d);
}

_vector ai_path_manager::get_goaldir(const _vector& from) const
{
    // The place the goal is approached from: the waypoint walked just before it, or the caller's
    // position when the goal is the only one left.
    const _vector prev = waypoints.size() >= 2 ? waypoints[1].pos : from;
    const uobject* target = goaldir_target.get();
    if (target && target->is_alive()) {
        if (goalflags & goal_has_direction)
            return seen_forward(*target);
        if (waypoints.size() == 0)
            return goaldir_value;
        return normalised(difference(seen_place(*target), prev));
    }
    // A zero direction means none was asked for, so the heading of the final leg serves as the
    // answer.
    if (is_zero(goaldir_value) && waypoints.size() != 0)
        return normalised(difference(waypoints[0].pos, prev));
    return goaldir_value;
}

// Unlike get_goaldir, derives nothing from the route, so a zero vector can come back when no
// direction was set.
_vector ai_path_manager::get_goaldir_last() const
{
    const uobject* target = goaldir_target.get();
    if (target && target->is_alive() && (goalflags & goal_has_direction))
        return seen_forward(*target);
    return goaldir_value;
}

float ai_path_manager::get_goalspeed(const _vector& from) const
{
    const uobject* target = goalspeed_target.get();
    if (!target || !target->is_alive())
        return goalspeed;
    const _vec3<float> v = seen_velocity(*target);
    const _vector d = get_goaldir(from);
    // Only the part of the target's velocity along the goal direction counts. For direction
    // (0,0,1) and velocity (3,0,4) this gives 4, and a goalspeed of 1.5 raises it to 5.5. A target
    // moving the opposite way gives a negative product, which is clamped to 0 before goalspeed is
    // added.
    float speed = d.x * v.x + d.y * v.y + d.z * v.z;
    speed = speed > 0 ? speed : 0;
    if (goalspeed > 0)
        speed += goalspeed;
    return speed;
}

float ai_path_manager::get_max_arrival_delta() const
{
    const uobject* target = goaldir_target.get();
    if (target && target->is_alive())
        return arrival_delta_direction;
    return is_zero(goaldir_value) ? arrival_delta_free : arrival_delta_direction;
}

// Index 0 is the goal and the back is the current waypoint, so this holds once the route is walked
// down to its flagged end.
bool ai_path_manager::cur_waypoint_is_goal() const
{
    return waypoints.size() != 0 && (waypoints.back().flags & waypoint::wp_goal) != 0;
}

// ---- installing lists -------------------------------------------------------------

void ai_path_manager::invert_waypoints(waypoints_t& list)
{
    // Halving rounds down, so the middle waypoint of an odd list stays put, and empty or single
    // lists are untouched.
    const u32 count = list.size();
    for (u32 i = 0; i < count / 2; ++i)
        list[i].swap(list[count - 1 - i]);
}

// Height is ignored: two points one above the other count as the same place.
bool ai_path_manager::same_place(const _vector& a, const _vector& b)
{
    return std::fabs(a.x - b.x) <= same_place_tolerance && std::fabs(a.z - b.z) <= same_place_tolerance;
}

// Replaces the route with the list. A non-zero reversed says the list is already goal first;
// otherwise it is turned round here. An empty list simply clears the route.
void ai_path_manager::set_waypoints(waypoints_t& list, int is_goal, int reversed)
{
    if (!reversed)
        invert_waypoints(list);
    if (list.size() != 0) {
        list[0].dist_to_target = -1;
        if (is_goal) {
            list[0].flags |= waypoint::wp_goal;
            goalpos_set = 1;
            goalpos_value = sum(list[0].pos, target_offset);
        }
    }
    // Emptying the old route before the swap means the caller's list comes back empty, not holding
    // the previous waypoints.
    destroy_waypoints();
    std::swap(waypoints, list);
    ++route_serial;
}

// The route's waypoints moved behind the list's: in the goal-first order
// the list (walked after the route) comes first and the current waypoint
// stays last. Raw moves: no lock is released or taken.
void ai_path_manager::merge_into_list_end(waypoints_t& list)
{
    const u32 start = list.size();
    if (!list.resize(start + waypoints.size())) {
        // The list cannot hold the route: the appended part is dropped and
        // the route stays as it was.
        list.clear();
        return;
    }
    for (u32 i = 0; i < waypoints.size(); ++i)
        list[start + i].swap(waypoints[i]);
    // After the swaps these slots hold only the blank waypoints that resize created.
    waypoints.clear();
}

void ai_path_manager::append_waypoints(waypoints_t& list, int reversed)
{
    if (list.size() == 0)
        return;
    if (!reversed)
        invert_waypoints(list);
    if (waypoints.size() != 0) {
        // The old goal becomes an ordinary waypoint on the way to the new one.
        waypoints[0].flags &= u16(~waypoint::wp_goal);
        const waypoint& joint = list.back();
        // The list's first step repeats the old goal, so one copy is enough. A jump is kept
        // because dropping it would lose the movement type. If the list held only that step, the
        // old goal ends up at index 0 again and gets its goal flag back below.
        if (same_place(joint.pos, waypoints[0].pos) && joint.movementtype != ai::movement_jump)
            list.pop_back();
        merge_into_list_end(list);
        if (list.size() == 0)
            return;
    }
    list[0].flags |= waypoint::wp_goal;
    std::swap(waypoints, list);
    list.clear(true);
    ++route_serial;
}

void ai_path_manager::prepend_waypoints(waypoints_t& list, int reversed)
{
    if (list.size() == 0)
        return;
    if (!reversed)
        invert_waypoints(list);
    if (waypoints.size() != 0) {
        waypoint& current = waypoints.back();
        waypoint& end = list[0];
        // Here the list's last step meets the current waypoint. The list's copy survives and takes
        // over the patrol point, flags and yaw, plus the cover lock if it has no cover of its own,
        // before the old copy is popped.
        if (same_place(current.pos, end.pos) && current.movementtype != ai::movement_jump) {
            if (!end.cover_lock.cover.get())
                std::swap(end.cover_lock, current.cover_lock);
            end.path_point = current.path_point;
            end.flags = current.flags;
            if (current.flags & waypoint::wp_yaw)
                end.yaw = current.yaw;
            waypoints.pop_back();
        }
    }
    // The flags copied above may include the goal flag. It is cleared here and set again on index
    // 0 at the end, so a route whose only waypoint was merged away still finishes with a flagged
    // goal.
    list[0].flags &= u16(~waypoint::wp_goal);
    const u32 start = waypoints.size();
    if (waypoints.resize(start + list.size()))
        for (u32 i = 0; i < list.size(); ++i)
            waypoints[start + i].swap(list[i]);
    list.clear();
    if (waypoints.size() != 0)
        waypoints[0].flags |= waypoint::wp_goal;
    ++route_serial;
}

// ---- consuming the route -------------------------------------------------------------

void ai_path_manager::advance(int force)
{
    if (waypoints.size() == 0)
        return;
    waypoint& current = waypoints.back();
    uobject* point = current.path_point.get();
    // Patrol points are reported only for intermediate waypoints; the goal's point is not
    // announced here, even with force.
    if (!(current.flags & waypoint::wp_goal) && point && point->is_alive()) {
        brain().on_patrol_path_point(point);
        // The wait has to be started before the pop below, since it reads the patrol point out of
        // this waypoint.
        if (current.flags & waypoint::wp_wait)
            begin_wait(current, engine.timing().engine_time());
    }
    // The goal stays in the list unless forced, so repeated calls at the end of a route do not
    // empty it.
    if (!force && (waypoints.back().flags & waypoint::wp_goal))
        return;
    waypoints.pop_back();
}

void ai_path_manager::begin_wait(waypoint& w, u32 now)
{
    // Cleared first so that the same waypoint cannot start a second wait, whether or not its point
    // turns out to be a patrol point.
    w.flags &= u16(~waypoint::wp_wait);
    uobject* object = w.path_point.get();
    const patrol_point* point = object ? object->dcast_patrol_point() : nullptr;
    if (!point)
        return;
    // A point loaded with its longest wait below its shortest waits the
    // shortest, as it will once saved.
    const float shortest = float(point->min_wait_time);
    const float longest = float(std::max(point->min_wait_time, point->max_wait_time));
    // Stored as an absolute engine time. With now at 10000 and waits of 2000 to 5000, the result
    // lies between 12000 and 15000.
    wait_until = now + u32(urandom::game.range(shortest, longest));
}

void ai_path_manager::truncate_to_nearest_waypoint()
{
    const u32 n = waypoints.size();
    if (n < 2 || !body)
        return;
    const _vector p = body->xform.c;
    const float d0 = squared_distance(p, waypoints.back().pos);
    u32 keep = n;
    // Walks from the current leg towards the goal. Leg k runs from waypoint k to waypoint k - 1,
    // and the last leg that passes wins, since a failing leg does not end the search. Stopping at
    // 1 keeps k - 1 valid.
    for (u32 k = n - 1; k >= 1; --k) {
        // A waypoint with another movement type, such as a jump, must not be skipped, so nothing
        // beyond it is considered.
        if (waypoints[k].movementtype != ai::movement_ground)
            break;
        const _vector q = closest_on_segment(p, waypoints[k].pos, waypoints[k - 1].pos);
        // The leg must be at least as near as the current waypoint, and its far end must be
        // reachable in a straight line. With four waypoints and k = 2 accepted, keep is 2: indices
        // 3 and 2 are consumed and waypoint 1 becomes current.
        if (squared_distance(p, q) <= d0 && m_owner->check_direction(waypoints[k - 1].node, 0))
            keep = k;
    }
    s32 passed = move_ok;
    // Waypoints are consumed through the owner's own update step rather than popped here, and the
    // loop relies on that step shrinking the route.
    while (waypoints.size() > keep)
        m_owner->do_move_update_waypoint(passed, 0);
}

// Redirects the current waypoint to another cover, changing its link, lock and position together.
void ai_path_manager::update_cover_dest(const ucover::cover* cover)
{
    if (waypoints.size() == 0 || !cover)
        return;
    waypoint& current = waypoints.back();
    if (!brain().only_cover_route()) {
        u_vector<ucover::pe_link>& links = ucover_manager->pe_links;
        // The bound check also turns an unset link index into a null start when the table is
        // shorter than that value. The new link keeps the old link's starting cover and changes
        // only its end.
        ucover::cover* from = current.link_idx < links.size() ? links[current.link_idx].from.object().get() : nullptr;
        current.link_idx = from ? pe_link_between(from, cover) : waypoint::no_link;
    }
    (void)current.cover_lock.swap(ucover_manager->find(cover->cover_id));
    current.pos = cover->position;
}
