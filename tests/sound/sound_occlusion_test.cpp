// The level's sound-occlusion block as the sound system walks it: each
// sound portal hands its throughput to the sink its loader passes (the
// renderer's portals), in file order, and a damaged block is refused.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/fs/reader.h"
#include "level_render_writer.h"
#include "sound/sound_manager.h"

namespace {

std::vector<std::pair<u32, float>> s_handed;

void record(u32 portal, float throughput) { s_handed.emplace_back(portal, throughput); }

// The block after its version and stamp, as the loader hands it on.
bool walk(const vfx::bytes& block, sound_manager::portal_sink sink)
{
    vfs::reader_base in(block.data() + 8, s32(block.size() - 8));
    return sound_manager::read_occlusion_records(in, sink);
}

TEST(sound_occlusion, every_sound_portal_opens_its_render_portal_and_a_cut_block_stops_at_the_cut)
{
    const vfx::portal_record door = vfx::two_room_level().door;
    const vfx::bytes block = vfx::sound_occlusion_bytes(7, 2, {door, door, door});

    s_handed.clear();
    EXPECT_TRUE(walk(block, record));
    const std::vector<std::pair<u32, float>> all = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}};
    EXPECT_EQ(s_handed, all);

    EXPECT_TRUE(walk(block, nullptr)) << "without a sink the block is still walked";

    // The block ends with the two empty path tables (a count each): cut
    // 8 bytes more and the third portal's record is short, so only the
    // first two were handed on.
    s_handed.clear();
    const vfx::bytes cut(block.begin(), block.end() - 16);
    EXPECT_FALSE(walk(cut, record));
    const std::vector<std::pair<u32, float>> first_two = {{0, 1.0f}, {1, 1.0f}};
    EXPECT_EQ(s_handed, first_two);
}

} // namespace
