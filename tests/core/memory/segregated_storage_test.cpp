/*
 * Checks a pool that cuts chunks into equal elements by watching addresses, chunk counts and a
 * counter of live objects. The single-threaded tests fix the order in which fresh and released
 * elements are handed out; the last test runs four threads on one pool and looks for elements
 * given out twice. Chunk counts are compared exactly where the calls decide them, and by an upper
 * bound where thread timing does.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/memory/segregated_storage.h"

namespace {

// The counter lives in the test, so it shows whether create and destroy run the constructor and
// destructor as well as handling memory.
struct counted_element {
    counted_element(int value, int* alive) : value(value), alive(alive) { ++*alive; }
    ~counted_element() { --*alive; }
    int value;
    int* alive;
    char payload[20];
};

using storage4 = segregated_storage<counted_element, 4>;

TEST(segregated_storage, a_chunk_hands_out_its_elements_in_address_order)
{
    storage4 pool;
    int alive = 0;
    std::vector<counted_element*> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(pool.create(i, &alive));
    EXPECT_EQ(pool.chunk_count(), 1u);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(reinterpret_cast<char*>(made[i]) - reinterpret_cast<char*>(made[i - 1]),
                  std::ptrdiff_t(storage4::element_stride));
    // The first chunk's four elements are taken, so the fifth must open a second chunk; releasing
    // all five later leaves both chunks in place.
    made.push_back(pool.create(4, &alive));
    EXPECT_EQ(pool.chunk_count(), 2u);
    EXPECT_EQ(alive, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(made[i]->value, i);
    for (auto* e : made)
        pool.destroy(e);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(pool.chunk_count(), 2u);
}

TEST(segregated_storage, released_elements_are_reused_last_first)
{
    storage4 pool;
    int alive = 0;
    counted_element* a = pool.create(1, &alive);
    counted_element* b = pool.create(2, &alive);
    pool.destroy(a);
    pool.destroy(b);
    EXPECT_EQ(pool.create(3, &alive), b);
    EXPECT_EQ(pool.create(4, &alive), a);
    pool.destroy(nullptr);
    pool.deallocate(nullptr);
    EXPECT_EQ(alive, 2);
}

TEST(segregated_storage, elements_smaller_than_a_link_take_a_pointer_each)
{
    segregated_storage<u8, 3> pool;
    static_assert(segregated_storage<u8, 3>::element_stride == sizeof(void*));
    u8* a = pool.create(u8(7));
    u8* b = pool.create(u8(9));
    EXPECT_EQ(reinterpret_cast<char*>(b) - reinterpret_cast<char*>(a), std::ptrdiff_t(sizeof(void*)));
    EXPECT_EQ(*a, 7);
    EXPECT_EQ(*b, 9);
}

// More chunks than the chunk list keeps inline; the storage frees them all
// when it goes (the leak checker sees any it forgets).
TEST(segregated_storage, grows_past_the_inline_chunk_list)
{
    // With one element per chunk and nothing released, 40 creates need 40 chunks.
    segregated_storage<u64, 1, threading::mutex> pool("test pool");
    for (u64 i = 0; i < 40; ++i)
        *pool.create(i) += 1;
    EXPECT_EQ(pool.chunk_count(), 40u);
}

TEST(segregated_storage, concurrent_users_never_share_an_element)
{
    struct slot {
        int owner;
        int index;
    };
    segregated_storage<slot, 8> pool;
    constexpr int threads = 4;
    constexpr int per_thread = 200;
    std::vector<std::thread> workers;
    // Each worker writes its own entry and the main thread reads after the joins, so the counts
    // need no lock.
    std::vector<int> mismatches(threads, 0);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                std::vector<slot*> mine;
                for (int i = 0; i < per_thread; ++i)
                    mine.push_back(pool.create(slot{t, i}));
                for (int i = 0; i < per_thread; ++i)
                    if (mine[i]->owner != t || mine[i]->index != i)
                        ++mismatches[t];
                for (auto* s : mine)
                    pool.destroy(s);
            }
        });
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(mismatches[t], 0);
    // At most 4 * 200 = 800 slots are live at once, so 800 / 8 = 100 chunks are enough, provided
    // released slots are reused across the 20 rounds.
    EXPECT_LE(pool.chunk_count(), u32(threads * per_thread / 8));
}

} // namespace
