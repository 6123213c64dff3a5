// The byte layout of root archives: golden images of each option mode.

#include <gtest/gtest.h>

#include "archive_fixtures.h"

using namespace archive_test;
using namespace archive_def;

namespace {

// Pins the bytes of a root archive by writing a number and a string and comparing them with images
// assembled by hand. The same images are then given to the reader, so both directions are held to
// one layout. Two small helpers save and check the pair of fields, and the tests vary the option
// byte around them. Other tests feed the reader hand-made data for tags, quantised floats, links
// and input too short for a table. A change to any expected image means that existing data is no
// longer read or written the same way.
void save_seven_abc(u_archive& out)
{
    out.w_u32(0, "value", "u32", 7);
    out.w_str(0, "name", "stringz", str_shared("abc"));
}

void expect_seven_abc(u_archive& in)
{
    EXPECT_EQ(in.r_u32(0, "value"), 7u);
    EXPECT_STREQ(in.r_str(0, "name").c_str(), "abc");
    EXPECT_FALSE(in.failed());
}

} // namespace

TEST(archive_format, game_save_layout)
{
    // The outer chunk holds 16 bytes: the 8-byte header of the data chunk plus two u32 fields, 7
    // and table index 0. The table chunk holds 8: a u32 count of 1 and "abc" with its terminator.
    // With the option byte and the outer headers that makes 1 + 8 + 16 + 8 + 8 = 41.
    const bytes expected = image()
                               .u8v(0x34)
                               .chunk(0, 16)
                               .chunk(chunked_id, 8)
                               .u32v(7)
                               .u32v(0)
                               .chunk(0, 8)
                               .u32v(1)
                               .text("abc");
    const bytes written = write_archive(0x34, save_seven_abc);
    // Stops the test on a wrong size before the contents are compared.
    ASSERT_EQ(written.size(), 41u);
    EXPECT_EQ(written, expected);
    reading in(written);
    EXPECT_EQ(in->options(), 0x34);
    expect_seven_abc(*in);
    // The lane ends with the data chunk.
    EXPECT_EQ(in->unread(), 0);
}

TEST(archive_format, option_layouts)
{
    struct layout {
        u8 options;
        bytes image;
    };
    // Compare 0x14 with the save layout above: without the inner data chunk the first chunk
    // shrinks from 16 bytes to 8, while the table chunk stays the same.
    const layout layouts[] = {
        // Carried-over player data: the options byte, then the fields.
        {0x10, image().u8v(0x10).u32v(7).text("abc")},
        // Level entity save: the fields in the data chunk.
        {0x30, image().u8v(0x30).chunk(chunked_id, 8).u32v(7).text("abc")},
        // Chunk sections, no table: the same bytes as the player save.
        {0x00, image().u8v(0x00).u32v(7).text("abc")},
        // An owned table without the data chunk id.
        {0x14, image().u8v(0x14).chunk(0, 8).u32v(7).u32v(0).chunk(0, 8).u32v(1).text("abc")},
    };
    for (const layout& each : layouts) {
        SCOPED_TRACE(int(each.options));
        EXPECT_EQ(write_archive(each.options, save_seven_abc), each.image);
        reading in(each.image);
        expect_seven_abc(*in);
    }
}

TEST(archive_format, shared_table_writes_indices_and_no_chunk)
{
    // The table belongs to this test and is only lent to the writer and the reader, so it has to
    // outlive both.
    gtl::intrusive_ptr<archive_stable> table = archive_stable::create();
    const bytes written = write_archive(0x14, save_seven_abc, table.get());
    // Nine bytes in all: the option byte, the value and index 0. The text lives only in the shared
    // table, so this data can be read only together with it.
    EXPECT_EQ(written, bytes(image().u8v(0x14).u32v(7).u32v(0)));
    // Must come between writing and reading: the write has filled the table, and the reader then
    // looks index 0 up in it.
    table->make_readable();
    reading in(written, table.get());
    expect_seven_abc(*in);
}

TEST(archive_format, tool_file_with_debug_tags)
{
    const bytes tagged = image().u8v(0x01).text("speed").text("fp32").f32(2.5f);
    EXPECT_EQ(write_archive(0x01, [](u_archive& out) { out.w_fp32(0, "speed", "fp32", 2.5f); }), tagged);
    // Tags are skipped, never compared.
    const bytes other_tags = image().u8v(0x01).text("velocity").text("angle").f32(2.5f);
    for (const bytes& file : {tagged, other_tags}) {
        reading in(file);
        EXPECT_EQ(in->r_fp32(0, "speed"), 2.5f);
        EXPECT_EQ(in->unread(), 0);
        EXPECT_FALSE(in->failed());
    }
}

// A vector has one tag for all three components; a tag expected before each float would throw off
// y and z.
TEST(archive_format, debug_tag_before_vec3f)
{
    const bytes file = image().u8v(0x01).text("pos").text("vec3f").f32(1).f32(2).f32(3);
    reading in(file);
    const _vec3<float> pos = in->r_vec3f(0, "pos");
    EXPECT_EQ(pos.x, 1);
    EXPECT_EQ(pos.y, 2);
    EXPECT_EQ(pos.z, 3);
    EXPECT_FALSE(in->failed());
}

TEST(archive_format, bool_reads_any_non_zero_byte_as_true)
{
    reading in(image().u8v(0x10).u8v(0x05).u8v(0x00));
    EXPECT_TRUE(in->r_bool(0, "a"));
    EXPECT_FALSE(in->r_bool(0, "b"));
}

TEST(archive_format, quantised_floats_span_their_range)
{
    // A stored value maps to min + raw / raw_max * (max - min). Raw 0 and the largest raw value
    // give the exact ends of the range, and the u8 51 gives 51 / 255 * 10 = 2.
    reading in(image().u8v(0x10).u16v(0).u16v(65535).u8v(0).u8v(255).u8v(51));
    EXPECT_EQ(in->r_fp32_q16(0, "a", -32, 32), -32.0f);
    EXPECT_EQ(in->r_fp32_q16(0, "b", -32, 32), 32.0f);
    EXPECT_EQ(in->r_fp32_q8(0, "c", 0, 10), 0.0f);
    EXPECT_EQ(in->r_fp32_q8(0, "d", 0, 10), 10.0f);
    EXPECT_EQ(in->r_fp32_q8(0, "e", 0, 10), 2.0f);
}

TEST(archive_format, short_data_reads_strings_inline)
{
    // Fewer than 20 bytes cannot hold a table: the string is inline text.
    log_capture log;
    // Two 8-byte chunk headers and a 4-byte count already take 20 bytes, and this data has 9. The
    // capture is created first so that it also sees lines logged while the archive is opened.
    reading in(image().u8v(0x04).u32v(7).text("abc"));
    // The table bit is cleared from the reported options, so later string reads go the inline way
    // without a check of their own.
    EXPECT_EQ(in->options(), 0x00);
    EXPECT_EQ(in->table(), nullptr);
    expect_seven_abc(*in);
    EXPECT_TRUE(log.has("string table"));
}

TEST(archive_format, unchunked_table_lane_runs_to_the_end_of_the_range)
{
    // With 0x14 the table chunk's bytes count as unread data.
    reading unchunked(write_archive(0x14, save_seven_abc));
    expect_seven_abc(*unchunked);
    // The 16 bytes are the table chunk: an 8-byte header, a 4-byte count and "abc" with its
    // terminator. Code that uses unread() to detect leftover fields has to allow for them in this
    // mode.
    EXPECT_EQ(unchunked->unread(), 16);
    reading chunked(write_archive(0x34, save_seven_abc));
    expect_seven_abc(*chunked);
    EXPECT_EQ(chunked->unread(), 0);
}

TEST(archive_format, links)
{
    // A pattern with no zero bytes shows that the reader does not depend on the zeros the writer
    // puts there.
    u8 extra[16];
    for (u32 i = 0; i < 16; ++i)
        extra[i] = u8(0xA0 + i);
    // The id 0xFFFF marks a link to nothing; another id, such as 12, is valid.
    reading plain(image().u8v(0x10).u16v(0xFFFF).u16v(12));
    EXPECT_FALSE(plain->r_entity_link(0, "a").valid());
    const archive_link cover = plain->r_cover_link(0, "b");
    EXPECT_TRUE(cover.valid());
    EXPECT_EQ(cover.id, 12);

    // With long_links the 16 bytes after the id are skipped, whatever they hold.
    reading long_links_in(image().u8v(0x12).u16v(3).raw(extra, 16).u16v(0xFFFF).raw(extra, 16).u32v(99));
    EXPECT_EQ(long_links_in->r_entity_link(0, "a").id, 3);
    EXPECT_FALSE(long_links_in->r_cover_link(0, "b").valid());
    // Reads 99 only if both links consumed 2 + 16 bytes, including the one whose id is invalid.
    EXPECT_EQ(long_links_in->r_u32(0, "c"), 99u);

    // With a null object the writer still fills the 16 extra bytes, with zeros, so the size of a
    // link does not depend on its target.
    const bytes written = write_archive(0x12, [](u_archive& out) { out.w_entity_link(0, "a", nullptr, 3); });
    EXPECT_EQ(written, bytes(image().u8v(0x12).u16v(3).raw(bytes(16, 0).data(), 16)));
}
