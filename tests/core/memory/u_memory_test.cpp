/*
 * Tests the process-wide memory object: its general allocator, and the small table of named pools
 * built on tlsf heaps. The allocator tests check contents, alignment and, through mincore, whether
 * pages are really backed by memory. The pool tests share one table across the whole process, so
 * their fixture destroys what each test made and requires an empty table afterwards. In both
 * halves realloc is the single entry point: a null block allocates, size zero frees, anything else
 * resizes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "core/memory/u_memory.h"
#include "core/strings/str_shared.h"

TEST(main_realloc, size_zero_frees_and_null_allocates)
{
    u_memory& m = memory();
    EXPECT_EQ(m.main_realloc(nullptr, 0, 16, nullptr), nullptr);
    void* p = m.main_realloc(nullptr, 40, 16, "test");
    ASSERT_NE(p, nullptr);
    EXPECT_GE(m.mblock_size(p), 40u);
    // A null result here means success, not failure: the block is gone and p must not be used
    // again.
    EXPECT_EQ(m.main_realloc(p, 0, 16, "test"), nullptr);  // freed: the sanitizer would see a leak
    EXPECT_EQ(m.mblock_size(nullptr), 0u);
}

TEST(main_realloc, resizing_keeps_contents_and_any_asked_alignment)
{
    u_memory& m = memory();
    // Resizing must keep alignments above the usual 16 too, which a plain realloc does not promise
    // when it moves a block.
    for (u32 alignment : {4u, 16u, 64u, 256u, 4096u}) {
        u8* p = static_cast<u8*>(m.main_realloc(nullptr, 10, alignment, nullptr));
        ASSERT_NE(p, nullptr);
        for (u8 i = 0; i < 10; ++i)
            p[i] = i;
        // Grows three times and then shrinks to 12, still enough for the 10 bytes written at the
        // start, so those must survive each step.
        for (size_t size : {20u, 3000u, 70000u, 12u}) {
            p = static_cast<u8*>(m.main_realloc(p, size, alignment, nullptr));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<size_t>(p) % alignment, 0u) << alignment << " " << size;
            for (u8 i = 0; i < 10; ++i)
                ASSERT_EQ(p[i], i);
        }
        m.main_realloc(p, 0, alignment, nullptr);
    }
}

// A thread's heap left with holes between blocks still in use: giving the
// free pages back keeps every live block's bytes, on that thread's arena
// and on the main one, and the heap serves again afterwards.
TEST(main_realloc, giving_free_pages_back_keeps_the_blocks_in_use)
{
    u_memory& m = memory();
    constexpr u32 blocks = 64;
    constexpr size_t bytes = 48 * 1024;
    std::vector<u8*> kept;
    // Runs on its own thread so that its blocks can come from an arena other than the main
    // thread's. An ASSERT that fails inside the lambda leaves only the lambda, not the test.
    std::thread filler([&] {
        std::vector<u8*> made;
        for (u32 i = 0; i < blocks; ++i) {
            made.push_back(static_cast<u8*>(m.main_realloc(nullptr, bytes, 16, "test")));
            ASSERT_NE(made.back(), nullptr);
            // Fills with i + 1, so the values run from 1 to 64 and no block looks like a zeroed
            // page; a page wrongly given back would read as zeros.
            std::memset(made.back(), int(i + 1), bytes);
        }
        // Frees the odd blocks and keeps the even ones, which leaves free pages lying between
        // pages still in use.
        for (u32 i = 0; i < blocks; ++i)
            if (i % 2)
                m.main_realloc(made[i], 0, 16, "test");
            else
                kept.push_back(made[i]);
        // Called here on the filler thread while its arena has holes, then again from the main
        // thread after the join.
        m.give_back_free_pages();
    });
    // The join must come before kept is read, since the other thread fills that vector.
    filler.join();
    m.give_back_free_pages();
    for (u32 k = 0; k < kept.size(); ++k) {
        // kept[k] was block i = 2k and was filled with i + 1: kept[3] was block 6 and holds 7.
        const u8 fill = u8(2 * k + 1);
        // One byte per 4096 is enough to notice a lost page; the last byte, at 49151, is not on
        // that step and is checked separately.
        for (size_t at = 0; at < bytes; at += 4096)
            ASSERT_EQ(kept[k][at], fill) << "block " << k << " byte " << at;
        ASSERT_EQ(kept[k][bytes - 1], fill) << "block " << k;
    }
    void* again = m.main_realloc(nullptr, bytes, 16, "test");
    ASSERT_NE(again, nullptr);
    std::memset(again, 0xAB, bytes);
    m.main_realloc(again, 0, 16, "test");
    // These blocks were allocated on the filler thread and are freed on this one, so freeing must
    // work across threads.
    for (u8* block : kept)
        m.main_realloc(block, 0, 16, "test");
}

// ThreadSanitizer's allocator writes every block calloc gives; the system's
// and AddressSanitizer's hand large ones out as fresh pages.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEDIROZ_CALLOC_WRITES_PAGES 1
#endif
#endif
#ifdef VEDIROZ_CALLOC_WRITES_PAGES
// A constant instead of a bare macro lets the residency check below be an ordinary if, compiled in
// both builds.
constexpr bool calloc_writes_pages = true;
#else
constexpr bool calloc_writes_pages = false;
#endif

// A zeroed block of hundreds of KiB where the heap has just freed a written
// one reads as zeros and is not yet resident: its pages cost memory only as
// they are written (calloc would clear a reused block page by page).
TEST(main_realloc, a_large_zeroed_block_costs_no_memory_until_written)
{
    u_memory& m = memory();
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    for (size_t bytes : {96 * 1024u, 600 * 1024u, 3 * 1024 * 1024u}) {
        void* written = m.main_realloc(nullptr, bytes, 16, "test");
        ASSERT_NE(written, nullptr);
        // Writing makes the pages resident before the block is freed, so reusing them uncleared or
        // clearing them by hand would show up below.
        std::memset(written, 0x5A, bytes);
        m.main_realloc(written, 0, 16, "test");
        u8* zeroed = static_cast<u8*>(m.main_zeroed(bytes, "test"));
        ASSERT_NE(zeroed, nullptr);
        // The pages wholly inside the block, past its first.
        u8* first = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(zeroed) + page - 1) / page * page) + page;
        // first is rounded up to a page and then moved one page on, as mincore needs an aligned
        // start. With 4096-byte pages and a 96 KiB block starting 16 bytes into a page, first lies
        // 8176 bytes in, and (98304 - 8176) / 4096 gives 22 whole pages; the division drops the
        // partial page at the end.
        const size_t pages = (zeroed + bytes - first) / page;
        std::vector<unsigned char> resident(pages);
        ASSERT_EQ(mincore(first, pages * page, resident.data()), 0);
        size_t touched = 0;
        // mincore stores one byte per page, and only its lowest bit says whether the page is
        // resident.
        for (unsigned char r : resident)
            touched += r & 1;
        if (!calloc_writes_pages) {
            EXPECT_EQ(touched, 0u) << bytes << " bytes";
        }
        // The contents are read after the residency count because reading could itself bring pages
        // in. Two samples per page and the final byte stand in for a full scan.
        for (size_t at = 0; at < bytes; at += page / 2)
            ASSERT_EQ(zeroed[at], 0) << bytes << " bytes, byte " << at;
        ASSERT_EQ(zeroed[bytes - 1], 0);
        m.main_realloc(zeroed, 0, 16, "test");
    }
}

TEST(memory, first_call_makes_the_shared_tables)
{
    // Called for its side effect: the containers checked next must exist once it returns.
    memory();
    EXPECT_NE(g_string_container, nullptr);
    EXPECT_NE(g_shared_memory_container, nullptr);
    EXPECT_EQ(memory_inst, &memory());
}

// Every pool a test makes is destroyed at its end, so the table starts empty.
class pools : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Destroys in order of creation. A pool that a test destroys itself must not be in made,
        // or its stale handle would be passed in here.
        for (tlsf::heap* pool : made)
            memory().pool_destroy(pool);
        EXPECT_EQ(memory().pool_count(), 0);
    }
    tlsf::heap* make(const char* name, size_t size, void* block = nullptr)
    {
        tlsf::heap* pool = memory().pool_create(name, size, block);
        // Refused pools return null and are left out, so TearDown handles real handles only.
        if (pool)
            made.push_back(pool);
        return pool;
    }

    std::vector<tlsf::heap*> made;
};

TEST_F(pools, a_seventh_pool_is_refused)
{
    // Fills the table exactly to max_pools, so the next request is refused for want of an entry,
    // not of memory.
    for (u16 i = 0; i < u_memory::max_pools; ++i)
        ASSERT_NE(make("pool", 64 * 1024), nullptr);
    EXPECT_EQ(memory().pool_create("seventh", 64 * 1024, nullptr), nullptr);
    EXPECT_EQ(memory().pool_count(), u_memory::max_pools);
}

TEST_F(pools, a_block_too_small_for_a_heap_is_refused)
{
    EXPECT_EQ(memory().pool_create("tiny", 64, nullptr), nullptr);
    EXPECT_EQ(memory().pool_count(), 0);
}

TEST_F(pools, destroying_the_middle_pool_keeps_the_others_findable)
{
    tlsf::heap* first = make("first", 64 * 1024);
    // Created without make because this test destroys it itself.
    tlsf::heap* second = memory().pool_create("second", 64 * 1024, nullptr);
    tlsf::heap* third = make("third", 64 * 1024);
    ASSERT_TRUE(first && second && third);

    memory().pool_destroy(second);
    EXPECT_EQ(memory().pool_count(), 2);
    memory().pool_destroy(second);  // unknown now: nothing changes
    memory().pool_destroy(nullptr);
    EXPECT_EQ(memory().pool_count(), 2);

    void* heap_block;
    size_t heap_size;
    // Reports the first pool through its two reference arguments. The handle equals the block's
    // address, so the heap's control data sits at the very start of the block.
    memory()._heap(heap_block, heap_size);
    EXPECT_EQ(heap_block, static_cast<void*>(first));
    EXPECT_EQ(heap_size, 64u * 1024);
    EXPECT_TRUE(memory().pool_validate(first));
    EXPECT_TRUE(memory().pool_validate(third));
    // destroying "third" by its handle in TearDown proves it is still found
}

TEST_F(pools, a_given_block_passes_to_the_pool)
{
    void* block = memory().main_realloc(nullptr, 32 * 1024, 16, "test");
    // The pool takes ownership of block on success, so the test must not free it; destroying the
    // pool does.
    tlsf::heap* pool = memory().pool_create("given", 32 * 1024, block);
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(memory().pool_validate(pool));
    memory().pool_destroy(pool);  // frees the block: no leak reported
    void* none;
    size_t size;
    // With no pools left, both outputs are still written, as null and 0.
    memory()._heap(none, size);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(pools, realloc_keeps_blocks_that_shrink_and_moves_the_rest)
{
    tlsf::heap* pool = make("realloc", 64 * 1024);
    u_memory& m = memory();
    char* p = static_cast<char*>(m.pool_realloc(pool, nullptr, 100, 16, "test"));
    ASSERT_NE(p, nullptr);
    std::strcpy(p, "contents");
    // The usable size may exceed the 100 bytes asked for, and the comparisons below depend on it,
    // not on the request.
    size_t usable = m.pool_block_size(p);
    EXPECT_GE(usable, 100u);

    // Only a size strictly below the usable one stays in place. For a block with 112 usable bytes,
    // 111 and 10 return p, while exactly 112 moves to a new block.
    EXPECT_EQ(m.pool_realloc(pool, p, usable - 1, 16, "test"), p);
    EXPECT_EQ(m.pool_realloc(pool, p, 10, 16, "test"), p);

    char* same_size = static_cast<char*>(m.pool_realloc(pool, p, usable, 16, "test"));
    // The old block was released by the move, so p is used below only as an address to compare,
    // and same_size takes its place.
    ASSERT_NE(same_size, nullptr);
    EXPECT_NE(same_size, p);
    EXPECT_STREQ(same_size, "contents");

    char* grown = static_cast<char*>(m.pool_realloc(pool, same_size, 5000, 16, "test"));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "contents");
    EXPECT_TRUE(m.pool_validate(pool));

    EXPECT_EQ(m.pool_realloc(pool, grown, 0, 16, "test"), nullptr);
    EXPECT_EQ(m.pool_realloc(pool, nullptr, 0, 16, "test"), nullptr);
    EXPECT_TRUE(m.pool_validate(pool));
}

TEST_F(pools, a_failed_move_leaves_the_old_block_valid)
{
    tlsf::heap* pool = make("small", 16 * 1024);
    u_memory& m = memory();
    char* p = static_cast<char*>(m.pool_realloc(pool, nullptr, 64, 16, "test", true));
    ASSERT_NE(p, nullptr);
    std::strcpy(p, "kept");
    // 1 MiB cannot fit a 16 KiB pool. Null here means the old block is still owned by the caller,
    // whereas null after size 0 means it was freed, so callers must look at the size they passed.
    EXPECT_EQ(m.pool_realloc(pool, p, 1 << 20, 16, "test", true), nullptr);
    EXPECT_STREQ(p, "kept");
    EXPECT_EQ(m.pool_realloc(pool, p, 0, 16, "test"), nullptr);
    EXPECT_TRUE(m.pool_validate(pool));
}

TEST_F(pools, every_asked_alignment_is_honoured)
{
    tlsf::heap* pool = make("aligned", 64 * 1024);
    u_memory& m = memory();
    // 24 is not a multiple of 16; the block is still aligned as asked.
    for (u32 alignment : {4u, 16u, 64u, 512u}) {
        for (size_t size : {24u, 64u}) {
            void* p = m.pool_realloc(pool, nullptr, size, alignment, "test");
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<size_t>(p) % alignment, 0u) << alignment << " " << size;
            // Freeing within the loop lets every combination start from a pool with no other
            // blocks in it.
            m.pool_realloc(pool, p, 0, alignment, "test");
        }
    }
    EXPECT_TRUE(m.pool_validate(pool));
}
