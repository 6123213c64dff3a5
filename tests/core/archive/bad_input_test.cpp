// Short and damaged archives: every read stays inside the data, the archive
// fails once with a log line, and the loader gets defaults.

#include <gtest/gtest.h>

#include "archive_fixtures.h"

using namespace archive_test;
using namespace archive_def;

namespace {

// Option bytes for write_archive. The reader gets no options from the caller and takes the mode
// from the data, so a test that loops over this list covers writing and reading in each mode.
const u8 all_modes[] = {0x00, 0x01, 0x02, 0x04, 0x05, 0x08, 0x10, 0x11, 0x14, 0x20, 0x21, 0x30, 0x34, 0x35, 0x3F};

// load_document must read these fields in the same order and with the same flags; a field added
// here needs its read there.
void save_document(u_archive& out)
{
    out.w_u16(0, "version", "u16", 3);
    out.w_str(0, "name", "stringz", str_shared("level_01"));
    out.w_str(key_crc, "class", "stringz", str_shared("crate"));
    out.w_entity_link(0, "owner", nullptr, 4);
    u_vector<float> weights;
    EXPECT_TRUE(weights.push_back(0.5f));
    EXPECT_TRUE(weights.push_back(2.0f));
    out.w_fp32_array(0, "weights", "fp32_array", weights);
    {
        // The block releases the array object before `last` is written to the same archive.
        auto rows = out.w_array(0, "rows", nullptr, 2);
        for (u32 i = 0; i < 2; ++i) {
            u_archive_ptr row = *rows->next();
            row->w_vec3f(0, "pos", "vec3f", {float(i), 1, 2});
            u_vector16<str_shared> tags;
            EXPECT_TRUE(tags.push_back(str_shared("tag")));
            row->do_w_str_array(0, "tags", "str_array16", tags);
        }
    }
    // This stays the final field: a cut document then cannot deliver it, and the truncation test
    // relies on reading 0 in its place.
    out.w_u32(0, "last", "u32", 0xC0FFEE);
}

// Holds just the values the tests compare. The other fields are read and dropped, which still
// moves the reader past them.
struct document {
    u16 version = 0;
    str_shared name;
    u32 rows = 0;
    u32 last = 0;
};

// Reads on without checking for failure, as a real loader may. After a failure the remaining reads
// have to return defaults and the row loop has to end by itself.
document load_document(u_archive& in)
{
    document doc;
    doc.version = in.r_u16(0, "version");
    doc.name = in.r_str(0, "name");
    in.r_str(key_crc, "class");
    in.r_entity_link(0, "owner");
    u_vector<float> weights;
    in.r_fp32_array(0, "weights", weights);
    // A failed archive may give no array at all, hence the test before the loop.
    if (auto rows = in.r_array(0, "rows", nullptr)) {
        // next() returns a pointer to a row handle; the handle is empty after the last row or once
        // the archive has failed.
        for (auto* row = rows->next(); *row; row = rows->next()) {
            (*row)->r_vec3f(0, "pos");
            u_vector16<str_shared> tags;
            (*row)->do_r_str_array(0, "tags", tags, 0);
            ++doc.rows;
        }
    }
    doc.last = in.r_u32(0, "last");
    return doc;
}

} // namespace

TEST(archive_bad_input, the_document_reads_back_whole)
{
    // This is the baseline for the two tests below: the undamaged document loads in each mode, so
    // failures there come from the damage.
    for (u8 options : all_modes) {
        SCOPED_TRACE(int(options));
        reading in(write_archive(options, save_document));
        const document doc = load_document(*in);
        EXPECT_EQ(doc.version, 3);
        EXPECT_EQ(doc.name, str_shared("level_01"));
        EXPECT_EQ(doc.rows, 2u);
        EXPECT_EQ(doc.last, 0xC0FFEEu);
        EXPECT_FALSE(in->failed());
    }
}

TEST(archive_bad_input, every_truncation_fails_softly)
{
    for (u8 options : all_modes) {
        SCOPED_TRACE(int(options));
        const bytes whole = write_archive(options, save_document);
        // Starts at 0, an archive without even its option byte, and stops one byte short of the
        // whole.
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            // A new capture for each length, so an error logged for an earlier cut cannot satisfy
            // the check below.
            log_capture log;
            reading in(bytes(whole.begin(), whole.begin() + length));
            const document doc = load_document(*in);
            // An owned table without the data chunk lies at the end: cut off,
            // it leaves strings that read as inline text, which may happen to
            // fit. Every other cut loses bytes a read needs.
            if ((options & (string_table | chunked)) == string_table)
                continue;
            EXPECT_TRUE(in->failed());
            EXPECT_TRUE(log.has_error());
            // The value written was 0xC0FFEE; 0 shows that the read gave the default and no
            // partial bytes.
            EXPECT_EQ(doc.last, 0u);
        }
    }
}

TEST(archive_bad_input, every_damaged_byte_stays_inside_the_data)
{
    for (u8 options : all_modes) {
        SCOPED_TRACE(int(options));
        const bytes whole = write_archive(options, save_document);
        for (size_t at = 0; at < whole.size(); ++at) {
            // A byte of 0x03 is tried as 0x00, 0xFF and 0x83, which makes counts, sizes and
            // indexes very small or very large. At position 0 the option byte itself changes, so
            // the data is read in another mode.
            for (u8 value : {u8(0x00), u8(0xFF), u8(whole[at] ^ 0x80)}) {
                bytes damaged = whole;
                damaged[at] = value;
                reading in(damaged);
                // Nothing is expected of the result, since some changes still give a readable
                // document or leave the byte as it was. The check is that no read leaves the
                // exactly sized buffer.
                load_document(*in);
            }
        }
    }
}

TEST(archive_bad_input, string_without_nul)
{
    log_capture log;
    reading in(image().u8v(0x10).raw("abc", 3));
    EXPECT_EQ(in->r_str(0, "a"), str_shared());
    EXPECT_TRUE(in->failed());
    EXPECT_TRUE(log.has("no NUL"));
    // Failure is lasting: a read that went on from the text would return the letter 'a', 0x61,
    // instead of 0.
    EXPECT_EQ(in->r_u8(0, "b"), 0);
}

TEST(archive_bad_input, string_index_beyond_the_table)
{
    log_capture log;
    // The data chunk holds the numbers 5 and 7, the table chunk a count of 1 and the string "a".
    // The first read takes 5; the second takes 7 as a string index, where only index 0 exists.
    reading in(image().u8v(0x14).chunk(0, 8).u32v(5).u32v(7).chunk(0, 6).u32v(1).text("a"));
    EXPECT_EQ(in->r_u32(0, "a"), 5u);
    EXPECT_EQ(in->r_str(0, "b"), str_shared());
    EXPECT_TRUE(in->failed());
    EXPECT_TRUE(log.has("beyond the table"));
    // Every later read is a default, even one the table could answer.
    EXPECT_EQ(in->r_str(0, "c"), str_shared());
}

TEST(archive_bad_input, damaged_string_table_falls_back_to_inline_strings)
{
    // The table claims two strings and holds one.
    log_capture log;
    // The table chunk's 6 bytes are the count and "a" with its NUL, so a second string would begin
    // at the end of the chunk. The whole table is then dropped, not just the missing entry.
    reading in(image().u8v(0x14).chunk(0, 4).text("abc").chunk(0, 6).u32v(2).text("a"));
    EXPECT_EQ(in->table(), nullptr);
    EXPECT_TRUE(log.has("string table"));
    // The strings are then read inline, from the data chunk's header on.
    EXPECT_EQ(in->r_u32(0, "id"), 0u);
}

TEST(archive_bad_input, counts_larger_than_the_data)
{
    // Each case pairs an image with the one read that meets its count. The lambdas capture
    // nothing, so they convert to plain function pointers.
    const struct {
        const char* what;
        bytes data;
        void (*read)(u_archive&);
    } cases[] = {
        {"u8 array", image().u8v(0x10).u32v(0x7FFFFFFF).u32v(1),
         [](u_archive& in) {
             u_vector32<u8> values;
             in.r_u8_array(0, "a", values);
             EXPECT_EQ(values.size(), 0u);
         }},
        {"u32 array", image().u8v(0x10).u16v(3).u32v(1).u32v(2),
         [](u_archive& in) {
             // Three values need 12 bytes and 8 are there. The 9 put in beforehand shows that a
             // failed read empties the vector and does not leave old content.
             u_vector<u32> values;
             EXPECT_TRUE(values.push_back(9));
             in.r_u32_array(0, "a", values);
             EXPECT_EQ(values.size(), 0u);
         }},
        {"ids", image().u8v(0x10).u32v(0xFFFFFFFF).u32v(1),
         [](u_archive& in) {
             u_vector16<u_identifier_typed<4>> values;
             EXPECT_EQ(in.r_sdata_key_array(0, "a", values), 0u);
             EXPECT_EQ(values.size(), 0u);
         }},
        {"strings", image().u8v(0x10).u16v(60000).text("a"),
         [](u_archive& in) {
             // 60000 fits the 16-bit count of the vector, so only the data can refuse it: each
             // inline string takes at least its NUL, and two bytes are left.
             u_vector16<str_shared> values;
             EXPECT_EQ(in.do_r_str_array(0, "a", values, 0), 0u);
         }},
        {"records in place", image().u8v(0x10).u32v(1000000).u32v(1),
         [](u_archive& in) {
             auto rows = in.r_array(0, "rows", nullptr);
             // The array object still exists after the failure but has no rows, so a caller's loop
             // simply does not run.
             ASSERT_TRUE(rows);
             EXPECT_EQ(rows->count(), 0u);
             EXPECT_FALSE(*rows->next());
         }},
        {"records without header", image().u8v(0x08).u32v(0xFFFFFFFF).u32v(1),
         [](u_archive& in) {
             auto rows = in.r_array(0, "rows", nullptr);
             ASSERT_TRUE(rows);
             EXPECT_FALSE(*rows->next());
         }},
        {"records in chunks", image().u8v(0x00).chunk(0, 9).u8v(0).u32v(2).u32v(0),
         [](u_archive& in) {
             // The chunk size of 9 is right: one byte, the count 2 and four more bytes. Only the
             // count asks for more than the rest can hold.
             auto rows = in.r_array(0, "rows", nullptr);
             ASSERT_TRUE(rows);
             EXPECT_EQ(rows->count(), 0u);
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        log_capture log;
        reading in(each.data);
        // An ASSERT inside a lambda leaves only that lambda, so the two checks below run in any
        // case.
        each.read(*in);
        EXPECT_TRUE(in->failed());
        EXPECT_TRUE(log.has_error());
    }
}

TEST(archive_bad_input, records_without_header_end_when_the_data_does)
{
    // No end test in place: a record count that fits the bytes but not the
    // records stops at the first record that runs out of data.
    reading in(image().u8v(0x08).u32v(4).u32v(5).u32v(6));
    auto rows = in->r_array(0, "rows", nullptr);
    ASSERT_TRUE(rows);
    u32 seen = 0;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        (*row)->r_u32(0, "v");
        // Counts rows handed out, not rows read in full, so the row whose read fails is included.
        ++seen;
    }
    // The count says 4, but only the values 5 and 6 follow. The third row is handed out, its read
    // fails, and next() then ends the loop before a fourth.
    EXPECT_EQ(seen, 3u);
    EXPECT_TRUE(in->failed());
}

TEST(archive_bad_input, more_ids_than_a_vector_holds_are_skipped)
{
    image data;
    data.u8v(0x10).u32v(70000);
    for (u32 i = 0; i < 70000; ++i)
        data.u32v(i);
    data.u32v(0xABCD);
    reading in(data);
    u_vector16<u_identifier_typed<4>> ids;
    // The result is the count in the data, not the number stored. The vector keeps the first 65535
    // ids, and the other 4465 are read past.
    EXPECT_EQ(in->r_sdata_key_array(0, "ids", ids), 70000u);
    ASSERT_EQ(ids.size(), 65535u);
    EXPECT_EQ(ids[65534].value(), 65534u);
    // If the surplus were not skipped, this read would return the id 65535.
    EXPECT_EQ(in->r_u32(0, "next"), 0xABCDu);
    EXPECT_FALSE(in->failed());
}

TEST(archive_bad_input, chunked_archive_without_its_data_chunk)
{
    // In turn: a chunk with another id, the right id with a size of 40 over 4 bytes of data, and 4
    // bytes that are too short for a chunk header.
    for (const bytes& data : {bytes(image().u8v(0x30).chunk(0x1234, 4).u32v(7)),
                              bytes(image().u8v(0x30).chunk(chunked_id, 40).u32v(7)),
                              bytes(image().u8v(0x30).u32v(7))}) {
        log_capture log;
        reading in(data);
        EXPECT_EQ(in->r_u32(0, "a"), 0u);
        EXPECT_TRUE(in->failed());
        EXPECT_TRUE(log.has_error());
    }
}

TEST(archive_bad_input, section_chunk_larger_than_the_data)
{
    log_capture log;
    // The chunk claims 100 bytes and 5 follow. The section is refused when it is opened, before
    // any field in it is read.
    reading in(image().u8v(0x00).chunk(0, 100).u8v(0).u32v(1));
    EXPECT_FALSE(in->do_r_section(0, "s"));
    EXPECT_TRUE(in->failed());
    EXPECT_TRUE(log.has("section chunk"));
}

TEST(archive_bad_input, empty_data)
{
    log_capture log;
    // Even the option byte is missing, so the archive has no mode to read in; it still has to
    // exist and answer with defaults.
    reading in(bytes{});
    EXPECT_EQ(in->r_u32(0, "a"), 0u);
    EXPECT_FALSE(in->do_r_section(0, "s"));
    EXPECT_TRUE(in->failed());
}
