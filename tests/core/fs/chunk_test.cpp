/*
 * Checks how chunks are written by the storage and read back by the readers. A chunk is an id and
 * a data size, four bytes each with the lowest byte first, followed by the data, which may itself
 * hold chunks. Tests build a file with chunk_file, put it into a block of its exact size and read
 * it by id, through the iterator or at the current position. The position is checked along with
 * the results, because the calls differ in where they leave it. Damaged files, plain values and
 * strings follow at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/memory/u_memory.h"
#include "core/fs/fs_fixtures.h"

using fs_test::bytes;

namespace {

struct chunk {
    u32 id;
    bytes data;
};

// A chunk file written by the storage's chunk writer.
bytes chunk_file(const std::vector<chunk>& chunks)
{
    vfs::istorage storage;
    for (const chunk& c : chunks) {
        // Each chunk is closed before the next is opened; otherwise the next one would be nested
        // inside it.
        storage.open_chunk(c.id);
        storage.w(c.data.data(), u32(c.data.size()));
        storage.close_chunk();
    }
    return bytes(storage.begin(), storage.begin() + storage.size());
}

// The bytes in a heap block of exactly their size, so that the address
// sanitizer sees any read past them.
class exact {
public:
    explicit exact(const bytes& content) : m_size(content.size()), m_block(new u8[content.size()])
    {
        std::copy(content.begin(), content.end(), m_block.get());
    }
    // The reader points into the block, so this object must outlive it and the chunks opened from
    // it.
    vfs::reader_base reader() const { return vfs::reader_base(m_block.get(), s32(m_size)); }
    const u8* data() const { return m_block.get(); }

private:
    size_t m_size;
    std::unique_ptr<u8[]> m_block;
};

bytes of(const vfs::reader_base& reader)
{
    return bytes(reader.data(), reader.data() + reader.size());
}

// The payload sizes differ so that offsets tell the chunks apart: with the 8 header bytes the
// chunks take 9, 10 and 11 bytes.
const bytes one = {0xA1};
const bytes two = {0xB1, 0xB2};
const bytes three = {0xC1, 0xC2, 0xC3};

} // namespace

// ---- writing ---------------------------------------------------------------

TEST(chunk_writer, sizes_count_the_data_of_nested_chunks)
{
    vfs::istorage storage;
    storage.open_chunk(5);
    storage.w_u32(7);
    storage.open_chunk(6);
    storage.w_u8(1);
    EXPECT_EQ(storage.open_chunks(), 2u);
    storage.close_chunk();
    storage.close_chunk();
    storage.open_chunk(9);
    storage.close_chunk();
    EXPECT_EQ(storage.open_chunks(), 0u);
    // Chunk 5 counts its own 4 bytes, the 8 header bytes of chunk 6 and that chunk's 1 byte, which
    // makes 13. Chunk 9 has no data but still gets a full header with size 0.
    const bytes expected = {5, 0, 0, 0, 13, 0, 0, 0, 7, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 1,
                            9, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes(storage.begin(), storage.begin() + storage.size()), expected);
    // Closing a chunk must leave the position at the end of the file, ready for the next one.
    EXPECT_EQ(storage.offset(), s32(expected.size()));
}

// ---- finding ---------------------------------------------------------------

TEST(chunk_reader, find_sets_the_position_at_the_data)
{
    const exact file(chunk_file({{1, one}, {2, two}, {3, three}}));
    vfs::reader_base reader = file.reader();
    EXPECT_EQ(reader.chunk_find(2), 2u);
    // Chunk 1 takes 9 bytes and the header of chunk 2 another 8, so the data starts at 17.
    EXPECT_EQ(reader.tell(), 9 + 8);
    EXPECT_EQ(reader.r_u8(), 0xB1);
    // One of chunk 2's two bytes has been read, so the position is inside its data. The search
    // still works, which means it does not take the current position for a header.
    EXPECT_EQ(reader.chunk_find(3), 3u);
    // A failed search gives 0 and moves the reader to its end.
    EXPECT_EQ(reader.chunk_find(7), 0u);
    EXPECT_TRUE(reader.eof());
}

TEST(chunk_reader, read_copies_only_chunks_that_fit)
{
    const exact file(chunk_file({{1, three}, {2, {}}, {3, two}}));
    vfs::reader_base reader = file.reader();
    u8 dst[2] = {0, 0};
    // Three bytes do not fit into dst, and they are not cut to fit: the call fails and dst keeps
    // its zeros. An empty chunk and a missing one fail in the same way.
    EXPECT_FALSE(reader.chunk_read(1, dst, sizeof(dst)));
    EXPECT_FALSE(reader.chunk_read(2, dst, sizeof(dst)));
    EXPECT_FALSE(reader.chunk_read(9, dst, sizeof(dst)));
    EXPECT_EQ(dst[0], 0);
    ASSERT_TRUE(reader.chunk_read(3, dst, sizeof(dst)));
    EXPECT_EQ(bytes(dst, dst + 2), two);
    // A successful read ends behind the copied data, which here is the end of the file.
    EXPECT_TRUE(reader.eof());
}

TEST(chunk_reader, open_gives_a_reader_over_the_chunk)
{
    const bytes inner = chunk_file({{10, one}, {11, two}});
    const exact file(chunk_file({{1, three}, {2, inner}, {3, {}}}));
    vfs::reader_base reader = file.reader();
    gtl::intrusive_ptr<vfs::ireader> chunk = reader.chunk_open(2);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(of(*chunk), inner);
    EXPECT_EQ(chunk->tell(), 0);
    // The chunk knows where it ends in the reader it came from: 11 bytes of chunk 1, 8 of header
    // and 19 of inner data give 38.
    EXPECT_EQ(chunk->end_offset(), 11 + 8 + s32(inner.size()));
    // A chunk reader is no autofree_reader, so the cast gives null.
    EXPECT_EQ(chunk->dcast_autofree_reader(), nullptr);
    // Opening by id leaves the parent at the start of the chunk's data, not behind it as the calls
    // at the current position do.
    EXPECT_EQ(reader.tell(), 11 + 8);

    // Chunks nest.
    gtl::intrusive_ptr<vfs::ireader> nested = chunk->chunk_open(11);
    ASSERT_TRUE(nested);
    EXPECT_EQ(of(*nested), two);

    // An empty chunk gives no reader, just like an id that is not there, so the result does not
    // tell the two apart.
    EXPECT_FALSE(reader.chunk_open(3));
    EXPECT_FALSE(reader.chunk_open(4));
}

TEST(chunk_reader, iterator_visits_every_chunk_in_order)
{
    const exact file(chunk_file({{1, one}, {2, {}}, {3, three}}));
    const vfs::reader_base reader = file.reader();
    vfs::reader_base cursor = reader;
    std::vector<u32> ids;
    std::vector<bytes> contents;
    u32 id = 0;
    // Null starts the walk, and each further call takes the previous chunk to find the header
    // after it. That chunk stays alive during the call, because the assignment releases it only
    // once the new one is there.
    for (gtl::intrusive_ptr<vfs::ireader> chunk = cursor.chunk_open_iterator(id, nullptr); chunk;
         chunk = cursor.chunk_open_iterator(id, chunk.get())) {
        ids.push_back(id);
        contents.push_back(of(*chunk));
    }
    EXPECT_EQ(ids, std::vector<u32>({1, 2, 3}));
    // Unlike chunk_open, the iterator gives a reader for the empty chunk; a null there would end
    // the loop before chunk 3.
    EXPECT_EQ(contents, std::vector<bytes>({one, {}, three}));
}

// ---- at the current position -----------------------------------------------

TEST(chunk_reader, try_open_checks_the_id_and_keeps_the_position_on_mismatch)
{
    const exact file(chunk_file({{6, two}, {7, three}}));
    vfs::reader_base reader = file.reader();
    vfs::reader_base out;
    EXPECT_FALSE(reader.chunk_try_open_at_current_position(5, out));
    EXPECT_EQ(reader.tell(), 0);
    ASSERT_TRUE(reader.chunk_try_open_at_current_position(6, out));
    EXPECT_EQ(of(out), two);
    EXPECT_EQ(out.end_offset(), 10);
    // Chunk 6 takes 8 + 2 = 10 bytes, and the parent has passed all of them, so the next call
    // meets chunk 7.
    EXPECT_EQ(reader.tell(), 10);
    // Id 0 accepts whatever chunk comes next.
    ASSERT_TRUE(reader.chunk_try_open_at_current_position(0, out));
    EXPECT_EQ(of(out), three);
    EXPECT_TRUE(reader.eof());
    EXPECT_FALSE(reader.chunk_try_open_at_current_position(0, out));
}

TEST(chunk_reader, try_open_forms_for_size_and_reader)
{
    const exact file(chunk_file({{6, {}}, {7, three}, {8, one}}));
    vfs::reader_base reader = file.reader();
    u32 size = 99;
    EXPECT_FALSE(reader.chunk_try_open_at_current_position(7, size));
    // A mismatch leaves the caller's variable as it was.
    EXPECT_EQ(size, 99u);
    // An empty chunk gives no reader but is passed over.
    EXPECT_FALSE(reader.chunk_try_open_at_current_position(6));
    EXPECT_EQ(reader.tell(), 8);
    ASSERT_TRUE(reader.chunk_try_open_at_current_position(7, size));
    EXPECT_EQ(size, 3u);
    // The size form stops at the data: 8 bytes for the empty chunk and 8 for this header. Passing
    // the 3 data bytes is left to the caller, as the next line does.
    EXPECT_EQ(reader.tell(), 16);
    reader.advance(3);
    gtl::intrusive_ptr<vfs::ireader> last = reader.chunk_try_open_at_current_position(0);
    ASSERT_TRUE(last);
    EXPECT_EQ(of(*last), one);
    EXPECT_TRUE(reader.eof());
}

TEST(chunk_reader, open_and_skip_at_current_position_take_any_id)
{
    const exact file(chunk_file({{1, two}, {2, {}}, {3, three}, {4, one}}));
    vfs::reader_base reader = file.reader();
    // The id is not compared here: 99 opens chunk 1, where the try form would refuse.
    gtl::intrusive_ptr<vfs::ireader> first = reader.chunk_open_at_current_position(99);
    ASSERT_TRUE(first);
    EXPECT_EQ(of(*first), two);
    EXPECT_EQ(reader.tell(), 10);
    EXPECT_FALSE(reader.chunk_open_at_current_position(2));
    // The empty chunk gave no reader, yet its header was passed: 10 + 8 = 18. Null therefore does
    // not mean that the end is reached.
    EXPECT_EQ(reader.tell(), 18);
    vfs::reader_base out;
    EXPECT_EQ(reader.chunk_open_at_current_position(0, out), 3u);
    EXPECT_EQ(of(out), three);
    reader.chunk_skip_at_current_position(4);
    EXPECT_TRUE(reader.eof());
    EXPECT_FALSE(reader.chunk_open_at_current_position(0));
    EXPECT_EQ(reader.chunk_open_at_current_position(0, out), 0u);
}

TEST(chunk_reader, open_try_current_falls_back_to_a_scan)
{
    const exact file(chunk_file({{1, one}, {2, two}, {3, three}, {4, {}}}));
    vfs::reader_base reader = file.reader();
    vfs::reader_base out;
    // Chunk 1 is where the reader stands, so no scan is needed.
    ASSERT_TRUE(reader.chunk_open_try_current(1, out));
    EXPECT_EQ(of(out), one);
    EXPECT_EQ(reader.tell(), 9);
    ASSERT_TRUE(reader.chunk_open_try_current(3, out));
    EXPECT_EQ(of(out), three);
    // Chunk 2 lies before the chunk just opened, so the scan has to begin at the front of the file
    // again.
    ASSERT_TRUE(reader.chunk_open_try_current(2, out));
    EXPECT_EQ(of(out), two);
    // After a scan the reader also stands behind the chunk's data, at 9 + 10 = 19, so the next
    // chunk in the file can be taken without a scan.
    EXPECT_EQ(reader.tell(), 19);
    EXPECT_FALSE(reader.chunk_open_try_current(4, out));
    EXPECT_FALSE(reader.chunk_open_try_current(5, out));
}

// ---- damaged data ----------------------------------------------------------

TEST(chunk_reader, damaged_chunks_are_reported_as_missing)
{
    const bytes good = chunk_file({{1, one}});
    // The bytes are taken by value, so good itself stays unchanged and can be extended twice.
    auto with = [](bytes b, std::initializer_list<u8> tail) {
        b.insert(b.end(), tail);
        return b;
    };
    // Id 2 is absent or cut short in all of these, so looking for it must fail. The huge sizes aim
    // at sums in signed 32 bits: 0x7FFFFFF8 plus 8 header bytes is 0x80000000, one more than an
    // s32 holds, and 0xFFFFFFFF becomes -1 when converted.
    const std::vector<bytes> damaged = {
        {1, 0, 0},                                          // header cut off
        {1, 0, 0, 0, 2, 0, 0, 0, 0xAA},                     // one byte short
        {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA},         // size near 4 GB
        {1, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0x7F},               // size near 2 GB
        with(good, {2, 0, 0, 0, 1}),                        // a good chunk, then a cut header
        with(good, {2, 0, 0, 0, 9, 0, 0, 0, 1}),            // a good chunk, then a short one
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        fs_test::log_capture log;
        const exact file(damaged[i]);
        const vfs::reader_base whole = file.reader();
        vfs::reader_base reader = whole;
        u8 dst[16];
        vfs::reader_base out;
        u32 size = 0;
        EXPECT_EQ(reader.chunk_find(2), 0u);
        EXPECT_TRUE(reader.eof());
        // Assigning the untouched copy puts the reader back at the start, so each group of calls
        // meets the damage afresh.
        reader = whole;
        EXPECT_FALSE(reader.chunk_read(2, dst, sizeof(dst)));
        EXPECT_FALSE(reader.chunk_open(2));
        EXPECT_FALSE(reader.chunk_open_try_current(2, out));
        reader = whole;
        // None of the files has more than two chunks, so two skips must reach the end, and a skip
        // at the end must be harmless.
        reader.chunk_skip_at_current_position(0);
        reader.chunk_skip_at_current_position(0);
        EXPECT_TRUE(reader.eof());
        reader = whole;
        // This loop ignores the result and ends only if a failing call moves the reader forward
        // too; a call that stood still would hang the test.
        while (!reader.eof())
            reader.chunk_open_at_current_position(0);
        reader = whole;
        while (!reader.eof() && reader.chunk_open_at_current_position(0, out)) {
        }
        reader = whole;
        while (reader.chunk_try_open_at_current_position(0)) {
        }
        reader = whole;
        // The size form stays at the data, so the loop steps over it. Without the advance, the
        // data would be read as the next header.
        while (reader.chunk_try_open_at_current_position(0, size))
            reader.advance(s32(size));
        reader = whole;
        while (reader.chunk_try_open_at_current_position(0, out)) {
        }
        u32 id = 0;
        u32 visited = 0;
        for (auto c = reader.chunk_open_iterator(id, nullptr); c; c = reader.chunk_open_iterator(id, c.get()))
            ++visited;
        // Only the two files that begin with good contain a whole chunk, and they contain one
        // each.
        EXPECT_LE(visited, 1u);
        EXPECT_TRUE(log.has_error());
    }
}

TEST(chunk_reader, chunk_larger_than_its_range_fails_after_the_header)
{
    const exact file({1, 0, 0, 0, 5, 0, 0, 0, 0xAA});
    vfs::reader_base reader = file.reader();
    vfs::reader_base out;
    EXPECT_FALSE(reader.chunk_try_open_at_current_position(1, out));
    // The header claims 5 bytes where 1 follows. The form that fills a reader has passed the
    // header by the time it fails, while the size form below returns to where it began.
    EXPECT_EQ(reader.tell(), 8);
    reader.seek(0);
    u32 size = 0;
    EXPECT_FALSE(reader.chunk_try_open_at_current_position(1, size));
    EXPECT_EQ(reader.tell(), 0);
}

TEST(chunk_reader, iterator_ignores_a_foreign_previous_reader)
{
    const exact file(chunk_file({{1, one}}));
    vfs::reader_base reader = file.reader();
    // Stands in for a previous chunk with an offset of 1000, far behind the file's 9 bytes. The
    // iterator must check that offset before it looks for a header there.
    const vfs::reader_base beyond(file.data(), 1, 1000);
    u32 id = 0;
    EXPECT_FALSE(reader.chunk_open_iterator(id, &beyond));
}

// ---- raw values and strings ------------------------------------------------

TEST(reader_values, reads_past_the_end_give_zeros)
{
    const exact file({1, 0, 0, 0, 2, 0});
    vfs::reader_base reader = file.reader();
    EXPECT_EQ(reader.r_u32(), 1u);
    EXPECT_EQ(reader.elapsed(), 2);
    // Two bytes are left, too few for a u32. The result is 0, not a value pieced together from the
    // rest, and the reader moves to its end.
    EXPECT_EQ(reader.r_u32(), 0u);
    EXPECT_TRUE(reader.eof());
    u8 dst[3] = {7, 7, 7};
    EXPECT_FALSE(reader.r(dst, 3));
    // A failed read clears the destination, so the caller does not go on with the old sevens.
    EXPECT_EQ(bytes(dst, dst + 3), bytes({0, 0, 0}));
    // Asking for no bytes succeeds even at the end.
    EXPECT_TRUE(reader.r(dst, 0));

    // Positions are clamped to the range: -5 becomes 0, and advancing by 100 stops at 6.
    reader.seek(-5);
    EXPECT_EQ(reader.tell(), 0);
    reader.advance(100);
    EXPECT_EQ(reader.tell(), 6);
    reader.seek(4);
    EXPECT_EQ(reader.r_u16(), 2);
}

TEST(reader_strings, lines_end_at_any_run_of_line_breaks)
{
    const std::string text = "line one\r\nline two\n";
    const exact file(bytes(text.begin(), text.end()));
    vfs::reader_base reader = file.reader();
    char line[64];
    // The "\r\n" is passed as one break; otherwise the next read would give an empty line before
    // "line two".
    reader.r_string(line, sizeof(line));
    EXPECT_STREQ(line, "line one");
    u_string<32> second;
    reader.r_string(second);
    EXPECT_STREQ(second.c_str(), "line two");
    EXPECT_TRUE(reader.eof());
    reader.r_string(line, sizeof(line));
    EXPECT_STREQ(line, "");
}

TEST(reader_strings, line_without_break_runs_to_the_end_and_long_lines_are_cut)
{
    const std::string text = "abcdefgh";
    const exact file(bytes(text.begin(), text.end()));
    vfs::reader_base reader = file.reader();
    char line[4];
    reader.r_string(line, sizeof(line));
    // The buffer has room for three characters and the NUL. The rest of the line is dropped, not
    // kept for the next read.
    EXPECT_STREQ(line, "abc");
    EXPECT_TRUE(reader.eof());
}

TEST(reader_strings, zero_terminated_texts)
{
    const std::string long_text(40, 'x');
    bytes data;
    // The reads below take these texts in the same order, so a read that stopped at the wrong byte
    // would upset those after it.
    for (const std::string& s : {std::string("first"), std::string(""), long_text, std::string("cut me"),
                                 std::string("skipped"), std::string("typed")}) {
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
    }
    const exact file(data);
    vfs::reader_base reader = file.reader();

    char small[64];
    reader.r_stringz(small, sizeof(small));
    EXPECT_STREQ(small, "first");
    str_shared empty;
    reader.r_stringz(empty, 0);
    EXPECT_EQ(empty, str_shared(""));
    u_string<32> big;
    reader.r_stringz(big);
    EXPECT_STREQ(big.c_str(), long_text.c_str());
    char tiny[4];
    reader.r_stringz(tiny, sizeof(tiny));
    // The text is cut to the buffer, but the reader passes all of "cut me", so the skip that
    // follows meets "skipped".
    EXPECT_STREQ(tiny, "cut");
    reader.skip_stringz();
    str_shared typed;
    reader.r_stringz(typed, 4);
    // The number given to the read becomes part of the string's identity: the same letters without
    // the 4 compare unequal.
    EXPECT_EQ(typed, str_shared("typed", 4));
    EXPECT_NE(typed, str_shared("typed"));
    EXPECT_TRUE(reader.eof());
}

TEST(reader_strings, unterminated_text_stops_at_the_end_of_the_range)
{
    // Must exist before the read whose message it is to catch.
    fs_test::log_capture log;
    const exact file({'a', 'b', 'c'});
    vfs::reader_base reader = file.reader();
    char text[8];
    reader.r_stringz(text, sizeof(text));
    EXPECT_STREQ(text, "abc");
    EXPECT_TRUE(reader.eof());
    EXPECT_TRUE(log.has("without a NUL"));

    reader.seek(1);
    str_shared shared;
    reader.r_stringz(shared, 0);
    EXPECT_STREQ(shared.c_str(), "bc");
    reader.skip_stringz();
    EXPECT_TRUE(reader.eof());

    // A reader without a range behaves like one at its end and gives empty strings.
    vfs::reader_base nothing;
    nothing.r_stringz(text, sizeof(text));
    EXPECT_STREQ(text, "");
    u_string<32> none;
    nothing.r_string(none);
    EXPECT_TRUE(none.empty());
}

TEST(autofree_reader, owns_and_frees_its_block)
{
    // With a null pointer this allocates a new block, which the reader below takes over, so the
    // test does not free it.
    void* block = memory().main_realloc(nullptr, 4, 4, "file-buffer");
    memcpy(block, "abcd", 4);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::autofree_reader(block, 4));
    vfs::autofree_reader* owner = reader->dcast_autofree_reader();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->r_u8(), 'a');
    // Both pointers name one object, so the read through owner has moved reader as well.
    EXPECT_EQ(reader->tell(), 1);
    EXPECT_EQ(reader->end_offset(), 0);
}
