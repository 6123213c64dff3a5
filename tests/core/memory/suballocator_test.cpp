/*
 * Exercises a heap that grows by adding regions of one size: when a region is added, which one
 * serves a request first, and what is refused or ignored. The tests watch the region count, the
 * returned addresses and the heap's own validation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/suballocator.h"

namespace {
constexpr u32 region_size = 64 * 1024;
}

TEST(suballocator, makes_its_first_region_at_once_and_grows_by_regions)
{
    suballocator heap(region_size);
    EXPECT_EQ(heap.region_count(), 1u);

    std::vector<char*> blocks;
    // Stops at the allocation that opens the third region, so both earlier regions had no room for
    // another 200 bytes.
    while (heap.region_count() < 3) {
        char* p = static_cast<char*>(heap.allocate(200));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x42, 200);
        blocks.push_back(p);
    }
    EXPECT_TRUE(heap.validate());

    // Freed room in the first region is used before the newest region.
    heap.deallocate(blocks.front());
    EXPECT_EQ(heap.allocate(200), blocks.front());

    for (char* p : blocks)
        heap.deallocate(p);
    EXPECT_TRUE(heap.validate());
    EXPECT_EQ(heap.region_count(), 3u) << "regions stay while the suballocator lives";
}

TEST(suballocator, a_request_no_region_can_serve_makes_no_region)
{
    suballocator heap(region_size);
    EXPECT_EQ(heap.allocate(region_size), nullptr);
    EXPECT_EQ(heap.allocate(region_size * 4), nullptr);
    EXPECT_EQ(heap.region_count(), 1u);
    // Half a region, 32 KiB, still fits after the two refusals, so they took nothing from the
    // first region.
    EXPECT_NE(heap.allocate(region_size / 2), nullptr);
}

TEST(suballocator, null_and_foreign_blocks_are_ignored)
{
    suballocator heap(region_size);
    void* mine = heap.allocate(64);
    char foreign[64];
    heap.deallocate(nullptr);
    heap.deallocate(foreign);
    EXPECT_TRUE(heap.validate());
    heap.deallocate(mine);
    EXPECT_TRUE(heap.validate());
}

TEST(suballocator, the_string_allocator_is_one_instance_of_512_kib_regions)
{
    EXPECT_EQ(&smem(), &smem());
    EXPECT_EQ(str_allocator::region_size, 0x80000u);
    // A lower bound, since other code in the process may already have allocated from the shared
    // instance.
    EXPECT_GE(smem().alloc.region_count(), 1u);
}
