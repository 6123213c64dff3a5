#pragma once
// The input manager over SDL: keyboard, mouse and one game controller.
//
// Each update polls the controller, the keyboard and the mouse, in that
// order, and feeds their state into the core's key steps (input.h); stick
// and trigger values go straight to the top receiver. The keyboard and the
// cursor's mouse state are collected from SDL's events by an event watch,
// so the manager sees exactly what the frame loop's event pump
// or SDL_PushEvent delivers, and keys keep their classic scan codes through
// `osx_mapping`. Controllers are SDL joysticks, recognised by name.
//
// The mouse prefers the raw mouse (hid_mouse.h); without one it reads the
// cursor's relative motion, the wheel scaled by 10.
//
// After the polls the core's mixed vibration levels go to the active pad's
// motors (SDL_JoystickRumble), renewed on every update while they are not
// zero, so that the pad stops by itself when the updates stop.
//
// Threads: the main thread, which also pumps SDL's events.

#include <atomic>
#include <array>

#include "core/types.h"
#include "vEdiroz/input/hid_mouse.h"
#include "vEdiroz/input/input.h"

struct _SDL_Joystick;
typedef struct _SDL_Joystick SDL_Joystick;
union SDL_Event;

namespace uinput {

// SDL scancodes 0 to 282 mapped to key codes (0: no key). Page Up, Page Down,
// Print Screen, Application, F16 to F24 and the non-US keys map to nothing.
inline constexpr u32 osx_mapping_count = 283;
extern const std::array<u8, osx_mapping_count> osx_mapping;

// The controller's virtual buttons: 0 to 15 its buttons (12 to 15 filled
// from hat 0 first), 16 and 17 the trigger axes taken as buttons.
inline constexpr u32 virtual_button_count = 18;
inline constexpr u32 button_map_count = 16;

// The normalised value of a controller axis: a dead zone of 8,000 on either
// side, then the rest scaled to reach 1 just before the end, in [-1, 1].
float pad_axis(int value);

} // namespace uinput

class cinput_manager_posix final : public cinput_manager_core {
public:
    cinput_manager_posix();
    ~cinput_manager_posix() override;

    // Cursor hidden, relative mouse mode off, then the raw mouse connected
    // (or dropped when it cannot be).
    void _initialize(uinput::configuration* configuration) override;
    int get_shift_state() const override;
    // The core's update, then the controller, keyboard and mouse polls.
    bool update(bool* had_input) override;
    // SDL's name of the lowest scancode mapped to the key.
    void get_key_name(int key, bool, wchar_t* out) const override;
    const u8* gamepad_buttons(u32& count) override;
    void resend_key_press() override;

    bool is_ps3_controller() const { return m_ps3; }
    bool is_xbox_controller() const { return m_xbox; }

    // Replaces the raw mouse (the old one is destroyed) and owns the new
    // one; null leaves the cursor's motion. For other raw sources and tests.
    void set_raw_mouse(ihid_mouse* mouse);

protected:
    // Relative mouse mode off while the pointer is free, on again after.
    void apply_pointer(bool freed) override;

private:
    static constexpr u32 max_receiver_pads = 4;
    static constexpr u32 scancode_count = 512;

    struct pad_values {
        float move_x, move_y, look_x, look_y, left_trigger, right_trigger;
    };

    static int on_sdl_event(void* self, SDL_Event* event);
    void take(const SDL_Event& event);

    void poll_controller();
    bool find_pads();
    void choose_layout(const char* name);
    bool poll_pad(SDL_Joystick* pad);
    void lose_pads();
    void close_pads();
    void adopt_receiver_pad(u32 index);
    pad_values read_sticks(const float* axes) const;
    void read_buttons(SDL_Joystick* pad, const float* axes, u8* buttons) const;
    int send_pad_keys(const u8* buttons);
    void hand_vibration();

    void poll_keyboard();
    void poll_mouse();
    bool raw_mouse_step();
    // The buttons `held` now or `tapped` since the last poll are down;
    // `released` holds the buttons let go since then (see poll_key).
    void mouse_step(u32 held, u32 tapped, u32& released, s32 dx, s32 dy, float wheel);
    // One key's (or button's) step of a poll from what SDL's events said
    // since the last: down while `held` or `tapped`; one the last poll told
    // down and `released` since is told let go first, so that a release
    // and a new press between two polls (a let-go and press again inside
    // one slow frame) both reach the receiver, in that order. `released`
    // comes back set while the key is told down but no longer held (a tap:
    // its release is told at the next poll). 1 when an event was sent.
    int poll_key(u32 key, bool held, bool tapped, bool& released, int resend);

    int shift_from_keys() const;
    int shift_from_devices() const;

    ihid_mouse* m_raw_mouse = nullptr;
    u32 m_raw_buttons = 0;
    SDL_Joystick* m_pad = nullptr;
    // Wireless receivers offer several pads; the first that brings input
    // becomes m_pad.
    SDL_Joystick* m_receiver_pads[max_receiver_pads] = {};
    u32 m_receiver_pad_count = 0;
    // What the pad's motors were last handed (SDL's 0..0xFFFF).
    u16 m_rumble[2] = {};
    u8 m_button_map[uinput::button_map_count];
    bool m_trigger_axes = false;
    bool m_xbox = false;
    bool m_ps3 = false;
    // Set by resend_key_press from any thread (weapons ask it from their
    // updates on the scheduler's workers), taken by the polls on the main
    // thread.
    std::atomic<bool> m_resend_keyboard{false};
    std::atomic<bool> m_resend_mouse{false};
    std::atomic<bool> m_resend_pad{false};

    // What SDL's events reported since the last poll. A key or button
    // pressed and released between two polls (a tap at a low frame rate)
    // stays in the *_tapped sets for one poll, so the poll sees it down
    // once and up at the next. One released (and perhaps pressed again)
    // since the last poll is in the *_released sets until the poll tells
    // its release (poll_key).
    u8 m_scancodes[scancode_count] = {};
    u8 m_scancodes_tapped[scancode_count] = {};
    bool m_scancodes_released[scancode_count] = {};
    u32 m_mouse_buttons = 0;
    u32 m_mouse_buttons_tapped = 0;
    u32 m_mouse_buttons_released = 0;
    u32 m_raw_buttons_released = 0;
    s32 m_mouse_dx = 0;
    s32 m_mouse_dy = 0;
    float m_mouse_wheel = 0;
};
