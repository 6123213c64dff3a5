// The engine's own commands: console lines in, exact log lines and flag
// words out.

#include <cstring>

#include "config_fixture.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/input/input.h"

namespace {

using config_test::contains;
using config_test::lines;

// Registration comes before the base SetUp, which runs waiting console lines and only then starts
// the capture. The flag words are globals that outlive a test, so each test sets them to the same
// start; 0x4006 is the bits 0x4000, 0x4 and 0x2.
class engine_commands : public config_test::user_folder_fixture {
protected:
    void SetUp() override
    {
        cmd_register();
        user_folder_fixture::SetUp();
        g_commonflags = 0x4006;
        g_ai_mask = 0;
        g_ui_flags = 0;
        g_application_must_quit = false;
    }
};

// Turning a switch on sets its own bit and the shared 0x1: sounds adds 0x8 + 0x1, particles 0x80 +
// 0x1. Switching sounds off removes 0x8 but leaves 0x1, and "stats off" then removes 0x1 alone,
// leaving 0x4086.
TEST_F(engine_commands, statistics_switches_share_the_display_bit)
{
    run({"st_sounds on"});
    EXPECT_EQ(g_commonflags, 0x4006u | 0x9u);
    run({"st_particles on", "st_sounds off"});
    EXPECT_EQ(g_commonflags, 0x4006u | 0x81u) << "an st_ switch clears only its own bit";
    run({"stats off"});
    EXPECT_EQ(g_commonflags, 0x4006u | 0x80u);
    // The status text follows the switch's own bit, so it stays "on" although the display bit is
    // clear.
    EXPECT_EQ(console()->get_token("st_particles"), std::string("on"));
}

TEST_F(engine_commands, switches_and_their_words)
{
    // The pointer lets one loop check three different flag words. Each row starts from 0x4006
    // again, so its expected value shows one command's effect: "fps on" adds 0x1000, while the st_
    // rows also end in 7 because they add 0x1.
    struct row {
        const char* line;
        u32* word;
        u32 expected;
    };
    const row table[] = {
        {"net_stats off", &g_commonflags, 0x0006},
        {"fps on", &g_commonflags, 0x5006},
        {"invert_y_axis 1", &g_commonflags, 0x4206},
        {"r_texnostreaming on", &g_commonflags, 0x4026},
        {"st_physics on", &g_commonflags, 0x44007},
        {"st_profiler on", &g_commonflags, 0x84007},
        {"st_tracks on", &g_commonflags, 0x104007},
        {"st_motions_hud on", &g_commonflags, 0x204007},
        {"st_net_props on", &g_commonflags, 0x404007},
        {"ai_dbg_feel_vision on", &g_ai_mask, 0x1},
        {"ai_dbg_feel_vision_ex on", &g_ai_mask, 0x2},
        {"ranger_mode_game on", &g_ui_flags, 0x1},
    };
    for (const row& each : table) {
        g_commonflags = 0x4006;
        g_ai_mask = 0;
        g_ui_flags = 0;
        run({each.line});
        EXPECT_EQ(*each.word, each.expected) << each.line;
    }
}

TEST_F(engine_commands, field_of_view_is_range_checked)
{
    EXPECT_EQ(console()->get_token("r_base_fov"), std::string("50.625"));
    const lines logged = run({"r_base_fov 120", "r_base_fov 60"});
    EXPECT_TRUE(contains(logged, "~ invalid syntax in call to 'r_base_fov'"));
    EXPECT_FLOAT_EQ(r_base_fov, 60.0f);
    // SetUp does not reset r_base_fov, and this test begins by expecting 50.625, so the value is
    // put back for whatever runs next.
    run({"r_base_fov 50.625"});
}

// Each line is echoed with "^" before its own output, and commands issue further lines that are
// echoed too: change_map runs "disconnect 1" and then map, join runs disconnect and then connect.
// The whole log is compared, so order and extra lines count.
TEST_F(engine_commands, golden_session_lines)
{
    const str_shared menu = core.menu_level();
    // The map line names the core's menu level when there is one and otherwise "000", so the
    // expectation is worked out at run time.
    const std::string menu_name = menu.size() ? menu.c_str() : "000";
    const lines expected = {
        "^disconnect",
        "Client already disconnected!",
        "^change_map 000",
        "^disconnect 1",
        "Client already disconnected!",
        "^map " + menu_name,
        "~ map: map loader not available",
        "^join 10.0.0.1",
        "^disconnect",
        "Client already disconnected!",
        "^connect 10.0.0.1",
        "~ connect: network not available",
        "^change_map",
        "- change_map ",
    };
    EXPECT_EQ(run({"disconnect", "change_map 000", "join 10.0.0.1", "change_map"}), expected);
}

TEST_F(engine_commands, restart_without_a_level_does_nothing)
{
    // The exact comparison also rules out a nested disconnect or map line.
    EXPECT_EQ(run({"restart"}), lines({"^restart"}));
}

TEST_F(engine_commands, profiler_graph_lines_are_deferred)
{
    run({"ps3_profiler_graph 1"});
    EXPECT_EQ(g_commonflags & 0x2u, 0u);
    EXPECT_EQ(console()->get_token("ps3_profiler_graph"), std::string("1"));
    // The log is emptied so that the st_profiler line can only come from execute_commit. The
    // status above already reads "1" before the waiting line has run.
    config_test::g_logged.clear();
    console()->execute_commit();
    EXPECT_TRUE(contains(config_test::g_logged, "^st_profiler 1"));
    EXPECT_NE(g_commonflags & 0x80000u, 0u);

    run({"ps3_profiler_graph 0"});
    console()->execute_commit();
    EXPECT_NE(g_commonflags & 0x2u, 0u);
    EXPECT_EQ(g_commonflags & 0x80000u, 0u);
    EXPECT_EQ(console()->get_token("ps3_profiler_graph"), std::string("0"));
}

TEST_F(engine_commands, help_lists_every_command_between_dashed_lines)
{
    const lines logged = run({"help"});
    ASSERT_GE(logged.size(), 4u);
    const std::string dashes = "- ---------------------------------------------";
    // Entry 0 is the echo of "help" itself, so the first dashed line is entry 1.
    EXPECT_EQ(logged[1], dashes);
    EXPECT_EQ(logged.back(), dashes);
    char expected[512];
    // The name is padded to 40 columns and the status is right-aligned in 10. The status is
    // "(off)" because 0x4006 lacks the 0x1000 bit; a command without a value shows "()".
    std::snprintf(expected, sizeof(expected), "%-40s %10s : %s", "fps", "(off)", "'on/off' or '1/0'");
    EXPECT_TRUE(contains(logged, expected));
    std::snprintf(expected, sizeof(expected), "%-40s %10s : %s", "config_load", "()", "file name");
    EXPECT_TRUE(contains(logged, expected));
}

TEST_F(engine_commands, quit_saves_and_ends_the_frame_loop)
{
    console()->set_config_name("quit_test.cfg");
    run({"fps on", "quit"});
    EXPECT_TRUE(g_application_must_quit);
    EXPECT_NE(config_test::read_file(path("quit_test.cfg")).find("fps on\r\n"), std::string::npos);
    // The console outlives the test, so its usual file name is restored.
    console()->set_config_name("user.cfg");
}

// Steps 1 to 3 give (step + 1) / 4, so 2 gives 0.75, while 0 turns vibration off completely. Row
// order matters: the invalid "x" is expected to keep the 1.0 and "3" of the row before it.
TEST_F(engine_commands, vibration_steps)
{
    cinput_manager_core manager;
    g_input = &manager;
    struct row {
        const char* line;
        float koef;
        const char* status;
    };
    const row table[] = {
        {"vibration 2", 0.75f, "2"}, {"vibration 0", 0.0f, "0"}, {"vibration 3", 1.0f, "3"},
        {"vibration x", 1.0f, "3"},  {"vibration 1", 0.5f, "1"},
    };
    for (const row& each : table) {
        run({each.line});
        EXPECT_FLOAT_EQ(manager.get_vibration_koef(), each.koef) << each.line;
        EXPECT_EQ(console()->get_token("vibration"), std::string(each.status)) << each.line;
    }
    // The manager is a local object, so the global pointer is cleared before it goes away. Without
    // a manager the status is empty, even after a valid step.
    g_input = nullptr;
    run({"vibration 3"});
    EXPECT_EQ(console()->get_token("vibration"), std::string(""));
}

TEST_F(engine_commands, commands_without_their_service_only_answer)
{
    // No line may depend on its service being present: each command must answer with a "~" line of
    // its own.
    const lines logged = run({"mainmenu", "pause", "gamesave x", "new_game l01 intro"});
    EXPECT_TRUE(contains(logged, "~ mainmenu: main menu not available"));
    EXPECT_TRUE(contains(logged, "~ pause: engine not available"));
    EXPECT_TRUE(contains(logged, "~ gamesave: game not available"));
    EXPECT_TRUE(contains(logged, "~ new_game: game not available"));
}

} // namespace
