// The step-planned motor's state: clearing, the locomotion signals, stops
// and scares, path changes, the frame's execution and persistence.

#include "ai/motors/ai_step_planned_motor.h"

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/movement/movement_math.h"
#include "animation/player/animated_control.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"

namespace {

using namespace movement_math;

using waypoint = ai_path_manager::waypoint;

// A signal names a walking speed change below this as standing.
constexpr float walking_speed = 0.2f;

// Clamps at the largest u32 instead of wrapping: with now at 0xFFFFFFF0 and ms at 10000 the result
// is 0xFFFFFFFF, where a wrapped sum would give a deadline that has already gone by.
u32 saturating_add(u32 now, u32 ms)
{
    return now > 0xFFFFFFFF - ms ? 0xFFFFFFFF : now + ms;
}

float finite_or(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

const char* const ai_step_planned_motor::graph_param_names[gp_count] = {
    "move_type", "step_move_speed", "move_speed", "lin_accel", "move_yaw_deg", "body_yaw_deg",
};

// ---- helpers --------------------------------------------------------------------------

_quat ai_step_planned_motor::yaw_rotation(float yaw)
{
    // The y component is the negated sine of the half angle, and rotation_yaw undoes exactly this
    // sign; change one and the other must follow. A yaw of 1 gives y = -0.479 and w = 0.878, which
    // rotation_yaw turns back into 1.
    return {0, -std::sin(yaw * 0.5f), 0, std::cos(yaw * 0.5f)};
}

float ai_step_planned_motor::rotation_yaw(const _quat& q)
{
    // Rounding can leave w slightly outside -1 to 1, where acos yields NaN. As fmin ignores a NaN
    // operand, a NaN w becomes 1 and the angle 0.
    const float w = std::fmax(-1.0f, std::fmin(1.0f, q.w));
    return -2.0f * std::acos(w) * (q.y < 0 ? -1.0f : 1.0f);
}

const ai_path_manager::waypoints_t& ai_step_planned_motor::path() const
{
    return driver().path_manager.waypoints;
}

u32 ai_step_planned_motor::target_index() const
{
    // Turns the count from the path's end into an array index. With 5 waypoints and target_wp 2
    // this gives 3, or 2 when on_waypoint is set; target_wp 0 would give 5 and is held at 4. A
    // count that does not fit, no_waypoint included, is read as 0.
    const u32 n = path().size();
    if (n == 0)
        return 0;
    const u32 t = target_wp >= n ? 0 : target_wp;
    u32 index = n - t;
    if ((flags & on_waypoint) && index > 0)
        --index;
    return index > n - 1 ? n - 1 : index;
}

void ai_step_planned_motor::write_param(graph_param id, float value) const
{
    // The ids may be unavailable at construct time, so each write retries the lookup until it
    // succeeds. An id still at 0xFFFF drops the write silently.
    if (!params_found)
        params_found = construct_params();
    if (params[id] != 0xFFFF)
        (void)driver().set_param(params[id], value);
}

void ai_step_planned_motor::write_move_type(float clear_value, float set_value) const
{
    write_param(gp_move_type, (flags & left_foot) ? set_value : clear_value);
}

void ai_step_planned_motor::take_foot_from_body()
{
    // Without a body the left foot is assumed.
    const base_npc* b = body();
    if (b && (b->anim_flags & base_npc_anim_flag::right_foot_first))
        flags &= ~left_foot;
    else
        flags |= left_foot;
}

float ai_step_planned_motor::average_speed() const
{
    return driver().avg_vel.calc_avg_speed();
}

// ---- the slots ------------------------------------------------------------------------

ai_motor* ai_step_planned_motor::construct(base_npc* body)
{
    // The base construct comes first because the lookup needs body(), and clear then writes
    // "move_type" through the ids found.
    ai_motor::construct(body);
    mid_start_time = 0;
    params_found = construct_params();
    clear(1);
    return this;
}

bool ai_step_planned_motor::construct_params() const
{
    // The driver reaches the body's skeleton once its construct has run.
    if (!body() || driver().npc != body() || body()->graph_values().size() == 0)
        return false;
    for (u32 i = 0; i < gp_count; ++i) {
        const u32 index = driver().param_index(str_shared(graph_param_names[i]));
        // 0xFFFF doubles as the mark for a missing name, so an index that does not fit below it
        // counts as missing too. One missing name neither stops the others nor makes the lookup
        // fail.
        params[i] = index == anim_params::no_param || index >= 0xFFFF ? u16(0xFFFF) : u16(index);
    }
    return true;
}

void ai_step_planned_motor::clear(int reset_graph)
{
    mid_start_time = 0;
    target_wp = no_waypoint;
    passed = 0;
    flags = default_flags;
    cur_speed = tgt_speed = -1;
    cur_accel = 0;
    stride = default_stride;
    target_hash = next_hash = 0;
    speed_hold = 0;
    if (mode != mode_scared)
        mode = mode_idle;
    if (!reset_graph)
        return;
    write_param(gp_move_type, 7);
    // With a path still present the old start_time is kept.
    if (path().size() == 0)
        start_time = engine_now();
}

float ai_step_planned_motor::min_stop_dist(float speed) const
{
    if (brain().anim_state == 2 || brain().body_state == 1)
        return 0.2f;
    return speed >= 3.0f ? 1.333f : 0.5f;
}

float ai_step_planned_motor::min_stopping_dist(float unused, float dist) const
{
    (void)unused;
    float a = 0.1f;
    // While the step target is in use, the body still has to finish the way to it before it can
    // stop. With the target 1.2 m off and a speed of 3 m/s the result is 1.2 + 0.1 + 1.333 =
    // 2.633, unless dist is larger.
    if (!(flags & from_body) && body())
        a = distance3(body()->xform.c, pos_target) + 0.1f;
    const float speed = move_speed();
    if (speed >= walking_speed)
        a += min_stop_dist(speed);
    return std::fmax(dist, a);
}

int ai_step_planned_motor::auto_waypoint_update(int& advanced)
{
    // Reports whether on_signal left waypoints to consume, taken before the loop counts them down;
    // it stays 1 even if the loop ends early.
    advanced = passed != 0 ? 1 : 0;
    for (u32 left = passed; left > 0; --left) {
        const ai_path_manager::waypoints_t& list = path();
        if (list.size() == 0 || !is_ground(list.back()))
            break;
        const u32 before = passed;
        s32 result = 0;
        // May re-enter on_path_changed, which zeroes passed; hence the copy in before, without
        // which the decrement below would wrap passed to 0xFFFFFFFF.
        driver().do_move_update_waypoint(result, 0);
        // A path change (on_path_changed) restarted the count.
        if (passed != before)
            break;
        // The path has lost its last element, so a count from the end must shrink with it to name
        // the same waypoint: 5 waypoints with target_wp 2 and 4 waypoints with target_wp 1 both
        // give index 3.
        --passed;
        if (target_wp != no_waypoint && target_wp > 0)
            --target_wp;
    }
    return 0;
}

void ai_step_planned_motor::scared(int on)
{
    if (on) {
        write_param(gp_move_type, 8);
        scared_until = saturating_add(engine_now(), scare_ms);
        mode = mode_scared;
        return;
    }
    if (mode != mode_scared)
        return;
    mode = cur_speed > walking_speed && path().size() != 0 ? mode_walking : mode_idle;
    cur_speed = average_speed();
    take_foot_from_body();
}

void ai_step_planned_motor::stop(int now)
{
    if (mode == mode_idle)
        return;
    // Only a request is recorded here; with now set, the planner runs at once, without a goal,
    // instead of waiting for the next frame.
    flags |= stop_requested;
    if (now)
        (void)set_params(nullptr);
}

int ai_step_planned_motor::stop_ex(const _vector& point)
{
    if (mode == mode_idle)
        return 0;
    stop_point = point;
    flags |= stop_requested | stop_at_point;
    return 1;
}

int ai_step_planned_motor::stop_ex()
{
    if (mode == mode_idle || !body())
        return 0;
    const _vector at = body()->xform.c;
    const ai_path_manager::waypoints_t& list = path();
    // Picks the stop point in order of preference: the path's goal, then a point 3 m from the body
    // toward the step target, then 3 m straight ahead of the body. The 0.1 m test on each axis
    // also keeps the division by the distance away from zero; a target 6 m away gives a factor of
    // 0.5.
    if (list.size() != 0) {
        stop_point = list[0].pos;
    } else if (!(flags & from_body) && (std::fabs(pos_target.x - at.x) > 0.1f || std::fabs(pos_target.y - at.y) > 0.1f ||
                                        std::fabs(pos_target.z - at.z) > 0.1f)) {
        stop_point = lerp(at, pos_target, 3.0f / distance3(at, pos_target));
    } else {
        const _vector& ahead = body()->xform.k;
        stop_point = {at.x + 3.0f * ahead.x, at.y + 3.0f * ahead.y, at.z + 3.0f * ahead.z, 1};
    }
    stop_point.w = 1;
    flags |= stop_requested | stop_at_point;
    return 1;
}

void ai_step_planned_motor::on_refind_ground_path()
{
    // The stop bits must go first, since on_path_changed returns at once while stop_at_point is
    // set.
    flags &= ~(stop_requested | stop_at_point);
    on_path_changed();
}

void ai_step_planned_motor::on_change_movementtype(ai::movementtype from, ai::movementtype to)
{
    (void)from;
    if (to != ai::movement_ground) {
        start_time = 0;
        return;
    }
    // Resets cur_speed and the foot bit, so both are taken from the body's real motion only
    // afterwards.
    clear(1);
    start_time = engine_now();
    cur_speed = average_speed();
    take_foot_from_body();
    if (cur_speed > walking_speed) {
        const float low = brain().anim_state_speed(1, 0), high = brain().anim_state_speed(5, 0);
        // The measured speed is brought into the range of the two animation speeds; the inner fmax
        // keeps that range valid should high be below low. With 1.5 and 4, a measured 0.5 becomes
        // 1.5.
        cur_speed = std::fmin(std::fmax(cur_speed, low), std::fmax(low, high));
        (void)set_params(nullptr);
    } else {
        cur_speed = 0;
        // After the clear above the mode is either idle or scared, so this plans only for a scare
        // that outlived it.
        if (mode != mode_idle)
            (void)set_params(nullptr);
    }
}

void ai_step_planned_motor::on_signal(const str_shared& signal)
{
    static const str_shared idle2walk_l("idle2walk_l"), walk2walk_l("walk2walk_l"), idle2walk_r("idle2walk_r"),
        walk2walk_r("walk2walk_r"), idle2walk("idle2walk"), walk2idle("walk2idle");
    const bool starts_left = signal == idle2walk_l, starts_right = signal == idle2walk_r;
    const bool walks_left = signal == walk2walk_l, walks_right = signal == walk2walk_r;
    const bool plain_start = signal == idle2walk, stops = signal == walk2idle;
    if (!(starts_left || starts_right || walks_left || walks_right || plain_start || stops))
        return;
    const ai_path_manager::waypoints_t& list = path();
    const u32 n = list.size();
    // Starting again with a stop point pending counts the whole path as passed, and the code below
    // then falls through to idle.
    if ((flags & stop_at_point) && plain_start) {
        passed = n;
        target_wp = no_waypoint;
    } else if (target_wp != no_waypoint && (target_wp != 0 || (flags & on_waypoint)) &&
               (plain_start || walks_right || walks_left)) {
        // Waypoints up to the step target are now behind. With target_wp 2, passed becomes 3 when
        // the target lies on its waypoint, since that one is reached too, and 2 otherwise.
        // auto_waypoint_update removes them later.
        passed = (flags & on_waypoint) ? target_wp + 1 : target_wp;
        if (flags & on_waypoint)
            target_wp = no_waypoint;
    }
    // The old step target is spent once a new step begins, so the next plan starts from the body.
    // path_changed also makes move_ground_execute break off its loop when the signal arrives
    // during a track update.
    flags |= from_body | plan_afresh | path_changed;
    if (n != 0 && is_ground(list.back()) && !plain_start && passed < n) {
        if (starts_left || starts_right) {
            mode = mode_starting;
        } else if (walks_left || walks_right) {
            // A scare keeps its mode through walking steps and follows the measured speed; an
            // ordinary step is taken to have reached the speed planned for it.
            if (mode == mode_scared) {
                cur_speed = average_speed();
            } else {
                mode = mode_walking;
                cur_speed = tgt_speed;
                if (speed_hold > 0)
                    --speed_hold;
            }
        } else {
            // Only "walk2idle" gets here, as plain_start was excluded above. The foot bit stays as
            // it was.
            mode = mode_stopping;
            write_param(gp_move_type, 7);
            cur_speed = 0;
        }
        if (starts_left || walks_left)
            flags |= left_foot;
        else if (starts_right || walks_right)
            flags &= ~left_foot;
        return;
    }
    // Reached with no path, a next waypoint off the ground, every waypoint passed, or a plain
    // start. This ends a scare as well.
    mode = mode_idle;
    write_param(gp_move_type, 7);
}

void ai_step_planned_motor::set_yaw_to_object(float yaw, const char* who, int pass)
{
    // Requests with pass 0 are dropped, so they do not turn the body against its steps.
    if (pass)
        ai_motor::set_yaw_to_object(yaw, who, pass);
}

s32 ai_step_planned_motor::move_ground_execute(ai_local_movement_goal& goal, int automove)
{
    (void)automove;
    const int planned = set_params(&goal);
    if (planned != 0)
        return planned;
    scripted_control* control = body() ? body()->runner() : nullptr;
    if (!control)
        return 2;
    ai_animation& d = driver();
    const u32 now = engine_now();
    // Plays the frame's time in slices, as a track update may stop short of now. With now 5000 and
    // 0.05 s left, from is 4950; if reached comes back as 4980, 30 ms of motion are applied and
    // 0.02 s remain.
    while (d.move_time_left >= 0.001f) {
        const u32 left = u32(d.move_time_left * 1000.0f);
        const u32 from = now - left;
        u32 reached = now;
        if (!control->update_tracks_partly(from, reached))
            return 2;
        const u32 advanced = reached > from ? reached - from : 0;
        (void)d.auto_movement(advanced, {}, nullptr, 11);
        if (start_time != 0 && from > start_time)
            start_time = from;
        d.move_time_left -= float(advanced) / 1000.0f;
        // A step began or the path changed within the slice, so the rest would run on an outdated
        // plan. The unspent time stays in move_time_left.
        if (flags & path_changed)
            return 2;
        // No progress was made, and another pass would repeat the same slice forever.
        if (advanced == 0)
            break;
    }
    d.move_time_left = 0;
    return 0;
}

// ---- path changes -------------------------------------------------------------------------

void ai_step_planned_motor::on_path_changed()
{
    if (flags & stop_at_point)
        return;
    const ai_path_manager::waypoints_t& list = path();
    const u32 n = list.size();
    const bool was_on = (flags & on_waypoint) != 0;
    // Zeroing passed is also how auto_waypoint_update notices the change, and target_wp 0 makes
    // nearest_waypoint search from the path's start rather than from an old count.
    passed = 0;
    target_wp = 0;
    flags &= ~on_waypoint;
    if (flags & plan_afresh) {
        // No step target is worth keeping, so the search starts at the brain's ground position,
        // scaled by 0.001 to the units of the path, with the body's height. from_body stays set on
        // this way out.
        const ground::pos& at = brain().ground_position();
        const float height = body() ? body()->xform.c.y : 0.0f;
        const u32 b = nearest_waypoint({float(at.x) * 0.001f, height, float(at.y) * 0.001f, 1});
        target_wp = n - (b > n ? n : b);
        return;
    }
    flags &= ~from_body;
    if (was_on) {
        // If the new path still holds the waypoint the step was aimed at, within 1 cm per axis,
        // the running step remains valid and only its count is renewed.
        for (u32 i = 0; i < n; ++i) {
            const _vector& w = list[n - 1 - i].pos;
            if (std::fabs(w.x - pos_target.x) <= 0.01f && std::fabs(w.y - pos_target.y) <= 0.01f &&
                std::fabs(w.z - pos_target.z) <= 0.01f) {
                target_wp = i;
                flags |= on_waypoint;
                return;
            }
        }
    }
    const u32 b = nearest_waypoint(pos_target);
    target_wp = n - (b > n ? n : b);
    if (n == 0)
        return;
    // b counts from the array's start, so the waypoint ahead is at b - 1, the same element that
    // target_wp = n - b names once on_waypoint is set. Closer than about 3 cm, the target counts
    // as lying on it.
    const _vector& w = list[b == 0 ? 0 : b - 1].pos;
    if (squared_distance(pos_target, w) < 0.001f) {
        flags |= on_waypoint;
        return;
    }
    const _vector toward = normalised(difference(w, pos_target));
    // Measures how much of the step leads along the new heading. With a stride of 1.285, a step of
    // that length straight along it projects to 1.285 and is kept; at a right angle it projects to
    // 0 and is marked as missing the path.
    const _vector walked = difference(pos_target, step_start);
    if (stride - 0.01f > walked.x * toward.x + walked.y * toward.y + walked.z * toward.z)
        flags |= path_changed;
}

u32 ai_step_planned_motor::nearest_waypoint(const _vector& p) const
{
    const ai_path_manager::waypoints_t& list = path();
    const u32 n = list.size();
    // Starts from the step target's count if it fits the path, else from the passed count, so
    // waypoints already behind are not considered. r is the number of elements left, and the
    // search walks from r - 1 down toward the goal at 0.
    const u32 start = target_wp < n ? target_wp : (passed > n ? 0 : passed);
    const u32 r = n - start;
    if (r <= 1)
        return r;
    float best = squared_distance(p, list[r - 1].pos);
    u32 found = r;
    float budget = nearest_budget;
    for (u32 i = r - 1; i >= 1 && budget > 0; --i) {
        const waypoint& v = list[i];
        const waypoint& u = list[i - 1];
        if (!is_ground(v))
            break;
        const _vector seg = difference(u.pos, v.pos);
        const float b = seg.x * seg.x + seg.y * seg.y + seg.z * seg.z;
        // Squared lengths are spent, so long segments use up the budget quickly: of several 4 m
        // segments, costing 16 each, two are tested.
        budget -= b;
        // A segment of almost no length has no direction and would make g / b meaningless.
        if (b < 1e-5f)
            continue;
        const _vector off = difference(p, v.pos);
        const float g = off.x * seg.x + off.y * seg.y + off.z * seg.z;
        if (g >= 0 && g <= b) {
            const _vector foot = lerp(v.pos, u.pos, g / b);
            const float d2 = squared_distance(p, foot);
            if (d2 < 0.001f)
                return i + 1;
            // The direction check runs only for points that would improve the result, and is
            // skipped within about 0.32 m, where the point counts as reachable.
            if (d2 < best && (d2 < 0.1f || driver().check_direction(p, foot, 1))) {
                best = d2;
                found = i;
            }
            continue;
        }
        const bool toward_u = g > b;
        const waypoint& candidate = toward_u ? u : v;
        const float d2 = squared_distance(p, candidate.pos);
        if (!(d2 < best))
            continue;
        const bool near = d2 < 0.1f;
        if (!near && !driver().check_direction(p, candidate.pos, 1))
            continue;
        best = d2;
        found = toward_u ? i : i + 1;
        // Nothing beyond a waypoint off the ground can be walked to, so the search ends there.
        if (toward_u && !is_ground(u))
            return i;
    }
    return found;
}

float ai_step_planned_motor::goal_yaw() const
{
    const ai_path_manager& pm = driver().path_manager;
    const _vector at = body() ? body()->xform.c : _vector{0, 0, 0, 1};
    // The most explicit source wins: the goal's own direction, the final waypoint's yaw, the
    // heading of the last path segment (goal first, so element 0 minus element 1), and last the
    // line from the body to the goal.
    if (pm.goalflags & ai_path_manager::goal_has_direction) {
        const _vector d = pm.get_goaldir(at);
        return yaw_of(d.x, d.z);
    }
    const ai_path_manager::waypoints_t& list = pm.waypoints;
    if (list.size() != 0) {
        if (list[0].flags & waypoint::wp_yaw)
            return list[0].yaw;
        if (list.size() >= 2)
            return yaw_of(list[0].pos.x - list[1].pos.x, list[0].pos.z - list[1].pos.z);
    }
    return yaw_of(pm.goalpos_value.x - at.x, pm.goalpos_value.z - at.z);
}

// ---- persistence --------------------------------------------------------------------------

void ai_step_planned_motor::save_active(u_archive& out)
{
    const u32 now = engine_now();
    out.w_vec3f(0, "_pos_target", "vec3f", {pos_target.x, pos_target.y, pos_target.z});
    out.w_vec4f(0, "_rot_target", "vec4f", {rot_target.x, rot_target.y, rot_target.z, rot_target.w});
    out.w_u32(0, "_wp_target", "u32", target_wp);
    out.w_fp32(0, "_cur_speed", "fp32", cur_speed);
    out.w_fp32(0, "_tgt_speed", "fp32", tgt_speed);
    out.w_fp32(0, "_cur_accel", "fp32", cur_accel);
    out.w_u8(0, "_mode", "u8", mode);
    out.w_u32(0, "_flags", "flags32, u32", flags);
    save_time(out, "start_time", start_time, now);
    save_time(out, "mid_start_time", mid_start_time, now);
}

void ai_step_planned_motor::load_active(u_archive& in, u16 version)
{
    (void)version;
    const u32 now = engine_now();
    // Must precede the reads: it gives the fields that are not saved their defaults and would wipe
    // the loaded ones. With 0 it leaves "move_type" alone.
    clear(0);
    const _vec3<float> p = in.r_vec3f(0, "_pos_target");
    const _vec4<float> q = in.r_vec4f(0, "_rot_target");
    target_wp = in.r_u32(0, "_wp_target");
    cur_speed = finite_or(in.r_fp32(0, "_cur_speed"), -1);
    tgt_speed = finite_or(in.r_fp32(0, "_tgt_speed"), -1);
    cur_accel = finite_or(in.r_fp32(0, "_cur_accel"), 0);
    const u8 saved_mode = in.r_u8(0, "_mode");
    flags = in.r_u32(0, "_flags");
    start_time = load_time(in, "start_time", now);
    mid_start_time = load_time(in, "mid_start_time", now);
    if (saved_mode > mode_scared) {
        rlog("! step motor: saved mode %u is not one, read as idle", saved_mode);
        mode = mode_idle;
    } else {
        mode = saved_mode;
    }
    // One bad component rejects position and rotation together, as they describe a single landing.
    // The body's own position and no rotation take their place.
    const bool target_ok = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) &&
                           std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    pos_target = target_ok ? _vector{p.x, p.y, p.z, 1} : (body() ? body()->xform.c : _vector{0, 0, 0, 1});
    rot_target = target_ok ? _quat{q.x, q.y, q.z, q.w} : _quat{0, 0, 0, 1};
    // The counts index the path from its end: one past the loaded path (or
    // a target that is no number) plans the step afresh.
    const u32 n = path().size();
    if (!target_ok || (target_wp != no_waypoint && target_wp > n)) {
        target_wp = no_waypoint;
        flags |= plan_afresh | from_body;
    }
    if (passed > n)
        passed = 0;
    // The scare's deadline is not saved, so a loaded scare runs its full 10 s again.
    if (mode == mode_scared)
        scared_until = saturating_add(now, scare_ms);
}
