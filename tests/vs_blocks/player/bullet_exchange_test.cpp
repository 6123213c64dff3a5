// The ammunition exchange's older trigger: its records of graph versions
// 11 (each object described, dropped), 12 (nothing per object) and 13 (a
// reserved value each), a count beyond its room and a count beyond the
// data; its pins; the outcome kinds (not the trade trigger's order); the
// selection, also past the count; deactivation deselecting while it is on.
// And a trade trigger that goes is dropped by the screen that holds it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/hud/chudmanager.h"
#include "level/trade_trigger_writer.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "vs_blocks/player/vs_trigger_bullet_ex.h"
#include "vs_blocks/player/vs_trigger_trade.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/world_trigger_fixture.h"

namespace bullet_exchange_cases {

// Reads the record as a graph of `version` stores it; whether the archive
// held out.
bool load(vs::trigger_bullet_ex& trigger, const vfx::bullet_exchange_settings& settings)
{
    // The reader reads the bytes in place: they outlive it.
    const vfx::bytes bytes = ref_test::block_record(vfx::bullet_exchange_block(settings));
    u_archive_ptr archive = ref_test::reader_of(bytes);
    trigger.load_dynamic(*archive, settings.version);
    // An archive fails when it is asked for more than it holds, so false means that the record
    // ended early.
    return !archive->failed();
}

// Old forms load with a reserved value of 0 for every object, and the form with the value keeps
// it, as with 101. A save and a second load must then give the same table whatever version it came
// from.
TEST(trigger_bullet_ex, records_of_each_version_read_and_save_in_the_newest_form)
{
    struct row {
        u16 version;
        u32 count;
        u32 reserved_of_second;
    };
    const row rows[] = {{11, 2, 0}, {12, 2, 0}, {13, 2, 101}, {20, 3, 101}, {13, 0, 0}};
    for (const row& r : rows) {
        vfx::bullet_exchange_settings settings;
        settings.version = r.version;
        settings.objects_count = r.count;
        settings.current_object = 1;
        vs::trigger_bullet_ex trigger;
        EXPECT_TRUE(load(trigger, settings)) << r.version;
        ASSERT_EQ(trigger.get_objects_count(), r.count) << r.version;
        EXPECT_EQ(trigger.get_selected_object(), 1u);
        // Only with two or more objects does entry 1 hold anything from the record.
        if (r.count > 1) {
            EXPECT_EQ(trigger.objects[1].reserved, r.reserved_of_second) << r.version;
        }

        vs::trigger_bullet_ex back;
        // The copy is saved by the trigger itself, so records of version 11 and 12 come back in
        // the newest form with their zeros written out.
        world_triggers::copy_through(trigger, back, false);
        EXPECT_EQ(back.get_objects_count(), r.count);
        if (r.count > 1) {
            EXPECT_EQ(back.objects[1].reserved, r.reserved_of_second);
        }
    }
}

// The two counts are wrong in different ways: one is too big for the table though its data is all
// there, the other promises more than was written. Neither may push the count past max_objects.
TEST(trigger_bullet_ex, damaged_counts_stay_within_the_table_and_the_data)
{
    support::log_capture log;
    vfx::bullet_exchange_settings crowded;
    crowded.objects_count = vs::trigger_bullet_ex::max_objects + 5;
    vs::trigger_bullet_ex trigger;
    // The load succeeds: the five objects too many are still read past, so the archive stays in
    // step, but they are not kept.
    EXPECT_TRUE(load(trigger, crowded));
    EXPECT_EQ(trigger.get_objects_count(), vs::trigger_bullet_ex::max_objects);
    EXPECT_EQ(log.count("!G bullet exchange"), 1) << "one line a load";

    // 70,000 promised, two written: the reading stops at the data's end.
    vfx::bullet_exchange_settings short_of_data;
    short_of_data.objects_count = 70000;
    short_of_data.records = 2;
    vs::trigger_bullet_ex cut;
    EXPECT_FALSE(load(cut, short_of_data));
    // Only an upper limit is checked, which leaves open how many of the promised objects count
    // after a broken read.
    EXPECT_LE(cut.get_objects_count(), vs::trigger_bullet_ex::max_objects);
    // Valid indices run from 0 to count - 1, so the count itself is the first one that must be
    // refused.
    cut.select_object(cut.get_objects_count());
    EXPECT_EQ(cut.get_selected_object(), vs::trigger_bullet_ex::none) << "past the count: nothing";
}

TEST(trigger_bullet_ex, pins_outcomes_and_selection)
{
    vfx::bullet_exchange_settings settings;
    settings.objects_count = 2;
    vs::trigger_bullet_ex trigger;
    // Without a loaded table of two objects the pins and entries used below would mean nothing, so
    // the test stops here on failure.
    ASSERT_TRUE(load(trigger, settings));
    EXPECT_EQ(trigger_test::pin_names(trigger),
              (std::vector<std::string>{"in activate", "in deactivate", "out nomoney", "out success", "out toomany",
                                        "out finish", "out no buy (for ammo)", "out no sell (for ammo)",
                                        "out Object 1 activate", "out Object 1 deactivate", "out Object 2 activate",
                                        "out Object 2 deactivate", "out target"}));
    EXPECT_EQ(trigger.get_object(0).get(), nullptr);
    EXPECT_EQ(trigger.get_object_course(1), 0u);

    trigger_test::counter success, nomoney, toomany, first_on, first_off, second_on, second_off;
    ASSERT_TRUE(trigger.success.link(&success.in) && trigger.nomoney.link(&nomoney.in) &&
                trigger.toomany.link(&toomany.in));
    ASSERT_TRUE(trigger.objects[0].activated.link(&first_on.in) && trigger.objects[0].deactivated.link(&first_off.in));
    ASSERT_TRUE(trigger.objects[1].activated.link(&second_on.in) &&
                trigger.objects[1].deactivated.link(&second_off.in));
    // Four kinds are sent and three outcome pins watched, each of which must fire once; kind 3
    // moves none of these counters.
    trigger.activate_signal(0);
    trigger.activate_signal(1);
    trigger.activate_signal(2);
    trigger.activate_signal(3);
    EXPECT_EQ(success.count, 1) << "kind 0 is success here";
    EXPECT_EQ(nomoney.count, 1);
    EXPECT_EQ(toomany.count, 1);

    trigger.select_object(0);
    // Choosing another object first lets the old one go, so object 1's deactivate pin fires along
    // with object 2's activate pin.
    trigger.select_object(1);
    EXPECT_EQ(first_on.count, 1);
    EXPECT_EQ(first_off.count, 1);
    EXPECT_EQ(second_on.count, 1);
    // With two objects, index 2 is just past the end. The call is ignored and does not clear the
    // selection, which stays at 1.
    trigger.select_object(2);
    EXPECT_EQ(trigger.get_selected_object(), 1u) << "past the count: nothing";

    // Acts on the selection alone: the chosen object gets its deactivate signal, while the
    // trigger's own state does not change.
    trigger.deactivate_trigger();
    EXPECT_EQ(second_off.count, 1) << "deactivation deselects";
    EXPECT_TRUE(trigger.is_on()) << "and the trigger stays on";
    // Set by hand, since the call above leaves the trigger on. From here both a deactivation and
    // an outcome must pass without a signal.
    trigger.state = vs::trigger_abstract::state_off;
    trigger.deactivate_trigger();
    trigger.activate_signal(0);
    EXPECT_EQ(second_off.count, 1);
    EXPECT_EQ(success.count, 1) << "nothing while off";
}

// The screen points at the trigger it shows, so the trigger has to close it in two cases: when it
// is unlinked and when it is destroyed while shown.
TEST(trigger_trade_screens, a_screen_drops_a_trade_trigger_that_goes)
{
    support::plain_game game;
    chudmanager hud;
    game.hud = &hud;
    g_game = &game;
    {
        auto exchange = std::make_unique<vs::trigger_trade>();
        // This type opens the exchange screen, the one whose trigger is checked below.
        exchange->trade_type = 1;
        exchange->on_activate();
        ASSERT_EQ(hud.bullet_exchange().trigger(), exchange.get());
        exchange->unlink();
        EXPECT_FALSE(hud.bullet_exchange().active()) << "unlinked: the screen closed";
        // Opened again after the unlink, so that the end of the scope tests the destructor with a
        // screen still holding the trigger.
        exchange->on_activate();
        ASSERT_TRUE(hud.bullet_exchange().active());
    }
    EXPECT_EQ(hud.bullet_exchange().trigger(), nullptr) << "destroyed: the screen let it go";
    EXPECT_FALSE(hud.bullet_exchange().active());
    // The global is cleared before the game and the hud, both local to this test, go away.
    g_game = nullptr;
}

} // namespace bullet_exchange_cases
