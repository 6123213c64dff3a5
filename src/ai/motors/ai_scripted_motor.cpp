// The scripted motor: its slots, the frame's execution and the sampling of
// the two scripts (the planning is in ai_scripted_motor_plan.cpp).

#include "ai/motors/ai_scripted_motor.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/movement/movement_math.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

using namespace movement_math;

constexpr float no_step = 1e-5f;
constexpr float idle_speed = 0.0625f;
constexpr float stopped_speed = 0.001f;
// In seconds: a node ending within a millisecond of the frame's time counts as walked.
constexpr float consumed_slack = 0.001f;


} // namespace

// ---- the slots ---------------------------------------------------------------------

ai_motor* ai_scripted_motor::construct(base_npc* body)
{
    ai_motor::construct(body);
    m_stopped = false;
    m_sprinting = false;
    m_sprint_request = false;
    // With -1, walk_planned's count test fails for any number of consumed nodes, so a sprint
    // without a planned length is stopped.
    m_sprint_nodes = -1;
    return this;
}

// The speed lives in the driver's parameter, and the getter falls back on the velocity's length
// when that parameter is absent.
float ai_scripted_motor::move_speed(float speed)
{
    driver().set_driver_param(ai_animation::p_move_speed, speed);
    return speed;
}

float ai_scripted_motor::move_speed() const
{
    if (driver().has_driver_param(ai_animation::p_move_speed))
        return driver().driver_param(ai_animation::p_move_speed);
    return ai_motor::move_speed();
}

float ai_scripted_motor::total_movement_time() const
{
    // The last node's start is the sum of the durations before it: durations 0.5 and 1.0 followed
    // by a final node give 1.5 s.
    return m_velocity.empty() ? ai_motor::total_movement_time() : m_velocity.back().start;
}

void ai_scripted_motor::move_stop()
{
    // A repeated stop does nothing, so the speed parameter is not reset again.
    if (m_stopped)
        return;
    m_stopped = true;
    // The graph's "sprinting" goes back to 0 with the flag: a body stopped
    // mid-sprint would otherwise keep its sprint pose standing.
    sprinting(false);
    m_sprint_nodes = -1;
    m_velocity.release();
    m_turn.release();
    if (brain().should_reset_speed_on_stop())
        (void)move_speed(stopped_speed);
}

float ai_scripted_motor::min_stopping_dist(float dist, float accel) const
{
    (void)accel;
    const ai_path_manager& path = driver().path_manager;
    // A goal with a neighborhood raises the distance to at least half of it: 0.2 with a
    // neighborhood of 1 gives 0.5. Otherwise a body faster than 2 gets at least 0.3.
    if (path.goaltype_value != ai::goal_none && path.goal_neighborhood != 0)
        return std::max(dist, path.goal_neighborhood * 0.5f);
    return length3(driver().cur_vel) > 2.0f && dist < 0.3f ? 0.3f : dist;
}

void ai_scripted_motor::sprinting(bool on)
{
    // The pending request is cleared even when the state stays the same, while the graph's
    // parameter is written only on a change.
    m_sprint_request = false;
    if (on == m_sprinting)
        return;
    m_sprinting = on;
    driver().set_driver_param(ai_animation::p_sprinting, on ? 1.0f : 0.0f);
}

float ai_scripted_motor::target_speed(int kind) const { return finite_or_zero(brain().target_speed(kind)); }

float ai_scripted_motor::accel(int kind) const { return finite_or_zero(brain().accel(kind)); }

// Moves with the base walk and no plan, for a goal with no step distance or one whose script could
// not be built.
s32 ai_scripted_motor::internal_teleport(ai_local_movement_goal& goal, int automove, float speed)
{
    // NAN marks the yaw as unknown, so move_facing derives it from the goal's facing vector.
    move_facing(goal, NAN);
    const s32 result = ai_motor::move_ground_execute(goal, automove);
    (void)move_speed(speed);
    return result;
}

float ai_scripted_motor::bodydirs_start_yaw() const { return quantized_wrap(body_yaw()); }

float ai_scripted_motor::legdirs_start_yaw() const { return quantized_wrap(body_yaw()); }

// ---- the frame ---------------------------------------------------------------------

s32 ai_scripted_motor::move_ground_execute(ai_local_movement_goal& goal, int automove)
{
    const float t = driver().move_time_left;
    // Before any facing: a body whose animation carries no speed walks
    // itself, and the driver's automove flag would hold its yaw.
    (void)walk_speed(goal, automove);
    if (goal.step_distance < no_step)
        return internal_teleport(goal, automove, idle_speed);
    // The request stays set across frames until sprinting() clears it.
    if (!m_sprint_request && ((goal.flags & ai_local_movement_goal::force_sprint) || brain().must_sprint()))
        m_sprint_request = true;
    // Done before `keep` is worked out, because only a running sprint may keep its scripts.
    if (m_sprinting && !brain().can_sprint())
        stop_sprinting();
    // A sprint walks on along its existing scripts while the route serial is unchanged. In all
    // other cases the scripts are planned anew each frame.
    const bool keep = m_sprinting && !m_velocity.empty() && !m_turn.empty() &&
                      m_route_serial == driver().path_manager.route_serial;
    if (!keep && !build_move_script(goal))
        return internal_teleport(goal, automove, goal.speed);
    return walk_planned(goal, automove, t);
}

// Samples both scripts at the frame's time, turns the body toward the planned yaw and takes one
// step with the base walk. Only a continuing sprint then cuts the walked part off the scripts,
// since other plans are rebuilt next frame.
s32 ai_scripted_motor::walk_planned(ai_local_movement_goal& goal, int automove, float t)
{
    float v = length3(driver().cur_vel);
    const float d = move_script_dist(v, m_velocity, t);
    const float torso = bodydirs_start_yaw();
    brain().clamp_move_speed(v, torso, legdirs_start_yaw());
    if (brakes_for_turn())
        sprinting(false);
    (void)move_speed(v);
    // The largest turn for this frame: 4 rad/s over 0.05 s allows 0.2 rad.
    const float turn = finite_or_zero(brain().max_body_ang_vel(v)) * t;
    const float y = move_script_yaw(m_turn, torso, t, turn);
    // The planned facing for the brain and the turn, then the goal's own
    // back (a copy of the goal costs its references' counts).
    const _vector own = goal.facing;
    // Yaw is atan2(x, z), so the sine goes to x and the cosine to z: yaw 0 faces along +z.
    goal.facing = {std::sin(y), 0, std::cos(y), 0};
    move_facing(goal, y);
    goal.facing = own;
    float speed, travel;
    if (automove) {
        speed = driver().automove_speed(t);
        travel = speed * t;
    } else {
        const float anim = driver().anim_speed();
        speed = anim < 1e-7f ? v : anim;
        travel = t * speed;
        // v is the speed at the frame's end, so a plan braking from 1 to 0 within the frame gives
        // a travel of 0. The sampled distance still moves the body over that last stretch.
        if (std::fabs(travel) < 1e-7f)
            travel = d;
    }
    s32 result = move_ground_execute_walk(goal, speed, travel, automove);
    if (!m_sprinting || result != 0) {
        stop_sprinting();
    } else {
        // Read after the step, so that the shortened scripts start where the body really stands.
        const _vector at = body() ? body()->xform.c : goal.target;
        const u32 before = m_velocity.size();
        truncate_script(m_velocity, t, at);
        const s32 consumed = s32(before - m_velocity.size());
        // With 3 sprint nodes left and 1 consumed, 2 remain. Consuming as many as are left ends
        // the sprint.
        if (consumed < m_sprint_nodes)
            m_sprint_nodes -= consumed;
        else
            stop_sprinting();
        truncate_script(m_turn, t, at);
        // An emptied velocity script means the planned way is walked, reported as 1.
        result = m_velocity.empty() ? 1 : 0;
    }
    // The velocity is the planned speed along the goal's direction, not the travelled distance
    // over time, so its length is v only for a unit direction.
    driver().cur_vel = {goal.direction.x * v, goal.direction.y * v, goal.direction.z * v, 0};
    return result;
}

// True on a fixed turn, or just before one that is slower: going from speed 4 to a fixed turn at
// 1.5 brakes, while one at speed 4 does not.
bool ai_scripted_motor::brakes_for_turn() const
{
    if (m_velocity.size() < 2)
        return false;
    const move_script& first = m_velocity[0];
    const move_script& next = m_velocity[1];
    return (first.flags & move_script::turn_fixed) || ((next.flags & move_script::turn_fixed) && next.speed < first.speed);
}

void ai_scripted_motor::empty_scripts()
{
    // Kept storage: the next plan grows into it without allocating.
    m_velocity.clear();
    m_turn.clear();
}

// ---- facing ------------------------------------------------------------------------

void ai_scripted_motor::move_facing(const ai_local_movement_goal& goal, float known_yaw)
{
    const float t = driver().move_time_left;
    // The brain works on a copy, so its changes do not reach the caller's goal. When it takes
    // over, neither the target yaw nor the walking yaw is set here.
    ai_local_movement_goal copy = goal;
    if (brain().override_move_facing(copy, t))
        return;
    const float way = fast_yaw_of(goal.direction.x, goal.direction.z);
    _vector pull;
    const float w = m_interests.empty() ? 0.0f : facing_dir(pull);
    float facing;
    if (w == 0) {
        facing = std::isnan(known_yaw) ? yaw_of(goal.facing.x, goal.facing.z) : known_yaw;
    } else {
        // Blends from the goal's facing toward the interests by w: facing (0, 1) in x and z,
        // pulled to (1, 0) with w 0.25, gives (0.25, 0.75), a yaw of about 0.32.
        _vector f = {goal.facing.x + w * (pull.x - goal.facing.x), 0, goal.facing.z + w * (pull.z - goal.facing.z), 0};
        facing = yaw_of(f.x, f.z);
    }
    target_yaw_update(facing, "ai_scripted_motor::move_facing 2", t, -1);
    (void)move_yaw(way, "ai_scripted_motor::move_facing 3", 0);
}

// Folds the interests into one direction in `out` and returns their joint weight, 0 when none is
// left after the cleanup.
float ai_scripted_motor::facing_dir(_vector& out)
{
    out = {0, 0, 0, 0};
    const u32 now = engine.timing().engine_time();
    (void)m_interests.cleanup(now);
    const _vector from = body() ? body()->center() : _vector{0, 0, 0, 1};
    float w = 0;
    for (u32 i = 0; i < m_interests.size(); ++i) {
        (void)m_interests.with(i, [&](ai_interest& interest) {
            const float wi = interest.calc_interest(now);
            const uobject* target = interest.target.get();
            // An interest whose target is gone keeps pulling toward its stored position.
            const _vector at = target ? target->center() : interest.pos;
            _vector g = {at.x - from.x, at.y - from.y, at.z - from.z, 0};
            const float gl = length3(g);
            g = gl > 0 ? _vector{g.x / gl, g.y / gl, g.z / gl, 0} : _vector{0, 0, 0, 0};
            // Each interest draws the result toward itself by its own weight, so the order counts:
            // a later one with weight 1 replaces what came before.
            out = {out.x + wi * (g.x - out.x), out.y + wi * (g.y - out.y), out.z + wi * (g.z - out.z), 0};
            const float ol = length3(out);
            if (ol > 0)
                out = {out.x / ol, out.y / ol, out.z / ol, 0};
            // Weights join without passing 1 as long as each is within 0 to 1: two of 0.5 give
            // 0.75.
            w = 1 - (1 - wi) * (1 - w);
        });
    }
    return w;
}

// Gives the body its walking yaw at once, and eases the graph's move yaw toward the same direction
// measured from the torso. The returned yaw is the unblended one, made absolute if it came in
// relative.
float ai_scripted_motor::move_yaw(float yaw, const char* who, int relative)
{
    (void)who;
    const float torso = bodydirs_start_yaw();
    if (relative)
        yaw = quantized_wrap(yaw + torso);
    if (base_npc* npc = body())
        npc->set_move_angles(npc->move_angles.x, yaw, npc->move_angles.z);
    ai_animation& d = driver();
    d.set_driver_param(ai_animation::p_rotation_speed, 0);
    if (!d.has_driver_param(ai_animation::p_move_yaw))
        return yaw;
    const float held = d.driver_angle(ai_animation::p_move_yaw);
    const float r = finite_or_zero(brain().move_yaw_ang_speed(move_speed(), engine.timing().delta()));
    // Capped at 1 so the blend cannot overshoot the wanted direction.
    const float blend = std::min(1.0f, r);
    // The walking direction relative to the torso.
    const float relative_way = wrap_difference(yaw, torso);
    // The wrapped difference takes the short way round: from 3.0 toward -3.0 it is about 0.28, so
    // a blend of 0.25 gives about 3.07.
    d.set_driver_angle(ai_animation::p_move_yaw, quantized_wrap(held + blend * wrap_difference(relative_way, held)));
    return yaw;
}

// ---- sampling ----------------------------------------------------------------------

float ai_scripted_motor::move_script_dist(float& speed, const script_t& script, float t)
{
    const u32 n = script.size();
    // A node describes the stretch up to the next one, so fewer than two nodes hold no movement.
    if (n < 2) {
        speed = 0;
        return 0;
    }
    float covered = 0;
    for (u32 i = 0; i + 1 < n; ++i) {
        const move_script& node = script[i];
        // A node that fits into the time adds its whole distance, and the rest of the time goes to
        // the next.
        if (node.duration <= t) {
            covered += node.dist;
            t -= node.duration;
            speed = script[i + 1].speed;
            continue;
        }
        const float f = node.duration > 0 ? t / node.duration : 0.0f;
        speed = node.speed + f * (script[i + 1].speed - node.speed);
        // Speed changes linearly within a node, so the distance is the mean speed times the time.
        // From 2 to 4 over 1 s, at 0.5 s the speed is 3 and the distance 1.25.
        return covered + (speed + node.speed) * 0.5f * t;
    }
    speed = script[n - 1].speed;
    return covered;
}

// Finds the node the time falls in and turns from its yaw by the elapsed share, limited to
// max_turn. A script that is too short or already over leaves the current yaw.
float ai_scripted_motor::move_script_yaw(const script_t& script, float current, float t, float max_turn)
{
    const u32 n = script.size();
    for (u32 i = 0; i + 1 < n; ++i) {
        const move_script& node = script[i];
        if (t > node.duration) {
            t -= node.duration;
            continue;
        }
        // A node without duration counts as fully turned, subject to the limit below.
        const float f = node.duration > 0 ? t / node.duration : 1.0f;
        float delta = wrap_difference(script[i + 1].yaw, node.yaw) * f;
        // From yaw 0 to 1 over 1 s, at 0.5 s the share is 0.5, and a limit of 0.3 cuts it to 0.3.
        delta = std::clamp(delta, -max_turn, max_turn);
        return quantized_wrap(node.yaw + delta);
    }
    return current;
}

// Cuts the first t seconds off the script, so that its first node describes the body as it is now.
void ai_scripted_motor::truncate_script(script_t& script, float t, const _vector& position)
{
    u32 consumed = 0;
    const u32 n = script.size();
    // The slack can leave t slightly below zero. Subtracting it from the next node's duration then
    // adds the difference back, so the total time stays right.
    while (consumed + 1 < n && (script[consumed].duration <= t || std::fabs(script[consumed].duration - t) < consumed_slack)) {
        t -= script[consumed].duration;
        ++consumed;
    }
    if (consumed + 1 >= n) {
        // Nothing left to walk: the whole script was consumed.
        script.clear();
        return;
    }
    move_script& first = script[consumed];
    const move_script& next = script[consumed + 1];
    const float f = first.duration > 0 ? t / first.duration : 0.0f;
    // The first node takes the values reached at t: from 2 to 4 over 1 s, after 0.25 s it starts
    // at 2.5 with 0.75 s left.
    first.speed += f * (next.speed - first.speed);
    first.yaw = quantized_wrap(first.yaw + f * wrap_difference(next.yaw, first.yaw));
    first.duration -= t;
    first.position = position;
    // Measured from the body's real position, which can differ from the planned one.
    first.dist = horizontal_distance(position, next.position);
    // Erased only now, because `first` and `next` refer to elements that shift when the front is
    // removed.
    for (u32 i = 0; i < consumed; ++i)
        script.erase(0);
    // Starts are counted anew from the cut, as total_movement_time reads the last one: durations
    // 0.75 and 1 give starts 0, 0.75 and 1.75.
    script[0].start = 0;
    for (u32 i = 1; i < script.size(); ++i)
        script[i].start = script[i - 1].start + script[i - 1].duration;
}
