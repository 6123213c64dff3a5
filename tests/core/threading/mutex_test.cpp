/*
 * Exclusion is checked from a second thread, semaphore counts by polling on one thread, and the
 * spin lock by two threads contending for a plain int.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/threading/mutex.h"

TEST(mutex, recursive_lock_needs_matching_unlocks)
{
    threading::mutex m("test");
    m.lock();
    m.lock();
    m.unlock();
    // Starts true, so the check below passes only if the other thread's trylock ran and returned
    // false.
    bool other_got_it = true;
    std::thread([&] { other_got_it = m.trylock(); }).join();
    EXPECT_FALSE(other_got_it);
    m.unlock();
    std::thread([&] {
        other_got_it = m.trylock();
        if (other_got_it)
            m.unlock();
    }).join();
    EXPECT_TRUE(other_got_it);
}

TEST(semaphore, trywait_takes_only_signals_given)
{
    threading::semaphore s;
    EXPECT_FALSE(s.trywait(0));
    s.signal();
    EXPECT_TRUE(s.trywait(0));
    EXPECT_FALSE(s.trywait(0));
    s.signal(3);
    EXPECT_TRUE(s.wait());
    EXPECT_TRUE(s.trywait(10));
    EXPECT_TRUE(s.trywait(0));
    // The three signals went to the wait and the two trywaits above, so this fourth take finds
    // none.
    EXPECT_FALSE(s.trywait(2));
}

TEST(semaphore, wait_wakes_on_signal_from_another_thread)
{
    threading::semaphore s;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s.signal();
    });
    EXPECT_TRUE(s.wait());
    t.join();
}

TEST(spin_lock, serialises_increments)
{
    threading::spin_lock lock;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 100000; ++i) {
            // Without the lock the increments would race, and lost ones would leave the total
            // below 200000.
            threading::scoped_lock<threading::spin_lock> hold(lock);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 200000);
}
