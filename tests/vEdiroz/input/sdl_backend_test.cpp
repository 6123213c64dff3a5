// The SDL back end, driven by synthetic SDL events and virtual joysticks.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "recording_receiver.h"
#include "support/log_capture.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/input/hid_mouse.h"
#include "vEdiroz/input/input_posix.h"

using namespace uinput;
using events = std::vector<std::string>;

namespace {

// The tests put made-up SDL events in SDL's queue, or move virtual joysticks, then run one manager
// update and compare the texts the receiver wrote down. SDL is started once for the whole run,
// while the fixture builds a new input manager for each test and throws away the events of its
// first update. An update is one poll, so how a test divides its events between updates is part of
// what it checks. SDL's queue and the captured log lines are shared by the tests and have to be
// emptied between them.
class sdl_environment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The last argument 0 keeps a driver already set in the environment. Both variables must
        // be set before SDL_Init, which reads them.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

// Registered during static initialization, so before the tests run. GoogleTest takes ownership and
// deletes the object; the variable only gives the call a place to happen.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new sdl_environment);

// A reference to the capture's own list, not a copy: clearing it here empties it for later tests
// too.
std::vector<std::string>& backend_logged = support::log_capture::lines();

void push(SDL_Event& event)
{
    // SDL copies the event, so the callers may pass a local. SDL_PushEvent returns 1 when queued,
    // 0 when filtered out and a negative number on error, and only the error fails here.
    ASSERT_GE(SDL_PushEvent(&event), 0) << SDL_GetError();
}

void key(SDL_Scancode scancode, bool down, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    // Only the scancode is filled in; the keycode stays 0, so these tests drive keys by position
    // and not by layout.
    event.key.keysym.scancode = scancode;
    push(event);
}

void button(u8 which, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = which;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(event);
}

void motion(int dx, int dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    // Only the relative motion is set; the cursor's position stays at 0, 0.
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    push(event);
}

void wheel(float y, bool flipped = false)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    // The whole-number field loses fractions: 0.25 gives y 0 and preciseY 0.25. A small scroll can
    // thus be seen only through preciseY.
    event.wheel.y = int(y);
    event.wheel.preciseY = y;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    push(event);
}

// A raw mouse whose events the test queues; `known = false` stands for a
// control the mouse does not know.
class fake_raw_mouse final : public ihid_mouse {
public:
    struct item {
        eelement element;
        int value;
        // True by default, so that tests can write an item as just an element and a value.
        bool known = true;
    };

    bool init() override { return true; }
    void deinit() override {}
    bool pull(eelement& element, int& value, int& min, int& max) override
    {
        // False has two meanings to the caller: here the queue is empty and the outputs are
        // untouched, while below an unknown control was taken off the queue and filled in. A
        // caller that stops at false leaves the items after an unknown control for its next
        // update.
        if (queue.empty())
            return false;
        const item next = queue.front();
        queue.pop_front();
        element = next.element;
        value = next.value;
        min = 0;
        max = 1;
        return next.known;
    }

    std::deque<item> queue;
};

class input_sdl : public ::testing::Test {
protected:
    void SetUp() override { start(true); }

    void start(bool shift_from_keys)
    {
        // SetUp has already made a manager when a test calls this again for other settings, so the
        // old one goes first.
        if (g_input)
            uinput::destroy();
        configuration config;
        config.flag0 = 1;
        config.flag1 = 1;
        config.shift_from_keys = shift_from_keys;
        g_input = uinput::create(&config);
        manager = static_cast<cinput_manager_posix*>(g_input);
        manager->set_action_names(test_actions);
        manager->bind_action(17, 1);    // kW forward
        manager->bind_action(241, 30);  // mouse1 wpn_aim
        // Capturing tells the receiver "capture". The update and the take after it drop that and
        // anything else from the start, so a test begins with an empty list.
        manager->capture(&top, 0);
        manager->update(nullptr);
        top.take();
    }

    void TearDown() override
    {
        uinput::destroy();
        // SDL keeps running between tests, so events left in its queue would otherwise reach the
        // next test's manager.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // The events of one update whose text starts with `prefix` ("" for all).
    events update(const char* prefix = "")
    {
        manager->update(nullptr);
        // The prefix drops the other events for good: after update("press"), that poll's holds and
        // releases can't be read any more.
        return top.take(prefix);
    }

    cinput_manager_posix* manager = nullptr;
    recording_receiver top;
};

// ---- keyboard -------------------------------------------------------------------

TEST_F(input_sdl, KeyEventsBecomePressHoldRelease)
{
    key(SDL_SCANCODE_W, true);
    // A keyboard key gives no hold in the update of its press; holds begin with the next one.
    EXPECT_EQ(update(), (events{"press a1 k17 s0 r0"}));
    EXPECT_EQ(update(), (events{"hold a1 k17 s0"}));
    key(SDL_SCANCODE_W, false);
    // The hold is told before the release, so the update that lets the key go still has one hold.
    EXPECT_EQ(update(), (events{"hold a1 k17 s0", "release a1 k17 s0 r0"}));
    EXPECT_TRUE(update().empty());
}

// At a few frames a second a quick tap's press and release both come
// between two polls: the poll still sees the key down once.
TEST_F(input_sdl, TapsBetweenTwoPollsPressOnceThenRelease)
{
    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_W, false);
    EXPECT_EQ(update("press"), (events{"press a1 k17 s0 r0"}));
    // Nothing was pushed since the last poll: the release was kept back from it and comes by
    // itself now.
    EXPECT_EQ(update("release"), (events{"release a1 k17 s0 r0"}));
    EXPECT_TRUE(update().empty());

    button(SDL_BUTTON_RIGHT, true);
    button(SDL_BUTTON_RIGHT, false);
    // The right button is itself a modifier, bit 32. The bit is already set when its press is told
    // and already cleared when its release is.
    EXPECT_EQ(update("press"), (events{"press a30 k241 s32 r0"}));
    EXPECT_EQ(update("release"), (events{"release a30 k241 s0 r0"}));
    EXPECT_TRUE(update().empty());
}

// At a few frames a second a key let go and pressed again inside one frame
// (the window check's G: the take-off's hold right after the put-on's)
// comes to one poll that finds it down as at the last: both its release and
// its new press must still reach the receiver, in order, or the new hold
// never starts. The same for the cursor's and the raw mouse's buttons.
// Each row: the key's changes before each poll ('v' down, '^' up, 'r' the
// system's autorepeat of a held key, which mouse buttons lack) and what each
// poll tells of it ("press", "release").
struct between_polls_case {
    const char* what;
    // One entry for each poll, matched by index with `told`, so both lists must have the same
    // length. An empty string is a poll with no changes.
    std::vector<const char*> changes;
    std::vector<events> told;
};

class input_sdl_between_polls : public input_sdl {
protected:
    // Unscoped, so that a failure message can print the source as a plain number.
    enum source { keyboard, cursor, raw };

    // The source's key changes, then one poll: its presses and releases.
    events poll(source from, const char* changes)
    {
        for (const char* c = changes; *c; ++c) {
            // Both 'v' and 'r' mean down; 'r' also sets SDL's repeat flag.
            const bool down = *c != '^';
            if (from == keyboard)
                key(SDL_SCANCODE_W, down, *c == 'r');
            else if (*c == 'r')
                continue;
            else if (from == cursor)
                button(SDL_BUTTON_RIGHT, down);
            else
                raw_mouse->queue.push_back({ihid_mouse::button2, down ? 1 : 0});
        }
        events told;
        // The spaces on both sides make it match the whole key field, so " k17 " is not found in a
        // longer number such as k171.
        const std::string k = from == keyboard ? " k17 " : " k241 ";
        for (const std::string& event : update())
            if (event.find(k) != std::string::npos && event.rfind("hold", 0) != 0)
                told.push_back(event.substr(0, event.find(' ')));
        return told;
    }

    // Kept only to fill the queue. It is set anew after each start(), because it belongs with the
    // manager it was handed to.
    fake_raw_mouse* raw_mouse = nullptr;
};

TEST_F(input_sdl_between_polls, EveryReleaseAndPressIsToldInOrder)
{
    // Traced for "v^", "v", "^": the first poll tells the press and owes the release. The second
    // finds the key down again, so it tells the owed release and then the new press. The third
    // tells the last release.
    const between_polls_case cases[] = {
        {"held, let go and pressed again", {"v", "^v", ""}, {{"press"}, {"release", "press"}, {}}},
        {"a tap, then pressed again", {"v^", "v", "^"}, {{"press"}, {"release", "press"}, {"release"}}},
        {"held, let go, pressed and let go", {"v", "^v^", ""}, {{"press"}, {"release", "press"}, {"release"}}},
        {"held and let go", {"v", "^", ""}, {{"press"}, {"release"}, {}}},
        {"a tap alone", {"v^", "", ""}, {{"press"}, {"release"}, {}}},
        {"held long and let go", {"v", "rr", "r^", ""}, {{"press"}, {}, {"release"}, {}}},
    };
    for (source from : {keyboard, cursor, raw}) {
        for (const between_polls_case& c : cases) {
            // A new manager for each row: some rows end with the key still down, and that state
            // would change what the next row is told.
            start(true);
            if (from == raw) {
                raw_mouse = new fake_raw_mouse;
                manager->set_raw_mouse(raw_mouse);
            }
            for (size_t i = 0; i < c.changes.size(); ++i)
                EXPECT_EQ(poll(from, c.changes[i]), c.told[i]) << c.what << ", source " << from << ", poll " << i;
        }
    }
}

TEST_F(input_sdl, UnmappedKeysProduceNothing)
{
    for (SDL_Scancode scancode : {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_PRINTSCREEN,
                                  SDL_SCANCODE_APPLICATION, SDL_SCANCODE_F16, SDL_Scancode(400)}) {
        key(scancode, true);
        EXPECT_TRUE(update().empty()) << scancode;
    }
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    // Far beyond SDL's scancodes, so it must not be used as an index into the key table. It is
    // copied in as bytes because the enum can't hold this value, and a cast to it would be
    // undefined.
    const u32 far_out = 100000;
    std::memcpy(&event.key.keysym.scancode, &far_out, sizeof(far_out));
    push(event);
    EXPECT_TRUE(update().empty());
}

TEST_F(input_sdl, MediaAndSpecialKeysMapToTheirClassicCodes)
{
    const struct {
        SDL_Scancode scancode;
        u32 key;
    } rows[] = {{SDL_SCANCODE_PRIOR, 201}, {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_LGUI, 219},
                {SDL_SCANCODE_RALT, 184},  {SDL_SCANCODE_MUTE, 160},     {SDL_SCANCODE_SLEEP, 223},
                {SDL_SCANCODE_LANG2, 112}, {SDL_SCANCODE_PAUSE, 197},    {SDL_SCANCODE_GRAVE, 41}};
    for (const auto& row : rows)
        EXPECT_EQ(osx_mapping[row.scancode], row.key) << row.scancode;
    // Code 0 means no key: this is one of the scancodes that produce no event in the test above.
    EXPECT_EQ(osx_mapping[SDL_SCANCODE_PAGEDOWN], 0);
}

struct modifier_case {
    const char* name;
    bool shift_from_keys;
    const char* first_press;  // W pressed together with left Shift
};

// GoogleTest finds this by argument lookup, so it must stay in the struct's namespace. Without it,
// a failure would show the parameter as raw bytes.
void PrintTo(const modifier_case& c, std::ostream* out)
{
    *out << c.name;
}

class input_modifiers : public input_sdl, public ::testing::WithParamInterface<modifier_case> {};

// W (scancode 26) is polled before left Shift (225): the manager's own key
// state has no Shift yet, the devices' state has.
TEST_P(input_modifiers, ShiftStateSource)
{
    // Replaces the manager that SetUp made with shift_from_keys true.
    start(GetParam().shift_from_keys);
    // Shift is pushed first yet told second: the order within an update follows the scancodes, not
    // the events.
    key(SDL_SCANCODE_LSHIFT, true);
    key(SDL_SCANCODE_W, true);
    const events got = update("press");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], GetParam().first_press);
    // Shift's own press carries its bit in both modes; only keys polled before it see a
    // difference.
    EXPECT_EQ(got[1], "press a0 k42 s1 r0");
}

INSTANTIATE_TEST_SUITE_P(, input_modifiers,
                         ::testing::Values(modifier_case{"from_keys", true, "press a1 k17 s0 r0"},
                                           modifier_case{"from_devices", false, "press a1 k17 s1 r0"}),
                         [](const ::testing::TestParamInfo<modifier_case>& info) {
                             // This becomes the end of the test's name, so it may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_P(input_modifiers, EveryModifierBit)
{
    start(GetParam().shift_from_keys);
    key(SDL_SCANCODE_RSHIFT, true);
    key(SDL_SCANCODE_LALT, true);
    key(SDL_SCANCODE_RCTRL, true);
    key(SDL_SCANCODE_RGUI, true);
    button(SDL_BUTTON_LEFT, true);
    button(SDL_BUTTON_RIGHT, true);
    button(SDL_BUTTON_MIDDLE, true);
    update();
    // The sum is 0xF7: each bit of the low byte but 0x08. The right-hand Shift, Control and
    // Command keys count for the same bits as the left-hand ones.
    EXPECT_EQ(manager->get_shift_state(), 0x01 | 0x02 | 0x04 | 0x80 | 0x10 | 0x20 | 0x40);
}

TEST_F(input_sdl, CommandIsTheGuiKey)
{
    // Takes the name "quit" and only counts its runs.
    struct quit_probe final : uconsole::command {
        quit_probe() : command("quit", flag_enabled | flag_empty_arguments) {}
        void execute(const char*) override { ++runs; }
        int runs = 0;
    } probe;
    console()->execute_commit();

    key(SDL_SCANCODE_LGUI, true);
    EXPECT_EQ(update("press"), (events{"press a0 k219 s128 r0"}));
    key(SDL_SCANCODE_TAB, true);
    EXPECT_TRUE(update("press").empty()) << "Command+Tab is swallowed";
    // Command is still held from the first update. Unlike Tab, Q is also told as a normal press,
    // besides running the command once.
    key(SDL_SCANCODE_Q, true);
    EXPECT_EQ(update("press"), (events{"press a0 k16 s128 r0"}));
    console()->execute_commit();
    EXPECT_EQ(probe.runs, 1);
}

TEST_F(input_sdl, ResendTurnsHeldKeysIntoReleaseAndPress)
{
    key(SDL_SCANCODE_W, true);
    button(SDL_BUTTON_RIGHT, true);
    update();
    manager->resend_key_press();
    // The modifier state is taken afresh: W went down with state 0, but its re-sent press has 32
    // because the right button is held by now. The releases are told too, but the prefix leaves
    // them out.
    EXPECT_EQ(update("press"), (events{"press a1 k17 s32 r1", "press a30 k241 s32 r1"}));
    EXPECT_TRUE(update("press").empty()) << "one re-send only";
}

TEST_F(input_sdl, KeyNamesComeFromTheLowestScancode)
{
    wchar_t name[64];
    const struct {
        // The last rows are keys without a name and numbers outside the table, among them a
        // negative one; they must give an empty name.
        int key;
        const wchar_t* expected;
    } rows[] = {{17, L"W"}, {156, L"Keypad Enter"}, {209, L""}, {240, L""}, {0, L""}, {-1, L""}, {5000, L""}};
    for (const auto& row : rows) {
        // A mark that equals no expected first character, so a call that leaves the buffer alone
        // fails even where an empty name is expected.
        name[0] = L'?';
        manager->get_key_name(row.key, false, name);
        EXPECT_EQ(std::wcscmp(name, row.expected), 0) << row.key;
    }
}

// ---- mouse ----------------------------------------------------------------------

TEST_F(input_sdl, RawMouseNeedsRelativeModeWhichOffscreenLacks)
{
    ihid_mouse* mouse = create_hid_mouse();
    EXPECT_FALSE(mouse->init());
    ihid_mouse::eelement element;
    int value, min, max;
    // Pulling after a failed init must still be allowed and give nothing.
    EXPECT_FALSE(mouse->pull(element, value, min, max));
    destroy_hid_mouse(mouse);
    // The pointer is taken by reference and set to null.
    EXPECT_EQ(mouse, nullptr);
}

TEST_F(input_sdl, CursorButtonsGiveKeysAndTwoHoldsPerUpdate)
{
    button(SDL_BUTTON_RIGHT, true);
    // Mouse buttons are gone through twice in an update. The press takes the first turn, leaving
    // one hold; a button already down gets two.
    EXPECT_EQ(update(), (events{"press a30 k241 s32 r0", "hold a30 k241 s32"}));
    EXPECT_EQ(update(), (events{"hold a30 k241 s32", "hold a30 k241 s32"}));
    button(SDL_BUTTON_RIGHT, false);
    button(SDL_BUTTON_MIDDLE, true);
    button(SDL_BUTTON_X2, true);
    // The state is 64 for both: the middle button has a modifier bit and the extra button has
    // none.
    EXPECT_EQ(update("press"), (events{"press a0 k242 s64 r0", "press a0 k244 s64 r0"}));
}

TEST_F(input_sdl, CursorMotionAndWheelSumUpPerUpdate)
{
    motion(3, -2);
    motion(4, 1);
    EXPECT_EQ(update(), (events{"move 7 -1 w0 s0"}));
    EXPECT_TRUE(update().empty()) << "read and reset";
    wheel(1.0f);
    EXPECT_EQ(update(), (events{"move 0 0 w10 s0"}));
    wheel(0.25f, true);
    // A notch counts as 10, so a flipped 0.25 is -2.5, cut towards zero to -2.
    EXPECT_EQ(update(), (events{"move 0 0 w-2 s0"}));
}

TEST_F(input_sdl, RawMouseEventsReplaceTheCursor)
{
    auto* raw = new fake_raw_mouse;
    manager->set_raw_mouse(raw);
    motion(50, 50);  // the cursor's motion is not used while a raw mouse exists
    raw->queue = {{ihid_mouse::button2, 1}, {ihid_mouse::axisx, 5}, {ihid_mouse::axisx, 2},
                  {ihid_mouse::scroll, 1}, {ihid_mouse::axisy, 0, false}, {ihid_mouse::axisy, 9}};
    // The x steps add up, 5 + 2 = 7, and the raw scroll of 1 is passed on as it is, without the
    // cursor wheel's factor of 10.
    EXPECT_EQ(update(), (events{"press a30 k241 s32 r0", "hold a30 k241 s32", "move 7 0 w1 s32"}));
    // The unknown control ended the first update; the rest comes now.
    raw->queue.push_back({ihid_mouse::button2, 0});
    raw->queue.push_back({ihid_mouse::button3, 1});
    // Of the first queue only the y step of 9 is left; x and wheel are back to 0, so they were
    // reset after being told.
    EXPECT_EQ(update(), (events{"hold a30 k241 s32", "release a30 k241 s0 r0", "press a0 k242 s64 r0",
                                "hold a0 k242 s64", "move 0 9 w0 s64"}));
}

// ---- controllers ------------------------------------------------------------------

TEST(input_pad_axis, DeadZoneAndScale)
{
    EXPECT_EQ(pad_axis(0), 0.0f);
    // The dead zone includes 8000 itself. Beyond it the value counts from the edge, so 8001 gives
    // 1 / 24767 / 0.99, about 0.0000408, without a jump.
    EXPECT_EQ(pad_axis(8000), 0.0f);
    EXPECT_EQ(pad_axis(-8000), 0.0f);
    EXPECT_NEAR(pad_axis(8001), 0.0000408f, 0.0000005f);
    EXPECT_NEAR(pad_axis(-8001), -0.0000408f, 0.0000005f);
    // Exactly 1 because of the limit: 24767 / 24767 / 0.99 would be about 1.01. Full tilt is thus
    // reached a little before the end of the range.
    EXPECT_EQ(pad_axis(32767), 1.0f);
    EXPECT_EQ(pad_axis(-32768), -1.0f);
    EXPECT_NEAR(pad_axis(20000), 12000.0f / 24767.0f / 0.99f, 0.000001f);
}

// A virtual joystick with six axes, eleven buttons and a hat.
class virtual_pad {
public:
    explicit virtual_pad(const char* name, int axes = 6)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;  // a controller type would rest axes 4 and 5 at -1
        desc.naxes = u16(axes);
        desc.nbuttons = 11;
        desc.nhats = 1;
        desc.name = name;
        // SDL hands this address back to on_rumble, so the object must stay where it is until it
        // is detached.
        desc.userdata = this;
        desc.Rumble = &virtual_pad::on_rumble;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        // EXPECT and not ASSERT, since ASSERT returns from the function in a way a constructor
        // doesn't allow.
        EXPECT_GE(index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(index);
        EXPECT_NE(m_joystick, nullptr) << SDL_GetError();
    }
    // A test's pad is a local, so it is detached before TearDown destroys the manager and is not
    // there for the next test.
    ~virtual_pad() { detach(); }

    // The setters only store the new state; SDL applies it at its next joystick update, so a test
    // sees it after update().
    void axis(int which, s16 value) { SDL_JoystickSetVirtualAxis(m_joystick, which, value); }
    void button(int which, bool down) { SDL_JoystickSetVirtualButton(m_joystick, which, down); }
    void hat(u8 value) { SDL_JoystickSetVirtualHat(m_joystick, 0, value); }
    // Xbox triggers rest at the bottom of their range.
    void rest_triggers(int left, int right)
    {
        axis(left, -32768);
        axis(right, -32768);
    }

    void detach()
    {
        // May run twice: once called by a test and again from the destructor.
        if (!m_joystick)
            return;
        // Device indexes shift as joysticks come and go, so the one from attaching may be stale.
        // The instance id stays the same and finds the present index.
        const SDL_JoystickID id = SDL_JoystickInstanceID(m_joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
    }

    // What the motors were last handed, and how often they were.
    Uint16 rumble_low = 0, rumble_high = 0;
    int rumbles = 0;

private:
    static int on_rumble(void* self, Uint16 low, Uint16 high)
    {
        auto* pad = static_cast<virtual_pad*>(self);
        pad->rumble_low = low;
        pad->rumble_high = high;
        ++pad->rumbles;
        return 0;
    }

    SDL_Joystick* m_joystick = nullptr;
};

class input_pad : public input_sdl {
protected:
    void SetUp() override
    {
        input_sdl::SetUp();
        // Drops what was logged while the manager started, so that the tests can compare the whole
        // log.
        backend_logged.clear();
    }

    bool had_input()
    {
        bool had = false;
        // This is a full poll of its own, and its events are thrown away.
        manager->update(&had);
        top.take();
        return had;
    }

    support::log_capture m_log;
};

TEST_F(input_pad, FoundByNameWithItsLayout)
{
    virtual_pad pad("Generic X-Box pad");
    // Axes 2 and 5 are the triggers in this layout. Left at 0, they would be half pulled.
    pad.rest_triggers(2, 5);
    update();
    EXPECT_EQ(backend_logged, (std::vector<std::string>{"Gamepad found: Generic X-Box pad"}));
    EXPECT_EQ(manager->active_user(), 0);
    EXPECT_TRUE(manager->gamepad_connected());
    EXPECT_TRUE(manager->is_xbox_controller());
    EXPECT_FALSE(manager->is_ps3_controller());
    u32 count = 0;
    const u8* map = manager->gamepad_buttons(count);
    ASSERT_EQ(count, 16u);
    EXPECT_EQ(map[0], 2);
    // The pad's real buttons are 0 to 10, so 17 is a virtual one: like 16 for axis 2, it stands
    // for a trigger.
    EXPECT_EQ(map[7], 17);
}

TEST_F(input_pad, JoysticksWithFewAxesAreNoPads)
{
    virtual_pad pad("Wheel", 3);
    update();
    EXPECT_TRUE(backend_logged.empty());
    EXPECT_EQ(manager->active_user(), -1);
}

TEST_F(input_pad, XboxTriggersAtRestAreNoActivity)
{
    virtual_pad xbox("Generic X-Box pad");
    xbox.rest_triggers(2, 5);
    update();
    EXPECT_FALSE(had_input());
    EXPECT_EQ(update("pad"), (events{"pad 0.00 0.00 0.00 0.00 -1.00 -1.00"})) << "sent on every poll";
}

TEST_F(input_pad, OtherPadsCountTriggersAtMinusOneAsActivity)
{
    virtual_pad other("Joypad");
    // A pad without an Xbox name has its triggers on axes 4 and 5.
    other.rest_triggers(4, 5);
    update();
    EXPECT_TRUE(had_input());
}

TEST_F(input_pad, SticksComeWithYUpAndCanBeSwapped)
{
    virtual_pad pad("Generic X-Box pad");
    pad.rest_triggers(2, 5);
    pad.axis(0, 32767);
    pad.axis(1, -32768);
    pad.axis(4, 32767);
    // SDL's y grows downwards and is turned round: -32768 on axis 1 gives 1.00, and 32767 on axis
    // 4 gives -1.00. The pad is found and polled in the same update.
    EXPECT_EQ(update("pad"), (events{"pad 1.00 1.00 0.00 -1.00 -1.00 -1.00"}));
    manager->swap_left_right_thumbs(1);
    // The sticks change places as whole pairs; the triggers stay.
    EXPECT_EQ(update("pad"), (events{"pad 0.00 -1.00 1.00 1.00 -1.00 -1.00"}));
}

TEST_F(input_pad, ButtonsThroughTheMap)
{
    virtual_pad pad("Generic X-Box pad");
    pad.rest_triggers(2, 5);
    update();
    pad.button(0, true);  // map entry 1 (x_a) names button 0
    pad.hat(SDL_HAT_UP);  // entry 12 names virtual button 12: the hat
    pad.axis(2, 32767);   // entry 6 names virtual button 16: axis 2
    // The order is not that of the changes above: the trigger is 271, the A button 267 and the hat
    // 257.
    EXPECT_EQ(update("press"), (events{"press a0 k271 s0 r0", "press a0 k267 s0 r0", "press a0 k257 s0 r0"}));
    EXPECT_TRUE(manager->gamepad_mode());
}

TEST_F(input_pad, SwappedShouldersAndTriggers)
{
    virtual_pad pad("Generic X-Box pad");
    pad.rest_triggers(2, 5);
    manager->swap_trigger_shoulder(1);
    update();
    pad.button(4, true);  // the physical left shoulder, entry 4
    // The same key that axis 2 gives when nothing is swapped.
    EXPECT_EQ(update("press"), (events{"press a0 k271 s0 r0"}));
}

TEST_F(input_pad, KeyboardInputLeavesGamepadMode)
{
    virtual_pad pad("Generic X-Box pad");
    pad.rest_triggers(2, 5);
    update();
    pad.button(0, true);
    update();
    EXPECT_TRUE(manager->gamepad_mode());
    key(SDL_SCANCODE_W, true);
    update();
    EXPECT_FALSE(manager->gamepad_mode());
    EXPECT_FALSE(manager->vibration_active());
}

// The pad's motors get the mixed levels, within full: a script's level of 5
// shakes the pad as hard as it goes, no harder.
TEST_F(input_pad, TheMotorsGetTheMixedLevelsWithinFull)
{
    virtual_pad pad("Generic X-Box pad");
    pad.rest_triggers(2, 5);
    update();
    EXPECT_EQ(pad.rumbles, 0) << "a still pad is handed nothing";

    manager->set_vibration_game(5, 0.5f);
    update();
    // The level of 5 is cut to 1, which is 0xFFFF. For the other motor, 0.5 * 65535 = 32767.5 is
    // rounded up to 0x8000.
    EXPECT_EQ(pad.rumble_low, 0xFFFF);
    EXPECT_EQ(pad.rumble_high, 0x8000);

    // Zero has to be handed over once to stop the motors; after that the count must stand still.
    manager->set_vibration_game(0, 0);
    update();
    EXPECT_EQ(pad.rumble_low, 0);
    EXPECT_EQ(pad.rumble_high, 0);
    const int still = pad.rumbles;
    update();
    EXPECT_EQ(pad.rumbles, still) << "once still, the pad is not handed more";

    manager->set_vibration_game(1, 1);
    // Switched off after the levels are set, so it is the switch and not a zero level that keeps
    // the pad still.
    manager->deactivate_vibration();
    update();
    EXPECT_EQ(pad.rumbles, still) << "vibration off hands nothing";
}

TEST_F(input_pad, LostPadReleasesItsKeys)
{
    virtual_pad pad("Generic X-Box pad");
    pad.rest_triggers(2, 5);
    // With an action bound, the release below also shows that the lost key still finds its action.
    manager->bind_action(key_pad_a, 11);
    update();
    pad.button(0, true);
    update();
    backend_logged.clear();
    // The button is still down here, so the release must come from the loss itself.
    pad.detach();
    EXPECT_EQ(update("release"), (events{"release a11 k267 s0 r0"}));
    EXPECT_EQ(backend_logged, (std::vector<std::string>{"Gamepad lost"}));
    EXPECT_EQ(manager->active_user(), -1);
    EXPECT_FALSE(manager->gamepad_connected());
    EXPECT_FALSE(manager->gamepad_mode());
    EXPECT_FALSE(manager->is_xbox_controller());
    EXPECT_TRUE(update("hold").empty());
}

TEST_F(input_pad, WirelessReceiverPadsWaitForInput)
{
    virtual_pad first("Xbox 360 Wireless Receiver");
    virtual_pad second("Xbox 360 Wireless Receiver");
    first.rest_triggers(2, 5);
    second.rest_triggers(2, 5);
    update();
    EXPECT_EQ(backend_logged, (std::vector<std::string>{"Gamepad found: Xbox 360 Wireless Receiver", "k: 0",
                                                "Gamepad found: Xbox 360 Wireless Receiver", "k: 1"}));
    // Both were found, but a receiver can show pads nobody holds, so none is the active one until
    // it gives input.
    EXPECT_EQ(manager->active_user(), -1);
    EXPECT_EQ(update("pad").size(), 2u) << "both pads are polled";

    first.button(0, true);
    EXPECT_EQ(update("press"), (events{"press a0 k267 s0 r0"}));
    EXPECT_EQ(manager->active_user(), 0);
    EXPECT_EQ(update("pad").size(), 1u) << "only the chosen pad";
    // The second pad's button does nothing once the first is chosen.
    second.button(1, true);
    EXPECT_TRUE(update("press").empty());
}

} // namespace
