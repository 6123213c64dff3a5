// The base motor: yaw wraps and control, the path ahead, walking.

#include "ai/motors/ai_motor.h"

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/movement/movement_math.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

using namespace movement_math;

// Stands for "does not arrive" while the body is as good as still. It is finite, so comparisons
// with it keep working.
constexpr float standing_time = 3.40282e+38f;

bool holds_cover(const ai_path_manager::waypoint& point)
{
    return point.cover_lock.cover.get() != nullptr;
}

} // namespace

// ---- the slots ---------------------------------------------------------------------

ai_motor* ai_motor::construct(base_npc* body)
{
    // The pointer is only kept. The methods that use the body test it for null, so the motor can
    // be asked before it is bound.
    m_body = body;
    return this;
}

float ai_motor::move_speed() const
{
    return length3(m_driver.cur_vel);
}

float ai_motor::total_movement_time() const
{
    const float speed = length3(m_driver.cur_vel);
    // The threshold keeps a nearly zero speed from being divided by.
    return speed < 0.001f ? standing_time : total_movement_dist() / speed;
}

// ---- yaw wraps ------------------------------------------------------------------------

float ai_motor::quantized_wrap(float yaw)
{
    // A turn is cut into 65536 steps (10430.378 is 65536 / 2pi) and the u16 cast drops the whole
    // turns. Going through s32 first matters, because converting a negative float straight to
    // unsigned is undefined. For example -0.1 gives -1043, as u16 64493, and comes back as
    // -0.099996.
    const s32 steps = s32(yaw * 10430.378f);
    float wrapped = float(u16(steps)) * 9.58738e-5f;
    // Moves the upper half of [0, 2pi) below zero, so the result lies in [-pi, pi).
    if (wrapped >= pi)
        wrapped -= two_pi;
    return wrapped;
}

float ai_motor::fraction_wrap(float yaw)
{
    float turns = yaw / two_pi;
    // The cast truncates toward zero, so a negative yaw leaves a negative fraction, which the next
    // step lifts by one turn. For -7: -1.114 turns, then -0.114, then 0.886, which is 5.566 and
    // wraps to -0.717. No rounding to steps takes place, unlike in quantized_wrap.
    turns -= float(s64(turns));
    if (turns < 0)
        turns += 1;
    float wrapped = turns * two_pi;
    if (wrapped >= pi)
        wrapped -= two_pi;
    return wrapped;
}

float ai_motor::wrap_difference(float a, float b)
{
    // (-pi, pi]: a difference of exactly pi stays positive (a target right
    // behind is turned to the positive way), exactly -pi becomes +pi.
    float d = a - b;
    // One turn at most is corrected, which is enough when both yaws come wrapped. For a = 3 and b
    // = -3 the difference 6 becomes -0.283, the short way round.
    if (d - pi > 0)
        d -= two_pi;
    if (pi + d <= 0)
        d += two_pi;
    return d;
}

float ai_motor::yaw_of(float x, float z)
{
    // Yaw 0 looks along +z and grows toward +x, so (1, 0) gives pi / 2. The zero test pins the
    // answer for a point right at the body: atan2 of 0 and -0 would give pi.
    return x == 0 && z == 0 ? 0.0f : std::atan2(x, z);
}

float ai_motor::body_yaw() const
{
    if (!m_body)
        return 0;
    const _matrix& m = m_body->xform;
    const _vec4<float> axes = {m.k.x, m.k.z, m.i.x, m.i.z};
    // The heading is computed again only when one of the four horizontal axis components differs
    // from those it was taken from. m_yaw and m_yaw_axes must therefore be written together, as
    // set_yaw_to_object does.
    if (axes.x != m_yaw_axes.x || axes.y != m_yaw_axes.y || axes.z != m_yaw_axes.z || axes.w != m_yaw_axes.w) {
        m_yaw_axes = axes;
        m_yaw = base_npc::heading(m);
    }
    return m_yaw;
}

// ---- yaw control -----------------------------------------------------------------------

void ai_motor::update_yaw(float dt, float speed)
{
    // Set ahead of the returns below, so a motor without a goal reports its yaw as updated even
    // under automove.
    if (m_driver.path_manager.goaltype_value == ai::goal_none)
        m_driver.updated_yaw = true;
    if (m_driver.automove || !m_body)
        return;
    const float target = m_driver.target_yaw;
    const float delta = wrap_difference(target, quantized_wrap(body_yaw()));
    // The brain sees the remaining turn, measured from the quantized yaw, and by answering true
    // takes this update's turn over.
    if (m_brain.override_update_yaw(delta))
        return;
    // -1 asks for the driver's own yaw speed.
    const float rate = speed == -1 ? m_driver.yaw_speed : speed;
    const float cur = fraction_wrap(body_yaw());
    float yaw = target;
    if (target != cur) {
        const float limit = std::fabs(rate * dt);
        float turn = wrap_difference(target, cur);
        // The turn is limited to what the rate allows in dt, in either direction. With rate 3 and
        // dt 0.1 the limit is 0.3: from 0 toward 1 the body reaches 0.3, while from -3 toward 3
        // the turn is only -0.283 and is made whole, across the wrap.
        turn = turn > limit ? limit : (turn < -limit ? -limit : turn);
        yaw = quantized_wrap(cur + turn);
    }
    set_yaw_to_object(yaw, m_driver.target_yaw_who, 0);
}

void ai_motor::set_yaw_to_object(float yaw, const char* who, int flags)
{
    (void)who, (void)flags;
    // The comparison uses the same wrap as `cur` in update_yaw, so a body already at its target is
    // not written again.
    if (m_body && m_brain.can_turn_body() && yaw != fraction_wrap(body_yaw())) {
        // The turn reaches the transform at once, as a move does: the
        // motor's next reads of the body's yaw see it. When the axes did
        // turn, they are the yaw given: it is kept rather than taken back
        // out of them.
        const _matrix& m = m_body->xform;
        // `m` refers to the live transform, so the old axes must be copied before the turn. If
        // they come out unchanged, the cached pair still matches them and stays.
        const _vec4<float> before = {m.k.x, m.k.z, m.i.x, m.i.z};
        m_body->ai_set_yaw(yaw);
        m_body->apply_ai_pos_rot();
        const _vec4<float> after = {m.k.x, m.k.z, m.i.x, m.i.z};
        if (after.x != before.x || after.y != before.y || after.z != before.z || after.w != before.w) {
            m_yaw_axes = after;
            m_yaw = yaw;
        }
    }
}

void ai_motor::update_yaw_speed()
{
    if (!m_brain.yaw_speed_fixed())
        m_driver.yaw_speed = m_driver.calc_yaw_speed();
}

void ai_motor::target_yaw_update(float dt, float speed)
{
    // -1 computes the speed anew unless the brain holds it fixed, -2 keeps the driver's current
    // one, and another value replaces it. update_yaw then gets -1 and reads whatever was settled
    // here.
    if (speed == -1)
        update_yaw_speed();
    else if (speed != -2)
        m_driver.yaw_speed = speed;
    update_yaw(dt, -1);
}

void ai_motor::target_yaw_update(float yaw, const char* who, float dt, float speed)
{
    // The target goes in before the update, which reads it from the driver.
    m_driver.set_target_yaw(yaw, who);
    target_yaw_update(dt, speed);
}

void ai_motor::target_yaw_target_update(const _vector& point, const char* who, float dt, float speed)
{
    // Without a body the bearing is taken from the origin.
    const _vector at = m_body ? m_body->xform.c : _vector{0, 0, 0, 1};
    target_yaw_update(yaw_of(point.x - at.x, point.z - at.z), who, dt, speed);
}

void ai_motor::apply_move_facing(float facing_yaw, float move_yaw_value, float dt, const char* who)
{
    m_driver.set_target_yaw(facing_yaw, who);
    // The body turns toward the facing first, then move_yaw receives the walking yaw, so the two
    // may differ.
    update_yaw_speed();
    update_yaw(dt, -1);
    (void)move_yaw(move_yaw_value, who, 0);
}

// Sets the target without turning the body; a later yaw update does that.
float ai_motor::target_yaw_target(const _vector& point, const char* who, float offset)
{
    const _vector at = m_body ? m_body->xform.c : _vector{0, 0, 0, 1};
    float yaw = yaw_of(point.x - at.x, point.z - at.z);
    // The bearing alone is already within a half turn, but the offset can carry it out: 3 + 0.5
    // becomes about -2.783.
    if (offset != 0)
        yaw = quantized_wrap(yaw + offset);
    m_driver.set_target_yaw(yaw, who);
    return yaw;
}

float ai_motor::delta_yaw() const
{
    const float body = quantized_wrap(body_yaw());
    return m_driver.target_yaw == body ? 0.0f : wrap_difference(m_driver.target_yaw, body);
}

// ---- the path ahead ------------------------------------------------------------------------

float ai_motor::total_movement_dist() const
{
    const ai_path_manager::waypoints_t& path = m_driver.path_manager.waypoints;
    if (path.size() == 0 || !m_body)
        return 0;
    float total = 0;
    _vector from = m_body->xform.c;
    // Waypoints are stored goal first, so the next one is the last element and the walk runs down
    // to index 0. With the body at 0, path[1] at 4 and path[0] at 10, the total is 4 + 6 = 10. The
    // first waypoint that is not on the ground ends the sum.
    for (u32 i = path.size(); i-- > 0;) {
        if (path[i].movementtype != ai::movement_ground)
            break;
        total += horizontal_distance(from, path[i].pos);
        from = path[i].pos;
    }
    return total;
}

bool ai_motor::is_path_direct(float dist, float max_angle, _vector from, float ref_yaw) const
{
    const ai_path_manager::waypoints_t& path = m_driver.path_manager.waypoints;
    const u32 count = path.size();
    if (count == 0)
        return false;
    // This pass starts at the goal, index 0, and spends `dist` on the segments back toward the
    // body. With waypoints 3 apart and dist 5 it leaves 2, then -1, and stops at i = 2.
    u32 i = 0;
    for (; i < count; ++i) {
        if (i > 0)
            dist -= distance3(path[i].pos, path[i - 1].pos);
        if (dist < 0.001f)
            break;
        if (holds_cover(path[i]))
            return false;
    }
    // i is raised to at least 1 so that the unsigned subtraction cannot wrap when the loop stopped
    // at once.
    const u32 last = (i > 1 ? i : 1) - 1;
    // Runs from the next waypoint down to `last` inclusive.
    for (u32 k = count; k-- > last;) {
        if (holds_cover(path[k]))
            return false;
        // A start at or beyond the mark means none was given, and the first waypoint visited takes
        // its place.
        if (from.x >= ai::no_position_mark) {
            from = path[k].pos;
            continue;
        }
        // `from` stays put, so each bearing is measured from the start and not from the previous
        // waypoint. Without a reference yaw the first bearing becomes the reference.
        const float yaw = yaw_of(path[k].pos.x - from.x, path[k].pos.z - from.z);
        if (ref_yaw >= ai::no_position_mark)
            ref_yaw = yaw;
        else if (std::fabs(wrap_difference(ref_yaw, yaw)) > max_angle)
            return false;
    }
    return true;
}

_vector ai_motor::path_dir(float dist) const
{
    const ai_path_manager::waypoints_t& path = m_driver.path_manager.waypoints;
    if (path.size() == 0 || !m_body)
        return {0, 0, 0, 0};
    u32 k = path.size() - 1;
    // Distance is spent from the next waypoint on, not from the body, so dist 0 picks the next
    // waypoint itself. With waypoints 3 apart, dist 4 goes to 1, then -2, and picks the second one
    // after it. The goal is the farthest choice.
    while (dist > 0 && k > 0) {
        dist -= distance3(path[k].pos, path[k - 1].pos);
        --k;
    }
    const _vector d = {path[k].pos.x - m_body->xform.c.x, path[k].pos.y - m_body->xform.c.y,
                       path[k].pos.z - m_body->xform.c.z, 0};
    const float length = length3(d);
    // A body standing exactly on the chosen waypoint has no direction and gets the zero vector, as
    // an empty path does.
    return length == 0 ? _vector{0, 0, 0, 0} : _vector{d.x / length, d.y / length, d.z / length, 0};
}

// ---- walking ------------------------------------------------------------------------------

s32 ai_motor::move_normal_execute(ai_local_movement_goal& goal, int automove)
{
    if (goal.movementtype != ai::movement_ground)
        return move_ok;
    const s32 result = move_ground_execute(goal, automove);
    // A negative result goes to the driver first. If it does not deal with the failure, the rest
    // of the move time is given up.
    if (result < 0 && !m_driver.on_move_execute_failed(result))
        m_driver.move_time_left = 0;
    return result;
}

// automove is a reference so that clearing it reaches the caller, which passes it on to the walk.
float ai_motor::walk_speed(const ai_local_movement_goal& goal, int& automove)
{
    const float speed = automove ? m_driver.automove_speed(m_driver.move_time_left) : m_driver.anim_speed();
    if (speed > 0)
        return speed;
    // A body whose animation carries no speed is not moved by its root
    // motion: it walks at the request's speed, and the motor turns it (the
    // driver's automove flag would hold its yaw for the animation).
    automove = 0;
    m_driver.automove = 0;
    return goal.speed;
}

s32 ai_motor::move_ground_execute(ai_local_movement_goal& goal, int automove)
{
    const float speed = walk_speed(goal, automove);
    // The distance uses the mean of the old and new speeds: 2 before, 4 now and 0.5 left give 1.5.
    // It has to be computed before the walk overwrites cur_vel.
    const float travel = (length3(m_driver.cur_vel) + speed) * 0.5f * m_driver.move_time_left;
    return move_ground_execute_walk(goal, speed, travel, automove);
}

s32 ai_motor::move_ground_execute_walk(ai_local_movement_goal& goal, float speed, float travel, int automove)
{
    m_driver.cur_vel = {goal.direction.x * speed, goal.direction.y * speed, goal.direction.z * speed, 0};
    if (automove) {
        m_driver.move_time_left = 0;
        const u32 since = engine_now() - m_brain.last_update;
        // The longer of the frame and the time since the brain's last update is played, so a brain
        // that skipped frames covers the whole gap.
        const u32 frame = engine.timing().delta_ms();
        (void)m_driver.auto_movement(frame > since ? frame : since, {}, nullptr, 0);
        return move_ok;
    }
    const float left = m_driver.move_time_left;
    const float d = goal.distance;
    float step = travel;
    float consumed = left;
    // A step past the goal is cut to it and the unused time stays for the caller. With travel 3,
    // distance 2 and 0.6 left, 0.2 remains and 0.4 is consumed. At distance 0 nothing is consumed.
    if (travel > d) {
        m_driver.move_time_left = (1 - d / travel) * left;
        consumed = left - m_driver.move_time_left;
        step = d;
    } else {
        m_driver.move_time_left = 0;
    }
    if (step > 0) {
        if (m_body) {
            const _vector& at = m_body->xform.c;
            m_body->move({at.x + goal.direction.x * step, at.y + goal.direction.y * step,
                          at.z + goal.direction.z * step, 1},
                         consumed);
            m_body->apply_ai_pos_rot();
        }
        return move_ok;
    }
    // Reached when there is no speed, time or distance to move with; the driver decides whether
    // that counts as a stall.
    return m_driver.on_move_stalled(goal) ? move_ok : move_stalled;
}

s32 ai_motor::move_ground_step(_vector point, const gtl::weak_ptr<uobject>& object, float yaw, float time,
                               u32 clamp_flags, const ai_move_trace* trace)
{
    // The movement trace that watches an object comes with the movement
    // check (its -2 result); the base step watches nothing.
    (void)trace, (void)object;
    // Clamps the local copy of the point before the body moves there, so the caller's point does
    // not change.
    if (clamp_flags)
        move_ground_aimap_clamp(point, clamp_flags);
    if (m_body) {
        m_body->move(point, time);
        m_body->apply_ai_pos_rot();
    }
    // -1 means the yaw is left alone. The turn goes straight to the given yaw, without
    // update_yaw's speed limit.
    if (yaw != -1)
        set_yaw_to_object(yaw, "ai_motor::move_ground_step", 1);
    return move_ok;
}

void ai_motor::move_ground_aimap_clamp(_vector& point, u32 flags)
{
    ground::pos reached;
    const bool clear = m_driver.try_check_direction(point, reached, int(flags & 2), 0);
    const ground::holder* graph = m_brain.graph();
    // Without a reached cell or a graph there is no mesh position to compare with, and the point
    // stays as asked.
    if (reached.cell == ground::pos::invalid_cell || !graph)
        return;
    const _vector mesh = graph->position(reached);
    if (!clear && m_body) {
        const float x = point.x - mesh.x, y = point.y - mesh.y, z = point.z - mesh.z;
        // The body is told the square of the distance cut off: an offset of (3, 0, 4) reports 25.
        // This has to come before the point is replaced by the mesh position.
        m_body->on_ai_map_clamping(x * x + y * y + z * z);
        point = mesh;
    }
    // Closes nine tenths of the height gap: a point at 10 over a mesh at 12 goes to 11.8. After a
    // clamp the heights are already equal and nothing changes.
    if (m_brain.trace_ai_map_height(flags))
        point.y += (mesh.y - point.y) * 0.9f;
}
