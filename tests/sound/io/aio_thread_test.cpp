// The four sound I/O threads: four tasks run at once, a fifth waits for the
// first free worker, and the object's end waits for every worker.

#include <gtest/gtest.h>

#include <atomic>

#include "core/threading/thread.h"
#include "sound/io/aio_thread.h"

namespace {

// A task that counts itself in and then waits until it is let go.
struct held_task : aio_client {
    void io_produce_mt(u32 argument) override
    {
        arguments.fetch_add(argument);
        started->fetch_add(1);
        while (!release->load())
            threading::yield(0);
        ended.store(true);
    }

    std::atomic<u32>* started = nullptr;
    std::atomic<bool>* release = nullptr;
    std::atomic<u32> arguments{0};
    std::atomic<bool> ended{false};
};

// Waits (yielding) until `done` holds; false when it never does, so that a
// broken queue fails the test instead of hanging it.
template <class Done>
bool eventually(Done done)
{
    for (u32 tries = 0; tries < 200000; ++tries) {
        if (done())
            return true;
        threading::yield(tries < 1000 ? 0 : 1);
    }
    return done();
}

TEST(aio_thread, four_tasks_run_on_four_workers_and_a_fifth_waits_for_the_first_free_one)
{
    std::atomic<u32> started{0};
    std::atomic<bool> release_first{false};
    std::atomic<bool> release_fifth{false};
    held_task tasks[5];
    for (u32 i = 0; i < 5; ++i) {
        tasks[i].started = &started;
        tasks[i].release = i < 4 ? &release_first : &release_fifth;
    }
    {
        aio_thread io;
        for (u32 i = 0; i < 5; ++i)
            io.push({&tasks[i], i + 1, aio_thread::voice_io});
        ASSERT_TRUE(eventually([&] { return started.load() == 4; })) << "four run at once";
        EXPECT_EQ(io.running(), 4u);
        // Every worker is busy: the fifth cannot have started.
        EXPECT_EQ(tasks[4].arguments.load(), 0u);
        release_first.store(true);
        ASSERT_TRUE(eventually([&] { return started.load() == 5; }));
        EXPECT_EQ(tasks[4].arguments.load(), 5u);
        release_fifth.store(true);
    }
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_TRUE(tasks[i].ended.load()) << "tasks queued before the end run to their end";
        EXPECT_EQ(tasks[i].arguments.load(), i + 1);
    }
}

TEST(aio_thread, music_tasks_call_the_registered_player)
{
    std::atomic<u32> started{0};
    std::atomic<bool> release{true};
    held_task music;
    music.started = &started;
    music.release = &release;
    aio_thread::music_client.store(&music);
    {
        aio_thread io;
        io.push({nullptr, 7, aio_thread::music_io});
        ASSERT_TRUE(eventually([&] { return music.ended.load(); }));
    }
    aio_thread::music_client.store(nullptr);
    EXPECT_EQ(music.arguments.load(), 7u);
}

// Made and ended at once: the workers may not have started yet, and the end
// still waits for all four.
TEST(aio_thread, ending_it_waits_for_workers_that_have_not_started)
{
    for (u32 i = 0; i < 20; ++i) {
        aio_thread io;
        (void)io;
    }
    aio_thread idle;
    ASSERT_TRUE(eventually([&] { return idle.running() == 4; }));
}

} // namespace
