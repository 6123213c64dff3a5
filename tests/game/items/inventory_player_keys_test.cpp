// The player inventory's keys and answers without an engine: each action
// against a prepared state (its wish in the target, or its refusal), the
// weapon cycle, the network game's secondary-weapon key, money taken and
// given, the priority search and busy with a pending wish.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "game/hud/chudmanager.h"
#include "game/items/inventory_player.h"
#include "game/player/player_static_params.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/vs/player_triggers.h"
#include "support/plain_game.h"
#include "vEdiroz/game/igame.h"

#include "player_inventory_fixture.h"

namespace inventory_player_test {

namespace {

// An item of a slot with a count of units (a medkit, a filter, knives).
class counted_item : public inventory_item_object {
public:
    // The units are a bare number with no limit of their own, so a test can read or set count
    // directly and see exactly what the inventory added or took.
    u32 units() const override { return count; }
    void units(u32 n) override { count = n; }
    bool is_money() const override { return money; }
    u32 count = 1;
    // Off while the item is being taken; the money tests set it on the reference that item()
    // returns.
    bool money = false;
};
using item_object = uobject_t<counted_item, 1, 25>;

// A magazine weapon outside the class registry whose loaded rounds may be
// money.
class money_gun : public weapon_magazined {
public:
    // The gun has no hand model: nothing is created here, so there is nothing to destroy below.
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
};
using money_gun_object = uobject_t<money_gun, 1, 25>;

// Stubs the inventory permission alone. ui_mode() stays the base class's, and the key rows use it
// to disable the HUD with ui_menu and to bring it back with ui_game.
class plain_hud final : public chudmanager {
public:
    void allow_inventory(int, int) override {}
};

// The spends the player's listeners hear.
class spend_ear final : public vs::itrigger_gold_spend {
public:
    // Keeps a copy of the spend beside its kind, in order of arrival, so a test can count the
    // reports and look into them after the call has returned.
    void on_check(const money_spend& spend, u8 kind) override { heard.push_back({spend, kind}); }
    std::vector<std::pair<money_spend, u8>> heard;
};

using state_t = inventory_player::inventory_state;
using phase = inventory_player::phase;

} // namespace

// Public: the rows' steps are handed the fixture.
class player_keys : public player_inventory {
public:
    // The row tests call SetUp() and TearDown() by hand around each row, on top of the framework's
    // own pair. The first row's SetUp() therefore follows another with no TearDown() between, and
    // the last TearDown() runs twice. Whatever is added to either must stand being repeated.
    void SetUp() override
    {
        player_inventory::SetUp();
        game.hud = &hud;
        // The global points at a member of this fixture, so TearDown() sets it back to null before
        // the fixture is gone.
        g_game = &game;
        params.boost_threshold = 0.5f;
        params.sdata_money = 0x1A1;
        player->current_params(params);
        // The rows share the body, whose state byte a row's worn gas mask
        // would carry into the next.
        items().state(state_t{});
        // Two states are kept, the one the body is in and the one wished for. Both start empty, or
        // a wish left by one row would still be pending in the next.
        items().target_state() = state_t{};
    }
    void TearDown() override
    {
        // The items leave their parent while the pointers in held still keep them alive; the
        // references are dropped only after both loops.
        for (auto& item : held)
            (void)item->set_parent(object_ref(), parent_context{});
        for (auto& gun : money_guns)
            (void)gun->set_parent(object_ref(), parent_context{});
        held.clear();
        money_guns.clear();
        g_game = nullptr;
        player_inventory::TearDown();
        // The base fixture fills this list. It is emptied here so that the indices start from 0 in
        // the next row, where guns[1] has to be the second gun taken.
        guns.clear();
    }
    // An item of the slot taken; `slot_max` is its record's
    // "slot_max_num" (a second item of a full slot finds no room and is
    // not held).
    counted_item& item(u32 slot, u32 count = 1, u32 slot_max = 1)
    {
        // The pointer is stored in held before take() is called, so the item outlives this
        // function even when its slot is full and the body does not take it. Calls append in
        // order, and the key rows rely on that order when they reach an item as held[2].
        gtl::intrusive_ptr<item_object> made(new item_object);
        item_records.emplace_back();
        item_records.back().slot = slot;
        item_records.back().slot_max_num = slot_max;
        made->params = &item_records.back();
        made->health = 1;
        made->slot = slot;
        made->count = count;
        held.push_back(made);
        take(*made);
        return *made;
    }
    // A weapon of the slot taken, with the record's "priority".
    weapon_object& taken_gun(u32 slot, u8 priority = 0)
    {
        // The slot is written twice: gun() gets it at creation, and it is set again after take(),
        // which may have moved the weapon. That second write goes past the inventory, so the slot
        // cache is rebuilt before the weapon is returned; a lookup by slot could otherwise answer
        // from the old place.
        weapon_object& made = gun(slot);
        gun_records.emplace_back();
        gun_records.back().priority = priority;
        made.params = &gun_records.back();
        take(made);
        // Single play gives the first free weapon slot: the test's slot
        // stands.
        made.slot = slot;
        (void)items().update_item_cache();
        return made;
    }
    money_gun& taken_money_gun(u32 slot, u32 loaded)
    {
        gtl::intrusive_ptr<money_gun_object> made(new money_gun_object);
        magazine_records.emplace_back();
        made->params = &magazine_records.back();
        made->health = 1;
        made->slot = slot;
        // The rounds are marked on the gun's own cartridge, so no ammunition item is needed. A
        // loaded round then counts as one unit of money: 7 rounds add 7 to the inventory's sum.
        made->current_cartridge.flags |= ccartridge::money_flag;
        money_guns.push_back(made);
        take(*made);
        made->slot = slot;
        (void)items().update_item_cache();
        // Loaded last, once the gun sits in its final slot and the cache knows it.
        made->ammo_loaded(loaded);
        return *made;
    }
    // Pushes the current state with a civil entry of `mask` (the target's
    // stack too when `target` is set).
    void civil(u32 mask, bool target = false)
    {
        // The current state is changed on a copy and set back as a whole, while the target is
        // edited in place through its reference.
        state_t s = items().state();
        inventory::s_civil entry;
        // Bit n of the mask permits slot n: 0x2 leaves slot 1 alone, 0x2 | 0x4 slots 1 and 2, and
        // 0x4 | 0x10000 slots 2 and 16.
        entry.civil = mask;
        (void)s.civil.push_back(entry);
        items().state(s);
        if (target)
            (void)items().target_state().civil.push_back(entry);
    }
    // A read-only view for the checks; a test that writes a wish goes through
    // items().target_state() instead.
    const state_t& target() { return items().target_state(); }
    const state_t& now() { return items().state(); }

    plain_hud hud;
    support::plain_game game;
    player_new::static_params params;
    std::vector<gtl::intrusive_ptr<item_object>> held;
    std::vector<gtl::intrusive_ptr<money_gun_object>> money_guns;
    // The items and guns keep plain pointers to their records. A deque leaves its elements in
    // place when one is added at the end, where a vector could move them and leave the earlier
    // pointers dangling. The records must also outlive their users, which holds because TearDown()
    // empties held and money_guns while the deques still stand.
    std::deque<inventory_item_object::static_params> item_records;
    std::deque<weapon::static_params> gun_records;
    std::deque<weapon_magazined_static_params> magazine_records;
};

TEST_F(player_keys, each_key_writes_its_wish_or_is_refused_by_its_rule)
{
    struct row {
        const char* what;
        std::function<void(player_keys&)> prepare;
        // The key's action number, then 1 for a press or 2 for a release.
        u32 code, flags;
        bool taken;
        // Runs after settle(), so it sees where the steps ended and not merely what the key wrote.
        // It is needed beside `taken` because a refused key must also leave the state as it was.
        std::function<bool(player_keys&)> after;
    };
    const auto nothing = [](player_keys&) {};
    // Hand items go by kind, not by slot: 0 is the secondary of slot 1, 1 the first primary of
    // slot 2, 2 the second primary of slot 16, 3 the map. The check also wants the motion
    // finished, so an item still being drawn does not pass.
    const auto hand = [](s32 kind) {
        // The kind is captured by value because the check runs long after hand() has returned.
        return [kind](player_keys& t) { return t.now().item == kind && t.now().action == phase::done; };
    };
    const auto hurt = [](player_keys& t) { t.player->health = 0.2f; };
    const row rows[] = {
        {"wpn_2: the secondary weapon", nothing, 25, 1, true, hand(0)},
        {"wpn_2 release: nothing", nothing, 25, 2, false, hand(1)},
        {"wpn_3: the first primary", [](player_keys& t) { (void)t.items().action(25, 1); }, 26, 1, true, hand(1)},
        {"special: the second primary in single play", nothing, 64, 1, true, hand(2)},
        // The map, the gas mask and the medkit here are plain items: nothing
        // reports the end of their motions.
        {"map: taken out (being shown)", nothing, 41, 1, true,
         [](player_keys& t) { return t.now().item == 3 && t.now().action == phase::starting; }},
        // The put-away's wish becomes the first primary's for good (a wish
        // left ending the map read as the map again once the rifle was out).
        {"map again while in the hands: put away, the first primary wished in its place",
         [](player_keys& t) {
             state_t s = t.now();
             s.item = 3;
             t.items().state(s);
         },
         41, 1, true,
         [](player_keys& t) {
             return t.target().item == inventory_player::primary_1_kind && t.target().action == phase::done;
         }},
        {"gasmask: the rifle put away, then the mask put on", nothing, 42, 1, true,
         [](player_keys& t) { return t.now().gasmask == phase::starting && t.target().gasmask == phase::done; }},
        {"gasmask without filter time: refused", [](player_keys& t) { t.held[2]->count = 0; }, 42, 1, false,
         [](player_keys& t) { return t.target().gasmask == phase::none; }},
        {"medkit at full health: refused", nothing, 44, 1, false,
         [](player_keys& t) { return t.target().medkit == 0; }},
        {"medkit when hurt: wished", hurt, 44, 1, true, [](player_keys& t) { return t.target().medkit == 1; }},
        {"quick throw with the rifle in the hands: its left hand throws", [](player_keys& t) {
             t.items().fast_slot(eslot::knife);
         }, 55, 1, false, [](player_keys& t) { return t.target().drop_knife == 0; }},
        {"quick throw of the fast slot's knife with empty hands",
         [](player_keys& t) {
             t.items().fast_slot(eslot::knife);
             // Emptying the state is the sole difference from the row before: with the rifle out
             // of the hands the same key is taken and the throw becomes the inventory's wish.
             t.items().state(state_t{});
         },
         55, 1, true, [](player_keys& t) { return t.target().drop_knife == 1; }},
        {"quick throw without a fast slot: refused", nothing, 55, 1, false,
         [](player_keys& t) { return t.target().one_shots_idle(); }},
        {"wpn_c4: never taken", nothing, 63, 1, false, hand(1)},
        {"lighter: the left hand's, never taken", nothing, 66, 1, false, hand(1)},
        {"fire: not the inventory's", nothing, 29, 1, false, hand(1)},
        {"HUD disabled: a press refused", [](player_keys& t) { t.hud.ui_mode(chudmanager::ui_menu); }, 25, 1, false,
         hand(1)},
        {"HUD disabled: a release refused", [](player_keys& t) { t.hud.ui_mode(chudmanager::ui_menu); }, 46, 2,
         false, [](player_keys& t) { return t.items().held_input_count() == 0; }},
        {"the hand item may not change: refused", [](player_keys& t) { t.guns[1]->changeable = false; }, 25, 1,
         false, hand(1)},
        {"civil forbids the map", [](player_keys& t) { t.civil(0x2); }, 41, 1, false, hand(1)},
        {"civil forbids the medkit", [&](player_keys& t) { hurt(t), t.civil(0x2); }, 44, 1, false,
         [](player_keys& t) { return t.target().medkit == 0; }},
        {"transient action (a medkit wished): the map refused",
         [](player_keys& t) { t.items().target_state().medkit = 1; }, 41, 1, false, hand(1)},
        {"not idle (the gas mask going on): the medkit refused",
         [&](player_keys& t) {
             // Hurt first, or full health alone would refuse the medkit and the row would pass
             // without testing the motion.
             hurt(t);
             state_t s = t.now();
             s.gasmask = phase::starting;
             t.items().state(s);
         },
         44, 1, false, [](player_keys& t) { return t.target().medkit == 0; }},
        {"the weapon busy: the wish waits for the hands",
         [](player_keys& t) { t.guns[1]->held_busy = true; }, 25, 1, true,
         [](player_keys& t) { return t.target().item == 0 && t.now().item == 1; }},
    };
    for (const row& r : rows) {
        SetUp();
        // The order of taking matters, since rows reach into the stock by index: guns[1] is the
        // slot 2 rifle, which select_slot(2) puts in the hands, and held[2] is the filter, taken
        // after the map and the medkit.
        taken_gun(1);
        taken_gun(2);
        taken_gun(16);
        (void)items().select_slot(2);
        item(eslot::map);
        item(eslot::medkit, 2);
        // The gas mask needs filter time to go on; the row that expects a refusal sets these 60
        // units to 0.
        item(eslot::filter, 60);
        item(eslot::gasmask);
        item(eslot::knife, 3);
        r.prepare(*this);
        EXPECT_EQ(items().action(r.code, r.flags), r.taken) << r.what;
        settle();
        EXPECT_TRUE(r.after(*this)) << r.what << ": target (" << target().item << ", " << target().action
                                    << "), current (" << now().item << ", " << now().action << ")";
        // The HUD is a member that SetUp() does not renew. Left in menu mode, it would have the
        // presses of the following rows refused.
        hud.ui_mode(chudmanager::ui_game);
        TearDown();
    }
}

TEST_F(player_keys, a_refused_put_away_is_retried_by_the_timer_and_a_throw_ends_with_its_report)
{
    weapon_object& pistol = taken_gun(1);
    weapon_object& rifle = taken_gun(2);
    item(eslot::knife, 3);
    settle();
    ASSERT_EQ(items().active_weapon(0), &rifle);
    // A busy rifle refuses to be put away, so the pistol's wish stays in the target while the
    // current state does not move.
    rifle.held_busy = true;
    ASSERT_TRUE(items().action(25, 1)) << "the wish is written";
    EXPECT_FALSE(items().fsm_call_pending()) << "no step while the rifle is busy";
    player->on_fsm_step();
    EXPECT_TRUE(items().fsm_call_pending()) << "the owner's timed step is refused: the timer brings it back";
    settle();
    EXPECT_EQ(items().active_weapon(0), &rifle) << "the rifle is busy";
    EXPECT_EQ(now().action, phase::done) << "nothing pushed while it refuses";
    rifle.held_busy = false;
    settle();
    EXPECT_EQ(items().active_weapon(0), &pistol) << "met once the rifle lets go";

    items().fast_slot(eslot::knife);
    // Only the current state is emptied. The target still wishes for the pistol from the first
    // key, which is why the step that ends the throw goes on to show it.
    items().state(state_t{});
    ASSERT_TRUE(items().action(55, 1)) << "empty hands: the throw is the inventory's";
    EXPECT_EQ(now().drop_knife, 1) << "the throw runs";
    settle();
    EXPECT_EQ(now().drop_knife, 1) << "a step while it runs changes nothing";
    EXPECT_TRUE(items().transient_action());
    // Stands in for the end of the throw's motion. No amount of settling ends the throw; this
    // report for the knife's slot does.
    inventory_item_object::inventory_step(player.get(), eslot::knife);
    EXPECT_EQ(target().drop_knife, 0) << "the knife's report ends the throw";
    EXPECT_FALSE(items().transient_action());
    EXPECT_EQ(now().item, 0) << "and the same step shows the pistol again";
    // No settle() follows the report, so the pistol has begun to appear but is not yet in the
    // hands.
    EXPECT_EQ(now().action, phase::starting);
}

TEST_F(player_keys, the_weapon_cycle_takes_the_first_case_that_applies)
{
    struct row {
        const char* what;
        std::vector<u32> slots;
        // With a target action of 1 the cycle starts from the target's item, with 255 from the
        // current one. That alone parts the two rows that carry just the first primary: the first
        // changes nothing, the second selects it again.
        s32 target_item, target_action, current_item;
        u32 civil_mask; // 0: no civil mode
        bool taken;
        // The kind wished after the press. The cycle runs 1, 2, 0 and back to 1, passing over what
        // is not carried or not permitted. In the last row target 2 leads to the secondary, whose
        // slot 1 the mask leaves out, so the current kind 2 decides and gives 1.
        s32 next;
    } rows[] = {
        {"target 1: the second primary", {1, 2, 16}, 1, 1, 1, 0, true, 2},
        {"target 1 without a second primary: the secondary", {1, 2}, 1, 1, 1, 0, true, 0},
        {"target 2: the secondary", {1, 2, 16}, 2, 1, 2, 0, true, 0},
        {"target 0: the first primary", {1, 2, 16}, 0, 1, 0, 0, true, 1},
        {"target 1, the second primary forbidden: the secondary", {1, 2, 16}, 1, 1, 1, 0x2 | 0x4, true, 0},
        {"from the target, the first primary alone: nothing", {2}, 1, 1, 1, 0, false, 1},
        {"from the current state, the first primary alone: selected again", {2}, 1, 255, 1, 0, true, 1},
        {"target 2 with the secondary forbidden: the current state decides", {1, 2, 16}, 2, 1, 2, 0x4 | 0x10000,
         true, 1},
    };
    for (const row& r : rows) {
        SetUp();
        for (u32 slot : r.slots)
            taken_gun(slot);
        (void)items().select_slot(inventory_player::item2_slot(r.current_item));
        if (r.civil_mask)
            civil(r.civil_mask);
        // Written after select_slot(), so the row's values replace whatever the switch left in the
        // target.
        items().target_state().item = r.target_item;
        items().target_state().action = r.target_action;
        EXPECT_EQ(items().action_next_primary(1), r.taken) << r.what;
        EXPECT_EQ(target().item, r.next) << r.what;
        // The press is recorded even in the row where it is not taken; its release would otherwise
        // have nothing to take back.
        EXPECT_GE(items().held_input_count(), 1u) << r.what << ": the press is recorded";
        EXPECT_FALSE(items().action_next_primary(0)) << r.what;
        EXPECT_EQ(items().held_input_count(), 0u) << r.what << ": the release takes it back";
        TearDown();
    }
}

TEST_F(player_keys, a_network_games_secondary_key_goes_back_to_the_previous_hand_item)
{
    struct row {
        const char* what;
        std::vector<s32> kinds; // hand items of the states pushed in turn
        s32 next;
    } rows[] = {
        {"the secondary in the hands after the first primary: the first primary", {1, 0}, 1},
        {"the secondary after the second primary: the second primary", {2, 0}, 2},
        {"the secondary after the map: the first primary", {3, 0}, 1},
        {"the secondary with nothing before: the first primary", {0xFFFF, 0}, 1},
        {"the first primary in the hands: the secondary", {1}, 0},
    };
    for (const row& r : rows) {
        SetUp();
        // Going back to the previous hand item is the network game's rule, so the mode has to be
        // set before the key is pressed.
        engine.network_mode = 1;
        taken_gun(1);
        taken_gun(2);
        taken_gun(16);
        item(eslot::map);
        for (s32 kind : r.kinds) {
            state_t s;
            // The kind is then written outright, so the state carries the row's number, 0xFFFF for
            // no item included, whatever set_item() made of it.
            s.set_item(kind);
            s.item = kind;
            // Pushing the states one by one builds the history the key reads: after {2, 0} the
            // secondary is in the hands and the second primary is the state before it.
            items().state(s);
            // The target is made equal to the state just pushed, so no wish is pending when the
            // key comes.
            items().target_state().item = kind;
            items().target_state().action = phase::done;
        }
        EXPECT_TRUE(items().action(25, 1)) << r.what;
        EXPECT_EQ(target().item, r.next) << r.what;
        EXPECT_FALSE(items().action(25, 2)) << r.what;
        EXPECT_EQ(items().held_input_count(), 0u) << r.what << ": the release takes the held kinds back";
        TearDown();
    }
}

TEST_F(player_keys, held_keys_stop_recording_at_their_count)
{
    taken_gun(2);
    for (u32 i = 0; i < inventory_player::max_held_inputs + 3; ++i)
        (void)items().action_primary_1(1);
    EXPECT_EQ(items().held_input_count(), inventory_player::max_held_inputs) << "presses past the count are dropped";
    EXPECT_TRUE(items().input_state(1));
    (void)items().action_primary_1(0);
    // A press past the limit leaves no debt: with a limit of N, N + 3 presses count as N, and one
    // release gives N - 1.
    EXPECT_EQ(items().held_input_count(), inventory_player::max_held_inputs - 1);
}

TEST_F(player_keys, money_comes_into_the_first_money_item_and_goes_from_items_then_weapons_of_1_2_16)
{
    // Money items stack: their slot holds any number.
    constexpr u32 stack = 0xFFFFFFFF;
    // Registered by address and local to this test, so it has to be removed from the player's
    // triggers before the test ends.
    spend_ear ear;
    ASSERT_TRUE(player->script_triggers.gold_spend.add(&ear));
    // Income without a money item goes to the player's money-ammunition
    // spawn, which fills a carried box of the money key: none here.
    items().money_change(20, 1);
    EXPECT_EQ(items().money(), 0u);
    EXPECT_EQ(player->money_count(), 0);
    EXPECT_TRUE(player->pending_ammo.empty());

    counted_item& purse = item(eslot::no_slot, 10, stack);
    purse.money = true;
    counted_item& second = item(eslot::no_slot, 4, stack);
    second.money = true;
    items().money_change(5, 2);
    EXPECT_EQ(purse.count, 15u) << "the first money item takes the income";
    EXPECT_EQ(second.count, 4u);
    EXPECT_TRUE(ear.heard.empty()) << "income is no spend";

    // The slot 2 gun is taken first on purpose for the check below: slot 1 paying first then shows
    // that the slots decide, not the order of taking.
    money_gun& rifle = taken_money_gun(2, 7);
    money_gun& pistol = taken_money_gun(1, 3);
    EXPECT_EQ(items().money(), 15u + 4 + 7 + 3);
    // The 25 are gathered in order: 15 from the purse leave 10, 4 from the second item leave 6,
    // the pistol's 3 rounds leave 3, and the rifle pays those and keeps 4 of its 7.
    items().money_change(-25, 4);
    EXPECT_EQ(purse.count, 0u);
    EXPECT_EQ(second.count, 0u);
    EXPECT_EQ(pistol.ammo_loaded(), 0u) << "slot 1 pays before slot 2";
    EXPECT_EQ(rifle.ammo_loaded(), 4u);
    ASSERT_EQ(ear.heard.size(), 1u);
    EXPECT_EQ(ear.heard[0].second, 4);
    EXPECT_EQ(ear.heard[0].first.values[1], 25) << "the weapon trade's place holds the amount spent";

    // Slot 1 without money: slot 2 is not reached.
    items().money_change(-2, 1);
    EXPECT_EQ(rifle.ammo_loaded(), 4u);
    // Kinds 1, 2, 4 and 8 each have their place; another kind reports none.
    ear.heard.clear();
    const u8 kinds[] = {1, 2, 4, 8, 3};
    // The index in the spend's values for the kind at the same position. The -1 is not used as an
    // index, since the loop that reads the places stops at the fourth.
    const int places[] = {0, 2, 1, 3, -1};
    for (u32 k = 0; k < 5; ++k)
        items().money_change(-1, kinds[k]);
    // The money items and slot 1 are empty by now, yet four spends are heard with the amount asked
    // for: the report does not depend on anything being paid.
    ASSERT_EQ(ear.heard.size(), 4u);
    for (u32 k = 0; k < 4; ++k)
        EXPECT_EQ(ear.heard[k].first.values[places[k]], 1) << int(kinds[k]);
    // The most negative change asks for the most there is.
    rifle.ammo_loaded(0);
    purse.count = 5;
    // This number has no positive counterpart in 32 bits, so turning the change into an amount by
    // negation would overflow. It is expected to empty the purse of its 5.
    items().money_change(std::numeric_limits<s32>::min(), 0);
    EXPECT_EQ(purse.count, 0u);
    player->script_triggers.gold_spend.remove(&ear);
}

TEST_F(player_keys, money_sums_saturate)
{
    constexpr u32 stack = 0xFFFFFFFF;
    // Two of these add up to 0x1E0000000, past 32 bits; a plain sum would wrap to 0xE0000000 and
    // report less than is carried.
    counted_item& a = item(eslot::no_slot, 0xF0000000u, stack);
    a.money = true;
    counted_item& b = item(eslot::no_slot, 0xF0000000u, stack);
    b.money = true;
    EXPECT_EQ(items().money(), 0xFFFFFFFFu);
    // The first item has room for 0x0FFFFFFF more and is offered 0x7FFFFFFF; without the limit its
    // count would wrap to 0x6FFFFFFF and the income would cost money.
    items().money_change(std::numeric_limits<s32>::max(), 0);
    EXPECT_EQ(a.count, 0xFFFFFFFFu) << "the income saturates in the item";
}

TEST_F(player_keys, the_priority_search_prefers_the_slot_then_the_priority_then_the_first_taken)
{
    weapon_object& pistol = taken_gun(1, 5);
    weapon_object& rifle = taken_gun(2, 1);
    weapon_object& other = taken_gun(16, 1);
    // A second weapon of the rifle's slot, the last taken: the slot's
    // cache entry.
    other.slot = 2;
    // Three weapons are counted although two of them now share slot 2, which has a single cache
    // entry.
    EXPECT_EQ(items().update_item_cache(), 3u);
    EXPECT_EQ(items().get_item(2, 0), static_cast<inventory_item*>(&other)) << "the cache: the last taken";
    EXPECT_EQ(items().get_item_from_all(2, 0), static_cast<inventory_item*>(&rifle)) << "the first taken";
    (void)items().select_slot(2);
    // The rifle's priority of 1 wins over the pistol's 5 here because the slot in the hands is
    // looked at first. The third argument, set to 1 in the next call, skips that look, and then
    // the 5 wins.
    EXPECT_EQ(items().find_priority_item(nullptr, 1, 0), static_cast<inventory_item*>(&rifle))
        << "another item of the slot in the hands before a higher priority";
    EXPECT_EQ(items().find_priority_item(nullptr, 1, 1), static_cast<inventory_item*>(&pistol))
        << "no cycle: straight to the best search";
}

TEST_F(player_keys, equal_priorities_go_to_the_first_taken_and_civil_keeps_the_claymore_out)
{
    weapon_object& first = taken_gun(2, 3);
    weapon_object& second = taken_gun(16, 3);
    (void)second;
    // Hands empty: the best search alone decides.
    items().state(state_t{});
    EXPECT_EQ(items().find_priority_item(nullptr, 1, 0), static_cast<inventory_item*>(&first));

    // Empties the body and starts afresh, so the two weapons of equal priority have no part in the
    // second half.
    TearDown();
    SetUp();
    weapon_object& pistol = taken_gun(1, 1);
    weapon_object& mine = taken_gun(16, 9);
    // With priority 9 against 1 the claymore would win the best search, so nothing but the civil
    // mask keeps it out.
    mine.slot = eslot::claymore;
    items().state(state_t{});
    // Has to come after the state is emptied, which would drop the entry again. It goes on both
    // the current and the target's stack.
    civil(0x2, true);
    EXPECT_EQ(items().find_priority_item(nullptr, 1, 0), static_cast<inventory_item*>(&pistol))
        << "a civil mode allowing slot 1 alone never picks the claymore";
    EXPECT_EQ(items().find_priority_item(nullptr, 0, 0), static_cast<inventory_item*>(&mine)) << "without the check";
}

TEST_F(player_keys, a_pending_medkit_the_civil_mode_forbids_does_not_make_the_inventory_busy)
{
    item(eslot::medkit, 1);
    items().target_state().medkit = 1;
    EXPECT_TRUE(items().busy(1, 0)) << "a pending medkit";
    EXPECT_FALSE(items().busy(0, 0)) << "pending wishes not asked for";
    // The entry is added to the target's own stack and the current state gets none: a pending wish
    // is judged by the civil mode it is pending with.
    inventory::s_civil entry;
    entry.civil = 0x2;
    (void)items().target_state().civil.push_back(entry);
    EXPECT_FALSE(items().busy(1, 0)) << "the civil mode forbids it";
}

TEST_F(player_keys, the_network_byte_names_a_state_and_a_slot_past_22_is_none)
{
    struct row {
        // The low five bits carry the slot and 0x20 the gas mask, so 0x21 is slot 1 with the mask
        // on. Five bits reach 31, hence the limit: 23 and 31 are both read as 22.
        u8 byte;
        u32 slot;
        s32 item, gasmask;
    } rows[] = {
        {2, 2, 1, phase::none},          {0x21, 1, 0, phase::done}, {7, 7, 0xFFFF, phase::none},
        {23, 22, 0xFFFF, phase::none}, {31, 22, 0xFFFF, phase::none}, {0x20 | 23, 22, 0xFFFF, phase::done},
    };
    // The rows share one inventory, so their order counts: byte 7 after 0x21 also shows that a
    // byte without the mask bit takes the mask off.
    for (const row& r : rows) {
        items().update_net_state(r.byte);
        EXPECT_EQ(items().active_slot(), r.slot) << int(r.byte);
        // A slot that belongs to no hand kind, such as 7, is still the active slot but leaves the
        // item at 0xFFFF.
        EXPECT_EQ(now().item, r.item) << int(r.byte);
        EXPECT_EQ(now().gasmask, r.gasmask) << int(r.byte);
    }
    inventory plain;
    // The slot bits alone are limited; the two highest bits come through unchanged.
    plain.load_network(0xC0 | 31);
    EXPECT_EQ(plain.state_byte(), 0xC0 | 22) << "the plain inventory's byte";
}

} // namespace inventory_player_test

namespace inventory_player_test {

TEST_F(player_keys, the_immediate_switch_holds_a_throwable_until_the_next_switch)
{
    weapon_object& rifle = taken_gun(2);
    counted_item& grenades = item(eslot::grenade, 2);
    // The grenade's slot has no hand kind, so the state cannot name it as its item; the inventory
    // holds the placement apart, and the active item, the active slot and the network byte answer
    // from it.
    ASSERT_TRUE(items().select_slot(eslot::grenade));
    EXPECT_EQ(items().active_item(0, 0, 0), static_cast<inventory_item*>(&grenades));
    EXPECT_EQ(items().active_slot(), u32(eslot::grenade));
    u8 byte = 0;
    items().save_network(byte);
    EXPECT_EQ(byte & inventory::slot_bits, eslot::grenade) << "the network byte names it";
    EXPECT_EQ(now().action, phase::none) << "the hand item is put away meanwhile";
    ASSERT_TRUE(items().select_slot(eslot::primary_1));
    EXPECT_EQ(items().active_weapon(0), &rifle);
    EXPECT_EQ(now().item, inventory_player::primary_1_kind);
}

// The state before the placement held the rifle: a step meanwhile (the
// placed item's report, the timer) would bring it back beside the placed
// throwable. The steps leave the placement alone until a wish moves the
// hands.
TEST_F(player_keys, the_steps_leave_a_direct_placement_alone_until_a_wish_moves_the_hands)
{
    weapon_object& rifle = taken_gun(2);
    counted_item& grenades = item(eslot::grenade, 2);
    ASSERT_TRUE(items().select_slot(eslot::primary_1));
    settle();
    // The weapon states these tests meet are 0 for shown in the hands, 12 for being drawn and 14
    // for put away.
    ASSERT_EQ(rifle.current_state(), 0);
    rifle.deactivate();
    settle();
    // The hands emptied (as a load leaves them), the rifle's state before.
    items().state(state_t{});
    items().target_state() = state_t{};
    ASSERT_TRUE(items().select_slot(eslot::grenade));
    // The steps that could disturb the placement are tried in turn: the placed item's report, the
    // owner's timed step and what the timer still brings in settle().
    inventory_item_object::inventory_step(player.get(), eslot::grenade);
    player->on_fsm_step();
    settle();
    EXPECT_EQ(items().active_item(0, 0, 0), static_cast<inventory_item*>(&grenades)) << "still in the hands";
    EXPECT_EQ(now().item, inventory_player::no_kind);
    EXPECT_EQ(rifle.current_state(), 14) << "the rifle stays put away";

    // A key writes a wish, and that is what ends the placement: the grenade leaves the hands and
    // the rifle is drawn the usual way.
    ASSERT_TRUE(items().action(26, 1)) << "the first primary's key";
    settle();
    EXPECT_EQ(items().active_slot(), u32(eslot::primary_1));
    EXPECT_EQ(items().active_weapon(0), &rifle);
    EXPECT_EQ(rifle.current_state(), 0) << "shown";
}

} // namespace inventory_player_test

namespace inventory_player_test {

// A tool's direct placement of the weapon the state names but the hands do
// not hold: being put away, or hidden (a weapon taken into the slot of one
// put away) shows it; one in the hands is left as it is.
TEST_F(player_keys, the_direct_placement_shows_the_states_weapon_that_is_not_in_the_hands)
{
    struct row {
        const char* what;
        // Brings the weapon out of step with the state, which goes on naming the rifle; the last
        // row leaves it alone to show that a weapon in the hands is not drawn a second time.
        std::function<void(weapon_object&)> leave;
        s32 action;
        u8 weapon_state;
    } rows[] = {
        {"being put away", [](weapon_object& w) { w.deactivate(); }, phase::ending, 12},
        {"hidden", [](weapon_object& w) { w.do_state_switch(14, 0); }, phase::done, 12},
        {"in the hands", [](weapon_object&) {}, phase::done, 0},
    };
    for (const row& r : rows) {
        SetUp();
        weapon_object& rifle = taken_gun(2);
        settle();
        ASSERT_EQ(items().active_weapon(0), &rifle) << r.what;
        ASSERT_EQ(rifle.current_state(), 0) << r.what;
        r.leave(rifle);
        state_t s = now();
        // Written after the weapon was changed, so the state has the row's phase whatever that
        // change did to it.
        s.action = r.action;
        items().state(s);
        ASSERT_TRUE(items().select_slot(eslot::primary_1)) << r.what;
        EXPECT_EQ(now().action, phase::done) << r.what;
        // Read before any settle(), so 12 is the drawing that has just begun; the state already
        // says done while the weapon is still on its way.
        EXPECT_EQ(rifle.current_state(), r.weapon_state) << r.what;
        TearDown();
    }
}

} // namespace inventory_player_test
