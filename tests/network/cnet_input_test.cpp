// The input queue of the controlled object: records staged by the level,
// moved on by the export step and played back in order once due.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/cnet_input.h"
#include "support/log_capture.h"

namespace {

using strings = std::vector<std::string>;

// Stands in for the controlled object: each handler the queue calls on playback is overridden to
// write one text line, so a test can compare kind, order and arguments in a single look.
class playing_queue final : public cnet_input {
public:
    bool rcv_key_press(int action, int key, int modifiers, int resent) override
    {
        return note("press", action, key, modifiers, resent);
    }
    bool rcv_key_release(int action, int key, int modifiers, int resent) override
    {
        return note("release", action, key, modifiers, resent);
    }
    // The hold handler has no resent argument, so the last number of a hold line is a fixed 0 and
    // says nothing about the record.
    bool rcv_key_hold(int action, int key, int modifiers) override { return note("hold", action, key, modifiers, 0); }

    bool note(const char* what, int action, int key, int modifiers, int resent)
    {
        played.push_back(std::string(what) + " " + std::to_string(action) + " " + std::to_string(key) + " " +
                         std::to_string(modifiers) + " " + std::to_string(resent));
        return true;
    }
    strings played;
};

TEST(cnet_input_queue, due_records_play_in_order_after_the_export)
{
    playing_queue queue;
    // Four records are due at 100 and one at 105. The resent bit is the top bit of the action
    // word: the release gets it split off, as action 1 and resent 1, while the hold keeps
    // 0x80000003, which prints as the int -2147483645.
    const cnet_input::input_record records[] = {
        {1, 17, 0, 100, cnet_input::kind_press},
        {cnet_input::resent_bit | 1, 17, 2, 100, cnet_input::kind_release},
        {cnet_input::resent_bit | 3, 30, 4, 100, cnet_input::kind_hold},
        {9, 9, 9, 100, 7},
        {2, 31, 0, 105, cnet_input::kind_press},
    };
    for (const auto& record : records)
        ASSERT_TRUE(queue.netinput_stage(record));
    // 1000 is past every due time, so only the missing export can keep the records from playing.
    queue.netinput_dispatch(1000);
    EXPECT_TRUE(queue.played.empty()) << "staged records wait for the export";

    queue.netinput_export(0);
    EXPECT_TRUE(queue.staged_input().empty());
    queue.netinput_dispatch(100);
    EXPECT_EQ(queue.played, (strings{"press 1 17 0 0", "release 1 17 2 1", "hold -2147483645 30 4 0"}))
        << "a hold passes its action word whole; an unknown kind plays nothing";
    ASSERT_EQ(queue.queued_input().size(), 1u) << "the record due 5 ms later waits";
    // One below the due time plays nothing, and 105 itself does: a record is due at its exact
    // time.
    queue.netinput_dispatch(104);
    EXPECT_EQ(queue.played.size(), 3u);
    queue.netinput_dispatch(105);
    EXPECT_EQ(queue.played.back(), "press 2 31 0 0");
    EXPECT_TRUE(queue.queued_input().empty());
}

TEST(cnet_input_queue, an_export_with_nothing_staged_leaves_the_dispatch_list_alone)
{
    playing_queue queue;
    ASSERT_TRUE(queue.netinput_stage({1, 1, 0, 500, cnet_input::kind_press}));
    EXPECT_TRUE(queue.netinput_export(0));
    // The second export finds nothing staged and returns false; the record moved by the first must
    // still be queued, once and with its time unchanged.
    EXPECT_FALSE(queue.netinput_export(0));
    ASSERT_EQ(queue.queued_input().size(), 1u);
    EXPECT_EQ(queue.queued_input()[0].time, 500u);
}

TEST(cnet_input_queue, due_times_compare_across_the_clock_wrap)
{
    playing_queue queue;
    ASSERT_TRUE(queue.netinput_stage({1, 1, 0, 0xFFFFFFF0u, cnet_input::kind_press}));
    ASSERT_TRUE(queue.netinput_stage({2, 2, 0, 0x10, cnet_input::kind_press}));
    queue.netinput_export(0);
    // From 0xFFFFFFF0 to 0x8 is 24 ms across the wrap, so the first record is due, while the
    // second is still 8 ms ahead. A plain unsigned comparison would hold the first one back.
    queue.netinput_dispatch(0x8);
    EXPECT_EQ(queue.played, (strings{"press 1 1 0 0"}));
    queue.netinput_dispatch(0x10);
    EXPECT_EQ(queue.played.size(), 2u);
}

TEST(cnet_input_queue, a_full_staging_list_drops_records_with_one_line_until_the_export)
{
    support::log_capture log;
    playing_queue queue;
    const cnet_input::input_record record = {1, 17, 0, 0, cnet_input::kind_hold};
    for (u32 i = 0; i < cnet_input::max_staged; ++i)
        ASSERT_TRUE(queue.netinput_stage(record));
    // Two refusals in a row, so that the count below shows the log line is written once and not
    // per dropped record.
    EXPECT_FALSE(queue.netinput_stage(record));
    EXPECT_FALSE(queue.netinput_stage(record));
    size_t lines = 0;
    for (const std::string& line : log.lines())
        lines += line.find("! input queue") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(queue.staged_input().size(), cnet_input::max_staged);

    // The export empties the staging list, which makes room for the same record again.
    queue.netinput_export(0);
    EXPECT_TRUE(queue.staged_input().empty());
    EXPECT_TRUE(queue.netinput_stage(record));
}

} // namespace
