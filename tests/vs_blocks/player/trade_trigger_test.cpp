/*
 * Loads trade triggers from archives written in memory and checks what they read, what they offer
 * and which outputs they signal. A record passes through a load helper, or is written field by
 * field where an old version needs a different layout, and the trigger's fields are then compared.
 * The selection tests link outputs to listening blocks first and rebuild the offered list
 * afterwards, because that list is made from the links. Entries of the offer and indexes of
 * objects are different numbers unless every object is offered.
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
#include "vs_blocks/player/vs_trigger_trade.h"

namespace {

// A block of the graph's: the inputs it is linked to count the signals.
struct listener : vs::block {
    // One listener may be linked to several outputs; the count is then their sum and does not tell
    // which one signalled.
    int heard = 0;
    vs::pin_input in{this, vs::on<&listener::hear>{}};
    void hear() { ++heard; }
};

// Runs a record through the writer and the trigger's own load. An assert that fails here returns
// to the test, which goes on with a trigger that was not loaded.
void load(vs::trigger_trade& trigger, const vfx::trade_trigger_settings& settings, u16 version = 20)
{
    const vfx::script_block block = vfx::trade_trigger_block(settings);
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
        // The position fields precede the block's settings in the record, so they are written
        // first.
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        block.settings(out);
    });
    auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    ASSERT_TRUE(archive);
    trigger.load_dynamic(*archive, version);
    // A load that runs out of step with the record may still leave plausible values, so the
    // archive's failure flag is checked too.
    EXPECT_FALSE(archive->failed());
}

// Copies the offer into a vector, so that it can be compared with a list in one step.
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
    // One value per object; the check of index 2 below shows that the last of the three was read.
    settings.reserved = {4, 5, 6};
    vs::trigger_trade trigger;
    load(trigger, settings);
    EXPECT_EQ(trigger.object_count, 3u);
    EXPECT_EQ(trigger.get_trade_preset(), 7);
    EXPECT_TRUE(trigger.is_charity_mode());
    EXPECT_EQ(trigger.reserved_values[2], 6u);

    // 30 objects: the table holds 24, one "!G" line; the records beyond
    // are read, so the fields after them are found. Type 9 reads as 0,
    // with a "!G" line of its own.
    vfx::trade_trigger_settings crowded;
    crowded.objects_count = 30;
    crowded.trade_type = 9;
    crowded.reserved.assign(30, 8);
    crowded.charity_mode = false;
    crowded.cam_track_falloff = 2.5f;
    // Loaded into the same trigger, so each field must replace the old one: charity mode was true
    // and has to come back false.
    load(trigger, crowded);
    EXPECT_EQ(trigger.object_count, 24u);
    // The last of the 24 places. The values for the other six objects are read and dropped.
    EXPECT_EQ(trigger.reserved_values[23], 8u);
    EXPECT_FALSE(trigger.is_charity_mode());
    // This field lies behind the per-object values; had the reading stopped after 24 of them, it
    // would not come out as 2.5.
    EXPECT_EQ(trigger.camera_track_falloff(), 2.5f);
    EXPECT_EQ(trigger.trade_type, 0);
    // One line for the count and one for the type; the first, well-formed load adds none.
    EXPECT_EQ(log.count("!G trade trigger"), 2);
    EXPECT_EQ(log.count("more than its 24 objects"), 1);
    EXPECT_EQ(log.count("trade type 9 reads as 0"), 1);
}

TEST(trigger_trade, version_gates_of_the_type_and_the_reserved_values)
{
    struct row {
        u16 version;
        u8 type_after;
        bool reserved_read;
    };
    // The rows stand on both sides of each gate: 8 and 9 for the reserved values, 12 and 13 for
    // the type. Below its gate a field keeps 0, although newer records would carry 1 for the type
    // and 5 and 6 for the reserved values.
    const row rows[] = {{8, 0, false}, {9, 0, true}, {12, 0, true}, {13, 1, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.version);
        vfx::trade_trigger_settings settings;
        settings.objects_count = 2;
        settings.reserved = {5, 6};
        // An old graph lacks the fields its version does not know.
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_u16(0, "posx", "u16", 0);
            out.w_u16(0, "posy", "u16", 0);
            out.w_bool(0, "active", "bool", true);
            // The writer leaves out just what the loader must not look for; a gate moved on one
            // side alone would shift the fields that follow.
            if (r.version >= 13)
                out.w_u8(0, "trade_type", "u8", 1);
            out.w_u32(0, "current_object", "u32", 0xFFFFFFFFu);
            out.w_u32(0, "objects_count_pre", "u32", 2);
            out.w_u32(0, "trade_preset", "u32", 0);
            out.w_bool(0, "can_sell_attaches", "bool", true);
            out.w_bool(0, "need_attach", "bool", false);
            if (r.version >= 9)
                for (u32 value : settings.reserved)
                    out.w_u32(0, "reserved", "u32", value);
            out.w_u32(0, "objects_count", "u32", 2);
            out.w_entity_link(0, "custom price", "entity_link", 0xFFFF);
            out.w_bool(0, "charity_mode", "bool", false);
            out.w_bool(0, "allow_exchange", "bool", true);
            out.w_fp32(0, "cam_track_accrue", "fp32", 1.5f);
            out.w_fp32(0, "cam_track_falloff", "fp32", 0);
        });
        auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
        u_archive_ptr archive = create_u_archive_stream(reader);
        ASSERT_TRUE(archive);
        vs::trigger_trade trigger;
        trigger.load_dynamic(*archive, r.version);
        EXPECT_FALSE(archive->failed());
        EXPECT_EQ(trigger.trade_type, r.type_after);
        EXPECT_EQ(trigger.reserved_values[1], r.reserved_read ? 6u : 0u);
        // Written after both gated fields, so it comes out right only if the loader skipped or
        // read them as the record has them.
        EXPECT_EQ(trigger.camera_track_accrue(), 1.5f);
    }
}

TEST(trigger_trade, selections_presets_and_a_copys_inputs)
{
    vfx::trade_trigger_settings settings;
    settings.objects_count = 3;
    vs::trigger_trade trigger;
    load(trigger, settings);
    listener goods, first_on, first_off, second_on;
    // With all three objects linked, the offer is 0, 1, 2, and an entry has the same number as its
    // object.
    for (u32 i = 0; i < 3; ++i)
        ASSERT_TRUE(trigger.objects[i].link(&goods.in));
    ASSERT_TRUE(trigger.object_activate[0].link(&first_on.in));
    ASSERT_TRUE(trigger.object_deactivate[0].link(&first_off.in));
    ASSERT_TRUE(trigger.object_activate[2].link(&second_on.in));
    // The links were made after the load, so the list has to be built again before an entry can be
    // selected.
    trigger.rebuild_offered();
    trigger.select_object(0);
    trigger.select_object(2);
    EXPECT_EQ(first_on.heard, 1);
    EXPECT_EQ(first_off.heard, 1) << "the old entry is deactivated first";
    EXPECT_EQ(second_on.heard, 1);
    // An entry past the list: no signal, the selection stays.
    trigger.select_object(3);
    // Still the three signals from before: a refused entry neither activates nor deactivates
    // anything.
    EXPECT_EQ(first_off.heard + first_on.heard + second_on.heard, 3);
    EXPECT_EQ(trigger.current_object, 2u);

    // The preset stops at both ends: up from 0xFFFF and down from 0 leave it as it is, with no
    // wrap to the other end.
    trigger.trade_preset = 0xFFFF;
    trigger.preset_up();
    EXPECT_EQ(trigger.trade_preset, 0xFFFFu);
    trigger.trade_preset = 0;
    trigger.preset_down();
    EXPECT_EQ(trigger.trade_preset, 0u);

    // A copy's object inputs act on the copy.
    vs::trigger_trade copy(trigger);
    // Object 1 is in the copied offer, so disabling it takes effect. If the copied pin still
    // pointed at the original, the original's flag would change instead.
    copy.disable_inputs[1]();
    EXPECT_FALSE(copy.enabled[1]);
    EXPECT_TRUE(trigger.enabled[1]);
    copy.enable_inputs[1]();
    EXPECT_TRUE(copy.enabled[1]);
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
    trigger.rebuild_offered();
    EXPECT_EQ(offered(trigger), (std::vector<u32>{1, 3}));
    // Enabling an unlinked object adds it at its place, once.
    trigger.enable_object(2);
    // The second call finds object 2 already offered and must not add it again.
    trigger.enable_object(2);
    // Object 2 goes between 1 and 3, so the offer stays sorted by object index and is not in the
    // order of enabling.
    EXPECT_EQ(offered(trigger), (std::vector<u32>{1, 2, 3}));
    // Disabling one not offered leaves it enabled.
    trigger.disable_object(0);
    EXPECT_TRUE(trigger.enabled[0]);
    trigger.disable_object(3);
    EXPECT_FALSE(trigger.enabled[3]);
    // Counts the offer, now 1 and 2, and not the four objects of the record.
    EXPECT_EQ(trigger.get_objects_count(), 2u);
    // Past the offer: nothing.
    EXPECT_EQ(trigger.get_object(5).get(), nullptr);
}

TEST(trigger_trade, outcomes_while_on)
{
    vs::trigger_trade trigger;
    listener heard;
    ASSERT_TRUE(trigger.success.link(&heard.in));
    ASSERT_TRUE(trigger.nomoney.link(&heard.in));
    // The trigger was not loaded, so these calls rely on a new one starting in the on state. Three
    // codes are sent and two signals are heard on the two linked outputs.
    trigger.activate_signal(1);
    trigger.activate_signal(3);
    trigger.activate_signal(6);
    EXPECT_EQ(heard.heard, 2);
    // Once the trigger is off, code 1 adds nothing and the count stays at 2.
    trigger.state = vs::trigger_abstract::state_off;
    trigger.activate_signal(1);
    EXPECT_EQ(heard.heard, 2);
    // Saved ids: each once.
    trigger.save_weapon_item_id(4);
    // A repeated id is ignored: 4, 4 and 9 leave two entries.
    trigger.save_weapon_item_id(4);
    trigger.save_weapon_item_id(9);
    EXPECT_EQ(trigger.saved_weapon_item_id().size(), 2u);
    trigger.clear_saved_weapon_item_ids();
    EXPECT_EQ(trigger.saved_weapon_item_id().size(), 0u);
}

} // namespace
