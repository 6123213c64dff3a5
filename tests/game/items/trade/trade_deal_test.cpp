// The weapon trade screen and the trader's weapon bars over a player whose
// inventory a test fills and offered objects that are real items: opening
// twice, the close keys and the main menu's state, repeats, the bar's right
// limit, the bar table; prices, affordability after trade-in, the dialog's
// value, the same-kind refusal, cancelling, a trigger with nothing to offer
// and an exchange whose old weapon never leaves.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "demo/trade/plain_offer.h"
#include "formats/content_writers.h"
#include "game/items/inventory.h"
#include "game/items/trade/trade_doubles.h"
#include "game/items/trade/trade_screens.h"
#include "game/items/trade/trade_wpn_bar_trader.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game_data/weapon_data_writer.h"
#include "menu/menu_manager.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace trade_deal_cases {

using plain_manager = object_manager_hud<weapon_item, weapon_item_hud_item, 0>;

using trade_doubles::carried;
using trade_doubles::carrying_player;
using trade_doubles::held_weapon;
using trade_doubles::trade_level;

// Prices by interface type.
class priced_game final : public support::plain_game {
public:
    // A type without an entry costs 0, and the remaining arguments have no influence on the price.
    s32 get_item_cost(u32 key, u8, int, bool) override
    {
        const auto found = prices.find(key);
        return found == prices.end() ? 0 : found->second;
    }
    std::map<u32, s32> prices;
};

class quiet_input final : public cinput_manager_core {};

// Its flag decides how the screen closes on escape: at once when true, otherwise at the next
// update.
class menus final : public umainmenu::menu_manager {
public:
    bool is_default_active() const override { return default_active; }
    bool default_active = true;
};

// A trader whose objects the test lists.
class trader final : public vfx::plain_offer {
public:
    u32 get_objects_count() override { return objects.size(); }
    // An index past the end yields an empty pointer, as an object that is already gone would.
    gtl::weak_ptr<uobject> get_object(u32 index) override
    {
        return index < objects.size() ? objects[index] : gtl::weak_ptr<uobject>();
    }
    // The tests expect code 1 after a completed purchase and code 3 when the money is short.
    void activate_signal(u32 code) override { signals.push_back(code); }
    void on_the_same_use() override { ++same_uses; }
    void on_trade_finish() override { ++finishes; }
    std::vector<gtl::weak_ptr<uobject>> objects;
    std::vector<u32> signals;
    int same_uses = 0;
    int finishes = 0;
};

// A bar that notes what the screen gives it.
class spy_bar final : public trade_wpn_bar {
public:
    // The argument is the right limit up to which the bar may draw, not a frame counter.
    void draw(u32 frame) override { frames.push_back(frame); }
    bool r_on_key_press(int action, int key, int) override
    {
        keys.push_back({action, key});
        // True tells the screen that the key is used up, which keeps it from closing.
        return takes;
    }
    // Counts without calling the base, so the spy shows how often the screen closes its bar and
    // does nothing else.
    void deactivate() override { ++deactivations; }
    std::vector<u32> frames;
    std::vector<std::pair<int, int>> keys;
    bool takes = false;
    int deactivations = 0;
};

// Puts doubles behind the global pointers for the length of one test and keeps the former values
// to restore them. The offered weapon is a real object made by a manager; the old one is a double
// whose type and slot the test sets. Bars and prices meet through ui_type, the key of the price
// map.
class trade_deal : public testing::Test {
protected:
    void SetUp() override
    {
        previous_game = std::exchange(g_game, &game);
        previous_level = std::exchange(g_level, &level);
        previous_input = std::exchange(g_input, &input);
        previous_menus = std::exchange(g_mainmenu, &main_menu);
        game.hud = &hud;
        player = gtl::intrusive_ptr<carrying_player>(new carrying_player);
        // The level holds a bare pointer; the fixture's own intrusive pointer keeps the player
        // alive, and TearDown clears the level's copy.
        level.the_player = player.get();
        const vfx::bytes record = vfx::attachment_static_record({.version = 30});
        // The static data is loaded before an instance is asked for, under the class id the
        // manager was made with.
        items.cache().load_static_data({CLSID_WEAPON_ITEM, 1},
                                       create_u_archive_stream(support::owning_reader(record.data(), record.size())));
        offered_object = static_cast<uobject*>(items.object_instance(1));
        // Read from the object rather than chosen, so the price entry matches whatever type the
        // real weapon reports.
        offered_type = offered_object->dcast_inventory_item()->ui_type();
        // All later sums rest on these two: 130 to buy outright, 90 after the old weapon is traded
        // in.
        game.prices = {{old_type, 40}, {offered_type, 130}};
    }
    void TearDown() override
    {
        // Has to come first: without the input manager closing changes nothing, and bars may still
        // reach the game, level and player.
        screen.deactivate(false);
        offered_object->dcast_chud_item_container()->destroy_hud_item();
        // The fixture holds the object by a plain pointer, so it is released by hand, after its
        // HUD item.
        factory_destroy(offered_object);
        level.the_player = nullptr;
        game.hud = nullptr;
        g_mainmenu = previous_menus;
        g_input = previous_input;
        g_level = previous_level;
        g_game = previous_game;
    }
    // Replaces the whole list, so calling it again does not offer the weapon twice. The trader
    // gets a weak pointer and does not keep the object alive.
    void offer() { trigger.objects = {gtl::weak_ptr<uobject>(offered_object)}; }
    void hold(u32 slot, u32 type)
    {
        // There is one old weapon in the fixture. The bag stores its address, so later changes to
        // its type or slot show through at once.
        old.slot = slot;
        old.type = type;
        player->bag.held[slot] = &old;
    }

    static constexpr u32 old_type = 0x7001;
    level_test::manual_clock clock;
    priced_game game;
    trade_level level;
    quiet_input input;
    menus main_menu;
    trade_doubles::cursor_hud hud;
    gtl::intrusive_ptr<carrying_player> player;
    plain_manager items{CLSID_WEAPON_ITEM};
    uobject* offered_object = nullptr;
    u32 offered_type = 0;
    held_weapon old;
    trader trigger;
    cui_trade_deal screen;
    igame* previous_game = nullptr;
    igame_level* previous_level = nullptr;
    cinput_manager_core* previous_input = nullptr;
    umainmenu::menu_manager* previous_menus = nullptr;
};

// ---- the screen --------------------------------------------------------------------------------

TEST_F(trade_deal, opening_twice_tells_the_first_trigger_and_restarts_on_the_players_bar)
{
    trader first;
    screen.activate(&first, nullptr);
    spy_bar spy;
    // Pointed away from the player's bar, so the check below shows that the second activation sets
    // it back.
    screen.current_bar = &spy;
    screen.activate(&trigger, nullptr);
    EXPECT_EQ(first.deactivations, 1);
    EXPECT_EQ(trigger.deactivations, 0);
    EXPECT_EQ(screen.current_bar, &screen.single_bar);
    EXPECT_EQ(screen.trigger(), &trigger);
    EXPECT_TRUE(screen.active());
}

// Both screens open without a scene (a deal block's activation opens the
// weapon trade screen so), and the exchange screen keeps its trigger as the
// weapon trade screen does.
TEST_F(trade_deal, both_screens_open_without_a_scene_and_the_exchange_keeps_its_trigger)
{
    screen.activate(nullptr, nullptr);
    EXPECT_TRUE(screen.active());
    EXPECT_EQ(screen.trigger(), nullptr);
    // An update must also work while the trigger is null.
    screen.update();
    screen.deactivate(false);
    EXPECT_FALSE(screen.active());

    cui_bullet_exchange exchange;
    trader first;
    exchange.activate(&first, nullptr);
    EXPECT_TRUE(exchange.active());
    EXPECT_EQ(exchange.trigger(), &first);
    exchange.activate(&trigger, nullptr);
    EXPECT_EQ(first.deactivations, 1) << "the trigger shown before is told";
    EXPECT_EQ(exchange.trigger(), &trigger);
    // Closing forgets the trigger without notifying it, which is why its count is still 0 after
    // the next opening.
    exchange.deactivate();
    EXPECT_FALSE(exchange.active());
    EXPECT_EQ(exchange.trigger(), nullptr);
    exchange.activate(nullptr, nullptr);
    EXPECT_TRUE(exchange.active());
    EXPECT_EQ(trigger.deactivations, 0) << "a closed screen tells nobody";
}

// Its cursor follows the system pointer: the pointer is free while the
// screen is open (opening twice frees it once) and taken back on closing.
TEST_F(trade_deal, the_open_screen_frees_the_pointer_once_and_closing_takes_it_back)
{
    EXPECT_FALSE(input.pointer_free());
    screen.activate(&trigger, nullptr);
    EXPECT_TRUE(input.pointer_free());
    // If this opening freed the pointer again, the single close below would not be enough to take
    // it back.
    screen.activate(&trigger, nullptr);
    screen.deactivate(false);
    EXPECT_FALSE(screen.active());
    EXPECT_FALSE(input.pointer_free()) << "one close gives it back";
}

TEST_F(trade_deal, escape_sends_trade_end_and_closes_at_once_or_by_the_next_update)
{
    for (bool default_menu : {true, false}) {
        SCOPED_TRACE(default_menu ? "default menu" : "another menu");
        main_menu.default_active = default_menu;
        // The level lives through both rounds, so the event of the first would otherwise be
        // counted in the second.
        level.events.clear();
        screen.activate(&trigger, nullptr);
        spy_bar spy;
        screen.current_bar = &spy;
        screen.r_on_key_press(0, cui_trade_deal::key_escape, 0, 0);
        EXPECT_EQ(level.events, std::vector<int>({68}));
        // The event is sent in both rounds, but with another menu active the screen stays open
        // until update runs.
        EXPECT_EQ(screen.active(), !default_menu);
        screen.update();
        EXPECT_FALSE(screen.active());
        // In the first round update meets a screen that is already closed and must not close the
        // bar a second time.
        EXPECT_EQ(spy.deactivations, 1);
    }
    // A bar that takes the key keeps the screen open.
    screen.activate(&trigger, nullptr);
    spy_bar taking;
    taking.takes = true;
    screen.current_bar = &taking;
    level.events.clear();
    screen.r_on_key_press(0, cui_trade_deal::key_mouse1, 0, 0);
    EXPECT_TRUE(level.events.empty());
    EXPECT_TRUE(screen.active());
    // Closed while the bar lives: the fixture's closing would reach it gone.
    screen.deactivate(false);
}

TEST_F(trade_deal, a_repeat_reaches_only_the_console_action_and_closed_screens_hear_nothing)
{
    screen.activate(&trigger, nullptr);
    spy_bar spy;
    screen.current_bar = &spy;
    // The last argument marks a repeat. Escape held down therefore neither closes the screen nor
    // sends its event.
    screen.r_on_key_press(0, cui_trade_deal::key_escape, 0, 1);
    screen.r_on_key_press(7, 30, 0, 1);
    screen.r_on_key_press(cui_trade_deal::action_console, 41, 0, 1);
    EXPECT_TRUE(spy.keys.empty());
    EXPECT_TRUE(level.events.empty());
    // One entry for three repeats: the level receives the console action and not the action 7
    // before it.
    EXPECT_EQ(level.level_actions, std::vector<int>({39}));
    EXPECT_TRUE(screen.active());

    screen.deactivate(false);
    // A first press this time, so it is the closed screen that stops it and not the rule for
    // repeats.
    screen.r_on_key_press(0, 30, 0, 0);
    EXPECT_TRUE(spy.keys.empty());
}

TEST_F(trade_deal, the_bar_ends_at_the_money_plate_outside_charity_mode)
{
    for (bool charity : {false, true}) {
        SCOPED_TRACE(charity ? "charity" : "trade");
        trigger.charity = charity;
        screen.activate(&trigger, nullptr);
        spy_bar spy;
        // Set after activate, which would put the player's bar back in its place.
        screen.current_bar = &spy;
        screen.money_plate().left_edge = 612.7f;
        screen.draw(1280);
        // The plate's edge is cut to a whole number, 612.7 to 612. In charity mode the full width
        // of 1280 is passed on.
        EXPECT_EQ(spy.frames, std::vector<u32>({charity ? 1280u : 612u}));
        screen.deactivate(false);
    }
}

TEST_F(trade_deal, the_bar_table_and_keep_objects)
{
    EXPECT_EQ(screen.bar(0), &screen.trader_bar);
    EXPECT_EQ(screen.bar(1), &screen.change_bar);
    EXPECT_EQ(screen.bar(2), &screen.customization_bar);
    EXPECT_EQ(screen.bar(3), &screen.customize_bar);
    // Indices beyond the four bars give null, so callers have to check before using the result.
    EXPECT_EQ(screen.bar(4), nullptr);
    EXPECT_EQ(screen.bar(255), nullptr);

    screen.activate(&trigger, nullptr);
    spy_bar spy;
    screen.current_bar = &spy;
    // The argument asks to keep the objects: the screen closes, but its bar is not deactivated.
    screen.deactivate(true);
    EXPECT_FALSE(screen.active());
    EXPECT_EQ(spy.deactivations, 0) << "the bar is kept";

    // Without the input manager (shut-down) closing changes nothing.
    screen.activate(&trigger, nullptr);
    g_input = nullptr;
    screen.deactivate(false);
    EXPECT_TRUE(screen.active());
    // Put back so that TearDown can close the screen, which is still open.
    g_input = &input;
}

TEST_F(trade_deal, the_layout_reads_every_bar_and_the_bands_and_opens_closed)
{
    // load_written calls load with the archive alone, while this screen takes a second argument;
    // the wrapper fills it with null.
    struct loader {
        cui_trade_deal& screen;
        void load(u_archive& archive) { screen.load(archive, nullptr); }
    } layout{screen};
    ASSERT_TRUE(trade_doubles::load_written(layout, [](u_archive& out) {
        vfx::write_trade_base(out, vfx::demo_trade_base());
        // The single bar has a section of its own between the common part and the deal bars, and
        // the loader meets the parts in this order.
        if (u_archive_ptr bar = out.do_w_section(0, "base_wpn_bar_single", "section"))
            vfx::write_single_bar(*bar, vfx::demo_single_bar());
        vfx::trade_deal_bars_record bars = vfx::demo_trade_deal_bars();
        // Too large for 8 bits: a loader that narrowed the group would give 44 instead of 300.
        bars.trader.wpn_group = 300;
        vfx::write_trade_deal_bars(out, bars);
    }));
    EXPECT_EQ(screen.trader_bar.wpn_group, 300u);
    EXPECT_EQ(screen.change_bar.change_wpn_slot_pos.x, 120.0f);
    EXPECT_EQ(screen.change_bar.offer_dialog.format_string, str_shared("trade_change_question"));
    ASSERT_EQ(screen.customization_bar.groups.size(), 1u);
    EXPECT_EQ(screen.customization_bar.groups[0].id, 1);
    EXPECT_EQ(screen.customize_bar.buy_dialog.format_string, str_shared("trade_attach_buy_question"));
    EXPECT_EQ(screen.background_bottom.rect.height, 160.0f);
    // Loading chooses no bar; that is left to activation.
    EXPECT_EQ(screen.current_bar, nullptr);
    EXPECT_FALSE(screen.active());
}

// ---- the trader's bars -------------------------------------------------------------------------

TEST_F(trade_deal, the_trader_bar_prices_confirms_buys_and_closes)
{
    offer();
    // Enough for the 130 asked, so the slot is enabled and bears no mark.
    player->bag.cash = 200;
    screen.activate(&trigger, nullptr);
    trade_wpn_bar_trader& bar = screen.trader_bar;
    bar.set_trade_slot(2);
    bar.activate(&screen, &screen.single_bar, nullptr, 255);
    ASSERT_EQ(bar.active, 1);
    ASSERT_EQ(bar.slots.size(), 1u);
    EXPECT_EQ(bar.slots[0].cost, 130u);
    EXPECT_EQ(bar.slots[0].enabled, 1);
    EXPECT_EQ(bar.slots[0].mark, 0);

    // Cancelled: nothing bought, the bar stays open.
    EXPECT_TRUE(bar.r_on_key_press(0, trade_wpn_bar::key_return, 0));
    // The dialog is looked for after an update, as a key press is followed by one in play.
    bar.update();
    ASSERT_EQ(bar.dialog, &bar.offer_dialog);
    EXPECT_EQ(bar.dialog_value, 130u);
    // The answer is followed by an update before the checks; after it the dialog is gone and the
    // bar can be used again.
    bar.handle_dialog(trade_dialog_handler::answer_cancel);
    bar.update();
    EXPECT_EQ(bar.dialog, nullptr);
    EXPECT_EQ(bar.active, 1);
    EXPECT_TRUE(player->bag.changes.empty());

    // Confirmed: money kind 4, "success", menu event 47, the bar closed.
    screen.single_bar.child_bar = &bar;
    // The second key that starts a purchase; it leads to the same dialog as return.
    bar.r_on_key_press(0, trade_wpn_bar::key_e, 0);
    bar.update();
    // Payment, signal, event and closing all happen inside this call, with no update in between.
    bar.handle_dialog(trade_dialog_handler::answer_confirm);
    EXPECT_EQ(player->bag.changes, std::vector<s32>({-130}));
    EXPECT_EQ(player->bag.kinds, std::vector<u8>({4}));
    EXPECT_EQ(trigger.signals, std::vector<u32>({1}));
    EXPECT_EQ(level.events, std::vector<int>({47}));
    EXPECT_EQ(bar.active, 0);
    EXPECT_EQ(trigger.finishes, 1);
    // Set by hand above, so null here shows that the closing bar cleared itself from its parent.
    EXPECT_EQ(screen.single_bar.child_bar, nullptr);
    inventory_item* offered = offered_object->dcast_inventory_item();
    EXPECT_EQ(offered->item_slot(), 2u) << "the copy goes to the trade slot";
}

// Two ways past the dialog. With 100 against a price of 130 the purchase is refused and the slot
// and the money plate blink. In charity mode the price is 0, so there is nothing to confirm and
// the key press alone completes the deal.
TEST_F(trade_deal, too_dear_blinks_and_says_nomoney_and_charity_buys_at_once_for_nothing)
{
    offer();
    player->bag.cash = 100;
    screen.activate(&trigger, nullptr);
    trade_wpn_bar_trader& bar = screen.trader_bar;
    bar.activate(&screen, &screen.single_bar, nullptr, 255);
    ASSERT_EQ(bar.slots.size(), 1u);
    EXPECT_EQ(bar.slots[0].mark, trade_offer_bar::mark_too_dear);
    bar.start_buy();
    EXPECT_EQ(trigger.signals, std::vector<u32>({3}));
    // A start of -1 means no blink, so any other value shows that one has begun.
    EXPECT_NE(bar.slots[0].blink_start, -1);
    EXPECT_NE(screen.money_blink_start, -1);
    EXPECT_EQ(bar.dialog, nullptr);
    bar.deactivate();
    screen.deactivate(false);

    trigger.charity = true;
    // Drops the code 3 of the refused attempt, so that the final check sees the charity deal
    // alone.
    trigger.signals.clear();
    screen.activate(&trigger, nullptr);
    bar.activate(&screen, &screen.single_bar, nullptr, 255);
    EXPECT_EQ(bar.slots[0].cost, 0u);
    bar.r_on_key_press(0, trade_wpn_bar::key_return, 0);
    EXPECT_EQ(bar.dialog, nullptr);
    // The money change is still made, with an amount of 0.
    EXPECT_EQ(player->bag.changes, std::vector<s32>({0}));
    EXPECT_EQ(trigger.signals, std::vector<u32>({1}));
}

// The exchange takes two steps. Confirming asks for the old weapon to go and remembers its slot;
// the payment and the new weapon wait until an update finds that slot empty. Paying at once would
// charge the player while the old weapon is still carried.
TEST_F(trade_deal, the_change_bar_counts_the_trade_in_and_completes_once_the_old_weapon_left)
{
    offer();
    player->bag.cash = 100;
    hold(1, old_type);
    screen.activate(&trigger, nullptr);
    trade_wpn_bar_change& bar = screen.change_bar;
    bar.set_trade_slot(1);
    bar.activate(&screen, &screen.single_bar, &old, 255);
    ASSERT_EQ(bar.active, 1);
    ASSERT_EQ(bar.slots.size(), 1u);
    EXPECT_EQ(bar.slots[0].enabled, 1) << "100 + 40 is at least 130";
    EXPECT_EQ(bar.player_slot.cost, 40u);
    bar.r_on_key_press(0, trade_wpn_bar::key_return, 0);
    bar.update();
    // The old weapon's 40 less the new one's 130 is -90, carried in an unsigned field and compared
    // as such.
    EXPECT_EQ(bar.dialog_value, u32(-90));
    bar.handle_dialog(trade_dialog_handler::answer_confirm);
    // The slot of the old weapon: while it is set, the exchange is pending.
    EXPECT_EQ(bar.purge_slot_id, 1);
    EXPECT_EQ(level.events, std::vector<int>({60}));
    EXPECT_TRUE(player->bag.changes.empty()) << "nothing paid while the old weapon is there";
    EXPECT_FALSE(bar.check_empty_slot());

    // Stands in for the weapon leaving the inventory; the bar learns of it only through the next
    // update.
    player->bag.held.erase(1);
    bar.update();
    EXPECT_EQ(player->bag.changes, std::vector<s32>({-90}));
    EXPECT_EQ(player->bag.kinds, std::vector<u8>({4}));
    EXPECT_EQ(trigger.signals, std::vector<u32>({1}));
    // Reset on completion, so a further update cannot pay a second time.
    EXPECT_EQ(bar.purge_slot_id, trade_wpn_bar_change::no_purge);
    EXPECT_EQ(bar.active, 0);
    EXPECT_EQ(trigger.finishes, 1);
}

TEST_F(trade_deal, the_same_kind_is_refused_and_a_pending_exchange_closed_pays_nothing)
{
    offer();
    // More than the price, so a refusal cannot come from a lack of money.
    player->bag.cash = 500;
    hold(2, offered_type);
    screen.activate(&trigger, nullptr);
    trade_wpn_bar_change& bar = screen.change_bar;
    bar.activate(&screen, &screen.single_bar, &old, 255);
    ASSERT_EQ(bar.slots.size(), 1u);
    EXPECT_EQ(bar.slots[0].match, 1);
    EXPECT_EQ(bar.slots[0].mark, trade_offer_bar::mark_same_kind);
    bar.start_buy();
    EXPECT_EQ(trigger.same_uses, 1);
    // Both sides of the refused pair blink, the offered slot and the player's own.
    EXPECT_NE(bar.slots[0].blink_start, -1);
    EXPECT_NE(bar.player_slot.blink_start, -1);
    EXPECT_EQ(bar.dialog, nullptr);
    bar.deactivate();
    screen.deactivate(false);

    // The old weapon never leaves: closing drops the exchange.
    hold(2, old_type);
    // Charity skips the dialog, so start_buy leads straight to the pending exchange.
    trigger.charity = true;
    screen.activate(&trigger, nullptr);
    bar.activate(&screen, &screen.single_bar, &old, 255);
    bar.start_buy();
    EXPECT_EQ(bar.purge_slot_id, 2);
    support::log_capture log;
    // Slot 2 is still filled here. The pending exchange is dropped with a log message, and neither
    // money nor signal follows.
    bar.deactivate();
    EXPECT_EQ(log.count("! trade: the bar closes before the old weapon"), 1);
    EXPECT_TRUE(player->bag.changes.empty());
    EXPECT_TRUE(trigger.signals.empty());
}

TEST_F(trade_deal, a_trigger_with_nothing_to_offer_leaves_both_bars_closed)
{
    // The fixture's trader, offering nothing (the screen keeps it until the
    // fixture closes the screen).
    trader& nothing = trigger;
    screen.activate(&nothing, nullptr);
    hold(1, old_type);
    for (trade_wpn_bar* bar : {static_cast<trade_wpn_bar*>(&screen.trader_bar),
                               static_cast<trade_wpn_bar*>(&screen.change_bar)}) {
        // Set before activation so that its clearing can be seen: a bar that finds no offers
        // closes itself during activate and tells its parent.
        screen.single_bar.child_bar = bar;
        bar->activate(&screen, &screen.single_bar, &old, 255);
        EXPECT_EQ(bar->active, 0);
        EXPECT_TRUE(bar->slots.empty());
        EXPECT_EQ(screen.single_bar.child_bar, nullptr) << "the parent was told";
    }
    // No trade began, so the trigger must not be told that one finished.
    EXPECT_EQ(nothing.finishes, 0);
}

} // namespace trade_deal_cases
