/*
 * Sends script lines through the console and compares the exact log: first the echo that starts
 * with '^', then what the command received or the console's answer. Lines run either at once
 * through execute or later through execute_deferred and execute_commit. Recorder commands keep
 * their arguments, so a test can check both the log and the received text. The later tests cover
 * the length limits, nesting, lines that defer themselves and calls from several threads. They
 * share one console and one log, so the fixture runs leftover deferred lines and clears the log
 * before each test.
 */
#include <cstring>
#include <string>
#include <thread>

#include "console_fixture.h"
#include "vEdiroz/console/variables.h"

using namespace console_test;
using uconsole::command;

namespace {

// Short names for the constructor flags. A command without the first is refused as disabled, and
// one without the third reports its status when called without arguments.
constexpr u8 enabled_flag = command::flag_enabled;
constexpr u8 lower = command::flag_lower_case;
constexpr u8 empty_ok = command::flag_empty_arguments;

// The commands every script below may call.
class script_fixture : public console_fixture {
protected:
    // Constructing a command is enough for the console to find it by name, so these exist for as
    // long as the fixture does.
    recorder rec{"rec", enabled_flag | empty_ok};
    recorder low{"low", enabled_flag | lower};
    recorder off_cmd{"off_cmd", 0};
    bool fps = false;
    // Writes through the pointer to fps and lacks the empty-arguments flag, so a bare "fps"
    // reports the value.
    uconsole::cmd_bool fps_var{"fps", enabled_flag, &fps};
};

struct script_case {
    const char* title;
    lines script;
    lines expected;
};

TEST_F(script_fixture, golden_scripts)
{
    // The echo is the cleaned line: blanks are collapsed and anything from ';' on is gone, but the
    // case is as typed. Lower-casing touches only the arguments handed to the command, so "low ON
    // Off" is echoed unchanged and received as "on off".
    const script_case cases[] = {
        {"blanks collapse and trail", {"  rec    on  "}, {"^rec on", "= rec [on]"}},
        {"';' ends the command", {"rec on; quit"}, {"^rec on", "= rec [on]"}},
        {"';' right after the word", {"rec;on"}, {"^rec", "= rec []"}},
        {"blank before ';' stays in the echo", {"rec ;x"}, {"^rec ", "= rec []"}},
        {"a tab is a blank", {"rec\ton"}, {"^rec on", "= rec [on]"}},
        {"a line feed is a blank", {"rec a  b\n c"}, {"^rec a b c", "= rec [a b c]"}},
        {"lower-cased arguments", {"low ON Off"}, {"^low ON Off", "= low [on off]"}},
        {"arguments kept as typed", {"rec ON"}, {"^rec ON", "= rec [ON]"}},
        {"the command word is never lowered", {"LOW on"}, {"^LOW on", "~ Unknown command: LOW"}},
        {"status without arguments", {"fps"}, {"^fps", "- fps off"}},
        {"flag 4 runs without arguments", {"rec"}, {"^rec", "= rec []"}},
        {"unknown command", {"nosuch 1 2"}, {"^nosuch 1 2", "~ Unknown command: nosuch"}},
        {"disabled command", {"off_cmd 1"}, {"^off_cmd 1", "~ command disabled."}},
        {"empty lines run nothing", {"", "   ", "\t\n", ";rec", " ; rec"}, {}},
        {"a percent sign is taken as it is", {"rec 100%s %d%%"}, {"^rec 100%s %d%%", "= rec [100%s %d%%]"}},
        {"a carriage return stays", {"rec on\r"}, {"^rec on\r", "= rec [on]"}},
        {"variables set and report", {"fps on", "fps", "fps 0", "fps"},
         {"^fps on", "^fps", "- fps on", "^fps 0", "^fps", "- fps off"}},
    };
    for (const script_case& c : cases) {
        EXPECT_EQ(run(c.script), c.expected) << c.title;
    }
}

TEST_F(script_fixture, execute_formats_its_line_once)
{
    g_logged.clear();
    // The "%x" comes from an argument and must survive as text. A second formatting pass would
    // read it as a conversion with no value behind it.
    console()->execute("rec %d %s", 7, "%x");
    EXPECT_EQ(g_logged, (lines{"^rec 7 %x", "= rec [7 %x]"}));
}

TEST_F(script_fixture, long_lines_are_cut_at_4094_characters)
{
    const std::string argument(6000, 'a');
    console()->execute("rec %s", argument.c_str());
    ASSERT_EQ(rec.received.size(), 1u);
    // The limit covers the whole line. "rec " takes 4 of the 4094 characters, which leaves 4090
    // for the argument.
    EXPECT_EQ(rec.received[0], argument.substr(0, 4094 - 4));

    // A literal line from outside is cut the same way.
    static_cast<uconsole::server_impl*>(console())->execute_line(("rec " + argument).c_str());
    ASSERT_EQ(rec.received.size(), 2u);
    EXPECT_EQ(rec.received[1].size(), 4090u);
}

// A command that runs a line at once from inside its own execute.
class nested final : public command {
public:
    // Accepts empty arguments so that the innermost call, which has no words left, still counts.
    nested() : command("nested", enabled_flag | empty_ok) {}
    void execute(const char* arguments) override
    {
        ++calls;
        console()->execute("%s", arguments);
    }
    int calls = 0;
};

TEST_F(script_fixture, commands_run_lines_at_once_on_the_same_thread)
{
    nested inner;
    // The outer echo comes first, then the inner line runs completely before the outer command
    // returns.
    EXPECT_EQ(run({"nested rec deep"}), (lines{"^nested rec deep", "^rec deep", "= rec [deep]"}));
}

TEST_F(script_fixture, a_line_that_runs_itself_stops_at_the_nesting_limit)
{
    nested inner;
    std::string line = "nested nested nested";
    // The line holds the word four times and each call strips one. The fourth call gets an empty
    // argument and runs an empty line, which does nothing, so the count is 4.
    console()->execute("nested %s", line.c_str());
    EXPECT_EQ(inner.calls, 4);

    // Repeat the command word far more often than the limit allows.
    line.clear();
    // A hundred words would need a hundred levels. The console runs 32 and logs the refused line,
    // which is matched by its beginning only because the rest of the words follow.
    for (int i = 0; i < 100; ++i)
        line += "nested ";
    g_logged.clear();
    inner.calls = 0;
    console()->execute("%s", line.c_str());
    EXPECT_EQ(inner.calls, 32);
    ASSERT_FALSE(g_logged.empty());
    EXPECT_EQ(g_logged.back().rfind("~ console: lines nested too deeply, not run: nested", 0), 0u);

    // The console is usable afterwards.
    EXPECT_EQ(run({"rec ok"}), (lines{"^rec ok", "= rec [ok]"}));
}

TEST_F(script_fixture, lines_from_several_threads_run_whole)
{
    constexpr int per_thread = 200;
    auto issue = [] {
        for (int i = 0; i < per_thread; ++i)
            console()->execute("rec %d", i);
    };
    std::thread a(issue), b(issue);
    a.join();
    b.join();
    // The recorder's list has no lock of its own, so a full count also depends on the console
    // running one line at a time.
    ASSERT_EQ(rec.received.size(), 2u * per_thread);
    // Every echo is followed by its own command's line: lines never interleave.
    for (size_t i = 0; i + 1 < g_logged.size(); i += 2) {
        // Even entries are echoes and odd ones results. substr(5) removes "^rec ", so "^rec 7"
        // must be followed by "= rec [7]".
        ASSERT_EQ(g_logged[i][0], '^');
        EXPECT_EQ("= rec [" + g_logged[i].substr(5) + "]", g_logged[i + 1]);
    }
}

// ---- deferred lines -------------------------------------------------------

// Defers its argument text as a new line.
class deferrer final : public command {
public:
    deferrer() : command("defer", enabled_flag) {}
    void execute(const char* arguments) override { console()->execute_deferred("%s", arguments); }
};

TEST_F(script_fixture, deferred_lines_wait_for_the_commit_and_run_in_order)
{
    deferrer defer;
    // Formatting happens when the line is queued, and the text is not formatted again when it
    // runs, as "rec 3%d" shows. "defer rec 4" adds its line behind those already waiting, so "rec
    // 4" runs last but still in the same commit.
    console()->execute_deferred("rec %d", 1);
    console()->execute_deferred("rec 2; not run");
    console()->execute_deferred("defer rec 4");
    console()->execute_deferred("%s", "rec 3%d");
    EXPECT_TRUE(rec.received.empty());

    g_logged.clear();
    console()->execute_commit();
    EXPECT_EQ(g_logged, (lines{"^rec 1", "= rec [1]", "^rec 2", "= rec [2]", "^defer rec 4", "^rec 3%d",
                               "= rec [3%d]", "^rec 4", "= rec [4]"}));

    g_logged.clear();
    console()->execute_commit();
    EXPECT_TRUE(g_logged.empty());
}

TEST_F(script_fixture, deferred_lines_are_cut_at_510_characters)
{
    const std::string argument(1000, 'd');
    console()->execute_deferred("rec %s", argument.c_str());
    console()->execute_commit();
    ASSERT_EQ(rec.received.size(), 1u);
    // Deferred lines have a shorter limit: 510 characters less the 4 of "rec " leave 506.
    EXPECT_EQ(rec.received[0], argument.substr(0, 510 - 4));
}

// Defers itself every time it runs.
class self_deferrer final : public command {
public:
    self_deferrer() : command("again", enabled_flag | empty_ok) {}
    void execute(const char*) override
    {
        ++calls;
        console()->execute_deferred("again");
    }
    int calls = 0;
};

TEST_F(script_fixture, a_line_that_defers_itself_does_not_hold_the_frame)
{
    self_deferrer again;
    console()->execute_deferred("again");
    g_logged.clear();
    console()->execute_commit();
    // Each run queues the next, so the commit would never end without a bound. It stops after 64
    // runs and keeps the line that is still waiting.
    EXPECT_EQ(again.calls, 64);
    EXPECT_EQ(g_logged.back(), "~ console: deferred lines keep deferring lines; the rest run next frame");

    // The pending line runs in the next frame, and the same bound applies.
    console()->execute_commit();
    // One more line is still queued when the test ends. It runs in the commit of the next set-up,
    // before the log is cleared.
    EXPECT_EQ(again.calls, 128);
}

TEST_F(script_fixture, deferred_lines_from_other_threads_all_arrive)
{
    constexpr int per_thread = 500;
    auto issue = [] {
        for (int i = 0; i < per_thread; ++i)
            console()->execute_deferred("rec %d", i);
    };
    std::thread a(issue), b(issue), c(issue);
    a.join();
    b.join();
    c.join();
    console()->execute_commit();
    // Only the total is checked, since the order between threads is not fixed. All 1500 lines run
    // in one commit, so the bound of 64 limits repeated deferring and not the number of waiting
    // lines.
    EXPECT_EQ(rec.received.size(), 3u * per_thread);
}

} // namespace
