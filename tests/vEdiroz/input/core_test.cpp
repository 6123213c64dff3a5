// The platform-neutral input manager: receiver stack, key steps, bindings,
// names. The device polls are covered by sdl_backend_test.cpp.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <set>

#include "core/log/log.h"
#include "recording_receiver.h"
#include "support/log_capture.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/input/input.h"

using namespace uinput;
using events = std::vector<std::string>;

namespace {

constexpr u32 key_w = 17;
// A key code. The number 33 also appears below as the action id of time; the two ranges are
// unrelated.
constexpr u32 key_f = 33;

// The core with a modifier state the test sets and its key steps in reach.
class core_manager final : public cinput_manager_core {
public:
    using cinput_manager_core::process_kbd;
    using cinput_manager_core::process_pad;

    // Supplies the s number of the recorded events, except where the manager sends a fixed value
    // of its own.
    int get_shift_state() const override { return shift; }
    void set_pad(bool connected, bool mode)
    {
        set_gamepad_connected(connected);
        set_gamepad_mode(mode);
    }
    // Records each call in order, so a test sees how often the device was told as well as the last
    // state.
    void apply_pointer(bool freed) override { pointer_changes.push_back(freed); }

    int shift = 0;
    std::vector<bool> pointer_changes;
};

class input_core : public ::testing::Test {
protected:
    // Leaves receiver a on top with key_w bound to action 1. The update delivers what the capture
    // left pending and take() throws it away, so tests start with an empty record.
    input_core()
    {
        input.set_action_names(test_actions);
        input.bind_action(key_w, 1);
        input.capture(&a, 0);
        input.update(nullptr);
        a.take();
    }

    core_manager input;
    recording_receiver a;
    recording_receiver b;
};

// ---- receivers ------------------------------------------------------------------

TEST_F(input_core, CaptureOrdersByPriorityNewestAboveEqual)
{
    struct step {
        u32 priority;
        int expected_top;  // index into the receivers after this capture
    };
    recording_receiver r[4];
    core_manager stack;
    // The third capture has the priority of the first, 0, and so goes above r[0] but below r[1],
    // which stays on top.
    const step steps[] = {{0, 0}, {1, 1}, {0, 1}, {0xFFFFFFFF, 3}};
    for (int i = 0; i < 4; ++i) {
        stack.capture(&r[i], steps[i].priority);
        EXPECT_TRUE(stack.captured(&r[steps[i].expected_top])) << "after capture " << i;
    }
    // Releasing from the top uncovers the order: 3 (max), 1 (prio 1), 2, 0.
    const int order[] = {3, 1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(stack.captured(&r[order[i]])) << "step " << i;
        stack.release(&r[order[i]]);
    }
    // With all four gone the dummy is uncovered; the stack does not run empty.
    EXPECT_TRUE(stack.captured(&dummy_controller));
    EXPECT_FALSE(stack.captured(nullptr));
}

TEST_F(input_core, KeyHeldAcrossCaptureIsReleasedTwiceThenForReal)
{
    ASSERT_EQ(input.process_kbd(key_w, 1, 0), 1);
    // The fields are action, key, shift state and the resend flag, in that order.
    EXPECT_EQ(a.take(), (events{"press a1 k17 s0 r0"}));

    input.capture(&b, 0);
    // Capturing releases the held key on the old top at once, with the fixed shift value 9
    // although input.shift is 0, followed by a zeroed pad event.
    EXPECT_EQ(a.take(), (events{"release a1 k17 s9 r0", "pad 0.00 0.00 0.00 0.00 0.00 0.00"}));
    EXPECT_TRUE(b.take().empty());
    EXPECT_EQ(input.get_async_key_state(key_w), 1) << "the key state is kept";

    input.update(nullptr);
    // The new top gets the same release and zeroed pad at the next update, before the hold. It
    // thus starts from a released key although it never saw the press, and the hold then comes
    // from the kept key state.
    EXPECT_EQ(b.take(), (events{"release a1 k17 s9 r0", "pad 0.00 0.00 0.00 0.00 0.00 0.00", "hold a1 k17 s0"}));

    input.process_kbd(key_w, 0, 0);
    EXPECT_EQ(b.take(), (events{"release a1 k17 s0 r0"}));
    EXPECT_TRUE(a.take().empty());
}

TEST_F(input_core, ReleaseFromTopTellsBothReceivers)
{
    input.capture(&b, 0);
    // Delivers the release that b's capture left pending, so it does not mix with the events
    // checked below.
    input.update(nullptr);
    input.process_kbd(key_w, 1, 0);
    a.take();
    b.take();

    input.shift = 4;
    input.release(&b);
    // This release carries the live shift state 4, not the fixed 9 of a capture. It comes before
    // "lose", while a hears just "capture" and no press for the key still held.
    EXPECT_EQ(b.take(), (events{"release a1 k17 s4 r0", "lose"}));
    EXPECT_EQ(a.take(), (events{"capture"}));
    EXPECT_TRUE(input.captured(&a));
}

TEST_F(input_core, ReleaseBelowTopOrOfTwiceStackedTopIsSilent)
{
    input.capture(&b, 0);
    input.capture(&a, 0);  // a, b, a
    // A key is held so that an unwanted release would show up in the records.
    input.process_kbd(key_w, 1, 0);
    a.take();
    b.take();

    input.release(&b);  // below the top: silent
    EXPECT_TRUE(a.take().empty());
    EXPECT_TRUE(b.take().empty());
    EXPECT_TRUE(input.captured(&a));

    // Removes the upper of a's two entries. As the receiver on top does not change, there is no
    // release, "lose" or "capture".
    input.release(&a);  // the new top is a again: silent
    EXPECT_TRUE(a.take().empty());
    EXPECT_TRUE(input.captured(&a));

    input.release(&b);  // no longer on the stack: ignored
    input.release(nullptr);
    EXPECT_TRUE(input.captured(&a));
}

// ---- the pointer ------------------------------------------------------------------

TEST_F(input_core, ThePointerIsFreeWhileAnyScreenHoldsItAndTheDeviceHearsOnlyTheChanges)
{
    // A give-back at zero is dropped, not remembered as a debt: the two frees that follow need
    // exactly two give-backs.
    input.free_pointer(false);
    EXPECT_FALSE(input.pointer_free()) << "a give-back without a free";
    input.free_pointer(true);
    input.free_pointer(true);
    EXPECT_TRUE(input.pointer_free());
    input.free_pointer(false);
    EXPECT_TRUE(input.pointer_free()) << "one screen still holds it";
    input.free_pointer(false);
    EXPECT_FALSE(input.pointer_free());
    input.free_pointer(false);
    EXPECT_FALSE(input.pointer_free());
    // Six calls lead to two device changes, when the holders go from none to one and from one to
    // none.
    EXPECT_EQ(input.pointer_changes, (std::vector<bool>{true, false}));
}

TEST_F(input_core, ReleasingEverythingLeavesTheDummyOnTop)
{
    input.release(&a);
    // The dummy cannot be removed, even when named explicitly.
    input.release(&dummy_controller);
    EXPECT_TRUE(input.captured(&dummy_controller));
    EXPECT_EQ(input.process_kbd(key_w, 1, 0), 1) << "input still has somewhere to go";
}

// ---- key steps ------------------------------------------------------------------

TEST_F(input_core, KeyStepsSendOnlyChangesUnlessResent)
{
    struct step {
        int down, resend, result;
        events expected;
    };
    // The rows share one key state, so their order matters. Resending applies to a key that was
    // already down: it gives a release and a press, both flagged 1. A key already up sends
    // nothing, and a real release is flagged 0 even when resend is set.
    const step steps[] = {
        {0, 0, 0, {}},
        {0, 1, 0, {}},
        {1, 0, 1, {"press a1 k17 s0 r0"}},
        {1, 0, 0, {}},
        {1, 1, 1, {"release a1 k17 s0 r1", "press a1 k17 s0 r1"}},
        {0, 1, 1, {"release a1 k17 s0 r0"}},
    };
    for (const step& s : steps) {
        EXPECT_EQ(input.process_kbd(key_w, s.down, s.resend), s.result) << s.down << s.resend;
        EXPECT_EQ(a.take(), s.expected) << s.down << s.resend;
    }
}

TEST_F(input_core, CodesOutsideTheTableAreIgnored)
{
    EXPECT_EQ(input.process_kbd(288, 1, 0), 0);
    EXPECT_EQ(input.process_kbd(0xFFFFFFFF, 1, 0), 0);
    EXPECT_EQ(input.get_async_key_state(-1), 0);
    EXPECT_EQ(input.get_async_key_state(288), 0);
    input.bind_action(-1, 5);
    input.bind_action(288, 5);
    // Times the 4 bytes of a u32 this is 2^32, which wraps to offset 0 in 32-bit arithmetic, so
    // the range check has to be made on the code itself.
    input.bind_action(1 << 30, 5);
    // No slot received 5, so none of the three codes was folded back into the table.
    EXPECT_EQ(input.find_action_bind(5, false), -1);
    EXPECT_TRUE(a.take().empty());
}

TEST_F(input_core, PadKeysSelectGamepadMode)
{
    input.set_pad(true, false);
    // Vibration is switched off first, so that the check below shows the pad press turning it on
    // again.
    input.deactivate_vibration();
    // The step returns 1 although no action is bound to this key.
    EXPECT_EQ(input.process_pad(key_pad_a, 1, 0), 1);
    EXPECT_TRUE(input.gamepad_mode());
    EXPECT_TRUE(input.vibration_active());
    EXPECT_EQ(input.get_async_key_state(key_pad_a), 1);
}

// One key press under a modifier state and what it must cause: whether the receiver gets the
// press, how many "quit" lines are queued and how many overlay requests are logged.
struct chord {
    const char* name;
    int shift;
    u32 key;
    bool delivered;
    int quits;
    int overlays;
};

// Found by GoogleTest through the namespace of chord. Without it a failing case would be printed
// as raw bytes.
void PrintTo(const chord& c, std::ostream* out)
{
    *out << c.name;
}

class input_chords : public input_core, public ::testing::WithParamInterface<chord> {};

// Counts the "quit" lines the input manager queues.
struct quit_probe final : uconsole::command {
    // The flag for empty arguments is needed because "quit" is queued without any.
    quit_probe() : command("quit", flag_enabled | flag_empty_arguments) {}
    void execute(const char*) override { ++runs; }
    int runs = 0;
};


TEST_P(input_chords, CommandAndShiftChords)
{
    // Stands in as the "quit" command for this test, so a queued line raises a counter and ends
    // nothing.
    quit_probe probe;
    console()->execute_commit();
    const chord c = GetParam();
    input.shift = c.shift;
    u32 overlay_requests = 0;
    {
        const support::log_capture log;
        input.process_kbd(c.key, 1, 0);
        // The overlay request is visible through its log line alone, which has to match in full.
        for (const std::string& line : log.lines())
            overlay_requests += line == "~ platform overlay not available";
    }
    EXPECT_EQ(overlay_requests, u32(c.overlays));
    const events got = a.take();
    // Neither tab nor Q is bound in the fixture, so the press arrives with action 0 and the
    // modifier state of the case.
    if (c.delivered)
        EXPECT_EQ(got, (events{"press a0 k" + std::to_string(c.key) + " s" + std::to_string(c.shift) + " r0"}));
    else
        EXPECT_TRUE(got.empty());
    // The key step queues "quit" without running it, so the queue must be executed before the
    // counter is read.
    console()->execute_commit();
    EXPECT_EQ(probe.runs, c.quits);
}

// Command with tab is swallowed, while command with Q quits and still reaches the receiver. With
// both modifiers held, tab is an ordinary key: the chords compare the whole modifier state, not a
// single bit.
INSTANTIATE_TEST_SUITE_P(, input_chords,
                         ::testing::Values(chord{"command_tab", input_shift_command, key_tab, false, 0, 0},
                                           chord{"command_q", input_shift_command, key_q, true, 1, 0},
                                           chord{"shift_tab", input_shift_shift, key_tab, true, 0, 1},
                                           chord{"command_shift_tab", input_shift_command | input_shift_shift,
                                                 key_tab, true, 0, 0},
                                           chord{"shift_q", input_shift_shift, key_q, true, 0, 0},
                                           chord{"tab", 0, key_tab, true, 0, 0}),
                         [](const ::testing::TestParamInfo<chord>& info) { return std::string(info.param.name); });

// ---- update ---------------------------------------------------------------------

TEST_F(input_core, MutedFramesSkipEverything)
{
    input.process_kbd(key_w, 1, 0);
    a.take();
    input.mute(3);
    // Three muted updates return false and the fourth runs again. The key state outlasts them, so
    // the hold resumes without a new press.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(input.update(nullptr)) << frame;
        EXPECT_FALSE(input.vibration_active());
    }
    EXPECT_TRUE(a.take().empty()) << "no holds while muted";
    EXPECT_TRUE(input.update(nullptr));
    EXPECT_EQ(a.take(), (events{"hold a1 k17 s0"}));
}

TEST_F(input_core, HadInputReportsThePreviousUpdate)
{
    // Starts as true, so the false below proves that update() writes it.
    bool had = true;
    input.update(&had);
    EXPECT_FALSE(had);
    input.process_kbd(key_w, 1, 0);  // during this update
    input.update(&had);
    EXPECT_TRUE(had);
    input.process_kbd(key_w, 0, 0);  // the hold of the last update counts as input
    input.update(&had);
    EXPECT_TRUE(had);
    // The third update had no key left to hold, so the fourth reports no input.
    input.update(&had);
    EXPECT_FALSE(had);
}

TEST_F(input_core, ResetActiveUserReleasesAndClearsAtOnce)
{
    input.process_kbd(key_w, 1, 0);
    a.take();
    input.reset_active_user();
    EXPECT_EQ(input.active_user(), -1);
    // Both events arrive during the call, without waiting for an update.
    EXPECT_EQ(a.take(), (events{"release a1 k17 s9 r0", "pad 0.00 0.00 0.00 0.00 0.00 0.00"}));
    // Unlike a capture, the reset also forgets the key state. The next update therefore sends a
    // pad event but neither a release nor a hold.
    EXPECT_EQ(input.get_async_key_state(key_w), 0);
    input.update(nullptr);
    EXPECT_EQ(a.take(), (events{"pad 0.00 0.00 0.00 0.00 0.00 0.00"}));
}

TEST_F(input_core, RestoreActiveStateReleasesActionsNoHeldKeyCarries)
{
    input.bind_action(key_f, 29);
    input.process_kbd(key_f, 1, 0);
    a.take();
    // These are action ids. Action 29 is carried by key_f, which is down, so it is spared; 11 and
    // 33 have no held key and are released with key 0 and the shift value 2 passed in.
    const int actions[] = {29, 11, 33};
    input.restore_active_state(3, 2, actions);
    EXPECT_EQ(a.take(), (events{"pad 0.00 0.00 0.00 0.00 0.00 0.00", "release a11 k0 s2 r0", "release a33 k0 s2 r0"}));
    // With a count of 0 no action is released, whatever the array holds.
    input.restore_active_state(0, 2, actions);
    EXPECT_EQ(a.take(), (events{"pad 0.00 0.00 0.00 0.00 0.00 0.00"}));
}

// ---- bindings and names -----------------------------------------------------------

TEST_F(input_core, GetBindingPrefersPadKeysOnlyInGamepadMode)
{
    input.bind_action(key_f, 70);
    input.bind_action(key_pad_y, 70);
    input.bind_action(50, 70);
    // Argument 1 asks for the last matching key and 0 for the first. Keys 33 and 50 both carry
    // action 70, and the pad key is passed over while gamepad mode is off.
    EXPECT_EQ(input.get_binding(70, 1), 50) << "the last keyboard key";
    EXPECT_EQ(input.get_binding(70, 0), int(key_f));
    input.set_pad(true, true);
    EXPECT_EQ(input.get_binding(70, 1), int(key_pad_y));
    EXPECT_EQ(input.get_binding(70, 0), int(key_f));
    input.set_pad(false, true);
    EXPECT_EQ(input.get_binding(70, 1), 50) << "gamepad mode needs a connected pad";
    EXPECT_EQ(input.get_binding(71, 1), -1);
}

TEST_F(input_core, UnbindAndFindHonourKeyboardOnly)
{
    input.bind_action(key_pad_a, 1);
    // Both a keyboard and a pad key carry the action here, and the lower code, 17, is found first.
    EXPECT_EQ(input.find_action_bind(1, false), int(key_w));
    // True limits the removal to the keyboard, so the pad binding is still found two lines further
    // on.
    input.unbind_action(1, true);
    EXPECT_EQ(input.find_action_bind(1, true), -1);
    EXPECT_EQ(input.find_action_bind(1, false), int(key_pad_a));
    input.unbind_action(1, false);
    EXPECT_EQ(input.find_action_bind(1, false), -1);
    input.bind_action(key_w, 2);
    input.unbind_all();
    u32 count = 0;
    const u32* bindings = input.get_bindings(count);
    // Must hold before the loop, which uses count as its bound.
    ASSERT_EQ(count, key_count);
    for (u32 key = 0; key < count; ++key)
        EXPECT_EQ(bindings[key], 0u) << key;
}

TEST_F(input_core, NamesCompareWithoutCaseAndUnknownsGiveDefaults)
{
    EXPECT_EQ(input.key_to_id("kW"), 17);
    EXPECT_EQ(input.key_to_id("KW"), 17);
    EXPECT_EQ(input.key_to_id("X_A"), 267);
    EXPECT_EQ(input.key_to_id("kPAUSE"), 197);
    EXPECT_EQ(input.key_to_id("nokey"), 0);
    // Empty and null names give 0 like an unknown key, so callers cannot tell these cases apart.
    EXPECT_EQ(input.key_to_id(""), 0);
    EXPECT_EQ(input.key_to_id(nullptr), 0);
    EXPECT_STREQ(input.id_to_key(240), "mouse0");
    EXPECT_STREQ(input.id_to_key(0), "");
    EXPECT_STREQ(input.id_to_key(-3), "");
    EXPECT_STREQ(input.id_to_key(9999), "");

    EXPECT_EQ(input.action_to_id("WPN_Fire"), 29);
    // An empty action name is a real match, unlike an empty key name, so it gives 91 and not the 0
    // of an unknown action.
    EXPECT_EQ(input.action_to_id(""), 91) << "the nameless first row";
    EXPECT_EQ(input.action_to_id("nothing"), 0);
    EXPECT_STREQ(input.id_to_action(33), "time");
    EXPECT_STREQ(input.id_to_action(0), "");

    // No action names were installed here, so the lookups must cope with having no table at all.
    core_manager bare;
    EXPECT_EQ(bare.action_to_id("time"), 0);
    EXPECT_STREQ(bare.id_to_action(33), "");
    // The first character is preset, so the zero checked below proves that get_key_name() wrote an
    // empty string.
    wchar_t name[64] = {L'x'};
    bare.get_key_name(17, false, name);
    EXPECT_EQ(name[0], 0);
}

TEST(input_key_names, TableHoldsDistinctNamedCodesWithinRange)
{
    std::set<u32> codes;
    std::set<std::string> names;
    u32 rows = 0;
    for (const u_token* row = key_names; row->name; ++row, ++rows) {
        // Code 0 is what key_to_id() answers for an unknown name, so no row may use it.
        EXPECT_GT(row->value, 0u) << row->name;
        EXPECT_LT(row->value, key_count) << row->name;
        codes.insert(row->value);
        names.insert(row->name);
    }
    EXPECT_EQ(rows, 148u);
    // A set drops duplicates, so a size equal to the row count means that no code occurs twice;
    // the names are checked likewise.
    EXPECT_EQ(codes.size(), rows);
    EXPECT_EQ(names.size(), rows);
}

// What the pad's motors get from the camera's and the game's levels: level
// data may ask for more than full, less than none or nothing at all.
TEST(input_vibration, TheMixKeepsEachMotorWithinNoneAndFullThenScalesIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The levels are limited before they are scaled. In the fourth case 5 is cut to 1 and then
    // halved to 0.5; scaling first would give 2.5 and end at 1. The strength is limited too: 3
    // counts as 1, so 0.5 stays 0.5.
    const struct {
        float camera[2], game[2], koef;
        bool option, active;
        float left, right;
        const char* what;
    } cases[] = {
        {{0, 0}, {0.25f, 0.5f}, 1, false, true, 0.25f, 0.5f, "the game's levels as they are"},
        {{0.75f, 0.1f}, {0.25f, 0.5f}, 1, false, true, 0.75f, 0.5f, "the stronger of the two per motor"},
        {{0, 0}, {5, 1.5f}, 1, false, true, 1, 1, "levels above full stop at full"},
        {{0, 0}, {5, 0.5f}, 0.5f, false, true, 0.5f, 0.25f, "the chosen strength scales what was kept"},
        {{0, -1}, {-3, nan}, 1, false, true, 0, 0, "below none, or none at all, is none"},
        {{0, 0}, {0, 0}, 0.75f, true, true, 0.75f, 0.75f, "the test vibration runs both motors"},
        {{0, 0}, {0.5f, 0.5f}, 3, false, true, 0.5f, 0.5f, "a strength above full scales by full"},
        {{1, 1}, {5, 5}, 1, true, false, 0, 0, "nothing while vibration is off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager per case keeps levels and switches from leaking into the next one.
        core_manager input;
        input.set_vibration_camera(c.camera[0], c.camera[1]);
        input.set_vibration_game(c.game[0], c.game[1]);
        input.set_vibration_koef(c.koef);
        input.set_option_vibration(c.option);
        if (!c.active)
            input.deactivate_vibration();
        input.mix_vibration();
        // No case expects -1, so an output that was left unwritten fails.
        float left = -1, right = -1;
        input.get_vibration_final(left, right);
        EXPECT_FLOAT_EQ(left, c.left);
        EXPECT_FLOAT_EQ(right, c.right);
    }
}

TEST(input_options, DefaultsAfterConstruction)
{
    core_manager input;
    EXPECT_TRUE(input.swap_trigger_shoulder()) << "true means not swapped";
    input.swap_trigger_shoulder(1);
    EXPECT_FALSE(input.swap_trigger_shoulder());
    EXPECT_FALSE(input.swap_left_right_thumbs());
    EXPECT_TRUE(input.allow_option_vibration());
    EXPECT_EQ(input.active_user(), -1);
    EXPECT_FALSE(input.gamepad_mode());
    EXPECT_STREQ(input.get_input_locale(), "us");
    EXPECT_EQ(input.get_vibration_koef(), 1.0f);
    // The pad's codes run from 257 to 273 with both ends included; the checks on 256 and 274 pin
    // the borders.
    EXPECT_TRUE(input.from_gamepad(257));
    EXPECT_TRUE(input.from_gamepad(273));
    EXPECT_FALSE(input.from_gamepad(256));
    EXPECT_FALSE(input.from_gamepad(274));
    // Preset to 1, so the 0 below shows that the count is written even when there are no buttons
    // to return.
    u32 count = 1;
    EXPECT_EQ(input.gamepad_buttons(count), nullptr);
    EXPECT_EQ(count, 0u);
    input.pause(1);
    EXPECT_FALSE(input.vibration_active());
    input.pause(0);
    EXPECT_TRUE(input.vibration_active());
}

} // namespace

TEST_F(input_core, ResentPressesOfHeldKeysComeAtTheNextUpdateAfterTheReleases)
{
    input.process_kbd(key_w, 1, 0);
    a.take();
    // The releases wait for the next update here, whereas a capture tells the old top at once. The
    // key state is kept, which leaves the resend a held key to work on.
    input.release_all();
    input.resend_key_press();
    EXPECT_TRUE(a.take().empty()) << "nothing before the update";
    input.update(nullptr);
    // The order matters: with the press ahead of the release, the receiver would end up treating a
    // held key as up.
    EXPECT_EQ(a.take(), (events{"release a1 k17 s9 r0", "pad 0.00 0.00 0.00 0.00 0.00 0.00", "press a1 k17 s0 r1",
                                "hold a1 k17 s0"}));
    input.update(nullptr);
    EXPECT_EQ(a.take(), (events{"hold a1 k17 s0"})) << "once";

    input.process_kbd(key_w, 0, 0);
    a.take();
    // The request looks at the keys that are down; with key_w up it yields neither a press nor a
    // hold.
    input.resend_key_press();
    input.update(nullptr);
    EXPECT_TRUE(a.take().empty()) << "no key held, nothing re-sent";
}
