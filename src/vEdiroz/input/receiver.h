#pragma once
// The consumer side of the input manager (input.h).
//
// A receiver is anything that takes keyboard, mouse and controller input:
// the console, the loading waiters, the level, the menu and HUD screens.
// Receivers capture the input manager (`g_input->capture(this, priority)`)
// and release it when they close; only the top of the manager's stack gets
// events. Everything here is called on the main thread, from the input
// manager's update.
//
// Key events carry the action bound to the key (0 when unbound), the key
// code (0 to 287, see key_names), the modifier state (the input_shift_*
// bits) and `resent`, 1 only on events made by a re-send of held keys.

namespace uinput {

// Modifier state bits of key and mouse events.
inline constexpr int input_shift_shift = 0x01;
inline constexpr int input_shift_option = 0x02;   // Alt
inline constexpr int input_shift_control = 0x04;
// Never part of the device state: marks releases the manager makes up
// itself when a receiver loses the top while keys are down.
inline constexpr int input_shift_synthetic = 0x08;
inline constexpr int input_shift_mouse_left = 0x10;
inline constexpr int input_shift_mouse_right = 0x20;
inline constexpr int input_shift_mouse_middle = 0x40;
inline constexpr int input_shift_command = 0x80;  // the GUI key

class receiver {
public:
    virtual ~receiver() = default;

    virtual void r_on_key_press(int action, int key, int shift_state, int resent) = 0;
    virtual void r_on_key_release(int action, int key, int shift_state, int resent) = 0;
    // Sent on every update for every key that is down.
    virtual void r_on_key_hold(int action, int key, int shift_state) = 0;
    // Relative motion since the last update. The wheel counts notches when
    // a raw mouse is in use and ten units per notch otherwise.
    virtual void r_on_mouse_move(float dx, float dy, int wheel, int shift_state) = 0;
    // Sticks in [-1, 1] with y up; triggers in [-1, 1] (an Xbox pad rests at -1).
    virtual void r_on_pad(float move_x, float move_y, float look_x, float look_y,
                          float left_trigger, float right_trigger) = 0;
    // The receiver became the top after the one above it released.
    virtual void r_on_capture() {}
    // The receiver released while it was the top.
    virtual void r_on_release() {}
    // Not called by the input manager; kept for receivers that filter keys.
    virtual bool r_filter_keys(int, int) const { return false; }
};

} // namespace uinput
