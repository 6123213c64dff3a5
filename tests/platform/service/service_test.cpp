/*
 * Runs the platform service against a temporary user data folder and checks achievements,
 * leaderboards, cloud storage and the two file parsers. Leaderboard requests only queue their
 * answers, so a test makes its requests, calls run_callbacks and then inspects what a recorder
 * collected. Persistence is checked by restarting the service on the same folder, and files
 * written by hand stand in for earlier sessions. The parser test needs no folder and feeds bytes
 * straight in.
 */
#include <cstring>

#include "service_fixture.h"

namespace svc = platform_service;

namespace {

// Collects answers for checks after run_callbacks. The callbacks are bound to this object's
// address, so a recorder must stay alive until the answers it waits for have run or been
// cancelled.
struct recorder {
    std::vector<svc::callback_event> events;
    std::vector<svc::find_result> finds;
    std::vector<svc::download_result> downloads;
    std::vector<svc::upload_result> uploads;

    void on_event(const svc::callback_event& e) { events.push_back(e); }
    void on_find(const svc::find_result& r, bool) { finds.push_back(r); }
    void on_download(const svc::download_result& r, bool) { downloads.push_back(r); }
    void on_upload(const svc::upload_result& r, bool) { uploads.push_back(r); }

    svc::find_callback find() { return svc::find_callback::bind<&recorder::on_find>(this); }
    svc::download_callback download() { return svc::download_callback::bind<&recorder::on_download>(this); }
    svc::upload_callback upload() { return svc::upload_callback::bind<&recorder::on_upload>(this); }
};

class platform_service_files : public service_test::user_folder {
protected:
    // Runs the pending callbacks itself and expects exactly one find in the recorder, so it needs
    // a recorder that has opened no board before. Returns 0 when no answer came.
    svc::leaderboard_handle open_board(recorder& r)
    {
        EXPECT_NE(svc::find_or_create_leaderboard("VELDA_LEADERBOARD", r.find()), 0u);
        svc::run_callbacks();
        EXPECT_EQ(r.finds.size(), 1u);
        return r.finds.empty() ? 0 : r.finds.back().board;
    }
};

TEST_F(platform_service_files, callbacks_run_only_from_run_callbacks)
{
    recorder r;
    const u32 id = svc::register_callback(svc::cb_user_stats_received,
                                          svc::callback::bind<&recorder::on_event>(&r));
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(svc::request_current_stats());
    EXPECT_TRUE(r.events.empty());
    svc::run_callbacks();
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].game_id, svc::app_id());
    svc::unregister_callback(id);
    // This request comes after the callback was unregistered, so the event count has to stay at 1.
    svc::request_current_stats();
    svc::run_callbacks();
    EXPECT_EQ(r.events.size(), 1u);
}

TEST_F(platform_service_files, achievements_need_stats_and_survive_a_restart)
{
    // Starts as true so that the false read further down proves the call wrote its result.
    bool achieved = true;
    EXPECT_FALSE(svc::get_achievement("ACH_A", achieved));
    EXPECT_FALSE(svc::set_achievement("ACH_A"));
    ASSERT_TRUE(svc::request_current_stats());
    EXPECT_TRUE(svc::get_achievement("ACH_A", achieved));
    EXPECT_FALSE(achieved);
    EXPECT_TRUE(svc::set_achievement("ACH_A"));
    EXPECT_FALSE(svc::set_achievement(std::string(64, 'x').c_str()));
    EXPECT_TRUE(svc::store_stats());

    restart();
    // Stats have to be requested again after a restart. ACH_B, which was never set, then reads
    // successfully as not achieved.
    ASSERT_TRUE(svc::request_current_stats());
    EXPECT_TRUE(svc::get_achievement("ACH_A", achieved));
    EXPECT_TRUE(achieved);
    EXPECT_TRUE(svc::get_achievement("ACH_B", achieved));
    EXPECT_FALSE(achieved);
}

TEST_F(platform_service_files, damaged_stats_file_starts_empty)
{
    std::vector<u8> bytes;
    put32(bytes, 0x31535356);
    // The file promises three records, but the first name claims 5 bytes and only one follows. The
    // request still succeeds, and A reads as not achieved.
    put32(bytes, 3);
    bytes.push_back(5);   // a name cut short
    bytes.push_back('A');
    ASSERT_TRUE(write_user_file("platform_service/stats.bin", bytes));
    restart();
    ASSERT_TRUE(svc::request_current_stats());
    bool achieved = true;
    EXPECT_TRUE(svc::get_achievement("A", achieved));
    EXPECT_FALSE(achieved);
}

TEST_F(platform_service_files, upload_keeps_the_best_score)
{
    recorder r;
    const svc::leaderboard_handle board = open_board(r);
    ASSERT_NE(board, 0u);
    svc::upload_score_keep_best(board, 100, 30, r.upload());
    // The lower score succeeds without changing the board: score 100 keeps its detail 30, and
    // detail 40 is dropped.
    svc::upload_score_keep_best(board, 50, 40, r.upload());
    EXPECT_TRUE(r.uploads.empty());
    svc::run_callbacks();
    ASSERT_EQ(r.uploads.size(), 2u);
    EXPECT_TRUE(r.uploads[0].success && r.uploads[0].score_changed);
    EXPECT_TRUE(r.uploads[1].success);
    EXPECT_FALSE(r.uploads[1].score_changed);

    restart();
    recorder again;
    const svc::leaderboard_handle reopened = open_board(again);
    svc::download_entries(reopened, svc::download_around_user, 0, 0, again.download());
    svc::run_callbacks();
    ASSERT_EQ(again.downloads.size(), 1u);
    ASSERT_EQ(again.downloads[0].count, 1u);
    EXPECT_EQ(again.downloads[0].entries[0].score, 100);
    EXPECT_EQ(again.downloads[0].entries[0].detail, 30);
    EXPECT_EQ(again.downloads[0].entries[0].user, svc::user_id());
}

TEST_F(platform_service_files, downloads_global_and_around_user)
{
    std::vector<svc::board_row> rows;
    for (u32 i = 0; i < 10; ++i)
        rows.push_back({1000 + i, s32(100 * (i + 1)), s32(i)});
    ASSERT_TRUE(write_user_file("platform_service/VELDA_LEADERBOARD.lb", board_bytes(rows)));
    recorder r;
    const svc::leaderboard_handle board = open_board(r);
    // Users 1000 to 1009 hold scores 100 to 1000. Only 800, 900 and 1000 beat 750, so the user
    // lands on rank 4, and the downloads queued behind this upload already show it.
    svc::upload_score_keep_best(board, 750, 5, r.upload());
    svc::download_entries(board, svc::download_global, 1, 8, r.download());
    svc::download_entries(board, svc::download_around_user, 0, 0, r.download());
    // The range is relative to the user's own rank: -1 to 1 around rank 4 gives ranks 3 to 5, with
    // scores 800, 750 and 700.
    svc::download_entries(board, svc::download_around_user, -1, 1, r.download());
    svc::run_callbacks();
    ASSERT_EQ(r.uploads.size(), 1u);
    EXPECT_EQ(r.uploads[0].global_rank, 4);
    ASSERT_EQ(r.downloads.size(), 3u);

    const svc::download_result& global = r.downloads[0];
    ASSERT_EQ(global.count, 8u);
    for (u32 i = 0; i < global.count; ++i)
        EXPECT_EQ(global.entries[i].global_rank, s32(i + 1));
    EXPECT_EQ(global.entries[0].score, 1000);
    EXPECT_EQ(global.entries[3].user, svc::user_id());

    ASSERT_EQ(r.downloads[1].count, 1u);
    EXPECT_EQ(r.downloads[1].entries[0].global_rank, 4);
    ASSERT_EQ(r.downloads[2].count, 3u);
    EXPECT_EQ(r.downloads[2].entries[0].score, 800);
    EXPECT_EQ(r.downloads[2].entries[2].score, 700);
}

TEST_F(platform_service_files, cancelled_answers_are_never_run)
{
    recorder r;
    const svc::call_id id = svc::find_or_create_leaderboard("VELDA_LEADERBOARD", r.find());
    svc::cancel(id);
    svc::run_callbacks();
    EXPECT_TRUE(r.finds.empty());
}

TEST_F(platform_service_files, cloud_storage_finds_nothing)
{
    char buffer[8];
    EXPECT_EQ(svc::file_size("profile.sav"), 0u);
    EXPECT_EQ(svc::file_read("profile.sav", buffer, sizeof(buffer)), 0);
    EXPECT_FALSE(svc::file_write("profile.sav", buffer, sizeof(buffer)));
}

TEST(platform_service_readers, reject_damaged_data)
{
    struct row {
        const char* what;
        std::vector<u8> bytes;
        bool stats_ok;
        bool board_ok;
    };
    // Four magic bytes and a little-endian count come before the records. A board row takes 16
    // bytes, so a count of 2 with 3 bytes left is refused. The huge count times 16 does not fit in
    // 32 bits, so that row covers a size check that could wrap.
    const std::vector<row> rows = {
        {"empty", {}, false, false},
        {"bad magic", {1, 2, 3, 4, 0, 0, 0, 0}, false, false},
        {"empty stats", {'V', 'S', 'S', '1', 0, 0, 0, 0}, true, false},
        {"empty board", {'V', 'L', 'B', '1', 0, 0, 0, 0}, false, true},
        {"stats name of length 0", {'V', 'S', 'S', '1', 1, 0, 0, 0, 0, 1}, false, false},
        {"stats name with a nul", {'V', 'S', 'S', '1', 1, 0, 0, 0, 2, 'a', 0, 1}, false, false},
        {"stats record", {'V', 'S', 'S', '1', 1, 0, 0, 0, 1, 'a', 1}, true, false},
        {"board count beyond the data", {'V', 'L', 'B', '1', 2, 0, 0, 0, 1, 2, 3}, false, false},
        {"huge count", {'V', 'L', 'B', '1', 0xff, 0xff, 0xff, 0xff}, false, false},
    };
    for (const row& r : rows) {
        u_vector<svc::achievement_record> stats;
        u_vector<svc::board_row> board;
        EXPECT_EQ(svc::parse_achievements(r.bytes.data(), u32(r.bytes.size()), stats), r.stats_ok) << r.what;
        EXPECT_EQ(svc::parse_leaderboard(r.bytes.data(), u32(r.bytes.size()), board), r.board_ok) << r.what;
        // Refused stats must leave no records behind; for a refused board only the return value is
        // checked.
        if (!r.stats_ok) {
            EXPECT_TRUE(stats.empty()) << r.what;
        }
    }
}

}  // namespace
