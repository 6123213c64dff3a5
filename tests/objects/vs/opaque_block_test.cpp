// Blocks of unknown layout: a record that is a chunk of its own comes back
// byte for byte; an in-place record, or a save in another field encoding,
// fails its archive instead of misreading or miswriting what follows.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "objects/vs/vs_opaque_block.h"

namespace {

using archive_test::bytes;
using archive_test::reading;
using archive_test::write_archive;
using blocks = std::vector<std::unique_ptr<vs::opaque_block>>;

// Two records of a family this build does not know, then a field after them.
void write_family_records(u_archive& out)
{
    {
        auto rows = out.w_array(0, "blocks", "block_%04d", 2);
        for (u32 i = 0; i < 2; ++i) {
            u_archive_ptr& row = *rows->next();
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
    if (auto rows = in.r_array(0, "blocks", "block_%04d"))
        for (auto* row = rows->next(); *row; row = rows->next()) {
            read.push_back(std::make_unique<vs::opaque_block>());
            read.back()->block_clsid((*row)->r_u32(0, "clsid"));
            read.back()->load_dynamic(**row, 20);
        }
    after = in.r_u32(0, "after");
    return read;
}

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

// Chunk records (of any encoding) come back unchanged, also from a clone;
// in-place records fail the archive, so the field after them reads as 0.
TEST(opaque_block, chunk_records_are_written_back_unchanged_and_in_place_ones_refused)
{
    struct form {
        u8 options;
        bool kept;
    };
    const form forms[] = {{0x00, true},  {0x01, true},  {0x02, true},  {0x20, true}, {0x21, true},
                          {0x10, false}, {0x11, false}, {0x14, false}, {0x30, false}};
    for (const form& each : forms) {
        SCOPED_TRACE(int(each.options));
        const bytes written = write_archive(each.options, write_family_records);
        reading in(written);
        u32 after = 1;
        const blocks kept = read_records(*in, after);
        EXPECT_EQ(in->failed(), !each.kept);
        EXPECT_EQ(after, each.kept ? 77u : 0u);
        ASSERT_EQ(kept.size(), each.kept ? 2u : 1u);
        EXPECT_EQ(kept[0]->unreadable(), !each.kept);
        if (!each.kept) {
            EXPECT_TRUE(kept[0]->record().empty());
            continue;
        }
        EXPECT_EQ(kept[1]->block_clsid(), 0x1001u);
        blocks copies;
        for (const auto& block : kept)
            copies.push_back(std::make_unique<vs::opaque_block>(*block));
        EXPECT_EQ(write_archive(each.options, [&](u_archive& out) { write_records(out, copies); }), written);
    }
}

TEST(opaque_block, a_record_is_not_written_into_another_encoding)
{
    struct change {
        u8 read_options;
        u8 write_options;
    };
    const change changes[] = {
        {0x00, 0x01}, {0x01, 0x00}, {0x00, 0x02}, {0x04, 0x04}, {0x00, 0x34},
    };
    for (const change& each : changes) {
        reading in(write_archive(each.read_options, write_family_records));
        u32 after = 0;
        const blocks kept = read_records(*in, after);
        ASSERT_EQ(kept.size(), 2u);
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        u_archive_ptr out = create_u_archive_stream(storage, each.write_options);
        write_records(*out, kept);
        EXPECT_TRUE(out->failed()) << int(each.read_options) << " -> " << int(each.write_options);
    }
}

} // namespace
