// The sound-mix actions: their level data kept as read, their activation
// handing the sound manager the portal's name, throughput, time and
// culling, or the bus, volume and time in seconds, at once; and the
// editor's list of the level's named portals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../trigger_world.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/log_capture.h"
#include "uRender/front/server.h"
#include "uRender/sectors/portal_def.h"
#include "vs_blocks/actions/vs_sound_mix_actions.h"

namespace {

// Notes what the blocks ask of it.
class mix_journal final : public support::recording_sound {
public:
    // Takes the place of the global sound manager while the journal lives and hands the displaced
    // one back at the end. Nested journals therefore have to end in reverse order, as locals do; a
    // copy would hand back the same pointer again, so copying is deleted.
    mix_journal() : m_previous(g_sound) { g_sound = this; }
    ~mix_journal() override { g_sound = m_previous; }
    mix_journal(const mix_journal&) = delete;
    mix_journal& operator=(const mix_journal&) = delete;

    bool portal_throughput(const str_shared& name, float throughput, float seconds, bool culling) override
    {
        // std::to_string prints six decimals, so 0.25 is noted as "0.250000", and the last word
        // appears only when culling is on. The expected strings rely on this exact form.
        calls.push_back("portal " + std::string(name.c_str()) + " " + std::to_string(throughput) + " " +
                        std::to_string(seconds) + (culling ? " culling" : ""));
        return false;
    }
    void blend_volume(u32 bus, float volume, float seconds) override
    {
        calls.push_back("bus " + std::to_string(bus) + " " + std::to_string(volume) + " " + std::to_string(seconds));
    }
    std::vector<std::string> calls;

private:
    usound::manager* m_previous;
};

// The level's portals: "door", an unnamed one, "hatch", another unnamed.
class portal_list final : public urender::server {
public:
    // Appends to whatever the caller's list holds and returns the length of the whole list, not
    // the number added.
    u32 get_level_portals(u_vector<urender::portal_def>& portals) override
    {
        for (const char* name : {"door", "", "hatch", ""}) {
            urender::portal_def portal;
            portal.name = str_shared(name);
            EXPECT_TRUE(portals.push_back(portal));
        }
        return portals.size();
    }
};

using sound_mix = trigger_test::trigger_world;

TEST_F(sound_mix, the_portal_block_sends_its_portal_at_once_and_saves_what_it_read)
{
    mix_journal sounds;
    // The numbers and the switch differ from a new block's defaults, so a field the load skipped
    // would show in the noted call or in the saved bytes.
    const vfx::script_block record = vfx::portal_throughput_block("door", 0.25f, 5000.0f, false);
    auto& block = add(graph(), trigger_test::loaded<vs::action_portal_throughput>(record));
    EXPECT_EQ(trigger_test::pin_names(block), std::vector<std::string>{"in activate"});
    block.activate();
    // No queue is processed before this check, so the call has to come from activate() itself. The
    // time arrives as it stands in the record, 5000 as 5000 seconds, unlike the volume block's
    // milliseconds.
    EXPECT_EQ(sounds.calls, std::vector<std::string>{"portal door 0.250000 5000.000000"}) << "inside the signal";
    const trigger_test::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { block.save_dynamic(out); });
    EXPECT_EQ(saved, ref_test::block_record(record));

    const vs::action_portal_throughput fresh;
    EXPECT_FLOAT_EQ(fresh.throughput, 1.0f);
    EXPECT_FLOAT_EQ(fresh.transition_time, 1.0f);
    EXPECT_TRUE(fresh.geom_culling);
}

// With field tags the portal's name carries its editor kind's tag before
// the string's: the read takes both, so the fields after it are read where
// they were written and the save gives the record back.
TEST_F(sound_mix, the_portal_block_reads_and_saves_its_record_with_and_without_field_tags)
{
    const vfx::script_block record = vfx::portal_throughput_block("door", 0.25f, 3.0f, false);
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const trigger_test::bytes stored =
            vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_block_fields(out, record); });
        archive_test::reading in(stored);
        vs::action_portal_throughput block;
        block.load_dynamic(*in, 20);
        // Not failing and leaving nothing unread together show that the load consumed exactly the
        // bytes that were written.
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(block.portal_name, str_shared("door"));
        EXPECT_FLOAT_EQ(block.throughput, 0.25f);
        EXPECT_FLOAT_EQ(block.transition_time, 3.0f);
        EXPECT_FALSE(block.geom_culling);
        EXPECT_EQ(vfx::archive_bytes(options, [&](u_archive& out) { block.save_dynamic(out); }), stored);
    }
}

TEST_F(sound_mix, the_volume_block_blends_its_bus_over_its_time_in_seconds)
{
    mix_journal sounds;
    // The record holds milliseconds and the manager gets seconds: 1500 becomes 1.5, while 0 stays
    // 0 and still makes its call. Both rounds write to one journal, so the calls are compared in
    // order after the loop.
    for (const u32 time : {1500u, 0u}) {
        const vfx::script_block record = vfx::logical_volume_block(0.5f, time, 2);
        auto& block = add(graph(), trigger_test::loaded<vs::action_logical_volume>(record));
        block.activate();
        const trigger_test::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { block.save_dynamic(out); });
        EXPECT_EQ(saved, ref_test::block_record(record));
    }
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"bus 2 0.500000 1.500000", "bus 2 0.500000 0.000000"}));
    const vs::action_logical_volume fresh;
    EXPECT_FLOAT_EQ(fresh.volume, 1.0f);
    EXPECT_EQ(fresh.time, 10u);
    EXPECT_EQ(fresh.bus, 0);
}

TEST(fill_portals, the_named_portals_are_offered_and_unnamed_ones_reported_once)
{
    support::log_capture log;
    portal_list level;
    urender::server* previous = g_render;
    g_render = &level;
    u_vector<choose::item> items;
    vs::fill_portals_cb(nullptr, items);
    // Put back before the first ASSERT, which leaves the test when it fails and would otherwise
    // leave g_render pointing at a local that is gone.
    g_render = previous;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].value, str_shared("door"));
    EXPECT_EQ(items[0].caption, str_shared("door"));
    EXPECT_EQ(items[1].value, str_shared("hatch"));
    EXPECT_EQ(items[0].flags, choose::item::default_flags);
    // The level has two unnamed portals, so a count of 1 shows that the message comes once per
    // call and not once per portal.
    EXPECT_EQ(log.count("#!Empty portal name. Reexport portals."), 1);
}

} // namespace
