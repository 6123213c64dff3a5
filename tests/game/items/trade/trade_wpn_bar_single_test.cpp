// The player's weapon bar over a player whose inventory a test fills: the
// slots by ranger mode, the menu table (the last weapon never sold, the
// charity menu, no offers), the sale through the dialog and its two timer
// calls on the game clock, keys reported as not taken.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "demo/trade/plain_offer.h"
#include "game/items/inventory.h"
#include "game/items/trade/trade_doubles.h"
#include "game/items/trade/trade_wpn_bar_single.h"
#include "objects/base/cplayer.h"
#include "support/level_doubles.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace single_bar_cases {

using trade_doubles::carrying_player;
using trade_doubles::held_weapon;
using trade_doubles::trade_level;

// The mode is a plain field, so one test can activate the bar in both modes without building a
// second game.
class ranger_game final : public support::plain_game {
public:
    bool is_ranger_mode_active() const override { return ranger; }
    bool ranger = false;
};

// Stands for the trader behind the screen. Every activate_trader call is kept in order, so a test
// can check the last state sent as well as that no call was made at all.
class trader final : public vfx::plain_offer {
public:
    u32 get_objects_count() override { return offered; }
    void activate_trader(bool on) override { trader_calls.push_back(on); }
    u32 offered = 2;
    std::vector<bool> trader_calls;
};

// The bar is loaded once per test but activated by the test itself through open(), because the
// inventory, the mode and the offers have to be set before activation reads them.
class single_bar : public testing::Test {
protected:
    void SetUp() override
    {
        // Both globals are swapped here and put back in TearDown. Left in place, they would point
        // into a destroyed fixture when the next test runs.
        previous_game = std::exchange(g_game, &game);
        previous_level = std::exchange(g_level, &level);
        game.hud = &hud;
        player = gtl::intrusive_ptr<carrying_player>(new carrying_player);
        level.the_player = player.get();
        ASSERT_TRUE(trade_doubles::load_written(screen, [](u_archive& out) {
            vfx::write_trade_base(out, vfx::trade_base_record{});
        }));
        ASSERT_TRUE(trade_doubles::load_written(bar, [](u_archive& out) {
            vfx::single_bar_record record = vfx::demo_single_bar();
            // Every entry in both menus, so that each column of the table
            // shows.
            record.charity_menu = vfx::demo_context_menu();
            vfx::write_single_bar(out, record);
        }));
    }
    void TearDown() override
    {
        // The bar is deactivated before its screen closes, and both happen while the test's game,
        // level and player are still installed. Tests that have already closed them come through
        // here again, so a second call must do no harm.
        bar.deactivate();
        screen.close();
        level.the_player = nullptr;
        game.hud = nullptr;
        g_level = previous_level;
        g_game = previous_game;
    }
    // Adds to what the bag already holds, so a test that needs fewer weapons clears the bag first.
    // The bag keeps raw pointers into `weapons`; a std::map leaves its elements in place when more
    // are added, which a vector would not.
    void hold(std::initializer_list<u32> slots)
    {
        for (u32 slot : slots)
            player->bag.held[slot] = &weapons[slot];
    }
    // The screen is opened first because the bar is activated on it.
    void open()
    {
        screen.open(&trigger);
        bar.activate(&screen, nullptr, nullptr, 255);
    }
    // A key missing from the menu is a test failure, not a hidden entry. Otherwise a record
    // without "buy" would pass as a menu that rightly hides it.
    bool visible(const context_menu& menu, const char* key) const
    {
        for (const context_menu::menu_item& entry : menu.items)
            if (entry.key == str_shared(key))
                return entry.visible != 0;
        ADD_FAILURE() << "no entry " << key;
        return false;
    }
    // Joins the visible keys in the fixed order of this list, not in the menu's order, so the
    // result compares as one string such as "trade sell". With nothing visible it is empty.
    std::string shown(const context_menu& menu) const
    {
        std::string keys;
        for (const char* key : {"trade", "sell", "buy", "replace", "custom"})
            if (visible(menu, key))
                keys += std::string(keys.empty() ? "" : " ") + key;
        return keys;
    }
    // Game time on, with the timer queue run as the frame runs it.
    void advance(u32 ms)
    {
        // Steps of 10 ms let calls due at 400 and 410 ms run in separate passes of the queue. One
        // jump of 420 ms would run both in one pass and hide the order between them.
        for (u32 done = 0; done < ms; done += 10) {
            clock.advance(10);
            engine.timing().queue().execute(engine.timing().engine_time());
        }
    }

    // Declared first, so it is constructed before the game, the screen and the bar, and destroyed
    // after them.
    level_test::manual_clock clock;
    ranger_game game;
    trade_level level;
    trade_doubles::cursor_hud hud;
    gtl::intrusive_ptr<carrying_player> player;
    std::map<u32, held_weapon> weapons;
    trader trigger;
    trade_doubles::screen_double screen;
    trade_wpn_bar_single bar;
    igame* previous_game = nullptr;
    igame_level* previous_level = nullptr;
};

TEST_F(single_bar, one_slot_per_weapon_slot_and_slot_16_left_out_in_ranger_mode)
{
    for (bool ranger : {false, true}) {
        game.ranger = ranger;
        hold({1, 2});
        open();
        std::vector<u32> ids;
        for (const trade_wpn_slot& slot : bar.slots)
            ids.push_back(slot.slot_id);
        // Slot 16 is the only difference: without ranger mode it is listed after 1 and 2 although
        // nothing is held in it.
        EXPECT_EQ(ids, ranger ? std::vector<u32>({1, 2}) : std::vector<u32>({1, 2, 16}));
        EXPECT_EQ(bar.slots[0].menu, &bar.menu);
        EXPECT_EQ(bar.active, 1);
        EXPECT_EQ(bar.menu_enabled, 1);
        EXPECT_EQ(trigger.trader_calls.back(), true);
        bar.deactivate();
        screen.close();
    }
}

TEST_F(single_bar, the_menu_follows_the_weapons_the_offers_and_the_mode)
{
    struct row {
        const char* what;
        std::initializer_list<u32> held;
        u32 offered;
        bool charity;
        const char* normal;
        const char* charity_menu;
    };
    // The last two columns give the visible entries of the normal and the charity menu. With {1}
    // held "sell" is gone from both, since that weapon is the last; with {1, 16} there are two
    // weapons and it returns. With 0 offered "trade" and "replace" go, and "sell" stays.
    const row rows[] = {
        {"two weapons", {1, 2}, 2, false, "trade sell", "sell replace"},
        {"the last weapon", {1}, 2, false, "trade", "replace"},
        {"no offers", {1, 2}, 0, false, "sell", "sell"},
        {"charity", {1, 16}, 1, true, "trade sell", "sell replace"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        player->bag.held.clear();
        hold(r.held);
        trigger.offered = r.offered;
        trigger.charity = r.charity;
        open();
        // The first filled slot is selected: slot 1.
        ASSERT_EQ(bar.current_slot_id(), 1u);
        EXPECT_EQ(bar.slots[0].menu, r.charity ? &bar.charity_menu : &bar.menu);
        EXPECT_EQ(shown(bar.menu), r.normal);
        // Both menus are checked in each row, whichever of them the slot points to, so the one not
        // in use has to be kept up to date too.
        EXPECT_EQ(shown(bar.charity_menu), r.charity_menu);
        bar.deactivate();
        screen.close();
    }
    // An empty slot offers only "buy", and only with offers.
    player->bag.held.clear();
    hold({2});
    trigger.charity = false;
    trigger.offered = 1;
    open();
    bar.handle_menu(true);
    EXPECT_EQ(shown(bar.menu), "buy");
    trigger.offered = 0;
    bar.handle_menu(true);
    EXPECT_EQ(shown(bar.menu), "");
}

TEST_F(single_bar, a_confirmed_sale_pays_freezes_the_menu_and_refreshes_after_400_and_410_ms)
{
    hold({1, 2});
    open();
    ASSERT_EQ(bar.current_slot_id(), 1u);
    // The click only asks for the dialog: dialog_state becomes 1 and the next update opens the
    // dialog and sets it back to 0. Nothing is sold before the answer.
    bar.on_click(0, str_shared("sell"));
    EXPECT_EQ(bar.dialog, &bar.sell_dialog);
    EXPECT_EQ(bar.dialog_state, 1);
    bar.update();
    EXPECT_EQ(bar.dialog_state, 0) << "the update opened the dialog";

    // Cancel closes without selling.
    bar.handle_dialog(trade_dialog_handler::answer_cancel);
    EXPECT_TRUE(player->bag.kinds.empty());
    EXPECT_TRUE(level.events.empty());
    // The answer alone does not drop the dialog; the update after it clears the pointer, so a new
    // click can ask again.
    bar.update();
    EXPECT_EQ(bar.dialog, nullptr);

    bar.on_click(0, str_shared("sell"));
    bar.update();
    bar.handle_dialog(trade_dialog_handler::answer_confirm);
    EXPECT_EQ(player->bag.kinds, std::vector<u8>({4}));
    EXPECT_EQ(level.events, std::vector<int>({48}));
    EXPECT_EQ(bar.menu_enabled, 0);
    // The slot lets go of its weapon at once, although the bag still holds it until the erase
    // below.
    EXPECT_TRUE(bar.slots[0].entity.get() == nullptr);

    // The weapon leaves the inventory (the garbage collection); meanwhile
    // entries cannot be chosen and the menu does not change.
    player->bag.held.erase(1);
    // The weapon is erased before time moves on, so the delayed refresh finds slot 1 empty. The
    // menu text is saved first to show that handle_menu changes nothing while the menu is frozen.
    const std::string frozen = shown(bar.menu);
    bar.handle_menu(false);
    EXPECT_EQ(shown(bar.menu), frozen);
    bar.on_click(0, str_shared("sell"));
    // No update has run since the confirmation, so the state is still 2. A new request would have
    // set it to 1.
    EXPECT_EQ(bar.dialog_state, 2) << "no dialog asked while frozen, the answered one closing";
    advance(400);
    EXPECT_EQ(bar.menu_enabled, 0) << "the slots are refreshed at 400 ms, the menu at 410";
    // This goes to 420 ms, past the second call at 410.
    advance(20);
    EXPECT_EQ(bar.menu_enabled, 1);
    EXPECT_EQ(bar.seen_refresh, 1u);
    EXPECT_EQ(shown(bar.menu), "buy") << "the sold slot is empty";
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

TEST_F(single_bar, charity_sells_at_once_for_nothing_and_a_gone_weapon_sells_nothing)
{
    hold({1, 2});
    trigger.charity = true;
    open();
    // With charity the sale is complete when on_click returns: no dialog is set and no update is
    // needed.
    bar.on_click(0, str_shared("sell"));
    EXPECT_EQ(bar.dialog, nullptr);
    EXPECT_EQ(player->bag.kinds, std::vector<u8>({4}));
    EXPECT_EQ(player->bag.cash, 0);
    // Deactivated with both delayed calls still waiting. Left in the queue, they would later run
    // on a bar that is closed.
    bar.deactivate();
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "deactivation drops both timer calls";

    // The weapon is gone between the click and the answer.
    screen.close();
    trigger.charity = false;
    player->bag.kinds.clear();
    open();
    bar.on_click(0, str_shared("sell"));
    bar.update();
    // The confirmation has to look the weapon up again. As it is gone, nothing is sold, the menu
    // is not frozen and no delayed call is queued.
    player->bag.held.clear();
    bar.handle_dialog(trade_dialog_handler::answer_confirm);
    EXPECT_TRUE(player->bag.kinds.empty());
    EXPECT_EQ(bar.menu_enabled, 1);
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

TEST_F(single_bar, a_taken_key_reports_false_and_entries_without_their_bars_do_nothing)
{
    hold({1, 2});
    open();
    // The return value does not tell whether the key did anything: the selection moves from slot 1
    // to slot 2 and the answer is still false.
    EXPECT_FALSE(bar.r_on_key_press(0, trade_wpn_bar::key_right, 0));
    EXPECT_EQ(bar.current_slot_id(), 2u) << "the bar took the key";
    // Opening the bar has already noted a call, so the list is emptied to count only what the
    // clicks cause.
    trigger.trader_calls.clear();
    // "sell" is left out because it needs no child bar and would ask for the dialog.
    for (const char* key : {"trade", "buy", "replace", "custom"}) {
        bar.on_click(0, str_shared(key));
        EXPECT_EQ(bar.child_bar, nullptr) << key;
    }
    EXPECT_TRUE(trigger.trader_calls.empty());
}

} // namespace single_bar_cases
