/*
 * One thread nests two holders on a lock while a second thread waits for it, which gets in only
 * once the outer scope ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/threading/owner_spin_lock.h"

TEST(owner_spin_lock, the_holder_takes_it_again_and_only_the_outermost_releases)
{
    threading::owner_spin_lock lock;
    std::atomic<bool> other_got_it{false};
    // Declared outside the scope so that it can be joined after outer is released; joining while
    // outer still holds the lock would deadlock.
    std::thread other;
    {
        threading::owner_spin_lock::holder outer(lock);
        {
            threading::owner_spin_lock::holder inner(lock);
            EXPECT_TRUE(lock.held_by_caller());
        }
        // The inner scope did not release it.
        EXPECT_TRUE(lock.held_by_caller());
        other = std::thread([&] {
            threading::owner_spin_lock::holder hold(lock);
            other_got_it = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(other_got_it.load());
    }
    other.join();
    EXPECT_TRUE(other_got_it.load());
    EXPECT_FALSE(lock.held_by_caller());
}
