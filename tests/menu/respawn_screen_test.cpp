// The respawn screen's data as the respawn timer hands it over: a lock
// that begins restarts the purchases counted and notes when, a lock that
// goes on does not; allowing respawn is logged only while the screen is
// in use.

#include <gtest/gtest.h>

#include "menu/menu_manager.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace {

class respawn_menu final : public umainmenu::menu_manager {
public:
    bool respawn_screen_in_use() const override { return in_use; }
    bool in_use = false;
};

void report(umainmenu::menu_manager& menu, u32 time, bool locked)
{
    menu.set_resp_data(time, locked, false, false, true, 300, 10.0f, 2, 0.5f, false, 10000);
}

TEST(respawn_screen, only_a_lock_that_begins_restarts_the_purchases_and_notes_the_moment)
{
    level_test::manual_clock clock;
    respawn_menu menu;
    struct step {
        u32 advance;
        bool locked;
        u32 purchases_before;
        u32 purchases_after;
        u32 locked_at_after;
    };
    const u32 start = engine_timing::start_ms;
    const step steps[] = {
        {0, false, 4, 4, 0},            // unlocked: nothing restarts
        {100, true, 4, 0, start + 100}, // the lock begins
        {100, true, 3, 3, start + 100}, // still locked: the count goes on
        {100, false, 3, 3, start + 100},
        {100, true, 3, 0, start + 400}, // locked again
    };
    for (const step& each : steps) {
        clock.advance(each.advance);
        menu.resp_purchases = each.purchases_before;
        report(menu, 5000, each.locked);
        EXPECT_EQ(menu.resp_purchases, each.purchases_after);
        EXPECT_EQ(menu.resp_locked_at, each.locked_at_after);
        EXPECT_EQ(menu.resp.locked, each.locked);
    }
    EXPECT_EQ(menu.resp.time, 5000u);
    EXPECT_TRUE(menu.resp.buy);
    EXPECT_EQ(menu.resp.cost, 300u);
    EXPECT_EQ(menu.resp.buy_coeff, 2);
    EXPECT_FLOAT_EQ(menu.resp.buy_cost_coeff, 0.5f);
    EXPECT_EQ(menu.resp.max_time, 10000u);
}

TEST(respawn_screen, allowing_respawn_is_stored_always_and_logged_while_the_screen_is_in_use)
{
    respawn_menu menu;
    support::log_capture log;
    menu.set_resp_allow(true, "first");
    EXPECT_TRUE(menu.resp_allow);
    EXPECT_FALSE(log.has("Allow respawn"));
    menu.in_use = true;
    menu.set_resp_allow(false, "second");
    EXPECT_FALSE(menu.resp_allow);
    EXPECT_TRUE(log.has("Allow respawn [0], called from [second]"));
}

} // namespace
