/*
 * Tests the profile state's own bookkeeping: queued flags and messages, achievements, properties,
 * the profile list and the language for a first start. The fixture gives every test a fresh state,
 * a running platform service, a temporary user folder and a small achievement table. Service
 * events take an indirect path: peek_message lets them arrive, they become queued messages, and a
 * later update or pop_message takes those out, so the order of these calls matters.
 */
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/u_core.h"
#include "platform/service/service.h"
#include "support/temp_folder.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/services/xbox_state.h"

namespace svc = platform_service;

namespace {

// The ids are deliberately unsorted, so a sorted unlocked set cannot come from table order. The
// null name ends the table.
const achievement_token g_table[] = {
    {"ACH_FIRST", 1},
    {"ACH_SECOND", 7},
    {"ACH_THIRD", 3},
    {nullptr, 0},
};

class xbox_state_test : public ::testing::Test {
protected:
    // The state is a member, so it already exists when the service starts here. The folder,
    // service and table are process-wide settings, and TearDown has to undo each of them.
    void SetUp() override
    {
        m_saved = core.user_data_folder();
        ASSERT_TRUE(core.set_user_data_folder(m_folder.path().c_str()));
        ASSERT_TRUE(svc::init());
        xbox_state::set_achievement_table(g_table);
    }
    void TearDown() override
    {
        // gtest destroys the fixture's members only after TearDown, so the state is still alive
        // for callbacks that run now.
        svc::run_callbacks();
        svc::shutdown();
        xbox_state::set_achievement_table(nullptr);
        // Switches back before m_folder is destroyed, so the core is not left pointing at the
        // temporary folder.
        core.set_user_data_folder(m_saved.c_str());
    }

    xbox_state state;
    std::string m_saved;
    support::temp_folder m_folder;
};

TEST_F(xbox_state_test, starts_with_the_first_profile_load_requested)
{
    EXPECT_EQ(xbox_state::instance, &state);
    EXPECT_TRUE(state.profile_load_requested());
    EXPECT_FALSE(state.started());
    EXPECT_TRUE(state.states().empty());
    EXPECT_EQ(state.new_game_difficulty, 255);
    EXPECT_EQ(state.any_online_user(), 255u);
    EXPECT_TRUE(state.active_user_online());
    EXPECT_FALSE(state.cloud_load());
}

TEST_F(xbox_state_test, the_network_library_is_ready_once_the_state_exists)
{
    // A host allocates its peers through the callbacks the state installed.
    ENetHost* host = enet_host_create(nullptr, 4, 2, 0, 0);
    ASSERT_NE(host, nullptr);
    enet_host_destroy(host);
}

// hold is one value for the whole queue, taken from the last push that really added a flag. The
// second push turns it off, and repeating the first flag with true changes nothing. The flags keep
// the order of arrival, 22 before 4, not numeric order.
TEST_F(xbox_state_test, a_queued_flag_is_not_queued_again_nor_changes_the_hold)
{
    state.push_state(xbox_state::xstate_ask_overwrite_progress, true);
    state.push_state(xbox_state::xstate_return_to_menu_corrupt_save, false);
    EXPECT_FALSE(state.hold());
    state.push_state(xbox_state::xstate_ask_overwrite_progress, true);
    EXPECT_FALSE(state.hold());
    ASSERT_EQ(state.states().size(), 2u);
    EXPECT_EQ(state.states()[0], 22u);
    EXPECT_EQ(state.states()[1], 4u);
    EXPECT_TRUE(state.remove_state(xbox_state::xstate_ask_overwrite_progress));
    EXPECT_FALSE(state.remove_state(xbox_state::xstate_ask_overwrite_progress));
    EXPECT_TRUE(state.find_state_flag(xbox_state::xstate_return_to_menu_corrupt_save));
}

// Only the front of the queue is examined. At 499 the first message, due at 500, hides the second,
// which has been due since 0; at exactly 500 the first counts as due, and both come out in order.
TEST_F(xbox_state_test, a_message_due_later_blocks_those_behind_it)
{
    state.push_message(xbox_state::xmsg_user_stats_received, 500);
    state.push_message(xbox_state::xmsg_profile_files_updated, 0);
    using pop = xbox_state::message_pop;
    xbox_state::xbox_message message{};
    EXPECT_EQ(state.pop_message(499, message), pop::not_due);
    ASSERT_EQ(state.pop_message(500, message), pop::taken);
    EXPECT_EQ(message.id, u32(xbox_state::xmsg_user_stats_received));
    ASSERT_EQ(state.pop_message(500, message), pop::taken);
    EXPECT_EQ(message.id, u32(xbox_state::xmsg_profile_files_updated));
    EXPECT_EQ(state.pop_message(1000, message), pop::empty);
}

// Marking 7, 7 and 1 leaves two ids in the sorted set but three names waiting to be sent, since a
// repeat is queued again. An id without a table row is not queued, and no_achievement never reads
// as unlocked.
TEST_F(xbox_state_test, achievements_mark_once_and_send_every_name)
{
    state.set_achievement(xbox_state::no_achievement);
    EXPECT_FALSE(state.check_achievement(xbox_state::no_achievement, 0));
    state.set_achievement(42);   // not in the table
    EXPECT_EQ(state.pending_achievement_count(), 0u);

    state.set_achievement(7);
    state.set_achievement(7);
    state.set_achievement(1);
    EXPECT_EQ(state.pending_achievement_count(), 3u);
    ASSERT_EQ(state.achievements().size(), 2u);
    EXPECT_EQ(state.achievements()[0], 1);
    EXPECT_EQ(state.achievements()[1], 7);
    EXPECT_TRUE(state.check_achievement(7, 3));
    EXPECT_FALSE(state.check_achievement(3));

    // The service's stats have to be requested before achievements can be sent to it and read
    // back.
    ASSERT_TRUE(svc::request_current_stats());
    state.send_achievements();
    EXPECT_EQ(state.pending_achievement_count(), 0u);
    bool achieved = false;
    EXPECT_TRUE(svc::get_achievement("ACH_SECOND", achieved));
    EXPECT_TRUE(achieved);
    EXPECT_TRUE(svc::get_achievement("ACH_THIRD", achieved));
    EXPECT_FALSE(achieved);
}

TEST_F(xbox_state_test, peek_message_leaves_a_service_that_is_down_alone)
{
    svc::shutdown();
    // Registration ids are handed out in sequence: probes on either side
    // show whether peek_message registered anything in between.
    const u32 before = svc::register_callback(svc::cb_dlc_installed, svc::callback());
    svc::unregister_callback(before);
    state.peek_message();
    const u32 after = svc::register_callback(svc::cb_dlc_installed, svc::callback());
    svc::unregister_callback(after);
    EXPECT_EQ(after, before + 1);
    // TearDown runs callbacks and shuts the service down, so it has to be running again by then.
    ASSERT_TRUE(svc::init());
}

// The first update cannot yet see the service's answer, so id 1 is still set. peek_message brings
// the answer in as a message, and the second update rebuilds the set from it: 3 is unlocked at the
// service and appears, 1 was known only locally and disappears.
TEST_F(xbox_state_test, stats_answer_rebuilds_the_unlocked_set_through_peek_message)
{
    ASSERT_TRUE(svc::request_current_stats());
    svc::set_achievement("ACH_THIRD");
    state.set_achievement(1);   // known here only; the service's answer wins
    state.activate();
    state.sync_achievements();
    state.update();
    EXPECT_TRUE(state.check_achievement(1));
    state.peek_message();
    state.update();
    EXPECT_FALSE(state.check_achievement(1));
    EXPECT_TRUE(state.check_achievement(3));
}

TEST_F(xbox_state_test, failed_query_keeps_the_unlocked_set)
{
    static const std::string long_name(80, 'L');
    // Static because the table stays installed until TearDown, after this function's locals are
    // gone. The second row makes the query fail although the first is valid, and the old set must
    // survive whole, including 7, which this table does not list.
    static const achievement_token broken[] = {{"ACH_FIRST", 1}, {long_name.c_str(), 9}, {nullptr, 0}};
    ASSERT_TRUE(svc::request_current_stats());
    state.set_achievement(7);
    xbox_state::set_achievement_table(broken);
    EXPECT_FALSE(state.receive_achievements());
    EXPECT_TRUE(state.check_achievement(7));
}

TEST_F(xbox_state_test, stats_for_another_game_are_ignored)
{
    // The receiver is given no state, yet its message lands in the fixture's queue. An event whose
    // game id differs from app_id() must queue nothing.
    steam_callbacks_receiver receiver;
    receiver.steam_user_stats_received(svc::callback_event{svc::cb_user_stats_received, 12345, true});
    xbox_state::xbox_message message{};
    EXPECT_EQ(state.pop_message(0, message), xbox_state::message_pop::empty);
    receiver.steam_user_stats_received(svc::callback_event{svc::cb_user_stats_received, svc::app_id(), true});
    ASSERT_EQ(state.pop_message(0, message), xbox_state::message_pop::taken);
    EXPECT_EQ(message.id, u32(xbox_state::xmsg_user_stats_received));
}

// A lookup that misses leaves the caller's 77 alone. Setting 9, 5 and 9 again keeps two entries
// ordered by id, with the later value -3 for 9; removing the absent id 4 has no effect.
TEST_F(xbox_state_test, properties)
{
    s32 value = 77;
    EXPECT_FALSE(state.get_property(5, value));
    EXPECT_EQ(value, 77);
    EXPECT_TRUE(state.set_property(9, 1));
    EXPECT_TRUE(state.set_property(5, 2));
    EXPECT_TRUE(state.set_property(9, -3));
    ASSERT_EQ(state.properties().size(), 2u);
    EXPECT_EQ(state.properties()[0].first, 5u);
    EXPECT_TRUE(state.get_property(9, value));
    EXPECT_EQ(value, -3);
    state.remove_property(4);
    state.remove_property(5);
    EXPECT_EQ(state.properties().size(), 1u);
}

std::string g_switched;
void record_switch(const char* language, bool) { g_switched = language; }

TEST_F(xbox_state_test, first_start_language)
{
    const struct {
        const char* service;
        const char* code;
    } table[] = {{"english", "us"}, {"dutch", "nl"},   {"french", "fr"}, {"german", "de"},
                 {"italian", "it"}, {"russian", "ru"}, {"polish", "pl"}, {"czech", "cs"},
                 {"spanish", "es"}, {"japanese", "jp"}, {"klingon", nullptr}};
    for (const auto& row : table) {
        const char* code = xbox_state::language_code(row.service);
        if (row.code) {
            ASSERT_NE(code, nullptr) << row.service;
            EXPECT_STREQ(code, row.code);
        } else {
            EXPECT_EQ(code, nullptr);
        }
    }

    // The hook is global and is put back on the last line. The checks in between are EXPECT, as a
    // failing ASSERT would return early and leave record_switch installed.
    const auto saved = localization::g_language_switch;
    localization::g_language_switch = &record_switch;
    g_switched.clear();
    svc::set_game_language("german");
    xbox_state::apply_default_settings(false);
    EXPECT_EQ(g_switched, "");
    xbox_state::apply_default_settings(true);
    EXPECT_EQ(g_switched, "de");
    g_switched.clear();
    svc::set_game_language("klingon");
    xbox_state::apply_default_settings(true);
    EXPECT_EQ(g_switched, "");
    svc::set_game_language("english");
    localization::g_language_switch = saved;
}

TEST_F(xbox_state_test, profile_files_are_swapped_in_and_announced)
{
    using profile_file = igame::profile_file;
    // The caller's vector ends up empty because the state takes over its contents. The
    // announcement is already due at time 0, so it can be taken straight away.
    u_vector<profile_file> files;
    EXPECT_TRUE(files.push_back(profile_file{str_shared("user.cfg"), str_shared(), 1, 0, profile_file::kind_user_config}));
    state.update_profile_files(files);
    EXPECT_TRUE(files.empty());
    ASSERT_EQ(state.profile_files().size(), 1u);
    EXPECT_STREQ(state.profile_files()[0].name.c_str(), "user.cfg");
    xbox_state::xbox_message message{};
    ASSERT_EQ(state.pop_message(0, message), xbox_state::message_pop::taken);
    EXPECT_EQ(message.id, u32(xbox_state::xmsg_profile_files_updated));
}

}  // namespace
