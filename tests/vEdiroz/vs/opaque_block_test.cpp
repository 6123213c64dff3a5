// Blocks of unknown layout: a record that is a chunk of its own comes back
// byte for byte; an in-place record, or a save in another field encoding,
// fails its archive instead of misreading or miswriting what follows.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "vEdiroz/vs/vs_opaque_block.h"

namespace {

using archive_test::bytes;
using archive_test::reading;
using archive_test::write_archive;
using blocks = std::vector<std::unique_ptr<vs::opaque_block>>;

// Two records of a family this build does not know, then a field after them.
void write_family_records(u_archive& out)
{
    {
        // The inner scope ends the array before "after" is written; without it the field would be
        // written while the array is still open.
        auto rows = out.w_array(0, "blocks", "block_%04d", 2);
        for (u32 i = 0; i < 2; ++i) {
            u_archive_ptr& row = *rows->next();
            // The id comes first because the readers take it on their own before handing the rest
            // of the record to the block. Row 1 holds 0x1001, posx 10, range 0xABCD0001 and
            // "second".
            row->w_u32(0, "clsid", "u32", 0x1000 + i);
            row->w_u16(0, "posx", "u16", u16(10 * i));
            row->w_u16(0, "posy", "u16", 3);
            row->w_u32(0, "range", "u32", 0xABCD0000u + i);
            row->w_str(0, "label", "stringz", str_shared(i ? "second" : "first"));
        }
    }
    out.w_u32(0, "after", "u32", 77);
}

// Reads the records as a graph loader does: the id, then the block.
blocks read_records(u_archive& in, u32& after)
{
    blocks read;
    // The array lives only as long as this if statement, so it is closed when "after" is read. The
    // loop ends at the first empty row, not at a stored count.
    if (auto rows = in.r_array(0, "blocks", "block_%04d"))
        for (auto* row = rows->next(); *row; row = rows->next()) {
            read.push_back(std::make_unique<vs::opaque_block>());
            read.back()->block_clsid((*row)->r_u32(0, "clsid"));
            read.back()->load_dynamic(**row, 20);
        }
    after = in.r_u32(0, "after");
    return read;
}

// Mirrors write_family_records, with the same names, order and trailing 77, so that the output can
// be compared with the original bytes.
void write_records(u_archive& out, const blocks& kept)
{
    {
        auto rows = out.w_array(0, "blocks", "block_%04d", u32(kept.size()));
        for (const auto& block : kept) {
            u_archive_ptr& row = *rows->next();
            row->w_u32(0, "clsid", "u32", block->block_clsid());
            block->save_dynamic(*row);
        }
    }
    out.w_u32(0, "after", "u32", 77);
}

TEST(opaque_block, records_in_chunks_are_written_back_unchanged)
{
    // None of these options has bit 0x10 set, while all those of the in-place test do.
    for (u8 options : {u8(0x00), u8(0x01), u8(0x02), u8(0x20), u8(0x21)}) {
        const bytes written = write_archive(options, write_family_records);
        reading in(written);
        u32 after = 0;
        const blocks kept = read_records(*in, after);
        EXPECT_FALSE(in->failed()) << int(options);
        EXPECT_EQ(after, 77u) << int(options);
        ASSERT_EQ(kept.size(), 2u) << int(options);
        EXPECT_FALSE(kept[0]->unreadable());
        EXPECT_EQ(kept[1]->block_clsid(), 0x1001u);

        // A clone keeps the record too.
        blocks copies;
        for (const auto& block : kept)
            copies.push_back(std::make_unique<vs::opaque_block>(*block));
        // Writes the copies, not the blocks that were read, so one comparison covers reading,
        // cloning and saving.
        EXPECT_EQ(write_archive(options, [&](u_archive& out) { write_records(out, copies); }), written)
            << int(options);
    }
}

TEST(opaque_block, in_place_records_fail_the_archive_rather_than_misread_it)
{
    for (u8 options : {u8(0x10), u8(0x11), u8(0x14), u8(0x30)}) {
        const bytes written = write_archive(options, write_family_records);
        reading in(written);
        // Starts at 1 so that the 0 expected below can only come from the read on the failed
        // archive.
        u32 after = 1;
        const blocks kept = read_records(*in, after);
        EXPECT_TRUE(in->failed()) << int(options);
        EXPECT_EQ(after, 0u) << int(options);
        // Two records were written, but the first one fails the archive and the loop gets no
        // second row. That block stays in the list, marked unreadable and with an empty record.
        ASSERT_EQ(kept.size(), 1u) << int(options);
        EXPECT_TRUE(kept[0]->unreadable());
        EXPECT_TRUE(kept[0]->record().empty());
    }
}

TEST(opaque_block, a_record_is_not_written_into_another_encoding)
{
    struct change {
        u8 read_options;
        u8 write_options;
    };
    // Reading succeeds in each pair and the failure comes on writing. The pair 0x04 and 0x04 shows
    // that equal options are not enough for a record to be written back.
    const change changes[] = {
        {0x00, 0x01}, {0x01, 0x00}, {0x00, 0x02}, {0x04, 0x04}, {0x00, 0x34},
    };
    for (const change& each : changes) {
        reading in(write_archive(each.read_options, write_family_records));
        u32 after = 0;
        const blocks kept = read_records(*in, after);
        ASSERT_EQ(kept.size(), 2u);
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        // The archive is opened by hand because the test has to ask it for failed() after writing.
        u_archive_ptr out = create_u_archive_stream(storage, each.write_options);
        write_records(*out, kept);
        EXPECT_TRUE(out->failed()) << int(each.read_options) << " -> " << int(each.write_options);
    }
}

} // namespace
