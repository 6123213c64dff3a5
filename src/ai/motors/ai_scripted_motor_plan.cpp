// The scripted motor's planning: the velocity and turn scripts of the
// ground stretch ahead, their speed profile, their timing and the sprint
// stretch. Pure arithmetic on the scripts, the path manager's waypoints
// and a few brain queries; it runs in every walking frame, so it allocates
// nothing once the scripts have grown and computes each heading once.

#include <algorithm>
#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_scripted_motor.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/movement/movement_math.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/console/variables.h"

namespace {

using namespace movement_math;
using node_t = ai_scripted_motor::move_script;
using script_t = ai_scripted_motor::script_t;
using waypoint_t = ai_path_manager::waypoint;

constexpr u8 var_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;
// Nonzero lets build_script put a node of obstruction_speed at the goal's trace point when a
// living object blocks the way.
uconsole::c_int s_pause_at_obstruction("ai_path_insert_pause_at_obstruction", var_flags, 0, 1, 1);
// Nonzero lets build_script put a node of est_end_speed at the path manager's goal_stopping_dist
// before the end of the stretch.
uconsole::c_int s_pause_at_est_end("ai_path_insert_pause_at_est_end", var_flags, 0, 1, 1);
// Read while the velocity script is built; nothing depends on it.
uconsole::c_int s_adjust_on_immediate_turns("ai_path_adjust_speed_on_immediate_turns", var_flags, 0, 1, 1);

constexpr float default_cruise = 3.0f;
constexpr float default_accel = 6.0f;
// Used in two units: as metres when waypoints or slowdowns lie too close together, and as a
// fraction of a segment (one sixteenth) in insert_slowdown.
constexpr float near_point = 0.0625f;
constexpr float obstruction_speed = 0.2f;
constexpr float est_end_speed = 1.0f;
constexpr float half_pi = 1.5707964f;
// 15 degrees in radians: how far the planned facing may swing from the first turn node's before
// the sprint window ends.
constexpr float sprint_cone = 0.2617994f;
// A turn factor below this would make a turn's time infinite.
constexpr float least_turn_factor = 0.01f;

float heading_of(const _vector& from, const _vector& to) { return fast_yaw_of(to.x - from.x, to.z - from.z); }

// The planning reads the sign as a minus b: outgoing + 0.8 * wrap(incoming, outgoing) goes from
// the outgoing heading back towards the incoming one.
float wrap(float a, float b) { return ai_motor::wrap_difference(a, b); }
float qw(float yaw) { return ai_motor::quantized_wrap(yaw); }

// One absolute tolerance for seconds and for fractions of a segment alike.
bool near(float a, float b) { return std::fabs(a - b) < 0.001f; }

// The shaping passes leave a pair alone: its start is fixed by a turn, its
// end is fixed by a turn it brakes for, or both keep their durations.
bool pair_is_fixed(const script_t& script, u32 i)
{
    // Reads node i + 1, so i must not be the last node. A turn-fixed end that the body speeds up
    // to is still open to shaping: 1 m/s to a fixed 2 m/s passes, 3 m/s to a fixed 2 m/s does not.
    const node_t& a = script[i];
    const node_t& b = script[i + 1];
    return (a.flags & node_t::turn_fixed) || ((b.flags & node_t::turn_fixed) && a.speed > b.speed) ||
           ((a.flags & node_t::keep_duration) && (b.flags & node_t::keep_duration));
}

// A node between `at` and the next one, at fraction f of the way.
bool insert_between(script_t& script, u32 at, float f, float speed, u32 flags)
{
    // The new node's dist, duration and start stay 0 and the node before it keeps its old dist.
    // The caller sets them, or process_velocity_script recomputes them later. The heading is the
    // next node's, because the new node lies on the same straight way.
    node_t node;
    node.position = lerp(script[at].position, script[at + 1].position, f);
    node.speed = speed;
    node.flags = flags;
    node.heading = script[at + 1].heading;
    return grown(script.insert(at + 1, node), "scripted motor's script");
}

void restart_from(script_t& script, u32 from)
{
    // Each start builds on the one before, so the nodes ahead of `from` must already be right.
    // Node 0's start is never written; a `from` of 0 counts as 1.
    for (u32 i = std::max(from, 1u); i < script.size(); ++i)
        script[i].start = script[i - 1].start + script[i - 1].duration;
}

// The weight of a turn made while walking at angle θ to the facing.
struct turn_factor {
    float strafe, backward;
    float operator()(float theta) const
    {
        // Linear from 1 (walking the way it faces) to `strafe` at 90 degrees, then on to
        // `backward` at 180. With strafe 0.5, an angle of 45 degrees gives q = 0.5 and 0.5 + 0.25
        // = 0.75.
        float f;
        if (theta < half_pi) {
            const float q = theta / half_pi;
            f = (1 - q) + strafe * q;
        } else {
            const float q = (theta - half_pi) / half_pi;
            f = strafe * (1 - q) + backward * q;
        }
        // The result divides a turn's time, hence the lower bound; a factor that is not finite
        // counts as no penalty.
        return std::isfinite(f) ? std::max(f, least_turn_factor) : 1.0f;
    }
    // Angles above 67.5 degrees are taken 45 degrees smaller: 90 becomes 45, while 60 stays 60.
    static float shifted(float theta) { return theta > 1.1780972f ? theta - 0.7853982f : theta; }
};

const waypoint_t* waypoint_at(const ai_path_manager& path, const node_t& node)
{
    // no_waypoint is larger than any index in the list, so the one range test rejects nodes
    // between waypoints as well as indexes past the end.
    return node.waypoint < path.waypoints.size() ? &path.waypoints[node.waypoint] : nullptr;
}

} // namespace

// ---- the whole plan ---------------------------------------------------------------

bool ai_scripted_motor::build_move_script(const ai_local_movement_goal& goal)
{
    // Emptied before anything can fail: an early return then leaves no node whose waypoint index
    // belongs to an earlier list. The serial records which list the new indexes refer to.
    empty_scripts();
    m_route_serial = driver().path_manager.route_serial;
    // The torso, the legs and the transform all turn as the body's yaw.
    const float yaw = body_yaw();
    float cruise, acceleration;
    build_script(goal, m_velocity, cruise, acceleration);
    if (m_velocity.size() < 2) {
        m_velocity.clear();
        return false;
    }
    // The order of the passes matters. The turn nodes copy their start times from the velocity
    // nodes, so these are timed first. Building the turns may lower speeds and mark nodes as
    // fixed, so the speed profile follows. Only then are the velocity times stretched to the turn
    // times, and the sprint stretch is laid over the result.
    estimate_velocity_time(m_velocity, cruise, acceleration);
    // turn_rate_t keeps only the address of this lambda, so the lambda needs a name and has to
    // live as long as `rate`. Passed as a temporary it would be gone by the next statement.
    const auto turning = [this](float speed) { return finite_or_zero(brain().max_body_ang_vel(speed)); };
    const turn_rate_t rate = turning;
    build_turn_script(goal, m_velocity, m_turn, quantized_wrap(yaw), rate, cruise, acceleration);
    process_velocity_script(goal, m_velocity, m_velocity.size(), cruise, acceleration);
    if (m_turn.size() > 1) {
        sync_scripts(m_velocity, m_turn);
        process_turn_script(m_turn, rate);
    }
    build_sprint_script(goal, quantized_wrap(yaw), quantized_wrap(yaw));
    // The sprint stretch shortens the velocity script's times; if the two ends now differ by a
    // millisecond or more, the velocity times are scaled to the turn script's again.
    if (m_turn.size() > 1 && !near(m_velocity.back().start, m_turn.back().start))
        sync_scripts(m_velocity, m_turn);
    return true;
}

void ai_scripted_motor::build_velocity_script(const ai_local_movement_goal& goal, script_t& script)
{
    // The velocity half alone: no first estimate and no turns. The durations come from the profile
    // pass, so a script of fewer than two nodes stays untimed.
    float cruise, acceleration;
    build_script(goal, script, cruise, acceleration);
    if (script.size() > 1)
        process_velocity_script(goal, script, script.size(), cruise, acceleration);
}

// ---- the velocity nodes --------------------------------------------------------------

void ai_scripted_motor::build_script(const ai_local_movement_goal& goal, script_t& script, float& cruise,
                                     float& acceleration)
{
    cruise = target_speed(0);
    if (cruise <= 0)
        cruise = default_cruise;
    acceleration = accel(0);
    if (acceleration <= 0)
        acceleration = default_accel;
    script.clear();
    // Node 0 is the body as it is now, with its actual speed, and names no waypoint. If even this
    // node cannot be stored the script stays empty, which build_move_script reports as false.
    node_t first;
    first.position = body() ? body()->xform.c : goal.target;
    first.speed = length3(driver().cur_vel);
    if (!grown(script.push_back(first), "scripted motor's script"))
        return;
    const ai_path_manager::waypoints_t& path = driver().path_manager.waypoints;
    const float sprint = target_speed(1);
    // The list counts from the goal, so the walk runs from its back, the next waypoint to reach,
    // down to index 0. The first waypoint that is not on the ground ends the stretch and gets no
    // node.
    for (u32 i = path.size(); i-- > 0;) {
        const waypoint_t& w = path[i];
        if (w.movementtype != ai::movement_ground)
            break;
        const waypoint_t* n = i > 0 ? &path[i - 1] : nullptr;
        const _vector& from = script.back().position;
        node_t node;
        node.position = w.pos;
        node.waypoint = i;
        // The cases go by priority: a waiting waypoint means a stop even at the goal, the goal
        // takes the arrival speed, and a movement type beyond a jump needs the body standing
        // before it starts.
        if (w.flags & waypoint_t::wp_wait) {
            node.speed = 0;
        } else if (!n) {
            node.speed = finite_or_zero(driver().arrival_speed());
        } else if (n->movementtype > ai::movement_jump) {
            node.speed = 0;
        } else {
            // A waypoint almost on top of its neighbour has no usable direction, and `in * out`
            // below would be close to zero. It is skipped, so the next one measures from the last
            // node kept. Waits and the goal are handled above and are never skipped.
            const float out = horizontal_distance(w.pos, n->pos), in = horizontal_distance(from, w.pos);
            if (out < near_point || in < near_point)
                continue;
            if (n->movementtype == ai::movement_jump) {
                node.speed = sprint;
            } else {
                const float dot = ((w.pos.x - from.x) * (n->pos.x - w.pos.x) + (w.pos.z - from.z) * (n->pos.z - w.pos.z)) /
                                  (in * out);
                // Corner speed from the cosine of the bend plus 0.2, capped at 1. At a cruise of 3
                // m/s a straight way keeps 3, a right angle gives 0.2 * 3 = 0.6, and a cosine of
                // -0.2 or less stops the body.
                const float c = dot + 0.2f;
                node.speed = c > 0 ? std::min(c, 1.0f) * cruise : 0.0f;
            }
        }
        if (!grown(script.push_back(node), "scripted motor's script"))
            break;
    }
    // insert_slowdown walks by `dist`, so the distances are filled in before it is called.
    // Splitting a segment keeps the total, so `length` still holds for the second slowdown.
    float length = 0;
    for (u32 k = 0; k + 1 < script.size(); ++k) {
        script[k].dist = horizontal_distance(script[k].position, script[k + 1].position);
        length += script[k].dist;
    }
    const uobject* blocker = goal.blocker.get();
    if (s_pause_at_obstruction.get_value() != 0 && goal.trace_result == -1 && blocker && blocker->is_alive())
        insert_slowdown(script, horizontal_distance(script[0].position, goal.trace_point), 0, obstruction_speed);
    const float stopping = driver().path_manager.goal_stopping_dist;
    if (s_pause_at_est_end.get_value() != 0 && stopping > 0)
        insert_slowdown(script, length - stopping, 0, est_end_speed);
    (void)s_adjust_on_immediate_turns.get_value();
}

void ai_scripted_motor::insert_slowdown(script_t& script, float distance, float unused, float speed)
{
    (void)unused;
    // A slowdown at or behind the body is dropped here; one beyond the script's end runs out of
    // the loop and changes nothing.
    if (distance <= near_point || script.size() < 2)
        return;
    for (u32 k = 0; k + 1 < script.size(); ++k) {
        const float e = script[k].dist;
        if (e <= 0)
            continue;
        // A distance equal to the segment's length moves on with 0 left and so lands on the next
        // node itself.
        if (!(e > distance)) {
            distance -= e;
            continue;
        }
        // With segments of 2 m and 4 m and a distance of 5 m, 3 m are left in the second: f =
        // 0.75, and the new node splits it into 3 m and 1 m. Near either end the existing node
        // takes the speed, which avoids a tiny segment.
        const float f = distance / e;
        if (f < near_point) {
            script[k].speed = speed;
        } else if (f > 1 - near_point) {
            script[k + 1].speed = speed;
        } else if (insert_between(script, k, f, speed, 0)) {
            script[k + 1].dist = e - distance;
            script[k].dist = distance;
        }
        return;
    }
}

void ai_scripted_motor::estimate_velocity_time(script_t& script, float cruise, float acceleration) const
{
    // Needs at least one node, as the last start is written at n - 1. These are first estimates
    // that give the turn planning its times; process_velocity_script replaces them except on
    // keep_duration segments.
    const u32 n = script.size();
    float start = 0;
    for (u32 k = 0; k + 1 < n; ++k) {
        node_t& a = script[k];
        node_t& b = script[k + 1];
        const float l = a.speed, o = b.speed;
        const float t = std::max(0.01f, a.dist - near_point);
        // Time and distance of the two ramps between the end speeds and cruise. At cruise 3 and
        // acceleration 6, from rest to rest, each ramp takes 0.5 s and 0.75 m; a t of 4 m then
        // leaves 2.5 m at cruise, and d = 2.5 / 3 + 1 = 1.83 s.
        const float u = std::fabs(cruise - l) / acceleration, w = std::fabs(cruise - o) / acceleration;
        const float su = (l + cruise) * u * 0.5f, sw = (o + cruise) * w * 0.5f;
        float d;
        if (t > su + sw) {
            d = (t - su - sw) / cruise + u + w;
        } else {
            // No room to reach cruise: f is the peak speed where speeding up turns into braking.
            // From rest to rest over 1 m at 6 m/s² it is sqrt(6) = 2.45 m/s and d = 0.82 s. A
            // short last segment entered while moving uses the mean speed instead.
            const float f = std::sqrt((l * l + o * o) * 0.5f + t * acceleration);
            const bool last = k + 2 == n;
            const float m = l + o > 2 ? (l + o) * 0.5f : 1.0f;
            if (f > l && f > o && !(last && l > 0.25f && t < m)) {
                d = std::fabs(f - l) / acceleration + std::fabs(f - o) / acceleration;
            } else {
                // Distance over mean speed, with the sum of the speeds held at 1 or more so that
                // two standing ends still give a finite time.
                d = 2 * t / std::max(l + o, 1.0f);
                if (last && l >= o && body() && body()->dcast_watchman()) {
                    a.flags |= node_t::keep_duration;
                    b.flags |= node_t::keep_duration;
                }
            }
        }
        a.duration = d;
        a.start = start;
        start += d;
    }
    script[n - 1].start = start;
}

// ---- the speed profile ------------------------------------------------------------------

void ai_scripted_motor::process_velocity_script(const ai_local_movement_goal& goal, script_t& script, u32 count,
                                                float cruise, float acceleration)
{
    (void)goal;
    const float a = acceleration;
    // `count` limits the shaping to the first nodes, which is how a sprint stretch is shaped
    // alone; the timing at the end covers the whole script. The script must not be empty.
    if (a > 0) {
        for (u32 i = 0; i + 1 < count; ++i) {
            node_t& p = script[i];
            node_t& q = script[i + 1];
            if (q.speed > p.speed) {
                const float tau = (q.speed - p.speed) / a;
                // The speed reachable from p over the segment, from v² = u² + 2as: from rest over
                // 0.5 m at 6 m/s² a planned 3 becomes 2.45. Going forward, each cap feeds the next
                // segment.
                if (p.dist < a * 0.5f * tau * tau + p.speed * tau)
                    q.speed = std::sqrt(p.speed * p.speed + 2 * a * p.dist);
            }
        }
        // Runs from the last node but one down to node 1. Node 0 is left out because it holds the
        // speed the body has now; with fewer than three nodes there is nothing to visit.
        for (u32 i = count >= 3 ? count - 2 : 0; i >= 1 && count > 2; --i) {
            node_t& p = script[i];
            const float g = script[i + 1].speed;
            if (p.speed > g) {
                const float tau = (p.speed - g) / a;
                const float room = g * g - 2 * a * p.dist;
                if (g * tau - a * 0.5f * tau * tau > p.dist && room >= 0)
                    p.speed = 2 * g - std::sqrt(room);
            }
        }
        // No step in the loop header: velocity_insert_node moves both i and count past the nodes
        // it adds, so a new node is not split again.
        for (u32 i = 0; i + 1 < count;) {
            if (pair_is_fixed(script, i))
                ++i;
            else
                velocity_insert_node(i, count, script, cruise, a);
        }
    }
    for (u32 i = 0; i < count; ++i)
        script[i].speed = std::max(script[i].speed, 0.0f);
    script[0].start = 0;
    for (u32 i = 0; i + 1 < script.size(); ++i) {
        node_t& p = script[i];
        node_t& q = script[i + 1];
        p.dist = horizontal_distance(p.position, q.position);
        // Two standing ends would give a mean speed of 0 and a segment that never gets walked.
        // Raising the end to 1 m/s makes 2 m take 4 s.
        if (std::fabs(p.speed) < 0.001f && std::fabs(q.speed) < 0.001f)
            q.speed = 1;
        if (!((p.flags & node_t::keep_duration) && (q.flags & node_t::keep_duration))) {
            const float mean = (p.speed + q.speed) * 0.5f;
            p.duration = mean > 0 ? p.dist / mean : 0.0f;
        }
        q.start = p.start + p.duration;
    }
    script[script.size() - 1].dist = 0;
}

void ai_scripted_motor::velocity_insert_node(u32& index, u32& count, script_t& script, float cruise,
                                             float acceleration)
{
    const u32 i = index;
    if (pair_is_fixed(script, i) || acceleration <= 0) {
        ++index;
        return;
    }
    const float a = acceleration, d = script[i].speed, e = script[i + 1].speed;
    const float h = horizontal_distance(script[i].position, script[i + 1].position);
    script[i].dist = h;
    if (h <= 0) {
        ++index;
        return;
    }
    // Times and distances of the ramps up from d and down to e. An end already faster than cruise
    // gives a negative time and distance, so it gets no ramp node.
    const float o = (cruise - d) / a, t = (cruise - e) / a;
    const float su = a * 0.5f * o * o + d * o, sv = a * 0.5f * t * t + e * t;
    if (h - 0.001f > su + sv) {
        // Both ends are copied before the first insertion, which shifts the end node's index and
        // may move the storage. The second fraction is measured on the whole segment, not from the
        // node just added.
        const _vector p0 = script[i].position, p1 = script[i + 1].position;
        if (su > 0.05f && o > 0.001f) {
            float x = su / h;
            // A fraction practically at an end is moved inside the segment so that the new node
            // does not coincide with its neighbour.
            x = near(x, 0) ? 0.1f : (near(x, 1) ? 0.9f : x);
            if (insert_between(script, index, x, cruise, 0))
                ++index, ++count;
        }
        if (h - sv > 0.05f && t > 0.001f) {
            // Where braking has to begin. From rest to rest over 4 m with cruise 3 and
            // acceleration 6, the ramps take 0.75 m each: the nodes land at 0.1875 and 0.8125 of
            // the way.
            float y = (h - sv) / h;
            y = near(y, 0) ? 0.8f : (near(y, 1) ? 0.2f : y);
            node_t node;
            node.position = lerp(p0, p1, y);
            node.speed = cruise;
            node.heading = script[index + 1].heading;
            if (grown(script.insert(index + 1, node), "scripted motor's script"))
                ++index, ++count;
        }
        ++index;
        return;
    }
    // Too short for cruise, but e is reachable from d at this acceleration: one node at the peak
    // speed p. From rest to rest over 1 m at 6 m/s² p is 2.45 m/s, halfway. Without two real
    // ramps, or with a peak not below cruise, the segment stays as it is.
    if (a > std::fabs(e * e - d * d) / (2 * h)) {
        const float p = std::sqrt((e * e + d * d) * 0.5f + h * a);
        const float c = (p - d) / a;
        if (c > 0.001f && (p - e) / a > 0.001f && cruise > p) {
            float x = (a * 0.5f * c * c + d * c) / h;
            x = near(x, 0) || near(x, 1) ? 0.5f : x;
            if (insert_between(script, index, x, p, 0))
                ++index, ++count;
        }
    }
    ++index;
}

void ai_scripted_motor::sync_scripts(script_t& vel, const script_t& turn)
{
    if (turn.size() < 2)
        return;
    // The last shared waypoint's time in each script. a0 holds the velocity script's time from
    // before scaling, because the starts after that waypoint have not been moved yet and d is read
    // from them.
    float a0 = 0, b0 = 0;
    u32 scan = 0;
    for (u32 i = 1; i < turn.size(); ++i) {
        const u32 wp = turn[i].waypoint;
        if (wp == node_t::no_waypoint)
            continue;
        u32 q = scan;
        while (q < vel.size() && vel[q].waypoint != wp)
            ++q;
        if (q == vel.size())
            continue;
        const float d = vel[q].start, e = turn[i].start;
        // A waypoint reached at 2 s in the velocity script but 3 s in the turn script stretches
        // every duration between the two anchors by 1.5. Speeds are left alone.
        const float scale = d - a0 > 0 ? (e - b0) / (d - a0) : 1.0f;
        for (u32 j = scan; j < q; ++j) {
            vel[j].duration *= scale;
            vel[j + 1].start = vel[j].start + vel[j].duration;
        }
        scan = q;
        a0 = d;
        b0 = e;
    }
}

// ---- the turn script ----------------------------------------------------------------------

void ai_scripted_motor::build_turn_script(const ai_local_movement_goal& goal, script_t& vel, script_t& turn,
                                          float start_yaw, const turn_rate_t& rate, float cruise, float acceleration)
{
    turn.clear();
    node_t first;
    first.position = body() ? body()->xform.c : goal.target;
    first.yaw = start_yaw;
    first.speed = length3(driver().cur_vel);
    if (!grown(turn.push_back(first), "scripted motor's script"))
        return;
    // The first pass places nodes with the facing wanted at each bend; the second goes back from
    // the end and makes each turn fit the time, which may alter `vel` too.
    turn_nodes_forward(vel, turn);
    turn_nodes_backward(vel, turn, rate, cruise, acceleration);
}

void ai_scripted_motor::turn_nodes_forward(script_t& vel, script_t& turn)
{
    const ai_path_manager& path = driver().path_manager;
    // The heading from the last turn node to the waypoint: when that node
    // was made at the previous waypoint, the previous outgoing heading.
    float carried = 0;
    bool have_carried = false;
    for (u32 i = 0; i < vel.size(); ++i) {
        const node_t& v = vel[i];
        const waypoint_t* w = waypoint_at(path, v);
        if (!w)
            continue;
        node_t& last = turn.back();
        // Written even if this waypoint gets no node below: the next waypoint then overwrites it
        // with the longer time. `last` is not used after the push_back, which may move the
        // storage.
        last.duration = v.start - last.start;
        const float incoming = have_carried ? carried : heading_of(last.position, v.position);
        // Slowdown nodes lie on the straight way between waypoints and say nothing about the
        // direction, so the outgoing heading is taken to the next waypoint.
        u32 next = i + 1;
        while (next < vel.size() && vel[next].waypoint == node_t::no_waypoint)
            ++next;
        node_t node;
        node.position = v.position;
        node.waypoint = v.waypoint;
        node.speed = v.speed;
        node.start = v.start;
        node.heading = incoming;
        if (next < vel.size()) {
            const float outgoing = heading_of(v.position, vel[next].position);
            if (w->flags & waypoint_t::wp_yaw) {
                node.yaw = w->yaw;
            } else {
                const float e = wrap(incoming, outgoing);
                // A bend of up to 0.1 rad gets no turn node. The carried heading is dropped with
                // it, because the last turn node is then no longer at the previous waypoint.
                if (std::fabs(e) <= 0.1f) {
                    have_carried = false;
                    continue;
                }
                // At the corner a fifth of the turn is done: incoming 0 and outgoing 1 rad give e
                // = -1 and a yaw of 0.2.
                node.yaw = qw(outgoing + 0.8f * e);
            }
            carried = outgoing;
            have_carried = true;
        } else {
            // The goal always takes the arrival direction, even when its waypoint carries a yaw; a
            // stretch that ends earlier keeps the waypoint's own.
            const bool own = (w->flags & waypoint_t::wp_yaw) && v.waypoint != 0;
            const _vector arrival = driver().arrival_dir();
            node.yaw = own ? w->yaw : yaw_of(arrival.x, arrival.z);
        }
        if (!grown(turn.push_back(node), "scripted motor's script"))
            return;
    }
}

void ai_scripted_motor::turn_nodes_backward(script_t& vel, script_t& turn, const turn_rate_t& rate, float cruise,
                                            float acceleration)
{
    const ai_path_manager& path = driver().path_manager;
    const turn_factor phi{finite_or_zero(brain().strafe_coef()), finite_or_zero(brain().backward_coef())};
    const float nostrafe = brain().nostrafe_speed();
    // Backward, because fitting a segment may change its start yaw, which is the end yaw of the
    // segment handled next.
    for (u32 v = turn.size() - 1; v >= 1; --v) {
        const u32 r = v - 1;
        const float b = turn[r].speed;
        float u = turn[r].duration;
        const float whole = wrap(turn[r].yaw, turn[v].yaw);
        const float h = qw(turn[v].heading);
        // j is the angle between the facing and the way at the segment's start, f the same at its
        // end. Turning through both means facing the way in between. If both are 0 there is
        // nothing to turn, and the division below would fail.
        const float j = std::fabs(wrap(qw(turn[r].yaw), h)), f = std::fabs(wrap(qw(turn[v].yaw), h));
        if (j + f == 0)
            continue;
        const float k = (f / phi(turn_factor::shifted(f)) + j / phi(turn_factor::shifted(j))) / (j + f);
        const float rb = std::max(rate(b), 1e-5f);
        // m is the time for the whole turn at the body's rate, and k stretches it for walking off
        // the facing. With m = 0.5 s and k = 2, a segment of 1 s becomes 1.5 s; one of 0.4 s is
        // all turning and becomes 0.8 s.
        const float m = (j + f) / rb;
        u = u > m ? u - m + k * m : u * k;
        float p = rb * u;
        if (u < m) {
            const float s = turn[r].duration / std::min(phi(j), phi(f));
            if (u < s) {
                u = s;
                p = rb * s;
            }
        }
        // Too fast to strafe and too little time to turn: the speed is lowered until the segment
        // lasts the full m.
        if (std::max(b, turn[v].speed) > nostrafe && u < m) {
            drop_speed_internal(m, r, v, vel, turn, cruise, acceleration);
            p = rb * m;
            u = m;
        }
        const waypoint_t* at = waypoint_at(path, turn[r]);
        // The turn still does not fit, so the body starts it earlier: the start yaw moves to
        // within p of the end yaw. With an end of 2, a start of 0 and p = 1.5 it becomes 0.5. A
        // waypoint's own yaw is kept, and v >= 2 keeps node 0, the body's real facing.
        if ((!at || !(at->flags & waypoint_t::wp_yaw)) && p < std::fabs(whole) && v >= 2) {
            float yaw = wrap(turn[v].yaw, turn[r].yaw) > 0 ? qw(turn[v].yaw - p) : qw(turn[v].yaw + p);
            const float swing = wrap(yaw, h), before = wrap(qw(turn[r].yaw), h);
            // The moved yaw would lie on the other side of the way's heading. The start faces
            // along the way instead, and the segment gets the time to turn from there to the end
            // yaw.
            if (std::fabs(swing) >= 0.001f && std::fabs(before) >= 0.001f && (swing > 0) != (before > 0)) {
                drop_speed_internal(std::fabs(wrap(qw(turn[v].yaw), h)) / rb, r, v, vel, turn, cruise, acceleration);
                yaw = h;
            }
            turn[r].yaw = yaw;
        }
        if (u > turn[r].duration) {
            turn[r].duration = u;
            restart_from(turn, v);
        }
    }
}

void ai_scripted_motor::drop_speed_internal(float time, u32 turn_node, u32 index, script_t& vel, script_t& turn,
                                            float cruise, float acceleration)
{
    turn[turn_node].duration = time;
    restart_from(turn, std::max(index, 1u));
    // Turn node 0 names no waypoint, and neither does velocity node 0, so the search pairs the two
    // starts.
    const u32 wp = turn[turn_node].waypoint;
    u32 f = 0;
    while (f < vel.size() && vel[f].waypoint != wp)
        ++f;
    if (f == vel.size() || time <= 0) {
        restart_from(vel, 1);
        return;
    }
    float h = vel[f].dist;
    // The nodes up to the next waypoint are merged into one segment, since their speeds would
    // contradict the new time. The bound always leaves an end node.
    while (f + 2 < vel.size() && vel[f + 1].waypoint == node_t::no_waypoint) {
        h += vel[f + 1].dist;
        vel.erase(f + 1);
    }
    if (f + 1 >= vel.size()) {
        restart_from(vel, f);
        return;
    }
    vel[f].dist = h;
    vel[f].duration = time;
    // The sum of the end speeds that covers h in `time`. For 3 m in 2 s it is 3: a start at 1 m/s
    // gives an end of 2. A start at 2.5 would leave only 0.5, so the end becomes 1 and the start
    // 2.
    const float l = 2 * h / time;
    node_t& next = vel[f + 1];
    next.flags |= node_t::turn_fixed;
    if (l - vel[f].speed > 1) {
        next.speed = l - vel[f].speed;
    } else {
        next.speed = 1;
        if (f > 0) {
            // The segment before now ends at a lower speed and is shaped again. Nodes added there
            // push f along. The start is marked fixed only afterwards, as the mark could keep
            // velocity_insert_node from working on that pair.
            vel[f].speed = std::max(0.0f, l - 1);
            const u32 before = vel.size();
            u32 i = f - 1, n = vel.size();
            velocity_insert_node(i, n, vel, cruise, acceleration);
            f += vel.size() - before;
            vel[f].flags |= node_t::turn_fixed;
        } else if (vel[0].speed > 1.001f) {
            const float s0 = vel[0].speed;
            const float d = std::max(0.1f, (h - time) * (s0 + 1) / (s0 - 1));
            if (d > 0.001f && d < h - 0.001f && insert_between(vel, 0, d / h, 1, node_t::turn_fixed)) {
                vel[0].dist = d;
                vel[1].dist = h - d;
            }
        }
    }
    restart_from(vel, std::max(f, 1u));
}

u32 ai_scripted_motor::build_turn_script(u32 a, u32 b, script_t& turn, const turn_rate_t& rate)
{
    // Splits a segment so that the body turns onto the way, faces it while walking, and turns to
    // b's yaw at the end. v and w are the seconds of those two turns. Returns the number of nodes
    // added after a, 0 when the turns do not fit.
    const float m = turn[b].heading;
    const float l = std::max(rate(turn[a].speed), 0.001f);
    const float v = std::fabs(wrap(m, turn[a].yaw)) / l;
    const float w = std::fabs(wrap(turn[b].yaw, m)) / l;
    const float t = turn[b].start - turn[a].start;
    const float late = 0.8f * t;
    u32 made = 0;
    if (v < 0.01f) {
        if (w > late || w < 0.05f)
            return 0;
        // Already facing the way: it is held until the last moment for the final turn. With t = 2
        // and w = 0.5 the new node stands 1.5 s after a.
        turn[a].yaw = m;
        made = build_insert_node(a, t - w, turn) != 0 ? 1 : 0;
    } else if (w < 0.01f) {
        if (v > late)
            return 0;
        made = build_insert_node(a, v, turn) != 0 ? 1 : 0;
    } else {
        if (t < v + w)
            return 0;
        // When the two turns fill 80% of the time or more, the detour over the way's heading is
        // made only if it fits and the yaws differ by more than 90 degrees.
        if (v + w >= late && !(v + w < t + 0.001f && std::fabs(wrap(turn[b].yaw, turn[a].yaw)) > half_pi))
            return 0;
        const u32 k = build_insert_node(a, v, turn);
        if (k == 0)
            return 0;
        // With t = 4, v = 1 and w = 0.5 the first node leaves 3 s; the second goes 2.5 s later,
        // half a second before b.
        const float rest = turn[k].duration - w;
        made = build_insert_node(k, rest > 0.001f ? rest : w, turn) != 0 ? 2 : 1;
    }
    for (u32 i = a + 1; i <= a + made; ++i) {
        turn[i].yaw = m;
        turn[i].heading = m;
    }
    return made;
}

void ai_scripted_motor::process_turn_script(script_t& turn, const turn_rate_t& rate)
{
    // Steps over the nodes just added, so a split segment is not split again.
    for (u32 i = 0; i + 1 < turn.size();)
        i += build_turn_script(i, i + 1, turn, rate) + 1;
}

u32 ai_scripted_motor::build_insert_node(u32 index, float time, script_t& script)
{
    const u32 n = script.size();
    u32 k = index;
    // `time` counts from node `index` and may run past several nodes. With durations of 1 s and 2
    // s, a time of 1.5 s falls 0.5 s into the second, which is split into 0.5 s and 1.5 s.
    while (k + 1 < n && time > script[k].duration + 0.001f) {
        time -= script[k].duration;
        ++k;
    }
    // 0 means no node was made, at or past the last node or without storage; a new node's index is
    // at least 1, so the two cannot be confused.
    if (k + 1 >= n)
        return 0;
    const float d = script[k].duration;
    const float f = d > 0 ? std::min(time / d, 1.0f) : 0.0f;
    // The yaw is not set here; build_turn_script gives it to the nodes it makes.
    node_t node;
    node.duration = std::max(d - time, 0.0f);
    node.speed = script[k].speed;
    node.start = script[k].start + f * (script[k + 1].start - script[k].start);
    node.position = lerp(script[k].position, script[k + 1].position, f);
    node.heading = script[k + 1].heading;
    script[k].duration = time;
    if (!grown(script.insert(k + 1, node), "scripted motor's script"))
        return 0;
    return k + 1;
}

float ai_scripted_motor::next_diff(const script_t& script, u32 index)
{
    if (index >= script.size())
        return 0;
    // Returns a yaw, not a difference: that of the first later node whose yaw is not exactly
    // equal, or the node's own when none differs.
    const float yaw = script[index].yaw;
    for (u32 i = index + 1; i < script.size(); ++i)
        if (script[i].yaw != yaw)
            return script[i].yaw;
    return yaw;
}

// ---- the sprint stretch ----------------------------------------------------------------------

void ai_scripted_motor::build_sprint_script(const ai_local_movement_goal& goal, float transform_yaw, float legs_yaw)
{
    bool wanted = m_sprint_request;
    const ai_path_manager& path = driver().path_manager;
    if (!wanted && path.target0.kind() == uskeleton::variant_entity) {
        const gtl::weak_ptr<uobject> target = path.target0.entity();
        const uobject* object = target.get();
        if (object && object->is_alive()) {
            const _vec3<float> v = object->lin_vel();
            // Compares squared speeds: a living target moving faster than 0.5 m/s calls for a
            // sprint as a request does.
            wanted = v.x * v.x + v.y * v.y + v.z * v.z > 0.25f;
        }
    }
    // Cleared before the checks below, so a request that cannot be met now does not start a sprint
    // in a later frame.
    m_sprint_request = false;
    if (!brain().can_sprint() || brain().preconds.test(ai::precond_close_combat))
        return;
    if (!wanted && std::fabs(wrap(transform_yaw, legs_yaw)) > sprint_cone)
        return;
    const float sprint = target_speed(1);
    if (m_turn.empty() || sprint == 0)
        return;
    float walk = target_speed(0);
    walk = walk > 0 ? walk : default_cruise;
    float walk_accel = accel(0);
    walk_accel = walk_accel > 0 ? walk_accel : default_accel;
    float window = sprint_window();
    const float arrival = finite_or_zero(driver().arrival_speed());
    // An arrival at a standstill needs time to brake, taken off the window: from 6 m/s at 6 m/s²
    // that is 1 s.
    if (std::fabs(arrival) < 1e-7f)
        window -= (sprint - arrival) / walk_accel;
    // Without a request or a moving target, the window must last longer than walking 3 m takes, 1
    // s at 3 m/s.
    if (!wanted && window <= 3 / walk)
        return;
    const u32 before = m_velocity.size();
    const u32 last = update_script_for_sprint(window, goal, m_velocity, sprint, path);
    if (last == 0)
        return;
    // `last` is an index, hence the + 1; the minimum covers a script of a single node, for which 1
    // is returned as well.
    process_velocity_script(goal, m_velocity, std::min(last + 1, m_velocity.size()), sprint, accel(1));
    m_sprint_nodes = s32(last + m_velocity.size() - before);
    // The stretch sprints from its first node unless it brakes for a turn
    // at once; then the frame's own rule would switch it off again at
    // once, so it is not switched on at all.
    if (!brakes_for_turn())
        sprinting(true);
}

float ai_scripted_motor::sprint_window() const
{
    const ai_path_manager& path = driver().path_manager;
    // The facing is compared with the first node's rather than the previous one's, so many small
    // turns in one direction also end the window. The turn script must not be empty.
    const float ref = m_turn[0].yaw;
    float window = 0;
    for (u32 i = 0; i < m_turn.size();) {
        const node_t& node = m_turn[i];
        const waypoint_t* w = waypoint_at(path, node);
        if ((w && (w->movementtype != ai::movement_ground || (w->flags & waypoint_t::wp_yaw))) ||
            std::fabs(wrap(ref, node.yaw)) > sprint_cone)
            break;
        window = node.start + node.duration;
        ++i;
        // Nodes that start inside the stretch already counted, or that last no time, are passed
        // without a check.
        while (i < m_turn.size() && (m_turn[i].start < window || std::fabs(m_turn[i].duration) < 1e-7f))
            ++i;
    }
    return window;
}

u32 ai_scripted_motor::update_script_for_sprint(float window, const ai_local_movement_goal& goal, script_t& vel,
                                                float sprint_speed, const ai_path_manager& path)
{
    (void)goal;
    if (vel.size() <= 1)
        return 1;
    // Node 0 keeps the body's present speed. The result is the index of the stretch's last node,
    // which is what the caller shapes up to.
    for (u32 k = 1; k < vel.size(); ++k) {
        node_t& node = vel[k];
        const waypoint_t* w = waypoint_at(path, node);
        const bool takes = !(node.flags & node_t::turn_fixed) && !(w && (w->flags & waypoint_t::wp_arrival));
        if (takes)
            node.speed = sprint_speed;
        if (k + 1 == vel.size())
            return k;
        // A node that keeps its own speed does not end the stretch, even if the window runs out in
        // its segment.
        if (!takes || !(window < node.start + node.duration))
            continue;
        // The window ends inside this segment: for a node starting at 2 s and lasting 4 s, a
        // window of 5 s gives f = 0.75, and the stretch ends at a new node there.
        float f = node.duration > 0 ? (window - node.start) / node.duration : 0.0f;
        if (near(f, 1))
            continue;
        // A window that ended before this node began splits its segment
        // halfway, as one ending at its start does.
        f = f < 0.001f ? 0.5f : f;
        if (!insert_between(vel, k, f, sprint_speed, 0))
            return k;
        // Node k + 2 exists because k was not the last node before the insertion. The old
        // segment's length is then shared between its two halves.
        vel[k + 1].dist = horizontal_distance(vel[k + 1].position, vel[k + 2].position);
        vel[k].dist -= vel[k + 1].dist;
        return k + 1;
    }
    return u32(vel.size() - 1);
}
