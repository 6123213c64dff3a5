/*
 * Loads a trade trigger from records written in memory and checks its settings, its list of
 * offered objects and the signals it passes on. The helper load() writes a record and reads it
 * back through load_dynamic, after which the cases look at the trigger's fields directly. The
 * offer is built from the links by rebuild_offered, and enable_object and disable_object then
 * change it in place. Outcomes are heard through a small block that counts signals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "level/trade_trigger_writer.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "vs_blocks/trade/vs_trigger_trade.h"

namespace {

// A block of the graph's: the inputs it is linked to count the signals.
struct listener : vs::block {
    // One counter for whatever is linked to the pin, so signals from several outputs add up.
    int heard = 0;
    vs::pin_input in{this, vs::on<&listener::hear>{}};
    void hear() { ++heard; }
};

// Loading into a trigger that was loaded before is allowed, and one case depends on it.
void load(vs::trigger_trade& trigger, const vfx::trade_trigger_settings& settings, u16 version = 20)
{
    const vfx::script_block block = vfx::trade_trigger_block(settings);
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
        // The position comes before the settings in a block's record; without these two fields the
        // settings would be read from the wrong place.
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        block.settings(out);
    });
    // The reader is given a pointer into `bytes`, which stays alive until the load is over.
    auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    // A failed ASSERT leaves only this helper, and the calling case goes on.
    ASSERT_TRUE(archive);
    trigger.load_dynamic(*archive, version);
    EXPECT_FALSE(archive->failed());
}

std::vector<u32> offered(const vs::trigger_trade& trigger)
{
    return std::vector<u32>(trigger.offered.begin(), trigger.offered.end());
}

TEST(trigger_trade, record_rows)
{
    support::log_capture log;
    vfx::trade_trigger_settings settings;
    settings.objects_count = 3;
    settings.trade_preset = 7;
    settings.charity_mode = true;
    settings.reserved = {4, 5, 6};
    vs::trigger_trade trigger;
    load(trigger, settings);
    EXPECT_EQ(trigger.object_count, 3u);
    EXPECT_EQ(trigger.get_trade_preset(), 7);
    EXPECT_TRUE(trigger.is_charity_mode());
    EXPECT_EQ(trigger.reserved_values[2], 6u);

    // 30 objects: the table keeps its size; type 9 reads as 0.
    vfx::trade_trigger_settings crowded;
    crowded.objects_count = 30;
    crowded.trade_type = 9;
    // The same trigger is loaded again, so the 3 objects of the first record are what a refused
    // count leaves in place.
    load(trigger, crowded);
    EXPECT_EQ(trigger.object_count, 3u);
    EXPECT_EQ(trigger.trade_type, 0);
    EXPECT_EQ(log.count("more than its 24 objects"), 2);
    EXPECT_EQ(log.count("trade type 9 reads as 0"), 1);
}

TEST(trigger_trade, offered_list)
{
    vfx::trade_trigger_settings settings;
    settings.objects_count = 4;
    vs::trigger_trade trigger;
    load(trigger, settings);
    listener goods;
    // Objects 1 and 3 have a linked entity (any linked input counts here).
    ASSERT_TRUE(trigger.objects[1].link(&goods.in));
    ASSERT_TRUE(trigger.objects[3].link(&goods.in));
    // The links were made after the load, so the offer has to be rebuilt to take them in.
    trigger.rebuild_offered();
    EXPECT_EQ(offered(trigger), (std::vector<u32>{1, 3}));
    // Enabling an unlinked object adds it at its place, once.
    trigger.enable_object(2);
    trigger.enable_object(2);
    EXPECT_EQ(offered(trigger), (std::vector<u32>{1, 2, 3}));
    // Disabling one not offered leaves it enabled.
    trigger.disable_object(0);
    EXPECT_TRUE(trigger.enabled[0]);
    trigger.disable_object(3);
    EXPECT_FALSE(trigger.enabled[3]);
    // Objects 1 and 2 remain of the three offered.
    EXPECT_EQ(trigger.get_objects_count(), 2u);
    // Past the offer: nothing.
    EXPECT_EQ(trigger.get_object(5).get(), nullptr);
}

// Both outcome pins feed one counter, so the case sees a sum: three signals sent, two heard.
TEST(trigger_trade, outcomes_while_on)
{
    vs::trigger_trade trigger;
    listener heard;
    ASSERT_TRUE(trigger.success.link(&heard.in));
    ASSERT_TRUE(trigger.nomoney.link(&heard.in));
    trigger.activate_signal(1);
    trigger.activate_signal(3);
    trigger.activate_signal(6);
    EXPECT_EQ(heard.heard, 2);
    // The state is set directly; signal 1 is then sent again and the count stays at 2.
    trigger.state = vs::trigger_abstract::state_off;
    trigger.activate_signal(1);
    EXPECT_EQ(heard.heard, 2);
    // Saved ids: each once.
    trigger.save_weapon_item_id(4);
    // The ids 4, 4 and 9 leave two entries.
    trigger.save_weapon_item_id(4);
    trigger.save_weapon_item_id(9);
    EXPECT_EQ(trigger.saved_weapon_item_id().size(), 2u);
    trigger.clear_saved_weapon_item_ids();
    EXPECT_EQ(trigger.saved_weapon_item_id().size(), 0u);
}

} // namespace
