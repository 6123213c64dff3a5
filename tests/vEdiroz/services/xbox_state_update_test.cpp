// The profile state's frame step: state flags and save-problem bits turned
// into message boxes, failed loads sent back to the menu level, the
// profile load at the menu level, the game's queued saves, the gamepad mode
// and the first-start settings. The stand-ins log what was reached.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/archive/u_archive.h"
#include "core/u_core.h"
#include "support/default_services.h"
#include "support/temp_folder.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/stand_ins.h"

namespace {

using stand_ins::lines;
using stand_ins::reached;
using profile_file = igame::profile_file;

class xbox_state_update : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.choose_edition();
        // The state recognises the menu level by this name, so it has to come from the core;
        // play_level stands for a level with another name.
        menu_level.level_name = core.menu_level();
        m_saved_folder = core.user_data_folder();
        ASSERT_TRUE(core.set_user_data_folder(m_folder.path().c_str()));
        // Runs commands left over from earlier code before the log is cleared, so their lines are
        // not taken for this test's.
        console()->execute_commit();
        stand_ins::g_logged.clear();
        engine.set_state(cengine::state_running);
        g_game = &game;
        g_level = &menu_level;
        g_mainmenu = &menus;
    }
    void TearDown() override
    {
        console()->execute_commit();
        g_game = nullptr;
        g_level = nullptr;
        g_mainmenu = support::default_mainmenu;
        g_input = nullptr;
        engine.set_state(cengine::state_running);
        core.set_user_data_folder(m_saved_folder.c_str());
    }

    // process_state until it reports idle (at most `limit` times); the
    // "= " lines of those calls.
    lines until_idle(u32 limit = 10)
    {
        stand_ins::g_logged.clear();
        // True from process_state means it is not idle. The limit keeps a state that stays busy
        // from looping forever. A box that shows up ends the loop as well, because the next call
        // reports idle; that idle call may still queue work for a later frame.
        for (u32 i = 0; i < limit && state.process_state(); ++i) {
        }
        return reached();
    }

    xbox_state state;
    stand_ins::game game;
    stand_ins::level menu_level{""};
    stand_ins::level play_level{"l01_docks"};
    stand_ins::menus menus;
    support::temp_folder m_folder;
    std::string m_saved_folder;
    support::log_capture m_log;
};

TEST_F(xbox_state_update, a_message_box_showing_holds_flags_and_problem_bits)
{
    state.push_state(xbox_state::xstate_ask_overwrite_progress, false);
    game.menu_flags = igame::problem_user_config;
    menus.showing = true;
    EXPECT_FALSE(state.process_state());
    EXPECT_TRUE(reached().empty());
    EXPECT_TRUE(state.find_state_flag(xbox_state::xstate_ask_overwrite_progress));
    EXPECT_EQ(game.menu_flags, igame::problem_user_config);

    menus.showing = false;
    // With a flag and a problem bit both waiting, the flag goes first. One call opens one box, and
    // the problem bit waits until that box is closed.
    EXPECT_TRUE(state.process_state());
    EXPECT_EQ(reached(), lines({"= menu message $overwrite_progress_message 3"}));
}

// Reports come in a fixed order, preferences, autosave, levels, whatever else is pending, and each
// clears its own bits, so menu_flags ends at 0. Only then does a single question cover all of
// them.
TEST_F(xbox_state_update, three_problem_bits_give_three_reports_then_one_question)
{
    g_level = &play_level;
    game.menu_flags = igame::problem_user_config | igame::problem_auto_save | 0x03;
    game.save_defaults = false;
    // Each report once the previous box has closed.
    EXPECT_EQ(until_idle(), lines({"= menu message $cannot_load_user_preferences 1"}));
    EXPECT_TRUE(until_idle().empty()) << "the box is still showing";
    menus.close(true);
    EXPECT_EQ(until_idle(), lines({"= menu message $corrupt_save 1", "= game notify_autosave_info 0"}));
    menus.close(true);
    EXPECT_EQ(until_idle(), lines({"= menu message $some_levels_are_not_available 1"}));
    menus.close(true);
    EXPECT_EQ(game.menu_flags, 0);
    // The idle frame after the reports queues the question; the next asks.
    EXPECT_TRUE(until_idle().empty());
    EXPECT_EQ(until_idle(), lines({"= menu message $overwrite_corrupt_message 3"}));
    // The box writes the user's choice straight into the state, so close(true) below is what the
    // next frame reads as a yes.
    ASSERT_EQ(menus.answer, &state.message_box_answer);

    u_vector<profile_file> files;
    EXPECT_TRUE(files.push_back({str_shared("good"), {}, 1, 1, profile_file::kind_level_save}));
    // The third value is the check result: 0 marks bad as unreadable, so a yes deletes it and
    // keeps good. The game is then notified with the one file that remains.
    EXPECT_TRUE(files.push_back({str_shared("bad"), {}, 0, 1, profile_file::kind_level_save}));
    state.update_profile_files(files);
    menus.close(true);
    EXPECT_EQ(until_idle(), lines({"= game delete_save bad", "= game on_profile_loaded 1"}));
    EXPECT_TRUE(state.states().empty());
    EXPECT_TRUE(until_idle().empty()) << "one question only";
}

TEST_F(xbox_state_update, a_no_to_the_progress_question_keeps_the_saves)
{
    g_level = &play_level;
    struct row {
        bool answer;
        lines expected;
    };
    // A no ends the matter after the question. A yes empties the profile list, announced as 0
    // files, and then saves the current level's checkpoint with an empty save name.
    const row table[] = {
        {false, {"= menu message $overwrite_progress_message 3"}},
        {true,
         {"= menu message $overwrite_progress_message 3", "= game on_profile_loaded 0",
          "= game save_last_cp l01_docks []"}},
    };
    for (const row& each : table) {
        state.push_state(xbox_state::xstate_ask_overwrite_progress, false);
        // until_idle clears the log when it starts, so the lines before the answer have to be
        // collected before it runs again.
        lines seen = until_idle();
        menus.close(each.answer);
        for (const std::string& line : until_idle())
            seen.push_back(line);
        EXPECT_EQ(seen, each.expected) << each.answer;
    }
}

TEST_F(xbox_state_update, a_held_flag_waits)
{
    state.push_state(xbox_state::xstate_ask_overwrite_corrupt, true);
    EXPECT_TRUE(until_idle().empty());
    EXPECT_TRUE(state.find_state_flag(xbox_state::xstate_ask_overwrite_corrupt));
}

// The failure passes through two flags: the first leaves the level, and the second carries the
// report until the menu level is running. Only a waiting engine also needs its map loader ended
// first.
TEST_F(xbox_state_update, a_failed_load_returns_to_the_menu_level_and_reports_there)
{
    struct row {
        s32 engine_state;
        lines expected;
    };
    const row table[] = {
        {cengine::state_running, {}},
        {cengine::state_waiting, {"= game maploader_end"}},
    };
    for (const row& each : table) {
        // The box from the previous row would otherwise still be showing and hold back this row's
        // flags.
        menus.close(false);
        g_level = &play_level;
        engine.set_state(each.engine_state);
        state.on_save_failed();
        stand_ins::g_logged.clear();
        EXPECT_TRUE(state.process_state());
        EXPECT_EQ(reached(), each.expected) << each.engine_state;
        EXPECT_FALSE(state.find_state_flag(xbox_state::xstate_return_to_menu_corrupt_save));
        EXPECT_TRUE(state.find_state_flag(xbox_state::xstate_show_corrupt_save_message));

        stand_ins::g_logged.clear();
        // The level change is only queued by process_state, so its line appears once the console
        // runs its commands.
        console()->execute_commit();
        EXPECT_TRUE(stand_ins::logged("^change_map " + std::string(core.menu_level().c_str())));

        // Nothing really loads here; the test plays the arrival at the menu level by switching the
        // engine state and the level itself.
        engine.set_state(cengine::state_running);
        g_level = &menu_level;
        EXPECT_EQ(until_idle(), lines({"= menu message $return_to_main_menu_corrupted_save_message 1"}));
    }
}

// The call returns true although it handles nothing, so a frame without a running level does not
// count as idle. A failed load is the exception, since it must be able to leave that condition.
TEST_F(xbox_state_update, nothing_but_a_failed_load_is_handled_while_no_level_runs)
{
    engine.set_state(cengine::state_loading);
    state.push_state(xbox_state::xstate_ask_overwrite_corrupt, false);
    EXPECT_TRUE(state.process_state());
    EXPECT_TRUE(reached().empty());
}

TEST_F(xbox_state_update, a_message_due_later_blocks_the_frame_step)
{
    state.activate();
    // Due times are compared with the engine's clock, so this one is set relative to it. While it
    // heads the queue, update stops before the first start and the profile load, and the overdue
    // message behind it waits too.
    state.push_message(xbox_state::xmsg_user_stats_received, engine.timing().engine_time() + 1000);
    state.push_message(xbox_state::xmsg_profile_files_updated, 0);
    state.update();
    EXPECT_TRUE(reached().empty());
    EXPECT_FALSE(state.started());
    EXPECT_TRUE(state.profile_load_requested());
}

// Away from the menu level the request is not lost: update still marks the state as started and
// leaves the load to be retried, which succeeds as soon as the menu level is current.
TEST_F(xbox_state_update, the_first_profile_load_waits_for_the_menu_level)
{
    g_level = &play_level;
    state.activate();
    state.update();
    EXPECT_TRUE(state.started());
    EXPECT_TRUE(reached().empty()) << "no profile load outside the menu level";
    EXPECT_TRUE(state.profile_load_retry());

    g_level = &menu_level;
    stand_ins::g_logged.clear();
    state.update();
    EXPECT_EQ(reached(), lines({"= game start_profile_load"}));
    // The listing ran at once (no streaming server); its list arrives with
    // the next frame.
    stand_ins::g_logged.clear();
    state.update();
    EXPECT_EQ(reached(), lines({"= game on_profile_loaded 2"}));
}

TEST_F(xbox_state_update, a_profile_load_that_cannot_start_is_retried_at_the_menu_level)
{
    // Overrides four methods and leaves start_profile_load to the base class, which does not start
    // a load. Even at the menu level the state must then keep its retry flag until a game accepts.
    class refusing_game final : public igame {
    public:
        void menu_mode(bool) override {}
        void on_next_level(const char*) override {}
        void save_player(const str_shared&) override {}
        void save_only_player(const str_shared&) override {}
    } refusing;
    g_game = &refusing;
    state.activate();
    state.update();
    EXPECT_TRUE(state.profile_load_retry());
    g_game = &game;
    state.update();
    EXPECT_EQ(reached(), lines({"= game start_profile_load"}));
    EXPECT_FALSE(state.profile_load_retry());
}

// update announces the list, and the game answers by calling save_default_settings on the same
// state, which adds to that very list. The state must not hold a lock on the list during the call.
// One file goes in, the configuration is missing from it, so it is written and listed as the
// second.
TEST_F(xbox_state_update, the_configuration_saved_from_on_profile_loaded_does_not_deadlock)
{
    game.save_defaults = true;
    g_level = &play_level;  // no profile load replaces the list
    u_vector<profile_file> files;
    EXPECT_TRUE(files.push_back({str_shared("good_save"), str_shared("l01"), 1, 1, profile_file::kind_level_save}));
    state.update_profile_files(files);
    state.activate();
    state.update();
    ASSERT_EQ(state.profile_files().size(), 2u);
    EXPECT_STREQ(state.profile_files()[1].name.c_str(), console()->config_name());
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() + console()->config_name()));
}

TEST_F(xbox_state_update, default_settings_only_without_a_readable_configuration)
{
    const str_shared config(console()->config_name());
    struct row {
        const char* label;
        s32 listed_check;  // -1: not listed
        bool saved;
    };
    // The value -2 passes a null list and -1 a list without the configuration; 0 and 1 are its
    // check result. Only the last row has a readable configuration, which must not be overwritten.
    const row table[] = {{"no list", -2, true}, {"not listed", -1, true}, {"failed its check", 0, true},
                         {"readable", 1, false}};
    for (const row& each : table) {
        // Removes what an earlier row wrote, so the existence check speaks for this row alone.
        // Removing a file that is not there is no error.
        std::filesystem::remove(m_folder.path() + config.c_str());
        u_vector<profile_file> files;
        if (each.listed_check >= 0) {
            EXPECT_TRUE(files.push_back({config, {}, each.listed_check, 0, profile_file::kind_user_config}));
        }
        state.save_default_settings(each.listed_check == -2 ? nullptr : &files);
        EXPECT_EQ(std::filesystem::exists(m_folder.path() + config.c_str()), each.saved) << each.label;
    }
}

TEST_F(xbox_state_update, a_queued_save_is_written_only_while_a_level_runs)
{
    state.activate();
    state.update();  // the first idle frame
    struct row {
        s32 engine_state;
        s32 load_state;
        bool written;
    };
    // Both conditions are needed: a running engine and a level in load state 5. The only row that
    // writes comes last, so the file checked at the end stems from it.
    const row table[] = {{cengine::state_loading, 5, false}, {cengine::state_running, 4, false},
                         {cengine::state_running, 5, true}};
    for (const row& each : table) {
        // The state takes ownership when it pops the item. In the rows where it must not, the item
        // is still here and the test deletes it; after a pop the pointer is null and the delete
        // does nothing.
        game.pending = new save_content_wi(str_shared("queued_save"), str_shared("lvl"), {}, L"x",
                                           save_content_wi::mode_checkpoint_full);
        engine.set_state(each.engine_state);
        menu_level.state = each.load_state;
        state.update();
        EXPECT_EQ(game.pending == nullptr, each.written) << each.engine_state << " " << each.load_state;
        delete game.pending;
        game.pending = nullptr;
    }
    EXPECT_TRUE(std::filesystem::exists(m_folder / "queued_save"));
}

TEST_F(xbox_state_update, gamepad_mode_changes)
{
    stand_ins::input pad;
    g_input = &pad;
    g_level = &play_level;
    pad.pad(true, true);
    state.update_gamepad_mode();
    EXPECT_TRUE(state.gamepad_mode());
    EXPECT_EQ(reached(), lines({"= game notify_gamepad_mode 1"}));

    // The pad went away during play: the main menu opens.
    stand_ins::g_logged.clear();
    pad.pad(false, false);
    state.update_gamepad_mode();
    // The notification is made directly, but the menu opens through a queued console command, so
    // it appears only after this.
    console()->execute_commit();
    EXPECT_EQ(reached(), lines({"= game notify_gamepad_mode 0", "= menu show default"}));

    // Not again at the menu level.
    pad.pad(true, true);
    // Turns the mode on again while still in the play level, because the step below needs a change
    // from on to off to react to.
    state.update_gamepad_mode();
    g_level = &menu_level;
    stand_ins::g_logged.clear();
    pad.pad(false, false);
    state.update_gamepad_mode();
    console()->execute_commit();
    EXPECT_EQ(reached(), lines({"= game notify_gamepad_mode 0"}));

    // Unchanged, or no running level: the game is not told.
    stand_ins::g_logged.clear();
    state.update_gamepad_mode();
    // With load state 0 the state still records the new mode but does not tell the game, hence an
    // empty log together with gamepad_mode() being true.
    menu_level.state = 0;
    pad.pad(true, true);
    state.update_gamepad_mode();
    EXPECT_TRUE(reached().empty());
    EXPECT_TRUE(state.gamepad_mode());
}

TEST_F(xbox_state_update, rich_presence_round_trip)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    state.rich_presence_location = -7;
    state.rich_presence_action = 42;
    {
        // The inner scope destroys the writing archive before the storage is read, so nothing can
        // still be pending in it.
        u_archive_ptr out = create_u_archive_stream(storage, 0x34);
        ASSERT_TRUE(out);
        state.save_active(*out);
    }
    // Zeroed so that the values below can only come from the archive. -7 also shows that the sign
    // survives.
    state.rich_presence_location = 0;
    state.rich_presence_action = 0;
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(storage->begin(), s32(storage->size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    ASSERT_TRUE(in);
    state.load_active(*in, 0);
    EXPECT_EQ(state.rich_presence_location, -7);
    EXPECT_EQ(state.rich_presence_action, 42);
}

// Uses no fixture, because a fixture's member state would already occupy instance. The first check
// also requires that the states of earlier tests cleared instance when they were destroyed.
TEST(xbox_state_lifetime, init_and_destroy)
{
    ASSERT_EQ(xbox_state::instance, nullptr);
    xbox_state::init();
    ASSERT_NE(xbox_state::instance, nullptr);
    EXPECT_TRUE(xbox_state::instance->profile_load_requested());
    xbox_state::destroy();
    EXPECT_EQ(xbox_state::instance, nullptr);
}

} // namespace
