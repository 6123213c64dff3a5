// A ground position's record: its three s32 fields round trip; a record
// short of a key gives no position; one with float fields loads their bits.

#include <gtest/gtest.h>

#include <cstring>

#include "ai/ai_state_writer.h"
#include "animation/skeleton/ground_pos.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"

namespace {

ground::pos load(const std::vector<u8>& bytes)
{
    std::vector<u8> copy = bytes;
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(copy.data(), s32(copy.size()))));
    ground::pos out{7, 8, 9};
    if (in)
        load_ground_pos(*in, out);
    return out;
}

TEST(ground_pos, records_round_trip_and_damaged_ones_give_no_position)
{
    for (const ground::pos& p : {ground::pos{1500, -2500, 3}, ground::pos{-2147483647 - 1, 2147483647, 0}})
        for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)})
            EXPECT_EQ(load(ai_state::ground_pos_record(p, options)), p) << p.x << " options " << int(options);
    const std::vector<std::vector<u8>> seeds = ai_state::fuzz_seeds();
    ASSERT_GE(seeds.size(), 6u);
    for (size_t i = 3; i < 5; ++i)
        EXPECT_FALSE(load(seeds[i]).valid()) << "seed " << i << ": a key missing";
    // The archive reads its fields by place: floats of the same size load
    // as their bits, whatever their debug tags say.
    float x = 1.5f;
    s32 bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    EXPECT_EQ(load(seeds[5]).x, bits);
}

} // namespace
