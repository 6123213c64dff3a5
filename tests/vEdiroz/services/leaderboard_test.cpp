/*
 * Drives the leaderboard against the platform service, with a worker behind each started board and
 * the service's answers delivered on the test's own thread. The fixture gives the service a
 * temporary data folder and replaces the board's clock with one that stands still, so the limit on
 * uploads does not depend on how long a test takes. Tests of a running board follow one path:
 * start, pump until the board has a handle, send scores or queries, pump until the effect shows,
 * stop. Pop-ups, row formatting and score ordering are checked without the service.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/strings/name_tables.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "platform/service/service.h"
#include "support/temp_folder.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/leaderboard.h"

namespace svc = platform_service;

namespace {

// No test moves this clock on. After a first upload the minute therefore never runs out, and a
// later score can reach the service only when it is committed explicitly.
u32 g_now_ms = 100000;
u32 fake_clock() { return g_now_ms; }

// Keeps one list of row texts for each answer, so a test can tell an empty answer from none at
// all. The object must outlive the request, since the callback holds its address.
struct rows_recorder {
    std::vector<std::vector<std::string>> answers;
    void on_rows(const u_vector<locale>& rows, const locale& caption)
    {
        EXPECT_STREQ(caption.key.c_str(), "");
        std::vector<std::string> texts;
        for (const locale& row : rows)
            texts.push_back(row.key.c_str());
        answers.push_back(texts);
    }
    cleaderboard::board_callback callback() { return cleaderboard::board_callback::bind<&rows_recorder::on_rows>(this); }
};

// Runs the service's answers on this (the main) thread until `done` holds.
template <class Done>
bool pump(Done done)
{
    // The number of rounds is bounded so that a condition that never comes true fails the test and
    // does not hang it. The yield gives the worker a chance to run between rounds.
    for (int i = 0; i < 20000; ++i) {
        svc::run_callbacks();
        if (done())
            return true;
        threading::yield(1);
    }
    return false;
}

class leaderboard_test : public ::testing::Test {
protected:
    // The data folder is switched before the service starts, so that the service does not begin
    // with the user's own.
    void SetUp() override
    {
        m_saved = core.user_data_folder();
        ASSERT_TRUE(core.set_user_data_folder(m_folder.path().c_str()));
        ASSERT_TRUE(svc::init());
        g_now_ms = 100000;
        cleaderboard::set_process_clock(&fake_clock);
    }
    void TearDown() override
    {
        // Delivers answers that are still waiting while the service is up. The folder is put back
        // only after the shutdown.
        svc::run_callbacks();
        svc::shutdown();
        cleaderboard::set_process_clock(nullptr);
        core.set_user_data_folder(m_saved.c_str());
    }

    // The board's own row as the service keeps it.
    static s32 stored_score(svc::leaderboard_handle board)
    {
        // A score of -1 means that no answer came or that it did not hold exactly one row, so a
        // caller that pumps simply asks again.
        struct answer {
            s32 score = -1;
            bool done = false;
            void on(const svc::download_result& r, bool)
            {
                score = r.count == 1 ? r.entries[0].score : -1;
                done = true;
            }
        } a;
        // The callback holds the address of a local, so the answer has to come during the
        // run_callbacks below. The range 0 to 0 around the user asks for the user's own row alone.
        svc::download_entries(board, svc::download_around_user, 0, 0,
                              svc::download_callback::bind<&answer::on>(&a));
        svc::run_callbacks();
        return a.score;
    }

    std::string m_saved;
    support::temp_folder m_folder;
};

TEST_F(leaderboard_test, disabled_board_ignores_scores_and_answers_at_once)
{
    cleaderboard_steam board;
    board.score(10);
    board.add_score(5);
    EXPECT_EQ(board.current_score(), 0u);
    EXPECT_EQ(board.queued(), 0u);
    rows_recorder rows;
    board.get_board_info(0, 7, rows.callback());
    // There is no pump before this check: a board that was never started answers inside the call,
    // with no rows.
    ASSERT_EQ(rows.answers.size(), 1u);
    EXPECT_TRUE(rows.answers[0].empty());
}

TEST_F(leaderboard_test, worker_starts_finds_the_board_and_stops)
{
    cleaderboard_steam board;
    ASSERT_TRUE(board.start(0));
    EXPECT_EQ(cleaderboard::running(), &board);
    // start returns before the worker has found the board, so both conditions have to be waited
    // for.
    ASSERT_TRUE(pump([&] { return board.enabled() && board.handle() != 0; }));
    board.stop();
    EXPECT_FALSE(board.enabled());
    EXPECT_EQ(cleaderboard::running(), nullptr);
    // Stopping a stopped board is allowed.
    board.stop();
}

TEST_F(leaderboard_test, stop_during_the_start_delay_ends_the_worker)
{
    cleaderboard_steam board;
    // If stop waited for the delay to run out, the test would last at least that long.
    ASSERT_TRUE(board.start(60000));
    board.stop();
    EXPECT_FALSE(board.enabled());
}

TEST_F(leaderboard_test, uploads_keep_the_best_at_most_once_a_minute)
{
    cleaderboard_steam board;
    ASSERT_TRUE(board.start(0));
    ASSERT_TRUE(pump([&] { return board.enabled() && board.handle() != 0; }));
    board.signin(false);

    board.score(100);
    EXPECT_EQ(board.best_score(), 100u);
    ASSERT_TRUE(pump([&] { return stored_score(board.handle()) == 100; }));

    board.score(50);   // not above the best: nothing queued
    EXPECT_EQ(board.current_score(), 50u);
    EXPECT_EQ(board.queued(), 0u);

    board.add_score(100);   // 150 beats the best, but within the minute
    // The 100 just added is counted apart from the total, which went from 50 to 150.
    EXPECT_EQ(board.local_score(), 100u);
    EXPECT_EQ(board.best_score(), 150u);
    rows_recorder rows;
    board.get_board_info(0, 7, rows.callback());   // after the upload command
    // Commands are handled in order, so once this answer is in, the upload command has been dealt
    // with. The stored 100 below then shows that the 150 was held back.
    ASSERT_TRUE(pump([&] { return !rows.answers.empty(); }));
    EXPECT_EQ(stored_score(board.handle()), 100);
    ASSERT_EQ(rows.answers[0].size(), 1u);
    EXPECT_EQ(rows.answers[0][0].substr(0, 2), "*1");
    EXPECT_NE(rows.answers[0][0].find("|150|"), std::string::npos);   // the local best shows

    board.reset_score();   // commits the pending score at once
    ASSERT_TRUE(pump([&] { return stored_score(board.handle()) == 150; }));
    board.stop();
}

TEST_F(leaderboard_test, suspended_commands_wait)
{
    cleaderboard_steam board;
    ASSERT_TRUE(board.start(0));
    ASSERT_TRUE(pump([&] { return board.enabled() && board.handle() != 0; }));
    board.reset_score();
    // True suspends the queued commands until signin(false), so the reset that follows stays in
    // the queue.
    board.signin(true);
    board.reset_score();
    board.score(10);   // ignored while suspended
    EXPECT_EQ(board.best_score(), 0u);
    board.signin(false);
    ASSERT_TRUE(pump([&] { return board.queued() == 0; }));
    board.stop();
}

TEST(leaderboard_popup, signin_and_clear_popup_hide_the_not_signed_in_popup)
{
    // Hiding changes the pop-up's duration, so a duration that still has this value means it was
    // left alone.
    constexpr u32 all_ones = 0xFFFFFFFF;   // a pop-up without an end of its own
    const str_shared& key = engine_strings()->leaderboard_not_signed_in;
    cleaderboard_steam board;
    engine.show_popup(locale{key}, false, all_ones);
    board.signin(false);
    EXPECT_NE(engine.popup().duration, all_ones) << "signin hides the pop-up";
    engine.show_popup(locale{key}, false, all_ones);
    board.clear_popup();
    EXPECT_NE(engine.popup().duration, all_ones) << "clear_popup hides the pop-up";
    engine.show_popup(locale{str_shared("$hint")}, false, all_ones);
    board.clear_popup();
    EXPECT_EQ(engine.popup().duration, all_ones) << "another pop-up stays";
}

// The rows are sorted by score and then numbered anew from 3, the lowest rank passed in. "me"
// comes in with rank 4 but leads with 90 and so gets 3, then bob gets 4 and ann 5. The time 1 and
// 5 is shown as 1:05, with the seconds padded to two digits.
TEST(leaderboard_rows, sorted_best_first_with_running_ranks)
{
    lb_entry rows[] = {
        {"", 3, str_shared("ann"), 40, 0, 0},
        {"*", 4, str_shared("me"), 90, 1, 5},
        {"", 5, str_shared("bob"), 60, 0, 0},
    };
    u_vector<locale> out;
    cleaderboard_steam::format_rows(rows, 3, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_STREQ(out[0].key.c_str(), "*3|me|90|1:05");
    EXPECT_STREQ(out[1].key.c_str(), "4|bob|60|0:00");
    EXPECT_STREQ(out[2].key.c_str(), "5|ann|40|0:00");
}

TEST(leaderboard_rows, entry_pred_orders_higher_scores_first)
{
    const lb_entry high{"", 1, str_shared(), 9, 0, 0};
    const lb_entry low{"", 2, str_shared(), 3, 0, 0};
    EXPECT_TRUE(entry_pred(high, low));
    EXPECT_FALSE(entry_pred(low, high));
    // Equal scores must compare false both ways, as a standard sort requires of its predicate.
    EXPECT_FALSE(entry_pred(high, high));
}

}  // namespace
