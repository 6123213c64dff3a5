// The locomotion driver's movement step: one ground step or one jump step
// toward the next waypoint, the arrival at a waypoint (and the turn at the
// goal), the frame's movement request, and the movement check that traces
// the step over the mesh and hands blocked and stalled steps to the brain.

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "core/math/urandom.h"
#include "vEdiroz/level/igame_level.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using namespace movement_math;
using waypoint = ai_path_manager::waypoint;

// A waypoint this close (plus the caller's extra) is reached.
constexpr float arrival_radius = 0.0625f;
// Within 0.5 m the waypoint's own facing is taken (squared).
constexpr float facing_range_sq = 0.25f;
// cos 10 degrees: a goal facing further off than that turns on arrival.
constexpr float arrival_facing_cos = 0.9848077f;
// The player pushes a scripted NPC from within this (3D).
constexpr float push_range = 2.0f;

float planar_distance(const _vector& a, const _vector& b)
{
    return horizontal_length(difference(a, b));
}

_vector planar_unit(const _vector& v)
{
    // A vector with no horizontal part gives zero, which avoids a division by zero.
    const float length = horizontal_length(v);
    return length == 0 ? _vector{0, 0, 0, 0} : _vector{v.x / length, 0, v.z / length, 0};
}

// Differences of up to 1 mm on an axis count as unchanged, so rounding does not pass for a new
// goal.
bool differs(const _vector& a, const _vector& b)
{
    return std::fabs(a.x - b.x) > 0.001f || std::fabs(a.y - b.y) > 0.001f || std::fabs(a.z - b.z) > 0.001f;
}

// Marks the waypoints whose exact place matters. move_trace uses this so that a stop right at one
// of them is not treated as an obstacle.
bool special_waypoint(const ai_path_manager& pm, u32 index)
{
    const waypoint& w = pm.waypoints[index];
    if ((w.flags & (waypoint::wp_goal | waypoint::wp_stop)) || ai_path_manager::live(w.path_point))
        return true;
    // The walk changes its movement type after it.
    return index >= 1 && pm.waypoints[index - 1].movementtype != w.movementtype;
}

} // namespace

// ---- movement types and the two steps -----------------------------------------------

s32 ai_animation::premove()
{
    // The last waypoint in the list is the next one to reach, and its type decides how the body
    // moves now. An empty path asks for no movement.
    const u32 n = path_manager.waypoints.size();
    return change_movementtype(n ? path_manager.waypoints.back().movementtype : ai::movement_none);
}

s32 ai_animation::change_movementtype(ai::movementtype next)
{
    const ai::movementtype old = movementtype;
    if (next == old)
        return move_ok;
    // Both motors hear of the change, not just the active one; the active one then ends the old
    // movement before the new one starts.
    for (ai_motor* each : {pri_motor, sec_motor})
        if (each)
            each->on_change_movementtype(old, next);
    if (motor && old == ai::movement_ground)
        motor->move_ground_stop();
    else if (motor && old == ai::movement_jump)
        motor->move_jump_stop();
    // The type is stored before the start is tried, so a later call with the same type returns
    // move_ok without another start.
    movementtype = next;
    if (!motor)
        return next == ai::movement_none ? move_ok : move_stalled;
    if (next == ai::movement_ground)
        return motor->move_ground_start();
    if (next == ai::movement_jump)
        return motor->move_jump_start(0);
    return move_stalled;
}

s32 ai_animation::move_ground(int automove)
{
    s32 r = premove();
    if (r != move_ok)
        return r;
    if (!npc || path_manager.waypoints.size() == 0)
        return move_cannot_go_on;
    // Arrival is tested before moving, so a body already at its waypoint takes no step; the status
    // is then the one set on arrival.
    if (move_update_waypoint(r, npc->xform.c, 0, 1, 1))
        return r;
    // The speed is read before the step, because the test at the end compares it with how far the
    // body got.
    const float speed = automove ? automove_speed(move_time_left) : anim_speed();
    const str_shared remembered = brain.current_action.name;
    if (path_manager.action.size() == 0)
        path_manager.action = str_shared("move");
    if (path_manager.action != brain.current_action.name)
        brain.cur_action(path_manager.action, 0, 1, 0);
    const _vector from = npc->center();
    ai_local_movement_goal goal;
    const waypoint& next = path_manager.waypoints.back();
    calc_move_goal(&next, next.pos, brain.target_speed(0), goal);
    // The flag is cleared ahead of the step, so that a hold left from an earlier one does not
    // complete this path.
    npc->npc_flags.fetch_and(u16(~base_npc_flag::held_by_body));
    r = move_enact(goal, automove);
    if ((r == move_ok || r == move_unit_ended) && stop_held_by_body()) {
        on_path_completed(0);
        return move_ok;
    }
    // When the motion unit ended, arrival is tested again with 0.1 more room, which makes the
    // limit 0.1625.
    if (r == move_unit_ended && path_manager.waypoints.size() != 0 && move_update_waypoint(r, npc->xform.c, 0.1f, 1, 1))
        return r;
    // If the step was fine but the animation has no speed and the body moved less than 1 mm, the
    // earlier action is put back.
    if (r == move_ok && speed < 0.001f && squared_distance(npc->center(), from) < 1e-6f)
        brain.cur_action(remembered, 0, 1, 0);
    return r;
}

s32 ai_animation::move_jump()
{
    const u32 n = path_manager.waypoints.size();
    s32 r = change_movementtype(n ? path_manager.waypoints.back().movementtype : ai::movement_none);
    if (r != move_ok)
        return r;
    if (!motor)
        return move_cannot_go_on;
    r = motor->move_jump_execute();
    // Until the jump has ended, the motor's status goes straight back to the caller.
    if (r != move_unit_ended)
        return r;
    // The 1 is handed on as the force argument if the landing completes the path. The status is
    // rewritten too: move_ok at the goal, move_cannot_go_on when waypoints remain.
    do_move_update_waypoint(r, 1);
    motor->move_jump_stop();
    // The type is reset directly, since the motor has just been stopped. The next step then sees a
    // change and starts its movement, even if that is another jump.
    movementtype = ai::movement_none;
    return r;
}

// ---- arrival ------------------------------------------------------------------------

int ai_animation::move_update_waypoint(s32& r, const _vector& pos, float extra, int check_next, int check_after_next)
{
    int reached = 0;
    // A motor that returns false here decides arrival itself, and its answer is returned without a
    // distance test.
    if (motor && !motor->auto_waypoint_update(reached))
        return reached;
    const u32 n = path_manager.waypoints.size();
    if (n == 0)
        return 0;
    const float limit = extra + arrival_radius;
    const auto near = [&](const waypoint& w) {
        // On the ground the distance is measured flat, so a height difference between body and
        // waypoint does not hold up arrival. Other movement is measured in 3D.
        const float d = movementtype == ai::movement_ground ? planar_distance(pos, w.pos) : distance3(pos, w.pos);
        return d <= limit;
    };
    if (check_next)
        reached = near(path_manager.waypoints[n - 1]);
    // Being at the waypoint after the next also counts, so a body that cut the corner is not sent
    // back. The arrival is still handled once per call.
    if (!reached && check_after_next) {
        if (n < 2)
            return 0;
        reached = near(path_manager.waypoints[n - 2]);
    }
    if (!reached)
        return 0;
    do_move_update_waypoint(r, 0);
    return 1;
}

void ai_animation::do_move_update_waypoint(s32& r, int a)
{
    if (path_manager.waypoints.size() == 0)
        return;
    if (!path_manager.cur_waypoint_is_goal()) {
        path_manager.advance(0);
        // Nothing has failed here: the status ends this step, and the walk goes on toward the next
        // waypoint.
        r = move_cannot_go_on;
        return;
    }
    // The last patrol point's wait comes before the path counts as done.
    waypoint& goal = path_manager.waypoints.back();
    // Starting the wait leaves the path uncompleted, so the goal stays set while the body stands.
    if (goal.flags & waypoint::wp_wait) {
        path_manager.begin_wait(goal, engine.timing().engine_time());
        r = move_ok;
        return;
    }
    if (npc) {
        const _vector facing = planar_unit(npc->xform.k);
        const _vector wanted = planar_unit(path_manager.get_goaldir_last());
        // Both vectors have unit length, so the sum is the cosine of the angle between them. At 30
        // degrees off it is 0.866 and the body turns; at 5 degrees it is 0.996 and the facing is
        // left alone.
        if (facing.x * wanted.x + facing.z * wanted.z < arrival_facing_cos)
            set_target_yaw(ai_motor::yaw_of(wanted.x, wanted.z),
                           "ai_animation::do_move_update_waypoint / path completed, but need turn");
    }
    // This must follow the turn, because completing the path clears the goal whose direction was
    // read above.
    on_path_completed(a);
    r = move_ok;
}

void ai_animation::move_update_waypoint(const ai_path_manager::waypoint* last)
{
    ai_path_manager& pm = path_manager;
    u32 index = pm.waypoints.size();
    // The waypoint is matched by address, so `last` must point into the current list. A pointer
    // that does not match empties the path without completing it.
    for (u32 i = 0; i < pm.waypoints.size(); ++i)
        if (&pm.waypoints[i] == last)
            index = i;
    if (index == pm.waypoints.size()) {
        pm.waypoints.clear();
        return;
    }
    const bool goal = (pm.waypoints[index].flags & waypoint::wp_goal) != 0;
    // With `last` at index 2 of five, two waypoints remain, as `last` itself has been passed. If
    // it is the goal, three remain, so that on_path_completed still finds it.
    const u32 keep = goal ? index + 1 : index;
    while (pm.waypoints.size() > keep)
        pm.advance(0);
    if (goal)
        on_path_completed(0);
}

// ---- the movement request -----------------------------------------------------------

void ai_animation::calc_move_goal(ai_local_movement_goal& goal) const
{
    // The path must not be empty, because the last waypoint is taken without a test.
    const waypoint& next = path_manager.waypoints.back();
    calc_move_goal(&next, next.pos, brain.target_speed(0), goal);
}

// Fills in the request that the trace and the motor work from. `wp` may be null for a free point,
// in which case no waypoint facing or waypoint flags are set.
void ai_animation::calc_move_goal(const ai_path_manager::waypoint* wp, const _vector& point, float speed,
                                  ai_local_movement_goal& goal) const
{
    const _vector at = npc ? npc->xform.c : _vector{0, 0, 0, 1};
    const _vector d = difference(point, at);
    goal.movementtype = movementtype;
    goal.target = point;
    goal.direction = normalised(d);
    goal.distance = length3(d);
    goal.facing = goal.direction;
    goal.flags = 0;
    // Farther away than this the body faces along its way, and it takes the waypoint's yaw just
    // for the last stretch.
    if (wp && (wp->flags & waypoint::wp_yaw) && squared_distance(wp->pos, at) <= facing_range_sq) {
        goal.facing = {std::sin(wp->yaw), 0, std::cos(wp->yaw), 0};
        goal.flags |= ai_local_movement_goal::facing_from_yaw;
    }
    // The brain's own speed, else the animation's.
    goal.speed = speed > 0 ? speed : anim_speed();
    const float step = goal.speed * move_time_left;
    // The step is cut to the remaining distance so that it does not overshoot: speed 1.5 with 0.1
    // left gives 0.15, but 0.1 when that is how far the point is.
    goal.step_distance = step < goal.distance ? step : goal.distance;
    goal.target_object = nav_target();
    const ai_path_manager& pm = path_manager;
    // The waypoint's index is found by address, so one that is not in the current path does not
    // get the special flag.
    for (u32 i = 0; wp && i < pm.waypoints.size(); ++i)
        if (&pm.waypoints[i] == wp && special_waypoint(pm, i))
            goal.flags |= ai_local_movement_goal::special;
    if (wp && (wp->flags & waypoint::wp_force_sprint))
        goal.flags |= ai_local_movement_goal::force_sprint;
    if (wp && (wp->flags & waypoint::wp_disable_strafing))
        goal.flags |= ai_local_movement_goal::disable_strafing;
}

// ---- carrying the step out ----------------------------------------------------------

s32 ai_animation::move_enact(ai_local_movement_goal& goal, int automove)
{
    // The way is checked before the motor runs. A negative result goes to on_move_blocked, which
    // may rewrite `r`, so the status returned is the one it leaves.
    s32 r = move_calc(goal, move_time_left);
    if (r == move_ok && !path_manager.is_path_completed() && motor) {
        r = motor->move_normal_execute(goal, automove);
        if (r < 0)
            (void)on_move_blocked(r);
        return r;
    }
    // This status leaves the motor running. Other results that reach this point stop it below,
    // including move_ok on a completed path.
    if (r == move_cannot_go_on)
        return r;
    if (motor)
        motor->move_stop();
    if (r < 0)
        (void)on_move_blocked(r);
    return r;
}

namespace {

// Both where the spatial database placed them: the player's own update
// moves its transform beside this body's.
bool player_near(const uobject& body)
{
    const uobject* player = g_level ? g_level->player() : nullptr;
    return player && squared_distance(player->placed_center(), body.placed_center()) <= push_range * push_range;
}

} // namespace

s32 ai_animation::move_calc(ai_local_movement_goal& goal, float time)
{
    const bool scripted = brain.is_scripted();
    // A scripted body is checked when the player is near and the brain can push, and others when
    // the in_pvs precondition holds and the brain can avoid. Otherwise the step goes ahead
    // untraced.
    const bool check = npc && ((scripted && player_near(*npc) && brain.can_push()) ||
                               (!scripted && brain.preconds.test(ai::precond_in_pvs) && brain.can_avoid()));
    if (check)
        move_calc_check(goal, time);
    // A remembered blocker serves one call: it is dropped whether or not the check looked at it.
    movement_blocker.reset();
    // The brain has the last word: the negative trace result stands when on_move_calc returns
    // nonzero, and otherwise the step goes on as move_ok.
    if (check && goal.trace_result < 0 && brain.on_move_calc(goal))
        return goal.trace_result;
    return move_ok;
}

void ai_animation::move_calc_check(ai_local_movement_goal& goal, float time)
{
    goal.trace_result = move_ok;
    goal.trace_state = 0;
    // A live blocker already noted makes the trace needless: the step counts as blocked on the
    // spot, at distance 0.
    if (const uobject* blocker = ai_path_manager::live(movement_blocker)) {
        goal.trace_point = npc ? npc->xform.c : goal.target;
        goal.trace_distance = 0;
        goal.blocker = movement_blocker;
        goal.trace_state = 2;
        (void)blocker;
    } else {
        // State 0 is a clear way, 1 a stop at a special waypoint and 2 an obstacle. Both nonzero
        // states give the result -1.
        goal.trace_state = u32(move_trace(goal, time));
        if (goal.trace_state != 0)
            goal.trace_result = -1;
    }
    // Running into the object that the body is heading for is a touch and not an obstruction.
    if (const uobject* hit = ai_path_manager::live(goal.blocker))
        goal.trace_result = hit == ai_path_manager::live(goal.target_object) ? move_touched : -1;
    // Stored after the trace, because move_trace compares the new goal with these values to notice
    // a change.
    last_move_target = goal.target;
    last_move_dir = goal.direction;
}

int ai_animation::move_trace(ai_local_movement_goal& goal, float time)
{
    ground::pos node;
    // The body's own ground position is preferred, and the brain's anchored node steps in when
    // there is none.
    if (goal.movementtype != ai::movement_ground || goal.speed == 0 || !npc || !npc->ground_pos(node))
        node = anchored_node();
    if (goal.movementtype != ai::movement_ground || goal.speed == 0 || !brain.graph() || !brain.graph()->valid(node))
        return 0;
    const _vector at = npc->xform.c;
    const auto ahead = [&](float length) {
        return _vector{at.x + goal.direction.x * length, at.y + goal.direction.y * length,
                       at.z + goal.direction.z * length, 1};
    };
    // The first probe covers this step and the second one second of travel. At speed 2 with 0.1
    // left and a goal 5 away they reach 0.2 and 2.
    const float near = std::min(goal.distance, goal.speed * time);
    _vector probe = ahead(near);
    ground::pos reached;
    uobject* hit = nullptr;
    bool clear = check_move(node, probe, reached, hit) != 0;
    const u32 now = engine_now();
    // A changed target or direction cancels the wait, since the last long trace says nothing about
    // the new way.
    if (now < long_trace_time && (differs(goal.target, last_move_target) || differs(goal.direction, last_move_dir)))
        long_trace_time = 0;
    // The long trace is skipped for steps of 0.75 or longer, whose first probe already covers most
    // of that length.
    if (clear && time < 0.75f && now >= long_trace_time) {
        probe = ahead(std::min(goal.distance, goal.speed));
        clear = check_move(node, probe, reached, hit) != 0;
        if (clear) {
            // The next long trace comes 500 to 1499 later, so bodies do not fall into step. The
            // 64-bit sum is capped, because a wrapped value would look long past.
            const u64 next = u64(now) + 500 + urandom::game.draw() % 1000;
            long_trace_time = next > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(next);
        }
    }
    if (clear)
        return 0;
    // check_move has moved `probe` to where the way stopped, so this is the free distance ahead.
    const float d = distance3(at, probe);
    // A stop within 0.0625 of a special waypoint is reported as 1, without a trace point or
    // blocker.
    if ((goal.flags & ai_local_movement_goal::special) && d + arrival_radius >= goal.distance)
        return 1;
    goal.trace_point = probe;
    goal.trace_distance = d;
    goal.blocker = gtl::weak_ptr<uobject>(hit);
    return 2;
}

// `probe` goes in as the point to reach and, when the way is blocked, comes back as the point
// where it stopped.
int ai_animation::check_move(const ground::pos& from, _vector& probe, ground::pos& reached, uobject*& hit) const
{
    reached = ground::pos::invalid();
    hit = nullptr;
    const ground::holder* graph = brain.graph();
    nav::iShape* shape = npc ? npc->move_shape() : nullptr;
    // Without a graph or a shape nothing can be traced, and the way counts as clear.
    if (!graph || !shape)
        return 1;
    route_filter filter;
    bool clear = graph->try_check_direction(from, probe, reached, graph->move_cc, shape, &hit, 0,
                                            path_manager.avoid_cb(0, filter));
    if (clear) {
        nav::iCollisionContext* statics = brain.pathfind_scripted_cc();
        // The way must be clear in both contexts. The second is tried after the first passed, and
        // a missing one counts as clear.
        clear = !statics || graph->try_check_direction(from, probe, reached, statics, shape, &hit, 0,
                                                       path_manager.avoid_cb(0, filter));
    }
    if (clear)
        return 1;
    if (graph->valid(reached))
        probe = graph->position(reached);
    else
        probe = npc->xform.c;
    // With no valid end on the mesh the body's own place was given, which makes the free distance
    // zero.
    return 0;
}

// ---- blocked and stalled steps -------------------------------------------------------

int ai_animation::on_move_blocked(s32& r)
{
    // The brain is asked first, and a nonzero answer ends the handling here.
    if (brain.on_move_blocked(r))
        return 1;
    ai_path_manager& pm = path_manager;
    if (pm.waypoints.size() == 0 || !npc)
        return 0;
    const waypoint& next = pm.waypoints.back();
    const auto distance = [&](const _vector& p) {
        return movementtype == ai::movement_ground ? planar_distance(npc->xform.c, p) : distance3(npc->xform.c, p);
    };
    _aabb3 box;
    npc->physics_box(box);
    // A plain waypoint nearer than the depth of the body's box is skipped instead of pushed for.
    // Goals, stops and live path points are not, as they have to be reached themselves.
    if (!(next.flags & (waypoint::wp_goal | waypoint::wp_stop)) && !ai_path_manager::live(next.path_point) &&
        box.max.z - box.min.z > distance(next.pos)) {
        pm.advance(0);
        brain.cur_action(pm.action, 0, 1, 0);
        r = move_cannot_go_on;
    }
    // Being blocked close to the goal counts as arriving: with a tolerance of 0.5, a stop at 0.55
    // completes the path.
    if (distance(pm.goalpos_value) < pm.goal_tolerance + 0.1f) {
        on_path_completed(0);
        r = move_ok;
        return 1;
    }
    return 0;
}

int ai_animation::on_move_stalled(const ai_local_movement_goal& goal)
{
    brain.on_move_stalled(goal);
    return 1;
}

int ai_animation::on_move_execute_failed(s32 result)
{
    (void)result;
    return 0;
}

// ---- along the path -------------------------------------------------------------------

int ai_animation::point_along_path(_vector& out, float dist) const
{
    const ai_path_manager& pm = path_manager;
    if (pm.waypoints.size() == 0 || !npc)
        return 0;
    _vector start = npc->xform.c;
    // Runs from the next waypoint at the end of the list to the goal at index 0. With the body at
    // x = 0, waypoints at 3 and 8 and dist 5, the first leg uses up 3 and the point lies 2
    // further, at x = 5.
    for (u32 i = pm.waypoints.size(); i-- > 0;) {
        const _vector& end = pm.waypoints[i].pos;
        const float length = planar_distance(start, end);
        if (length <= dist && i != 0) {
            dist -= length;
            start = end;
            continue;
        }
        // Within 0.1 of the leg's end the waypoint itself is given. That also covers a distance
        // longer than the whole path, which ends at the goal.
        if (length - dist < 0.1f) {
            out = end;
        } else {
            const _vector u = normalised(difference(end, start));
            out = {start.x + u.x * dist, start.y + u.y * dist, start.z + u.z * dist, 1};
        }
        return 1;
    }
    return 1;
}
