// The player inventory state machine around its rules: the target prepared
// against the items held and civil mode, a state applied to the items (and
// refused), the item a state is about, and the slots whose step the item's
// report ends.
#include <gtest/gtest.h>

#include <vector>

#include "game/items/inventory/transition_rules.h"
#include "game/items/inventory_player.h"
#include "game/player/player_new.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/uobject_t.h"
#include "support/hand_item_double.h"
#include "support/level_doubles.h"

namespace {

using state_t = inventory_player::inventory_state;
using phase = inventory_player::phase;
using object_ref = gtl::weak_ptr<uobject>;
using item_object = uobject_t<support::hand_item_double, 1, 25>;
using item_ptr = gtl::intrusive_ptr<item_object>;
using player_object = uobject_t<player_new, 0, 25>;

class hands_fixture : public ::testing::Test {
public:
    void SetUp() override
    {
        g_level = &level;
        level.the_player = player.get();
        player->health = 1;
        player->init_control();
    }
    void TearDown() override
    {
        for (item_ptr& item : held)
            (void)item->set_parent(object_ref(), parent_context{});
        player->deinit_control();
        g_level = nullptr;
    }
    inventory_player& items() { return *static_cast<inventory_player*>(player->player_inventory()); }
    // An item of the slot taken by the player.
    support::hand_item_double& take(u32 slot)
    {
        item_ptr made(new item_object);
        made->params = &record;
        made->health = 1;
        made->slot = slot;
        held.push_back(made);
        (void)made->set_parent(object_ref(player.get()), parent_context{});
        return *made;
    }
    // The current state becomes `s` (the hands hold what it names); the
    // items' counts start again.
    void hold(const state_t& s)
    {
        items().state(s);
        for (item_ptr& item : held)
            item->reset_counts();
    }
    static state_t hands(s32 item, s32 action)
    {
        state_t s;
        s.item = item, s.action = action;
        return s;
    }

    support::player_level level;
    gtl::intrusive_ptr<player_object> player{new player_object};
    weapon::static_params record;
    std::vector<item_ptr> held;
};

} // namespace

TEST_F(hands_fixture, the_item_of_a_state_follows_the_order_of_its_fields)
{
    support::hand_item_double& secondary = take(eslot::secondary);
    support::hand_item_double& grenade = take(eslot::grenade);
    support::hand_item_double& sticky = take(eslot::grenade_sticky);
    support::hand_item_double& knife = take(eslot::macheta);
    support::hand_item_double& map = take(eslot::map);

    state_t s = hands(inventory_player::secondary_kind, phase::done);
    EXPECT_EQ(items().get_item(s, 0, 0), &secondary);
    s.fast_knife = 1;
    EXPECT_EQ(items().get_item(s, 1, 0), &knife);
    EXPECT_EQ(items().get_item(s, 0, 1), &secondary) << "weapons only: the hand item alone";
    s.dynamite = 1;
    items().fast_slot(eslot::grenade_sticky);
    EXPECT_EQ(items().get_item(s, 0, 0), &sticky);
    // A fast slot that is no grenade's falls back to the first of 3, 9, 13.
    items().fast_slot(eslot::secondary);
    EXPECT_EQ(items().get_item(s, 0, 0), &grenade);
    items().fast_slot(eslot::no_slot);
    EXPECT_EQ(items().get_item(s, 0, 0), &grenade);

    // Devices and the map: none when only the hands are asked.
    state_t d = hands(inventory_player::map_kind, phase::done);
    EXPECT_EQ(items().get_item(d, 0, 0), &map);
    EXPECT_EQ(items().get_item(d, 1, 0), nullptr);
    d.gasmask = phase::starting;
    EXPECT_EQ(items().get_item(d, 1, 0), nullptr);
    EXPECT_EQ(items().get_item(d, 0, 0), nullptr) << "no gas mask held";
    EXPECT_EQ(items().get_item(hands(inventory_player::primary_1_kind, phase::done), 0, 0), nullptr);
    EXPECT_EQ(items().get_item(hands(inventory_player::secondary_kind, phase::none), 0, 0), nullptr);
}

TEST_F(hands_fixture, only_a_transient_slot_is_ended_by_the_items_report)
{
    state_t medkit;
    medkit.medkit = 1;
    state_t mask;
    mask.gasmask = phase::starting;
    const state_t weapon = hands(inventory_player::primary_1_kind, phase::starting);
    EXPECT_FALSE(items().check_double_callback(&medkit, nullptr));
    EXPECT_TRUE(items().check_double_callback(&mask, nullptr));
    EXPECT_TRUE(items().check_double_callback(&weapon, nullptr));
}

TEST_F(hands_fixture, the_preparation_drops_wishes_that_cannot_be_met)
{
    hold(hands(inventory_player::secondary_kind, phase::done));
    // A medkit that cannot be used: gone from the real target too.
    items().target_state().medkit = 1;
    state_t copy = items().target_state();
    items().process_target_state(&copy, 0, 0, 1);
    EXPECT_EQ(copy.medkit, 0);
    EXPECT_EQ(items().target_state().medkit, 0);

    // Grenades held, but civil mode allows none of their slots.
    (void)take(eslot::grenade);
    state_t civil = hands(inventory_player::secondary_kind, phase::done);
    civil.dynamite = 1;
    (void)civil.civil.push_back({});
    civil.civil.back().civil = inventory_player::civil_bit::secondary;
    state_t limited = civil;
    items().process_target_state(&limited, 0, 0, 1);
    EXPECT_EQ(limited.dynamite, 0);
    state_t unlimited = civil;
    items().process_target_state(&unlimited, 0, 0, 0);
    EXPECT_EQ(unlimited.dynamite, 1) << "without civil limits the grenade stays wished";
    // The night vision wished without a device.
    state_t vision = hands(inventory_player::secondary_kind, phase::done);
    vision.nightvision = phase::done;
    items().process_target_state(&vision, 0, 0, 0);
    EXPECT_EQ(vision.nightvision, phase::none);
}

TEST_F(hands_fixture, a_wished_weapon_slot_without_an_item_takes_the_last_compatible)
{
    (void)take(eslot::secondary);
    (void)take(eslot::primary_1);
    hold(hands(inventory_player::secondary_kind, phase::done));
    state_t t = hands(inventory_player::primary_2_kind, phase::done);
    items().process_target_state(&t, 0, 0, 1);
    EXPECT_EQ(t.item, inventory_player::primary_1_kind);
    EXPECT_EQ(t.action, phase::done);

    // The map wished but not held: the current weapon stays wished.
    state_t m = hands(inventory_player::map_kind, phase::done);
    hold(hands(inventory_player::primary_1_kind, phase::done));
    items().process_target_state(&m, 0, 0, 1);
    EXPECT_EQ(m.item, inventory_player::primary_1_kind) << "no weapon is compatible with the map's slot";
}

TEST_F(hands_fixture, with_nothing_compatible_the_current_weapon_or_empty_hands_stay)
{
    hold(hands(inventory_player::secondary_kind, phase::done));
    state_t t = hands(inventory_player::map_kind, phase::done);
    items().process_target_state(&t, 0, 0, 1);
    EXPECT_EQ(t.item, inventory_player::secondary_kind);
    EXPECT_EQ(t.action, phase::done);

    hold(hands(inventory_player::map_kind, phase::done));
    state_t u = hands(inventory_player::primary_2_kind, phase::done);
    items().process_target_state(&u, 0, 0, 1);
    EXPECT_EQ(u.item, inventory_player::no_kind);
    EXPECT_EQ(u.action, phase::none);
}

// The map key again while the map is in the hands: the target that only
// ends the map becomes the first primary's when one is carried (the demo's
// rifle comes back: tools/demo_devices), else empty hands; a target only
// ending gave the rules no wish, and the map stayed in the hands. The
// player's own wish changes with it.
state_t map_put_away(inventory_player& items, state_t (*hands)(s32, s32))
{
    items.state(hands(inventory_player::map_kind, phase::done));
    items.target_state() = hands(inventory_player::map_kind, phase::ending);
    state_t t = items.target_state();
    items.process_target_state(&t, 0, 0, 1);
    return t;
}

TEST_F(hands_fixture, the_map_put_away_without_a_primary_empties_the_hands)
{
    const state_t t = map_put_away(items(), &hands_fixture::hands);
    EXPECT_EQ(t.item, inventory_player::no_kind);
    EXPECT_EQ(t.action, phase::none);
    EXPECT_EQ(items().target_state().item, inventory_player::no_kind);
}

// Once the rifle is out, the wish that put the map away must not read as
// the map again: the hands drew the map and the rifle in turn, for good.
TEST_F(hands_fixture, the_map_put_away_with_a_primary_wishes_the_primary_for_good)
{
    // Single play fills the weapon slots in order: the pistol first.
    (void)take(eslot::secondary);
    (void)take(eslot::primary_1);
    (void)take(eslot::map);
    const state_t t = map_put_away(items(), &hands_fixture::hands);
    EXPECT_EQ(t.item, inventory_player::primary_1_kind);
    EXPECT_EQ(t.action, phase::done);

    hold(hands(inventory_player::primary_1_kind, phase::done));
    state_t after = items().target_state();
    items().process_target_state(&after, 0, 0, 1);
    EXPECT_EQ(after.item, inventory_player::primary_1_kind);
    EXPECT_EQ(after.action, phase::done);
}

TEST_F(hands_fixture, switching_tells_the_items_and_records_the_state)
{
    // Single play fills the weapon slots in order: the pistol first.
    support::hand_item_double& pistol = take(eslot::secondary);
    support::hand_item_double& rifle = take(eslot::primary_1);
    hold(hands(inventory_player::primary_1_kind, phase::done));

    // The rifle waits for its callback: nothing without force.
    rifle.cb_waiting = true;
    state_t away = hands(inventory_player::primary_1_kind, phase::ending);
    EXPECT_EQ(items().switch_state(away, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(items().state().action, phase::done);
    EXPECT_EQ(rifle.deactivations, 0);

    // A weapon that refuses to be put away keeps the state.
    rifle.cb_waiting = false;
    rifle.deactivatable = false;
    EXPECT_EQ(items().switch_state(away, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(items().state().action, phase::done);

    rifle.deactivatable = true;
    EXPECT_EQ(items().switch_state(away, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(items().state().action, phase::ending);
    EXPECT_EQ(rifle.deactivations, 1);

    state_t show = hands(inventory_player::secondary_kind, phase::starting);
    EXPECT_EQ(items().switch_state(show, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(pistol.activations, 1);
    EXPECT_EQ(items().state().item, inventory_player::secondary_kind);
    // The same state again: nothing to do.
    EXPECT_EQ(items().switch_state(show, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(pistol.activations, 1);
}

TEST_F(hands_fixture, a_state_whose_item_is_not_held_is_pushed_without_a_call)
{
    hold(hands(inventory_player::secondary_kind, phase::done));
    state_t show = hands(inventory_player::primary_2_kind, phase::starting);
    EXPECT_EQ(items().switch_state(show, 0, 1, 0, 0, 0), 1);
    EXPECT_EQ(items().state().item, inventory_player::primary_2_kind);

    // A one-shot's item asked for with the item gone.
    state_t throw_state = show;
    throw_state.dynamite = 1;
    EXPECT_EQ(items().update_item_state(throw_state, 0, 0, 0), 1);
}

TEST_F(hands_fixture, a_throw_starts_its_item_at_once)
{
    support::hand_item_double& grenade = take(eslot::grenade);
    hold(hands(inventory_player::secondary_kind, phase::none));
    state_t s = items().state();
    s.dynamite = 1;
    EXPECT_EQ(items().update_item_state(s, 0, 0, 0), 1);
    EXPECT_EQ(grenade.activations, 1);
}

TEST_F(hands_fixture, the_rules_facts_read_the_items_held)
{
    hold(hands(inventory_player::secondary_kind, phase::done));
    const state_t target = items().target_state();
    const transition_facts facts = rule_facts(items(), target, eslot::gasmask, 1);
    EXPECT_EQ(facts.drop_slot, eslot::gasmask);
    EXPECT_EQ(facts.silent, 1);
    EXPECT_FALSE(facts.left_hand_busy);
    EXPECT_FALSE(facts.gasmask_usable) << "no gas mask held";
    EXPECT_FALSE(facts.nightvision_worn);
}
