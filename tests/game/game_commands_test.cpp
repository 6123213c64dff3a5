/*
 * Checks the game's console commands by running script lines through the console and comparing the
 * log with what is expected. The fixture puts doubles behind the globals g_game, g_level and
 * g_mainmenu; the game and dialog doubles log into the same list as the console's echoes and
 * errors, so one comparison covers what was called and in which order. Engine time moves only when
 * a test advances the fake clock, which also gives the timer queue its turn; lines deferred by a
 * timer then wait for execute_commit. The last two tests check the table of action names and ids
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/archive/serializable_callback.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "game/game_actions.h"
#include "core/fs/storage.h"
#include "game/hud/dialog_mode.h"
#include "game/player/player_settings.h"
#include "game/player/ps_actor_flags.h"
#include "game/ugame_libinit.h"
#include "menu/menu_manager.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "support/default_services.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/console_fixture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using console_test::g_logged;
using console_test::lines;

// The game, level, dialog and main menu as the commands reach them: each
// call is logged as "= ...", so a script's output shows what it reached.
class fake_game final : public igame {
public:
    void menu_mode(bool on) override { rlog("= game menu_mode %d", on); }
    void on_next_level(const char* arguments) override
    {
        rlog("= game on_next_level [%s]", arguments);
    }
    void save_player(const str_shared& name) override
    {
        rlog("= game save_player [%s]", name.c_str());
    }
    void save_only_player(const str_shared& name) override
    {
        rlog("= game save_only_player [%s]", name.c_str());
    }
};

class fake_dialog final : public dialog_mode {
public:
    void activate(const str_shared& icons, bool flag, const locale& text1, const locale& text2,
                  bool flag2, bool flag3) override
    {
        rlog("= dialog activate %s %d [%s] [%s] %d %d", icons.c_str(), flag, text1.key.c_str(),
             text2.key.c_str(), flag2, flag3);
    }
    void deactivate() override { rlog("= dialog deactivate"); }
};

class fake_level final : public igame_level {
public:
    str_shared level_name{"l02_bridge"};
    uobject* entity = nullptr;
    fake_dialog dialog_part;

    const str_shared& name() const override { return level_name; }
    uobject* controlled_entity() const override { return entity; }
    dialog_mode& dialog() override { return dialog_part; }
};

class fake_menus final : public umainmenu::menu_manager {
public:
    // Null means that no page is shown, which lets "menu_mode 1" go through at once; a page set
    // here makes the command wait.
    umainmenu::ui_menu* page = nullptr;
    umainmenu::ui_menu* active_menu() override { return page; }
};

// An engine clock in milliseconds that the test moves by hand.
class fake_clock final : public timing_host {
public:
    u64 ticks = 0;
    u64 counter() override { return ticks; }
    // A thousand ticks a second make one tick one millisecond, so advance can add its argument to
    // ticks unconverted.
    u64 frequency() override { return 1000; }
};

class game_commands : public console_test::console_fixture {
protected:
    void SetUp() override
    {
        ugame_libinit();
        console_fixture::SetUp();

        clock.ticks = 5000;
        // The host goes in before initialize, so that the timing starts on the fake clock and not
        // on a real one.
        timing.set_host(&clock);
        timing.initialize();
        ugame_set_timing(&timing);
        level.entity = &player;
        g_level = &level;
        g_game = &game;
        g_mainmenu = &menus;
    }
    void TearDown() override
    {
        // Runs lines still deferred while the level, game and menus are in place; after the resets
        // below they would meet null globals or, left pending, could end up in the next test's
        // log.
        console()->execute_commit();
        g_level = nullptr;
        g_game = nullptr;
        g_mainmenu = support::default_mainmenu;
        ugame_set_timing(nullptr);
        // These settings are globals that outlive the fixture. display_and_controller_variables
        // changes them, and that same test expects the crosshair on and aim and hit marks off at
        // its start.
        ps_actor_flags = ps_actor::crosshair;
        p_input_hand = 0;
        p_swap_l1r1_l2r2 = 0;
    }

    // One engine frame of `ms` milliseconds, then the timer queue's turn.
    void advance(u32 ms)
    {
        // The order matters: update carries the new ticks into the engine time, and the queue is
        // then run against that time. Executing first would use the time of the previous frame.
        clock.ticks += ms;
        timing.update();
        timing.queue().execute(timing.engine_time());
    }

    fake_clock clock;
    engine_timing timing;
    fake_game game;
    fake_level level;
    cplayer player;
    fake_menus menus;
    umainmenu::ui_menu page;
};

// One script and the log it must leave. In the expected lines "^" marks the echoed command, "- " a
// printed status, "~ " a complaint and "= " a call that reached a double.
struct script_case {
    const char* title;
    lines script;
    lines expected;
};

void expect_scripts(const std::vector<script_case>& cases)
{
    for (const script_case& c : cases) {
        // Only the log is cleared between cases; variables keep what earlier cases set. That is
        // why "g_input_hand 2" is refused and the status still prints 1, set by the case before
        // it.
        g_logged.clear();
        // The line goes in as an argument, not as the format, so a percent sign in a script would
        // be kept as text.
        for (const std::string& line : c.script)
            console()->execute("%s", line.c_str());
        EXPECT_EQ(g_logged, c.expected) << c.title;
    }
}

// ---- registration ---------------------------------------------------------

TEST_F(game_commands, start_up_registers_the_game_commands_and_bindings)
{
    g_logged.clear();
    // SetUp has already called this once, so the second call also shows that repeating it logs
    // nothing beyond its own line.
    ugame_libinit();
    EXPECT_EQ(g_logged, (lines{"*** ugame_libinit"}));

    struct registered {
        const char* name;
        u8 flags;
    };
    const registered expected[] = {
        {"g_show_crosshair", 11}, {"g_toggle_aim", 11},    {"g_show_hitmarks", 11},
        {"g_input_hand", 11},     {"g_swap_l1r1_l2r2", 11}, {"menu_mode", 3},
        {"dialog_mode", 11},      {"save_player", 7},       {"save_only_player", 7},
        {"nextlevel", 7},         {"snd_dbg_volume", 3},    {"g_game_difficulty", 11},
        {"g_survival_mode", 11},  {"speed_mul", 3},         {"g_player_speed_scale", 3},
        {"auto_aim_time", 3},     {"auto_aim_speed", 3},    {"auto_aim_border", 11},
    };
    for (const registered& r : expected) {
        const uconsole::command* item = console()->command_find(r.name);
        ASSERT_NE(item, nullptr) << r.name;
        // Only the low five bits are compared, so higher bits may differ. Two commands show a
        // difference further down: auto_aim_border, 11 here, writes a configuration line, and
        // speed_mul, 3 here, writes none.
        EXPECT_EQ(item->flags() & 0x1F, r.flags) << r.name;
    }
    for (const char* name : {"bind", "unbind", "unbindall", "list_actions"})
        EXPECT_NE(console()->command_find(name), nullptr) << name;
    EXPECT_EQ(igame_hud::flags & 3u, 3u);

    const char* target = "deferred_menu_mode:exec";
    // Call targets are looked up by the CRC-32 of their name, terminator left out, so a renamed
    // target gets another key and is not found under the old one.
    const u32 code = compression::crc32(target, std::strlen(target));
    EXPECT_NE(serializable_calltarget_registry_instance().function(code), nullptr);

    // The player's saved call targets, each bound to its own method, which
    // a saved callback aimed at another kind of object never reaches.
    using function = serializable_callback::function_type;
    const std::pair<const char*, function> targets[] = {
        {"cplayer:activate_addon", &call_on_player<&cplayer::activate_addon>},
        {"cplayer:replace_gasmask", &call_on_player<&cplayer::replace_gasmask>},
        {"cplayer:new_nearest_item", &call_on_player<&cplayer::new_nearest_item>},
        {"cplayer:action_charger", &call_on_player<&cplayer::action_charger>},
        {"cplayer:popup_devices_delay", &call_on_player<&cplayer::popup_devices_delay>},
        {"cplayer:popup_weapons_delay", &call_on_player<&cplayer::popup_weapons_delay>},
        {"cplayer:show_fast_drop", &call_on_player<&cplayer::show_fast_drop>},
        {"cplayer:action_nightvision", &call_on_player<&cplayer::action_nightvision>},
        {"cplayer:action_gasmask", &call_on_player<&cplayer::action_gasmask>},
        {"cplayer:action_map", &call_on_player<&cplayer::action_map>},
        {"cplayer:show_throwing_wpn", &call_on_player<&cplayer::show_throwing_wpn>},
        {"cplayer:do_update_textures", &call_on_player<&cplayer::do_update_textures>},
        {"cplayer:vs_actor_movement_reset_cb",
         &call_on_player<&cplayer::vs_actor_movement_reset_cb>},
    };
    const callback_registry& registry = serializable_calltarget_registry_instance();
    for (const auto& [name, method] : targets) {
        // call_on_player is instantiated once for a method, so comparing function pointers proves
        // that the name leads to that very method and not merely to some entry.
        EXPECT_EQ(registry.function(compression::crc32(name, u32(std::strlen(name)))), method) << name;
        EXPECT_TRUE(registry.valid(method, serializable_callback::kind_object)) << name << " restores onto objects";
    }
    // A plain uobject is not a cplayer. Nothing is asserted after the calls: the check is that the
    // wrappers return without running a player's method on the wrong type.
    gtl::intrusive_ptr<uobject> prop(new uobject);
    for (const auto& [name, method] : targets)
        method(prop.get());
}

TEST_F(game_commands, registering_again_keeps_the_values)
{
    console()->execute("g_toggle_aim on");
    // The pointer is kept to compare identity: registering again must leave the same command
    // object in place, so that pointers held elsewhere stay valid and the value "on" survives.
    uconsole::command* before = console()->command_find("g_toggle_aim");
    cmd_register_commands();
    EXPECT_EQ(console()->command_find("g_toggle_aim"), before);
    EXPECT_STREQ(console()->get_token("g_toggle_aim"), "on");
}

// ---- variables ------------------------------------------------------------

TEST_F(game_commands, display_and_controller_variables)
{
    expect_scripts({
        {"the crosshair starts on",
         {"g_show_crosshair"},
         {"^g_show_crosshair", "- g_show_crosshair on"}},
        {"aim and hit marks start off",
         {"g_toggle_aim", "g_show_hitmarks"},
         {"^g_toggle_aim", "- g_toggle_aim off", "^g_show_hitmarks", "- g_show_hitmarks off"}},
        {"switches take on/off and 1/0, lower-cased",
         {"g_toggle_aim ON", "g_show_hitmarks 1", "g_show_crosshair 0"},
         {"^g_toggle_aim ON", "^g_show_hitmarks 1", "^g_show_crosshair 0"}},
        {"a switch refuses other words",
         {"g_show_hitmarks yes"},
         {"^g_show_hitmarks yes", "~ invalid syntax in call to 'g_show_hitmarks'",
          "~ valid arguments: 'on/off' or '1/0'"}},
        {"the hand takes its tokens' numbers",
         {"g_input_hand 1", "g_input_hand"},
         {"^g_input_hand 1", "^g_input_hand", "- g_input_hand 1"}},
        {"the hand refuses other numbers",
         {"g_input_hand 2", "g_input_hand"},
         {"^g_input_hand 2", "~ invalid syntax in call to 'g_input_hand'",
          "~ valid arguments: $move_xbox_rstick/$move_xbox_lstick", "^g_input_hand",
          "- g_input_hand 1"}},
        {"triggers and shoulders swap",
         {"g_swap_l1r1_l2r2 1", "g_swap_l1r1_l2r2"},
         {"^g_swap_l1r1_l2r2 1", "^g_swap_l1r1_l2r2", "- g_swap_l1r1_l2r2 1"}},
    });
    // Exactly these two bits: the cases turned aim and hit marks on and the crosshair off, and the
    // refused "yes" left hit marks as they were.
    EXPECT_EQ(ps_actor_flags, ps_actor::toggle_aim | ps_actor::hit_marks);
    EXPECT_EQ(p_input_hand, 1);
    EXPECT_EQ(p_swap_l1r1_l2r2, 1);
}

// A network core that records the network properties set on objects.
class property_core final : public net_core {
public:
    void net_prop(const gtl::weak_ptr<uobject>& object, u32 property, int value) override
    {
        rlog("= net_prop %s %u %d", object.get() ? "object" : "none", property, value);
    }
};

// What a command writes into the user configuration.
std::string saved_line(const char* name)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage());
    console()->command_find(name)->save(storage);
    // Built from pointer and size, so the stored bytes need no terminator. A command that is not
    // saved gives an empty string.
    return std::string(reinterpret_cast<const char*>(storage->begin()), size_t(storage->size()));
}

TEST_F(game_commands, the_difficulty_is_limited_kept_for_the_configuration_and_stored_with_the_player)
{
    property_core core_double;
    net_core* const before = unet;
    unet = &core_double;
    level.player_object = &player;
    // The limit is applied before the value is passed on: for 9 the property already carries 5.
    expect_scripts({
        {"0 to 5 as given; the level's player keeps it",
         {"g_game_difficulty 4", "g_game_difficulty"},
         {"^g_game_difficulty 4", "= net_prop object 300 4", "^g_game_difficulty", "- g_game_difficulty 4"}},
        {"9 is 5", {"g_game_difficulty 9"}, {"^g_game_difficulty 9", "= net_prop object 300 5"}},
        {"a text that is no number is 0", {"g_game_difficulty easy"},
         {"^g_game_difficulty easy", "= net_prop object 300 0"}},
    });
    EXPECT_EQ(net_core::net_difficulty(), 0);

    // While the profile is loading, the value 2 still becomes the difficulty, but no net_prop line
    // follows, so reading the profile does not write back to the player.
    level.loading_profile_data(true);
    expect_scripts({{"the profile's own line stores nothing with the player",
                     {"g_game_difficulty 2"},
                     {"^g_game_difficulty 2"}}});
    level.loading_profile_data(false);
    EXPECT_EQ(net_core::net_difficulty(), 2);
    EXPECT_EQ(saved_line("g_game_difficulty"), "g_game_difficulty 2\r\n");

    // Here 9 goes through unlimited, unlike the local game's 5, and no net_prop follows. From now
    // on two values exist side by side: the core holds 9, which the status prints, and the
    // configuration still saves 2.
    engine.network_mode = 1;
    expect_scripts({{"a network game hands the value to its core alone",
                     {"g_game_difficulty 9"},
                     {"^g_game_difficulty 9"}}});
    engine.network_mode = 0;
    EXPECT_EQ(net_core::net_difficulty(), 9) << "the core's own";
    EXPECT_EQ(saved_line("g_game_difficulty"), "g_game_difficulty 2\r\n") << "the stored value stays";
    EXPECT_STREQ(console()->get_token("g_game_difficulty"), "9") << "the status reads the core";

    u_vector<uconsole::enum_value> values;
    ASSERT_EQ(console()->command_find("g_game_difficulty")->enum_values(values), 6u);
    EXPECT_EQ(values[0].value, str_shared("0"));
    EXPECT_EQ(values[5].value, str_shared("5"));
    EXPECT_EQ(values[5].caption, str_shared("$game_difficulty_hard"));
    EXPECT_EQ(values[3].caption, str_shared("$game_difficulty_easy"));

    level.player_object = nullptr;
    unet = before;
    console()->execute("g_game_difficulty 1");
}

TEST_F(game_commands, survival_mode_switches_only_between_levels_on_its_first_character)
{
    expect_scripts({{"a running level refuses the switch",
                     {"g_survival_mode 1"},
                     {"^g_survival_mode 1", "!G Switch survival mode do not work properly in realtime!"}}});
    EXPECT_FALSE(net_core::net_survival_mode());

    g_level = nullptr;
    struct row {
        const char* line;
        bool on;
    };
    // Only a leading '0' turns the mode off: "0abc" and "01" are off, while "2" and "on" are on.
    // The results alternate, so a line that was ignored would show up as a wrong value.
    for (const row& r : {row{"g_survival_mode 2", true}, row{"g_survival_mode 0abc", false},
                         row{"g_survival_mode on", true}, row{"g_survival_mode 01", false}}) {
        console()->execute("%s", r.line);
        EXPECT_EQ(net_core::net_survival_mode(), r.on) << r.line;
    }
    console()->execute("g_survival_mode 1");
    EXPECT_STREQ(console()->get_token("g_survival_mode"), "1");
    EXPECT_EQ(saved_line("g_survival_mode"), "g_survival_mode 1\r\n");
    console()->execute("g_survival_mode 0");
    EXPECT_FALSE(net_core::net_survival_mode());
}

TEST_F(game_commands, the_player_variables_keep_their_ranges)
{
    EXPECT_FLOAT_EQ(p_player_speed_scale, 1.25f);
    EXPECT_FLOAT_EQ(p_auto_aim_time, 200.0f);
    console()->execute("g_player_speed_scale 3");
    // Out of range means refused here, not limited as with the difficulty: 3 leaves 1.25 in place.
    EXPECT_FLOAT_EQ(p_player_speed_scale, 1.25f) << "past 2 is refused";
    console()->execute("speed_mul 2.5");
    EXPECT_FLOAT_EQ(p_speed_mul, 2.5f);
    console()->execute("auto_aim_border 0.25");
    EXPECT_EQ(saved_line("auto_aim_border"), "auto_aim_border 0.25\r\n");
    EXPECT_EQ(saved_line("speed_mul"), "") << "not saved";
    // TearDown does not reset these two, so the test puts them back itself.
    p_speed_mul = 1.0f;
    p_auto_aim_border = 0.22f;
}

// ---- commands with a level ------------------------------------------------

TEST_F(game_commands, commands_reach_the_game_and_the_level)
{
    expect_scripts({
        {"menu mode on", {"menu_mode 1"}, {"^menu_mode 1", "= game menu_mode 1"}},
        {"a '1' anywhere counts first", {"menu_mode 10"}, {"^menu_mode 10", "= game menu_mode 1"}},
        {"menu mode off", {"menu_mode 0"}, {"^menu_mode 0", "= game menu_mode 0"}},
        {"neither digit does nothing",
         {"menu_mode 2", "menu_mode on"},
         {"^menu_mode 2", "^menu_mode on"}},
        {"no arguments print the empty status", {"menu_mode"}, {"^menu_mode", "- menu_mode "}},
        {"dialog on",
         {"dialog_mode 1"},
         {"^dialog_mode 1", "= dialog activate default_icons 0 [] [] 0 0"}},
        {"dialog off", {"dialog_mode 0"}, {"^dialog_mode 0", "= dialog deactivate"}},
        {"dialog with neither digit", {"dialog_mode x"}, {"^dialog_mode x"}},
        {"the player saves under the level's name",
         {"save_player"},
         {"^save_player", "= game save_player [l02_bridge]"}},
        {"or under a name given, lower-cased",
         {"save_player MySave"},
         {"^save_player MySave", "= game save_player [mysave]"}},
        {"only the player's carried state",
         {"save_only_player", "save_only_player next"},
         {"^save_only_player", "= game save_only_player [l02_bridge]", "^save_only_player next",
          "= game save_only_player [next]"}},
        {"next level without arguments", {"nextlevel"}, {"^nextlevel", "= game on_next_level []"}},
        {"next level passes its arguments",
         {"nextlevel L03_Tunnel 1"},
         {"^nextlevel L03_Tunnel 1", "= game on_next_level [l03_tunnel 1]"}},
    });
}

TEST_F(game_commands, dialog_mode_hides_the_console)
{
    console()->show();
    console()->execute("dialog_mode 1");
    EXPECT_FALSE(console()->visible());
    console()->show();
    console()->execute("dialog_mode 0");
    EXPECT_FALSE(console()->visible());
    console()->show();
    // The console is hidden only once a '1' or '0' is found, so 7 leaves it open; the hide below
    // then closes it for the following tests.
    console()->execute("dialog_mode 7");
    EXPECT_TRUE(console()->visible());
    console()->hide();
}

TEST_F(game_commands, saving_needs_a_controlled_player)
{
    // A uobject that is not a player and a null entity must end in the same message. The check
    // comes before the game is asked to save, as no "= game" line appears.
    uobject not_a_player;
    level.entity = &not_a_player;
    EXPECT_EQ(run({"save_player", "save_only_player x"}),
              (lines{"^save_player", "!G save player: cannot find player", "^save_only_player x",
                     "!G save player: cannot find player"}));
    level.entity = nullptr;
    EXPECT_EQ(run({"save_player"}), (lines{"^save_player", "!G save player: cannot find player"}));
}

TEST_F(game_commands, a_level_without_a_name_saves_under_the_empty_name)
{
    level.level_name = str_shared();
    EXPECT_EQ(run({"save_player"}), (lines{"^save_player", "= game save_player []"}));
}

// ---- missing services -----------------------------------------------------

TEST_F(game_commands, without_a_level_only_the_next_level_runs)
{
    // The four commands that work on the level stop after their echo without an error, while
    // nextlevel asks only for the game, which makes it usable when no level is running.
    g_level = nullptr;
    EXPECT_EQ(run({"menu_mode 1", "dialog_mode 1", "save_player", "save_only_player", "nextlevel"}),
              (lines{"^menu_mode 1", "^dialog_mode 1", "^save_player", "^save_only_player",
                     "^nextlevel", "= game on_next_level []"}));
}

TEST_F(game_commands, without_a_game_the_commands_say_so)
{
    // The level and player are still there, so the missing game is the only reason for these
    // messages. In the test before, a missing level gave no message at all.
    g_game = nullptr;
    EXPECT_EQ(run({"menu_mode 1", "menu_mode 0", "save_player", "nextlevel x"}),
              (lines{"^menu_mode 1", "~ menu_mode: game not available", "^menu_mode 0",
                     "~ menu_mode: game not available", "^save_player",
                     "~ save_player: game not available", "^nextlevel x",
                     "~ nextlevel: game not available"}));
}

// ---- deferred menu mode ---------------------------------------------------

TEST_F(game_commands, menu_mode_waits_for_the_main_menu_page_to_go)
{
    menus.page = &page;
    EXPECT_EQ(run({"menu_mode 1"}), (lines{"^menu_mode 1"}));
    EXPECT_EQ(timing.queue().size(), 1u);

    // The first look is due 100 ms later and runs once the engine time is
    // past it; the page is still shown, so the next look is due 1 ms later.
    g_logged.clear();
    // Counting from the command at T: at T+100 the first look is due but not yet past, so it runs
    // at T+101, finds the page and sets the next for T+102.
    advance(100);
    advance(1);
    menus.page = nullptr;
    // The page is gone, yet at T+102 the second look is only just due; it stays queued until
    // T+103.
    advance(1);
    console()->execute_commit();
    EXPECT_TRUE(g_logged.empty());
    EXPECT_EQ(timing.queue().size(), 1u);

    // Gone: "menu_mode 1" comes back as a deferred line.
    advance(1);
    EXPECT_EQ(timing.queue().size(), 0u);
    EXPECT_TRUE(g_logged.empty());
    // The timer does not call the game itself: it hands the line to the console, which echoes and
    // runs it here like a typed one. That second run finds no page and so goes straight to the
    // game.
    console()->execute_commit();
    EXPECT_EQ(g_logged, (lines{"^menu_mode 1", "= game menu_mode 1"}));
}

TEST_F(game_commands, menu_mode_first_looks_after_100_ms)
{
    menus.page = &page;
    run({"menu_mode 1"});
    // The page goes before any look has been made, which separates the first delay from the
    // repeats: 100 ms is still too early and 101 ms is enough.
    menus.page = nullptr;
    g_logged.clear();
    advance(100);
    console()->execute_commit();
    EXPECT_TRUE(g_logged.empty());
    advance(1);
    console()->execute_commit();
    EXPECT_EQ(g_logged, (lines{"^menu_mode 1", "= game menu_mode 1"}));
}

TEST_F(game_commands, menu_mode_off_does_not_wait)
{
    menus.page = &page;
    EXPECT_EQ(run({"menu_mode 0"}), (lines{"^menu_mode 0", "= game menu_mode 0"}));
    EXPECT_EQ(timing.queue().size(), 0u);
}

TEST_F(game_commands, waiting_needs_the_engine_timing)
{
    menus.page = &page;
    // With a page shown and no timer queue the command gives up with a message; it does not switch
    // at once over the page.
    ugame_set_timing(nullptr);
    EXPECT_EQ(run({"menu_mode 1"}),
              (lines{"^menu_mode 1", "~ menu_mode: timer queue not available"}));
}

// ---- the action table -----------------------------------------------------

TEST(game_actions_table, has_82_named_rows_then_a_null_name)
{
    EXPECT_STREQ(game_actions[0].name, "");
    EXPECT_EQ(game_actions[0].value, 91u);
    std::set<std::string> names;
    std::set<u32> ids;
    // Both sets drop duplicates, so their sizes match game_action_count only if no name and no id
    // occurs twice. The null check must come first, since a std::string cannot be made from a null
    // pointer.
    for (u32 i = 0; i < game_action_count; ++i) {
        ASSERT_NE(game_actions[i].name, nullptr) << i;
        names.insert(game_actions[i].name);
        ids.insert(game_actions[i].value);
        EXPECT_GT(game_actions[i].value, 0u) << game_actions[i].name;
    }
    EXPECT_EQ(names.size(), game_action_count);
    EXPECT_EQ(ids.size(), game_action_count);
    // The entry at index game_action_count is the end mark and is not counted; a loop that walks
    // the table until a null name, as in the next test, relies on it.
    EXPECT_EQ(game_actions[game_action_count].name, nullptr);
}

TEST(game_actions_table, names_the_ids_the_bindings_use)
{
    struct row {
        const char* name;
        u32 id;
    };
    const row rows[] = {
        {"left", 5},      {"forward", 1},   {"wpn_3_2", 65},     {"wpn_fire", 29},
        {"use", 35},      {"console", 39},  {"menu_back", 80},   {"show_pause_menu", 88},
        {"retranslate", 90},
    };
    for (const row& r : rows) {
        const u_token* found = nullptr;
        for (const u_token* t = game_actions; t->name; ++t)
            if (!std::strcmp(t->name, r.name))
                found = t;
        ASSERT_NE(found, nullptr) << r.name;
        EXPECT_EQ(found->value, r.id) << r.name;
    }
    // Positions are checked apart from ids: "left" has id 5 but sits at index 1.
    EXPECT_STREQ(game_actions[1].name, "left");
    EXPECT_STREQ(game_actions[game_action_count - 1].name, "retranslate");
}

} // namespace
