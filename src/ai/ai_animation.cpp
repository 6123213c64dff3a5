// The locomotion driver: its life, the frame step and movement loop, and
// its queries.

#include "ai/ai_animation.h"

#include <cmath>
#include <utility>

#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "objects/base/npc_name_tables.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr u8 driver_var_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;
// The search budgets of ground path queries: candidates generated into the
// static mesh graph, from mesh points with a connection-cost delegate, and
// toward corners of dynamic obstacles.
uconsole::c_int s_sabort("sabort", driver_var_flags, 0, 100000, 1024);
uconsole::c_int s_cabort("cabort", driver_var_flags, 0, 100000, 1024);
uconsole::c_int s_dabort("dabort", driver_var_flags, 0, 1000, 64);

// Tested against the brain's state_bits in check_turning().
constexpr u32 turning_bit = 1u << 0;
constexpr u32 turning_limit_ms = 5000;

// An empty name counts as idle too, so move() treats a path without an action like one that only
// stands.
bool is_idle_action(const str_shared& action)
{
    static const str_shared reset("reset"), idle("idle");
    return action.size() == 0 || action == reset || action == idle;
}

using namespace movement_math;

} // namespace

// ---- smoothed speed ---------------------------------------------------------------

void ai_animation::avg_vel_t::add(float dist, u32 dt)
{
    time += dt;
    total += dist;
    if (time > 500)
        avg += (total / (float(time) / 1000.0f) - avg) * 0.666f;
}

float ai_animation::avg_vel_t::calc_avg_speed() const
{
    // No time has been gathered yet, so the division below would be by zero; the stored average is
    // the answer.
    if (time == 0)
        return avg;
    // The gathered stretch weighs in by its length: with avg 0 and a distance of 1 over 250 ms,
    // its speed is 4, its weight 0.333 and the result about 1.33.
    return avg + (total / (float(time) / 1000.0f) - avg) * (float(time) * 0.666f / 500.0f);
}

// ---- life -------------------------------------------------------------------------

ai_animation::ai_animation(base_brain_unit& owner) : brain(owner), path_manager(*this)
{
    // no_index marks a parameter not yet looked up in the animation graph.
    for (u16& index : params)
        index = no_index;
}

// Gives back both locks with their own reuse delays and empties the scripts while the motors still
// exist; destroy() deletes the motors last.
ai_animation::~ai_animation()
{
    lock_to.unlock(lock_to.reuse_delay);
    lock_from.unlock(lock_from.reuse_delay);
    jump_script.clear(true);
    prev_movement_action = str_shared();
    prev_arrival_action = str_shared();
    clipped_waypoints.clear(true);
    movement_blocker.reset();
    destroy();
}

// Binds the driver to a body and resets the movement state. The motors are created here and owned
// by this object until destroy().
void ai_animation::construct(base_npc* body, ground::holder* holder)
{
    (void)holder;
    path_manager.construct(body);
    brain.create_motors(body, brain, *this, pri_motor, sec_motor);
    if (motor != pri_motor) {
        if (motor)
            motor->move_stop();
        motor = pri_motor;
        if (motor)
            motor->activate();
    }
    npc = body;
    // Borrowed from the body, not owned; destroy() drops the pointer together with npc.
    m_values = body ? &body->graph_values() : nullptr;
    movementtype = ai::movement_none;
    prev_movement_action = str_shared();
    prev_arrival_action = str_shared();
    time_clipped = 0xFFFFFFFF;
    clear_goal(0, 0);
    move_time_left = 0;
    cur_vel = {0, 0, 0, 0};
    avg_vel = {};
    // Starting from the body's present heading leaves no turn pending after construction.
    target_yaw = body ? base_npc::heading(body->xform) : 0.0f;
    target_yaw_who = nullptr;
    yaw_speed = 0;
    animmove_mode = 0;
    updated_yaw = false;
    for (u16& index : params)
        index = no_index;
    // Makes update() look the parameters up again once the body has a skeleton definition.
    m_params_found = false;
}

// motor only points at one of the two owned motors, so it is cleared and not deleted. Each owning
// pointer is nulled before its delete, so nothing reached from a motor's destructor finds it here,
// and a second call does nothing.
void ai_animation::destroy()
{
    motor = nullptr;
    ai_motor* first = pri_motor;
    pri_motor = nullptr;
    delete first;
    ai_motor* second = sec_motor;
    sec_motor = nullptr;
    delete second;
    npc = nullptr;
    m_values = nullptr;
}

// Does nothing when the motor is already active, so a running motor is not restarted. Otherwise
// the old one is stopped before the new one is activated, so the two never drive the body
// together.
void ai_animation::activate_pri_motor()
{
    if (motor == pri_motor)
        return;
    if (motor)
        motor->move_stop();
    motor = pri_motor;
    if (motor)
        motor->activate();
}

void ai_animation::activate_sec_motor()
{
    if (motor == sec_motor)
        return;
    if (motor)
        motor->move_stop();
    motor = sec_motor;
    if (motor)
        motor->activate();
}

// Both motors are told, so the value is not lost when the driver later switches between them.
void ai_animation::scared(int value)
{
    if (pri_motor)
        pri_motor->scared(value);
    if (sec_motor)
        sec_motor->scared(value);
}

// ---- the frame ----------------------------------------------------------------------

void ai_animation::update(u32 dt)
{
    // The skeleton comes with the body's model, after the brain's construct.
    if (!m_params_found && definition())
        on_after_load_dynamic();
    // A dying body still moves, whereas the cover steps below need a living one.
    if (npc && (npc->is_alive() || npc->is_dying()))
        (void)move(dt);
    if (updated_yaw && motor)
        motor->update_yaw(float(dt) / 1000.0f, -1);
    if (npc && npc->is_alive()) {
        // The graph receives the cover first, so whoever handles the signals of step_cover_entry()
        // finds the parameter up to date.
        commit_graph_cover();
        step_cover_entry();
    }
}

// Reads the cover the animation graph currently holds; empty when the graph lacks the parameter,
// there is no body, or the slot is out of range.
gtl::weak_ptr<ucover::cover> ai_animation::graph_cover() const
{
    const u32 slot = slot_index(p_cover);
    if (slot == anim_params::no_param || !m_values || slot >= m_values->size())
        return {};
    return (*m_values)[slot].cover();
}

void ai_animation::commit_graph_cover()
{
    if (slot_index(p_cover) == anim_params::no_param || !npc)
        return;
    gtl::weak_ptr<ucover::cover> held;
    {
        // The lock covers just the copy of the reference; the comparison and the write below work
        // on held.
        gtl::intrusive_base::owner_lock hold(static_cast<uobject&>(*npc));
        held = committed_cover;
    }
    // The graph is written only when the cover differs from the one it already holds.
    if (graph_cover().get() == held.get())
        return;
    // Left unassigned when there is no cover, so the write then clears the graph's old one.
    uskeleton::variant_t<6> value;
    if (held.get())
        value.assign(held);
    write_variant(p_cover, value);
}

// Runs a cycle of outside, entering, inside, exiting and back to outside, at most one step per
// call. The start and completion signals of an entry or exit therefore come in separate updates.
void ai_animation::step_cover_entry()
{
    static const str_shared entering("entering_cover"), entered("entering_cover_completed"),
        exiting("exiting_cover"), exited("exiting_cover_completed");
    const ucover::cover* c = committed_cover.get();
    // The distance is horizontal, so height does not count. Without a cover it comes out as 0,
    // which is why the tests below look at c as well.
    const float dx = c ? c->position.x - npc->xform.c.x : 0, dz = c ? c->position.z - npc->xform.c.z : 0;
    const float off = std::sqrt(dx * dx + dz * dz);
    switch (cover_entry) {
    case cover_outside:
        // Being near is not enough: the path must be completed, so a body passing by its cover
        // does not enter it.
        if (c && off <= cover_entry_radius && path_manager.is_path_completed()) {
            cover_entry = cover_entering;
            brain.on_signal(entering);
        }
        break;
    case cover_entering:
        cover_entry = cover_inside;
        brain.on_signal(entered);
        break;
    case cover_inside:
        // Losing the committed cover counts as leaving it, wherever the body stands.
        if (!c || off > cover_exit_radius) {
            cover_entry = cover_exiting;
            brain.on_signal(exiting);
        }
        break;
    default:
        cover_entry = cover_outside;
        brain.on_signal(exited);
        break;
    }
}

void ai_animation::check_turning()
{
    // 0xFFFFFFFF means no start time was recorded. Modes 1 and 2 are exempt, since there move()
    // leaves the movement to the animation.
    const u32 started = path_manager.start_time;
    if ((brain.state_bits & turning_bit) && animmove_mode != 1 && animmove_mode != 2 && started != 0xFFFFFFFF &&
        engine_now() - started > turning_limit_ms) {
        brain.stop_turning();
        rlog("[%s] 5 seconds turning", body_name());
    }
}

void ai_animation::animation_driven_movement()
{
    // The motor must not push the body while the animation moves it.
    if (motor)
        motor->move_stop();
    if (brain.need_auto_movement()) {
        // The longer of the two spans is used: a brain last updated 50 ms ago in a 16 ms frame
        // gives 50.
        const u32 since = engine_now() - brain.last_update;
        const u32 frame = engine.timing().delta_ms();
        (void)auto_movement(frame > since ? frame : since, {}, nullptr, 23);
    }
    avg_vel = {};
}

int ai_animation::move(u32 dt)
{
    automove = 0;
    if (path_manager.goaltype_value != ai::goal_none) {
        check_turning();
        // An idle action would leave the body standing while it still has a goal, so the last real
        // movement action is put back.
        if (prev_movement_action.size() != 0 && !is_idle_action(prev_movement_action) &&
            is_idle_action(path_manager.action))
            path_manager.action = prev_movement_action;
        // An attached body, or one in animation mode 1 or 2, does not follow its path even though
        // it has a goal.
        if (attached() || animmove_mode == 1 || animmove_mode == 2) {
            animation_driven_movement();
            return 0;
        }
        return path_movement(dt);
    }
    animation_driven_movement();
    return 0;
}

// log_line is used as a format with the body's name as its one argument, so it must hold exactly
// one %s.
void ai_animation::fail_without_route(const char* log_line, const char* text)
{
    rlog(log_line, body_name());
    on_failed(false);
    brain.on_movement_failed(text);
}

// Steps along the route until the frame's time is used up, the path is completed or a step fails.
// Returns 1 if at least one step moved the body, otherwise 0.
int ai_animation::path_movement(u32 dt)
{
    // When the path's action is already the brain's current one, automove is set only until that
    // action has started; for a different action it is always 1.
    automove = path_manager.action == brain.current_action.name ? !brain.is_action_started1() : 1;
    move_time_left = float(dt) / 1000.0f;
    if (path_manager.goaltype_value == ai::goal_none) {
        fail_without_route("~[%s] move requested with no goal!", "no goal - no route");
        return 0;
    }
    if (path_manager.waypoints.size() == 0) {
        path_manager.invalidate();
        fail_without_route("~[%s] move goal with no route!", "no route");
        return 0;
    }
    s32 r = move_cannot_go_on;
    int moved = 0;
    // A completed mark left from earlier would end the loop at its first test.
    path_manager.force_path_not_completed();
    for (u32 steps = 1; r >= 0; ++steps) {
        if (path_manager.is_path_completed())
            break;
        // A patrol point's wait: the body stands until it ends.
        if (path_manager.waiting(engine.timing().engine_time())) {
            (void)change_movementtype(ai::movement_none);
            return moved;
        }
        // Less than a millisecond left is not worth another step; the path goes on in the next
        // frame.
        if (move_time_left <= 0 || move_time_left < 0.001f)
            return moved;
        // r is not negative here, so a missing motor ends the loop without reporting a failure.
        if (!motor)
            break;
        motor->move_start();
        // The current waypoint is the last in the list. With an empty list, or a type other than
        // ground and jump, no step runs and r keeps its value.
        const ai::movementtype type = path_manager.waypoints.size() != 0 ? path_manager.waypoints.back().movementtype
                                                                          : ai::movement_none;
        if (type == ai::movement_ground)
            r = move_ground(automove);
        else if (type == ai::movement_jump)
            r = move_jump();
        (void)brain.process_callbacks();
        // A new path lets the loop go on with the remaining time, while a failed search becomes
        // move_stalled.
        if (r == move_ok)
            moved = 1;
        else if (r == move_refind_path)
            r = refind_ground_path(1) ? move_cannot_go_on : move_stalled;
        // Bounds the loop when steps neither use up time nor complete the path.
        if (steps == max_steps) {
            rlog("!P [%s] motor cannot move by path", body_name());
            r = move_stalled;
            if (path_manager.waypoints.size() != 0 && path_manager.waypoints.back().movementtype <= 1)
                on_move_blocked(r);
            break;
        }
        // Ends the movement early near the goal: with a neighborhood of 1.5, a body 1.2 away
        // stops. The distance includes height, a radius of 0.001 or less turns the test off, and a
        // brain that needs the complete movement skips it.
        const float near = path_manager.goal_neighborhood;
        if (path_manager.goaltype_value != ai::goal_none && near > 0.001f &&
            !brain.need_complete_movement() && npc) {
            const _vector d = {npc->xform.c.x - path_manager.goalpos_value.x,
                               npc->xform.c.y - path_manager.goalpos_value.y,
                               npc->xform.c.z - path_manager.goalpos_value.z, 0};
            if (length3(d) <= near) {
                stop(0);
                break;
            }
        }
    }
    if (r < 0)
        movement_failed(r);
    return moved;
}

// Marks both the motor and the path manager completed before stopping. The brain hears of the
// failure first without a reason, and gets the text only after the stop, when the driver's state
// is already reset.
void ai_animation::movement_failed(s32 result)
{
    const char* text = result == move_stalled ? "no route illegal" : "no route blocked";
    brain.on_movement_failed();
    reset_calcs();
    if (motor)
        motor->force_path_completed();
    path_manager.force_path_completed();
    stop(0);
    brain.on_movement_failed(text);
}

void ai_animation::client_update(float speed, float yaw)
{
    // Scales the speed step by the frame, so the approach does not depend on the frame rate: a
    // delta of 0.02 gives a step of 0.2.
    const float frame = engine.timing().delta();
    (void)param_approach(param_index(str_shared(param_names[p_move_speed])), speed, 10.0f * frame);
    (void)angle_approach(param_index(str_shared(param_names[p_move_yaw])), yaw, 12.5664f, frame);
}

// ---- queries ----------------------------------------------------------------------

int ai_animation::facing_target(float tolerance) const
{
    // Without a motor the answer is 0, and a difference equal to the tolerance does not count as
    // facing.
    return motor && std::fabs(motor->delta_yaw()) < tolerance ? 1 : 0;
}

float ai_animation::calc_yaw_speed() const
{
    return brain.max_yaw_speed();
}

float ai_animation::arrival_speed()
{
    const _vector from = npc ? npc->xform.c : _vector{0, 0, 0, 0};
    // A negative goal speed is answered as 0 without asking the brain to clamp it.
    float speed = path_manager.get_goalspeed(from);
    if (speed < 0)
        return 0;
    const float torso = npc ? base_npc::heading(npc->xform) : 0.0f;
    brain.clamp_move_speed(speed, torso, torso);
    return speed;
}

_vector ai_animation::arrival_dir() const
{
    return path_manager.get_goaldir(npc ? npc->xform.c : _vector{0, 0, 0, 0});
}

float ai_animation::max_arrival_delta() const
{
    return path_manager.get_max_arrival_delta();
}

// The goal's type decides first; the entity in target0 is used only for goals that are neither a
// target nor an enemy.
gtl::weak_ptr<uobject> ai_animation::nav_target() const
{
    if (path_manager.goaltype_value == ai::goal_target)
        return brain.target;
    if (path_manager.goaltype_value == ai::goal_enemy)
        return brain.enemy;
    if (path_manager.target0.kind() == uskeleton::variant_entity)
        return path_manager.target0.entity();
    return {};
}

// Needs a jump in progress with a script that is not empty.
bool ai_animation::uninterruptible_jump() const
{
    // A ground-jump link (class bit 0x02) is one the brain may interrupt.
    return movementtype == ai::movement_jump && jump_script.size() != 0 &&
           !((jump_script.back()->lnk_type & 0x02) && brain.interrupt_ground_jumping());
}

int ai_animation::is_interruptable() const
{
    return uninterruptible_jump() ? 0 : 1;
}

int ai_animation::aimap_clamp_mode() const
{
    // An uninterruptible jump, a dying body or a motor that declines the clamp each override the
    // brain's mode with 0.
    if (uninterruptible_jump() || (npc && npc->is_dying()) || (motor && motor->need_aimap_clamp() == 0))
        return 0;
    return brain.aimap_clamp_mode();
}

int ai_animation::previous_turn_finished() const
{
    static const str_shared turn("turn");
    // Any current action other than the turn counts as a finished turn.
    return brain.current_action.name != turn || brain.action_finished(turn) ? 1 : 0;
}

int ai_animation::change_global_mode(const str_shared& name, float value)
{
    return graph().set_param(param_index(name), value) ? 1 : 0;
}

void ai_animation::ground_path_abort(int& sabort, int& cabort, int& dabort) const
{
    sabort = s_sabort.get_value();
    cabort = s_cabort.get_value();
    dabort = s_dabort.get_value();
}

// Forgets the blocker, the failure count and the last move. The fail time goes to 0xFFFFFFFF
// rather than 0, since 0 could be a real time.
void ai_animation::reset_calcs()
{
    movement_blocker.reset();
    long_trace_time = 0;
    nav_fail_counter = 0;
    last_move_target = {0, 0, 0, 0};
    last_move_dir = {0, 0, 0, 0};
    last_nav_fail_time = 0xFFFFFFFF;
}

// ---- the body ----------------------------------------------------------------------

bool ai_animation::attached() const
{
    const uobject* up = npc ? npc->parent.get() : nullptr;
    return up != nullptr;
}

const char* ai_animation::body_name() const
{
    return npc ? npc->name().c_str() : "";
}

void ai_animation::set_target_yaw(float yaw, const char* who)
{
    target_yaw = yaw;
    target_yaw_who = who;
}

int ai_animation::drezina_state(int kind, const serializable_callback& blend_started, const serializable_callback& started,
                                const serializable_callback& ended)
{
    // Only kinds 1 and 2 have an action, and the body must be alive or dying; anything else is
    // refused with 0 and none of the callbacks is passed on.
    if ((kind != 1 && kind != 2) || !npc || !(npc->is_alive() || npc->is_dying()))
        return 0;
    const str_shared& action = kind == 1 ? actions()->drezina_pump : actions()->drezina_pump_ne_gonka;
    // The pumping loops: its end is not reported at the end of a cycle.
    return npc->request(action, blend_started, started, ended, false, true);
}
