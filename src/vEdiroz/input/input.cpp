/*
 * Turns changes of key state into press, hold and release calls on the receiver at the top of a
 * priority stack. A device layer feeds states through process_kbd or process_pad, which record
 * them in m_key_state, look up the action in m_bindings and call the top at once. Once a frame,
 * update sends what was deferred (releases, then re-sent presses) and the holds. Capturing or
 * releasing a receiver leaves m_key_state alone, so a key held across the change goes on producing
 * holds for the new top. Vibration levels are only stored until mix_vibration combines them.
 */
#include "vEdiroz/input/input.h"

#include <algorithm>
#include <utility>

#include <strings.h>

#include "core/log/debug.h"
#include "vEdiroz/engine/entrypoint.h"

cinput_manager_core* g_input = nullptr;

namespace uinput {
dummy_receiver dummy_controller;
} // namespace uinput

using namespace uinput;

namespace {

bool is_pad_key(u32 key)
{
    return key >= key_pad_dpad_up && key <= key_pad_right_trigger;
}

// Case-insensitive look-up in a {name, value} table; 0 when absent.
int token_to_id(const u_token* table, const char* name)
{
    if (!table || !name)
        return 0;
    for (const u_token* row = table; row->name; ++row)
        if (strcasecmp(row->name, name) == 0)
            return int(row->value);
    return 0;
}

// Returns "" rather than null, so the result can go straight into a %s format. The pointer belongs
// to the table, and where two rows share a value the first one wins.
const char* id_to_token(const u_token* table, int id)
{
    if (!table)
        return "";
    for (const u_token* row = table; row->name; ++row)
        if (row->value == u32(id))
            return row->name;
    return "";
}

} // namespace

cinput_manager_core::cinput_manager_core()
{
    // capture() does not call r_on_capture, and it would send releases to a top first, so the
    // bottom pair is set up by hand. Priority 0 is the lowest unsigned value, which puts later
    // captures above it.
    dummy_controller.r_on_capture();
    grown(m_receivers.push_back({&dummy_controller, 0}), "input receivers");
}

void cinput_manager_core::_initialize(uinput::configuration* configuration)
{
    uassert(configuration);
    m_configuration = *configuration;
}

void cinput_manager_core::reset_active_user()
{
    deactivate_vibration();
    release_all();
    // Clears the key state now, so the release that release_all left pending finds no key down:
    // the next update then sends only the neutral pad event, unless a key went down in between.
    apply_release_all(true);
    m_active_user = -1;
}

// ---- receivers ------------------------------------------------------------

uinput::receiver* cinput_manager_core::top() const
{
    // The engine never releases the dummy pair; should someone else do it,
    // input falls into the dummy instead of a dangling top.
    return m_receivers.empty() ? &dummy_controller : m_receivers.back().receiver;
}

void cinput_manager_core::capture(uinput::receiver* receiver, u32 priority)
{
    uassert(receiver);
    release_all();
    // Must come before the insert, while top() is still the old receiver.
    apply_release_all(false);

    // Searches from the top for the first pair that does not outrank the new one and inserts just
    // above it. With priorities 0, 5, 10 a capture at 5 stops at i = 2 and gives 0, 5, 5, 10: the
    // newer of two equals lies higher, but 10 keeps the input.
    u32 place = 0;
    for (u32 i = m_receivers.size(); i > 0; --i) {
        if (m_receivers[i - 1].priority <= priority) {
            place = i;
            break;
        }
    }
    grown(m_receivers.insert(place, {receiver, priority}), "input receivers");
}

void cinput_manager_core::release(uinput::receiver* receiver)
{
    if (!receiver || m_receivers.empty())
        return;
    if (m_receivers.back().receiver == receiver) {
        m_receivers.pop_back();
        uinput::receiver* now = top();
        if (now == receiver)
            return;
        // The pair is already popped, so the leaving receiver is addressed directly instead of
        // through top(). Key state stays set: the new top gets the holds and the real release of
        // keys still down.
        send_releases(receiver, get_shift_state());
        receiver->r_on_release();
        now->r_on_capture();
        return;
    }
    for (u32 i = 0; i < m_receivers.size(); ++i) {
        if (m_receivers[i].receiver == receiver) {
            m_receivers.erase(i);
            return;
        }
    }
}

void cinput_manager_core::free_pointer(bool on)
{
    if (!on && m_pointer_frees == 0)
        return;
    const bool was_free = pointer_free();
    // Adding u32(-1) wraps round to a subtraction of one. Only the steps 0 to 1 and 1 to 0 change
    // pointer_free(), so a second screen freeing the pointer does not reach apply_pointer.
    m_pointer_frees += on ? 1 : u32(-1);
    if (pointer_free() != was_free)
        apply_pointer(pointer_free());
}

bool cinput_manager_core::captured(uinput::receiver* receiver) const
{
    return receiver && top() == receiver;
}

void cinput_manager_core::send_releases(uinput::receiver* to, int shift_state)
{
    for (u32 key = 0; key < key_count; ++key)
        if (m_key_state[key])
            to->r_on_key_release(int(m_bindings[key]), int(key), shift_state, 0);
}

void cinput_manager_core::apply_release_all(bool clear)
{
    for (u32 key = 0; key < key_count; ++key) {
        if (!m_key_state[key])
            continue;
        // The state byte is cleared after the call, so a handler that asks get_async_key_state
        // still sees the key down. top() is looked up anew for each key: if a handler changes the
        // stack, the remaining releases go to the new top.
        top()->r_on_key_release(int(m_bindings[key]), int(key), m_key_state[key] | input_shift_synthetic, 0);
        if (clear)
            m_key_state[key] = 0;
    }
    top()->r_on_pad(0, 0, 0, 0, 0, 0);
}

// ---- keys -----------------------------------------------------------------

int cinput_manager_core::get_async_key_state(int key) const
{
    // A negative code turns into a huge unsigned value and fails the same bound check.
    return u32(key) < key_count ? m_key_state[key] : 0;
}

int cinput_manager_core::process_kbd(u32 key, int down, int resend)
{
    if (key >= key_count)
        return 0;
    const bool was = m_key_state[key] != 0;
    const bool is = down != 0;
    if (was == is && !(resend && is))
        return 0;

    // Stored before any receiver is called, so handlers see the new state. Past the test above,
    // equal states can only mean down and down with resend set, which is the one case that counts
    // as re-sent.
    m_key_state[key] = is;
    const int resent = was == is ? 1 : 0;
    if (!was)
        return press(key, resent) ? 1 : 0;

    top()->r_on_key_release(int(m_bindings[key]), int(key), get_shift_state(), resent);
    note_input();
    if (resent)
        press(key, resent);
    return 1;
}

int cinput_manager_core::process_pad(u32 key, int down, int resend)
{
    // Only a sent event switches the mode, so a connected pad that lies untouched does not take
    // over from the keyboard.
    const int sent = process_kbd(key, down, resend);
    if (sent) {
        m_gamepad_mode = true;
        activate_vibration();
    }
    return sent;
}

// The modifier tests compare the whole state, so a further modifier bit defeats the shortcut.
// Command+Q and Shift+Tab still reach the receiver after their system action; Command+Tab does
// not, though its key state is already recorded as down and its release is sent later.
bool cinput_manager_core::press(u32 key, int resent)
{
    const int shift_state = get_shift_state();
    // Command+Tab belongs to the system's application switcher.
    if (key == key_tab && shift_state == input_shift_command)
        return false;
    if (key == key_q && shift_state == input_shift_command)
        windows_quit();
    else if (key == key_tab && shift_state == input_shift_shift)
        steam_show_overlay();
    top()->r_on_key_press(int(m_bindings[key]), int(key), shift_state, resent);
    note_input();
    return true;
}

bool cinput_manager_core::update(bool* had_input)
{
    // Leaves before the pending flags are read, so deferred releases and presses wait for the
    // first unmuted update. had_input is not written here.
    if (m_mute_frames > 0) {
        --m_mute_frames;
        deactivate_vibration();
        return false;
    }
    if (m_release_pending) {
        m_release_pending = false;
        apply_release_all(false);
    }
    // Taking and clearing the flag in one step keeps a request made meanwhile by another thread
    // for the next update. Runs after the pending releases, so a receiver sees release, then
    // press.
    if (m_resend_pending.exchange(false, std::memory_order_relaxed))
        for (u32 key = 0; key < key_count; ++key)
            if (m_key_state[key])
                press(key, 1);
    // Read before the serial advances. Input stamped 8 since the last update matches serial 8
    // here; the serial then becomes 9, and the holds below are stamped 9 for the next call to
    // find.
    if (had_input)
        *had_input = input_this_update();
    ++m_update_serial;
    send_holds();
    return true;
}

void cinput_manager_core::send_holds()
{
    const int shift_state = get_shift_state();
    bool sent = false;
    for (u32 key = 0; key < key_count; ++key) {
        if (m_key_state[key]) {
            top()->r_on_key_hold(int(m_bindings[key]), int(key), shift_state);
            sent = true;
        }
    }
    if (sent)
        note_input();
}

void cinput_manager_core::restore_active_state(u32 count, int shift_state, const int* actions)
{
    top()->r_on_pad(0, 0, 0, 0, 0, 0);
    if (count == 0 || !actions)
        return;

    // Collects actions, not keys: an action with two keys counts as held while either is down.
    // Each key adds at most one entry, so key_count slots suffice.
    u32 held[key_count];
    u32 held_count = 0;
    for (u32 key = 0; key < key_count; ++key)
        if (m_key_state[key] && m_bindings[key])
            held[held_count++] = m_bindings[key];

    for (u32 i = 0; i < count; ++i) {
        bool is_held = false;
        for (u32 j = 0; j < held_count && !is_held; ++j)
            is_held = held[j] == u32(actions[i]);
        if (!is_held)
            top()->r_on_key_release(actions[i], 0, shift_state, 0);
    }
}

// ---- names ----------------------------------------------------------------

int cinput_manager_core::action_to_id(const char* name) const
{
    return token_to_id(m_actions, name);
}

int cinput_manager_core::key_to_id(const char* name) const
{
    return token_to_id(key_names, name);
}

const char* cinput_manager_core::id_to_action(int id) const
{
    return id_to_token(m_actions, id);
}

const char* cinput_manager_core::id_to_key(int id) const
{
    return id_to_token(key_names, id);
}

void cinput_manager_core::get_key_name(int, bool, wchar_t* out) const
{
    out[0] = 0;
}

// ---- bindings -------------------------------------------------------------

const u32* cinput_manager_core::get_bindings(u32& count) const
{
    count = key_count;
    return m_bindings;
}

// Without prefer_pad: the first key bound to the action. With it: the first
// controller key bound, else the last other key. Controller keys count only
// in gamepad mode.
int cinput_manager_core::get_binding(int action, int prefer_pad) const
{
    // With an action on keys 200 and 267, prefer_pad gives 267 in gamepad mode and 200 outside it,
    // where the loop stops before the controller codes.
    const u32 count = gamepad_mode() ? key_count : keyboard_key_count;
    int other = -1;
    for (u32 key = 0; key < count; ++key) {
        if (m_bindings[key] != u32(action))
            continue;
        if (!prefer_pad || is_pad_key(key))
            return int(key);
        other = int(key);
    }
    return other;
}

void cinput_manager_core::bind_action(int key, int action)
{
    if (u32(key) < key_count)
        m_bindings[key] = u32(action);
}

// Clears every key bound to the action. The keyboard_only range includes the mouse buttons, whose
// codes also lie below 256.
void cinput_manager_core::unbind_action(int action, bool keyboard_only)
{
    const u32 count = keyboard_only ? keyboard_key_count : key_count;
    for (u32 key = 0; key < count; ++key)
        if (m_bindings[key] == u32(action))
            m_bindings[key] = 0;
}

void cinput_manager_core::unbind_all()
{
    for (u32& binding : m_bindings)
        binding = 0;
}

int cinput_manager_core::find_action_bind(int action, bool keyboard_only) const
{
    const u32 count = keyboard_only ? keyboard_key_count : key_count;
    for (u32 key = 0; key < count; ++key)
        if (m_bindings[key] == u32(action))
            return int(key);
    return -1;
}

// ---- vibration and options ------------------------------------------------

void cinput_manager_core::set_vibration_camera(float left, float right)
{
    m_vibration_camera[0].store(left, std::memory_order_relaxed);
    m_vibration_camera[1].store(right, std::memory_order_relaxed);
}

void cinput_manager_core::set_vibration_game(float left, float right)
{
    m_vibration_game[0].store(left, std::memory_order_relaxed);
    m_vibration_game[1].store(right, std::memory_order_relaxed);
}

namespace {

// Within 0..1; anything else, NaN included, as none or full.
float motor_level(float value) { return value > 0 ? (value < 1 ? value : 1) : 0; }

} // namespace

void cinput_manager_core::mix_vibration()
{
    for (u32 motor = 0; motor < 2; ++motor) {
        const float camera = m_vibration_camera[motor].load(std::memory_order_relaxed);
        const float game = m_vibration_game[motor].load(std::memory_order_relaxed);
        // Each factor is clamped before multiplying: camera 0.3, game 1.5 and strength 0.5 give 1
        // * 0.5 = 0.5, not 0.75.
        const float asked = m_option_vibration ? 1.0f : std::max(camera, game);
        m_vibration_final[motor] = m_vibration_active ? motor_level(asked) * motor_level(m_vibration_koef) : 0;
    }
}

// Hands out the result of the last mix_vibration; levels set since then do not show yet.
void cinput_manager_core::get_vibration_final(float& left, float& right)
{
    left = m_vibration_final[0];
    right = m_vibration_final[1];
}

void cinput_manager_core::pause(int paused)
{
    // Resuming switches vibration on whatever its state was before the pause.
    if (paused)
        deactivate_vibration();
    else
        activate_vibration();
}

const u8* cinput_manager_core::gamepad_buttons(u32& count)
{
    count = 0;
    return nullptr;
}
