// The exchange screen and its group bar over a trigger whose goods a test
// lists: the groups counted from the goods (a group without goods left
// out), opening a group's bar and coming back by Escape, Escape in the
// groups closing the screen, repeats, a layout group without a bar, the
// replacing custom price, the mouse in gamepad mode, and the layout.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "demo/trade/plain_offer.h"
#include "game/items/trade/trade_doubles.h"
#include "game/items/trade/trade_screens.h"
#include "game_data/trade_screen_writer.h"
#include "menu/menu_manager.h"
#include "objects/base/uobject.h"
#include "objects/spawning/uobject_t.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace bullet_exchange_cases {

using trade_doubles::trade_level;

// An offered item: ammunition of a type, or an item of an inventory slot.
class goods_part final : public inventory_item {
public:
    bool can_take() const override { return false; }
    u32 units() const override { return 1; }
    u32 ui_type() const override { return 1; }
    u32 ammo_type() const override { return ammo; }
    u32 item_slot() const override { return slot; }
    // SetUp overrides one of these two fields for each item, so an item's group follows from that
    // field alone.
    u32 ammo = not_ammo;
    u32 slot = 22;
};

// The item lives inside the object, so the pointer handed out here is good only while the object
// exists.
class goods_kind : public uobject {
public:
    inventory_item* dcast_inventory_item() override { return &item; }
    goods_part item;
};
using goods = uobject_t<goods_kind, 1, 26>;

// Not an item at all.
class plain_kind : public uobject {};
using plain_object = uobject_t<plain_kind, 1, 27>;

// Stands in for the trigger. It holds weak pointers, so listing an object doesn't keep it alive;
// the fixture's intrusive pointers do that.
class trader final : public vfx::plain_offer {
public:
    // Counts list entries, including those whose object has died, so a caller can get an empty
    // pointer at an index below the count.
    u32 get_objects_count() override { return objects.size(); }
    gtl::weak_ptr<uobject> get_object(u32 index) override
    {
        // An index past the list gives an empty weak pointer instead of reading outside the
        // vector.
        return index < objects.size() ? objects[index] : gtl::weak_ptr<uobject>();
    }
    void on_slot_browse() override { ++browses; }
    std::vector<gtl::weak_ptr<uobject>> objects;
    int browses = 0;
};

// Input manager whose gamepad mode a test can switch between two calls.
class pad_input final : public cinput_manager_core {
public:
    bool gamepad_mode() const override { return pad; }
    bool pad = false;
};

// Decides whether Escape closes the screen at once (true, the starting value) or leaves that to
// the next update.
class menus final : public umainmenu::menu_manager {
public:
    bool is_default_active() const override { return default_active; }
    bool default_active = true;
};

// A goods bar that notes the cursor it is given.
class pointed_bar final : public trade_survival_bar {
public:
    bool r_on_mouse_move(float x, float y, int, int) override
    {
        // Keeps the position as received, so a test can check both that a move arrived and how it
        // was scaled.
        moves.push_back({x, y});
        return true;
    }
    std::vector<std::pair<float, float>> moves;
};

// These go in as the second argument of r_on_key_press, with action 0. Both key_return and key_e
// open the selected group.
constexpr int key_escape = 1, key_return = 28, key_e = 18, key_right = 205;

// Points four globals at the fixture's own doubles, loads the demo layout into the screen and puts
// the globals back afterwards.
class bullet_exchange : public testing::Test {
protected:
    void SetUp() override
    {
        // The globals are swapped before the layout is loaded, so the doubles are in place while
        // the screen reads it.
        previous_game = std::exchange(g_game, &game);
        previous_level = std::exchange(g_level, &level);
        previous_input = std::exchange(g_input, &input);
        previous_menus = std::exchange(g_mainmenu, &main_menu);
        game.hud = &hud;
        // The groups the tests expect from these values: ammunition gives group 0, slots 3 and 0
        // give group 1, slots 7 and 8 give group 2, and slot 2 gives none.
        ammo->item.ammo = 3;
        grenade->item.slot = 3;
        knife->item.slot = 0;
        medkit->item.slot = 7;
        filter->item.slot = 8;
        weapon->item.slot = 2;
        // A failed load skips the test body, but gtest still runs TearDown, so the globals are
        // restored then too.
        ASSERT_TRUE(trade_doubles::load_written(
            screen, [](u_archive& out) { vfx::write_bullet_exchange(out, vfx::demo_bullet_exchange()); }));
    }
    void TearDown() override
    {
        // Comes first, while the globals still point at the doubles. It also runs after tests that
        // have already closed the screen, so a second deactivate must do no harm.
        screen.deactivate();
        game.hud = nullptr;
        g_mainmenu = previous_menus;
        g_input = previous_input;
        g_level = previous_level;
        g_game = previous_game;
    }
    // Replaces the whole list. The pointers are stored weakly, so the caller must keep another
    // owner; a temporary object would be gone before the screen counts it.
    void offer(std::initializer_list<uobject*> objects)
    {
        trigger.objects.clear();
        for (uobject* object : objects)
            trigger.objects.push_back(gtl::weak_ptr<uobject>(object));
    }
    // Gives the group numbers in the order of the bar's slots, so a comparison checks the order as
    // well as the choice of groups.
    std::vector<u8> shown_groups()
    {
        std::vector<u8> groups;
        for (const trade_wpn_slot& slot : screen.group_bar.slots)
            groups.push_back(slot.group);
        return groups;
    }
    // A price of the object, visible or not, its text the number.
    static trade_base::wms_price price_of(uobject* object, s32 number, bool visible)
    {
        trade_base::wms_price price;
        // The tests read the number back through text.flags: a price made with 99 is recognised by
        // flags being 99.
        price.text = locale::number(number);
        price.object = gtl::weak_ptr<uobject>(object);
        price.visible = visible ? 1 : 0;
        return price;
    }

    level_test::manual_clock clock;
    support::plain_game game;
    trade_level level;
    pad_input input;
    menus main_menu;
    trade_doubles::cursor_hud hud;
    // These pointers own the goods. Members are destroyed in reverse order, so the screen goes
    // first, then the trigger, then the goods they refer to.
    gtl::intrusive_ptr<goods> ammo{new goods}, grenade{new goods}, knife{new goods}, medkit{new goods},
        filter{new goods}, weapon{new goods};
    gtl::intrusive_ptr<plain_object> crate{new plain_object};
    trader trigger;
    cui_bullet_exchange screen;
    igame* previous_game = nullptr;
    igame_level* previous_level = nullptr;
    cinput_manager_core* previous_input = nullptr;
    umainmenu::menu_manager* previous_menus = nullptr;
};

// Checks the state straight after loading, before any activation.
TEST_F(bullet_exchange, the_layout_reads_the_groups_the_goods_bars_and_the_hints_and_opens_closed)
{
    // Stops the test here if the count differs, since the next lines index up to element 2.
    ASSERT_EQ(screen.group_bar.group_slots.size(), 3u);
    EXPECT_EQ(screen.group_bar.group_slots[1].id, 1u);
    EXPECT_EQ(screen.group_bar.group_slots[2].slot_caption.key, str_shared("trade_group_survival"));
    EXPECT_EQ(screen.group_bar.group_slots[2].slot_caption.kind, locale::key_kind);
    EXPECT_EQ(screen.group_bar.add_info, 0) << "the group bar shows no description panel";
    EXPECT_EQ(screen.group_bar.no_select_on_activate, 1);
    EXPECT_EQ(screen.group_bar.no_select_on_change, 1);
    // The casts give the braced list one element type, which the loop needs because the bars are
    // of different classes.
    for (trade_wpn_bar* goods_bar : {static_cast<trade_wpn_bar*>(&screen.ammo_bar),
                                     static_cast<trade_wpn_bar*>(&screen.fastdrop_bar),
                                     static_cast<trade_wpn_bar*>(&screen.survival_bar)})
        EXPECT_EQ(goods_bar->add_info, 1) << "the goods bars show it whatever the layout says";
    EXPECT_EQ(screen.ammo_bar.ammo_bue_delay, 250u);
    EXPECT_EQ(screen.sell_hint(), str_shared("trade_sell_hint"));
    EXPECT_EQ(screen.buy_hint(), str_shared("trade_buy_hint"));
    EXPECT_EQ(screen.background_bottom.rect.height, 160.0f);
    EXPECT_FALSE(screen.active());
    // Bars are found by group number: 0 is ammunition, 2 is survival, and a number past the last
    // bar gives null.
    EXPECT_EQ(screen.bar(0), &screen.ammo_bar);
    EXPECT_EQ(screen.bar(2), &screen.survival_bar);
    EXPECT_EQ(screen.bar(3), nullptr);
}

// Which groups the goods give: each group shows once whatever it counts,
// an object that is no item (or gone) and an item of no group count for
// nothing.
TEST_F(bullet_exchange, the_groups_are_those_the_trigger_has_goods_of)
{
    gtl::intrusive_ptr<goods> gone{new goods};
    gone->item.ammo = 1;
    // Taken while the object is still alive. The next line drops its sole owner, leaving a weak
    // pointer that has expired.
    const gtl::weak_ptr<uobject> vanished(gone.get());
    gone = nullptr;
    // Groups come out in ascending order whatever the order of the goods: medkit, ammunition,
    // grenade are offered as 2, 0, 1 and show as 0, 1, 2.
    const struct {
        const char* what;
        std::vector<uobject*> objects;
        std::vector<u8> groups;
    } rows[] = {
        {"ammunition only", {ammo.get()}, {0}},
        {"everything", {medkit.get(), ammo.get(), grenade.get()}, {0, 1, 2}},
        {"a knife and a filter", {knife.get(), filter.get()}, {1, 2}},
        {"two of one group", {filter.get(), medkit.get()}, {2}},
        {"no item and a weapon", {crate.get(), weapon.get()}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        trigger.objects.clear();
        for (uobject* object : row.objects)
            trigger.objects.push_back(gtl::weak_ptr<uobject>(object));
        // Every row gets the dead entry as well. Its item had an ammunition type, so counting it
        // would add group 0 to rows such as "nothing", which expect no group.
        trigger.objects.push_back(vanished);
        screen.activate(&trigger, nullptr);
        EXPECT_TRUE(screen.active());
        EXPECT_EQ(shown_groups(), row.groups);
        // Closing between rows makes the next activation count the new list afresh.
        screen.deactivate();
    }
}

// Follows one visit from the groups into a goods bar and back out, checking the links between the
// bars at each step.
TEST_F(bullet_exchange, a_group_opens_its_bar_escape_comes_back_and_escape_again_closes)
{
    // Ammunition and a medkit give groups 0 and 2, so the bar has two slots and its slot 1 stands
    // for group 2.
    offer({ammo.get(), medkit.get()});
    screen.activate(&trigger, nullptr);
    screen.r_on_key_press(0, key_right, 0, 0);
    // This is a slot index, not a group number: slot 1 is group 2 here, which is why Return opens
    // the survival bar below.
    EXPECT_EQ(screen.group_bar.current, 1);
    EXPECT_EQ(trigger.browses, 1) << "the trigger hears of the browsing";
    screen.r_on_key_press(0, key_return, 0, 0);
    EXPECT_EQ(screen.group_bar.child_bar, &screen.survival_bar);
    EXPECT_TRUE(screen.survival_bar.active);
    EXPECT_EQ(screen.survival_bar.parent_bar, &screen.group_bar);

    // The first Escape goes to the open goods bar. It unlinks that bar and leaves the screen open,
    // and the level hears nothing.
    screen.r_on_key_press(0, key_escape, 0, 0);
    EXPECT_EQ(screen.group_bar.child_bar, nullptr);
    EXPECT_FALSE(screen.survival_bar.active);
    EXPECT_TRUE(screen.active());
    EXPECT_TRUE(level.events.empty());

    // With no child bar left, Escape ends the trade: the level gets its event and, as the default
    // menu page is active, the screen closes within the same call.
    screen.r_on_key_press(0, key_escape, 0, 0);
    EXPECT_EQ(level.events, std::vector<int>({68}));
    EXPECT_FALSE(screen.active());
    EXPECT_EQ(screen.trigger(), nullptr);
}

// Escape in the groups sends "trade end"; in another main-menu page than
// the default the next update closes the screen. A repeated press is
// ignored; the console's action reaches the level.
TEST_F(bullet_exchange, escape_closes_at_once_or_by_the_next_update_and_repeats_are_ignored)
{
    offer({ammo.get()});
    main_menu.default_active = false;
    screen.activate(&trigger, nullptr);
    // The last argument marks a repeat. Neither the held Escape nor the held E may act, so no
    // event is sent and no bar opens.
    screen.r_on_key_press(0, key_escape, 0, 1);
    screen.r_on_key_press(0, key_e, 0, 1);
    EXPECT_TRUE(level.events.empty());
    EXPECT_EQ(screen.group_bar.child_bar, nullptr);
    // This press is also marked as a repeat, yet the action must get through to the level.
    screen.r_on_key_press(trade_base::action_console, 41, 0, 1);
    EXPECT_EQ(level.level_actions, std::vector<int>({39}));
    // The event goes out immediately, but the screen stays active until update runs.
    screen.r_on_key_press(0, key_escape, 0, 0);
    EXPECT_EQ(level.events, std::vector<int>({68}));
    EXPECT_TRUE(screen.active());
    screen.update();
    EXPECT_FALSE(screen.active());
}

// With no goods there are no groups: Enter opens nothing, Escape closes.
TEST_F(bullet_exchange, without_goods_enter_opens_nothing_and_escape_closes)
{
    offer({});
    screen.activate(&trigger, nullptr);
    // The bar has no slot to select, so Return must cope with an empty list.
    EXPECT_TRUE(screen.group_bar.slots.empty());
    screen.r_on_key_press(0, key_return, 0, 0);
    EXPECT_EQ(screen.group_bar.child_bar, nullptr);
    EXPECT_TRUE(screen.active());
    screen.r_on_key_press(0, key_escape, 0, 0);
    EXPECT_FALSE(screen.active());
}

// A layout listing a fourth group: its slot shows (nothing is counted for
// it) but the screen has no bar for it, so choosing it does nothing.
TEST_F(bullet_exchange, a_group_past_the_three_bars_opens_nothing)
{
    // Added to the loaded layout before activation, because that is when the slots are built.
    trade_exchange_bar::group_slot extra;
    extra.id = 9;
    ASSERT_TRUE(screen.group_bar.group_slots.push_back(extra));
    offer({ammo.get()});
    screen.activate(&trigger, nullptr);
    // The shown number is the entry's position in group_slots, not its id: the fourth entry has id
    // 9 but shows as 3.
    ASSERT_EQ(shown_groups(), std::vector<u8>({0, 3}));
    // Moves to slot 1, which is group 3. bar(3) is null, so Return has nothing to open.
    screen.r_on_key_press(0, key_right, 0, 0);
    screen.r_on_key_press(0, key_return, 0, 0);
    EXPECT_EQ(screen.group_bar.child_bar, nullptr);
    EXPECT_TRUE(screen.active());
}

// The open goods bar keeps its state when the screen closes under it; the
// group bar's next activation forgets it.
TEST_F(bullet_exchange, closing_leaves_the_goods_bar_and_opening_forgets_it)
{
    offer({ammo.get()});
    screen.activate(&trigger, nullptr);
    screen.r_on_key_press(0, key_e, 0, 0);
    ASSERT_EQ(screen.group_bar.child_bar, &screen.ammo_bar);
    // Closes the screen without Escape, so the goods bar is never told to close.
    screen.deactivate();
    EXPECT_TRUE(screen.ammo_bar.active) << "the goods bar is left as it was";
    screen.activate(&trigger, nullptr);
    EXPECT_EQ(screen.group_bar.child_bar, nullptr);
    EXPECT_TRUE(screen.active());
}

// Replacement needs a visible new price and a visible old one for the same object. The number of
// prices stays at three throughout.
TEST_F(bullet_exchange, a_custom_price_replaces_only_the_same_objects_visible_one)
{
    struct shown : cui_bullet_exchange {
        // Calls the base class version, which appends, to build a starting list that the screen's
        // own replacing version would refuse to create.
        void seed(const wms_price& price) { trade_base::add_custom_price(price); }
    };
    shown prices;
    // Index 0 is the visible ammunition price, 1 the medkit's, and 2 a hidden price for the same
    // ammunition.
    prices.seed(price_of(ammo.get(), 10, true));
    prices.seed(price_of(medkit.get(), 20, true));
    prices.seed(price_of(ammo.get(), 30, false));
    // Matches the object at indexes 0 and 2 but replaces index 0 alone, turning 10 into 99.
    prices.add_custom_price(price_of(ammo.get(), 99, true));
    ASSERT_EQ(prices.price_count(), 3u);
    EXPECT_EQ(prices.price(0).text.flags, 99u);
    EXPECT_EQ(prices.price(1).text.flags, 20u);
    EXPECT_EQ(prices.price(2).text.flags, 30u) << "a hidden price stays";
    prices.add_custom_price(price_of(filter.get(), 5, true));
    EXPECT_EQ(prices.price_count(), 3u) << "an object without a visible price gets none";
    prices.add_custom_price(price_of(medkit.get(), 7, false));
    EXPECT_EQ(prices.price(1).text.flags, 20u) << "an invisible price replaces nothing";
}

// Sends the same move twice, first in gamepad mode and then without it, so the mode is the sole
// difference.
TEST_F(bullet_exchange, the_mouse_is_ignored_in_gamepad_mode)
{
    pointed_bar pointed;
    offer({medkit.get()});
    screen.activate(&trigger, nullptr);
    // Linked in directly, without opening a group, so moves that the screen passes on land in the
    // recording bar.
    screen.group_bar.child_bar = &pointed;
    hud.cursor = {100, 50};
    input.pad = true;
    screen.r_on_mouse_move(1, 1, 0, 0);
    EXPECT_TRUE(pointed.moves.empty());
    input.pad = false;
    screen.r_on_mouse_move(1, 1, 0, 0);
    ASSERT_EQ(pointed.moves.size(), 1u);
    // The position comes from the HUD cursor, 100, times the screen's scale, not from the 1 passed
    // to r_on_mouse_move.
    EXPECT_EQ(pointed.moves[0].first, 100 * screen.scale().x);
    // The local bar dies at the end of this test, before TearDown deactivates the screen, so the
    // link must be cleared or it would dangle.
    screen.group_bar.child_bar = nullptr;
}

} // namespace bullet_exchange_cases
