// The configuration as a storage access of the profile state: read under
// io_lock between "*SL" lines, saved through a save item that the game
// queues ("config_save") or that writes at once ("config_save_exit"), under
// the game's name for the file.

#include <algorithm>
#include <string>
#include <thread>

#include "config_fixture.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

using config_test::contains;
using config_test::read_file;
using config_test::write_file;

// Tells, from another thread, whether io_lock is held while its line runs.
class probe_io_lock final : public uconsole::command {
public:
    probe_io_lock() : command("probe_io_lock", flag_enabled | flag_empty_arguments) {}

    void execute(const char*) override
    {
        bool taken = false;
        std::thread other([&] {
            taken = xbox_state::instance->io_lock.trylock();
            if (taken)
                xbox_state::instance->io_lock.unlock();
        });
        other.join();
        ran = true;
        held = !taken;
    }

    bool ran = false;
    bool held = false;
};

// A game that names the configuration file its own way and keeps the save
// items it is handed.
class profile_game final : public igame {
public:
    ~profile_game() override { delete pending; }

    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}

    str_shared user_app_data(const char*, const char* name) override
    {
        return str_shared(("profile_" + std::string(name)).c_str());
    }
    void push_pending_wi(save_content_wi* item, int replace) override
    {
        rlog("= game push_pending_wi %d", replace);
        delete pending;
        pending = item;
    }

    save_content_wi* pending = nullptr;
};

class config_profile : public config_test::user_folder_fixture {
protected:
    void SetUp() override
    {
        cmd_register();
        user_folder_fixture::SetUp();
        g_game = &game;
    }
    void TearDown() override
    {
        g_game = nullptr;
        user_folder_fixture::TearDown();
    }

    bool recorded(const char* name)
    {
        for (const igame::profile_file& file : state.profile_files())
            if (std::string(file.name.c_str()) == name)
                return true;
        return false;
    }

    xbox_state state;
    profile_game game;
};

// The file is read under io_lock, and its lines run once the lock is let
// go: a line takes the console's lock, which "config_load" already holds
// when it takes io_lock, and the opposite order could deadlock with a
// thread that takes them the other way round.
TEST_F(config_profile, loading_is_a_read_access_whose_lines_run_after_io_lock)
{
    probe_io_lock probe;
    write_file(path("probe.cfg"), "probe_io_lock\r\n");
    const config_test::lines logged = run({"config_load probe"});
    ASSERT_TRUE(probe.ran);
    EXPECT_FALSE(probe.held) << "the lines run after io_lock is released";
    const auto at = [&](const char* line) { return std::find(logged.begin(), logged.end(), line) - logged.begin(); };
    const auto opened = at("*SL: content_open: probe.cfg [read]");
    ASSERT_LT(size_t(opened), logged.size());
    EXPECT_LT(opened, at("^probe_io_lock")) << "the access opens before the lines run";
    EXPECT_TRUE(state.io_lock.trylock()) << "and it is released afterwards";
    state.io_lock.unlock();
}

TEST_F(config_profile, a_missing_file_is_still_reported)
{
    const config_test::lines logged = run({"config_load nothing_here"});
    EXPECT_TRUE(contains(logged, "*SL: content_open: nothing_here.cfg [read]"));
    EXPECT_TRUE(contains(logged, "~ Cannot open config file."));
}

TEST_F(config_profile, config_save_hands_a_save_item_to_the_game)
{
    run({"stats on", "config_save settings.cfg"});
    ASSERT_NE(game.pending, nullptr);
    EXPECT_TRUE(contains(config_test::g_logged, "= game push_pending_wi 1"));
    EXPECT_EQ(read_file(path("profile_settings.cfg")), "") << "not written before the game runs the item";

    save_content_wi* item = game.pending;
    game.pending = nullptr;
    item->save(false);
    EXPECT_NE(read_file(path("profile_settings.cfg")).find("stats on\r\n"), std::string::npos);
    EXPECT_EQ(read_file(path("settings.cfg")), "") << "the game's name for the file is used";
    EXPECT_TRUE(recorded("profile_settings.cfg"));
}

TEST_F(config_profile, config_save_exit_writes_at_once)
{
    run({"stats on", "config_save_exit settings.cfg"});
    EXPECT_EQ(game.pending, nullptr);
    EXPECT_NE(read_file(path("profile_settings.cfg")).find("stats on\r\n"), std::string::npos);
    EXPECT_TRUE(recorded("profile_settings.cfg"));
    EXPECT_TRUE(contains(config_test::g_logged, "*SL: content_open: profile_settings.cfg [write]"));
}

TEST_F(config_profile, without_a_game_config_save_writes_at_once)
{
    g_game = nullptr;
    run({"stats on", "config_save settings.cfg"});
    EXPECT_NE(read_file(path("settings.cfg")).find("stats on\r\n"), std::string::npos);
    EXPECT_TRUE(recorded("settings.cfg"));
}

TEST_F(config_profile, a_persons_name_that_climbs_is_not_saved_outside_the_user_folder)
{
    g_game = nullptr;   // the name reaches the file layer as it is
    const std::string outside = path("../vediroz_climbing.cfg");
    console()->set_config_name("../vediroz_climbing.cfg");
    const bool saved = uconsole::config_save(nullptr, uconsole::config_origin::person);
    console()->set_config_name("user.cfg");
    EXPECT_FALSE(saved);
    EXPECT_EQ(read_file(outside), "");
    std::remove(outside.c_str());
}

} // namespace
