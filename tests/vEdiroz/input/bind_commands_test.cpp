// "bind", "unbind", "unbindall" and "list_actions" through the console.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/fs/storage.h"
#include "core/log/log.h"
#include "game/game_actions.h"
#include "recording_receiver.h"
#include "support/log_capture.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/input/input_commands.h"

using namespace uinput;

namespace {

// A core manager is enough: the commands only touch bindings and names.
class bindings_manager final : public cinput_manager_core {};

// Fixture that puts a real bindings table behind g_input, the global through which the commands
// reach their manager. Its constructor body runs after manager is built, so g_input never points
// at an unconstructed object.
class bind_commands : public ::testing::Test {
protected:
    bind_commands()
    {
        cmd_register_input();
        manager.set_action_names(test_actions);
        g_input = &manager;
    }
    // g_input has to be cleared here, because manager dies with the fixture and the global would
    // otherwise keep its address into the next test.
    ~bind_commands() override { g_input = nullptr; }

    // The line travels as an argument of "%s", so a percent sign in it is not read as a format.
    void run(const char* line) { console()->execute("%s", line); }
    // get_bindings() writes the table size through its reference parameter, hence the mutable
    // count in a const method. An unknown key name resolves to 0, so it reads slot 0 and does not
    // fail.
    int bound(const char* key_name) const { return int(manager.get_bindings(count)[manager.key_to_id(key_name)]); }

    // What "bind" writes into the user configuration.
    std::string saved()
    {
        uconsole::command* bind = console()->command_find("bind");
        EXPECT_NE(bind, nullptr);
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        bind->save(storage);
        // The length is passed explicitly, since the storage holds raw bytes and a terminator
        // cannot be assumed.
        return std::string(reinterpret_cast<const char*>(storage->begin()), size_t(storage->size()));
    }

    bindings_manager manager;
    mutable u32 count = 0;
};

TEST_F(bind_commands, BindTakesActionThenKey)
{
    run("bind wpn_fire mouse0");
    EXPECT_EQ(bound("mouse0"), 29);
    run("bind FORWARD KW");
    EXPECT_EQ(bound("kW"), 1) << "lower-cased and compared without case";
    run("bind jump kW");
    // The table has one slot per key, so binding jump (11) overwrites forward (1).
    EXPECT_EQ(bound("kW"), 11) << "a key holds one action";
    run("bind jump kSPACE");
    // Code 17 is kW. It still answers for jump after kSPACE got the same action, so a new bind
    // does not clear the action's earlier key.
    EXPECT_EQ(manager.find_action_bind(11, false), 17) << "the action stays on its other keys";
}

TEST_F(bind_commands, BindRefusesControllerKeysAndUnknownActionsUnbind)
{
    run("bind wpn_fire x_a");
    // Passing false extends the search to controller keys, so -1 shows that x_a was not written
    // either.
    EXPECT_EQ(manager.find_action_bind(29, false), -1);
    run("bind forward kW");
    run("bind no_such_action kW");
    // An unknown action name resolves to 0, the value of an empty slot, so the command erases the
    // forward binding made just before.
    EXPECT_EQ(bound("kW"), 0);
    run("bind forward no_such_key");
    EXPECT_EQ(manager.get_bindings(count)[0], 1u) << "an unknown key binds code 0, which no device sends";
    // Incomplete lines have no expectation of their own; the test passes if they return.
    run("bind forward");
    run("bind");
}

TEST_F(bind_commands, UnbindRemovesTheActionEverywhere)
{
    run("bind time kY");
    run("bind time kF");
    // Bound directly, because the bind command refuses controller keys. The unbind below must
    // clear this slot together with the two keyboard ones.
    manager.bind_action(key_pad_x, 33);
    run("unbind time");
    EXPECT_EQ(manager.find_action_bind(33, false), -1);
    run("bind use kE");
    // Neither an unknown name nor a missing argument may touch the table, which the binding of use
    // (35) on kE shows.
    run("unbind no_such_action");
    run("unbind");
    EXPECT_EQ(bound("kE"), 35);
    run("unbindall");
    EXPECT_EQ(bound("kE"), 0);
}

TEST_F(bind_commands, SaveWritesKeyboardAndMouseBindingsInCodeOrder)
{
    run("unbindall");
    // The text opens with "unbindall" even for an empty table, so that replaying it drops whatever
    // was bound before.
    EXPECT_EQ(saved(), "unbindall\r\n");
    run("bind wpn_fire mouse0");
    run("bind forward kW");
    run("bind console kGRAVE");
    manager.bind_action(key_pad_start, 39);  // a preset's controller binding
    // The binds were made in the order mouse0, kW, kGRAVE but come out by key code, with kW (17)
    // first and mouse0 (240) last. The controller binding is left out of the text.
    EXPECT_EQ(saved(), "unbindall\r\nbind forward kW\r\nbind console kGRAVE\r\nbind wpn_fire mouse0\r\n");
    EXPECT_EQ(manager.get_bindings(count)[key_pad_start], 39u) << "kept in memory";
}

TEST_F(bind_commands, SavedLinesReadBackToTheSameBindings)
{
    // The repeated kY line checks that a duplicate collapses into one slot and so into one saved
    // line.
    const char* lines[] = {"bind menu_back kinect_go_back", "bind forward kW", "bind back kS",
                           "bind wpn_aim mouse1", "bind time kY", "bind time kY", "bind crouch kLCONTROL"};
    run("unbindall");
    for (const char* line : lines)
        run(line);
    // A copy is taken so that the snapshot survives the unbindall that follows.
    u32 before[key_count];
    std::copy_n(manager.get_bindings(count), key_count, before);
    const std::string text = saved();

    run("unbindall");
    size_t start = 0;
    // Cuts the text at each line end and skips its two characters: "unbindall" ends at 9, so the
    // next line starts at 11.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        run(text.substr(start, end - start).c_str());
    EXPECT_TRUE(std::equal(before, before + key_count, manager.get_bindings(count)));
}

TEST_F(bind_commands, ListActionsLogsTheTableInOrder)
{
    std::vector<std::string> logged;
    {
        // The capture lives in its own block, so its lines are copied out before it ends and the
        // checks run without it.
        const support::log_capture log;
        run("list_actions");
        logged = log.lines();
    }
    std::vector<std::string> lines;
    // rfind with position 0 can match at the start alone, which makes it a prefix test. Log lines
    // without the leading dash are dropped.
    for (const std::string& line : logged)
        if (line.rfind("-", 0) == 0)
            lines.push_back(line);
    std::vector<std::string> expected;
    // A null name ends the table. The first row's name is empty but not null, so it is listed as a
    // bare "-".
    for (const u_token* row = test_actions; row->name; ++row)
        expected.push_back(std::string("-") + row->name);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(lines.front(), "-");
}

TEST_F(bind_commands, WithoutInputManagerNothingHappens)
{
    g_input = nullptr;
    run("bind forward kW");
    run("unbind forward");
    run("unbindall");
    run("list_actions");
    // Saving without a manager still writes the leading line, but no bindings.
    EXPECT_EQ(saved(), "unbindall\r\n");
    // The manager itself is alive and merely detached, so it can be asked whether "bind forward"
    // reached it by some other way.
    EXPECT_EQ(manager.find_action_bind(1, false), -1);
}

TEST_F(bind_commands, RegisteringTwiceKeepsOneSetOfCommands)
{
    uconsole::command* bind = console()->command_find("bind");
    cmd_register_input();
    // The same address must come back, so a pointer looked up before the second registration stays
    // good.
    EXPECT_EQ(console()->command_find("bind"), bind);
    ASSERT_NE(console()->command_find("unbindall"), nullptr);
    EXPECT_EQ(console()->command_find("unbindall")->flags(), 1 | 2 | 4 | 8);
    EXPECT_EQ(bind->flags(), 1 | 2 | 8);
}

// The bindings the default configuration makes, over the game's own table.
class default_bindings : public bind_commands {
protected:
    default_bindings()
    {
        // The base constructor installed test_actions. The game's table has to replace it before
        // the lines run, because names are resolved when a bind executes.
        manager.set_action_names(game_actions);
        run("unbindall");
        for (const char* line : lines)
            run(line);
    }

    // The 46 lines name 45 different keys, as "bind time kY" stands here twice. The count in
    // EveryLineBindsItsKey depends on that, so a new line with a new key needs no change there.
    static constexpr const char* lines[] = {
        "bind menu_back kinect_go_back", "bind show_pause_menu kinect_pause", "bind hide_pause_menu kinect_play",
        "bind changemenumap kESCAPE",   "bind wpn_2 k1",          "bind wpn_3 k2",
        "bind special k3",              "bind wpn_4 k4",          "bind wpn_5 k5",
        "bind popup_weapons kTAB",      "bind medkit kQ",         "bind forward kW",
        "bind use kE",                  "bind wpn_reload kR",     "bind filter kT",
        "bind time kY",                 "bind wpn_next kLBRACKET", "bind wpn_prev kRBRACKET",
        "bind menu_enter kRETURN",      "bind crouch kLCONTROL",  "bind lstrafe kA",
        "bind back kS",                 "bind rstrafe kD",        "bind wpn_light kF",
        "bind gasmask kG",              "bind console kGRAVE",    "bind sprint kLSHIFT",
        "bind crouch_toggle kZ",        "bind accel kX",          "bind wpn_dynamite kC",
        "bind wpn_fast_knife kV",       "bind nightvision kN",    "bind map kM",
        "bind jump kSPACE",             "bind retranslate kF5",   "bind cam_zoom_out kSUBTRACT",
        "bind cam_zoom_in kADD",        "bind pause kPAUSE",      "bind up kUP",
        "bind left kLEFT",              "bind right kRIGHT",      "bind down kDOWN",
        "bind wpn_fire mouse0",         "bind wpn_aim mouse1",    "bind wpn_knife mouse2",
        "bind time kY",
    };
};

TEST_F(default_bindings, EveryLineBindsItsKey)
{
    u32 bound_keys = 0;
    const u32* bindings = manager.get_bindings(count);
    // An action name missing from the game's table would leave its key at 0 and lower the sum.
    for (u32 key = 0; key < count; ++key)
        bound_keys += bindings[key] != 0;
    EXPECT_EQ(bound_keys, std::size(lines) - 1) << "one line repeats";
    EXPECT_EQ(bound("kinect_go_back"), 80);
    EXPECT_EQ(bound("mouse2"), 52);
    EXPECT_EQ(bound("kPAUSE"), 36);
}

TEST_F(default_bindings, UnbindTimeFreesKY)
{
    ASSERT_EQ(bound("kY"), 33);
    run("unbind time");
    EXPECT_EQ(bound("kY"), 0);
    // The neighbouring filter binding (53) must survive the removal of time (33).
    EXPECT_EQ(bound("kT"), 53);
}

TEST_F(default_bindings, ListActionsLogsTheGameTable)
{
    std::vector<std::string> logged;
    {
        const support::log_capture log;
        run("list_actions");
        logged = log.lines();
    }
    u32 lines_logged = 0;
    for (const std::string& line : logged)
        lines_logged += line.rfind("-", 0) == 0;
    // The count includes the bare "-" of the nameless row.
    EXPECT_EQ(lines_logged, 82u);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "-"), logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "-retranslate"), logged.end());
}

} // namespace
