#pragma once
// A block's level data read and written back, with and without field
// tags, twice to the same bytes.

#include <gtest/gtest.h>

#include "../trigger_world.h"

namespace action_test {

using trigger_test::bytes;

// Level data read and written back, with and without field tags, twice to
// the same bytes, for odd values too.
template <class Block>
void reads_back(const vfx::script_block& record)
{
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const bytes stored = vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_block_fields(out, record); });
        Block block;
        {
            archive_test::reading in(stored);
            block.load_dynamic(*in, 20);
            EXPECT_FALSE(in->failed());
            EXPECT_EQ(in->unread(), 0);
        }
        const bytes saved = vfx::archive_bytes(options, [&](u_archive& out) { block.save_dynamic(out); });
        Block again;
        {
            archive_test::reading in(saved);
            again.load_dynamic(*in, 20);
            EXPECT_FALSE(in->failed());
        }
        EXPECT_EQ(vfx::archive_bytes(options, [&](u_archive& out) { again.save_dynamic(out); }), saved);
    }
}

} // namespace action_test
