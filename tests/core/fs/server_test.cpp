/*
 * Sends probe items through a streaming server and reads back from a journal which stage ran, in
 * what order and on which thread. The fixture starts the server before each test and destroys it
 * afterwards; the test's own thread plays the main thread and makes the commits. An item passes
 * download, decompress and process on the server's threads, then counts in waiting() until
 * commit() or destroy() takes it. Where timing matters, a test holds an item at a gate: it waits
 * for `reached`, builds up the state it needs, then signals `opened`.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>

#include "core/fs/streaming.h"
#include "core/fs/probe.h"

using namespace streaming_test;

namespace {

class streaming_server : public ::testing::Test {
protected:
    void SetUp() override { server.initialize(); }
    // destroy() on a stopped server only commits what is left.
    void TearDown() override { server.destroy(); }

    // Adds items 0..count-1 and waits until all of them wait for commit.
    void finish_items(int count)
    {
        for (int i = 0; i < count; ++i)
            server.add(new probe_item(log, i));
        // The comparison is exact, so call this only when nothing waits for commit yet: leftovers
        // would push the count past the target and the wait would not end on it.
        wait_until([&] { return server.waiting() == u32(count); });
    }

    // Declared before the server so that it is destroyed after it: items still queued when the
    // server goes away record their deletion here.
    journal log;
    streaming::server server;
};

// A count of 0 gives an empty list, which is what the rows that commit nothing compare with.
std::vector<int> sequence(int from, int count)
{
    std::vector<int> items(count);
    std::iota(items.begin(), items.end(), from);
    return items;
}

TEST_F(streaming_server, each_stage_runs_once_on_its_own_thread)
{
    server.add(new probe_item(log, 0));
    server.add((new probe_item(log, 1))->out_of_order());
    wait_until([&] { return server.waiting() == 2; });
    EXPECT_EQ(server.commit(2), 0);

    EXPECT_EQ(log.threads(at_download), (std::vector<std::string>{"IO-download", "IO-download"}));
    EXPECT_EQ(log.threads(at_decompress), (std::vector<std::string>{"IO-decompress", "IO-decompress"}));
    // Only the item that asks for it is processed on the third thread.
    const std::vector<journal::call> calls = log.calls;
    for (const journal::call& c : calls) {
        if (c.at == at_process) {
            EXPECT_EQ(c.thread, c.item == 0 ? "IO-decompress" : "IO-process");
        }
    }
    EXPECT_EQ(log.count(at_process), 2);
    EXPECT_EQ(log.count(at_commit), 2);
    EXPECT_EQ(log.commits_off_main, 0);
    EXPECT_EQ(log.deleted.load(), 2);
}

// Steps are max(n, a third of the waiting items); the return is what still
// waits.
TEST_F(streaming_server, commit_takes_n_or_a_third_of_the_backlog)
{
    // Worked rows: with 30 waiting, a third is 10, which beats n = 2, so 10 are committed and 20
    // stay. With 4 waiting, a third rounds down to 1, so n = 2 wins. With 2 waiting and n = 0,
    // both terms are 0 and nothing moves.
    struct {
        int waiting;
        s32 n;
        int committed;
        s32 returned;
    } const cases[] = {
        {0, 2, 0, 0},    //
        {4, 2, 2, 2},    //
        {30, 2, 10, 20}, //
        {2, 2, 2, 0},    //
        {3, 10, 3, 0},   // runs empty before n steps
        {9, 0, 3, 6},    // n = 0 still takes the third
        {2, 0, 0, 2},    // nothing to do
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.waiting << " waiting, commit(" << c.n << ")");
        // A new journal for each row keeps the counts starting at 0. Its items refer to it, so the
        // row must commit all of them before the journal goes out of scope.
        journal fresh;
        for (int i = 0; i < c.waiting; ++i)
            server.add(new probe_item(fresh, i));
        wait_until([&] { return server.waiting() == u32(c.waiting); });

        EXPECT_EQ(server.commit(c.n), c.returned);
        EXPECT_EQ(fresh.order(at_commit), sequence(0, c.committed));
        EXPECT_EQ(fresh.deleted.load(), c.committed);
        EXPECT_EQ(server.waiting(), u32(c.returned));

        // Drains with the row's full count, not with c.n: in the row {2, 0} a step of max(0, 2 /
        // 3) is 0, and the loop would never end.
        while (server.commit(c.waiting)) {
        }
        EXPECT_EQ(fresh.order(at_commit), sequence(0, c.waiting)) << "first in, first out";
    }
}

TEST_F(streaming_server, high_priority_items_overtake_waiting_downloads)
{
    gate held;
    server.add((new probe_item(log, 0))->hold_at(at_download, held));
    // Item 0 must have left the queue and be inside its download before the others are added.
    // Otherwise 100 and 101 could overtake it too, and the expected order would not start with 0.
    held.reached.wait();
    for (int i = 1; i <= 5; ++i)
        server.add(new probe_item(log, i));
    // Two urgent items show that they pass the waiting ones but keep their own order: 100 stays
    // ahead of 101.
    server.add_hi(new probe_item(log, 100));
    server.add_hi(new probe_item(log, 101));
    held.opened.signal();
    wait_until([&] { return server.waiting() == 8; });

    const std::vector<int> expected{0, 100, 101, 1, 2, 3, 4, 5};
    EXPECT_EQ(log.order(at_download), expected);
    // Past the download queue every item keeps the order it finished in.
    EXPECT_EQ(log.order(at_decompress), expected);
    while (server.commit(8)) {
    }
    EXPECT_EQ(log.order(at_commit), expected);
}

TEST_F(streaming_server, empty_is_false_while_an_item_is_anywhere)
{
    EXPECT_TRUE(server.empty());
    struct {
        stage at;
        bool separate_process;
    } const holds[] = {
        {at_download, false}, {at_decompress, false}, {at_process, false}, {at_process, true},
    };
    for (const auto& h : holds) {
        SCOPED_TRACE(testing::Message() << "held at stage " << h.at
                                        << (h.separate_process ? " (IO-process)" : ""));
        gate g;
        // The raw pointer is good only for setting the item up. Hold and thread choice must be set
        // before add(), since the server's threads may run the item from then on, and the commit
        // ends its life.
        auto* item = new probe_item(log, int(h.at));
        item->hold_at(h.at, g);
        if (h.separate_process)
            item->out_of_order();
        server.add(item);
        g.reached.wait();
        EXPECT_FALSE(server.empty());
        g.opened.signal();

        wait_until([&] { return server.waiting() == 1; });
        EXPECT_FALSE(server.empty()) << "waiting for commit";
        EXPECT_EQ(server.commit(1), 0);
        EXPECT_TRUE(server.empty());
    }
}

// empty() must never say true while an item moves between the stages: a
// caller that shuts down on it would lose the item's commit.
TEST_F(streaming_server, empty_never_misses_an_item_in_flight)
{
    constexpr int rounds = 2000;
    // The gap between two stages is a matter of timing, so one pass proves little; many rounds
    // give a wrong answer a chance to show.
    for (int i = 0; i < rounds; ++i) {
        server.add(new probe_item(log, i));
        while (!server.empty())
            server.commit(1);
        // If empty() were true too early, the loop above would leave before the commit and the
        // count would be one short. The assertion ends the test at the first such round.
        ASSERT_EQ(log.deleted.load(), i + 1) << "empty() said true with an item in flight";
    }
}

// The main thread's pause while nothing waits for commit ends as soon as an
// item is finished, and after its time when none is.
TEST_F(streaming_server, wait_finished_ends_with_the_next_finished_item_or_its_time)
{
    const auto timed = [&](u32 microseconds) {
        const auto start = std::chrono::steady_clock::now();
        server.wait_finished(microseconds);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The pause is 20,000 microseconds, or 0.02 s; the bound of 0.015 s leaves some room for timer
    // rounding.
    EXPECT_GE(timed(20000), 0.015) << "nothing finished: the whole pause";
    gate g;
    auto* item = new probe_item(log, 0);
    item->hold_at(at_download, g);
    server.add(item);
    g.reached.wait();
    // The gate has to be opened from another thread, because this one is blocked inside
    // wait_finished().
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g.opened.signal();
    });
    // The time allowed is 10 s and the gate opens after about 20 ms, so anything under 5 s means
    // that the item ended the pause and not the clock.
    EXPECT_LT(timed(10000000), 5.0) << "the finished item ends the pause";
    opener.join();
    EXPECT_EQ(server.waiting(), 1u);
    EXPECT_EQ(server.commit(1), 0);
}

TEST_F(streaming_server, destroy_finishes_and_commits_everything_queued)
{
    gate held;
    server.add((new probe_item(log, 0))->hold_at(at_download, held));
    held.reached.wait();
    // Items 3, 6, ... 39 go in as high priority and use the separate process thread, the other 26
    // take the plain path. With item 0 that makes 40, most of them still queued when destroy() is
    // called.
    for (int i = 1; i < 40; ++i) {
        if (i % 3 == 0)
            server.add_hi((new probe_item(log, i))->out_of_order());
        else
            server.add(new probe_item(log, i));
    }
    held.opened.signal();
    server.destroy();

    EXPECT_EQ(log.count(at_download), 40);
    EXPECT_EQ(log.count(at_decompress), 40);
    EXPECT_EQ(log.count(at_process), 40);
    EXPECT_EQ(log.count(at_commit), 40);
    EXPECT_EQ(log.commits_off_main, 0);
    EXPECT_EQ(log.deleted.load(), 40);
    EXPECT_TRUE(server.empty());
}

// The texture server's reset: stop, keep adding, start again.
TEST_F(streaming_server, restarts_with_the_items_queued_while_stopped)
{
    finish_items(3);
    server.destroy();
    EXPECT_EQ(log.count(at_commit), 3);

    for (int i = 3; i < 8; ++i)
        server.add(new probe_item(log, i));
    // No thread runs now, so items 3 to 7 have not reached the commit queue: commit() finds
    // nothing and returns 0, although the server is not empty.
    EXPECT_EQ(server.commit(2), 0);
    EXPECT_FALSE(server.empty()) << "the items wait in the download queue";
    EXPECT_EQ(log.count(at_download), 3);

    server.initialize();
    while (!server.empty())
        server.commit(1);
    EXPECT_EQ(log.order(at_commit), sequence(0, 8));
    EXPECT_EQ(log.threads(at_download).back(), "IO-download");
    EXPECT_EQ(log.threads(at_decompress).back(), "IO-decompress");

    server.destroy();
    server.initialize();
    finish_items(2);
    EXPECT_EQ(server.commit(2), 0);
    // 3 items before the first stop, 5 queued while stopped and 2 after the second start.
    EXPECT_EQ(log.deleted.load(), 10);
}

// A 16-bit list would refuse item 65,536 while its semaphore counts it, and
// the stage would stop on the empty element it then takes.
TEST_F(streaming_server, a_backlog_beyond_65535_items_passes_whole)
{
    struct counted_item : streaming::wi {
        explicit counted_item(std::atomic<int>& commits) : m_commits(commits) {}
        void _download() override {}
        void commit() override { m_commits++; }
        std::atomic<int>& m_commits;
    };
    constexpr int items = 70000;
    std::atomic<int> commits{0};
    gate held;
    // Holding item 0 blocks the download thread, so the whole backlog piles up in one queue
    // instead of draining while it is filled.
    server.add((new probe_item(log, 0))->hold_at(at_download, held));
    held.reached.wait();
    for (int i = 0; i < items; ++i)
        server.add(new counted_item(commits));
    held.opened.signal();
    wait_until([&] { return server.waiting() == u32(items + 1); });
    // Of 70,001 waiting items a third is 23,333, far above n = 2, so 46,668 remain.
    EXPECT_EQ(server.commit(2), (items + 1) - (items + 1) / 3);

    // Has to run inside the test and not be left to TearDown(): the remaining items count into the
    // local `commits`.
    server.destroy();
    EXPECT_EQ(commits.load(), items);
    EXPECT_EQ(log.deleted.load(), 1);
    EXPECT_TRUE(server.empty());
}

TEST(streaming_server_lifetime, deleting_a_stopped_server_frees_queued_items)
{
    // Lives outside the block because the items record their deletion in it while the server is
    // being destroyed.
    journal log;
    {
        streaming::server server;
        server.add(new probe_item(log, 0));
        server.add_hi(new probe_item(log, 1));
    }
    EXPECT_EQ(log.deleted.load(), 2);
    EXPECT_TRUE(log.calls.empty()) << "never started, never committed";
}

} // namespace
