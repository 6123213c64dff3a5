/*
 * Turns SDL's keyboard, mouse and joystick input into the core's key steps and the top receiver's
 * calls. An event watch gathers held state, taps, releases and motion into member arrays and sums
 * as events arrive; the three polls of update then consume them and work out presses and releases.
 * Joysticks are read directly rather than through events: a search opens them, a layout chosen by
 * name says which physical button drives which key, and losing the pad starts the search again.
 * The polls share the gamepad mode and the key states, so their order matters. Vibration is handed
 * to the pad on every update, even one that skips the polls.
 */
#include "vEdiroz/input/input_posix.h"

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/log/log.h"
#include "core/strings/sz.h"

using namespace uinput;

// ---- scancodes to key codes -------------------------------------------------

namespace {

// One row of the table below. Each key code may appear in one row only: poll_keyboard steps every
// mapped scancode by itself, so a second row for the same key, with its own scancode up, would
// release the key the first had just pressed.
struct scancode_key {
    SDL_Scancode scancode;
    u8 key;
};

// clang-format off
constexpr scancode_key scancode_keys[] = {
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_F, 33}, {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_I, 23}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37}, {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_R, 19}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_V, 47}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4}, {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8}, {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15}, {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_COMMA, 51}, {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F2, 60}, {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63}, {SDL_SCANCODE_F6, 64}, {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68}, {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100}, {SDL_SCANCODE_F14, 101}, {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_PAUSE, 197}, {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_HOME, 199}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76}, {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_KP_EQUALS, 141}, {SDL_SCANCODE_KP_COMMA, 179},
    {SDL_SCANCODE_STOP, 149}, {SDL_SCANCODE_SYSREQ, 183}, {SDL_SCANCODE_PRIOR, 201},
    {SDL_SCANCODE_LCTRL, 29}, {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_LGUI, 219}, {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_RGUI, 220},
    {SDL_SCANCODE_INTERNATIONAL3, 125}, {SDL_SCANCODE_LANG1, 148}, {SDL_SCANCODE_LANG2, 112},
    {SDL_SCANCODE_POWER, 222}, {SDL_SCANCODE_MUTE, 160}, {SDL_SCANCODE_VOLUMEUP, 176},
    {SDL_SCANCODE_VOLUMEDOWN, 174}, {SDL_SCANCODE_AUDIONEXT, 153}, {SDL_SCANCODE_AUDIOPREV, 144},
    {SDL_SCANCODE_AUDIOSTOP, 164}, {SDL_SCANCODE_AUDIOPLAY, 162}, {SDL_SCANCODE_MEDIASELECT, 237},
    {SDL_SCANCODE_MAIL, 236}, {SDL_SCANCODE_CALCULATOR, 161}, {SDL_SCANCODE_COMPUTER, 235},
    {SDL_SCANCODE_AC_SEARCH, 229}, {SDL_SCANCODE_AC_HOME, 178}, {SDL_SCANCODE_AC_BACK, 234},
    {SDL_SCANCODE_AC_FORWARD, 233}, {SDL_SCANCODE_AC_STOP, 232}, {SDL_SCANCODE_AC_REFRESH, 231},
    {SDL_SCANCODE_AC_BOOKMARKS, 230}, {SDL_SCANCODE_SLEEP, 223},
};
// clang-format on

constexpr std::array<u8, osx_mapping_count> make_osx_mapping()
{
    // Starts all zero, and zero is what poll_keyboard and get_key_name take as "no key", so a
    // scancode without a row is skipped. The table is built at compile time, where a scancode of
    // 283 or more would stop the build instead of writing past the end.
    std::array<u8, osx_mapping_count> mapping{};
    for (const scancode_key& row : scancode_keys)
        mapping[row.scancode] = row.key;
    return mapping;
}

} // namespace

// constinit makes the build fail if the table cannot be computed at compile time, so it is filled
// before any constructor of a global object runs.
constinit const std::array<u8, osx_mapping_count> uinput::osx_mapping = make_osx_mapping();

// ---- controllers by name ------------------------------------------------------

namespace {

// Bits of pad_layout::flags. With trigger_axes the triggers are axes 2 and 5 and the right stick
// axes 3 and 4; without it the right stick is axes 2 and 3 and the triggers axes 4 and 5 (see
// read_sticks).
constexpr u8 trigger_axes = 1;
constexpr u8 xbox_pad = 2;
constexpr u8 ps3_pad = 4;

// How one kind of pad numbers its buttons. Values in map index the virtual buttons and so must
// stay below virtual_button_count. In the "Microsoft X-Box 360 pad" row entry 6, the left trigger,
// holds 16: that key follows axis 2 taken as a button.
struct pad_layout {
    // Compared whole with strcmp, so case and spacing must match what SDL reports.
    const char* name;
    u8 flags;
    u8 map[button_map_count];
};

// Map entry i names the virtual button that drives the key of entry i:
// x_x, x_a, x_b, x_y, the shoulders, the triggers, x_back, x_start, the
// thumbs, then the pad directions up, down, left, right.
constexpr pad_layout pad_layouts[] = {
    {"PLAYSTATION(R)3 Controller", ps3_pad, {15, 14, 13, 12, 10, 11, 8, 9, 0, 3, 1, 2, 4, 6, 7, 5}},
    {"Sony PLAYSTATION(R)3 Controller", ps3_pad, {15, 14, 13, 12, 10, 11, 8, 9, 0, 3, 1, 2, 4, 6, 7, 5}},
    {"Controller", trigger_axes | xbox_pad, {2, 0, 1, 3, 4, 5, 15, 16, 9, 8, 6, 7, 11, 12, 13, 14}},
    {"Generic X-Box pad", trigger_axes | xbox_pad, {2, 0, 1, 3, 4, 5, 16, 17, 6, 7, 9, 10, 12, 13, 14, 15}},
    {"Microsoft X-Box 360 pad", trigger_axes | xbox_pad, {2, 0, 1, 3, 4, 5, 16, 17, 6, 7, 9, 10, 12, 13, 14, 15}},
    {"Xbox 360 Wireless Receiver", trigger_axes | xbox_pad, {2, 0, 1, 3, 4, 5, 16, 17, 6, 7, 9, 10, 13, 14, 11, 12}},
};

// Must equal the name in the table's last row: choose_layout finds the layout by it, and find_pads
// uses it to tell pads that wait for input from those made active at once.
constexpr const char* receiver_name = "Xbox 360 Wireless Receiver";

// Used until a pad is found and for pads whose name has no row: entry 0 reads button 0, and the
// pad directions read buttons 12 to 15, where the hat is put.
constexpr u8 identity_map[button_map_count] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Positions in a layout's map. The order is that of the numbers in every row of pad_layouts and in
// identity_map, so a change here has to be made in all of them.
enum map_entry : u32 {
    entry_x, entry_a, entry_b, entry_y,
    entry_left_shoulder, entry_right_shoulder, entry_left_trigger, entry_right_trigger,
    entry_back, entry_start, entry_left_thumb, entry_right_thumb,
    entry_dpad_up, entry_dpad_down, entry_dpad_left, entry_dpad_right,
};

// read_sticks indexes axes 0 to 5, so this cannot be lowered without changing it.
constexpr u32 max_axes = 6;
constexpr u32 hat_first_button = 12;
// Compared with the sum of all stick and trigger deflections. The dead zone already gives exactly
// 0 for a stick at rest, so this only has to absorb rounding.
constexpr float activity_threshold = 0.0000001f;
constexpr float wheel_threshold = 0.00001f;
// The cursor path reports ten units per wheel notch (SDL gives a notch as
// 1.0); the raw mouse passes its notches on as they come.
constexpr float cursor_wheel_scale = 10.0f;

// The mouse keys in polling order with their bits in SDL's button mask.
struct mouse_button {
    u32 key;
    u32 bit;
};
// Each key is paired with its mask by name because SDL's order is left, middle, right, while here
// key_mouse1 is the right button and key_mouse2 the middle one.
constexpr mouse_button mouse_buttons[] = {
    {key_mouse0, SDL_BUTTON_LMASK}, {key_mouse1, SDL_BUTTON_RMASK}, {key_mouse2, SDL_BUTTON_MMASK},
    {key_mouse3, SDL_BUTTON_X1MASK}, {key_mouse4, SDL_BUTTON_X2MASK},
};

// Raw elements button1 to button5 in SDL's mask layout.
constexpr u32 raw_button_bits[] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK,
                                   SDL_BUTTON_X2MASK};

} // namespace

// For example 8000 gives 0, 20000 gives 12000 / 24767 / 0.99, about 0.489, and 32767 gives 1.01,
// cut to 1. At the negative end -32768 is cut to -1.
float uinput::pad_axis(int value)
{
    constexpr int dead_zone = 8000;
    // 32767 - 8000, the travel left outside the dead zone, so that the value grows from 0 at its
    // edge without a jump.
    constexpr float span = 24767.0f;
    float normalised = 0;
    if (value > dead_zone)
        normalised = float(value - dead_zone) / span;
    else if (value < -dead_zone)
        normalised = float(value + dead_zone) / span;
    // Full deflection is reached at a raw value of about 32520, so a stick that stops a little
    // short of its end still gives 1.
    normalised /= 0.99f;
    return normalised > 1.0f ? 1.0f : normalised < -1.0f ? -1.0f : normalised;
}

// ---- life -----------------------------------------------------------------------

cinput_manager_posix::cinput_manager_posix() : m_raw_mouse(create_hid_mouse())
{
    // Gives gamepad_buttons a valid map before any controller has been found.
    std::memcpy(m_button_map, identity_map, sizeof(m_button_map));
    // SDL keeps this pointer and calls back with it, so the object must stay at its address until
    // the destructor removes the watch.
    SDL_AddEventWatch(on_sdl_event, this);
}

cinput_manager_posix::~cinput_manager_posix()
{
    // The watch goes first, so that no event is written into an object being torn down.
    SDL_DelEventWatch(on_sdl_event, this);
    destroy_hid_mouse(m_raw_mouse);
    close_pads();
}

void cinput_manager_posix::_initialize(uinput::configuration* configuration)
{
    cinput_manager_core::_initialize(configuration);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_DISABLE);
    if (m_raw_mouse && !m_raw_mouse->init())
        destroy_hid_mouse(m_raw_mouse);
    // Input starts out as keyboard and mouse; find_pads or a moved stick switches to gamepad mode.
    set_gamepad_mode(false);
    deactivate_vibration();
}

// Does nothing while SDL's video subsystem is down, and the wish is not stored here for later.
void cinput_manager_posix::apply_pointer(bool freed)
{
    // Held in relative mode SDL keeps the pointer in the window's middle;
    // the screens draw their own cursor, so the system's stays hidden.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(freed ? SDL_FALSE : SDL_TRUE);
}

// The mouse passed in must not be the one already held, since that one is destroyed first.
void cinput_manager_posix::set_raw_mouse(ihid_mouse* mouse)
{
    destroy_hid_mouse(m_raw_mouse);
    m_raw_mouse = mouse;
    // The old mouse can no longer report its releases. With the held bits cleared, the next poll
    // finds its buttons up and sends the releases itself.
    m_raw_buttons = 0;
    m_raw_buttons_released = 0;
}

// One flag for each poll, since each takes and clears its own with exchange. Several requests
// before a poll count as one, and one made after a poll has taken its flag waits for the next
// update. Relaxed order is enough because the flags publish no other data.
void cinput_manager_posix::resend_key_press()
{
    m_resend_keyboard.store(true, std::memory_order_relaxed);
    m_resend_mouse.store(true, std::memory_order_relaxed);
    m_resend_pad.store(true, std::memory_order_relaxed);
}

// The pointer is to the live map: its contents change when choose_layout runs, and it is valid
// only as long as the manager.
const u8* cinput_manager_posix::gamepad_buttons(u32& count)
{
    count = button_map_count;
    return m_button_map;
}

// ---- what SDL's events report ---------------------------------------------------

int SDLCALL cinput_manager_posix::on_sdl_event(void* self, SDL_Event* event)
{
    static_cast<cinput_manager_posix*>(self)->take(*event);
    // SDL ignores the result of an event watch; the event reaches the queue either way.
    return 1;
}

// Runs where the event is pushed: the main thread's event pump, or the
// caller of SDL_PushEvent. Events of other kinds are not touched, so a
// thread pushing its own events does not race with the main thread.
void cinput_manager_posix::take(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Read as a number: a pushed event may carry any value, and one
        // outside the enumeration must not be loaded as an SDL_Scancode.
        u32 scancode;
        static_assert(sizeof(scancode) == sizeof(event.key.keysym.scancode));
        std::memcpy(&scancode, &event.key.keysym.scancode, sizeof(scancode));
        // Keeps the index inside the arrays. Scancodes from 283 up to 511 are recorded too, but
        // poll_keyboard does not read them.
        if (scancode < scancode_count) {
            m_scancodes[scancode] = event.type == SDL_KEYDOWN;
            // A held key's autorepeat is no new press: taken as one, the
            // release in the same poll would be told as a release, a press
            // and a release (a tap of a key held long).
            if (event.type == SDL_KEYUP)
                m_scancodes_released[scancode] = true;
            else if (event.key.repeat == 0)
                m_scancodes_tapped[scancode] = 1;
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        // SDL_BUTTON(n) shifts 1 by n - 1, so only 1 to 32 fit the 32-bit mask; button 0 would
        // shift by a negative count.
        if (event.button.button >= 1 && event.button.button <= 32) {
            m_mouse_buttons |= SDL_BUTTON(event.button.button);
            m_mouse_buttons_tapped |= SDL_BUTTON(event.button.button);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button >= 1 && event.button.button <= 32) {
            m_mouse_buttons &= ~SDL_BUTTON(event.button.button);
            // The tapped bit is left alone: a press and release between two polls leaves both bits
            // set, from which poll_key makes a press now and a release at the next poll.
            m_mouse_buttons_released |= SDL_BUTTON(event.button.button);
        }
        break;
    case SDL_MOUSEMOTION:
        // Summed, since many motion events can arrive between two polls; poll_mouse takes the sum
        // and resets it.
        m_mouse_dx += event.motion.xrel;
        m_mouse_dy += event.motion.yrel;
        break;
    case SDL_MOUSEWHEEL:
        // With flipped (natural) scrolling SDL reports the wheel with the opposite sign; turning
        // it back gives the same direction for the same wheel movement.
        m_mouse_wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY
                                                                         : event.wheel.preciseY;
        break;
    default: break;
    }
}

// ---- update ---------------------------------------------------------------------

bool cinput_manager_posix::update(bool* had_input)
{
    // When the core refuses the update nothing is polled, but the watch goes on collecting, so
    // taps, releases and motion wait for the next poll. Vibration is still handed on, or the pad
    // would fall still after rumble_ms.
    if (!cinput_manager_core::update(had_input)) {
        hand_vibration();
        return false;
    }
    // The controller goes before the keyboard, so that a key event in the same update has the last
    // word on the gamepad mode. The mouse goes last because its calls carry a modifier state that
    // should already include this update's keys.
    poll_controller();
    poll_keyboard();
    poll_mouse();
    hand_vibration();
    return true;
}

// ---- vibration ------------------------------------------------------------------

namespace {

// Longer than any frame: a pad whose updates stop falls still.
constexpr u32 rumble_ms = 250;

// Takes a level from 0 to 1. Adding 0.5 rounds to the nearest step: 0.5 gives 32768 and 1 gives
// 65535, while a level above 1 would not fit in a u16.
u16 rumble_level(float level) { return u16(level * 65535.0f + 0.5f); }

} // namespace

void cinput_manager_posix::hand_vibration()
{
    mix_vibration();
    if (!m_pad) {
        // Without a pad nothing is running, so the next one starts from rest.
        m_rumble[0] = m_rumble[1] = 0;
        return;
    }
    float left = 0, right = 0;
    get_vibration_final(left, right);
    const u16 low = rumble_level(left), high = rumble_level(right);
    // Silence is skipped only when the last levels were zero as well. The change from running to
    // zero is still sent once, which stops the motors at once instead of when rumble_ms runs out.
    if (low == 0 && high == 0 && m_rumble[0] == 0 && m_rumble[1] == 0)
        return;
    SDL_JoystickRumble(m_pad, low, high, rumble_ms);
    m_rumble[0] = low;
    m_rumble[1] = high;
}

// ---- controller -----------------------------------------------------------------

// While no pad is active the joysticks are searched on every update. A pad
// of its own becomes the active one at once; the pads of a wireless
// receiver are all polled until one brings input.
void cinput_manager_posix::poll_controller()
{
    // Receiver pads that are still waiting have no active user either; the count keeps them from
    // being closed and searched for again on every update.
    if (active_user() == -1 && m_receiver_pad_count == 0) {
        close_pads();
        if (!find_pads())
            return;
    }
    if (m_pad) {
        poll_pad(m_pad);
        return;
    }
    // From the last pad to the first. The first one to bring input is adopted and the loop ends,
    // because adopting closes all the others.
    for (u32 i = m_receiver_pad_count; i-- > 0;) {
        if (poll_pad(m_receiver_pads[i])) {
            adopt_receiver_pad(i);
            return;
        }
        // poll_pad may have found the pad detached, and lose_pads then closed every receiver pad;
        // going on would poll a closed handle.
        if (!m_receiver_pad_count)
            return;
    }
}

// Opens the joysticks in SDL's order and stops at the first that is not a receiver's. True when
// there is a pad to poll: either m_pad is set or receiver pads are waiting.
bool cinput_manager_posix::find_pads()
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        SDL_Joystick* pad = SDL_JoystickOpen(i);
        if (!pad)
            continue;
        // Two sticks need four axes, so a device with three or fewer is passed over.
        if (SDL_JoystickNumAxes(pad) <= 3) {
            SDL_JoystickClose(pad);
            continue;
        }
        const char* name = SDL_JoystickName(pad);
        rlog("Gamepad found: %s", name ? name : "Unknown");
        // There is one layout for the manager, not one for each pad. That suffices for the waiting
        // receiver pads, as they all have the same name.
        choose_layout(name);
        set_gamepad_mode(true);
        activate_vibration();
        if (!name || std::strcmp(name, receiver_name) != 0) {
            // Drops receiver pads collected earlier in this search. It has to come before m_pad is
            // set, or it would close the new pad.
            close_pads();
            m_pad = pad;
            set_active_user(0);
            return true;
        }
        if (m_receiver_pad_count == max_receiver_pads) {
            SDL_JoystickClose(pad);
            continue;
        }
        rlog("k: %d", int(m_receiver_pad_count));
        m_receiver_pads[m_receiver_pad_count++] = pad;
    }
    return m_receiver_pad_count > 0;
}

// A null or unknown name gives the identity map and clears all three flags, so nothing of the
// previous pad's layout remains.
void cinput_manager_posix::choose_layout(const char* name)
{
    const pad_layout* layout = nullptr;
    for (const pad_layout& row : pad_layouts)
        if (name && std::strcmp(row.name, name) == 0)
            layout = &row;
    const u8 flags = layout ? layout->flags : 0;
    std::memcpy(m_button_map, layout ? layout->map : identity_map, sizeof(m_button_map));
    m_trigger_axes = flags & trigger_axes;
    m_xbox = flags & xbox_pad;
    m_ps3 = flags & ps3_pad;
}

// Makes a waiting pad the active one and closes the rest. The index, which becomes the active
// user, is the pad's place among the receiver's pads and not SDL's device index.
void cinput_manager_posix::adopt_receiver_pad(u32 index)
{
    m_pad = m_receiver_pads[index];
    for (u32 i = 0; i < m_receiver_pad_count; ++i)
        if (i != index)
            SDL_JoystickClose(m_receiver_pads[i]);
    // The array keeps its old pointers; the count alone says which are open.
    m_receiver_pad_count = 0;
    if (active_user() == -1)
        set_active_user(int(index));
}

// Can be called at any time and repeatedly: the pointer and the count are reset, so no handle is
// closed twice.
void cinput_manager_posix::close_pads()
{
    if (m_pad)
        SDL_JoystickClose(m_pad);
    m_pad = nullptr;
    for (u32 i = 0; i < m_receiver_pad_count; ++i)
        SDL_JoystickClose(m_receiver_pads[i]);
    m_receiver_pad_count = 0;
}

// A pad that goes away must not leave its buttons held: the top receiver
// would otherwise see them down until the pad came back.
void cinput_manager_posix::lose_pads()
{
    rlog("Gamepad lost");
    // Walks the codes as one unbroken range, so a pad key numbered outside it would not be
    // released here.
    for (u32 key = key_pad_dpad_up; key <= key_pad_right_trigger; ++key)
        process_kbd(key, 0, 0);
    close_pads();
    // With no active user and no waiting pads, the next poll_controller searches again.
    set_active_user(-1);
    set_gamepad_mode(false);
    deactivate_vibration();
    m_trigger_axes = false;
    m_xbox = false;
    m_ps3 = false;
}

// True when the pad brought input. A pad found detached is dropped.
bool cinput_manager_posix::poll_pad(SDL_Joystick* pad)
{
    const bool attached = SDL_JoystickGetAttached(pad);
    // Only a change of the connection switches the mode, so a pad lying idle does not take it back
    // from the keyboard on every poll.
    if (attached != gamepad_connected()) {
        set_gamepad_connected(attached);
        set_gamepad_mode(attached);
    }
    if (!attached) {
        // Closes the handle in pad as well, so it must not be used after this.
        lose_pads();
        return false;
    }

    // Refreshes the state that the axis, hat and button calls below return.
    SDL_JoystickUpdate();
    float axes[max_axes] = {};
    const int axis_count = SDL_JoystickNumAxes(pad);
    // Axes the pad does not have stay 0 and those past the sixth are ignored.
    for (int i = 0; i < axis_count && u32(i) < max_axes; ++i)
        axes[i] = pad_axis(SDL_JoystickGetAxis(pad, i));
    u8 buttons[virtual_button_count];
    read_buttons(pad, axes, buttons);

    const pad_values v = read_sticks(axes);
    const float rest = m_xbox ? 1.0f : 0.0f;  // an Xbox pad's triggers rest at -1
    // The rest value cancels the triggers of an idle Xbox pad: |-1 + 1| is 0. A trigger pulled
    // halfway reads about 0 and counts as 1. Buttons are not part of this sum; they count through
    // the result of send_pad_keys.
    const float activity = std::fabs(v.move_x) + std::fabs(v.move_y) + std::fabs(v.look_x) +
                           std::fabs(v.look_y) + std::fabs(v.left_trigger + rest) +
                           std::fabs(v.right_trigger + rest);
    const bool moved = activity > activity_threshold;
    if (moved) {
        set_gamepad_mode(true);
        activate_vibration();
        note_input();
    }
    // Sent on every poll, moved or not, so the receiver also learns that a stick has come back to
    // the centre.
    top()->r_on_pad(v.move_x, v.move_y, v.look_x, v.look_y, v.left_trigger, v.right_trigger);
    // The keys have to be the left operand: after a true moved the || would skip sending them.
    return send_pad_keys(buttons) || moved;
}

// SDL's vertical axes grow downwards, so both are negated to make up positive. The right trigger
// is axis 5 in either arrangement. Swapped thumbs exchange the sticks as whole pairs and leave the
// triggers alone.
cinput_manager_posix::pad_values cinput_manager_posix::read_sticks(const float* axes) const
{
    pad_values v{axes[0], -axes[1], 0, 0, 0, axes[5]};
    if (m_trigger_axes) {
        v.look_x = axes[3];
        v.look_y = -axes[4];
        v.left_trigger = axes[2];
    } else {
        v.look_x = axes[2];
        v.look_y = -axes[3];
        v.left_trigger = axes[4];
    }
    if (thumbs_swapped()) {
        std::swap(v.move_x, v.look_x);
        std::swap(v.move_y, v.look_y);
    }
    return v;
}

// Fills all virtual_button_count entries; whatever the pad lacks stays 0, which means up.
void cinput_manager_posix::read_buttons(SDL_Joystick* pad, const float* axes, u8* buttons) const
{
    std::memset(buttons, 0, virtual_button_count);
    if (SDL_JoystickNumHats(pad) > 0) {
        // The hat is a bit mask, so a diagonal sets two directions at once.
        const u8 hat = SDL_JoystickGetHat(pad, 0);
        buttons[hat_first_button + 0] = (hat & SDL_HAT_UP) != 0;
        buttons[hat_first_button + 1] = (hat & SDL_HAT_DOWN) != 0;
        buttons[hat_first_button + 2] = (hat & SDL_HAT_LEFT) != 0;
        buttons[hat_first_button + 3] = (hat & SDL_HAT_RIGHT) != 0;
    }
    const int count = SDL_JoystickNumButtons(pad);
    // Comes after the hat on purpose: a pad with more than 12 buttons writes its own over the
    // directions. With 11 buttons the hat's four stay; with 16 all four are replaced.
    for (int i = 0; i < count && u32(i) < button_map_count; ++i)
        buttons[i] = SDL_JoystickGetButton(pad, i) != 0;
    if (m_trigger_axes) {
        // A trigger at rest reads -1, and the slightest pull counts as pressed: the limit lies at
        // a raw value of about -32495.
        buttons[16] = axes[2] > -0.999f;
        buttons[17] = axes[5] > -0.999f;
    }
}

// The keys in their fixed order; with thumbs swapped only the order of the
// two clicks changes, each still read from its own stick.
int cinput_manager_posix::send_pad_keys(const u8* buttons)
{
    const int resend = m_resend_pad.exchange(false, std::memory_order_relaxed);
    int sent = 0;
    // Goes from key to map entry to virtual button. The results are joined with |=, so process_pad
    // runs for every key even after one has already sent an event.
    auto key = [&](u32 code, u32 entry) { sent |= process_pad(code, buttons[m_button_map[entry]], resend); };

    key(key_pad_start, entry_start);
    key(key_pad_back, entry_back);
    if (thumbs_swapped()) {
        key(key_pad_right_thumb, entry_right_thumb);
        key(key_pad_left_thumb, entry_left_thumb);
    } else {
        key(key_pad_left_thumb, entry_left_thumb);
        key(key_pad_right_thumb, entry_right_thumb);
    }
    // Swapping exchanges the sources and keeps the key codes: the shoulder keys read the trigger
    // entries and the trigger keys the shoulder entries.
    if (triggers_swapped()) {
        key(key_pad_right_shoulder, entry_right_trigger);
        key(key_pad_left_shoulder, entry_left_trigger);
        key(key_pad_right_trigger, entry_right_shoulder);
        key(key_pad_left_trigger, entry_left_shoulder);
    } else {
        key(key_pad_left_shoulder, entry_left_shoulder);
        key(key_pad_right_shoulder, entry_right_shoulder);
        key(key_pad_left_trigger, entry_left_trigger);
        key(key_pad_right_trigger, entry_right_trigger);
    }
    key(key_pad_a, entry_a);
    key(key_pad_b, entry_b);
    key(key_pad_x, entry_x);
    key(key_pad_y, entry_y);
    key(key_pad_dpad_up, entry_dpad_up);
    key(key_pad_dpad_down, entry_dpad_down);
    key(key_pad_dpad_left, entry_dpad_left);
    key(key_pad_dpad_right, entry_dpad_right);
    return sent;
}

// ---- keyboard and mouse ---------------------------------------------------------

void cinput_manager_posix::poll_keyboard()
{
    const int resend = m_resend_keyboard.exchange(false, std::memory_order_relaxed);
    int sent = 0;
    for (u32 scancode = 0; scancode < osx_mapping_count; ++scancode)
        if (osx_mapping[scancode])
            sent |= poll_key(osx_mapping[scancode], m_scancodes[scancode] != 0, m_scancodes_tapped[scancode] != 0,
                             m_scancodes_released[scancode], resend);
    // Taps count for one poll only. The released flags are not cleared here, since poll_key
    // rewrites them for each mapped scancode and may need them at the next poll.
    std::memset(m_scancodes_tapped, 0, sizeof(m_scancodes_tapped));
    // Only an event that was sent ends gamepad mode.
    if (sent) {
        set_gamepad_mode(false);
        deactivate_vibration();
    }
}

// A tap between polls arrives as held 0, tapped 1, released 1 with the key still up: the first
// step is skipped, the press is sent and released stays set, so the next poll sends the release. A
// held key let go and pressed again arrives as held 1, tapped 1, released 1 and gives a release,
// then a press. The last step relies on key_down following what process_kbd was just told.
int cinput_manager_posix::poll_key(u32 key, bool held, bool tapped, bool& released, int resend)
{
    int sent = 0;
    if (released && key_down(key))
        sent |= process_kbd(key, 0, 0);
    sent |= process_kbd(key, held || tapped, resend);
    released = key_down(key) && !held;
    return sent;
}

void cinput_manager_posix::poll_mouse()
{
    // Taken even when the raw mouse is in use; otherwise the cursor's motion would pile up and
    // come out as one jump once the raw mouse is gone.
    const s32 dx = std::exchange(m_mouse_dx, 0);
    const s32 dy = std::exchange(m_mouse_dy, 0);
    const float wheel = std::exchange(m_mouse_wheel, 0.0f);
    const u32 tapped = std::exchange(m_mouse_buttons_tapped, 0);
    if (!raw_mouse_step())
        mouse_step(m_mouse_buttons, tapped, m_mouse_buttons_released, dx, dy, wheel * cursor_wheel_scale);
}

// The result says whether there is a raw mouse, not whether it moved. With nothing to pull the
// step still runs, because held buttons need their hold calls and taps their releases.
bool cinput_manager_posix::raw_mouse_step()
{
    if (!m_raw_mouse)
        return false;
    s32 dx = 0;
    s32 dy = 0;
    s32 wheel = 0;
    u32 tapped = 0;
    ihid_mouse::eelement element;
    int value, min, max;
    while (m_raw_mouse->pull(element, value, min, max)) {
        // Relies on button1 to button5 being the first five values of the enumeration, counted
        // from 0, since the element indexes raw_button_bits.
        if (element <= ihid_mouse::button5) {
            const u32 bit = raw_button_bits[element];
            m_raw_buttons = value ? m_raw_buttons | bit : m_raw_buttons & ~bit;
            if (value)
                tapped |= bit;
            else
                m_raw_buttons_released |= bit;
        } else if (element == ihid_mouse::axisx) {
            dx += value;
        } else if (element == ihid_mouse::axisy) {
            dy += value;
        } else {
            wheel += value;
        }
    }
    mouse_step(m_raw_buttons, tapped, m_raw_buttons_released, dx, dy, float(wheel));
    return true;
}

// Held mouse buttons get a hold here in addition to the core's, so a
// receiver sees two per update for each.
void cinput_manager_posix::mouse_step(u32 held, u32 tapped, u32& released, s32 dx, s32 dy, float wheel)
{
    const int resend = m_resend_mouse.exchange(false, std::memory_order_relaxed);
    const u32 buttons = held | tapped;
    for (const mouse_button& button : mouse_buttons) {
        // poll_key needs a bool it can change, so the button's bit is taken out of the mask and
        // put back afterwards.
        bool let_go = (released & button.bit) != 0;
        (void)poll_key(button.key, (held & button.bit) != 0, (tapped & button.bit) != 0, let_go, resend);
        released = let_go ? released | button.bit : released & ~button.bit;
    }

    // Read after the buttons were stepped, so that a state derived from the keys includes this
    // poll's clicks.
    const int shift_state = get_shift_state();
    for (const mouse_button& button : mouse_buttons)
        if (buttons & button.bit)
            top()->r_on_key_hold(int(binding(button.key)), int(button.key), shift_state);

    // A still mouse sends nothing. The cast drops fractions: a quarter notch on the cursor path is
    // 2.5 units and arrives as 2.
    if (std::fabs(wheel) >= wheel_threshold || dx || dy)
        top()->r_on_mouse_move(float(dx), float(dy), int(wheel), shift_state);
}

// ---- modifiers and names --------------------------------------------------------

int cinput_manager_posix::get_shift_state() const
{
    return config_flags().shift_from_keys ? shift_from_keys() : shift_from_devices();
}

int cinput_manager_posix::shift_from_keys() const
{
    int state = 0;
    if (key_down(key_lshift) || key_down(key_rshift))
        state |= input_shift_shift;
    if (key_down(key_lmenu) || key_down(key_rmenu))
        state |= input_shift_option;
    if (key_down(key_lcontrol) || key_down(key_rcontrol))
        state |= input_shift_control;
    if (key_down(key_lwin) || key_down(key_rwin))
        state |= input_shift_command;
    if (key_down(key_mouse0))
        state |= input_shift_mouse_left;
    if (key_down(key_mouse1))
        state |= input_shift_mouse_right;
    if (key_down(key_mouse2))
        state |= input_shift_mouse_middle;
    return state;
}

// The mouse bits come from SDL's events here even when the raw mouse drives the buttons.
int cinput_manager_posix::shift_from_devices() const
{
    auto down = [this](SDL_Scancode left, SDL_Scancode right) { return m_scancodes[left] || m_scancodes[right]; };
    int state = 0;
    if (down(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT))
        state |= input_shift_shift;
    if (down(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT))
        state |= input_shift_option;
    if (down(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL))
        state |= input_shift_control;
    if (down(SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI))
        state |= input_shift_command;
    if (m_mouse_buttons & SDL_BUTTON_LMASK)
        state |= input_shift_mouse_left;
    if (m_mouse_buttons & SDL_BUTTON_RMASK)
        state |= input_shift_mouse_right;
    if (m_mouse_buttons & SDL_BUTTON_MMASK)
        state |= input_shift_mouse_middle;
    return state;
}

// out must have room for 64 characters. It is left empty for a key that no scancode maps to, such
// as a code of the mouse or the pad. Key 30 finds SDL_SCANCODE_A and gives "A".
void cinput_manager_posix::get_key_name(int key, bool, wchar_t* out) const
{
    constexpr u32 name_limit = 64;
    out[0] = 0;
    // Needed for 0 in particular: the search would match the first unmapped scancode, as those
    // hold 0 too.
    if (key <= 0)
        return;
    for (u32 scancode = 1; scancode < osx_mapping_count; ++scancode) {
        if (osx_mapping[scancode] == u32(key)) {
            const char* name = SDL_GetScancodeName(SDL_Scancode(scancode));
            sz_mb2wc(out, name_limit, name, u32(std::strlen(name)), 0);
            return;
        }
    }
}

// ---- creation -------------------------------------------------------------------

cinput_manager_core* uinput::create(configuration* configuration)
{
    // The caller gets a manager that is already initialised, and destroy is its counterpart.
    cinput_manager_core* manager = new cinput_manager_posix;
    manager->_initialize(configuration);
    return manager;
}

void uinput::destroy()
{
    cinput_manager_core* manager = g_input;
    // Cleared before the teardown, so that code reached from _destroy already finds no manager. A
    // second call finds null and returns.
    g_input = nullptr;
    if (!manager)
        return;
    manager->_destroy();
    delete manager;
}
