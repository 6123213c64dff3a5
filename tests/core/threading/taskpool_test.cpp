#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/threading/taskpool.h"

using threading::taskpool;
using fastdelegate::MakeDelegate;

namespace {

// Jobs that note their id in a shared list; single-threaded tests only.
struct recorder {
    struct step {
        recorder* owner;
        int id;
        void run() { owner->order.push_back(id); }
    };

    taskpool::job job(int id)
    {
        steps.push_back(std::make_unique<step>(step{this, id}));
        return MakeDelegate<&step::run>(steps.back().get());
    }

    std::vector<std::unique_ptr<step>> steps;
    std::vector<int> order;
};

struct counter {
    void bump() { count.fetch_add(1); }
    taskpool::job job() { return MakeDelegate<&counter::bump>(this); }
    std::atomic<int> count{0};
};

struct signaller {
    void run()
    {
        ran_on = std::this_thread::get_id();
        done.signal();
    }
    taskpool::job job() { return MakeDelegate<&signaller::run>(this); }
    threading::semaphore done;
    std::thread::id ran_on;
};

// The pool holds its rings inline (about 155 KB): keep it off the stack.
class taskpool_test : public ::testing::Test {
protected:
    void drain()
    {
        while (pool->execute_nrm() || pool->execute_sep()) {
        }
    }

    std::unique_ptr<taskpool> pool = std::make_unique<taskpool>();
};

} // namespace

TEST_F(taskpool_test, head_insertions_run_in_reverse_and_tail_insertions_in_order)
{
    recorder head, tail;
    pool->add(head.job(1), taskpool::at_head);
    pool->add(head.job(2), taskpool::at_head);
    drain();
    pool->add(tail.job(1), 0);
    pool->add(tail.job(2), 0);
    drain();
    EXPECT_EQ(head.order, (std::vector<int>{2, 1}));
    EXPECT_EQ(tail.order, (std::vector<int>{1, 2}));
}

TEST_F(taskpool_test, urgent_job_runs_before_normal_jobs_queued_earlier)
{
    recorder jobs;
    for (int i = 0; i < 10; ++i)
        pool->add(jobs.job(i));
    pool->add(jobs.job(100), taskpool::urgent);
    pool->add(jobs.job(101), taskpool::urgent | taskpool::at_head);
    drain();
    ASSERT_EQ(jobs.order.size(), 12u);
    EXPECT_EQ(jobs.order[0], 101);
    EXPECT_EQ(jobs.order[1], 100);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(jobs.order[2 + i], i);
}

// A batch runs as the same jobs added one at a time with its flags would.
TEST_F(taskpool_test, a_batch_runs_as_its_jobs_added_one_by_one)
{
    const struct {
        u32 flags;
        std::vector<int> order;   // ids 0..2 queued one at a time, then 10..12 as a batch
    } cases[] = {
        {0, {0, 1, 2, 10, 11, 12}},
        {taskpool::at_head, {12, 11, 10, 0, 1, 2}},
        {taskpool::urgent, {10, 11, 12, 0, 1, 2}},
        {taskpool::urgent | taskpool::at_head, {12, 11, 10, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        recorder jobs;
        for (int i = 0; i < 3; ++i)
            pool->add(jobs.job(i));
        std::vector<taskpool::job> batch;
        for (int i = 10; i < 13; ++i)
            batch.push_back(jobs.job(i));
        pool->add(batch.data(), u32(batch.size()), c.flags);
        EXPECT_FALSE(pool->idle());
        drain();
        EXPECT_EQ(jobs.order, c.order) << "flags " << c.flags;
        EXPECT_TRUE(pool->idle());
    }
}

TEST_F(taskpool_test, a_batch_larger_than_the_free_slots_is_queued_in_parts_while_the_adder_helps)
{
    recorder jobs;
    for (u32 i = 0; i < taskpool::normal_size - 3; ++i)
        pool->add(jobs.job(int(i)));
    std::vector<taskpool::job> batch;
    for (int i = 0; i < 10; ++i)
        batch.push_back(jobs.job(-1 - i));
    pool->add(batch.data(), u32(batch.size()));
    EXPECT_GE(pool->full_count(), 1u);
    EXPECT_EQ(jobs.order.size(), 7u) << "the adder frees only the slots the rest of the batch needs";
    drain();
    ASSERT_EQ(jobs.order.size(), taskpool::normal_size + 7);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(jobs.order[taskpool::normal_size - 3 + i], -1 - i);
}

TEST_F(taskpool_test, execute_rtp_serves_the_urgent_ring_only)
{
    counter normal, urgent;
    pool->add(normal.job());
    pool->add(urgent.job(), taskpool::urgent);
    EXPECT_TRUE(pool->execute_rtp());
    EXPECT_FALSE(pool->execute_rtp());
    EXPECT_EQ(urgent.count, 1);
    EXPECT_EQ(normal.count, 0);
    EXPECT_TRUE(pool->execute_nrm());
    EXPECT_EQ(normal.count, 1);
}

TEST_F(taskpool_test, rings_wrap_around_in_both_directions)
{
    // Alternate head and tail insertions across several ring lengths so that
    // head and tail both cross the ring's end.
    recorder jobs;
    std::vector<int> expected;
    for (int round = 0; round < 3; ++round) {
        jobs.order.clear();
        for (int i = 0; i < 3000; ++i)
            pool->add(jobs.job(i), i % 2 ? taskpool::at_head : 0);
        drain();
        expected.clear();
        for (int i = 2999; i >= 0; --i)
            if (i % 2)
                expected.push_back(i);
        for (int i = 0; i < 3000; ++i)
            if (i % 2 == 0)
                expected.push_back(i);
        ASSERT_EQ(jobs.order, expected) << "round " << round;
    }
}

// queued() looks at the head's slot, not the tail: a job queued at either
// end of either ring, before and after the ring's end, and a separate job,
// must each show, and go when taken.
TEST_F(taskpool_test, queued_sees_a_lone_job_at_either_end_of_every_ring)
{
    const struct {
        u32 flags;
        const char* name;
    } kinds[] = {
        {0, "normal tail"},
        {taskpool::at_head, "normal head"},
        {taskpool::urgent, "urgent tail"},
        {taskpool::urgent | taskpool::at_head, "urgent head"},
    };
    counter ran;
    for (const auto& kind : kinds) {
        // Moves the head to a ring's end and across it (the urgent ring's
        // length divides the normal one's).
        for (u32 passed : {0u, taskpool::urgent_size - 1, 1u}) {
            for (u32 i = 0; i < passed; ++i)
                pool->add(ran.job(), kind.flags & taskpool::urgent);
            drain();
            ASSERT_FALSE(pool->queued()) << kind.name;
            pool->add(ran.job(), kind.flags);
            EXPECT_TRUE(pool->queued()) << kind.name << " after " << passed;
            ASSERT_TRUE(pool->execute_nrm());
            EXPECT_FALSE(pool->queued()) << kind.name << " after " << passed;
        }
    }
    for (u32 i = 0; i < taskpool::separate_size + 1; ++i) {
        pool->add_sep(ran.job());
        EXPECT_TRUE(pool->queued_separate()) << "separate job " << i;
        ASSERT_TRUE(pool->execute_sep());
        EXPECT_FALSE(pool->queued_separate()) << "separate job " << i;
    }
}

TEST_F(taskpool_test, full_normal_ring_makes_the_adding_thread_run_queued_jobs)
{
    recorder jobs;
    for (u32 i = 0; i < taskpool::normal_size; ++i)
        pool->add(jobs.job(int(i)));
    EXPECT_TRUE(jobs.order.empty());
    EXPECT_EQ(pool->full_count(), 0u);

    pool->add(jobs.job(-1));
    EXPECT_EQ(pool->full_count(), 1u);
    ASSERT_EQ(jobs.order, std::vector<int>{0}) << "the adder runs the oldest job to free a slot";

    drain();
    ASSERT_EQ(jobs.order.size(), taskpool::normal_size + 1);
    EXPECT_EQ(jobs.order.back(), -1);
}

TEST_F(taskpool_test, full_urgent_ring_is_helped_the_same_way)
{
    counter jobs;
    for (u32 i = 0; i <= taskpool::urgent_size; ++i)
        pool->add(jobs.job(), taskpool::urgent);
    EXPECT_EQ(jobs.count, 1);
    EXPECT_EQ(pool->full_count(), 1u);
    drain();
    EXPECT_EQ(jobs.count, int(taskpool::urgent_size) + 1);
}

TEST_F(taskpool_test, full_separate_ring_runs_the_job_on_the_calling_thread)
{
    counter queued, inline_job;
    for (u32 i = 0; i < taskpool::separate_size; ++i)
        pool->add_sep(queued.job());
    EXPECT_EQ(queued.count, 0);

    pool->add_sep(inline_job.job());
    EXPECT_EQ(inline_job.count, 1);
    EXPECT_EQ(pool->full_count(), 1u);

    drain();
    EXPECT_EQ(queued.count, int(taskpool::separate_size));
    EXPECT_EQ(inline_job.count, 1);
}

TEST_F(taskpool_test, empty_job_is_taken_and_counted_but_calls_nothing)
{
    pool->add(taskpool::job());
    EXPECT_FALSE(pool->idle());
    EXPECT_TRUE(pool->execute_nrm());
    EXPECT_FALSE(pool->execute_nrm());
    EXPECT_TRUE(pool->idle());

    pool->add_sep(taskpool::job());
    EXPECT_TRUE(pool->queued_separate());
    EXPECT_TRUE(pool->execute_sep());
    EXPECT_FALSE(pool->execute_sep());
}

TEST_F(taskpool_test, blanked_jobs_never_run)
{
    counter gone, kept;
    pool->add(gone.job());
    pool->add(kept.job());
    pool->add(gone.job(), taskpool::urgent);
    pool->add_sep(gone.job());
    EXPECT_EQ(pool->blank(gone.job()), 3u);
    drain();
    EXPECT_EQ(gone.count, 0);
    EXPECT_EQ(kept.count, 1);
}

namespace {

// A job that queues a follow-up job, which signals the awaited semaphore.
struct chain {
    void first() { pool->add(MakeDelegate<&chain::second>(this)); }
    void second() { done.signal(); }
    taskpool* pool;
    threading::semaphore done;
};

} // namespace

TEST_F(taskpool_test, wait_signal_without_workers_runs_the_jobs_itself)
{
    ASSERT_EQ(pool->workers(), 0u);
    chain work{pool.get(), {}};
    pool->add(MakeDelegate<&chain::first>(&work));
    pool->wait_signal(work.done);
    EXPECT_TRUE(pool->idle());
}

TEST_F(taskpool_test, wait_signal_runs_separate_jobs_when_the_main_rings_are_empty)
{
    signaller job;
    pool->add_sep(job.job());
    pool->wait_signal(job.done);
    EXPECT_EQ(job.ran_on, std::this_thread::get_id());
}

TEST_F(taskpool_test, worker_count_is_one_per_processor_beyond_four_capped)
{
    const struct {
        u32 processors;
        u32 workers;
    } cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {6, 2}, {36, 32}, {37, 32}, {255, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(taskpool::worker_count(c.processors), c.workers) << c.processors << " processors";
}

TEST_F(taskpool_test, no_workers_on_four_processors)
{
    pool->spawnworkers(4);
    EXPECT_EQ(pool->workers(), 0u);
    pool->exitworkers();
}

TEST_F(taskpool_test, a_sleeping_worker_wakes_for_each_kind_of_job)
{
    pool->spawnworkers(6);
    ASSERT_EQ(pool->workers(), 2u);
    // The test thread only sleeps, so only a worker can run these.
    for (u32 flags : {0u, taskpool::urgent}) {
        signaller job;
        pool->add(job.job(), flags);
        job.done.wait();
        EXPECT_NE(job.ran_on, std::this_thread::get_id());
    }
    signaller separate;
    pool->add_sep(separate.job());
    separate.done.wait();
    EXPECT_NE(separate.ran_on, std::this_thread::get_id());
    pool->exitworkers();
    EXPECT_EQ(pool->workers(), 0u);
}

namespace {

// A job that signals its waiter after a delay, directly or through a job it
// queues on its way.
struct late_signal {
    void run()
    {
        entered.signal();
        std::this_thread::sleep_for(delay);
        if (through_queued_job)
            pool->add(MakeDelegate<&late_signal::signal_done>(this));
        else
            done.signal();
    }
    void signal_done() { done.signal(); }
    taskpool::job job() { return MakeDelegate<&late_signal::run>(this); }

    taskpool* pool;
    std::chrono::microseconds delay;
    bool through_queued_job;
    threading::semaphore entered;
    threading::semaphore done;
};

} // namespace

// The helping wait watches its signal while a worker runs the pool's last
// job, and sleeps once the watch is over: a signal posted during the watch
// or long after it ends the wait, and so does one from a job queued while
// the waiting thread watches.
TEST_F(taskpool_test, a_helping_wait_ends_on_a_signal_from_a_job_running_on_a_worker)
{
    pool->spawnworkers(5);
    ASSERT_EQ(pool->workers(), 1u);
    const struct {
        std::chrono::microseconds delay;
        bool through_queued_job;
    } cases[] = {{std::chrono::microseconds(0), false},
                 {std::chrono::microseconds(3000), false},
                 {std::chrono::microseconds(0), true},
                 {std::chrono::microseconds(3000), true}};
    for (const auto& c : cases) {
        late_signal job{pool.get(), c.delay, c.through_queued_job, {}, {}};
        pool->add(job.job());
        job.entered.wait();
        pool->wait_signal(job.done);
        while (!pool->idle())
            pool->help();
    }
    pool->exitworkers();
}

namespace {

// A job that holds its worker until the test lets it go.
struct gate {
    void run()
    {
        entered.signal();
        release.wait();
    }
    taskpool::job job() { return MakeDelegate<&gate::run>(this); }
    threading::semaphore entered;
    threading::semaphore release;
};

} // namespace

// With many jobs waiting a worker takes several at once; those it holds and
// has not started are still reached by blank(), and still counted until
// they have been taken.
TEST_F(taskpool_test, blank_reaches_the_jobs_a_worker_took_but_has_not_started)
{
    pool->spawnworkers(5);
    ASSERT_EQ(pool->workers(), 1u);
    gate held;
    counter gone, kept;
    std::vector<taskpool::job> batch{held.job()};
    for (int i = 0; i < 40; ++i)
        batch.push_back(i % 4 ? gone.job() : kept.job());
    pool->add(batch.data(), u32(batch.size()));
    held.entered.wait();
    EXPECT_EQ(pool->blank(gone.job()), 30u);
    EXPECT_FALSE(pool->idle());
    held.release.signal();
    while (!pool->idle())
        std::this_thread::yield();
    EXPECT_EQ(gone.count, 0);
    EXPECT_EQ(kept.count, 10);
    pool->exitworkers();
}

namespace {

// A job whose helping wait needs the job queued right after it.
struct waits_for_next {
    void first()
    {
        pool->wait_signal(next_ran);
        done.signal();
    }
    void next() { next_ran.signal(); }
    taskpool* pool;
    threading::semaphore next_ran;
    threading::semaphore done;
};

} // namespace

// The only worker takes both jobs at once (with many queued behind them)
// and runs the first, which waits for the second: its helping wait must
// find the second in the worker's own batch. The test thread does not help.
TEST_F(taskpool_test, a_job_waiting_for_a_job_its_worker_took_with_it_gets_it_run)
{
    pool->spawnworkers(5);
    ASSERT_EQ(pool->workers(), 1u);
    waits_for_next pair{pool.get(), {}, {}};
    counter filler;
    std::vector<taskpool::job> batch{MakeDelegate<&waits_for_next::first>(&pair),
                                     MakeDelegate<&waits_for_next::next>(&pair)};
    for (int i = 0; i < 40; ++i)
        batch.push_back(filler.job());
    pool->add(batch.data(), u32(batch.size()));
    EXPECT_TRUE(pair.done.trywait(400000)) << "the first job still waits after two seconds";
    while (!pool->idle())
        std::this_thread::yield();
    EXPECT_EQ(filler.count, 40);
    pool->exitworkers();
}

// Single jobs and bursts queued while the workers fall asleep and wake: a
// signal lost between a worker's last look at the rings and its sleep would
// leave a job waiting until the two-second limit.
TEST_F(taskpool_test, no_job_waits_for_a_worker_that_missed_its_signal)
{
    pool->spawnworkers(7);
    ASSERT_EQ(pool->workers(), 3u);
    counter jobs;
    signaller last;
    int expected = 0;
    for (int round = 0; round < 2000; ++round) {
        const int burst = round % 3 == 0 ? 1 : 1 + round % 9;
        for (int i = 0; i < burst; ++i)
            pool->add(jobs.job(), u32(i) % 2);
        expected += burst;
        pool->add_sep(last.job());
        // Only a worker can run these: the test thread does not help.
        ASSERT_TRUE(last.done.trywait(400000)) << "round " << round;
        if (round % 50 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    while (!pool->idle())
        std::this_thread::yield();
    EXPECT_EQ(jobs.count, expected);
    pool->exitworkers();
}

// A watching worker stands for a wake-up only while it watches: a job
// queued while the only awake worker runs a long one must wake the sleeping
// worker. Each round lets both workers fall asleep, wakes one with a short
// job, hands it a long job while it still watches after that one, and then
// queues the job that only the other worker can run (the test thread does
// not help).
TEST_F(taskpool_test, a_job_queued_while_the_watching_worker_runs_a_long_one_wakes_a_sleeper)
{
    pool->spawnworkers(6);
    ASSERT_EQ(pool->workers(), 2u);
    for (int round = 0; round < 20; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        signaller wake;
        pool->add(wake.job());
        wake.done.wait();
        gate held;
        pool->add(held.job());
        held.entered.wait();
        signaller behind;
        pool->add(behind.job());
        const bool ran = behind.done.trywait(400000);
        held.release.signal();
        ASSERT_TRUE(ran) << "round " << round << ": the job still waits after two seconds";
    }
    while (!pool->idle())
        std::this_thread::yield();
    pool->exitworkers();
}

// A chain of jobs, each queuing the next before it ends.
struct link_chain {
    taskpool* pool;
    std::atomic<int> left;
    std::atomic<bool> ended{false};
    void link()
    {
        if (--left > 0)
            pool->add(MakeDelegate<&link_chain::link>(this));
        else
            ended = true;
    }
};

// Waiting for the pool to be idle (as the entity registry's shut-down and
// the frame's wait for update jobs do) must not end while a job that a
// finished one queued still waits: the pool may look idle only once the
// whole chain has run.
TEST_F(taskpool_test, a_job_that_queues_another_and_ends_never_leaves_the_pool_looking_idle)
{
    link_chain jobs{pool.get(), {200000}};
    pool->add(MakeDelegate<&link_chain::link>(&jobs));
    std::thread runner([&] {
        while (!jobs.ended)
            pool->execute_nrm();
    });
    while (!pool->idle()) {
    }
    EXPECT_TRUE(jobs.ended) << jobs.left << " links left when the pool looked idle";
    runner.join();
}

TEST_F(taskpool_test, jobs_from_several_threads_all_run_once)
{
    pool->spawnworkers(6);
    counter jobs;
    constexpr int per_thread = 5000;
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                if (i % 7 == 0)
                    pool->add_sep(jobs.job());
                else
                    pool->add(jobs.job(), u32(i + t) % 4);
            }
        });
    }
    for (auto& p : producers)
        p.join();
    signaller last;
    pool->add_sep(last.job());
    pool->wait_signal(last.done);
    while (!pool->idle() || pool->queued_separate())
        pool->help();
    pool->exitworkers();
    drain();
    EXPECT_EQ(jobs.count, 3 * per_thread);
}

namespace {

void join_all(std::vector<std::thread>& threads)
{
    for (auto& thread : threads)
        thread.join();
}

// Jobs that count how often each of them ran, by id.
struct tally {
    struct step {
        tally* owner;
        int id;
        void run() { owner->runs[id].fetch_add(1); }
    };

    explicit tally(int count) : runs(count), steps(count)
    {
        for (int i = 0; i < count; ++i)
            steps[i] = step{this, i};
    }
    taskpool::job job(int id) { return MakeDelegate<&step::run>(&steps[id]); }
    // Ids that did not run exactly once.
    int wrong() const
    {
        int wrong_runs = 0;
        for (const auto& ran : runs)
            wrong_runs += ran.load() != 1;
        return wrong_runs;
    }

    std::vector<std::atomic<int>> runs;
    std::vector<step> steps;
};

} // namespace

// Adders fill the rings far past their size, one job at a time; with no
// workers the rings fill, and each adder that meets a full ring takes and
// runs one job while the others push: no job may be overwritten, lost or
// run twice, whether it goes to the tail, to the head or into the small
// urgent ring.
TEST_F(taskpool_test, a_full_ring_under_many_adders_drops_and_repeats_nothing)
{
    const struct {
        const char* name;
        u32 flags[2];   // alternated per job
    } cases[] = {
        {"tail", {0, 0}},
        {"head and tail", {taskpool::at_head, 0}},
        {"urgent head and tail", {taskpool::urgent | taskpool::at_head, taskpool::urgent}},
    };
    for (const auto& c : cases) {
        constexpr int adders = 4, per_adder = 3000;
        tally jobs(adders * per_adder);
        std::vector<std::thread> threads;
        for (int t = 0; t < adders; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < per_adder; ++i)
                    pool->add(jobs.job(t * per_adder + i), c.flags[i % 2]);
            });
        join_all(threads);
        drain();
        EXPECT_EQ(jobs.wrong(), 0) << c.name;
        EXPECT_TRUE(pool->idle()) << c.name;
    }
    EXPECT_GT(pool->full_count(), 0u);
}

// blank() runs while threads take jobs one at a time without the pool's
// lock and others queue them at either end: each doomed job either runs or
// is blanked, once, and every other job runs once.
TEST_F(taskpool_test, blank_meets_lone_takers_and_each_job_runs_or_is_blanked_once)
{
    constexpr int adders = 2, per_adder = 20000;
    tally kept(adders * per_adder);
    counter gone;
    std::atomic<int> gone_added{0};
    std::atomic<bool> adding{true};
    std::atomic<u32> blanked{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (adding)
            blanked += pool->blank(gone.job());
    });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            while (adding)
                pool->execute_nrm();
        });
    std::vector<std::thread> producers;
    for (int t = 0; t < adders; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < per_adder; ++i) {
                const u32 flags = u32(i) % 3 == 0 ? taskpool::at_head : u32(i) % 5 == 0 ? taskpool::urgent : 0;
                if (i % 2 == 0) {
                    pool->add(gone.job(), flags);
                    ++gone_added;
                }
                pool->add(kept.job(t * per_adder + i), flags);
            }
        });
    join_all(producers);
    adding = false;
    join_all(threads);
    drain();
    EXPECT_EQ(kept.wrong(), 0);
    EXPECT_EQ(gone.count + int(blanked.load()), gone_added.load());
    EXPECT_TRUE(pool->idle());
}

// The jobs the workers ran stay counted after the workers stop: a pool
// whose workers restart fewer (or none) still becomes idle once its jobs ran.
TEST_F(taskpool_test, the_pool_becomes_idle_after_its_workers_restart_fewer)
{
    for (u32 processors : {12u, 5u, 4u}) {
        pool->spawnworkers(processors);
        counter jobs;
        signaller last;
        for (int i = 0; i < 500; ++i)
            pool->add(jobs.job());
        pool->add(last.job());
        pool->wait_signal(last.done);
        // Bounded: a pool that lost a count would never look idle.
        for (int i = 0; i < 100000 && !pool->idle(); ++i)
            pool->help();
        EXPECT_TRUE(pool->idle()) << processors;
        EXPECT_EQ(jobs.count, 500) << processors;
        pool->exitworkers();
    }
}

TEST_F(taskpool_test, shutdown_waits_for_exactly_the_workers_started)
{
    // More processors than the cap: start-up and shut-down must agree on
    // the count, or shut-down returns while workers still use the pool
    // (which is destroyed right after: the sanitizers would see it).
    for (u32 processors : {5u, 7u, 100u}) {
        pool->spawnworkers(processors);
        EXPECT_EQ(pool->workers(), taskpool::worker_count(processors));
        counter jobs;
        for (int i = 0; i < 200; ++i)
            pool->add(jobs.job());
        pool->exitworkers();
        EXPECT_EQ(pool->workers(), 0u);
        drain();
        EXPECT_EQ(jobs.count, 200);
    }
    pool.reset();
}

// ---- gathering batches --------------------------------------------------------

// Held jobs are not queued until their batch ends, then run in the order
// held; a full batch queues what it holds at once; without an open batch a
// gathered job is queued at once.
TEST_F(taskpool_test, gathered_jobs_wait_in_their_batch_and_are_queued_in_order_when_it_ends)
{
    recorder jobs;
    pool->add_gathered(jobs.job(0));
    EXPECT_TRUE(pool->queued());
    drain();
    {
        taskpool::batch gathered(*pool);
        for (int id = 1; id <= 3; ++id)
            pool->add_gathered(jobs.job(id));
        EXPECT_FALSE(pool->queued());
        EXPECT_TRUE(pool->idle()) << "held jobs count once they are queued";
        EXPECT_FALSE(pool->execute_nrm());
    }
    EXPECT_FALSE(pool->idle());
    drain();
    EXPECT_TRUE(pool->idle());
    EXPECT_EQ(jobs.order, (std::vector<int>{0, 1, 2, 3}));

    jobs.order.clear();
    {
        taskpool::batch gathered(*pool);
        for (u32 id = 0; id <= taskpool::batch::capacity; ++id)
            pool->add_gathered(jobs.job(int(id)));
        EXPECT_TRUE(pool->queued()) << "a full batch is queued before it ends";
        drain();
        EXPECT_EQ(jobs.order.size(), taskpool::batch::capacity);
    }
    drain();
    ASSERT_EQ(jobs.order.size(), taskpool::batch::capacity + 1);
    for (u32 id = 0; id <= taskpool::batch::capacity; ++id)
        EXPECT_EQ(jobs.order[id], int(id));
}

// An inner batch queues its own jobs when it ends and the outer one gathers
// again; a batch of another pool gathers nothing of this one.
TEST_F(taskpool_test, batches_nest_per_pool)
{
    auto other = std::make_unique<taskpool>();
    recorder jobs;
    {
        taskpool::batch outer(*pool);
        pool->add_gathered(jobs.job(1));
        {
            taskpool::batch inner(*pool);
            pool->add_gathered(jobs.job(2));
        }
        EXPECT_TRUE(pool->execute_nrm());
        EXPECT_FALSE(pool->execute_nrm());
        {
            taskpool::batch foreign(*other);
            pool->add_gathered(jobs.job(3));
            EXPECT_TRUE(pool->execute_nrm()) << "queued at once: no batch of this pool is innermost";
        }
        pool->add_gathered(jobs.job(4));
        EXPECT_FALSE(pool->queued());
    }
    drain();
    EXPECT_EQ(jobs.order, (std::vector<int>{2, 3, 1, 4}));
    EXPECT_FALSE(other->queued());
}

// A helping wait finds a job its own thread holds (as a bone job gathered
// in an update group whose next object waits for it).
TEST_F(taskpool_test, a_helping_wait_runs_a_job_held_in_its_own_batch)
{
    taskpool::batch gathered(*pool);
    signaller job;
    pool->add_gathered(job.job());
    pool->wait_signal(job.done);
    EXPECT_EQ(job.ran_on, std::this_thread::get_id());
    EXPECT_TRUE(pool->idle());
}

// A batch that meets a full normal ring helps until its jobs fit.
TEST_F(taskpool_test, a_batch_meeting_a_full_ring_helps_until_its_jobs_fit)
{
    counter filler, held;
    for (u32 i = 0; i < taskpool::normal_size; ++i)
        pool->add(filler.job());
    {
        taskpool::batch gathered(*pool);
        for (int i = 0; i < 5; ++i)
            pool->add_gathered(held.job());
    }
    EXPECT_GT(pool->full_count(), 0u);
    drain();
    EXPECT_TRUE(pool->idle());
    EXPECT_EQ(filler.count, int(taskpool::normal_size));
    EXPECT_EQ(held.count, 5);
}

// blank() reaches the jobs another thread's batch holds, and a job is found
// either in a batch or in a ring while the batch queues it.
TEST_F(taskpool_test, blank_reaches_the_jobs_a_batch_holds_on_another_thread)
{
    counter gone, kept;
    threading::semaphore holding, release;
    std::thread gatherer([&] {
        taskpool::batch gathered(*pool);
        for (int i = 0; i < 5; ++i)
            pool->add_gathered(i % 2 ? kept.job() : gone.job());
        holding.signal();
        release.wait();
    });
    holding.wait();
    EXPECT_EQ(pool->blank(gone.job()), 3u);
    release.signal();
    gatherer.join();
    drain();
    EXPECT_EQ(gone.count, 0);
    EXPECT_EQ(kept.count, 2);

    // Gatherers, workers and a blanking thread at once: every job runs or is
    // blanked, once.
    pool->spawnworkers(6);
    constexpr int rounds = 2000;
    std::atomic<int> gone_added{0}, kept_added{0};
    std::atomic<bool> gathering{true};
    u32 blanked = 0;
    std::thread blanker([&] {
        while (gathering)
            blanked += pool->blank(gone.job());
    });
    std::vector<std::thread> gatherers;
    for (int t = 0; t < 3; ++t) {
        gatherers.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                taskpool::batch gathered(*pool);
                const int count = 1 + (round + t) % 20;
                for (int i = 0; i < count; ++i) {
                    const bool doomed = (i + t) % 3 == 0;
                    pool->add_gathered(doomed ? gone.job() : kept.job());
                    ++(doomed ? gone_added : kept_added);
                }
                if (round % 5 == 0)
                    pool->help();
            }
        });
    }
    for (auto& g : gatherers)
        g.join();
    gathering = false;
    blanker.join();
    while (!pool->idle())
        pool->help();
    pool->exitworkers();
    drain();
    EXPECT_EQ(kept.count, 2 + kept_added);
    EXPECT_EQ(gone.count + int(blanked), gone_added.load());
}
