/*
 * Checks an allocator that serves the renderer's arrays from one fixed pool and turns to the main
 * heap when a block does not fit. The tests work on the single record behind rmem_storage(), so a
 * block kept by one of them would leave less room for the next in the same process. Where a block
 * came from is judged by its address alone, and pool_validate checks the pool again after the
 * frees.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/u_vector.h"
#include "core/memory/u_memory.h"
#include "uRender/rmem_alloc.h"

namespace {

// The range is half open: an address equal to end is already outside the pool.
bool in_pool(const void* block)
{
    const char* address = static_cast<const char*>(block);
    return address >= rmem_storage().begin && address < rmem_storage().end;
}

} // namespace

TEST(rmem_alloc, the_pool_is_made_on_first_use_with_512_kib)
{
    rmem_record& record = rmem_storage();
    ASSERT_NE(record.pool, nullptr);
    EXPECT_EQ(record.end - record.begin, 0x80000);
    EXPECT_EQ(&rmem_storage(), &record);
    EXPECT_TRUE(memory().pool_validate(record.pool));
}

TEST(rmem_alloc, small_blocks_come_from_the_pool_large_ones_from_the_main_heap)
{
    using floats = rmem_alloc<sizeof(float), alignof(float)>;
    void* small = floats::allocate(100);
    // The argument counts elements, not bytes: 0x80000 floats are 2 MiB, four times the whole
    // pool.
    void* large = floats::allocate(0x80000);
    ASSERT_TRUE(small && large);
    EXPECT_TRUE(in_pool(small));
    EXPECT_FALSE(in_pool(large));
    EXPECT_EQ(reinterpret_cast<size_t>(small) % 16, 0u);
    floats::deallocate(small, 100);
    floats::deallocate(large, 0x80000);  // to the main heap: no leak, no bad free
    floats::deallocate(nullptr, 0);
    EXPECT_TRUE(memory().pool_validate(rmem_storage().pool));
}

TEST(rmem_alloc, a_full_pool_falls_back_to_the_main_heap)
{
    using pages = rmem_alloc<4096, 16>;
    std::vector<void*> blocks;
    bool fell_back = false;
    // A block is 8 * 4096 bytes, or 32 KiB, so at most 16 fit in 512 KiB and the loop ends by the
    // 17th. The heap block that ends it is kept too, and freed with the others.
    while (!fell_back) {
        void* block = pages::allocate(8);
        ASSERT_NE(block, nullptr);
        fell_back = !in_pool(block);
        blocks.push_back(block);
    }
    EXPECT_GT(blocks.size(), 10u);
    for (void* block : blocks)
        pages::deallocate(block, 8);
    EXPECT_TRUE(memory().pool_validate(rmem_storage().pool));
    void* again = pages::allocate(8);
    EXPECT_TRUE(in_pool(again)) << "freed pool room is used again";
    pages::deallocate(again, 8);
}

TEST(rmem_alloc, over_aligned_elements_keep_their_alignment)
{
    struct alignas(64) cache_line {
        float v[16];
    };
    using lines = rmem_alloc<sizeof(cache_line), alignof(cache_line)>;
    void* block = lines::allocate(3);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<size_t>(block) % 64, 0u);
    lines::deallocate(block, 3);
}

TEST(rmem_alloc, renderer_arrays_grow_in_the_pool)
{
    u_vector<int, rmem_alloc> values;
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(values.push_back(i));
    EXPECT_TRUE(in_pool(values.data()));
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(values[u32(i)], i);
    // Released by hand so that the check below sees the pool after the array is freed, not before.
    values.release();
    EXPECT_TRUE(memory().pool_validate(rmem_storage().pool));
}

TEST(rmem_alloc, a_null_release_does_not_take_the_lock)
{
    rmem_record& record = rmem_storage();
    // A failure shows as a hang, not as a failed check: a release that waited for this lock would
    // wait on its own thread.
    threading::scoped_lock<threading::spin_lock> held(record.lock);
    rmem_free(nullptr);
    SUCCEED() << "returned while the lock was held";
}
