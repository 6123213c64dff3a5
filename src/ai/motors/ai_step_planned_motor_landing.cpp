// The step-planned motor's landing: where the running step would end by
// its own root motion, moved onto the path and written into the step's
// move ideal as its position and rotation targets.

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_step_planned_motor.h"
#include "ai/movement/movement_math.h"
#include "ai/movement/movement_types.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"
#include "objects/base/base_npc.h"

namespace {

using namespace movement_math;

using waypoint = ai_path_manager::waypoint;

// The move ideal's bit that says its keys describe a step.
constexpr u32 mi_step = 0x20;
// Both bits are raised together wherever targets are written, in override_move_ideal and
// reuse_step, so position and rotation reach the move ideal as a pair.
constexpr u32 mi_targets = uskeleton::move_ideal::target_position_given | uskeleton::move_ideal::target_rotation_given;
// In radians, for the landing scan's comparison of path heading with step heading. The planner's
// own sharp-turn limit is a separate number in degrees.
constexpr float sharp_turn = 0.22689281f;  // 13 degrees

// Tests a box, not a sphere: an offset of 0.001 on all three axes passes a tolerance of 0.001,
// though the points are about 0.0017 apart. A NaN coordinate fails the test.
bool near_on_every_axis(const _vector& a, const _vector& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

float dot3(const _vector& a, const _vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// `t` is a distance only if `dir` has unit length; a negative `t` goes back behind `from`. The w
// of 1 marks the result as a position rather than a direction.
_vector along(const _vector& from, const _vector& dir, float t)
{
    return {from.x + t * dir.x, from.y + t * dir.y, from.z + t * dir.z, 1};
}

float clamped(float v, float limit)
{
    return std::fmax(-limit, std::fmin(limit, v));
}

// The heading of a rotation: its forward axis about the vertical, or its
// up axis when the forward one stands nearly upright. The axes are the
// rows of its matrix (turned_by), as a body's transform holds them.
float rotation_heading(const _quat& q)
{
    const _vector forward = turned_by({0, 0, 1, 0}, q);
    if (forward.x * forward.x + forward.z * forward.z > 3.637979e-12f)
        return yaw_of(forward.x, forward.z);
    const _vector up = turned_by({0, 1, 0, 0}, q);
    return yaw_of(up.x, up.z);
}

// Where the line from `from` along the unit `dir` meets the sphere of
// `radius` around `center` (the far crossing); 0 when it misses.
float sphere_crossing(const _vector& from, const _vector& dir, const _vector& center, float radius)
{
    const _vector off = difference(from, center);
    // With a unit `dir` the quadratic's leading factor is 1, so only b and c are needed. From 0.5
    // ahead of the center with radius 0.8, b is 0.5, c is 0.25 - 0.64 = -0.39, disc is 0.64 and
    // the crossing lies 0.3 further on.
    const float b = dot3(off, dir);
    const float c = dot3(off, off) - radius * radius;
    const float disc = b * b - c;
    return disc < 0 ? 0.0f : -b + std::sqrt(disc);
}

} // namespace

// Returns 1 when the ideal carries targets and 0 when it is left as it came. A landing is computed
// once for each value of mi.reserved: reuse_step answers repeated calls, and a new computation
// needs plan_afresh set. The result goes into target_wp, pos_target, rot_target and stride, from
// which set_params plans the following step.
int ai_step_planned_motor::override_move_ideal(u32 time, const _matrix& root, scripted* control,
                                               uskeleton::move_ideal& mi)
{
    (void)control;
    const ai_path_manager::waypoints_t& list = path();
    if (!(mi.flags & mi_step) || list.size() == 0) {
        // Without a step or a path the stored landing means nothing, so the planner is told to
        // start from the body and the next step to be planned anew.
        flags |= from_body | plan_afresh;
        return 0;
    }
    if (reuse_step(mi))
        return 1;
    // Even with plan_afresh set, a step whose mi.reserved lies before start_time gets no landing.
    // A start_time of 0 switches that test off.
    if (flags & plan_afresh) {
        if (start_time != 0 && mi.reserved < start_time)
            return 0;
    } else {
        return 0;
    }

    // The step's own landing from its root motion.
    const _quat q4_inv = quat_conj(mi.current.rotation);
    // The rotation the step adds, relative to its start pose. It is combined with the root's
    // rotation below to get the heading at the step's end.
    const _quat r = quat_normalised(quat_mul(q4_inv, mi.correction.rotation));
    // Row vectors, as the engine's transforms turn them: the step's
    // displacement into its start pose's frame, then out along the root.
    const _vector d = turned_by(difference(mi.correction.position, mi.current.position), q4_inv);
    // Squared length: a step that moves less than about 0.032 gets no landing.
    if (dot3(d, d) < 0.001f)
        return 0;
    const double det = double(object_math::determinant3(root));
    // A collapsed or mirrored root has no rotation to take the step along.
    if (!(det > 1e-9))
        return 0;
    _quat rq = {0, 0, 0, 1};
    // The cube root of the determinant is the scale of a uniformly scaled root: a determinant of 8
    // gives 2. The check above keeps it positive.
    _quat::build_exp(rq, root, 0.1, std::cbrt(det));
    const _vector p0 = {root.c.x, root.c.y, root.c.z, 1};
    const _vector rotated = turned_by(d, rq);
    const _vector predicted = {p0.x + rotated.x, p0.y + rotated.y, p0.z + rotated.z, 1};
    const float end_yaw = rotation_heading(quat_mul(rq, r));
    const _vector t1 = {mi.key0.position.x, mi.key0.position.y, mi.key0.position.z, 1};
    // The scan works with the step's real length. The clamp to min_stride and max_stride comes
    // only after it, and the landing functions called later, which divide by stride, see the
    // clamped value.
    stride = distance3(predicted, t1) + 0.001f;

    landing_scan_t scan;
    scan.yaw = end_yaw;
    scan_step_landing(scan, predicted, p0, t1, end_yaw);
    stride = std::fmax(min_stride, std::fmin(max_stride, stride));

    // Stopping takes its target from the goal or the stop point, so it goes ahead even if the scan
    // found no landing. In the other modes a failed scan leaves the ideal and the stored targets
    // untouched.
    if (mode == mode_stopping) {
        land_stopping(scan, end_yaw, time);
    } else {
        if (!scan.found)
            return 0;
        land_near_goal(scan, p0, end_yaw, time);
    }

    const u32 n = list.size();
    // The path is stored goal first, so target_wp counts from its far end. With 5 waypoints and
    // landing index 1 it is 3, and the next scan starts at 5 - 3 = 2 and visits list[1] first.
    target_wp = scan.index < n ? n - 1 - scan.index : no_waypoint;
    pos_target = scan.point;
    step_start = t1;
    rot_target = yaw_rotation(scan.yaw);
    mi.target_position = pos_target;
    mi.target_rotation = rot_target;
    mi.flags |= mi_targets;
    // This is the key reuse_step compares; it is stored only once all the targets it stands for
    // are in place.
    mid_start_time = mi.reserved;
    flags &= ~plan_afresh;
    return 1;
}

// Hands out the stored landing again if the ideal still has the same mi.reserved. If plan_afresh
// was raised in the meantime, the step must also still start where it did, within 0.001 on each
// axis, or the landing is computed again.
bool ai_step_planned_motor::reuse_step(uskeleton::move_ideal& mi)
{
    if (mid_start_time != mi.reserved)
        return false;
    if (flags & plan_afresh) {
        if (!near_on_every_axis(step_start, mi.key0.position, 0.001f))
            return false;
    } else {
        // The stored landing is still in force, so from here on set_params plans from pos_target
        // instead of from the body.
        flags &= ~from_body;
    }
    mi.target_position = pos_target;
    mi.target_rotation = rot_target;
    mi.flags |= mi_targets;
    return true;
}

// Walks the path from the last landing waypoint towards the goal until a segment holds the step's
// end, and leaves point, index and yaw in `scan`. Leaving the loop by a break, or running out of
// waypoints, does not set found.
void ai_step_planned_motor::scan_step_landing(landing_scan_t& scan, const _vector& predicted, const _vector& p0,
                                              const _vector& t1, float end_yaw) const
{
    const ai_path_manager::waypoints_t& list = path();
    const u32 n = list.size();
    u32 start = n - (target_wp < n ? target_wp : 0);
    // Without a valid target waypoint the scan resumes after the waypoints counted in `passed`. If
    // `passed` covers the whole path, start is 0 and the loop does not run.
    if (target_wp >= n)
        start = passed < n ? n - passed : 0;
    _vector prev = t1;
    const waypoint* prev_wp = nullptr;
    bool first = true;
    const _vector& goal = list[0].pos;
    for (u32 i = start; i-- > 0;) {
        const waypoint& w = list[i];
        // The step may not be carried over a waypoint to be hit precisely once that waypoint is
        // more than min_stride from the step's start.
        if (prev_wp && (prev_wp->flags & waypoint::wp_precise_hit) && distance3(prev, t1) > min_stride)
            break;
        // Only ground is walked, so the scan ends here. A jump still gives the step its heading,
        // taken from the cover the link leaves.
        if (!is_ground(w)) {
            float jump_yaw = 0;
            if (w.movementtype == ai::movement_jump && link_yaw(w.link_idx, jump_yaw)) {
                scan.yaw = jump_yaw;
                scan.facing = true;
            }
            break;
        }
        if (i != 0 && (w.flags & waypoint::wp_yaw)) {
            const float from_t1 = distance3(w.pos, t1);
            // A waypoint's own yaw counts within 2 of the step's start, or within 6 when the body
            // is slow and strafing is allowed. Beyond the stride it is blended in: at distance 3
            // the factor is 1 - 3/6, so half the turn is taken.
            if ((!(flags & facing_near) || distance3(prev, goal) > 2.0f) && distance3(w.pos, goal) > min_stride &&
                from_t1 < 6.0f &&
                (from_t1 < 2.0f || (cur_speed < 3.6f && !(w.flags & waypoint::wp_disable_strafing)))) {
                scan.facing = true;
                scan.yaw = from_t1 > stride ? scan.yaw + (1.0f - from_t1 / 6.0f) * wrap_difference(w.yaw, scan.yaw)
                                            : w.yaw;
            }
        }
        const float len = distance3(w.pos, prev);
        const _vector dir = len > 0 ? _vector{(w.pos.x - prev.x) / len, (w.pos.y - prev.y) / len,
                                              (w.pos.z - prev.z) / len, 0}
                                    : _vector{0, 0, 0, 0};
        // Skips zero-length and nearly vertical segments, which have no usable heading. `first`
        // stays set, so the next real segment is still measured by projection.
        if (dir.x * dir.x + dir.z * dir.z < 0.001f) {
            prev = w.pos;
            prev_wp = &w;
            continue;
        }
        if (!scan.facing)
            scan.yaw = yaw_of(dir.x, dir.z);
        // On the first segment the predicted end is projected onto the path. Past a corner that
        // projection would misjudge the length, so the landing is put where the segment leaves the
        // sphere of one stride around the root.
        const float t = first ? dot3(difference(predicted, prev), dir) : sphere_crossing(prev, dir, p0, stride);
        if (t > len + 0.001f) {
            prev = w.pos;
            prev_wp = &w;
            first = false;
            continue;
        }
        scan.index = i;
        scan.found = true;
        if (first && t < -0.001f) {
            // The predicted end lies behind the start of the first segment, so projection gives no
            // point on it. The closest reachable point of the path ahead is used instead.
            nearest_landing(scan, predicted, i);
        } else if (!(flags & facing_near) &&
                   std::fabs(wrap_difference(quantized_wrap(scan.yaw), quantized_wrap(end_yaw))) > sharp_turn &&
                   (t < stride * 0.333f || len < stride * 0.333f + t)) {
            // A sharp turn is taken at a waypoint, not halfway along.
            const bool before_half = t < len * 0.5f && prev_wp != nullptr;
            const waypoint& corner = before_half ? *prev_wp : w;
            scan.point = corner.pos;
            scan.index = before_half ? i + 1 : i;
            if (!scan.facing)
                scan.yaw = corner.yaw;
        } else {
            scan.point = along(prev, dir, t);
        }
        correct_sideways(scan, predicted, dir, t1);
        return;
    }
}

// Starts from list[from], which needs no check, and moves to a closer waypoint or segment point
// only if accept lets it through. The squared segment lengths are charged to the budget, which
// bounds the search on long paths.
void ai_step_planned_motor::nearest_landing(landing_scan_t& scan, const _vector& predicted, u32 from) const
{
    const ai_path_manager::waypoints_t& list = path();
    const ground::holder* graph = brain().graph();
    float best = squared_distance(predicted, list[from].pos);
    scan.point = list[from].pos;
    float budget = nearest_budget;
    const auto accept = [&](const _vector& candidate, u32 index) {
        const float d2 = squared_distance(predicted, candidate);
        if (!(d2 < best) || !graph)
            return;
        ground::pos reached;
        (void)driver().try_check_direction(candidate, reached, 1, 0);
        // The walk over the ground graph must end at the candidate itself. A nearer point that the
        // walk does not reach is dropped, and so is every candidate when there is no graph.
        if (reached.cell == ground::pos::invalid_cell || !near_on_every_axis(graph->position(reached), candidate, 0.001f))
            return;
        best = d2;
        scan.point = candidate;
        scan.index = index;
    };
    for (u32 i = from; i >= 1 && budget > 0; --i) {
        const waypoint& v = list[i];
        const waypoint& u = list[i - 1];
        if (!is_ground(v) || !is_ground(u))
            break;
        const _vector seg = difference(u.pos, v.pos);
        const float b = dot3(seg, seg);
        budget -= b;
        accept(u.pos, i - 1);
        if (b < 1e-5f)
            continue;
        // g / b is the projection's share of the segment. Ends are left out because the waypoints
        // are offered on their own; the index is that of the waypoint the segment leads to.
        const float g = dot3(difference(predicted, v.pos), seg);
        if (g > 0 && g < b)
            accept(lerp(v.pos, u.pos, g / b), i - 1);
    }
}

void ai_step_planned_motor::correct_sideways(landing_scan_t& scan, const _vector& predicted, const _vector& dir,
                                             const _vector& t1) const
{
    const _vector off = difference(scan.point, predicted);
    // `dir` is a unit vector, so the squared length of this cross product is the squared distance
    // of the predicted end from the path line. Up to 0.1, about 0.32 sideways, the point stays as
    // the scan set it.
    const _vector cross = {off.y * dir.z - off.z * dir.y, off.z * dir.x - off.x * dir.z, off.x * dir.y - off.y * dir.x, 0};
    const float c2 = dot3(cross, cross);
    if (!(c2 > 0.1f))
        return;
    scan.point = lerp(predicted, scan.point, 0.1f / c2);
    scan.point.w = 1;
    const ground::holder* graph = brain().graph();
    if (!graph)
        return;
    ground::pos reached;
    (void)driver().try_check_direction(scan.point, reached, 1, 0);
    if (reached.cell == ground::pos::invalid_cell)
        return;
    const _vector mesh = graph->position(reached);
    const float to_mesh = squared_distance(mesh, t1), to_point = squared_distance(scan.point, t1);
    if (std::fabs(to_mesh - stride * stride) < 1.21f * stride * stride - to_point)
        scan.point = {mesh.x, mesh.y, mesh.z, 1};
}

void ai_step_planned_motor::land_stopping(landing_scan_t& scan, float end_yaw, u32 time)
{
    const ai_path_manager& pm = driver().path_manager;
    scan.found = true;
    if (!(flags & stop_requested)) {
        scan.point = {pm.goalpos_value.x, pm.goalpos_value.y, pm.goalpos_value.z, 1};
        scan.index = 0;
        scan.yaw = goal_yaw();
        const waypoint& goal_wp = pm.waypoints[0];
        // A goal without a yaw of its own lets the brain choose the facing, and the turn from the
        // step's end is then limited to max_facing_turn. If the brain declines, goal_yaw stands.
        if (!(goal_wp.flags & waypoint::wp_yaw)) {
            ai_local_movement_goal goal;
            driver().calc_move_goal(&goal_wp, scan.point, tgt_speed, goal);
            goal.flags |= ai_local_movement_goal::planner_facing;
            if (brain().override_move_facing(goal, float(time) / 1000.0f))
                scan.yaw = end_yaw + clamped(wrap_difference(yaw_of(goal.facing.x, goal.facing.z), end_yaw),
                                             max_facing_turn);
        }
        flags |= on_waypoint;
        driver().set_target_yaw(scan.yaw, "ai_step_planned_motor");
    } else if ((flags & stop_at_point) && !near_on_every_axis(scan.point, stop_point, 0.001f)) {
        scan.yaw = yaw_of(stop_point.x - scan.point.x, stop_point.z - scan.point.z);
    }
}

// Adjusts a found landing to what lies ahead. The cases exclude each other and are tried in order:
// a jump, a precise waypoint, the goal, then plain walking, where only the yaw changes.
void ai_step_planned_motor::land_near_goal(landing_scan_t& scan, const _vector& p0, float end_yaw, u32 time)
{
    const ai_path_manager::waypoints_t& list = path();
    const waypoint& landing_wp = list[scan.index];
    const float dist = distance3(scan.point, landing_wp.pos);
    if (dist < 0.01f)
        flags |= on_waypoint;
    else
        flags &= ~on_waypoint;

    // The way on to the first waypoint that is not walked, or the end.
    float to_end = dist;
    u32 end = scan.index;
    // Stops at the last ground waypoint, so list[end - 1], if there is one, is the first that is
    // not walked or lies beyond the limit of 20.
    while (end > 0 && to_end < 20.0f && is_ground(list[end - 1])) {
        to_end += distance3(list[end].pos, list[end - 1].pos);
        --end;
    }
    const bool jump_ahead = end > 0 && list[end - 1].movementtype == ai::movement_jump;
    if (jump_ahead) {
        land_before_jump(scan, p0, end - 1, to_end);
        return;
    }
    const bool precise = (landing_wp.flags & waypoint::wp_precise_hit) ||
                         (scan.index > 0 && !is_ground(list[scan.index - 1]));
    if (dist < stride && precise) {
        if (std::fabs(dist - stride) >= 0.1f * stride)
            scan.point = lerp(landing_wp.pos, p0, 0.5f);
        else
            flags |= on_waypoint;
        scan.point.w = 1;
        return;
    }
    if (dist < stride && scan.index == 0) {
        if (!committed_to_path_cover()) {
            const float m = min_stop_dist(tgt_speed);
            if (dist < m) {
                // Shortens this step so that the stopping distance m remains after it. With stride
                // 0.8, dist 0.2 and m 0.6, f is (1.0 - 0.6) / 1.0 = 0.4, which leaves 0.6 to the
                // goal. If less than m remains in all, the way is halved.
                const float f = stride + dist <= m ? 0.5f : (stride + dist - m) / (stride + dist);
                scan.point = lerp(p0, landing_wp.pos, f);
                scan.point.w = 1;
            }
        }
        return;
    }
    if (scan.facing) {
        // Takes only this step's share of the turn: with stride 0.8 and 0.4 still to go to the
        // waypoint, two thirds of it.
        scan.yaw = end_yaw + clamped(wrap_difference(scan.yaw, end_yaw) * stride / (dist + stride), pi);
        return;
    }
    ai_local_movement_goal goal;
    driver().calc_move_goal(&landing_wp, scan.point, tgt_speed, goal);
    goal.flags |= ai_local_movement_goal::planner_facing;
    if (brain().override_move_facing(goal, float(time) / 1000.0f))
        scan.yaw = end_yaw + clamped(wrap_difference(yaw_of(goal.facing.x, goal.facing.z), end_yaw), max_facing_turn);
    else
        scan.yaw = end_yaw + clamped(wrap_difference(scan.yaw, end_yaw), pi);
}

// Fits a whole number of steps, this one included, into the way to the take-off and scales this
// step to match. `to_jump` is measured from the current landing, so the full way is to_jump +
// stride.
void ai_step_planned_motor::land_before_jump(landing_scan_t& scan, const _vector& p0, u32 jump_index, float to_jump)
{
    const ai_path_manager::waypoints_t& list = path();
    const waypoint& jump = list[jump_index];
    const ucover::cover* from = ucover_manager && jump.link_idx < ucover_manager->pe_links.size()
                                    ? ucover_manager->pe_links[jump.link_idx].from.object().get()
                                    : nullptr;
    float steps = to_jump / stride;
    const bool left = from && (from->allowed_actions & ucover::action::left_action);
    const bool right = from && (from->allowed_actions & ucover::action::right_action);
    // Both actions, neither or no cover means either foot will do. A to_jump of 2.3 strides gives
    // 3 steps, and one of 2.7 gives 4.
    if (left == right) {
        steps = std::floor(steps + 0.5f) + 1.0f;
    } else {
        // The body reaches the cover on the foot its side action needs.
        const float whole = std::floor(steps) + 1.0f;
        // An odd number of steps lands on the left foot exactly when left_foot is set. At 2.3
        // strides with left_foot set, 3 steps suit a cover with only the left action, while one
        // with only the right action takes 4.
        const bool lands_left = (u32(whole) % 2 == 1) == ((flags & left_foot) != 0);
        steps = lands_left == left ? whole : whole + 1.0f;
    }
    // This step is the last one, so it lands on the cover itself, or on the waypoint before the
    // jump when the link has no cover.
    if (steps < 2.0f) {
        const u32 at = jump_index + 1 < list.size() ? jump_index + 1 : jump_index;
        scan.point = from ? from->position : list[at].pos;
        scan.point.w = 1;
        float jump_yaw = 0;
        if (from && near_on_every_axis(scan.point, from->position, 0.01f) && link_yaw(jump.link_idx, jump_yaw)) {
            scan.yaw = jump_yaw;
            scan.facing = true;
        }
        flags |= on_waypoint;
        return;
    }
    // With to_jump at 2.3 strides and 3 steps the scale is 3.3 / 3 = 1.1; with 4 steps it is
    // 0.825.
    const float scale = (to_jump + stride) / steps / stride;
    scan.point = lerp(p0, scan.point, scale);
    scan.point.w = 1;
    if (scan.index == jump_index + 1)
        flags &= ~on_waypoint;
}
