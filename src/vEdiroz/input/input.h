#pragma once
// The input manager: keyboard, mouse and one game controller turned into
// events for exactly one consumer at a time.
//
// Every device button is a key, one of 288 slots with a fixed code (see
// key_names): keyboard scan codes below 256, mouse buttons 240 to 247,
// controller buttons 257 to 272. Each key can be bound to one action, a small
// id named by the game's action table (set_action_names); receivers see the
// action with the key code and the modifier state, so game code reacts to
// actions while the menus and the console can still look at raw keys.
//
// Receivers (receiver.h) sit on a stack ordered by priority and only the top
// one gets input. A capture sends the old top a release for every key that
// is down, and the next update sends the same releases again to whichever
// receiver is then on top; the real release of a key still held goes later to
// the top of that moment. So a receiver can always trust that a key pressed
// while it was on top is released again, though it may also see releases of
// keys it never saw pressed.
//
// cinput_manager_core holds bindings, key state, the stack and the dispatch;
// it polls no device. The platform form (input_posix.h) polls SDL each update
// and feeds the core's process_kbd and process_pad. One instance exists,
// made by uinput::create and reached through g_input.
//
// Threads: the main thread only, without locks. `update` runs once per frame
// from the serial half of the frame. Two exceptions: the game's and the
// camera's vibration levels are set by the scripts and the camera manager
// on whatever thread runs them, and read by the platform's hand-off; each
// level is an atomic of its own (a pair may mix two frames' levels for one
// update, which no motor notices).

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/strings/u_string.h"
#include "core/types.h"
#include "vEdiroz/input/receiver.h"

namespace uinput {

// ---- key codes ------------------------------------------------------------

inline constexpr u32 key_count = 288;
// Keyboard and mouse keys; the controller's start above.
inline constexpr u32 keyboard_key_count = 256;

inline constexpr u32 key_escape = 1;
inline constexpr u32 key_back = 14;
inline constexpr u32 key_tab = 15;
inline constexpr u32 key_q = 16;
inline constexpr u32 key_return = 28;
inline constexpr u32 key_lcontrol = 29;
inline constexpr u32 key_grave = 41;
inline constexpr u32 key_lshift = 42;
inline constexpr u32 key_rshift = 54;
inline constexpr u32 key_lmenu = 56;
inline constexpr u32 key_numpad_enter = 156;
inline constexpr u32 key_rcontrol = 157;
inline constexpr u32 key_divide = 181;
inline constexpr u32 key_rmenu = 184;
inline constexpr u32 key_up = 200;
inline constexpr u32 key_prior = 201;
inline constexpr u32 key_down = 208;
inline constexpr u32 key_next = 209;
inline constexpr u32 key_lwin = 219;
inline constexpr u32 key_rwin = 220;

inline constexpr u32 key_mouse0 = 240;  // left
inline constexpr u32 key_mouse1 = 241;  // right
inline constexpr u32 key_mouse2 = 242;  // middle
inline constexpr u32 key_mouse3 = 243;
inline constexpr u32 key_mouse4 = 244;

inline constexpr u32 key_pad_dpad_up = 257;
inline constexpr u32 key_pad_dpad_down = 258;
inline constexpr u32 key_pad_dpad_left = 259;
inline constexpr u32 key_pad_dpad_right = 260;
inline constexpr u32 key_pad_start = 261;
inline constexpr u32 key_pad_back = 262;
inline constexpr u32 key_pad_left_thumb = 263;
inline constexpr u32 key_pad_right_thumb = 264;
inline constexpr u32 key_pad_left_shoulder = 265;
inline constexpr u32 key_pad_right_shoulder = 266;
inline constexpr u32 key_pad_a = 267;
inline constexpr u32 key_pad_b = 268;
inline constexpr u32 key_pad_x = 269;
inline constexpr u32 key_pad_y = 270;
inline constexpr u32 key_pad_left_trigger = 271;
inline constexpr u32 key_pad_right_trigger = 272;

// The start-up flags, kept by the manager as one 32-bit word. Start-up sets
// the first two to 1 (nothing reads them) and leaves the third alone.
struct configuration {
    u8 flag0 = 0;
    u8 flag1 = 0;
    u8 flag2 = 0;
    // Set (no "-i" on the command line): the modifier state comes from the
    // manager's own key state; clear: from the devices' live state.
    u8 shift_from_keys = 0;
};
static_assert(sizeof(configuration) == 4);

// A receiver that ignores everything; `dummy_controller` lies at the bottom
// of every stack, so there is always a top.
class dummy_receiver final : public receiver {
public:
    void r_on_key_press(int, int, int, int) override {}
    void r_on_key_release(int, int, int, int) override {}
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}
};

extern dummy_receiver dummy_controller;

} // namespace uinput

// The key table: one row {name, code} per named key, ended by a null name.
// Code 0 names no key.
extern const u_token key_names[];

class cinput_manager_core {
public:
    cinput_manager_core();
    virtual ~cinput_manager_core() = default;
    cinput_manager_core(const cinput_manager_core&) = delete;
    cinput_manager_core& operator=(const cinput_manager_core&) = delete;

    virtual void _initialize(uinput::configuration* configuration);
    virtual void _destroy() {}

    // -1 while no controller is active.
    virtual int active_user() const { return m_active_user; }
    virtual int active_gamepad() const { return m_active_user; }
    // Stops vibration, releases every key at once (clearing the key state)
    // and forgets the active controller.
    virtual void reset_active_user();
    virtual uinput::configuration* config() { return &m_configuration; }

    // A flag that other subsystems set and read.
    virtual bool any_user_input() { return m_any_user_input; }
    virtual void any_user_input(bool value) { m_any_user_input = value; }

    // ---- receivers --------------------------------------------------------
    // Puts the receiver above every pair of lower or equal priority (the
    // priorities compare unsigned). The old top gets a release for every key
    // that is down and a neutral pad event; the next update sends the same
    // releases again to the top of that moment. Neither receiver is told of
    // the change otherwise. A receiver may be on the stack more than once;
    // a stack that cannot grow keeps what it has.
    virtual void capture(uinput::receiver* receiver, u32 priority);
    // From the top: the pair goes; unless the receiver is also the new top,
    // it gets a release for every key that is down, then r_on_release, and
    // the new top gets r_on_capture. Below the top: the lowest pair holding
    // the receiver goes silently. A receiver not on the stack is ignored.
    virtual void release(uinput::receiver* receiver);
    virtual bool captured(uinput::receiver* receiver) const;

    // 1 while the key is down, else 0 (also for codes outside the table).
    virtual int get_async_key_state(int key) const;
    // The modifier bits (receiver.h); the core has no devices and says 0.
    virtual int get_shift_state() const { return 0; }

    // Once per frame. False in a muted frame, where nothing else happens.
    // Otherwise sends the releases a capture left pending, stores in
    // `had_input` (when given) whether the previous update saw input, and
    // sends a hold for every key that is down; true.
    virtual bool update(bool* had_input);

    virtual void on_app_activate() {}
    virtual void on_app_deactivate() { deactivate_vibration(); }

    // ---- names --------------------------------------------------------------
    // The table is the caller's and must outlive the manager.
    virtual void set_action_names(const u_token* actions) { m_actions = actions; }
    virtual const u_token* get_action_names() const { return m_actions; }
    virtual const u_token* get_key_names() const { return key_names; }

    // After a saved game is loaded: a neutral pad event, then a release (key
    // 0) of each given action that no held key is bound to.
    virtual void restore_active_state(u32 count, int shift_state, const int* actions);

    // Case-insensitive; 0 for an unknown name (or no action table).
    virtual int action_to_id(const char* name) const;
    virtual int key_to_id(const char* name) const;
    // "" for an unknown id.
    virtual const char* id_to_action(int id) const;
    virtual const char* id_to_key(int id) const;
    virtual const char* get_input_locale() const { return "us"; }
    // Writes the device's name for the key into `out` (at least 64 wide
    // characters); the core knows none and writes "".
    virtual void get_key_name(int key, bool, wchar_t* out) const;

    // ---- bindings -----------------------------------------------------------
    virtual const u32* get_bindings(u32& count) const;
    // The key bound to the action, -1 when none; see input.cpp.
    virtual int get_binding(int action, int prefer_pad) const;
    // Codes outside the table are ignored.
    virtual void bind_action(int key, int action);
    virtual void unbind_action(int action, bool keyboard_only);
    virtual void unbind_all();
    // The lowest key bound to the action, -1 when none.
    virtual int find_action_bind(int action, bool keyboard_only) const;

    // Releases of every held key, sent by the next update.
    virtual void release_all() { m_release_pending = true; }

    // ---- the pointer --------------------------------------------------------
    // A screen that points with its own cursor (the trade screens) frees the
    // system pointer while it is open (on true) and gives it back when it
    // closes (on false); the frees are counted, so the pointer is free while
    // any screen holds it. The platform turns its relative mouse mode off
    // while the pointer is free, so the pointer moves and the cursor that
    // reads it follows, and on again after the last give-back. A give-back
    // without a free does nothing.
    void free_pointer(bool on);
    bool pointer_free() const { return m_pointer_frees != 0; }
    virtual void set_exclusive_mode(bool) {}

    // ---- vibration: stored, mixed, and handed to the pad by the platform ---
    virtual void set_vibration_camera(float left, float right);
    virtual void set_vibration_game(float left, float right);
    virtual void set_option_vibration(bool value) { m_option_vibration = value; }
    virtual void set_vibration_koef(float value) { m_vibration_koef = value; }
    virtual float get_vibration_koef() { return m_vibration_koef; }
    virtual void get_vibration_final(float& left, float& right);
    virtual void activate_vibration() { m_vibration_active = true; }
    virtual void deactivate_vibration() { m_vibration_active = false; }
    bool vibration_active() const { return m_vibration_active; }
    // Makes the levels the pad's two motors get (get_vibration_final): per
    // motor the stronger of the camera's and the game's level, full while
    // the option's test vibration runs, kept within 0..1 (level data may
    // hold game levels above 1, or none at all) and then scaled by the
    // chosen strength; none while vibration is off.
    void mix_vibration();

    // The next `frames` updates do nothing.
    virtual void mute(u32 frames) { m_mute_frames = frames; }
    // Called by the engine's pause stack: vibration stops while paused.
    virtual void pause(int paused);

    // ---- controller options -------------------------------------------------
    virtual void swap_left_right_thumbs(int swapped) { m_swap_thumbs = swapped != 0; }
    virtual bool swap_left_right_thumbs() { return m_swap_thumbs; }
    virtual void swap_trigger_shoulder(int swapped) { m_swap_triggers = swapped != 0; }
    // True while triggers and shoulders are NOT swapped: the options screen
    // reads it that way.
    virtual bool swap_trigger_shoulder() { return !m_swap_triggers; }
    virtual bool swap_circle_cross() { return false; }
    // The controller's button map (16 entries); the core has none.
    virtual const u8* gamepad_buttons(u32& count);
    virtual bool allow_option_vibration() const { return m_allow_option_vibration; }
    virtual void allow_option_vibration(bool value) { m_allow_option_vibration = value; }
    // Makes the next update send the presses of the keys still held again,
    // marked as re-sent (a device layer sends them from its next poll).
    virtual void resend_key_press() { m_resend_pending.store(true, std::memory_order_relaxed); }
    // Codes 257 to 273.
    virtual bool from_gamepad(int key) const { return key >= 257 && key <= 273; }
    virtual bool gamepad_connected() const { return m_gamepad_connected; }
    virtual bool gamepad_mode() const { return m_gamepad_connected && m_gamepad_mode; }
    // As a pad that connects and moves (on) or goes away (off) sets them:
    // for the tools and engine tests that play as a pad player, with no pad
    // on the machine. A pad's or the keyboard's next input sets them again.
    void simulate_gamepad(bool on)
    {
        m_gamepad_connected = on;
        m_gamepad_mode = on;
    }

    // Sends the top a release of every held key, marked as made up (the
    // modifier argument is the key's state byte with 0x08: 0x09), optionally
    // marks the keys up, then a neutral pad event.
    virtual void apply_release_all(bool clear);

protected:
    // The pointer became free (true) or is taken back for looking (false).
    virtual void apply_pointer(bool) {}
    // Feed one key's device state. An unchanged key does nothing unless
    // `resend` is set and the key is down: then it is sent as a release and
    // a press, both re-sent. 1 when an event was sent. Codes outside the
    // table are ignored.
    int process_kbd(u32 key, int down, int resend);
    // The same for controller keys; a sent event also selects gamepad mode.
    int process_pad(u32 key, int down, int resend);

    uinput::receiver* top() const;
    const uinput::configuration& config_flags() const { return m_configuration; }
    // Stamps the current update as one that saw input.
    void note_input() { m_last_input_update = m_update_serial; }
    bool input_this_update() const { return m_last_input_update == m_update_serial; }
    bool key_down(u32 key) const { return m_key_state[key] != 0; }
    u32 binding(u32 key) const { return m_bindings[key]; }

    void set_gamepad_mode(bool value) { m_gamepad_mode = value; }
    void set_gamepad_connected(bool value) { m_gamepad_connected = value; }
    void set_active_user(int user) { m_active_user = user; }
    bool thumbs_swapped() const { return m_swap_thumbs; }
    bool triggers_swapped() const { return m_swap_triggers; }

private:
    struct stacked_receiver {
        uinput::receiver* receiver;
        u32 priority;
    };

    bool press(u32 key, int resent);
    void send_holds();
    void send_releases(uinput::receiver* to, int shift_state);

    uinput::configuration m_configuration;
    const u_token* m_actions = nullptr;
    u32 m_mute_frames = 0;
    u32 m_bindings[uinput::key_count] = {};
    u8 m_key_state[uinput::key_count] = {};
    u_vector<stacked_receiver> m_receivers;
    int m_active_user = -1;
    bool m_allow_option_vibration = true;
    bool m_gamepad_connected = false;
    bool m_gamepad_mode = false;
    bool m_any_user_input = false;
    bool m_swap_thumbs = false;
    bool m_swap_triggers = false;
    bool m_vibration_active = true;
    bool m_option_vibration = false;
    // Set from any thread (see resend_key_press), taken on the main thread.
    std::atomic<bool> m_resend_pending{false};
    bool m_release_pending = false;
    u32 m_pointer_frees = 0;
    // Updates are counted rather than timed, so "input during the previous
    // update" stays exact however fast the frames come.
    u32 m_last_input_update = 0xFFFFFFFF;
    u32 m_update_serial = 0;
    std::atomic<float> m_vibration_camera[2] = {};
    std::atomic<float> m_vibration_game[2] = {};
    float m_vibration_koef = 1.0f;
    float m_vibration_final[2] = {};
};

extern cinput_manager_core* g_input;

namespace uinput {

// Makes the platform form and initialises it; the caller stores the result
// in g_input. Main thread.
cinput_manager_core* create(configuration* configuration);
// Clears g_input, then finishes and deletes the manager it held.
void destroy();

} // namespace uinput
