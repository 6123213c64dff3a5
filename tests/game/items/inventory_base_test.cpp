// The base inventory (a body that is not the player) without an engine:
// what it lets be used by what is carried, the slot in the hands, the
// network byte it sends and receives, the keepsakes it remembers, and the
// price an item asks of the game.

#include <gtest/gtest.h>

#include <vector>

#include "game/items/inventory.h"
#include "game/items/inventory_player.h"
#include "game/player/player_new.h"
#include "game/weapons/weapon.h"
#include "objects/base/parent_context.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "vEdiroz/game/igame.h"

#include "player_inventory_fixture.h"

namespace inventory_player_test {

// Each use query of the base answers by the slot's items alone: a useful
// item of the slot (passing its own use test for the bundle and the
// charger), or a count of units, which the base never holds; the remote
// charge also by a charge placed and remembered.
TEST_F(player_inventory, the_base_lets_an_item_be_used_by_what_the_body_carries)
{
    enum class query { gasmask, gasmask_with_filters, nightvision, knife, heap, charger, dynamite, knife_drop,
                       claymore, c4, filter };
    struct row {
        const char* what;
        std::vector<u32> held;
        query asked;
        bool expected;
    } rows[] = {
        {"a gas mask, no filter asked", {4}, query::gasmask, true},
        {"a gas mask without filter time", {4}, query::gasmask_with_filters, false},
        {"no gas mask", {5}, query::gasmask, false},
        {"night vision", {5}, query::nightvision, true},
        {"no night vision", {4}, query::nightvision, false},
        {"a melee knife", {11}, query::knife, true},
        {"a loot bundle with units", {15}, query::heap, true},
        {"a charger with units", {12}, query::charger, true},
        {"no charger", {15}, query::charger, false},
        {"dynamite: the base counts no units", {3}, query::dynamite, false},
        {"throwing knives: no units", {0}, query::knife_drop, false},
        {"mines: no units", {14}, query::claymore, false},
        {"charges: no units", {18}, query::c4, false},
        {"filters with no gas mask on", {4, 8}, query::filter, false},
    };
    for (const row& r : rows) {
        const std::vector<weapon_object*> held = carry(r.held);
        const inventory base(player.get());
        bool answer = false;
        switch (r.asked) {
        case query::gasmask: answer = base.can_use_gasmask(0, 0); break;
        case query::gasmask_with_filters: answer = base.can_use_gasmask(1, 0); break;
        case query::nightvision: answer = base.can_use_nightvision(0); break;
        case query::knife: answer = base.can_use_knife(0); break;
        case query::heap: answer = base.can_use_heap(); break;
        case query::charger: answer = base.can_use_charger(0); break;
        case query::dynamite: answer = base.can_use_dynamite(0); break;
        case query::knife_drop: answer = base.can_drop_knife(0); break;
        case query::claymore: answer = base.can_use_claymore(0); break;
        case query::c4: answer = base.can_use_c4(0); break;
        case query::filter: answer = base.can_use_filter(0); break;
        }
        EXPECT_EQ(answer, r.expected) << r.what;
        let_go(held);
    }
}

// A placed remote charge that the inventory remembers may be set off
// with no charge carried.
TEST_F(player_inventory, a_remembered_charge_may_be_set_off_with_none_carried)
{
    inventory base(player.get());
    EXPECT_FALSE(base.can_use_c4(0));
    weapon_object& charge = gun(eslot::c4);
    charge.keeps = 1;
    base.drop(&charge, false);
    EXPECT_TRUE(base.can_use_c4(0));
    base.destroy_keepsakes(eslot::c4);
    EXPECT_FALSE(base.can_use_c4(0)) << "forgotten";
}

// The slot in the hands is the state byte's: 255 with nothing there, the
// held item's slot when its slot is the state's; a taken weapon goes to
// slot 2 in the base's answer to what it replaces.
TEST_F(player_inventory, the_bases_hands_follow_its_state_byte)
{
    inventory base(player.get());
    EXPECT_TRUE(base.no_active_item());
    EXPECT_EQ(base.active_slot(), u32(eslot::none));
    weapon_object& rifle = gun(eslot::primary_2);
    take(rifle);
    rifle.slot = eslot::primary_2;
    (void)base.switch_state(eslot::primary_2, 0);
    EXPECT_FALSE(base.no_active_item());
    EXPECT_EQ(base.active_slot(), u32(eslot::primary_2));
    (void)base.switch_state(eslot::primary_1, 0);
    EXPECT_EQ(base.active_slot(), u32(eslot::none)) << "no item of the state's slot";
    EXPECT_EQ(base.replace_slot(1), u32(eslot::primary_1));
    (void)rifle.set_parent(object_ref(), parent_context{});
}

// The network byte: sent as the state byte; a received one becomes it,
// with a slot above 22 read as 22 and a gas mask bit without a gas mask
// logged.
TEST_F(player_inventory, the_bases_network_byte_is_its_state_byte)
{
    struct row {
        const char* what;
        u8 received;
        u8 kept;
        int logged;
    } rows[] = {
        {"a slot", 2, 2, 0},
        {"a slot above 22", 30, 22, 0},
        {"night vision on", 0x40 | 16, 0x40 | 16, 0},
        {"the gas mask on without a gas mask", 0x20 | 22, 0x20 | 22, 1},
    };
    for (const row& r : rows) {
        inventory base(player.get());
        support::log_capture log;
        base.load_network(r.received);
        EXPECT_EQ(base.state_byte(), r.kept) << r.what;
        EXPECT_EQ(log.count("network: can't activate gasmask!"), r.logged) << r.what;
        u8 sent = 0;
        base.save_network(sent);
        EXPECT_EQ(sent, r.kept) << r.what;
    }
}

// A received slot change between two weapon slots puts the old slot's
// weapon away and draws the new one's; a change to or from the gas mask's
// slot, or none, only moves the slot bits.
TEST_F(player_inventory, a_received_slot_change_switches_the_weapons_unless_the_gas_mask_slot_is_in_it)
{
    weapon_object& pistol = gun(eslot::secondary);
    weapon_object& rifle = gun(eslot::primary_1);
    for (weapon_object* each : {&pistol, &rifle}) {
        take(*each);
        each->slot = each == &pistol ? eslot::secondary : eslot::primary_1;
    }
    settle();
    struct row {
        const char* what;
        u8 from, to;
        bool switched;
    } rows[] = {
        {"the rifle to the gas mask", eslot::primary_1, eslot::gasmask, false},
        {"the gas mask to the pistol", eslot::gasmask, eslot::secondary, false},
        {"the same slot", eslot::primary_1, eslot::primary_1, false},
        {"the pistol to the rifle", eslot::secondary, eslot::primary_1, true},
    };
    for (const row& r : rows) {
        inventory base(player.get());
        (void)base.switch_state(r.from, 0);
        const u32 before = rifle.current_state();
        base.load_network(r.to);
        EXPECT_EQ(base.state_slot(), u32(r.to)) << r.what;
        if (r.switched)
            EXPECT_EQ(rifle.current_state(), 12u) << r.what << ": drawn";
        else
            EXPECT_EQ(rifle.current_state(), before) << r.what;
    }
}

} // namespace inventory_player_test

namespace inventory_player_test {

// An item kind without a price of its own asks the game for the cost of
// its interface type, as a weapon's (not as ammunition); no game, no price.
TEST_F(player_inventory, an_items_price_is_the_games_cost_of_its_interface_type)
{
    class pricing_game final : public support::plain_game {
    public:
        s32 get_item_cost(u32 key, u8, int coefficients, bool ammo) override
        {
            asked_key = key;
            asked_coefficients = coefficients;
            asked_ammo = ammo;
            return 480;
        }
        u32 asked_key = 0;
        int asked_coefficients = 0;
        bool asked_ammo = true;
    } game;
    const weapon_object& rifle = gun(eslot::primary_1);
    igame* kept = g_game;
    publish_game(nullptr);
    EXPECT_EQ(rifle.get_price(), 0) << "no game, no price";
    publish_game(&game);
    EXPECT_EQ(rifle.get_price(), 480);
    publish_game(kept);
    EXPECT_EQ(game.asked_key, rifle.ui_type());
    EXPECT_EQ(game.asked_coefficients, 1);
    EXPECT_FALSE(game.asked_ammo);
}

} // namespace inventory_player_test

namespace inventory_player_test {

// Keepsakes: a fourth charge dropped where the kind keeps three sends the
// first away and takes the place of the last; forgetting the slot's first
// (18) leaves it be, forgetting every slot (255) sends the rest away; a
// kind that keeps none is never remembered.
TEST_F(player_inventory, a_fourth_keepsake_of_three_sends_the_first_away)
{
    inventory base(player.get());
    std::vector<weapon_object*> charges;
    for (int i = 0; i < 4; ++i) {
        weapon_object& charge = gun(eslot::c4);
        charge.keeps = 3;
        charges.push_back(&charge);
        base.drop(&charge, false);
    }
    weapon_object& plain = gun(eslot::c4);
    base.drop(&plain, false);
    EXPECT_EQ(base.keepsake_count(), 3u) << "the plain item is not remembered";
    EXPECT_EQ(charges[0]->told_max, 1) << "the first sent away";
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(charges[i]->told_max, 0) << i;
    EXPECT_EQ(base.find_keepsakes(eslot::c4), charges[2]) << "the last took the first's place";
    base.destroy_keepsakes(eslot::c4);
    EXPECT_EQ(base.keepsake_count(), 2u);
    EXPECT_EQ(charges[2]->told_max, 0) << "forgotten, not sent away";
    base.destroy_keepsakes(eslot::none);
    EXPECT_EQ(base.keepsake_count(), 0u);
    EXPECT_EQ(charges[1]->told_max, 1);
    EXPECT_EQ(charges[3]->told_max, 1);
    EXPECT_EQ(charges[2]->told_max, 0);
}

} // namespace inventory_player_test
