/*
 * Turns key and stick input into two held flags that outlive the event that set them. Each update
 * with a driver runs the base class first, then the gear rule, which reads the flags to start at
 * most one gear change and to adjust the speed. The end of a transition comes back through
 * next_state, which settles the gear, so a reversal takes two changes. The flags are saved after
 * the base state and read in the same order.
 */
#include "game/world/drezina_moto.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

drezina_driver* drezina_moto::moto_mode() const
{
    drezina_driver* mode = driver_mode();
    return mode && mode->kind() == drezina_driver::moto_kind ? mode : nullptr;
}

bool drezina_moto::action(int id, u32 flags, int key)
{
    // Events that carry neither flag leave the held state alone; with both set, pressed wins.
    if (flags & (flag_pressed | flag_released)) {
        if (id == action_forward)
            forward_held = (flags & flag_pressed) != 0;
        else if (id == action_back)
            backward_held = (flags & flag_pressed) != 0;
    }
    return drezina::action(id, flags, key);
}

bool drezina_moto::action_joy(float move_x, float move_y, float look_x, float look_y)
{
    (void)move_x, (void)look_x, (void)look_y;
    const float v = move_y;
    // A resting stick must not release a key held on the keyboard.
    if (std::fabs(stick - v) < 0.001f)
        return true;
    // Compared with the last accepted position: going from 0.6 to 0 clears both flags, 0 to -0.4
    // sets only backward.
    forward_held = v > 0.001f;
    backward_held = v < -0.001f;
    stick = v;
    return true;
}

void drezina_moto::shift(u32 to, drezina_driver::output out)
{
    // The state changes before the signal goes out, and the signal needs a mode of the motor kind.
    switch_state(to);
    if (drezina_driver* mode = moto_mode())
        mode->drezina_signal(out);
}

void drezina_moto::gear_rule(float t)
{
    // No new change starts during a transition, so a running one is not interrupted.
    if ((state & bit_driving) && !(state & bit_transition)) {
        // Forward wins when both keys are held. Reversing from 16 goes 53, 81, 54, 18, with
        // neutral's choice made by a later update.
        const bool to_neutral = brake_requested || (!forward_held && !backward_held);
        if (state == state_backward && (to_neutral || forward_held))
            shift(state_bwd_to_ntr, drezina_driver::bwd_ntr);
        else if (state == state_forward && (to_neutral || (!forward_held && backward_held)))
            shift(state_fwd_to_ntr, drezina_driver::fwd_ntr);
        else if (state == state_neutral && !brake_requested && forward_held)
            shift(state_ntr_to_fwd, drezina_driver::ntr_fwd);
        else if (state == state_neutral && !brake_requested && backward_held)
            shift(state_ntr_to_bwd, drezina_driver::ntr_bwd);
    }
    const drezina_driver* mode = driver_mode();
    if (!(state & bit_driving) || !mode)
        return;
    // Reverse speed falls towards speed_min, which is the floor: with a floor of -3, a step of 0.2
    // from -2.9 gives -3, not -3.1.
    if (state == state_backward && speed > mode->data.speed_min) {
        speed -= mode->data.bwd_accel * t;
        if (speed < mode->data.speed_min)
            speed = mode->data.speed_min;
    } else if (state == state_forward) {
        speed += mode->data.fwd_accel * t;
    }
}

void drezina_moto::update_state(u32 dt)
{
    drezina::update_state(dt);
    if (driver)
        gear_rule(engine.timing().delta());
}

void drezina_moto::next_state(station_control* block)
{
    drezina::next_state(block);
    if (!driver || !block || block != vs_control || !moto_mode())
        return;
    if (state == state_bwd_to_ntr || state == state_fwd_to_ntr)
        switch_state(state_neutral);
    else if (state == state_ntr_to_fwd)
        switch_state(state_forward);
    else if (state == state_ntr_to_bwd)
        switch_state(state_backward);
}

void drezina_moto::reset()
{
    drezina::reset();
    forward_held = false;
    backward_held = false;
}

void drezina_moto::load_dynamic(u_archive& in, u16 version)
{
    drezina::load_dynamic(in, version);
    // The stick is not saved; from 0, a resting stick leaves the flags as they are and a deflected
    // one counts as a change.
    stick = 0;
}

void drezina_moto::save_active(u_archive& out)
{
    drezina::save_active(out);
    out.w_bool(0, "_accel_fwd", "bool", forward_held);
    out.w_bool(0, "_accel_bwd", "bool", backward_held);
}

void drezina_moto::load_active(u_archive& in, u16 version)
{
    drezina::load_active(in, version);
    if (in.failed())
        return;
    forward_held = in.r_bool(0, "_accel_fwd");
    backward_held = in.r_bool(0, "_accel_bwd");
    // A failure in these two reads refuses the base state as well, not just the flags.
    if (in.failed())
        refuse_saved_state();
}

void drezina_moto::refuse_saved_state()
{
    drezina::refuse_saved_state();
    forward_held = false;
    backward_held = false;
}
