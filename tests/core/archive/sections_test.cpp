// Sections and arrays of records: the file images of each storage mode, and
// the walk of an array stream.

#include <gtest/gtest.h>

#include "archive_fixtures.h"

using namespace archive_test;
using namespace archive_def;

namespace {

// The array of two records holding one "u32" each, values 5 and 6.
void save_rows(u_archive& out)
{
    // The count 2 is written ahead of the records. next() is called just twice, so the last record
    // and the array are closed when rows goes out of scope at the end of the function.
    auto rows = out.w_array(0, "rows", "rec_%04d", 2);
    ASSERT_TRUE(rows);
    for (u32 value : {5u, 6u}) {
        u_archive_ptr& row = *rows->next();
        ASSERT_TRUE(row);
        row->w_u32(0, "v", "u32", value);
    }
}

// Reads the array back and returns its values, or an empty vector when r_array() gives no array.
// The count is checked with EXPECT, so a wrong one is reported but the records are still walked.
std::vector<u32> load_rows(u_archive& in)
{
    std::vector<u32> values;
    auto rows = in.r_array(0, "rows", "rec_%04d");
    if (!rows)
        return values;
    EXPECT_EQ(rows->count(), 2u);
    // next() returns a pointer to a handle, and the walk ends on a null handle, not on a null
    // pointer. That is why the condition tests *row.
    for (auto* row = rows->next(); *row; row = rows->next())
        values.push_back((*row)->r_u32(0, "v"));
    return values;
}

const std::vector<u32> five_six = {5, 6};

} // namespace

TEST(archive_sections, array_images)
{
    struct layout {
        const char* what;
        u8 options;
        bytes image;
    };
    // The chunk sizes are spelled out as sums. A chunk header takes 8 bytes, so with options 0x00
    // a record takes 8 + 1 options byte + 4 value bytes = 13, and the array holds 4 + 1 + 2 * 13 =
    // 31. Tags count with their terminating zero: "rec_0000" is 9 bytes and "v" is 2, which makes
    // a tagged record 1 + 9 + 2 + 4 + 4 = 20 bytes plus its header, and the whole array 76.
    const layout layouts[] = {
        {"in place", 0x10, image().u8v(0x10).u32v(2).u32v(5).u32v(6)},
        {"in place with debug tags", 0x11,
         image()
             .u8v(0x11)
             .text("rows").text("array")
             .text("rows").text("section")
             .text("count").text("u32").u32v(2)
             .text("rec_0000").text("section")
             .text("v").text("u32").u32v(5)
             .text("rec_0001").text("section")
             .text("v").text("u32").u32v(6)},
        {"chunks", 0x00,
         image()
             .u8v(0x00)
             .chunk(0, 4 + 1 + 2 * 13)
             .u8v(0x00).u32v(2)
             .chunk(0, 5).u8v(0x00).u32v(5)
             .chunk(0, 5).u8v(0x00).u32v(6)},
        {"chunks with debug tags", 0x01,
         image()
             .u8v(0x01)
             .text("rows").text("array")
             .chunk(0, 1 + 5 + 6 + 4 + 4 + 2 * (8 + 1 + 9 + 2 + 4 + 4))
             .u8v(0x01).text("rows")
             .text("count").text("u32").u32v(2)
             .chunk(0, 1 + 9 + 2 + 4 + 4).u8v(0x01).text("rec_0000").text("v").text("u32").u32v(5)
             .chunk(0, 1 + 9 + 2 + 4 + 4).u8v(0x01).text("rec_0001").text("v").text("u32").u32v(6)},
        // Chunks of a chunked archive carry no options byte.
        {"chunks of a chunked archive", 0x20,
         image()
             .u8v(0x20)
             .chunk(chunked_id, 8 + 4 + 2 * 12)
             .chunk(0, 4 + 2 * 12)
             .u32v(2)
             .chunk(0, 4).u32v(5)
             .chunk(0, 4).u32v(6)},
        {"no header", 0x08, image().u8v(0x08).u32v(2).u32v(5).u32v(6)},
    };
    // The writer is compared with the fixed image, and the reader is fed that same image instead
    // of the writer's output. A matching mistake on both sides therefore cannot cancel out.
    for (const layout& each : layouts) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(write_archive(each.options, save_rows), each.image);
        reading in(each.image);
        EXPECT_EQ(load_rows(*in), five_six);
        // Nothing may be left over: a reader that skipped a count, tag or header wrongly could
        // still deliver 5 and 6 but would stop at another position.
        EXPECT_EQ(in->unread(), 0);
        EXPECT_FALSE(in->failed());
    }
}

TEST(archive_sections, keyless_array_lies_in_the_archive_itself)
{
    // Writes the same two values through w_array_i(), which takes a key format for the records but
    // no name for the array.
    auto save = [](u_archive& out) {
        auto rows = out.w_array_i(0, "key_%.4d", 2);
        for (u32 value : {5u, 6u})
            (*rows->next())->w_u32(0, "v", "u32", value);
    };
    // Compared with the tagged image of a named array, the "section" pair before the count is
    // missing, because no section is opened around the records. The tag text "array with no key"
    // stands where the name would be.
    const bytes tagged = image()
                             .u8v(0x11)
                             .text("array with no key").text("array")
                             .text("count").text("u32").u32v(2)
                             .text("key_0000").text("section").text("v").text("u32").u32v(5)
                             .text("key_0001").text("section").text("v").text("u32").u32v(6);
    EXPECT_EQ(write_archive(0x11, save), tagged);
    // Only the tagged image is compared byte for byte; here the modes are checked by writing and
    // reading back.
    for (u8 options : {0x00, 0x10, 0x11, 0x20}) {
        SCOPED_TRACE(int(options));
        reading in(write_archive(options, save));
        auto rows = in->r_array_i(0, "key_%.4d");
        ASSERT_TRUE(rows);
        std::vector<u32> values;
        for (auto* row = rows->next(); *row; row = rows->next())
            values.push_back((*row)->r_u32(0, "v"));
        EXPECT_EQ(values, five_six);
    }
}

TEST(archive_sections, exhausted_in_place_data_has_no_array)
{
    // One u32 follows the options byte, so the first read uses up the data. Sections in place have
    // no header that could mark them as missing, which leaves the end of the data as the sign.
    // Both calls then return null without putting the archive into the failed state.
    reading in(image().u8v(0x10).u32v(1));
    EXPECT_EQ(in->r_u32(0, "a"), 1u);
    EXPECT_FALSE(in->r_array(0, "rows", nullptr));
    EXPECT_FALSE(in->do_r_section(0, "s"));
    EXPECT_FALSE(in->failed());
}

TEST(archive_sections, empty_chunk_is_an_absent_section)
{
    // The chunk has a header but a size of 0. The header must still be consumed, or the following
    // read would return its bytes instead of 9.
    reading in(image().u8v(0x00).chunk(0, 0).u32v(9));
    EXPECT_FALSE(in->do_r_section(0, "s"));
    EXPECT_EQ(in->r_u32(0, "next"), 9u);
    EXPECT_FALSE(in->failed());
}

TEST(archive_sections, records_past_the_end_of_in_place_data_are_absent)
{
    // The count says three, the data holds two records.
    reading in(image().u8v(0x10).u32v(3).u32v(5).u32v(6));
    auto rows = in->r_array(0, "rows", nullptr);
    ASSERT_TRUE(rows);
    std::vector<u32> values;
    for (auto* row = rows->next(); *row; row = rows->next())
        values.push_back((*row)->r_u32(0, "v"));
    EXPECT_EQ(values, five_six);
    // Two records were found, but next() was called three times, and the call that gave the null
    // handle counts too.
    EXPECT_EQ(rows->index(), 3u);
}

TEST(archive_sections, last_next_releases_the_parent)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    u_archive_ptr out = create_u_archive_stream(storage, 0x10);
    auto rows = out->w_array(0, "rows", nullptr, 2);
    // One reference is the local out, the other is held by the array for its parent.
    EXPECT_EQ(out->ref_count(), 2);
    for (u32 value : {5u, 6u})
        (*rows->next())->w_u32(0, "v", "u32", value);
    EXPECT_EQ(out->ref_count(), 3);  // the parent and the current record
    // The call after the last record returns a null handle and drops both references of the array,
    // although rows itself is still alive. Code that keeps the array object around thus does not
    // keep the archive alive.
    EXPECT_FALSE(*rows->next());
    EXPECT_EQ(out->ref_count(), 1);
    EXPECT_EQ(contents(*storage), bytes(image().u8v(0x10).u32v(2).u32v(5).u32v(6)));
}

TEST(archive_sections, nested_records_in_every_mode)
{
    // Rows that hold a name, a section with a value, and an array of their own.
    auto save_rows = [](u_archive& out) {
        // Three rows make the cases differ: row 0 has an empty cell array, row 1 one cell and row
        // 2 two. "other" occurs twice, so the modes with a string table also have to reuse an
        // index.
        auto rows = out.w_array(0, "rows", nullptr, 3);
        for (u32 i = 0; i < 3; ++i) {
            u_archive_ptr row = *rows->next();
            row->w_str(0, "name", "stringz", str_shared(i == 1 ? "second" : "other"));
            {
                // The braces release the section before the cells are written. In the chunk modes
                // its chunk has to be closed first, or the cells would land inside it.
                u_archive_ptr section = row->do_w_section(0, "inner", "section");
                section->w_u16(0, "v", "u16", u16(100 + i));
            }
            auto cells = row->w_array(0, "cells", "cell_%d", i);
            // The value names both row and cell: row 2 holds 20 and 21, so a cell read from the
            // wrong row shows up.
            for (u32 c = 0; c < i; ++c)
                (*cells->next())->w_u8(0, "c", "u8", u8(c + 10 * i));
        }
    };
    auto save = [&](u_archive& out) {
        save_rows(out);
        // Written once the array (a chunk in some modes) is closed.
        out.w_u32(0, "after", "u32", 77);
    };
    auto load = [](u_archive& in) {
        auto rows = in.r_array(0, "rows", nullptr);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->count(), 3u);
        u32 i = 0;
        for (auto* row = rows->next(); *row; row = rows->next(), ++i) {
            EXPECT_STREQ((*row)->r_str(0, "name").c_str(), i == 1 ? "second" : "other");
            u_archive_ptr section = (*row)->do_r_section(0, "inner");
            ASSERT_TRUE(section);
            EXPECT_EQ(section->r_u16(0, "v"), 100 + i);
            auto cells = (*row)->r_array(0, "cells", nullptr);
            // An array of count 0 is still an array: row 0 must get a non-null handle whose first
            // next() is null, unlike data that has ended.
            ASSERT_TRUE(cells);
            EXPECT_EQ(cells->count(), i);
            u32 c = 0;
            for (auto* cell = cells->next(); *cell; cell = cells->next(), ++c)
                EXPECT_EQ((*cell)->r_u8(0, "c"), c + 10 * i);
            EXPECT_EQ(c, i);
        }
        EXPECT_EQ(i, 3u);
        // This value lies right behind the array, so it reads as 77 only if the walk left the
        // parent exactly at the array's end.
        EXPECT_EQ(in.r_u32(0, "after"), 77u);
        EXPECT_FALSE(in.failed());
    };
    for (u8 options : {0x00, 0x01, 0x04, 0x05, 0x08, 0x10, 0x11, 0x20, 0x21, 0x30, 0x34, 0x3F}) {
        SCOPED_TRACE(int(options));
        reading in(write_archive(options, save));
        load(*in);
    }
}

TEST(archive_sections, a_child_section_leaves_the_parent_past_its_chunk)
{
    // The chunk's 5 bytes are an options byte and the value 4, and the parent's 8 follows the
    // chunk. The child takes its options from its own first byte, so it is 0x10 inside a parent of
    // 0x00.
    reading in(image().u8v(0x00).chunk(0, 5).u8v(0x10).u32v(4).u32v(8));
    {
        u_archive_ptr section = in->do_r_section(0, "s");
        ASSERT_TRUE(section);
        EXPECT_EQ(section->options(), 0x10);
        // The parent is read while the child is still open, and before the child. Both orders work
        // because opening the section already moved the parent behind the chunk and the child has
        // its own position.
        EXPECT_EQ(in->r_u32(0, "parent"), 8u);
        EXPECT_EQ(section->r_u32(0, "child"), 4u);
    }
    EXPECT_EQ(in->unread(), 0);
    EXPECT_FALSE(in->failed());
}
