/*
 * Checks the order, the copying and the busy count of a queue with a high and a low list. Most
 * tests push and pop on one thread; one hands the queue to a consumer thread that stops at the
 * value 0. A pop raises the caller's busy counter and leaves lowering it to the caller, while
 * try_pop takes no counter and returns false when nothing is queued.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/fs/streaming.h"
#include "core/threading/thread.h"

namespace {

// The sound I/O threads queue 24-byte records by value.
struct task_record {
    u32 id;
    u32 kind;
    u64 offset;
    void* target;
};
static_assert(sizeof(task_record) == 24);

TEST(async_queue, high_list_first_then_low_each_in_order)
{
    streaming::async_queue<u32> queue;
    std::atomic<s32> busy{0};
    // Low elements go in both before and after the high ones, so the result shows that the list
    // decides first and the push order only within a list.
    for (u32 i = 0; i < 3; ++i)
        queue.push_lo(i);
    queue.push_hi(10);
    queue.push_hi(11);
    queue.push_lo(3);

    std::vector<u32> taken;
    for (int i = 0; i < 6; ++i)
        taken.push_back(queue.pop(busy));
    EXPECT_EQ(taken, (std::vector<u32>{10, 11, 0, 1, 2, 3}));
    EXPECT_EQ(busy.load(), 6) << "each pop counts one busy element";
    EXPECT_TRUE(queue.empty());
}

TEST(async_queue, records_travel_by_value)
{
    streaming::async_queue<task_record> queue;
    std::atomic<s32> busy{0};
    int target = 0;
    // The offset needs more than 32 bits, so a copy that cut it short would show.
    queue.push_lo({7, 2, 0x123456789ull, &target});
    const task_record taken = queue.pop(busy);
    EXPECT_EQ(taken.id, 7u);
    EXPECT_EQ(taken.kind, 2u);
    EXPECT_EQ(taken.offset, 0x123456789ull);
    EXPECT_EQ(taken.target, &target);
}

// No list limit: every element pushed comes out again, in order, and no pop
// ever sees a signalled queue without an element.
TEST(async_queue, holds_more_than_65535_elements_per_list)
{
    streaming::async_queue<u32> queue;
    std::atomic<s32> busy{0};
    // Beyond what a 16-bit index can count. High values start at 70000, so the first pop must give
    // 70000 and the 70001st must give 0.
    constexpr u32 count = 70000;
    for (u32 i = 0; i < count; ++i) {
        queue.push_lo(i);
        queue.push_hi(count + i);
    }
    for (u32 i = 0; i < count; ++i)
        ASSERT_EQ(queue.pop(busy), count + i);
    for (u32 i = 0; i < count; ++i)
        ASSERT_EQ(queue.pop(busy), i);
    u32 none;
    EXPECT_FALSE(queue.try_pop(none));
}

// Taking from a long list while it is refilled keeps first-in-first-out
// across the moments the taken front is dropped.
TEST(async_queue, interleaved_pushes_and_pops_keep_the_order)
{
    streaming::async_queue<u32> queue;
    std::atomic<s32> busy{0};
    u32 next_in = 0;
    u32 next_out = 0;
    // Each round leaves 1,000 elements behind, so the backlog grows to 50,000 before the last loop
    // drains it.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 3000; ++i)
            queue.push_lo(next_in++);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(queue.pop(busy), next_out++);
    }
    while (next_out < next_in)
        ASSERT_EQ(queue.pop(busy), next_out++);
    EXPECT_TRUE(queue.empty());
}

// Sums what it pops until it meets 0, so real values must start at 1. It returns without lowering
// busy for that 0, which is why the test expects a count of 1.
struct consumer {
    void run(void*)
    {
        for (;;) {
            const u32 value = queue->pop(busy);
            if (value == 0) {
                done.signal();
                return;
            }
            sum += value;
            busy--;
        }
    }
    streaming::async_queue<u32>* queue;
    std::atomic<s32> busy{0};
    std::atomic<u64> sum{0};
    threading::semaphore done;
};

TEST(async_queue, a_consumer_thread_gets_every_element_once)
{
    streaming::async_queue<u32> queue;
    consumer c;
    // Set before the spawn, since the new thread uses the pointer at once.
    c.queue = &queue;
    ASSERT_NE(threading::spawn(0, fastdelegate::MakeDelegate<&consumer::run>(&c), "test-consumer", 0, nullptr),
              nullptr);
    constexpr u32 count = 20000;
    // Odd values go low and even ones high. Their order depends on timing, so the test compares
    // the sum, 200,010,000, which does not.
    for (u32 i = 1; i <= count; ++i)
        (i % 2 ? queue.push_lo(i) : queue.push_hi(i));
    // Pushed last onto the low list, the 0 comes out after every other element: high ones go first
    // and low ones keep their order.
    queue.push_lo(0);
    // Also keeps the queue and the consumer, both locals, alive while the thread works on them.
    c.done.wait();
    EXPECT_EQ(c.sum.load(), u64(count) * (count + 1) / 2);
    EXPECT_EQ(c.busy.load(), 1) << "only the final element is still counted";
}

TEST(async_queue, try_pop_takes_without_counting_busy)
{
    streaming::async_queue<u32> queue;
    u32 value = 0;
    EXPECT_FALSE(queue.try_pop(value));
    queue.push_lo(5);
    queue.push_hi(6);
    EXPECT_TRUE(queue.try_pop(value));
    EXPECT_EQ(value, 6u);
    EXPECT_TRUE(queue.try_pop(value));
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(queue.try_pop(value));
}

} // namespace
