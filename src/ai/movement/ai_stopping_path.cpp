// The locomotion driver's stopping path: the piece of the current path a
// moving NPC still walks when its goal changes or it must stop, cut at the
// active motor's stopping distance. It is walked as a goal of its own or
// put in front of the next path (and dropped once 111 ms old).

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "ai/nav/nav_kit.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"

namespace {

using namespace movement_math;
using waypoint = ai_path_manager::waypoint;

// Steps and rests shorter than this are no walk.
constexpr float least_step = 0.01f;

// The stopping path's probes meet every agent but the body's own: the body
// stands inside its agent, so a probe from its place always meets that one
// and no stopping path could ever be cut.
struct other_agents {
    const void* self;
    // A hit counts unless the agent's owner is the body itself, compared by raw address; which
    // agent was met plays no part.
    int blocks(nav::iAgent* agent, void* owner) { return (void)agent, owner != self; }
};

// An empty action counts as reset too, so callers need not tell "none" from "reset".
bool is_reset(const str_shared& action)
{
    static const str_shared reset("reset");
    return action.size() == 0 || action == reset;
}

} // namespace

// Copies all but the cover lock, which stays with the source until a caller moves it. The source
// is read after the resize, so it must live outside the list. Null when the list cannot grow.
waypoint* add_waypoint(ai_path_manager::waypoints_t& list, const waypoint& from)
{
    const u32 n = list.size();
    if (!list.resize(n + 1))
        return nullptr;
    waypoint& w = list[n];
    w.pos = from.pos;
    w.node = from.node;
    w.yaw = from.yaw;
    w.movementtype = from.movementtype;
    w.dist_to_target = from.dist_to_target;
    w.link_idx = from.link_idx;
    w.flags = waypoint::wp_arrival | waypoint::wp_stop;
    return &w;
}

u32 ai_animation::save_stopping_path(float extra)
{
    // The time is cleared first, so a failed cut leaves no earlier path's stamp behind.
    time_clipped = 0xFFFFFFFF;
    clipped_waypoints.clear();
    if (path_manager.waypoints.size() == 0)
        return 0;
    if (create_stopping_path(extra) == 0)
        return 0;
    time_clipped = engine_now();
    return time_clipped;
}

// Needs i of at least 1. The path is stored last-first, so the next waypoint is at i - 1, while
// the clipped list grows in walking order. On success start, node and i move on to that waypoint,
// and the distance walk continues from there.
bool ai_animation::copy_next_for_complete_movement(_vector& start, ground::pos& node, u32& i)
{
    waypoint& next = path_manager.waypoints[i - 1];
    waypoint* added = add_waypoint(clipped_waypoints, next);
    if (!added)
        return false;
    waypoint& copy = *added;
    if (next.cover_lock.cover.get()) {
        // The lock is swapped, not copied: the stopping path now holds the cover and the old
        // path's waypoint no longer does.
        std::swap(copy.cover_lock, next.cover_lock);
        gtl::weak_ptr<ucover::cover> cover = copy.cover_lock.cover;
        truncate_jump_script(cover);
        // The script's truncation may leave another cover as the end. That one is locked before
        // the former is released, and the copied link index is dropped with the former cover.
        if (cover.get() && cover.get() != copy.cover_lock.cover.get()) {
            ucover::cover_locker previous;
            std::swap(previous, copy.cover_lock);
            const u16 delay = ucover::cover_locker::clamp_delay(npc ? npc->offmesh_reuse_delay() : 0);
            (void)copy.cover_lock.lock(cover, gtl::weak_ptr<uobject>(npc), delay, true);
            copy.link_idx = waypoint::no_link;
            previous.unlock(previous.reuse_delay);
        }
    }
    start = copy.pos;
    node = copy.node;
    --i;
    return true;
}

// Returns the number of waypoints cut, 0 for none. The old stopping path and the goal
// neighbourhood are cleared even when nothing can be cut.
u32 ai_animation::create_stopping_path(float extra)
{
    if (jump_script.size() != 0 && ground_jumping())
        jump_script.clear();
    clipped_waypoints.clear();
    path_manager.goal_neighborhood = 0;
    ai_path_manager& pm = path_manager;
    if (pm.waypoints.size() == 0 || !npc)
        return 0;
    _vector start = npc->xform.c;
    ground::pos node = anchored_node();
    u32 i = pm.waypoints.size();
    const bool complete = brain.need_complete_movement();
    if (complete && !copy_next_for_complete_movement(start, node, i))
        return 0;
    const float stop = brain.ground_stopping_path() && motor ? motor->min_stopping_dist(0, extra) : 0.0f;
    const ground::holder* graph = brain.graph();
    nav::iShape* shape = npc->move_shape();
    nav::iCollisionContext* cc = brain.slow_move_cc();
    // With a movement to complete, the copied waypoint alone can be the whole result: a stopping
    // distance of 0 then adds nothing to it.
    if ((complete || stop > least_step) && graph && graph->valid(node) && shape && cc)
        walk_stopping_distance(start, node, i, stop, complete);
    if (clipped_waypoints.size() == 0)
        return 0;
    clipped_waypoints.back().flags |= waypoint::wp_goal;
    return clipped_waypoints.size();
}

// Takes whole legs while they fit, then cuts the next one. With 1.5 m left and legs of 1 m and 2
// m, the first is copied, 0.5 m remains, and the second ends 0.5 m along. When a probe fails, the
// waypoints already added stay.
void ai_animation::walk_stopping_distance(_vector start, ground::pos node, u32 i, float remaining, bool complete)
{
    const ground::holder& graph = *brain.graph();
    nav::iShape* shape = npc->move_shape();
    nav::iCollisionContext* cc = brain.slow_move_cc();
    // The cast matters because blocks compares plain addresses, and a base class may sit at
    // another address than the full object.
    other_agents others = {static_cast<const uobject*>(npc)};
    const nav::agent_filter filter = fastdelegate::MakeDelegate<&other_agents::blocks>(&others);
    while (remaining > least_step && i > 0) {
        const waypoint& w = path_manager.waypoints[i - 1];
        const _vector d = difference(w.pos, start);
        const float length = w.movementtype == ai::movement_ground ? horizontal_length(d) : length3(d);
        // The extra millimetre keeps rounding from cutting a leg that just fits. When completing a
        // movement no leg is taken whole: one step of the full remaining distance is tried.
        const bool whole = !complete && length <= remaining + 0.001f;
        const float step = whole ? length : remaining;
        // Just a tiny whole leg gets here, as the remaining distance is above the limit. Start and
        // node stay, so the next leg is measured from the same place.
        if (step < least_step) {
            --i;
            continue;
        }
        const _vector u = normalised(d);
        const _vector target = {start.x + u.x * step, start.y + u.y * step, start.z + u.z * step, 1};
        ground::pos reached;
        (void)graph.try_check_direction(node, target, reached, cc, shape, nullptr, 1, filter);
        if (!graph.valid(reached) || reached == node)
            return;
        const _vector at = graph.position(reached);
        // The probe's own result is ignored; where it ended decides. Ending over a millimetre from
        // the target horizontally means it was stopped short, and no end is added.
        if (horizontal_length(difference(at, target)) > 0.001f)
            return;
        if (whole && reached == w.node) {
            waypoint* copy = add_waypoint(clipped_waypoints, w);
            if (!copy)
                return;
            // A passed waypoint keeps its own flags instead of the arrival and stop flags
            // add_waypoint gives.
            copy->flags = w.flags;
            start = w.pos;
            node = w.node;
            remaining -= length;
            --i;
            continue;
        }
        const u32 n = clipped_waypoints.size();
        if (!clipped_waypoints.resize(n + 1))
            return;
        waypoint& end = clipped_waypoints[n];
        end.pos = at;
        end.node = reached;
        end.yaw = ai_motor::yaw_of(d.x, d.z);
        end.movementtype = ai::movement_ground;
        end.dist_to_target = -1;
        end.flags = waypoint::wp_arrival | waypoint::wp_stop;
        return;
    }
}

// Returns 1 when the stopping path became the current route, else 0. A path saved earlier is used
// first; without one, a new cut is made here.
int ai_animation::set_goal_from_stopping_path()
{
    if (clipped_waypoints.size() == 0)
        (void)save_stopping_path(0);
    if (clipped_waypoints.size() == 0)
        return 0;
    const bool valid = !is_reset(prev_movement_action) || !is_reset(path_manager.action);
    if (!valid) {
        clipped_waypoints.clear();
        rlog("~[%s] has a stopping path and no valid. Movement activity: %s (prev %s)", body_name(),
             path_manager.action.c_str(), prev_movement_action.c_str());
        return 0;
    }
    // A movement that must be completed overrides both reasons to skip the stopping path.
    if (!brain.need_complete_movement() && (animmove_mode != 0 || brain.can_skip_stopping_path())) {
        clipped_waypoints.clear();
        return 0;
    }
    path_manager.set_waypoints(clipped_waypoints, 1, 0);
    // Read after the waypoints are set, so it names this route; stop_held_by_body compares it to
    // tell whether the body is still braking on it.
    braking_route = path_manager.route_serial;
    path_manager.goaltype(ai::goal_point);
    path_manager.goal_tolerance = 0.375f;
    if (motor)
        motor->stop_sprinting();
    static const str_shared reset("reset");
    // Empty previous actions become "reset", so the comparison below leaves the current action
    // alone for them as well.
    if (prev_movement_action.size() == 0)
        prev_movement_action = reset;
    if (prev_arrival_action.size() == 0)
        prev_arrival_action = reset;
    if (prev_movement_action != reset)
        path_manager.action = prev_movement_action;
    return 1;
}

bool ai_animation::stop_held_by_body() const
{
    const bool braking = braking_route == path_manager.route_serial && path_manager.waypoints.size() != 0 &&
                         path_manager.goaltype_value == ai::goal_point;
    return braking && npc && (npc->npc_flags & base_npc_flag::held_by_body) != 0;
}

void ai_animation::ignore_stopping_path()
{
    // The first clipped waypoint is the next one walked; if it is a jump, the path is kept, here
    // and in drop_stale_stopping_path.
    if (clipped_waypoints.size() != 0 && clipped_waypoints[0].movementtype != ai::movement_jump)
        clipped_waypoints.clear();
}

void ai_animation::drop_stale_stopping_path()
{
    if (clipped_waypoints.size() == 0 || clipped_waypoints[0].movementtype == ai::movement_jump)
        return;
    // The unsigned difference stays right when the clock wraps. A path saved at 1000 is kept at
    // 1110 and dropped at 1111.
    if (engine_now() - time_clipped >= stopping_path_life)
        clipped_waypoints.clear();
}
