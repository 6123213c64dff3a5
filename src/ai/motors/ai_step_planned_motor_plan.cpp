// The step-planned motor's planner: where the next step lands, at which
// speed and yaw, the six graph parameters and the mode machine.

#include <cmath>
#include <cstring>
#include <limits>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/motors/ai_step_planned_motor.h"
#include "ai/movement/movement_math.h"
#include "core/fs/compression.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/patrol_point.h"

namespace {

using namespace movement_math;

using waypoint = ai_path_manager::waypoint;

constexpr float to_degrees = 57.29578f;
// A step ends "on" a waypoint when it falls short of it by less than this
// share of a stride.
constexpr float snap_share = 0.6425f;
constexpr float sharp_turn_deg = 15.0f;
// Bounds the loop in detect_path_change, whose on_path_changed call runs between two readings of
// the path.
constexpr u32 max_change_passes = 3;

// Combines the raw bits of the coordinates, so the smallest shift of a waypoint gives a different
// hash. The memcpy reads the bits without breaking the aliasing rules.
u32 hash_of(const _vector& p)
{
    u32 x, y, z;
    std::memcpy(&x, &p.x, 4);
    std::memcpy(&y, &p.y, 4);
    std::memcpy(&z, &p.z, 4);
    return x ^ y ^ z;
}

// Takes off or adds one turn at most, so the result lies in [-pi, pi) only for inputs from -3 pi
// up to 3 pi. 3.5 becomes about -2.78.
float wrap(float a)
{
    if (a >= pi)
        return a - two_pi;
    if (a < -pi)
        return a + two_pi;
    return a;
}

float sign_of(float x)
{
    return x < 0 ? -1.0f : 1.0f;
}

// A speed change spread over whole steps of at most `a` each.
float stepped_speed(float current, float wanted, float a)
{
    // The number of steps is rounded to the nearest, so a share is close to `a` without being
    // capped by it: from 1 to 2 with `a` 0.3 makes three steps and returns about 1.33. The first
    // test ensures a quotient above 1, so the divisor is at least 1. Without a usable `a` the
    // speed stays.
    const float delta = wanted - current;
    if (std::fabs(delta) < a + 0.001f)
        return wanted;
    if (a > 0.0001f)
        return current + delta / std::floor(std::fabs(delta) / a + 0.5f);
    return current;
}

} // namespace

// Gives the heading of the cover the link starts from. On false `yaw` is left untouched, so
// callers keep the heading they had.
bool ai_step_planned_motor::link_yaw(u16 link_idx, float& yaw)
{
    if (!ucover_manager || link_idx >= ucover_manager->pe_links.size())
        return false;
    const ucover::cover* from = ucover_manager->pe_links[link_idx].from.object().get();
    if (!from)
        return false;
    const _vec3<float> n = compression::decompress::normal(from->direction);
    yaw = yaw_of(n.x, n.z);
    return true;
}

// With no goal, or while speed_hold is nonzero, as after start_walking, the current speed is kept
// instead of moving towards the brain's.
float ai_step_planned_motor::plan_target_speed(const ai_local_movement_goal* goal) const
{
    if (!goal || speed_hold != 0)
        return cur_speed;
    return stepped_speed(cur_speed, brain().target_speed(0), brain().step_acceleration);
}

// Notices a changed path by the hash of the waypoint the scan starts from, and returns in `k` how
// many waypoints still lie ahead: the next one is list[k - 1], and 0 means none.
void ai_step_planned_motor::detect_path_change(u32& k)
{
    const ai_path_manager::waypoints_t& list = path();
    const auto scan_start = [this, &list]() {
        const u32 n = list.size();
        const u32 t = target_wp >= n ? 0 : target_wp;
        u32 start = n - t;
        // A step that ends on its target waypoint has used it up. With 5 waypoints and target_wp
        // 3, k is 2, or 1 when on_waypoint is set.
        if ((flags & on_waypoint) && start != 0)
            --start;
        return start;
    };
    for (u32 pass = 0; pass < max_change_passes; ++pass) {
        const u32 n = list.size();
        if (n == 0)
            break;
        k = scan_start();
        const u32 hashed = k == n ? k - 1 : k;
        const u32 hash = hash_of(list[hashed].pos);
        if (hash == target_hash)
            break;
        // Moving on to the waypoint remembered as next is ordinary progress, not a change of path.
        bool changed = hash != next_hash;
        // With no waypoint remembered yet, an idle body counts as having a changed path only if it
        // is already moving.
        if (target_hash == 0 && mode == mode_idle)
            changed = move_speed() > 0.2f;
        target_hash = hash;
        next_hash = hashed > 0 ? hash_of(list[hashed - 1].pos) : 0;
        if (!changed)
            break;
        on_path_changed();
    }
    // on_path_changed may have altered what scan_start reads, so k is computed once more after the
    // loop.
    k = list.size() ? scan_start() : 0;
}

// Plans one step: finds k, scans for the landing, settles speed and angles, writes the graph
// parameters and lets run_mode_machine pick the move type. Without a goal it skips the smoothing
// of speed and acceleration and their parameters. Nonzero results mean no ordinary step: 1 without
// a path or body or when the idle body is already at the goal, 2 when it has nothing to walk to
// yet.
int ai_step_planned_motor::set_params(ai_local_movement_goal* goal)
{
    const ai_path_manager::waypoints_t& list = path();
    if (list.size() == 0 || !body())
        return 1;
    const float yaw0 = body_yaw();
    u32 k = 0;
    detect_path_change(k);
    const u32 n = list.size();

    // The step target moved on along the path when it lies on a later
    // segment already.
    if (goal && !(flags & plan_afresh)) {
        // Projects the stored landing onto the segment from list[k - 1] to list[k - 2] and drops
        // list[k - 1] when the landing is already past it, by no more than a stride. Otherwise the
        // scan would lead back to a waypoint left behind.
        while (k >= 2 && is_ground(list[k - 1]) && is_ground(list[k - 2])) {
            const _vector seg = difference(list[k - 2].pos, list[k - 1].pos);
            const float len = length3(seg);
            if (len < 0.001f)
                break;
            const _vector off = difference(pos_target, list[k - 1].pos);
            const float along = (off.x * seg.x + off.y * seg.y + off.z * seg.z) / len;
            if (along < 0 || along > stride)
                break;
            --k;
        }
    }

    // Planning normally continues from where the running step will land, not from where the body
    // is now; from_body marks that landing as unusable.
    const bool from_target = !(flags & from_body);
    const _vector origin = from_target ? pos_target : body()->xform.c;
    const float origin_yaw = from_target ? rotation_yaw(rot_target) : yaw0;
    tgt_speed = plan_target_speed(goal);

    step_plan plan;
    plan.yaw = origin_yaw;
    plan.speed = tgt_speed;
    scan_landing(plan, origin, k);
    tgt_speed = plan.speed;
    if (!plan.visited) {
        if (mode == mode_idle) {
            if (goal && k != 0 && !is_ground(list[k - 1]))
                passed = n - k;
            return 2;
        }
        // No ground was scanned, yet the body is moving, so the next waypoint stands in as the
        // landing. The factor is (1 + snap_share) squared, the same snapping reach as in
        // scan_landing.
        plan.index = k == 0 ? 0 : k - 1;
        plan.point = list[plan.index].pos;
        plan.snapped = squared_distance(origin, plan.point) < stride * stride * 2.697806f;
    }
    if (goal)
        driver().calc_move_goal(&list[plan.index], plan.point, tgt_speed, *goal);

    // Braking starts when the step ends at the goal and no more than a stride plus the stopping
    // distance is left. A body committed to the cover at the path's end does not brake here.
    bool arriving = plan.snapped && plan.index == 0 && !committed_to_path_cover() &&
                    distance3(list[plan.index].pos, origin) <= stride + min_stop_dist(tgt_speed);
    if (arriving) {
        plan.yaw = goal_yaw();
        plan.facing = plan.facing || (list[plan.index].flags & waypoint::wp_yaw);
    }
    // A requested stop counts as arriving wherever the step lands, and may turn the body towards
    // stop_point.
    if (flags & stop_requested) {
        arriving = true;
        if (flags & stop_at_point) {
            plan.yaw = yaw_of(stop_point.x - plan.point.x, stop_point.z - plan.point.z);
            plan.facing = true;
        }
    }

    const float move_angle = yaw_of(plan.point.x - origin.x, plan.point.z - origin.z);
    float body_angle = plan.yaw;
    // The brain is asked only when the path has set no facing. The turn is limited relative to the
    // body's present yaw, not the landing's.
    if (goal && !plan.facing && brain().override_move_facing(*goal, driver().move_time_left)) {
        const float wanted = yaw_of(goal->facing.x, goal->facing.z);
        const float turn = std::fmax(-max_facing_turn, std::fmin(max_facing_turn, wrap(wanted - yaw0)));
        body_angle = wrap(yaw0 + turn);
    }
    const float move_deg = wrap(move_angle - yaw0) * to_degrees;
    const float body_deg = wrap(body_angle - yaw0) * to_degrees;

    if (goal) {
        const float v3 = brain().anim_state_speed(3, 0);
        // A step that turns sharply is slowed towards the speed of state 3, again through
        // stepped_speed and not at once.
        if (tgt_speed > v3 && (std::fabs(move_deg) > sharp_turn_deg || std::fabs(body_deg) > sharp_turn_deg))
            tgt_speed = stepped_speed(cur_speed, v3, brain().step_acceleration);
        // A stride takes stride / cur_speed, so this is the speed change over that time: from 1.5
        // to 2 with stride 0.75 gives 1.0. The change since the last plan is then limited: with
        // move_time_left 0.5, cur_accel can move by 0.25.
        float a_new = (tgt_speed - cur_speed) * cur_speed / stride;
        const float limit = 0.5f * driver().move_time_left;
        if (std::fabs(a_new - cur_accel) >= limit + 0.001f)
            a_new = cur_accel + limit * sign_of(a_new - cur_accel);
        cur_accel = a_new;
    }

    write_param(gp_move_yaw, move_deg);
    write_param(gp_step_move_speed, tgt_speed);
    write_param(gp_body_yaw, body_deg);
    if (goal) {
        write_param(gp_move_speed, tgt_speed);
        write_param(gp_lin_accel, cur_accel);
    }

    // Runs last because it may overwrite the speed parameters through start_walking. A nonzero
    // result returns before path_changed is cleared, so the change is still pending at the next
    // call.
    const int result = run_mode_machine(goal, k, move_deg, body_deg, arriving, plan);
    if (result != 0)
        return result;
    if (goal)
        flags &= ~path_changed;
    return 0;
}

// Uses up the stride along the path. `rest` is what is left at each waypoint, and once negative it
// says how far short the step falls: stride 0.8 over segments of 0.5 and 1.0 leaves 0.3, then
// -0.7. Afterwards the scan goes on only to find a patrol point.
void ai_step_planned_motor::scan_landing(step_plan& plan, const _vector& origin, u32 k) const
{
    const ai_path_manager::waypoints_t& list = path();
    float rest = stride;
    _vector prev = origin;
    bool fixed = false;
    for (u32 i = k; i-- > 0 && rest > -20.0f;) {
        const waypoint& w = list[i];
        if (!is_ground(w)) {
            float jump_yaw = 0;
            if (!fixed && !plan.facing && w.movementtype == ai::movement_jump && link_yaw(w.link_idx, jump_yaw)) {
                if (-rest <= snap_share * stride) {
                    plan.yaw = jump_yaw;
                } else {
                    const float f = std::fmax(0.0f, std::fmin(1.0f, -stride / (rest + snap_share * stride)));
                    plan.yaw = wrap(plan.yaw + f * wrap(jump_yaw - plan.yaw));
                }
                plan.facing = true;
            }
            break;
        }
        plan.visited = true;
        const float len = distance3(w.pos, prev);
        rest -= len;
        if (fixed) {
            // Past the landing the scan only looks for a patrol point.
            plan_patrol_speed(plan, w, rest);
            if (plan.patrol_seen)
                break;
            prev = w.pos;
            continue;
        }
        // stride - rest is the way walked to this waypoint, so the limits are 6 and 2 along the
        // path, as in the landing scan. When the step falls well short the yaw is blended: after a
        // way of 3, half the turn.
        if (i != 0 && !plan.facing && (w.flags & waypoint::wp_yaw) && rest > stride - 6.0f &&
            (rest > stride - 2.0f || (cur_speed < 3.6f && !(w.flags & waypoint::wp_disable_strafing))) &&
            squared_distance(w.pos, list[0].pos) > 0.3249f) {
            plan.facing = true;
            if (rest <= -snap_share * stride)
                plan.yaw = wrap(plan.yaw + ((rest - stride) / 6.0f + 1.0f) * wrap(w.yaw - plan.yaw));
            else
                plan.yaw = w.yaw;
        }
        plan_patrol_speed(plan, w, rest);
        plan.index = i;
        if (len < 0.001f) {
            prev = w.pos;
            continue;
        }
        const _vector dir = {(w.pos.x - prev.x) / len, (w.pos.y - prev.y) / len, (w.pos.z - prev.z) / len, 0};
        if (rest >= 0.1f) {
            // A waypoint the step passes is kept as a provisional landing, which stands if the
            // path ends here or leaves the ground. A precise waypoint further than min_stride ends
            // the step for good.
            plan.point = w.pos;
            if (!plan.facing && i != 0)
                plan.yaw = w.yaw;
            // The step passes the goal: it ends there.
            plan.snapped = i == 0;
            if ((w.flags & waypoint::wp_precise_hit) && rest < stride - min_stride)
                fixed = true;
            prev = w.pos;
            continue;
        }
        // With stride 0.8 the snap reach is 0.514: falling 0.4 short puts the landing on the
        // waypoint, while falling 0.7 short leaves it on the segment, 0.7 before the waypoint.
        plan.snapped = -rest < snap_share * stride;
        if (plan.snapped) {
            plan.point = w.pos;
            if (!plan.facing && i != 0)
                plan.yaw = rest >= -0.1f ? w.yaw : yaw_of(dir.x, dir.z);
        } else {
            plan.point = {w.pos.x + rest * dir.x, w.pos.y + rest * dir.y, w.pos.z + rest * dir.z, 1};
            if (!plan.facing)
                plan.yaw = yaw_of(dir.x, dir.z);
        }
        prev = w.pos;
        fixed = true;
    }
}

// Only the first patrol point with a movement type sets the speed. If the step reaches it, its
// speed applies at once; otherwise the change starts only when the remaining way is needed for it.
void ai_step_planned_motor::plan_patrol_speed(step_plan& plan, const waypoint& w, float rest) const
{
    if (plan.patrol_seen)
        return;
    uobject* point = w.path_point.get();
    const patrol_point* patrol = point ? point->dcast_patrol_point() : nullptr;
    if (!patrol || patrol->state.movementtype() == patrol_state::none)
        return;
    plan.patrol_seen = true;
    const float wanted = brain().anim_state_speed(patrol->state.movementtype(), 0);
    if (rest > -snap_share * stride) {
        plan.speed = wanted;
        return;
    }
    const float cur = cur_speed;
    const float own = patrol->state.approaching_accel;
    const float a = (own > 0.001f ? own : brain().step_acceleration) * sign_of(wanted - cur);
    // Without any acceleration the change can never be spread: it starts
    // now (and a zero divisor never forms).
    const float needed = cur <= 0.001f ? wanted * stride * 0.5f
                         : a == 0      ? std::numeric_limits<float>::infinity()
                                       : (wanted + cur) * (wanted - cur) * stride * 0.5f / (cur * a);
    if (needed + rest < 0)
        return;
    float change = a;
    // Spreads the change over the way really left: in the same case at rest -1.5 it is 1.2 / -3 =
    // -0.4, a speed of 1.6. `rest` is negative here, so the divisor is not zero.
    if (cur > 0.001f)
        change = (wanted + cur) * (cur - wanted) * stride * 0.5f / (rest * cur);
    plan.speed = cur + change;
}

// True only if the path's target is a cover and the driver holds one with the same cover_id; the
// ids are compared, not the pointers.
bool ai_step_planned_motor::committed_to_path_cover() const
{
    const ai_path_manager& pm = driver().path_manager;
    const ucover::cover* target = pm.target1.kind() == uskeleton::variant_cover ? pm.target1.cover().get() : nullptr;
    const ucover::cover* held = driver().committed_cover.get();
    return target && held && target->cover_id == held->cover_id;
}

// Sets the speed outright, without steps of acceleration, and raises speed_hold so that
// plan_target_speed keeps it while the hold lasts.
void ai_step_planned_motor::start_walking(ai_local_movement_goal* goal)
{
    const float speed = brain().target_speed(0) >= 2.75f ? brain().anim_state_speed(3, 0) : brain().anim_state_speed(1, 0);
    tgt_speed = cur_speed = speed;
    cur_accel = 0;
    speed_hold = 2;
    write_param(gp_step_move_speed, speed);
    if (goal) {
        write_param(gp_move_speed, speed);
        write_param(gp_lin_accel, 0);
    }
    write_param(gp_move_type, 4);
}

// Picks the move type for the planned step from the mode. It also sets facing_near anew on each
// call, and scan_step_landing reads that flag to decide on waypoint yaws and sharp corners.
int ai_step_planned_motor::run_mode_machine(ai_local_movement_goal* goal, u32 k, float move_deg, float body_deg,
                                            bool arriving, const step_plan& plan)
{
    const ai_path_manager::waypoints_t& list = path();
    flags &= ~facing_near;
    // A turning step needs a body turn of at least 6.666 degrees that goes with the movement:
    // nearly straight ahead, to the same side within 90 degrees, or almost the same angle. Move 20
    // and body 30 qualify; move -20 and body 30 do not.
    const bool turning_step = std::fabs(body_deg) >= 6.666f &&
                              (std::fabs(move_deg) < 3.333f ||
                               (move_deg * body_deg > 0 && move_deg > -90.0f && move_deg < 90.0f) ||
                               std::fabs(move_deg - body_deg) < 6.666f);
    switch (mode) {
    case mode_scared:
        if (arriving) {
            mode = mode_idle;
            driver().set_target_yaw(plan.yaw, "ai_step_planned_motor");
            write_move_type(6, 5);
        } else if (engine_now() < scared_until) {
            flags |= facing_near;
        } else {
            // When the scare is over, the speed and foot are taken from the body before walking
            // resumes, since the stored ones may no longer match it.
            cur_speed = average_speed();
            take_foot_from_body();
            mode = mode_walking;
            if (turning_step)
                write_move_type(3, 2);
            else
                write_move_type(1, 0);
        }
        return 0;
    case mode_idle: {
        const waypoint& landing = list[plan.index];
        if (!is_ground(landing))
            return 0;
        flags |= facing_near;
        const bool at_goal_end = plan.index == 0;
        const float d2 = squared_distance(body()->xform.c, landing.pos);
        const float m = (brain().anim_state == 2 || brain().body_state == 1) ? 0.2f : 0.5f;
        // Already at the landing: `passed` is recorded so that later scans skip the waypoints
        // behind. The goal gives 1; an earlier waypoint still sets the body walking and gives 2.
        if (d2 < m * m) {
            passed = list.size() - k;
            if (!at_goal_end) {
                if (cur_speed >= 0.2f)
                    write_move_type(1, 0);
                else
                    start_walking(goal);
            }
            return at_goal_end ? 1 : 2;
        }
        // A goal within one stride plus the tolerance gets the arriving move type straight away:
        // with stride 0.8 and m 0.5, anything closer than 1.3.
        if (at_goal_end && d2 < (stride + m) * (stride + m))
            write_move_type(6, 5);
        else if (cur_speed < 0.2f)
            start_walking(goal);
        else
            write_move_type(1, 0);
        return 0;
    }
    case mode_starting:
    case mode_walking:
        if (arriving) {
            driver().set_target_yaw(plan.yaw, "ai_step_planned_motor");
            write_move_type(6, 5);
            return 0;
        }
        // The first two conditions are exactly the opposite of turning_step. A slow body with a
        // facing of its own also takes the plain step, even where the angles would call for a
        // turning one.
        if (std::fabs(body_deg) < 6.666f ||
            (std::fabs(move_deg) >= 3.333f && (move_deg * body_deg <= 0 || std::fabs(move_deg) >= 90.0f) &&
             std::fabs(move_deg - body_deg) >= 6.666f) ||
            (plan.facing && cur_speed < 3.6f)) {
            write_move_type(1, 0);
            if (plan.facing)
                flags &= ~facing_near;
            else
                flags |= facing_near;
        } else {
            write_move_type(3, 2);
        }
        return 0;
    default:
        return 0;
    }
}
