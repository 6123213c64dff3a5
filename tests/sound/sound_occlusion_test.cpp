// The level's sound-occlusion block as the sound system walks it: each
// sound portal hands its throughput to the sink its loader passes (the
// renderer's portals), in file order, and a damaged block is refused. The
// loaded portals take the throughput scripts send them by name, and the
// buses the volumes scripts blend them to.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/fs/reader.h"
#include "support/level_doubles.h"
#include "level/level_render_writer.h"
#include "sound/manager/sound_manager_impl.h"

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

// The manager with the block of three named portals loaded for a level of
// the block's stamp.
class portal_sounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        level.occlusion_stamp = 7;
        g_level = &level;
        std::vector<vfx::portal_record> portals(3, vfx::two_room_level().door);
        portals[0].name = "door";
        portals[1].name = "hatch";
        portals[2].name = "";
        block = vfx::sound_occlusion_bytes(7, 2, portals);
        ASSERT_TRUE(load());
    }
    void TearDown() override { g_level = nullptr; }
    bool load()
    {
        return sounds.load_occlusion(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(block.data(), s32(block.size()))),
                                     nullptr);
    }

    support::player_level level;
    sound_manager sounds;
    vfx::bytes block;
};

TEST_F(portal_sounds, a_named_portal_takes_its_target_rate_and_culling_within_their_bounds)
{
    ASSERT_EQ(sounds.sound_portals().size(), 3u);
    EXPECT_EQ(sounds.sound_portals()[1].name, str_shared("hatch"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* what;
        float throughput, seconds;
        float target, rate;
    } rows[] = {
        {"half over two seconds", 0.5f, 2.0f, 0.5f, -0.25f},
        {"no time: 1 ms", 0.0f, 0.0f, 0.0f, -1000.0f},
        {"a long time: 1000 s at most", 0.0f, 5000.0f, 0.0f, -0.001f},
        {"above open", 3.0f, 1.0f, 1.0f, 0.0f},
        {"not a number: closed, at once", nan, nan, 0.0f, -1000.0f},
    };
    for (const row& r : rows) {
        ASSERT_TRUE(sounds.portal_throughput(str_shared("hatch"), r.throughput, r.seconds, false)) << r.what;
        const sound_manager::sound_portal& hatch = sounds.sound_portals()[1];
        EXPECT_FLOAT_EQ(hatch.target, r.target) << r.what;
        EXPECT_NEAR(hatch.rate, r.rate, 1e-4f * std::fabs(r.rate) + 1e-7f) << r.what;
        EXPECT_FALSE(hatch.geom_culling) << r.what;
        EXPECT_FLOAT_EQ(hatch.current, 1.0f) << r.what;
    }
    EXPECT_FLOAT_EQ(sounds.sound_portals()[0].target, 1.0f) << "the door is left alone";
    EXPECT_FALSE(sounds.portal_throughput(str_shared("window"), 0.0f, 1.0f, true)) << "no such portal";

    level.occlusion_stamp = 8;
    EXPECT_FALSE(load());
    EXPECT_EQ(sounds.sound_portals().size(), 0u) << "a block of another level leaves no portals";
}

TEST_F(portal_sounds, a_bus_volume_is_held_within_0_and_4)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(sounds.buses().blend_target[3], 1.0f) << "a bus never sent";
    struct row {
        float volume, seconds;
        float target, kept_seconds;
    } rows[] = {{0.5f, 0.01f, 0.5f, 0.01f}, {5.0f, 0.0f, 4.0f, 0.0f}, {-1.0f, 2.0f, 0.0f, 2.0f}, {nan, nan, 0.0f, 0.0f}};
    for (const row& r : rows) {
        sounds.blend_volume(3, r.volume, r.seconds);
        EXPECT_FLOAT_EQ(sounds.buses().blend_target[3], r.target) << r.volume;
        EXPECT_FLOAT_EQ(sounds.buses().blend_time[3], r.kept_seconds) << r.volume;
    }
    sounds.blend_volume(usound::bus_count, 0.5f, 1.0f);
    for (u32 bus = 0; bus < usound::bus_count; ++bus) {
        if (bus != 3) {
            EXPECT_FLOAT_EQ(sounds.buses().blend_target[bus], 1.0f) << "no such bus: " << bus;
        }
    }
}

} // namespace
