/*
 * Drives the containers that keep their first elements inside the object, and checks where the
 * data lies, what the heap is asked for and which values survive. Most tests share a fixture that
 * zeroes static counters before the body and expects balanced lifetimes and no live heap blocks
 * after it. Elements of the type tracked feed those counters, and test_allocator logs the heap
 * requests in elements, not bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/tracked.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_svector.h"

namespace {

// Tests whether the data pointer falls within the bytes of the vector object itself; a heap block
// lies outside that range.
template <class Vector>
bool is_inline(const Vector& v)
{
    const char* data = reinterpret_cast<const char*>(v.data());
    const char* object = reinterpret_cast<const char*>(&v);
    return data >= object && data < object + sizeof(v);
}

class inline_lifetimes : public ::testing::Test {
protected:
    void SetUp() override
    {
        tracked::counts = {};
        test_heap::reset();
    }
    void TearDown() override
    {
        // The locals of the test body are gone by now, so a positive count here means an element
        // that was never destroyed.
        EXPECT_EQ(tracked::counts.live(), 0);
        EXPECT_EQ(tracked::counts.misplaced, 0);
        EXPECT_EQ(test_heap::live_blocks, 0);
        test_heap::reset();
    }
};

using small_list = u_hvector<tracked, 16, test_allocator>;

} // namespace

TEST_F(inline_lifetimes, hvector_stays_inline_up_to_n_then_grows_to_one_and_a_half)
{
    small_list v;
    EXPECT_EQ(v.capacity(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(v.emplace_back(i), nullptr);
    EXPECT_TRUE(is_inline(v));
    EXPECT_TRUE(test_heap::requests.empty());

    // The 17th element no longer fits: 16 + 16 / 2 = 24 is asked for in a single request.
    EXPECT_NE(v.emplace_back(16), nullptr);
    EXPECT_FALSE(is_inline(v));
    EXPECT_EQ(test_heap::requests, (std::vector<u32>{24}));
    EXPECT_EQ(v.capacity(), 24u);
    EXPECT_EQ(v.size(), 17u);
    EXPECT_EQ(v[16].value, 16);
    EXPECT_EQ(v[0].value, 0);
}

TEST_F(inline_lifetimes, hvector_returns_inline_when_shrunk_or_released)
{
    small_list v;
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(v.emplace_back(i), nullptr);
    while (v.size() > 3)
        v.pop_back();
    // Three elements fit the 16 inline places, so they move back into the object and the block is
    // freed.
    EXPECT_EQ((v.inner_try_reserve<1, 1>(3)), 1);
    EXPECT_TRUE(is_inline(v));
    EXPECT_EQ(v.capacity(), 16u);
    EXPECT_EQ(test_heap::live_blocks, 0);
    EXPECT_EQ(values_of(v), (std::vector<int>{0, 1, 2}));

    // Goes past 16 again so that release() starts from a heap block.
    for (int i = 3; i < 20; ++i)
        EXPECT_NE(v.emplace_back(i), nullptr);
    v.release();
    EXPECT_TRUE(is_inline(v));
    EXPECT_EQ(v.capacity(), 16u);
    EXPECT_EQ(test_heap::live_blocks, 0);

    ASSERT_TRUE(v.resize(40));
    EXPECT_EQ(v.capacity(), 40u);
    v.clear(true);
    EXPECT_EQ(v.capacity(), 16u);
}

TEST_F(inline_lifetimes, hvector_reserve_uninit_within_n_needs_no_heap)
{
    small_list v;
    ASSERT_TRUE(v.reserve_uninit(16));
    EXPECT_TRUE(is_inline(v));
    ASSERT_TRUE(v.reserve_uninit(17));
    EXPECT_EQ(v.capacity(), 17u);
    EXPECT_EQ(test_heap::requests, (std::vector<u32>{17}));
}

TEST_F(inline_lifetimes, hvector_moves_inline_elements_and_takes_heap_blocks)
{
    small_list inline_source;
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(inline_source.emplace_back(i), nullptr);
    // Inline elements are part of the source object, so no pointer can be handed over: the
    // elements themselves must move.
    small_list a(std::move(inline_source));
    EXPECT_TRUE(is_inline(a));
    EXPECT_TRUE(inline_source.empty());
    EXPECT_EQ(values_of(a), (std::vector<int>{0, 1, 2}));

    small_list heap_source;
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(heap_source.emplace_back(i), nullptr);
    // The address is kept to show that the block changes owner instead of being copied.
    const tracked* block = heap_source.data();
    small_list b(std::move(heap_source));
    EXPECT_EQ(b.data(), block);
    EXPECT_TRUE(is_inline(heap_source));
    EXPECT_EQ(heap_source.capacity(), 16u);
    EXPECT_EQ(b.size(), 20u);

    // The three inline elements of a must be destroyed here, or the teardown count would not reach
    // 0.
    a = std::move(b);
    EXPECT_EQ(a.data(), block);
    b = a;
    EXPECT_EQ(values_of(b), values_of(a));
    EXPECT_NE(b.data(), a.data());

    // A vector that was moved from must still take new elements and assignments.
    EXPECT_NE(heap_source.emplace_back(5), nullptr);
    heap_source = a;
    EXPECT_EQ(heap_source.size(), 20u);
}

TEST_F(inline_lifetimes, hvector_keeps_the_16_bit_limit)
{
    u_hvector<u8, 8> v;
    ASSERT_TRUE(v.resize(65535));
    EXPECT_FALSE(v.push_back(1));
    EXPECT_EQ(v.size(), 65535u);
}

TEST_F(inline_lifetimes, svector_refuses_more_than_n)
{
    u_svector<tracked, 4> v;
    EXPECT_TRUE(is_inline(v));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(v.push_back(tracked(i)));
    EXPECT_FALSE(v.push_back(tracked(4)));
    EXPECT_FALSE(v.insert(0, tracked(4)));
    EXPECT_FALSE(v.resize(5));
    // The refusal must come before any element is dropped; the values are compared right after.
    EXPECT_FALSE(v.reserve_uninit(5));
    EXPECT_EQ(values_of(v), (std::vector<int>{0, 1, 2, 3}));

    // Erasing leaves 0, 2, 3 and one free place, which the insert at the front then uses.
    v.erase(1);
    EXPECT_TRUE(v.insert(0, tracked(9)));
    EXPECT_EQ(values_of(v), (std::vector<int>{9, 0, 2, 3}));

    u_svector<tracked, 4> copy(v);
    u_svector<tracked, 4> moved(std::move(v));
    EXPECT_EQ(values_of(copy), values_of(moved));
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(is_inline(moved));
    moved.release();
    EXPECT_EQ(moved.capacity(), 4u);
}

TEST(u_sarray, is_a_plain_fixed_array)
{
    u_sarray<float, 3> a = {{1.0f, 2.0f, 3.0f}};
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(sizeof(a), 3 * sizeof(float));
    float sum = 0;
    for (float f : a)
        sum += f;
    EXPECT_EQ(sum, 6.0f);
    u_sarray<float, 3> b = a;
    b[1] = 5.0f;
    EXPECT_EQ(a[1], 2.0f);
    EXPECT_EQ(b.data()[1], 5.0f);
}
