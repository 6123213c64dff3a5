/*
 * Pins down the growth, failure and lifetime rules of the heap vectors with 16-bit and 32-bit
 * counts. Capacities are compared exactly, because growth by half, exact requests and the cap at
 * the limit each leave a different number. Element handling is checked with two counting types:
 * tracked must be moved by its constructors, while tracked_reloc may be moved bytewise. Refused
 * operations are followed by checks that size, capacity and elements are unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/containers/tracked.h"
#include "core/containers/u_vector.h"

namespace {

// Pushes default values and notes each capacity once, when it first differs from the last one
// seen.
template <class Vector>
std::vector<u32> capacities_under_pushes(Vector& v, u32 pushes)
{
    std::vector<u32> seen;
    for (u32 i = 0; i < pushes; ++i) {
        EXPECT_TRUE(v.push_back(typename Vector::value_type()));
        if (seen.empty() || seen.back() != v.capacity())
            seen.push_back(v.capacity());
    }
    return seen;
}

// The counters are static and shared by the tests, so each test starts from zero and must end with
// every element destroyed.
class vector_lifetimes : public ::testing::Test {
protected:
    void SetUp() override
    {
        tracked::counts = {};
        tracked_reloc::counts = {};
    }
    void TearDown() override
    {
        EXPECT_EQ(tracked::counts.live(), 0);
        // Checked for tracked only: the relocatable kind never counts a misplaced element.
        EXPECT_EQ(tracked::counts.misplaced, 0);
        EXPECT_EQ(tracked_reloc::counts.live(), 0);
    }
};

} // namespace

TEST(u_vector, single_pushes_grow_by_half)
{
    u_vector<int> v;
    // Each step is the old capacity plus half of it, rounded down, but at least the size needed: 1
    // + 0 is too small for two elements, so 2 is taken; later 9 + 4 = 13 and 19 + 9 = 28.
    EXPECT_EQ(capacities_under_pushes(v, 20),
              (std::vector<u32>{1, 2, 3, 4, 6, 9, 13, 19, 28}));
}

TEST(u_vector, refuses_the_65536th_element_and_stays_intact)
{
    u_vector<u8> v;
    // Resizing takes exactly 65534 places, so the next push has to grow, and only one more element
    // is allowed.
    ASSERT_TRUE(v.resize(65534));
    for (u32 i = 0; i < 65534; ++i)
        v[i] = u8(i);
    ASSERT_TRUE(v.push_back(u8(65534)));
    EXPECT_EQ(v.capacity(), 65535u);

    EXPECT_FALSE(v.push_back(1));
    EXPECT_EQ(v.emplace_back(u8(1)), nullptr);
    // The refusal must come before any element is shifted; v[0] is checked below.
    EXPECT_FALSE(v.insert(0, 1));
    EXPECT_FALSE(v.resize(65536));
    EXPECT_FALSE(v.reserve(65536));
    EXPECT_EQ((v.inner_try_reserve<0, 0>(65536)), 0);

    EXPECT_EQ(v.size(), 65535u);
    EXPECT_EQ(v.capacity(), 65535u);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[65534], u8(65534));
}

TEST(u_vector, growth_past_the_limit_takes_the_limit_at_once)
{
    u_vector<u8> v;
    ASSERT_TRUE(v.resize(50000));
    EXPECT_EQ(v.capacity(), 50000u);
    // Half more would be 75000, over the limit, so the capacity becomes 65535 at once.
    ASSERT_TRUE(v.push_back(7));
    EXPECT_EQ(v.capacity(), 65535u);
    EXPECT_EQ(v.back(), 7);
    // The last third fills in place: no copy per append.
    const u8* storage = v.data();
    while (v.size() < 65535)
        ASSERT_TRUE(v.push_back(8));
    EXPECT_EQ(v.data(), storage);
    EXPECT_EQ(v.capacity(), 65535u);
}

TEST(u_vector32, grows_past_65535)
{
    u_vector32<u8> v;
    // Passes 65535, the most a 16-bit count can hold.
    for (u32 i = 0; i < 70000; ++i)
        ASSERT_TRUE(v.push_back(u8(i)));
    EXPECT_EQ(v.size(), 70000u);
    EXPECT_EQ(v[69999], u8(69999));
}

TEST(u_vector32, limit_keeps_byte_sizes_within_32_bits)
{
    struct megabyte {
        u8 bytes[1 << 20];
    };
    // The limit is 4095 elements here, so that count times element size still fits in 32 bits.
    EXPECT_EQ(u_vector32<megabyte>::max_count, 0xFFFFFFFFu / (1u << 20));
    EXPECT_EQ(u_vector32<u8>::max_count, 0xFFFFFFFFu);
    EXPECT_EQ(u_vector<u8>::max_count, 65535u);
}

TEST(u_vector, allocation_failure_retries_with_the_bare_need)
{
    test_heap::reset();
    {
        u_vector<int, test_allocator> v;
        ASSERT_TRUE(v.reserve(100));
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(v.push_back(i));

        // Growth from 100 asks for 150, which the limit refuses, and then for the bare 101, which
        // it allows.
        test_heap::limit = 120;
        test_heap::requests.clear();
        ASSERT_TRUE(v.push_back(100));
        EXPECT_EQ(test_heap::requests, (std::vector<u32>{150, 101}));
        EXPECT_EQ(v.capacity(), 101u);

        // Now both 151 and 102 are over the limit, so the push fails and the old block must stay
        // in use.
        test_heap::limit = 101;
        test_heap::requests.clear();
        EXPECT_FALSE(v.push_back(101));
        EXPECT_EQ(test_heap::requests, (std::vector<u32>{151, 102}));
        EXPECT_EQ(v.size(), 101u);
        EXPECT_EQ(v.capacity(), 101u);
        for (int i = 0; i < 101; ++i)
            ASSERT_EQ(v[i], i);

        // These calls name their size, so there is no smaller need to fall back on: one request
        // each.
        test_heap::requests.clear();
        EXPECT_FALSE(v.resize(200));
        // This call may drop the elements when it grows, but not when the allocation fails.
        EXPECT_FALSE(v.reserve_uninit(200));
        int source[200] = {};
        EXPECT_FALSE(v.assign(source, source + 200));
        EXPECT_EQ(test_heap::requests, (std::vector<u32>{200, 200, 200}));
        EXPECT_EQ(v.size(), 101u);
        EXPECT_EQ(v[100], 100);
    }
    EXPECT_EQ(test_heap::live_blocks, 0);
    // The limit is static and would otherwise make allocations in later tests fail.
    test_heap::reset();
}

TEST(u_vector, exact_and_shrinking_reserve)
{
    u_vector<int> v;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(v.push_back(i));
    EXPECT_EQ(v.capacity(), 13u);

    // The first template argument asks for the exact size, the second allows shrinking. Without
    // shrinking, 12 is already met by 13 and nothing changes.
    EXPECT_EQ((v.inner_try_reserve<1, 0>(12)), 1);
    EXPECT_EQ(v.capacity(), 13u);
    // Exactly 14, where growth by half would give 19.
    EXPECT_EQ((v.inner_try_reserve<1, 0>(14)), 1);
    EXPECT_EQ(v.capacity(), 14u);

    // Five places cannot hold the ten elements, so the call returns 0 and changes nothing.
    EXPECT_EQ((v.inner_try_reserve<1, 1>(5)), 0);
    EXPECT_EQ(v.capacity(), 14u);
    EXPECT_EQ((v.inner_try_reserve<1, 1>(10)), 1);
    EXPECT_EQ(v.capacity(), 10u);
    EXPECT_EQ((v.inner_try_reserve<1, 1>(10)), 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(v[i], i);

    v.clear();
    // Shrinking an empty vector to 0 gives the block back and leaves a null data pointer.
    EXPECT_EQ((v.inner_try_reserve<1, 1>(0)), 1);
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(v.data(), nullptr);
}

TEST(u_vector, reserve_uninit_then_resize_keeps_written_scalars)
{
    u_vector<u8> v;
    ASSERT_TRUE(v.reserve_uninit(4));
    EXPECT_EQ(v.capacity(), 4u);
    EXPECT_EQ(v.size(), 0u);
    // The bytes are written beyond the size but within the capacity. The resize then only counts
    // them in and must not zero them.
    std::memcpy(v.data(), "abcd", 4);
    ASSERT_TRUE(v.resize(4));
    EXPECT_EQ(std::memcmp(v.data(), "abcd", 4), 0);
}

TEST(u_vector, extend_unset_counts_elements_within_the_capacity_only)
{
    u_vector<u32> v;
    ASSERT_TRUE(v.reserve(5));
    ASSERT_TRUE(v.push_back(7));
    // The three places count towards the size at once but hold no set values, so the caller must
    // write them before reading.
    u32* room = v.extend_unset(3);
    ASSERT_EQ(room, v.data() + 1);
    room[0] = 1, room[1] = 2, room[2] = 3;
    EXPECT_EQ(v.size(), 4u);
    // Four of the five places are taken; the vector must not grow for two more, so the call
    // returns null and the size stays.
    EXPECT_EQ(v.extend_unset(2), nullptr) << "one place left";
    EXPECT_EQ(v.size(), 4u);
    EXPECT_EQ(v.capacity(), 5u);
    EXPECT_NE(v.extend_unset(1), nullptr);
    // 7 + 1 + 2 + 3 = 13. The fifth element was never written and is left out.
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 13u);
}

TEST_F(vector_lifetimes, reserve_uninit_drops_elements_only_when_it_must_grow)
{
    u_vector<tracked> v;
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(v.emplace_back(i), nullptr);
    // The pushes already gave a capacity of 3, so there is no growth and the elements stay.
    ASSERT_TRUE(v.reserve_uninit(3));
    EXPECT_EQ(v.size(), 3u);

    // A new block is needed and the old elements are destroyed, not moved over.
    ASSERT_TRUE(v.reserve_uninit(100));
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), 100u);
    EXPECT_EQ(tracked::counts.live(), 0);
}

TEST_F(vector_lifetimes, growth_moves_non_relocatable_elements_one_by_one)
{
    u_vector<tracked> v;
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(v.emplace_back(i), nullptr);
    // Capacities 1, 2, 3, 4, 6: four growths moving 1 + 2 + 3 + 4 elements.
    EXPECT_EQ(tracked::counts.constructed, 5);
    EXPECT_EQ(tracked::counts.moved, 10);
    EXPECT_EQ(tracked::counts.copied, 0);
    EXPECT_EQ(tracked::counts.live(), 5);
    EXPECT_EQ(values_of(v), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(vector_lifetimes, growth_moves_relocatable_elements_bytewise)
{
    u_vector<tracked_reloc> v;
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(v.emplace_back(i), nullptr);
    // The block was replaced four times, yet no move constructor or destructor ran; the teardown
    // shows that each element is still destroyed once.
    EXPECT_EQ(tracked_reloc::counts.moved, 0);
    EXPECT_EQ(tracked_reloc::counts.destroyed, 0);
    EXPECT_EQ(values_of(v), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(vector_lifetimes, push_back_copies_lvalues_and_moves_rvalues)
{
    u_vector<tracked> v;
    // Room for all elements up front, so that growth adds no moves to the counts below.
    v.reserve(4);
    tracked a(1);
    EXPECT_TRUE(v.push_back(a));
    EXPECT_TRUE(v.push_back(tracked(2)));
    EXPECT_EQ(tracked::counts.copied, 1);
    EXPECT_EQ(tracked::counts.moved, 1);
    EXPECT_EQ(values_of(v), (std::vector<int>{1, 2}));
}

TEST_F(vector_lifetimes, elements_of_the_array_itself_may_be_pushed_and_inserted)
{
    u_vector<tracked> v;
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(v.emplace_back(i), nullptr);
    ASSERT_EQ(v.size(), v.capacity());
    // The vector is full and the argument lies in the block about to be replaced, so its value
    // must be taken before that block goes.
    EXPECT_TRUE(v.push_back(v[0]));
    // Here one place is free: no growth, but the shift moves the very element that is being
    // inserted.
    EXPECT_TRUE(v.insert(0, v[4]));
    ASSERT_EQ(v.size(), v.capacity());
    // Full again, so this insert has to grow while its source lies in the old block.
    EXPECT_TRUE(v.insert(2, v[1]));
    EXPECT_EQ(values_of(v), (std::vector<int>{0, 0, 0, 1, 2, 3, 0}));

    u_vector<tracked_reloc> r;
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(r.emplace_back(i), nullptr);
    EXPECT_TRUE(r.push_back(r[3]));
    EXPECT_TRUE(r.insert(0, r[4]));
    EXPECT_EQ(values_of(r), (std::vector<int>{3, 0, 1, 2, 3, 3}));
}

TEST_F(vector_lifetimes, insert_keeps_order_for_both_kinds)
{
    struct insert_case {
        u32 index;
        std::vector<int> expected;
    };
    const insert_case cases[] = {
        {0, {9, 0, 1, 2, 3}},
        {2, {0, 1, 9, 2, 3}},
        {4, {0, 1, 2, 3, 9}},
    };
    // Four pushes fill the capacity of 4, so each insert also grows. Index 4 equals the size and
    // appends.
    for (const insert_case& c : cases) {
        u_vector<tracked> v;
        u_vector<tracked_reloc> r;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NE(v.emplace_back(i), nullptr);
            EXPECT_NE(r.emplace_back(i), nullptr);
        }
        ASSERT_TRUE(v.insert(c.index, tracked(9)));
        ASSERT_TRUE(r.insert(c.index, tracked_reloc(9)));
        EXPECT_EQ(values_of(v), c.expected) << "index " << c.index;
        EXPECT_EQ(values_of(r), c.expected) << "index " << c.index;
    }
}

TEST_F(vector_lifetimes, erase_keeps_order_and_destroys_one)
{
    for (u32 index : {0u, 2u, 4u}) {
        u_vector<tracked> v;
        u_vector<tracked_reloc> r;
        for (int i = 0; i < 5; ++i) {
            EXPECT_NE(v.emplace_back(i), nullptr);
            EXPECT_NE(r.emplace_back(i), nullptr);
        }
        std::vector<int> expected{0, 1, 2, 3, 4};
        expected.erase(expected.begin() + index);
        v.erase(index);
        r.erase(r.begin() + index);
        EXPECT_EQ(values_of(v), expected);
        EXPECT_EQ(values_of(r), expected);
        // The vectors of the previous round are destroyed, so only this round's four elements
        // count.
        EXPECT_EQ(tracked::counts.live(), 4);
        EXPECT_EQ(tracked_reloc::counts.live(), 4);
    }
}

TEST_F(vector_lifetimes, erase_fast_moves_the_last_element_into_the_gap)
{
    u_vector<tracked> v;
    u_vector<tracked_reloc> r;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(v.emplace_back(i), nullptr);
        EXPECT_NE(r.emplace_back(i), nullptr);
    }
    // The last element, 3, takes the place of 1, so the order is not kept.
    v.erase_fast(1);
    r.erase_fast(1);
    EXPECT_EQ(values_of(v), (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(values_of(r), (std::vector<int>{0, 3, 2}));

    const int assigned = tracked::counts.assigned;
    // Index 2 is the last element: it is only destroyed, not assigned to itself.
    v.erase_fast(2);
    EXPECT_EQ(tracked::counts.assigned, assigned);
    EXPECT_EQ(values_of(v), (std::vector<int>{0, 3}));
    EXPECT_EQ(tracked::counts.live(), 2);
}

TEST(u_vector_erase, erase_fast_every_removes_each_equal_element_and_looks_at_every_moved_one)
{
    struct erase_case {
        std::vector<int> before;
        int value;
        std::vector<int> after;
        u32 removed;
    };
    const erase_case cases[] = {
        {{1, 2, 1, 3, 1}, 1, {3, 2}, 3},
        {{1, 1}, 1, {}, 2},
        {{2, 3}, 1, {2, 3}, 0},
        {{}, 1, {}, 0},
    };
    for (const erase_case& each : cases) {
        u_vector<int> v;
        for (int item : each.before)
            ASSERT_TRUE(v.push_back(item));
        EXPECT_EQ(v.erase_fast_every(each.value), each.removed);
        EXPECT_EQ(std::vector<int>(v.begin(), v.end()), each.after);
    }
}

TEST_F(vector_lifetimes, resize_constructs_and_destroys_the_difference)
{
    u_vector<tracked> v;
    ASSERT_TRUE(v.resize(3));
    EXPECT_EQ(v.capacity(), 3u);
    EXPECT_EQ(tracked::counts.constructed, 3);
    EXPECT_EQ(values_of(v), (std::vector<int>{0, 0, 0}));
    // Shrinking destroys two elements but keeps the storage.
    ASSERT_TRUE(v.resize(1));
    EXPECT_EQ(tracked::counts.live(), 1);
    EXPECT_EQ(v.capacity(), 3u);
}

TEST_F(vector_lifetimes, clear_keeps_storage_and_release_frees_it)
{
    u_vector<tracked> v;
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(v.emplace_back(i), nullptr);
    v.clear();
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), 6u);
    EXPECT_EQ(tracked::counts.live(), 0);

    EXPECT_NE(v.emplace_back(1), nullptr);
    // With true, clear gives up the storage too, unlike the plain call above.
    v.clear(true);
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(v.data(), nullptr);

    EXPECT_NE(v.emplace_back(1), nullptr);
    v.release();
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(tracked::counts.live(), 0);
}

TEST_F(vector_lifetimes, copies_and_moves)
{
    u_vector<tracked> a;
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(a.emplace_back(i), nullptr);

    u_vector<tracked> b(a);
    EXPECT_EQ(values_of(b), values_of(a));
    EXPECT_EQ(b.capacity(), 3u);

    u_vector<tracked> c;
    EXPECT_NE(c.emplace_back(7), nullptr);
    c = a;
    EXPECT_EQ(values_of(c), (std::vector<int>{0, 1, 2}));
    const auto& same = c; // an alias: the compiler warns of a plain self-assignment
    // Clearing the target before copying would lose the elements here.
    c = same;
    EXPECT_EQ(values_of(c), (std::vector<int>{0, 1, 2}));

    const tracked* storage = a.data();
    // Compared after the move to show that the block changes owner without moving a single
    // element.
    const int moved = tracked::counts.moved;
    u_vector<tracked> d(std::move(a));
    EXPECT_EQ(d.data(), storage);
    EXPECT_EQ(tracked::counts.moved, moved);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), 0u);

    c = std::move(d);
    EXPECT_EQ(c.data(), storage);
    EXPECT_EQ(values_of(c), (std::vector<int>{0, 1, 2}));
}

TEST_F(vector_lifetimes, assign_from_a_range_inside_the_array)
{
    u_vector<tracked> v;
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(v.emplace_back(i), nullptr);
    // The source range is part of the target, so the elements must be copied before they are
    // destroyed or overwritten.
    ASSERT_TRUE(v.assign(v.begin() + 1, v.begin() + 4));
    EXPECT_EQ(values_of(v), (std::vector<int>{1, 2, 3}));

    // An empty range is valid and leaves the vector empty.
    ASSERT_TRUE(v.assign(v.begin(), v.begin()));
    EXPECT_TRUE(v.empty());
}

TEST(u_vector, pop_back_ends_and_erase_by_literal_index)
{
    u_vector<int> v;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(v.push_back(i));
    EXPECT_EQ(v.front(), 0);
    EXPECT_EQ(v.back(), 2);
    v.pop_back();
    EXPECT_EQ(v.back(), 1);
    EXPECT_EQ(v.end() - v.begin(), 2);
    // A literal 0 is also a null pointer constant. As erase takes both an index and an iterator,
    // the call must still compile and mean the index.
    v.erase(0);
    EXPECT_EQ(v.front(), 1);
}
