// The engine's own commands: console lines in, exact log lines and flag
// words out.

#include <algorithm>
#include <cstring>

#include "objects/base/ai_engine.h"
#include "config_fixture.h"
#include "core/fs/streaming.h"
#include "game/startup/engine_commands.h"
#include "game/world/environment/environment.h"
#include "network/net_core.h"
#include "objects/entities/entities_core.h"
#include "support/default_services.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/vibration_wi.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/waiter.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/stand_ins.h"

namespace {

using config_test::contains;
using config_test::lines;

// Starts each test from fixed flag words, so the tests below can state a whole expected word and
// not only the bit under test.
class engine_commands : public config_test::user_folder_fixture {
protected:
    void SetUp() override
    {
        // Registration and the base set-up come before the assignments, so whatever either of them
        // writes to these globals is overwritten.
        cmd_register();
        user_folder_fixture::SetUp();
        // Bits 0x4000, 0x4 and 0x2 start set. Turning net_stats off clears 0x4000, and
        // ps3_profiler_graph holds 0x2 inverted.
        g_commonflags = 0x4006;
        g_ai_mask = 0;
        g_ui_flags = 0;
        g_application_must_quit = false;
    }
};

TEST_F(engine_commands, statistics_switches_share_the_display_bit)
{
    // Turns on 0x8 for the switch itself and 0x1, the display bit that the st_ switches share:
    // 0x4006 becomes 0x400f.
    run({"st_sounds on"});
    EXPECT_EQ(g_commonflags, 0x4006u | 0x9u);
    // st_particles adds 0x80, then st_sounds takes only its 0x8 away. The shared 0x1 stays because
    // another statistic is still on, which leaves 0x4087.
    run({"st_particles on", "st_sounds off"});
    EXPECT_EQ(g_commonflags, 0x4006u | 0x81u) << "an st_ switch clears only its own bit";
    // Clears the shared 0x1 and leaves 0x80, so st_particles still reports "on" while the display
    // as a whole is off.
    run({"stats off"});
    EXPECT_EQ(g_commonflags, 0x4006u | 0x80u);
    EXPECT_EQ(console()->get_token("st_particles"), std::string("on"));
}

TEST_F(engine_commands, switches_and_their_words)
{
    // The word is kept as a pointer because it must be read after the row's line has run.
    struct row {
        const char* line;
        u32* word;
        u32 expected;
    };
    // Each expected value is the whole word counted from the reset state. "fps on" adds 0x1000 to
    // 0x4006 and gives 0x5006; "st_physics on" adds its own 0x40000 and the shared 0x1 and gives
    // 0x44007.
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
        // Reset for every row, otherwise the bits of earlier rows would add up and the expected
        // words would depend on the table's order.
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
    // 120 is refused with the syntax line, and the script goes on: the 60 that follows is
    // accepted.
    const lines logged = run({"r_base_fov 120", "r_base_fov 60"});
    EXPECT_TRUE(contains(logged, "~ invalid syntax in call to 'r_base_fov'"));
    EXPECT_FLOAT_EQ(r_base_fov, 60.0f);
    // r_base_fov is a global that outlives the test, so the value checked at the top is put back
    // for whatever runs next.
    run({"r_base_fov 50.625"});
}

TEST_F(engine_commands, golden_session_lines)
{
    const str_shared menu = core.menu_level();
    // The echoed map line carries the menu level's name, or "000" when that name is empty.
    const std::string menu_name = menu.size() ? menu.c_str() : "000";
    // Lines run from inside a command are echoed too. "change_map 000" runs "disconnect 1", then
    // map with the menu level, gamepad_preset and server, and server stops because no entity
    // registry can be made. join runs disconnect before connect. change_map without an argument
    // only reports its empty status.
    const lines expected = {
        "^disconnect",
        "Client already disconnected!",
        "^change_map 000",
        "^disconnect 1",
        "Client already disconnected!",
        "^map " + menu_name,
        "^gamepad_preset",
        "^server",
        "~ server: entity registry not available",
        "!P only server can change levels",
        "^join 10.0.0.1",
        "^disconnect",
        "Client already disconnected!",
        "^connect 10.0.0.1",
        "~ connect: entity registry not available",
        "^change_map",
        "- change_map ",
    };
    EXPECT_EQ(run({"disconnect", "change_map 000", "join 10.0.0.1", "change_map"}), expected);
}

TEST_F(engine_commands, restart_without_a_level_does_nothing)
{
    // The echo is the whole output: with no level there is neither an answer nor a nested line.
    EXPECT_EQ(run({"restart"}), lines({"^restart"}));
}

TEST_F(engine_commands, profiler_graph_lines_are_deferred)
{
    run({"ps3_profiler_graph 1"});
    // The bit is stored inverted: it is set in the starting word, and turning the graph on clears
    // it at once.
    EXPECT_EQ(g_commonflags & 0x2u, 0u);
    EXPECT_EQ(console()->get_token("ps3_profiler_graph"), std::string("1"));
    // Emptied here so that the st_profiler line found below can only come from the commit.
    config_test::g_logged.clear();
    console()->execute_commit();
    EXPECT_TRUE(contains(config_test::g_logged, "^st_profiler 1"));
    // 0x80000 is the bit of st_profiler, which changes only when the deferred line runs.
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
    // The shortest valid output is the echo, a dashed line, one command and a dashed line. The
    // check is fatal because the next ones index into the list.
    ASSERT_GE(logged.size(), 4u);
    const std::string dashes = "- ---------------------------------------------";
    EXPECT_EQ(logged[1], dashes);
    EXPECT_EQ(logged.back(), dashes);
    char expected[512];
    // The name is padded to 40 columns on the right and the status, in brackets, to 10 on the
    // left. fps reads "(off)" because 0x1000 is not in the starting word; a command with an empty
    // status shows "()".
    std::snprintf(expected, sizeof(expected), "%-40s %10s : %s", "fps", "(off)", "'on/off' or '1/0'");
    EXPECT_TRUE(contains(logged, expected));
    std::snprintf(expected, sizeof(expected), "%-40s %10s : %s", "config_load", "()", "file name");
    EXPECT_TRUE(contains(logged, expected));
}

TEST_F(engine_commands, quit_saves_and_ends_the_frame_loop)
{
    // quit writes the configuration under the current name, so a name of its own keeps this test
    // off user.cfg. The usual name is put back at the end because the console outlives the test.
    console()->set_config_name("quit_test.cfg");
    run({"fps on", "quit"});
    EXPECT_TRUE(g_application_must_quit);
    // The search includes "\r\n", so it also fixes the line ending of the saved file.
    EXPECT_NE(config_test::read_file(path("quit_test.cfg")).find("fps on\r\n"), std::string::npos);
    console()->set_config_name("user.cfg");
}

TEST_F(engine_commands, vibration_steps)
{
    cinput_manager_core manager;
    g_input = &manager;
    struct row {
        const char* line;
        float koef;
        const char* status;
    };
    // The steps are not evenly spaced: 0, 1, 2 and 3 give 0, 0.5, 0.75 and 1. The "x" row follows
    // step 3 and must still read 3, so text that is no number does not switch vibration off.
    const row table[] = {
        {"vibration 2", 0.75f, "2"}, {"vibration 0", 0.0f, "0"}, {"vibration 3", 1.0f, "3"},
        {"vibration x", 1.0f, "3"},  {"vibration 1", 0.5f, "1"},
    };
    for (const row& each : table) {
        run({each.line});
        EXPECT_FLOAT_EQ(manager.get_vibration_koef(), each.koef) << each.line;
        EXPECT_EQ(console()->get_token("vibration"), std::string(each.status)) << each.line;
    }
    // Detached before the local manager goes out of scope. Without a manager the command stores
    // nothing and its status is empty.
    g_input = nullptr;
    run({"vibration 3"});
    EXPECT_EQ(console()->get_token("vibration"), std::string(""));
}

TEST_F(engine_commands, commands_without_their_service_only_answer)
{
    // The base fixture attaches no game and no environment, so every one of these commands has to
    // check for its service before using it.
    const lines logged = run({"environment dusk", "gamesave x", "gameload x", "continue", "new_game l01 intro"});
    for (const char* line :
         {"~ environment: environment not available", "~ gamesave: game not available",
          "~ gameload: game not available", "~ continue: game not available", "~ new_game: game not available"})
        EXPECT_TRUE(contains(logged, line)) << line;
}

// The engine commands with the game, level, menus and network behind them.
class engine_services : public engine_commands {
protected:
    void SetUp() override
    {
        engine_commands::SetUp();
        core.choose_edition();
        g_game = &game;
        g_mainmenu = &menus;
    }
    void TearDown() override
    {
        // Lines that a test left deferred run now, while the game and the menus are still
        // attached; they would otherwise run in a later test.
        console()->execute_commit();
        g_game = nullptr;
        g_level = nullptr;
        g_mainmenu = support::default_mainmenu;
        // Some tests point g_input at a local object, so it is cleared here for all of them.
        g_input = nullptr;
        engine_commands::TearDown();
    }

    // The "= " lines that the script reached.
    static lines reached(const lines& script)
    {
        lines out;
        for (const std::string& line : run(script))
            if (line.rfind("= ", 0) == 0)
                out.push_back(line);
        return out;
    }

    stand_ins::game game;
    stand_ins::menus menus;
};

TEST_F(engine_services, menu_commands)
{
    // Six lines give eight calls, because each notification first runs init. Only the first word
    // of the arguments counts, trailing blanks count as no argument, and a notification without a
    // name shows not_implemented_yet.
    const lines expected = {
        "= menu show default", "= menu show options", "= menu show default", "= menu hide_active_menu",
        "= menu init",         "= menu notification not_implemented_yet", "= menu init",
        "= menu notification saved",
    };
    EXPECT_EQ(reached({"mainmenu", "mainmenu options extra", "mainmenu  ", "hidemenu", "notification",
                       "notification saved"}),
              expected);
}

// Knows the single description "dusk" and logs what it is asked to blend to, so both the found and
// the not-found path can be reached.
class recording_environment final : public cenvironment {
public:
    bool desc_exist(const str_shared& name) const override { return std::strcmp(name.c_str(), "dusk") == 0; }
    void set_desc(const str_shared& name, float blend_seconds, bool force, const serializable_callback& done) override
    {
        // The last two numbers are the force flag and whether the callback is empty; a final 1
        // means that no callback was given.
        rlog("= environment %s %.2f %d %d", name.c_str(), double(blend_seconds), force, done.empty());
    }
    blend_state blend_status() const override { return blend; }
    blend_state blend;
};

TEST_F(engine_services, environment_items)
{
    recording_environment environment;
    g_environment = &environment;
    // The argument is split at commas into name, blend seconds and force flag. The name alone
    // gives 10 seconds and no force. Four items are too many: the name comes out empty and is
    // reported as not found.
    const lines logged = run({"environment dusk", "environment dusk,2.5,1", "environment dusk,1,0",
                              "environment a,b,c,d", "environment dawn"});
    EXPECT_TRUE(contains(logged, "= environment dusk 10.00 0 1"));
    EXPECT_TRUE(contains(logged, "= environment dusk 2.50 1 1"));
    EXPECT_TRUE(contains(logged, "= environment dusk 1.00 0 1"));
    EXPECT_TRUE(contains(logged, "!G environment '' not found."));
    EXPECT_TRUE(contains(logged, "!G environment 'dawn' not found."));

    EXPECT_EQ(console()->get_token("environment"), std::string(""));
    // With the default blend state the status was empty. Now it names both ends and prints the
    // blend with three decimals, so 0.25 reads 0.250.
    environment.blend = {str_shared("day"), str_shared("dusk"), 0.25f, 0};
    EXPECT_EQ(console()->get_token("environment"), std::string("'day'/'dusk' : 0.250"));
    g_environment = nullptr;
}

TEST_F(engine_services, map_names_are_normalised)
{
    stand_ins::level level("l01");
    g_level = &level;
    // The first row, without C++ escapes, has two leading backslashes, three in the middle and one
    // at the end. The outer ones are dropped and the inner run becomes one. The second row shows
    // that text after the first word is ignored, the third that 000 stands for the menu level.
    const struct {
        const char* line;
        std::string loaded;
    } table[] = {
        {"map \\\\part_a\\\\\\part_b\\", "= game maploader_mp part_a\\part_b"},
        {"map l02 ignored", "= game maploader_mp l02"},
        {"map 000", std::string("= game maploader_mp ") + core.menu_level().c_str()},
    };
    for (const auto& row : table) {
        // A level is already attached, so the message about unloading first is expected in every
        // row, together with the load call.
        const lines logged = run({row.line});
        EXPECT_TRUE(contains(logged, row.loaded)) << row.line;
        EXPECT_TRUE(contains(logged, "!P error: please disconnect/unload first")) << row.line;
    }
}

class recording_network final : public net_core {
public:
    // A null address is printed as "(local)", because passing null to %s is undefined.
    void connect(const char* address) override { rlog("= net connect %s", address ? address : "(local)"); }
    void net_props_apply_def() override { rlog("= net props_apply_def"); }
    void disconnect(u32 reason) override { rlog("= net disconnect %u", reason); }
};

class test_registry final : public entities_core {};

// Logs before it creates the object, so the tests can see that the registry exists before the
// network connects.
entities_core* make_test_registry()
{
    rlog("= registry made");
    return new test_registry;
}

TEST_F(engine_services, sessions_start_through_the_registry_factory)
{
    recording_network network;
    unet = &network;
    g_entities_server_factory = &make_test_registry;
    // server without an argument and an address that starts with '#' both reach connect as null.
    // Host names, IP addresses and "@lobby" are passed on unchanged.
    const struct {
        const char* line;
        const char* address;
    } table[] = {
        {"server", "= net connect (local)"},        {"server 1", "= net connect 1"},
        {"connect 10.0.0.1", "= net connect 10.0.0.1"}, {"connect host.lan", "= net connect host.lan"},
        {"connect @lobby", "= net connect @lobby"},   {"connect #5", "= net connect (local)"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(reached({row.line}), lines({"= registry made", row.address})) << row.line;
        // Fatal, because the rest of the loop needs a running session to end.
        ASSERT_NE(g_entities, nullptr);
        // The running session ends before the next one starts.
        EXPECT_EQ(reached({"disconnect"}), lines({"= net disconnect 0"}));
        EXPECT_EQ(g_entities, nullptr);
    }
    // The number after disconnect is passed on as the reason; without one it is 0, as in the loop
    // above.
    EXPECT_EQ(reached({"server", "disconnect 3"}),
              lines({"= registry made", "= net connect (local)", "= net disconnect 3"}));
    EXPECT_TRUE(contains(run({"disconnect"}), "Client already disconnected!"));
    // Both globals are cleared before the local network object goes away.
    g_entities_server_factory = nullptr;
    unet = nullptr;
}

// A session ended while its load still waits (the menu level's, held by its
// main menu) ends that load first: the game's end of loading runs, which
// gives the loader's pause reasons back, and the waiter's own goes.
TEST_F(engine_services, a_disconnect_while_a_load_waits_ends_the_load)
{
    recording_network network;
    unet = &network;
    g_entities_server_factory = &make_test_registry;
    // The second pass has no waiter and is the control: the same disconnect must then not run the
    // end of loading.
    for (const bool waiting : {true, false}) {
        ASSERT_EQ(reached({"server"}), lines({"= registry made", "= net connect (local)"}));
        if (waiting)
            engine.waiter(&any_key_waiter);
        // Confirms the starting state first; without it the count below could match for the wrong
        // reason.
        ASSERT_EQ(engine.state() == cengine::state_waiting, waiting);
        const lines ended = reached({"disconnect"});
        EXPECT_EQ(std::count(ended.begin(), ended.end(), "= game maploader_end"), waiting ? 1 : 0) << waiting;
        EXPECT_EQ(engine.current_waiter(), nullptr);
        EXPECT_NE(engine.state(), cengine::state_waiting);
        // Holds in both passes: no pause reason may be left on the engine's stack once the session
        // is over.
        EXPECT_TRUE(engine.pause_stack().empty()) << waiting;
    }
    g_entities_server_factory = nullptr;
    unet = nullptr;
}

TEST_F(engine_services, saves_and_loads)
{
    // gamesave without a name uses auto_save.
    EXPECT_EQ(reached({"gamesave", "gamesave slot_2", "continue"}),
              lines({"= game gamesave auto_save", "= game gamesave slot_2", "= game continue_game"}));

    // Nothing was saved at a checkpoint yet: nothing to load.
    EXPECT_TRUE(reached({"gameload auto_save"}).empty());

    // A save whose level is missing from the content sends the game back
    // to the menu level.
    xbox_state state;
    // A level name in autosave_level takes the command past the empty case above. The save itself
    // names a level that does not exist.
    game.autosave_level = str_shared("l01");
    game.save_level = str_shared("no_such_level");
    // check_save is the only call reached: the game is never asked to load, and the flag for the
    // return to the menu is set instead.
    EXPECT_EQ(reached({"gameload auto_save"}), lines({"= game check_save auto_save 1"}));
    EXPECT_TRUE(state.find_state_flag(xbox_state::xstate_return_to_menu_corrupt_save));
}

TEST_F(engine_services, new_game)
{
    xbox_state state;
    u_vector<igame::profile_file> files;
    EXPECT_TRUE(files.push_back({str_shared("old_save"), {}, 1, 1, igame::profile_file::kind_level_save}));
    state.update_profile_files(files);
    // The choices a menu would make. The start passes them on as console lines, and the difficulty
    // is then set back to 255, which means none chosen.
    state.new_game_difficulty = 2;
    state.new_game_survival = true;
    game.autosave_level = str_shared("l03");

    const lines logged = run({"new_game l01 intro"});
    EXPECT_TRUE(contains(logged, "= game delete_save old_save"));
    EXPECT_TRUE(contains(logged, "= game clear_autosave_level_name"));
    EXPECT_TRUE(contains(logged, "^g_game_difficulty 2"));
    EXPECT_TRUE(contains(logged, "^g_survival_mode 1"));
    EXPECT_EQ(state.new_game_difficulty, 255);
    EXPECT_TRUE(state.profile_files().empty());

    config_test::g_logged.clear();
    console()->execute_commit();
    // Changing the map logs many other lines, so only these two are collected; comparing the list
    // also proves that the video comes before the level change.
    lines deferred;
    for (const std::string& line : config_test::g_logged)
        if (line == "^r_video intro async" || line == "^change_map l01")
            deferred.push_back(line);
    EXPECT_EQ(deferred, lines({"^r_video intro async", "^change_map l01"}));

    // Without a second argument no video line is deferred, but the level change still is.
    run({"new_game l01"});
    config_test::g_logged.clear();
    console()->execute_commit();
    EXPECT_FALSE(contains(config_test::g_logged, "^r_video intro async"));
    EXPECT_TRUE(contains(config_test::g_logged, "^change_map l01"));

    // No difficulty chosen (a start that passed no difficulty page): the
    // one in play stays, instead of 255 clamped to the hardest.
    EXPECT_EQ(state.new_game_difficulty, 255);
    const lines unchosen = run({"new_game l01"});
    EXPECT_FALSE(std::any_of(unchosen.begin(), unchosen.end(),
                             [](const std::string& line) { return line.rfind("^g_game_difficulty", 0) == 0; }));
    // The survival choice, unlike the difficulty, is not used up by a start: the third start still
    // sends 1.
    EXPECT_TRUE(contains(unchosen, "^g_survival_mode 1"));
}

// An engine clock in milliseconds that the test moves by hand.
class manual_clock final : public timing_host {
public:
    u64 ticks = 0;
    u64 counter() override { return ticks; }
    // 1000 ticks a second make one tick a millisecond.
    u64 frequency() override { return 1000; }
};

TEST_F(engine_services, deferred_save_waits_for_ten_level_frames)
{
    manual_clock clock;
    engine_timing& timing = engine.timing();
    timing.set_host(&clock);
    timing.initialize();
    timer_queue& timers = timing.queue();
    // The queue belongs to the engine, so it is emptied first to let the size checks count only
    // this test's timers.
    timers.clear();
    // One frame of the engine: the clock moves on and the timers run.
    auto frame = [&] {
        // The order matters: the clock moves, update takes over the new time, and only then are
        // the timers run against it.
        clock.ticks += 5;
        timing.update();
        timers.execute(timing.engine_time());
    };

    stand_ins::level level("l01");
    run({"add_save_cb"});
    EXPECT_EQ(timers.size(), 1u);
    g_level = &level;
    // Three frames are fewer than ten, so the timer fires without saving and queues itself again.
    // The size is 1 before and after.
    level.frames = 3;
    config_test::g_logged.clear();
    frame();
    EXPECT_EQ(timers.size(), 1u) << "queued again";
    EXPECT_FALSE(contains(config_test::g_logged, "= game gamesave auto_save"));

    level.frames = 10;
    frame();
    EXPECT_EQ(timers.size(), 0u);
    EXPECT_TRUE(contains(config_test::g_logged, "= game gamesave auto_save"));

    // Not at the menu level, and not without a level.
    stand_ins::level menu(core.menu_level().c_str());
    // Ten frames would be enough, so only the menu level's name can hold this save back.
    menu.frames = 10;
    g_level = &menu;
    config_test::g_logged.clear();
    save_deferred();
    frame();
    g_level = nullptr;
    save_deferred();
    frame();
    EXPECT_FALSE(contains(config_test::g_logged, "= game gamesave auto_save"));
    EXPECT_EQ(timers.size(), 0u);

    // The clock is local, so it is detached before the test returns, and initialize runs again
    // because the host has changed.
    timing.set_host(nullptr);
    timing.initialize();
}

TEST_F(engine_services, pause_toggles_and_reports_the_engine_state)
{
    // Without an argument the command toggles. "pause maybe" finds the engine running and leaves
    // it paused; off, 1 and 0 set the state directly. The sequence ends unpaused, so no pause is
    // carried into later tests.
    const lines expected = {"^pause", "pause is on", "^pause", "pause is off", "^pause maybe", "pause is on",
                            "^pause off", "pause is off", "^pause 1", "pause is on", "^pause 0", "pause is off"};
    EXPECT_EQ(run({"pause", "pause", "pause maybe", "pause off", "pause 1", "pause 0"}), expected);
    EXPECT_FALSE(engine.timing().paused());
}

TEST_F(engine_services, change_storage_asks_for_a_new_profile_load)
{
    xbox_state state;
    xbox_state::instance->activate();
    run({"change_storage"});
    EXPECT_TRUE(state.profile_load_requested());
}

class recording_ai final : public uai::engine_singleton {
public:
    void option(const uai::option_ids& id, const float& value) override { rlog("= ai option %u %.0f", id, double(value)); }
};

TEST_F(engine_services, ai_switches_reach_the_ai_engine)
{
    recording_ai ai;
    g_uai_server = &ai;
    // Every switch sends both options, not just its own. The value is the masked bit, so option 1
    // carries 2 and not 1. The mask goes 1, 3, 2 over the three lines.
    EXPECT_EQ(reached({"ai_dbg_feel_vision on", "ai_dbg_feel_vision_ex on", "ai_dbg_feel_vision off"}),
              lines({"= ai option 0 1", "= ai option 1 0", "= ai option 0 1", "= ai option 1 2",
                     "= ai option 0 0", "= ai option 1 2"}));
    g_uai_server = nullptr;
    // With no AI engine attached the switch still updates its word: 2 was left over and becomes 0.
    run({"ai_dbg_feel_vision_ex off"});
    EXPECT_EQ(g_ai_mask, 0u);
}

TEST_F(engine_services, vibration_test_pulse)
{
    stand_ins::input pad;
    g_input = &pad;
    // Without the streaming server nothing could end a pulse: none starts.
    EXPECT_TRUE(reached({"vibration 2"}).empty());

    // A stopped server keeps what it is given (and deletes it unrun).
    streaming::server server;
    g_streamer = &server;
    // The text is no valid step, yet a test pulse starts, and the item that will end it is now
    // waiting in the server.
    EXPECT_EQ(reached({"vibration x"}), lines({"= input option_vibration 1"}));
    EXPECT_FALSE(server.empty());
    // When the input refuses option vibration, changing the step starts no pulse.
    pad.allow_option_vibration(false);
    EXPECT_TRUE(reached({"vibration 1"}).empty());
    g_streamer = nullptr;

    // The pulse ends once its time has come.
    vibration_wi pulse(engine.timing().uptime_now());
    pulse.process();
    config_test::g_logged.clear();
    pulse.commit();
    EXPECT_TRUE(contains(config_test::g_logged, "= input option_vibration 0"));
}

} // namespace
