// The string table and the memory archives that switch between writing and
// reading.

#include <gtest/gtest.h>

#include <string>

#include "archive_fixtures.h"
#include "core/archive/u_archive_storage.h"

using namespace archive_test;
using namespace archive_def;

namespace {

// Writes the table chunk of `strings` after an empty data chunk.
bytes table_image(std::initializer_list<str_shared> strings, std::vector<u32>& indices)
{
    // Collects the index returned for each string in indices, then returns the stored bytes. The
    // caller's vector is appended to, not cleared.
    gtl::intrusive_ptr<archive_stable> table = archive_stable::create();
    vfs::istorage storage;
    storage.open_chunk(0);
    for (const str_shared& text : strings)
        indices.push_back(table->write(text));
    // write_end() closes the data chunk opened above, appends the table as a chunk of its own and
    // empties the table. The caller must therefore have a chunk open and must not close it itself.
    table->write_end(storage);
    EXPECT_EQ(table->written(), 0u);
    EXPECT_EQ(storage.open_chunks(), 0u);
    return contents(storage);
}

void save_entity(u_archive& out)
{
    // "crate" is written twice with "crate_big" between, so a string table gives the indices 0, 1,
    // 0. The names share a prefix, which a comparison of only the first characters would confuse.
    out.w_u32(0, "id", "u32", 42);
    out.w_str(0, "class", "stringz", str_shared("crate"));
    out.w_str(0, "model", "stringz", str_shared("crate_big"));
    out.w_str(0, "class", "stringz", str_shared("crate"));
}

void expect_entity(u_archive& in)
{
    EXPECT_EQ(in.r_u32(0, "id"), 42u);
    EXPECT_EQ(in.r_str(0, "class"), str_shared("crate"));
    EXPECT_EQ(in.r_str(0, "model"), str_shared("crate_big"));
    EXPECT_EQ(in.r_str(0, "class"), str_shared("crate"));
    EXPECT_FALSE(in.failed());
}

} // namespace

TEST(archive_stable, indices_in_order_of_first_use)
{
    std::vector<u32> indices;
    const bytes written = table_image({str_shared("a"), str_shared("b"), str_shared("a"), str_shared("c")}, indices);
    EXPECT_EQ(indices, (std::vector<u32>{0, 1, 0, 2}));
    // The table chunk holds a u32 count and then the texts with their terminating zeros: 4 + 3 * 2
    // = 10 bytes. The repeated "a" is stored once.
    EXPECT_EQ(written, bytes(image().chunk(0, 0).chunk(0, 10).u32v(3).text("a").text("b").text("c")));
}

TEST(archive_stable, null_and_empty_strings_each_get_an_index)
{
    std::vector<u32> indices;
    const bytes written = table_image({str_shared(), str_shared(""), str_shared(), str_shared("")}, indices);
    EXPECT_EQ(indices, (std::vector<u32>{0, 1, 0, 1}));
    // Both strings are stored as a single zero byte, so 4 + 1 + 1 = 6 bytes. They differ by index
    // while writing, but their stored bytes are the same.
    EXPECT_EQ(written, bytes(image().chunk(0, 0).chunk(0, 6).u32v(2).u8v(0).u8v(0)));
}

TEST(archive_stable, indices_stay_while_the_table_grows_and_strings_collide)
{
    // Enough strings to make the hash grow several times; written again in
    // a scrambled order, each keeps its first index.
    std::vector<str_shared> texts;
    for (u32 i = 0; i < 5000; ++i)
        texts.emplace_back(("string_" + std::to_string(i)).c_str());
    gtl::intrusive_ptr<archive_stable> table = archive_stable::create();
    for (u32 i = 0; i < texts.size(); ++i)
        ASSERT_EQ(table->write(texts[i]), i);
    for (u32 round = 0; round < 3 * texts.size(); ++round) {
        // The product wraps around in 32 bits, which is well defined for unsigned values. The
        // remainder keeps pick below 5000; picks may repeat, since the index of a string is just
        // its position in texts.
        const u32 pick = (round * 2654435761u) % u32(texts.size());
        ASSERT_EQ(table->write(texts[pick]), pick);
    }
    EXPECT_EQ(table->written(), 5000u);
    // Turns the written strings into the readable ones, in index order, without going through a
    // storage.
    table->make_readable();
    ASSERT_EQ(table->readable(), 5000u);
    for (u32 i = 0; i < texts.size(); ++i)
        EXPECT_EQ(*table->at(i), texts[i]);
    // Written out, the table starts again from index 0.
    vfs::istorage storage;
    storage.open_chunk(0);
    table->write_end(storage);
    // The string that had index 4999 now gets 0, which shows that the old entries are gone and not
    // merely hidden from the count.
    EXPECT_EQ(table->write(texts[4999]), 0u);
    EXPECT_EQ(table->write(texts[0]), 1u);
    EXPECT_EQ(table->write(texts[4999]), 0u);
}

TEST(archive_stable, equal_texts_of_two_types_are_two_strings)
{
    gtl::intrusive_ptr<archive_stable> table = archive_stable::create();
    EXPECT_EQ(table->write(str_shared("name")), 0u);
    // The second argument is the string's type. Text and type together form the table's key, so
    // looking up by text alone would return 0 here.
    EXPECT_EQ(table->write(str_shared("name", 1)), 1u);
    EXPECT_EQ(table->write(str_shared("name")), 0u);
}

TEST(archive_storage, round_trip_and_options_byte)
{
    // With no storage given the archive makes its own, and the 1 opens it for writing. The null
    // table is enough here because options 0x10 store texts in place.
    u_archive_storage_ptr clone = create_u_archive_storage(nullptr, 1, 0x10, nullptr);
    ASSERT_TRUE(clone);
    save_entity(*clone);
    clone->reset_for_reading(nullptr);
    EXPECT_EQ(clone->options(), 0x10);
    EXPECT_EQ(clone->storage_owner()->begin()[0], 0x10);
    expect_entity(*clone);
}

TEST(archive_storage, writing_clears_debug_info_and_sets_inline_sections)
{
    // The written options are the given ones with 0x01 cleared and 0x10 set: 0x31 becomes 0x30,
    // 0x24 becomes 0x34, and 0x14 stays as it is. The other bits pass through.
    const struct {
        u8 given;
        u8 written;
    } cases[] = {{0x31, 0x30}, {0x01, 0x10}, {0x00, 0x10}, {0x24, 0x34}, {0x14, 0x14}};
    for (const auto& each : cases) {
        SCOPED_TRACE(int(each.given));
        u_archive_storage_ptr archive = create_u_archive_storage(nullptr, 1, each.given, nullptr);
        EXPECT_EQ(archive->options(), each.written);
        EXPECT_EQ(archive->storage_owner()->begin()[0], each.written);
        save_entity(*archive);
        archive->reset_for_reading(nullptr);
        EXPECT_EQ(archive->options(), each.written);
        expect_entity(*archive);
    }
}

TEST(archive_storage, level_save_image)
{
    u_archive_storage_ptr save = create_u_archive_storage(nullptr, 1, 0x30, nullptr);
    save->w_u32(0, "a", "u32", 3);
    // Switching to reading completes the image: the data chunk is closed and gets its size of 4.
    // The options byte stays in front of the chunk, outside that size.
    save->reset_for_reading(nullptr);
    EXPECT_EQ(contents(*save->storage_owner()), bytes(image().u8v(0x30).chunk(chunked_id, 4).u32v(3)));
    EXPECT_EQ(save->r_u32(0, "a"), 3u);
}

TEST(archive_storage, writing_again_starts_a_new_image)
{
    u_archive_storage_ptr archive = create_u_archive_storage(nullptr, 1, 0x10, nullptr);
    // The first image is 401 bytes long and the second only 2, so any tail left by resetting
    // without truncating would show in the comparison. Only one of the hundred values is read, so
    // the reset also has to work with data still unread.
    for (u32 i = 0; i < 100; ++i)
        archive->w_u32(0, "v", "u32", i);
    archive->reset_for_reading(nullptr);
    EXPECT_EQ(archive->r_u32(0, "v"), 0u);
    archive->reset_for_writing(nullptr);
    archive->w_u8(0, "v", "u8", 9);
    EXPECT_EQ(contents(*archive->storage_owner()), bytes(image().u8v(0x10).u8v(9)));
    archive->reset_for_reading(nullptr);
    EXPECT_EQ(archive->r_u8(0, "v"), 9);
    EXPECT_EQ(archive->unread(), 0);
}

TEST(archive_storage, shared_table_clone)
{
    gtl::intrusive_ptr<archive_stable> table = archive_stable::create();
    // The table is lent as a plain pointer, and the caller keeps its own reference for as long as
    // the archive uses it.
    u_archive_storage_ptr clone = create_u_archive_storage(nullptr, 1, 0x14, table.get());
    save_entity(*clone);
    // The options byte and the fields with u32 indices; no chunk at all.
    EXPECT_EQ(contents(*clone->storage_owner()), bytes(image().u8v(0x14).u32v(42).u32v(0).u32v(1).u32v(0)));
    // The strings are not in the image, so the table has to be made readable before the archive
    // resolves the indices 0, 1, 0 against it.
    table->make_readable();
    clone->reset_for_reading(table.get());
    expect_entity(*clone);
    // The archive left the table as it was: readable, and still the caller's.
    clone = nullptr;
    EXPECT_EQ(table->readable(), 2u);
    EXPECT_EQ(table->ref_count(), 1);
}

TEST(archive_storage, owned_table_goes_into_the_image)
{
    // Options 0x34 ask for a string table and none is passed, so the archive uses one of its own.
    // Switching to reading stores it in the image and loads it from there.
    u_archive_storage_ptr archive = create_u_archive_storage(nullptr, 1, 0x34, nullptr);
    save_entity(*archive);
    archive->reset_for_reading(nullptr);
    expect_entity(*archive);
    // Reading emptied the owned table; writing again fills and stores it anew.
    archive->reset_for_writing(nullptr);
    save_entity(*archive);
    archive->reset_for_reading(nullptr);
    expect_entity(*archive);
}

TEST(archive_storage, reads_a_storage_filled_elsewhere)
{
    // A spawn record stored by another archive, read with the options given.
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        // The inner scope destroys the writer, which closes its chunk. Only then is the storage
        // complete enough to be read.
        u_archive_ptr out = create_u_archive_stream(storage, 0x30);
        save_entity(*out);
    }
    u_archive_storage_ptr spawn = create_u_archive_storage(storage, 0, 0x10, nullptr);
    // The options byte found in the data wins over the 0x10 passed in.
    EXPECT_EQ(spawn->options(), 0x30);
    expect_entity(*spawn);

    // With no_header given, the data has no options byte.
    gtl::intrusive_ptr<vfs::istorage> bare(new vfs::istorage);
    bare->w_u32(5);
    // Without this option the first byte of the value 5 would be taken for the options, and too
    // few bytes would remain for the u32.
    u_archive_storage_ptr headless = create_u_archive_storage(bare, 0, no_header, nullptr);
    EXPECT_EQ(headless->r_u32(0, "a"), 5u);
    EXPECT_FALSE(headless->failed());
}
