// The two sound caches: which reader a file of each size gets, eviction
// from a full pool, the shared whole-file table, and the decoded-block
// indexes of the first level.

#include <gtest/gtest.h>

#include <vector>

#include "sound/io/sound_cache_l1.h"
#include "sound/io/sound_cache_l2.h"
#include "sound/io/sound_io_fixture.h"
#include "support/log_capture.h"

namespace {

using sound_io_test::sound_content;

// The cache is a member, so every test gets a new one and chooses its pool size with initialize().
// The readers are locals of the test bodies and are released before the fixture goes.
class sound_cache_l2_test : public sound_content {
protected:
    // destroy() is called here because the base class, which holds the content root, is torn down
    // only after this body. The purge test has already called destroy() itself, so a second call
    // must be accepted.
    ~sound_cache_l2_test() override { cache.destroy(); }

    sound_cache_L2 cache;
};

TEST(sound_file_paths, a_sound_s_file_is_below_the_sounds_folder_or_its_language_s)
{
    EXPECT_STREQ(sound_file_path(str_shared("weapon\\shot"), str_shared()).c_str(),
                 "content\\sounds\\weapon\\shot.vba");
    // The language is a suffix of the folder's name, not a folder below it.
    EXPECT_STREQ(sound_file_path(str_shared("speech\\hello"), str_shared("en")).c_str(),
                 "content\\sounds.en\\speech\\hello.vba");
}

// A file up to 65,536 bytes goes to the pool, up to 524,288 to the
// whole-file table, larger ones are streamed; each reader reads the file.
TEST_F(sound_cache_l2_test, a_file_s_size_chooses_its_reader)
{
    // pooled is how much one access grows the pool. whole_files is the full size of the table
    // while that access's reader lives; it is not a running total, because the readers of earlier
    // cases are already gone.
    struct size_case {
        const char* name;
        u32 size;
        u32 pooled;
        u32 whole_files;
    };
    // Both limits are tried with the last size inside and the first size outside.
    const size_case cases[] = {
        {"small", 1000, 1, 0},
        {"pool_limit", 65536, 1, 0},
        {"past_pool", 65537, 0, 1},
        {"table_limit", 524288, 0, 1},
        {"streamed", 524289, 0, 0},
    };
    // Kept in the order of the cases, so that files[i] holds the bytes expected for cases[i]. The
    // seed is the low byte of the size: 1000 gives 232, 65,537 gives 1.
    std::vector<sound_io_test::sound_file> files;
    for (const size_case& each : cases)
        files.push_back({each.name, filler(each.size, u8(each.size))});
    write_sounds(files);
    ASSERT_TRUE(cache.initialize(4));
    for (u32 i = 0; i < std::size(cases); ++i) {
        const size_case& each = cases[i];
        // Pool items outlive their readers and add up from case to case, so only the difference is
        // compared.
        const u32 items = cache.item_count();
        // Declared inside the loop on purpose: the reader goes at the end of the turn and takes
        // its whole-file entry with it before the next case counts the table.
        sound_reader_ref reader = cache.access(str_shared(each.name), str_shared(), false);
        ASSERT_TRUE(reader) << each.name;
        EXPECT_EQ(cache.item_count() - items, each.pooled) << each.name;
        EXPECT_EQ(unstreamed_reader::table_size(), each.whole_files) << each.name;
        EXPECT_EQ(reader->length(), each.size) << each.name;
        EXPECT_EQ(read_all(*reader), files[i].bytes) << each.name;
    }
    EXPECT_EQ(unstreamed_reader::table_size(), 0u) << "whole files go with their readers";
    EXPECT_TRUE(cache.cached(str_shared("small")));
    EXPECT_FALSE(cache.cached(str_shared("past_pool")));
    EXPECT_FALSE(cache.cached(str_shared("no such sound")));
    EXPECT_EQ(cache.item_count(), 2u) << "cached() of an unknown name changes nothing";
    // Only loads into the pool count here: the three accesses that went past it and the cached()
    // queries leave the number at 2.
    u32 counters[2];
    cache.take_counters(counters);
    EXPECT_EQ(counters[1], 2u) << "two files loaded into the pool";
    EXPECT_FALSE(cache.access(str_shared("missing"), str_shared(), false));
}

TEST_F(sound_cache_l2_test, reads_stop_at_the_end_of_the_file)
{
    write_sounds({{"short", filler(100, 1)}});
    ASSERT_TRUE(cache.initialize(1));
    sound_reader_ref reader = cache.access(str_shared("short"), str_shared(), false);
    ASSERT_TRUE(reader);
    // Larger than the file, so the read has to be cut short by the file's end: from 60, a request
    // for 300 bytes yields 100 - 60 = 40.
    u8 buffer[300] = {};
    reader->seek(60);
    EXPECT_EQ(reader->read(buffer, 300), 40u);
    EXPECT_EQ(reader->tell(), 100u);
    // A seek past the end is held at the length, 100, and a read from there returns 0 bytes.
    reader->seek(1000);
    EXPECT_EQ(reader->tell(), 100u);
    EXPECT_EQ(reader->read(buffer, 1), 0u);
}

// With every item of a full pool held by a reader, a new small file is
// still read, through the whole-file table; once the readers go, the least
// recently used items make room.
TEST_F(sound_cache_l2_test, a_full_pool_with_every_item_held_reads_past_it)
{
    // Twenty files of 65,536 bytes are 1,310,720 bytes, against a pool of 1,048,576: at most 16
    // can fit.
    std::vector<sound_io_test::sound_file> files;
    for (u32 i = 0; i < 20; ++i)
        files.push_back({"file_" + std::to_string(i), filler(65536, u8(i))});
    write_sounds(files);
    ASSERT_TRUE(cache.initialize(1));
    // Keeps a reader on every file, so that no pooled item can be evicted while the loop runs.
    std::vector<sound_reader_ref> held;
    for (const auto& file : files) {
        held.push_back(cache.access(str_shared(file.name.c_str()), str_shared(), false));
        ASSERT_TRUE(held.back()) << file.name;
        EXPECT_EQ(read_all(*held.back()), file.bytes) << file.name;
    }
    // The exact number depends on what the pool needs besides the file bytes, so the test only
    // bounds it and derives the table's size from it.
    const u32 pooled = cache.item_count();
    EXPECT_GT(pooled, 0u);
    EXPECT_LT(pooled, 20u) << "a pool of 1 MiB holds fewer than twenty 64 KiB files";
    EXPECT_EQ(unstreamed_reader::table_size(), 20u - pooled);
    EXPECT_FALSE(cache.remove(str_shared("file_0"))) << "a held item stays";
    held.clear();
    EXPECT_EQ(unstreamed_reader::table_size(), 0u);
    // A full pool turned its held items over; used in file order, file_0
    // is the least recently used and the next load evicts it.
    for (const auto& file : files)
        (void)cache.cached(str_shared(file.name.c_str()));
    // file_19 was read past the pool before, so this access has to load it. The files are equal in
    // size, so one eviction makes enough room and file_1 stays.
    sound_reader_ref again = cache.access(str_shared("file_19"), str_shared(), false);
    ASSERT_TRUE(again);
    EXPECT_TRUE(cache.cached(str_shared("file_19")));
    EXPECT_FALSE(cache.cached(str_shared("file_0")));
    EXPECT_TRUE(cache.cached(str_shared("file_1")));
    // The same call was refused for file_0 while its reader lived; without a reader the item can
    // go.
    EXPECT_TRUE(cache.remove(str_shared("file_1")));
    EXPECT_FALSE(cache.cached(str_shared("file_1")));
}

TEST_F(sound_cache_l2_test, prefetch_loads_small_files_and_never_evicts)
{
    std::vector<sound_io_test::sound_file> files;
    for (u32 i = 0; i < 20; ++i)
        files.push_back({"file_" + std::to_string(i), filler(65536, u8(i))});
    // 70,000 bytes is above the 65,536 byte pool limit, so this one is refused for its size and
    // not for lack of room.
    files.push_back({"large", filler(70000, 3)});
    write_sounds(files);
    ASSERT_TRUE(cache.initialize(1));
    EXPECT_FALSE(cache.prefetch(str_shared("large"), str_shared()));
    EXPECT_FALSE(cache.prefetch(str_shared("missing"), str_shared()));
    u32 loaded = 0;
    // Each name is asked for once, so the successes must equal the items in the pool; after it
    // fills up, prefetch() returns false.
    for (u32 i = 0; i < 20; ++i)
        loaded += cache.prefetch(str_shared(files[i].name.c_str()), str_shared()) ? 1 : 0;
    EXPECT_EQ(loaded, cache.item_count());
    EXPECT_TRUE(cache.cached(str_shared("file_0"))) << "the first stays: a prefetch never evicts";
    // A file that is already in the pool counts as a success.
    EXPECT_TRUE(cache.prefetch(str_shared("file_0"), str_shared()));
}

// Two voices reading one 100 KiB file share its whole-file entry, which
// leaves the table with the last of them.
TEST_F(sound_cache_l2_test, two_readers_of_a_whole_file_share_one_entry)
{
    write_sounds({{"shared", filler(100 * 1024, 9)}});
    ASSERT_TRUE(cache.initialize(1));
    sound_reader_ref first = cache.access(str_shared("shared"), str_shared(), false);
    sound_reader_ref second = cache.access(str_shared("shared"), str_shared(), false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(unstreamed_reader::table_size(), 1u);
    // Moving one reader must not move the other, although both read the same bytes in memory.
    first->seek(5000);
    EXPECT_EQ(second->tell(), 0u) << "each reader has its own position";
    EXPECT_EQ(read_all(*first), read_all(*second));
    first = nullptr;
    EXPECT_EQ(unstreamed_reader::table_size(), 1u);
    second = nullptr;
    EXPECT_EQ(unstreamed_reader::table_size(), 0u);
    // With the last argument true the file is still read through the table, whose size goes from 0
    // back to 1.
    sound_reader_ref bypassing = cache.access(str_shared("shared"), str_shared(), true);
    ASSERT_TRUE(bypassing);
    EXPECT_EQ(unstreamed_reader::table_size(), 1u);
}

TEST_F(sound_cache_l2_test, a_purge_while_a_reader_reads_keeps_its_item_until_the_reader_goes)
{
    write_sounds({{"held", filler(1000, 4)}});
    ASSERT_TRUE(cache.initialize(1));
    sound_reader_ref reader = cache.access(str_shared("held"), str_shared(), false);
    ASSERT_TRUE(reader);
    cache.purge();
    EXPECT_EQ(cache.item_count(), 0u);
    EXPECT_EQ(read_all(*reader), filler(1000, 4));
    // The reader has to go before destroy(), which is then expected to log no complaint about an
    // item still being read.
    reader = nullptr;
    support::log_capture log;
    cache.destroy();
    EXPECT_FALSE(log.has("still read"));
}

// ---- first level -----------------------------------------------------------

constexpr u32 l1_block = 21168;

TEST(sound_cache_l1, sixty_four_mebibytes_of_blocks_make_3171_entries)
{
    // 67,108,864 / 21,168 is 3170 with a remainder, plus one gives 3171. The log line reports the
    // size of the lines, not the size asked for: 3171 * 21,168 bytes is 65,550 KiB.
    support::log_capture log;
    sound_cache_L1 cache;
    cache.initialize(64 * 1024, l1_block);
    EXPECT_EQ(cache.entries(), 3171u);
    EXPECT_TRUE(log.has("* [sound] cache: 65550 kb, 3171 entries, 21168 bytes per entry"));
    // A size of zero is a case of its own: the same formula would give one line.
    sound_cache_L1 none;
    none.initialize(0, l1_block);
    EXPECT_EQ(none.entries(), 0u);
}

struct two_line_cache : ::testing::Test {
    // 41 KiB: 41,984 / 21,168 + 1 = 2 lines.
    two_line_cache() { cache.initialize(41, l1_block); }
    ~two_line_cache() override
    {
        // Forced, because a test may leave blocks cached. It also runs for an index that was never
        // created or is already freed.
        cache.cat_destroy(a, true);
        cache.cat_destroy(b, true);
    }

    // Claims a line for a block that must not be cached yet and marks it filled, so that the next
    // request is a hit. No samples are written, since these tests look only at the indexes.
    void fill(cache_cat& cat, u32 index)
    {
        const sound_cache_L1::block_ref line = cache.request(cat, index);
        ASSERT_TRUE(line.data);
        ASSERT_FALSE(line.hit);
        cache.filled(line.line);
    }

    sound_cache_L1 cache;
    cache_cat a, b;
};

TEST_F(two_line_cache, a_cached_block_is_a_hit_and_a_new_one_takes_the_least_recently_used_line)
{
    ASSERT_EQ(cache.entries(), 2u);
    cache.cat_create(a, 3 * l1_block);
    EXPECT_EQ(a.count, 3u);
    fill(a, 0);
    fill(a, 1);
    EXPECT_TRUE(cache.request(a, 0).hit);
    // Block 1 is now the least recently used: block 2 takes its line.
    fill(a, 2);
    EXPECT_EQ(a.table[1], cache_cat::not_cached);
    EXPECT_TRUE(cache.request(a, 0).hit);
    EXPECT_FALSE(cache.request(a, 1, false).data) << "without claim a miss changes nothing";
    EXPECT_FALSE(cache.request(a, 7).data) << "no such block";
    u32 counters[2];
    cache.take_counters(counters);
    // The hits are the two requests for block 0, the misses the three fills. The two requests that
    // returned no data count as neither.
    EXPECT_EQ(counters[0], 2u);
    EXPECT_EQ(counters[1], 3u);
}

// A source whose blocks were all taken by another can free its index
// without force; one that still has a block cached keeps it.
TEST_F(two_line_cache, an_index_is_freed_without_force_only_when_none_of_its_blocks_is_cached)
{
    // With two blocks b takes both of a's lines; with one it takes only the line of block 0, so a
    // still has block 1 cached and the unforced call is refused.
    struct destroy_case {
        u32 blocks_of_b;
        bool freed;
    };
    for (const destroy_case each : {destroy_case{2, true}, destroy_case{1, false}}) {
        // Clears what the previous turn left, so that fill() finds misses again and the indexes
        // can be created anew.
        cache.purge();
        cache.cat_destroy(a, true);
        cache.cat_destroy(b, true);
        cache.cat_create(a, 2 * l1_block);
        cache.cat_create(b, 2 * l1_block);
        fill(a, 0);
        fill(a, 1);
        for (u32 i = 0; i < each.blocks_of_b; ++i)
            fill(b, i);
        EXPECT_EQ(cache.cat_destroy(a, false), each.freed) << each.blocks_of_b;
        EXPECT_EQ(a.table == nullptr, each.freed) << each.blocks_of_b;
        // Forced destruction also reports success when the call above has already freed the index.
        EXPECT_TRUE(cache.cat_destroy(a, true));
        EXPECT_EQ(a.table, nullptr);
        // The forced end let go of a's line: b's next block reuses it
        // without writing into a's freed table.
        if (each.blocks_of_b == 1) {
            fill(b, 1);
            EXPECT_TRUE(cache.request(b, 0).hit);
        }
    }
}

TEST_F(two_line_cache, a_disconnected_index_loses_its_blocks_and_its_lines_are_reused_in_turn)
{
    cache.cat_create(a, 2 * l1_block);
    cache.cat_create(b, 2 * l1_block);
    fill(a, 0);
    fill(a, 1);
    cache.cat_disconnect(a);
    EXPECT_EQ(a.table[0], cache_cat::not_cached);
    EXPECT_EQ(a.table[1], cache_cat::not_cached);
    // Disconnecting keeps the table itself but leaves no block cached, so no force is needed.
    EXPECT_TRUE(cache.cat_destroy(a, false));
    fill(b, 0);
    fill(b, 1);
    // Both blocks being hits shows that the second fill took the other line and did not reuse the
    // first.
    EXPECT_TRUE(cache.request(b, 0).hit);
    EXPECT_TRUE(cache.request(b, 1).hit);
}

} // namespace
