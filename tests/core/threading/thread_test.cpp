#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "core/threading/mutex.h"
#include "core/threading/thread.h"

namespace {

// A thread body bound to an object; the test waits on its semaphore because
// engine threads are never joined. The start record's release is checked by
// the leak checker of the sanitizer build.
struct receiver {
    void run(void* argument)
    {
        received.fetch_add(reinterpret_cast<intptr_t>(argument));
        calls.fetch_add(1);
        done.signal();
    }
    std::atomic<intptr_t> received{0};
    std::atomic<int> calls{0};
    threading::semaphore done;
};

TEST(thread, spawned_body_gets_the_argument)
{
    receiver r;
    auto body = fastdelegate::MakeDelegate<&receiver::run>(&r);
    SDL_Thread* thread = threading::spawn(0, body, "test-thread", 0, reinterpret_cast<void*>(intptr_t(41)));
    ASSERT_NE(thread, nullptr);
    r.done.wait();
    EXPECT_EQ(r.received.load(), 41);
    EXPECT_EQ(r.calls.load(), 1);
}

TEST(thread, many_threads_each_run_once)
{
    receiver r;
    auto body = fastdelegate::MakeDelegate<&receiver::run>(&r);
    constexpr int threads = 8;
    for (int i = 1; i <= threads; ++i)
        ASSERT_NE(threading::spawn(u32(i), body, "test-many", 65536, reinterpret_cast<void*>(intptr_t(i))),
                  nullptr);
    for (int i = 0; i < threads; ++i)
        r.done.wait();
    EXPECT_EQ(r.calls.load(), threads);
    EXPECT_EQ(r.received.load(), threads * (threads + 1) / 2);
}

std::atomic<int> free_body_calls{0};
threading::semaphore* free_body_done;

void free_body(void* argument)
{
    free_body_calls.fetch_add(*static_cast<int*>(argument));
    free_body_done->signal();
}

TEST(thread, a_free_function_can_be_the_body)
{
    threading::semaphore done;
    free_body_done = &done;
    int argument = 5;
    ASSERT_NE(threading::spawn(0, &free_body, "test-free", 0, &argument), nullptr);
    done.wait();
    EXPECT_EQ(free_body_calls.load(), 5);
}

// Only the lower bound of a sleep is certain.
TEST(thread, yield_sleeps_at_least_the_milliseconds_asked)
{
    threading::yield(0);
    auto start = std::chrono::steady_clock::now();
    threading::yield(2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2));
}

} // namespace
