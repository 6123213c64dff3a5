/*
 * Tests a heap that runs inside a buffer supplied by the caller, from creation through allocation,
 * aligned allocation and merging to the detection of damage. Most tests follow one pattern: note
 * the largest free block of the untouched heap, allocate and free, then require the same figure
 * again, which fails if a fragment stays unmerged or a block is lost. The heap's own check runs
 * between steps so that a broken structure shows close to the operation that caused it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/memory/tlsf.h"

namespace {

// A heap over a zeroed, 16-byte aligned buffer owned by the test.
class tlsf_heap : public ::testing::Test {
protected:
    static constexpr size_t bytes = 256 * 1024;

    void SetUp() override
    {
        // max_align_t elements give the buffer its alignment; assign also zeroes it. The heap
        // points into this vector, so the vector must not be resized while the heap is in use.
        buffer.assign(bytes / sizeof(std::max_align_t), std::max_align_t{});
        heap = tlsf::create(buffer.data(), bytes);
        ASSERT_NE(heap, nullptr);
        // Measured before any allocation, this is the value to which a fully released and merged
        // heap must return.
        initial_largest = tlsf::largest_free(heap);
    }

    std::vector<std::max_align_t> buffer;
    tlsf::heap* heap = nullptr;
    size_t initial_largest = 0;
};

// Records what the test wrote into a block: size is the requested size, not the possibly larger
// usable size, so only bytes the caller asked for are compared.
struct live_block {
    u8* data;
    size_t size;
    u8 fill;
};

bool intact(const live_block& b)
{
    for (size_t i = 0; i < b.size; ++i)
        if (b.data[i] != b.fill)
            return false;
    return true;
}

} // namespace

TEST(tlsf, create_needs_room_for_control_and_one_block)
{
    // Eight elements, 128 bytes where max_align_t takes 16, are too few for the control data plus
    // a block.
    std::vector<std::max_align_t> small(8);
    EXPECT_EQ(tlsf::create(small.data(), small.size() * sizeof(std::max_align_t)), nullptr);
    EXPECT_EQ(tlsf::create(nullptr, 1 << 20), nullptr);
}

TEST(tlsf, create_over_misaligned_memory_aligns_the_handle_and_blocks)
{
    std::vector<std::max_align_t> buffer(64 * 1024 / sizeof(std::max_align_t));
    // Three bytes past an aligned address forces create to move the handle forward; the size
    // passed is cut by the same 3 bytes so that the heap still ends inside the buffer.
    char* odd = reinterpret_cast<char*>(buffer.data()) + 3;
    tlsf::heap* heap = tlsf::create(odd, 64 * 1024 - 3);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(reinterpret_cast<size_t>(heap) % tlsf::alignment, 0u);
    void* p = tlsf::malloc(heap, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<size_t>(p) % tlsf::alignment, 0u);
    EXPECT_TRUE(tlsf::check(heap));
    tlsf::destroy(heap);
    // The handle's memory still belongs to the vector, so it can be read after destroy; check must
    // report that no heap is there any more.
    EXPECT_FALSE(tlsf::check(heap));
}

TEST_F(tlsf_heap, blocks_are_aligned_and_sized_up_to_the_granularity)
{
    for (size_t request : {1u, 15u, 16u, 17u, 100u, 511u, 512u, 513u, 4000u}) {
        void* p = tlsf::malloc(heap, request);
        ASSERT_NE(p, nullptr) << request;
        EXPECT_EQ(reinterpret_cast<size_t>(p) % tlsf::alignment, 0u);
        EXPECT_GE(tlsf::block_size(p), request);
        EXPECT_EQ(tlsf::block_size(p) % tlsf::alignment, 0u);
        // Bounds the waste: a request for 17 bytes must get a multiple of 16 that is at least 17
        // and below 17 + 16 + 16 = 49, so 32 or 48. A larger block means the unused tail was not
        // split off.
        EXPECT_LT(tlsf::block_size(p), request + tlsf::alignment + 16) << "tail not given back";
        tlsf::free(heap, p);
    }
    EXPECT_TRUE(tlsf::check(heap));
    EXPECT_EQ(tlsf::largest_free(heap), initial_largest);
}

TEST_F(tlsf_heap, refuses_what_it_cannot_serve)
{
    EXPECT_EQ(tlsf::malloc(heap, 0), nullptr);
    EXPECT_EQ(tlsf::malloc(heap, bytes), nullptr);
    // Sizes this close to the top of size_t wrap to small numbers when rounded up or when
    // alignment room is added, so they must be refused before such a sum is trusted.
    EXPECT_EQ(tlsf::malloc(heap, size_t(-1)), nullptr);
    EXPECT_EQ(tlsf::memalign(heap, 64, size_t(-1) - 8), nullptr);
    EXPECT_EQ(tlsf::memalign(heap, size_t(1) << 40, 16), nullptr);
    EXPECT_EQ(tlsf::block_size(nullptr), 0u);
    tlsf::free(heap, nullptr);
    EXPECT_TRUE(tlsf::check(heap));
    // Ends when largest_free returns 0. Each pass also proves that the reported figure is exact
    // enough to be allocated in full, headers and rounding included.
    while (size_t largest = tlsf::largest_free(heap))
        ASSERT_NE(tlsf::malloc(heap, largest), nullptr) << largest;
    EXPECT_EQ(tlsf::malloc(heap, 1), nullptr);
    EXPECT_TRUE(tlsf::check(heap));
}

TEST_F(tlsf_heap, memalign_honours_every_power_of_two)
{
    std::vector<void*> blocks;
    for (size_t align = 1; align <= 8192; align *= 2) {
        for (size_t request : {1u, 24u, 100u, 3000u}) {
            void* p = tlsf::memalign(heap, align, request);
            ASSERT_NE(p, nullptr) << align << " " << request;
            // Requests for less than 16 still get the heap's basic alignment of 16.
            EXPECT_EQ(reinterpret_cast<size_t>(p) % (align < 16 ? 16 : align), 0u);
            EXPECT_GE(tlsf::block_size(p), request);
            std::memset(p, 0x5A, request);
            blocks.push_back(p);
            ASSERT_TRUE(tlsf::check(heap));
        }
    }
    for (void* p : blocks)
        tlsf::free(heap, p);
    EXPECT_TRUE(tlsf::check(heap));
    EXPECT_EQ(tlsf::largest_free(heap), initial_largest) << "leading gaps must merge back";
}

TEST_F(tlsf_heap, freed_neighbours_merge_into_one_block)
{
    void* a = tlsf::malloc(heap, 1000);
    void* b = tlsf::malloc(heap, 1000);
    void* c = tlsf::malloc(heap, 1000);
    // Stays allocated between c and the remaining space, so freeing c cannot merge it with
    // anything beyond the three blocks.
    void* guard = tlsf::malloc(heap, 16);
    ASSERT_TRUE(a && b && c && guard);
    // Runs from the start of a's data to the end of c's, so it includes the headers between the
    // blocks.
    size_t span = static_cast<char*>(c) - static_cast<char*>(a) + tlsf::block_size(c);

    // Takes the big remainder; otherwise largest_free would report that instead of the block made
    // from a, b and c.
    void* rest = tlsf::malloc(heap, tlsf::largest_free(heap));
    ASSERT_NE(rest, nullptr);
    ASSERT_LT(tlsf::largest_free(heap), span) << "the rest of the heap must be taken";

    // a and c are not neighbours, so freeing them first leaves two separate holes, and freeing b
    // must then join to the block before it and the block after it in one call.
    tlsf::free(heap, a);
    tlsf::free(heap, c);
    tlsf::free(heap, b);  // merges with both sides
    ASSERT_TRUE(tlsf::check(heap));
    size_t largest = tlsf::largest_free(heap);
    EXPECT_GT(largest, span - 64) << "a, b and c must have become one free block";
    // The merged block starts where a did, so allocating all of it must return a's address.
    EXPECT_EQ(tlsf::malloc(heap, largest), a);
    tlsf::free(heap, a);
    tlsf::free(heap, guard);
    tlsf::free(heap, rest);
    EXPECT_EQ(tlsf::largest_free(heap), initial_largest);
}

TEST_F(tlsf_heap, exhaustion_then_full_release_restores_the_heap)
{
    std::vector<void*> blocks;
    while (void* p = tlsf::malloc(heap, 48))
        blocks.push_back(p);
    // 262144 / 128 = 2048, so this requires an average cost below 128 bytes for each 48-byte
    // block.
    EXPECT_GT(blocks.size(), bytes / 128);
    EXPECT_TRUE(tlsf::check(heap));
    // Freeing every second block first leaves holes with used blocks on both sides; the second
    // pass then frees blocks whose neighbours are already free, which exercises merging in both
    // directions.
    for (size_t i = 0; i < blocks.size(); i += 2)
        tlsf::free(heap, blocks[i]);
    EXPECT_TRUE(tlsf::check(heap));
    for (size_t i = 1; i < blocks.size(); i += 2)
        tlsf::free(heap, blocks[i]);
    EXPECT_TRUE(tlsf::check(heap));
    EXPECT_EQ(tlsf::largest_free(heap), initial_largest);
}

// Random mixes of sizes, alignments and frees: after every operation the heap
// checks sound and every live block still holds its own fill pattern.
TEST_F(tlsf_heap, random_sequences_keep_every_invariant)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        std::vector<live_block> live;
        for (int step = 0; step < 1500; ++step) {
            bool allocate = live.empty() || random() % 100 < 55;
            if (allocate) {
                // About a quarter of the sizes range up to 20000 bytes and the rest up to 300, so
                // small blocks keep splitting the space that large ones need.
                size_t size = random() % 4 == 0 ? 1 + random() % 20000 : 1 + random() % 300;
                // A third of the requests pick an alignment from 1 to 1024 (2 to the power 0 to
                // 10); 0 marks the others, which go through plain malloc.
                size_t align = random() % 3 == 0 ? size_t(1) << (random() % 11) : 0;
                void* p = align ? tlsf::memalign(heap, align, size) : tlsf::malloc(heap, size);
                // A full heap is a normal outcome here; the step is skipped and later frees make
                // room.
                if (!p)
                    continue;
                if (align) {
                    ASSERT_EQ(reinterpret_cast<size_t>(p) % align, 0u);
                }
                u8 fill = u8(random());
                std::memset(p, fill, size);
                live.push_back({static_cast<u8*>(p), size, fill});
            } else {
                size_t index = random() % live.size();
                ASSERT_TRUE(intact(live[index])) << "seed " << seed << " step " << step;
                tlsf::free(heap, live[index].data);
                // Order in live does not matter, so the last entry fills the gap instead of
                // shifting the rest.
                live[index] = live.back();
                live.pop_back();
            }
            ASSERT_TRUE(tlsf::check(heap)) << "seed " << seed << " step " << step;
        }
        for (const live_block& b : live) {
            ASSERT_TRUE(intact(b));
            tlsf::free(heap, b.data);
        }
        ASSERT_TRUE(tlsf::check(heap));
        // The next seed reuses this heap, so it must be whole again before the sequence restarts.
        ASSERT_EQ(tlsf::largest_free(heap), initial_largest);
    }
}

TEST_F(tlsf_heap, check_sees_a_trampled_block_header)
{
    void* a = tlsf::malloc(heap, 64);
    void* b = tlsf::malloc(heap, 64);
    ASSERT_TRUE(tlsf::check(heap));
    // An overrun of a into b's header, as a buggy caller would make it.
    std::memset(static_cast<char*>(a), 0x11, static_cast<char*>(b) - static_cast<char*>(a));
    // The heap is unusable from here on. The fixture only releases the vector under it and does
    // not free a or b, which would follow the overwritten header.
    EXPECT_FALSE(tlsf::check(heap));
}
