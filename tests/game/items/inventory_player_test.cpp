// The player's inventory without an engine: the slots its weapons take in
// single play and in a network game, a taken weapon replacing the one of
// its slot, ammunition pouring into the box of its kind, the counts and
// lookups, the weapon keys, the network byte and the inventory kept over a
// change of control.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/math/matrix4.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "game/npc/human/net_human.h"
#include "game/records/level_table_recs.h"
#include "game/player/player_new.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "objects/base/human.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "support/npc/zombie_links.h"
#include "vEdiroz/engine/cengine.h"
#include "formats/content_writers.h"
#include "game_data/save_writer.h"
#include "game_data/weapon_data_writer.h"

#include "player_inventory_fixture.h"

namespace inventory_player_test {

TEST_F(player_inventory, weapons_fill_the_weapon_slots_in_order_in_single_play_and_keep_theirs_in_a_network_game)
{
    struct row {
        const char* what;
        s32 network_mode;
        std::vector<u32> offered, held;
    } rows[] = {
        {"single play: the first weapon goes to slot 1", 0, {2}, {1}},
        {"single play: a second primary takes slot 2", 0, {2, 2}, {1, 2}},
        {"single play: slot 16 offered, 1 and 2 first", 0, {16, 16, 16}, {1, 2, 16}},
        {"single play: a full slot 2 moves on to 16", 0, {1, 2, 2}, {1, 2, 16}},
        {"single play: all three full, no room", 0, {1, 2, 16, 2}, {1, 2, 16, 2}},
        {"network game: the offered slot", 1, {16, 2}, {16, 2}},
        {"network game: a full slot refuses", 1, {2, 2}, {2, 2}},
    };
    for (const row& r : rows) {
        SetUp();
        engine.network_mode = r.network_mode;
        for (u32 i = 0; i < r.offered.size(); ++i) {
            weapon_object& offered = gun(r.offered[i], float(i));
            const bool room = items().how_much(&offered, 1, 0, 0, nullptr).amount != 0;
            if (room)
                take(offered);
            EXPECT_EQ(offered.slot, r.held[i]) << r.what << ", weapon " << i;
            EXPECT_EQ(room, offered.parent.get() == player.get()) << r.what << ", weapon " << i;
        }
        TearDown();
        guns.clear();
    }
}

TEST_F(player_inventory, a_taken_weapon_goes_into_the_hands_and_the_keys_switch_between_the_weapon_slots)
{
    weapon_object& pistol = gun(1);
    take(pistol);
    EXPECT_TRUE(items().fsm_call_pending()) << "the take asks the owner's timer for a step";
    EXPECT_EQ(items().active_weapon(0), nullptr) << "not before it comes, 324 ms later";
    settle(2);
    EXPECT_EQ(items().active_weapon(0), &pistol) << "taken while the level runs";
    EXPECT_EQ(items().active_slot(), 1u);
    EXPECT_EQ(pistol.current_state(), 12) << "being shown";
    weapon_object& rifle = gun(2);
    take(rifle);
    EXPECT_EQ(items().active_weapon(0), &pistol) << "the pistol's show motion ends first";
    settle(1);
    EXPECT_EQ(pistol.current_state(), 13) << "then the pistol is put away";
    settle();
    EXPECT_EQ(items().active_weapon(0), &rifle) << "its end reported, the rifle is shown";
    EXPECT_EQ(items().state().action, inventory_player::phase::done);

    struct row {
        const char* what;
        u32 code, flags;
        bool taken;
        const weapon_object* active;
    } rows[] = {
        {"wpn_2 press: slot 1", 25, 1, true, &pistol},
        {"wpn_2 release: nothing", 25, 2, false, &pistol},
        {"wpn_3 press: slot 2", 26, 1, true, &rifle},
        {"special: slot 16 is empty", 64, 1, false, &rifle},
        {"inventory: the next weapon slot that holds one", 46, 1, true, &pistol},
        {"inventory again", 46, 1, true, &rifle},
        {"fire is the weapon's own: the inventory does not take it", 29, 1, false, &rifle},
    };
    for (const row& r : rows) {
        EXPECT_EQ(items().action(r.code, r.flags), r.taken) << r.what;
        settle();
        EXPECT_EQ(items().active_weapon(0), r.active) << r.what;
    }
    EXPECT_TRUE(rifle.heard.empty());
    EXPECT_EQ(items().active_item(1, 0, 0), static_cast<inventory_item*>(&rifle));
    EXPECT_EQ(player->active_weapon(0), &rifle) << "the human asks its inventory";
}

TEST_F(player_inventory, a_weapon_taken_with_its_slots_full_replaces_the_one_in_the_hands_where_the_new_one_lay)
{
    weapon_object &a = gun(1), &b = gun(2), &c = gun(16);
    for (weapon_object* w : {&a, &b, &c})
        take(*w);
    settle();
    ASSERT_EQ(items().active_slot(), 16u);
    ASSERT_TRUE(items().action(26, 1));
    settle();
    EXPECT_EQ(items().replace_slot(1), 2u) << "the weapon in the hands";

    weapon_object& found = gun(2, 7.5f);
    EXPECT_EQ(items().how_much(&found, 1, 0, 0, nullptr).amount, 0u) << "no free weapon slot";
    found.slot = items().replace_slot(1);
    items().taken_weapon_data(object_ref(), str_shared(), found.xform);
    items().take_task(&found);
    settle(2);
    EXPECT_EQ(b.current_state(), 13) << "the replaced one is put away first";
    settle();
    EXPECT_EQ(found.parent.get(), player.get());
    EXPECT_EQ(found.slot, 2u);
    EXPECT_EQ(items().active_weapon(0), &found) << "the new weapon is shown in the slot in the hands";
    EXPECT_EQ(b.parent.get(), nullptr) << "the replaced weapon lies on the ground";
    EXPECT_FLOAT_EQ(b.xform.c.x, 7.5f) << "where the new one lay";
    EXPECT_EQ(b.slot, b.static_slot()) << "its own slot again";
    EXPECT_EQ(items().get_item(1, 1), static_cast<inventory_item*>(&a));
    EXPECT_EQ(items().get_item(16, 1), static_cast<inventory_item*>(&c));
}

TEST_F(player_inventory, ammunition_pours_into_the_carried_box_of_its_kind_and_is_counted)
{
    box_ptr carried = box(10), found = box(20), other = box(5, 2);
    take(*carried);
    take(*other);
    EXPECT_EQ(items().ammo_count(1, 0, nullptr), 10u);
    take(*found);
    EXPECT_EQ(carried->box_curr(), 30) << "the found box poured into the carried one";
    EXPECT_EQ(found->box_curr(), 0);
    EXPECT_EQ(items().ammo_count(1, 0, nullptr), 30u);
    EXPECT_EQ(items().ammo_count(2, 0, nullptr), 5u) << "another kind stays apart";
    EXPECT_EQ(items().units_count(1, 1), 30u);
    EXPECT_EQ(items().get_item_sdata_key(2, 1), static_cast<inventory_item*>(other.get()));
    EXPECT_EQ(items().get_item_sdata_key(3, 0), nullptr);
    EXPECT_NE(items().how_much(found.get(), 1, 0, 0, nullptr).amount, 0u) << "ammunition always has room";

    other->box_curr(0);
    EXPECT_EQ(items().get_item_sdata_key(2, 0), static_cast<inventory_item*>(other.get()));
    EXPECT_EQ(items().get_item_sdata_key(2, 1), nullptr) << "an empty box is of no use";
    for (const box_ptr& b : {carried, found, other})
        (void)b->set_parent(object_ref(), parent_context{});
}

TEST_F(player_inventory, the_network_byte_is_the_slot_in_the_hands_and_keeps_the_two_top_bits)
{
    u8 state = 0xC0;
    items().save_network(state);
    EXPECT_EQ(state, 0xC0 | 22) << "nothing in the hands";
    take(gun(16));
    settle();
    state = 0x40;
    items().save_network(state);
    EXPECT_EQ(state, 0x40 | 1) << "single play put it into slot 1";
    EXPECT_EQ(player->inventory_net_state(), 1);
    items().load_network(0x02);
    EXPECT_EQ(items().active_slot(), 1u) << "a received byte does not move the player's own hands";
}

TEST_F(player_inventory, the_inventory_keeps_the_hands_over_a_change_of_control)
{
    weapon_object& rifle = gun(2);
    take(rifle);
    settle();
    ASSERT_EQ(items().active_weapon(0), &rifle);
    player->deinit_control();
    EXPECT_EQ(player->player_inventory(), nullptr);
    EXPECT_EQ(player->active_weapon(0), nullptr);
    player->init_control();
    ASSERT_NE(player->player_inventory(), nullptr);
    EXPECT_EQ(items().active_weapon(0), &rifle) << "the same slot in the hands";
    items().fast_slot(eslot::knife);
    player->deinit_control();
    player->init_control();
    EXPECT_EQ(items().fast_slot(), u32(eslot::knife)) << "the plain inventory keeps the fast slot meanwhile";
    EXPECT_EQ(player->dcast_inventory_owner()->holder(), player.get());
}

// A held item that goes to be destroyed leaves through the drop: once it is
// gone nothing the inventory answers reaches it (the sanitizers see a read
// of the freed item), in the hands or carried.
TEST_F(player_inventory, a_held_item_destroyed_leaves_nothing_the_inventory_reads)
{
    for (const bool in_hands : {true, false}) {
        SCOPED_TRACE(in_hands ? "the one in the hands" : "a carried one");
        std::vector<weapon_object*> held = carry({eslot::secondary, eslot::primary_1});
        settle();
        const bool first_shown = items().active_weapon(0) == held[0];
        ASSERT_TRUE(first_shown || items().active_weapon(0) == held[1]);
        weapon_object* doomed = held[first_shown == in_hands ? 0 : 1];
        weapon_object* kept = held[first_shown == in_hands ? 1 : 0];
        const u32 slot = doomed == held[0] ? eslot::secondary : eslot::primary_1;
        ASSERT_EQ(doomed->parent.get(), player.get());
        const object_ref watch(doomed);
        (void)doomed->set_parent(object_ref(), parent_context{parent_context::kind_destroy});
        guns.erase(std::find_if(guns.begin(), guns.end(), [&](const weapon_ptr& g) { return g.get() == doomed; }));
        ASSERT_EQ(watch.get(), nullptr) << "the item is gone";
        EXPECT_EQ(items().get_item(slot, 0), nullptr);
        const weapon* shown = items().active_weapon(0);
        if (!in_hands)
            EXPECT_EQ(shown, kept) << "the firearm in the hands stays";
        else
            EXPECT_TRUE(shown == nullptr || shown == kept) << "the hands hold nothing gone";
        settle();
        items().update_item_cache();
        EXPECT_EQ(items().get_item(slot, 0), nullptr);
        EXPECT_EQ(items().get_item(slot == eslot::secondary ? eslot::primary_1 : eslot::secondary, 0),
                  static_cast<inventory_item*>(kept));
        let_go({kept});
        settle();
    }
}

TEST_F(player_inventory, a_weapon_taken_while_the_level_loads_stays_out_of_the_hands)
{
    level.frames = 2;
    weapon_object& rifle = gun(2);
    take(rifle);
    EXPECT_EQ(rifle.slot, 1u);
    EXPECT_EQ(items().active_weapon(0), nullptr);
    EXPECT_TRUE(items().action(25, 1));
    settle();
    EXPECT_EQ(items().active_weapon(0), &rifle);
    EXPECT_FALSE(items().busy(1, 1)) << "a weapon without a view model is never busy";
}

TEST_F(player_inventory, a_loose_item_that_may_be_taken_is_offered_to_a_player_and_a_held_one_is_not)
{
    weapon_object& rifle = gun(2);
    int reason = 7;
    EXPECT_FALSE(rifle.can_be_taken(player.get(), 1, reason, 0, 0)) << "without the take permission";
    rifle.flags0 = inventory_item_object::take_flag;
    EXPECT_TRUE(rifle.can_be_taken(player.get(), 1, reason, 0, 0));
    EXPECT_EQ(reason, 0);
    EXPECT_FALSE(rifle.can_be_taken(nullptr, 1, reason, 0, 0)) << "no player";
    take(rifle);
    EXPECT_FALSE(rifle.can_be_taken(player.get(), 1, reason, 0, 0)) << "held already";
}

// The holder's item-taken step: every take settles the item (its forced
// take); only the level's player in a running level clamps the item's load
// and announces the take. A drop tells the item; a destroy does not.
class taking_weapon : public test_weapon {
public:
    void force_item_take(human* taker, bool silent) override
    {
        forced.push_back(taker);
        silent_takes += silent;
    }
    u32 clamp_ammo_loaded() override { return ++clamps; }
    void on_item_take(int flag) override { announced.push_back(flag); }
    void on_item_drop() override { ++drops; }
    std::vector<human*> forced;
    u32 silent_takes = 0, clamps = 0, drops = 0;
    std::vector<int> announced;
};

TEST_F(player_inventory, a_taken_item_is_settled_and_the_level_players_take_is_clamped_and_announced)
{
    using taking_object = uobject_t<taking_weapon, 1, 25>;
    struct row {
        const char* what;
        s32 frames;
        bool level_player;
        u32 clamps;
        std::vector<int> announced;
    } rows[] = {
        {"the level's player in a running level", 10, true, 1, {0}},
        {"a level still loading: settled only", 2, true, 0, {}},
        {"another body than the level's player: settled only", 10, false, 0, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        level.frames = r.frames;
        level.the_player = r.level_player ? player.get() : nullptr;
        gtl::intrusive_ptr<taking_object> rifle(new taking_object);
        rifle->params = &record;
        rifle->health = 1;
        rifle->slot = 2;
        take(*rifle);
        ASSERT_EQ(rifle->forced.size(), 1u);
        EXPECT_EQ(rifle->forced[0], static_cast<human*>(player.get()));
        EXPECT_EQ(rifle->silent_takes, 0u);
        EXPECT_EQ(rifle->clamps, r.clamps);
        EXPECT_EQ(rifle->announced, r.announced);
        EXPECT_EQ(rifle->drops, 0u);
        (void)rifle->set_parent(object_ref(), parent_context{});
        EXPECT_EQ(rifle->drops, 1u) << "the drop tells the item";
        EXPECT_EQ(rifle->forced.size(), 1u) << "and takes nothing again";
    }
    level.the_player = player.get();
}

// The dying player lets go of the items drawn on its body of the highest
// drop priority, two at most (slots 2 and 16 rank above slot 1); an item
// not drawn stays. The inventory hears of a death once.
TEST_F(player_inventory, a_dying_player_drops_the_drawn_items_of_the_highest_priority_once)
{
    struct row {
        const char* what;
        std::vector<std::pair<u32, bool>> held; // slot, drawn
        std::vector<u32> dropped;
    };
    const row rows[] = {
        {"all three drawn", {{1, true}, {2, true}, {16, true}}, {2, 16}},
        {"the first primary hidden", {{1, true}, {2, false}, {16, true}}, {16}},
        {"the pistol alone", {{1, true}}, {1}},
        {"nothing drawn", {{1, false}, {2, false}}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<weapon_object*> held;
        for (const auto& [slot, drawn] : r.held) {
            weapon_object& made = gun(slot);
            made.drawn = drawn;
            take(made);
            held.push_back(&made);
        }
        player->inventory_dead = false;
        player->die_inventory();
        player->die_inventory();
        std::vector<u32> dropped;
        for (size_t i = 0; i < held.size(); ++i) {
            weapon_object* each = held[i];
            const bool let_go = each->parent.get() != player.get();
            if (let_go)
                dropped.push_back(r.held[i].first);
            EXPECT_EQ(each->die_drops, let_go ? 1 : 0) << "told once, and only what is dropped";
            (void)each->set_parent(object_ref(), parent_context{});
        }
        EXPECT_EQ(dropped, r.dropped);
    }
}

// The placement keeps the entity id of the weapon in the hands; after a
// saved game's load the first update of a running level puts it back into
// them: slot 1 and 16 into their slots, anything else (no item, an item not
// held) gives the first primary weapon's slot 2.
TEST_F(player_inventory, the_saved_weapon_in_the_hands_comes_back_into_them_after_a_load)
{
    entities_core registry;
    g_entities = &registry;
    weapon_object& pistol = gun(1);
    weapon_object& rifle = gun(2);
    weapon_object& shotgun = gun(16);
    weapon_object& loose = gun(1);
    u16 next_id = 701;
    for (weapon_object* each : {&pistol, &rifle, &shotgun, &loose})
        ASSERT_TRUE(registry.e_register(object_ref(each), next_id++));
    take(pistol);
    take(rifle);
    take(shotgun);
    ASSERT_TRUE(items().select_slot(16));
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { player->dcast_inventory_owner()->save_dynamic(out); });
    u_archive_ptr reread = create_u_archive_stream(support::owning_reader(saved.data(), saved.size()));
    EXPECT_EQ(reread->r_u16(0, "active_item"), 703) << "the shotgun in the hands";

    const struct {
        u16 saved;
        u32 hands;
    } rows[] = {{703, 16}, {701, 1}, {702, 2}, {704, 2}, {0xFFFF, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.saved);
        ASSERT_TRUE(items().select_slot(r.hands == 1 ? 16 : 1));
        const vfx::bytes placed = vfx::archive_bytes(0, [&](u_archive& out) { out.w_u16(0, "active_item", "u16", r.saved); });
        player->deinit_control();
        player->dcast_inventory_owner()->load_dynamic(
            *create_u_archive_stream(support::owning_reader(placed.data(), placed.size())));
        player->init_control();
        player->dcast_inventory_owner()->loaded_active();
        level.frames = 2;
        items().update();
        EXPECT_TRUE(items().after_load_pending()) << "not while the level loads";
        level.frames = 10;
        items().update();
        EXPECT_FALSE(items().after_load_pending());
        settle();
        EXPECT_EQ(items().active_slot(), r.hands);
    }
    // A body that takes control only after the load still gets its hands.
    ASSERT_TRUE(items().select_slot(1));
    const vfx::bytes placed = vfx::archive_bytes(0, [&](u_archive& out) { out.w_u16(0, "active_item", "u16", 703); });
    player->deinit_control();
    player->dcast_inventory_owner()->load_dynamic(
        *create_u_archive_stream(support::owning_reader(placed.data(), placed.size())));
    player->dcast_inventory_owner()->loaded_active();
    player->init_control();
    items().update();
    settle();
    EXPECT_EQ(items().active_slot(), 16u) << "control taken after the load";
    for (weapon_ptr& each : guns)
        (void)each->set_parent(object_ref(), parent_context{});
    registry.disconnect();
    g_entities = nullptr;
}

} // namespace inventory_player_test

namespace inventory_player_test {

// An item let go of that its kind keeps is remembered by its slot; the
// player's unload tells each keepsake to go and forgets them all.
TEST_F(player_inventory, the_players_unload_sends_its_keepsakes_away)
{
    // A charge's class slot is its carried one: a dropped item goes back
    // to its class's slot, by which it is remembered.
    record.slot = 18;
    weapon_object& kept = gun(18);
    kept.keeps = 1;
    weapon_object& plain = gun(4);
    for (weapon_object* item : {&kept, &plain}) {
        take(*item);
        items().drop(item, false);
    }
    ASSERT_NE(items().find_keepsakes(18), nullptr);
    EXPECT_EQ(items().keepsake_count(), 1u);
    EXPECT_EQ(items().find_keepsakes(4), nullptr) << "a kind that keeps none";
    player->unload_dynamic();
    EXPECT_EQ(kept.told_max, 1) << "told to go";
    EXPECT_EQ(plain.told_max, 0);
    EXPECT_EQ(items().find_keepsakes(18), nullptr) << "forgotten";
}

} // namespace inventory_player_test

namespace inventory_player_test {

// A level whose multiplayer class 3 is the test's.
class class_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return nullptr; }
    uobject* player() const override { return the_player; }
    dialog_mode& dialog() override { return m_dialog; }
    const mp_class_type_rec* mp_class_type(u32 index) const override { return index == 3 ? &cls : nullptr; }
    uobject* the_player = nullptr;
    mp_class_type_rec cls;

private:
    support::quiet_dialog m_dialog;
};

// The room for an item: the slot's limit from the record, a full weapon
// slot moving on to the other two, an over-full slot giving no room, and
// a multiplayer class's limits.
TEST_F(player_inventory, how_much_answers_the_room_and_the_slot_by_the_record_and_the_class)
{
    struct row {
        const char* what;
        u32 offered;
        std::vector<u32> held;
        u32 slot_max_num;
        u32 extra;
        s32 network_mode;
        // -1: no class; else the class's restriction for the slot's kind.
        s32 restriction;
        bool ranger;
        take_info expected;
    } rows[] = {
        {"an item's slot 255 reads as 22", 255, {}, 1, 0, 0, -2, false, {1, 22}},
        {"a free weapon slot", 2, {}, 1, 0, 0, -2, false, {1, 2}},
        {"slot 2 full: slot 16", 2, {2}, 1, 0, 0, -2, false, {1, 16}},
        {"slots 2 and 16 full: slot 1", 2, {2, 16}, 1, 0, 0, -2, false, {1, 1}},
        {"all three full: no room", 2, {1, 2, 16}, 1, 0, 0, -2, false, {0, 255}},
        {"slot 1 full: slot 2", 1, {1}, 1, 0, 0, -2, false, {1, 2}},
        {"a network game refuses a full slot", 2, {2}, 1, 0, 1, -2, false, {0, 255}},
        {"over-full by the extra: no room, not a wrapped one", 2, {}, 1, 5, 0, -2, false, {0, 2}},
        {"a stack counts its units against the limit", 7, {7}, 3, 0, 0, -2, false, {2, 7}},
        {"a class limit of -1 falls back to the record's", 7, {}, 3, 0, 0, -1, false, {3, 7}},
        {"a class limit caps the record's", 7, {}, 3, 0, 0, 2, false, {2, 7}},
        {"a record without a limit counts as 999,999,999", 4, {}, 0xFFFFFFFF, 0, 0, -1, false, {999999999, 4}},
        {"a class never limits the loot bundle", 15, {}, 2, 0, 0, 5, false, {999999999, 15}},
        {"ranger mode: slot 16 always holds one", 16, {}, 1, 0, 0, -1, true, {1, 2}},
    };
    class_level with_class;
    with_class.the_player = player.get();
    for (const row& r : rows) {
        record.slot_max_num = r.slot_max_num;
        engine.network_mode = r.network_mode;
        const std::vector<weapon_object*> held = carry(r.held);
        weapon_object& offered = gun(r.offered);
        player->mp_class = r.restriction == -2 ? 0 : 3;
        g_level = r.restriction == -2 ? static_cast<igame_level*>(&level) : &with_class;
        for (s32& limit : with_class.cls.items)
            limit = r.restriction;
        with_class.cls.ranger_mode = r.ranger;
        const take_info room = items().how_much(&offered, 1, 0, r.extra, nullptr);
        EXPECT_EQ(room.amount, r.expected.amount) << r.what;
        EXPECT_EQ(room.slot, r.expected.slot) << r.what;
        g_level = &level;
        player->mp_class = 0;
        engine.network_mode = 0;
        let_go(held);
    }
}

// The base take: an item equal to one held (the same record) ends the
// take without telling the owner, whether or not it was absorbed; a new
// kind is told. The link to the inventory is set and the drop clears it,
// as does the inventory's end.
TEST_F(player_inventory, an_equal_item_ends_the_base_take_without_telling_the_owner)
{
    struct counting_owner final : inventory_owner {
        explicit counting_owner(human& body) : inventory_owner(&body) {}
        void on_item_take(inventory_item*, bool, bool, bool) override { ++told; }
        int told = 0;
    } owner(*player);
    // Stacks: room for every item, so the take drops none of the slot.
    record.slot_max_num = 0xFFFFFFFF;
    weapon_object& first = gun(22);
    weapon_object& equal = gun(22);
    take(first);
    take(equal);
    weapon::static_params other_record;
    weapon_object& other = gun(22);
    other.params = &other_record;
    other_record.info.static_id = 9;
    other_record.slot_max_num = 0xFFFFFFFF;
    take(other);
    {
        inventory base(player.get());
        base.owner(&owner);
        base.take(&equal);
        EXPECT_EQ(owner.told, 0) << "matched the first item";
        EXPECT_EQ(equal.holding_inventory(), &base);
        base.take(&other);
        EXPECT_EQ(owner.told, 1) << "a kind of its own";
        base.drop(&other, true);
        EXPECT_EQ(other.holding_inventory(), nullptr) << "cleared by the drop";
    }
    EXPECT_EQ(equal.holding_inventory(), nullptr) << "cleared as the inventory went";
    // Its record lives on this stack: the player lets it go before the
    // fixture's tear-down reads it.
    (void)other.set_parent(object_ref(), parent_context{});
}

// The clone lock: a copy may not be taken by the player for a second; a
// save 400 ms in keeps the 600 left, a passed lock saves as -1 and loads
// as none.
TEST_F(player_inventory, the_clone_lock_survives_a_save_with_the_time_left)
{
    level_test::manual_clock clock;
    clock.advance(100);
    weapon_object& copy = gun(2);
    copy.on_after_cloned(object_ref(player.get()));
    const u32 start = engine.timing().engine_time();
    EXPECT_EQ(copy.clone_lock(), start + 1000);
    EXPECT_TRUE(copy.clone_locked(start + 999));
    EXPECT_FALSE(copy.clone_locked(start + 1000));
    clock.advance(200);
    clock.advance(200);
    vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { copy.save_active(out); });
    weapon_object& loaded = gun(2);
    {
        auto in = create_u_archive_stream(support::owning_reader(saved.data(), saved.size()));
        loaded.load_active(*in, 1);
    }
    EXPECT_EQ(loaded.clone_lock(), engine.timing().engine_time() + 600) << "the time left, from now";

    for (int i = 0; i < 4; ++i)
        clock.advance(200);
    saved = vfx::archive_bytes(0, [&](u_archive& out) { copy.save_active(out); });
    weapon_object& after = gun(2);
    {
        auto in = create_u_archive_stream(support::owning_reader(saved.data(), saved.size()));
        after.load_active(*in, 1);
    }
    EXPECT_FALSE(after.clone_locked(engine.timing().engine_time())) << "a passed lock loads as none";
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { after.save_active(out); });
    EXPECT_EQ(again, saved) << "and saves again as passed";
}

// can_take: units, the record's "can_be_taken", then the holder: none,
// the player (the take permission), another body ("useful_for_npc").
TEST_F(player_inventory, can_take_follows_the_record_and_the_holding_inventory)
{
    using flags = inventory_item_object::static_params;
    weapon_object& item = gun(2);
    struct row {
        const char* what;
        u8 record_flags;
        u8 flags0;
        bool held_by_player;
        bool expected;
    } rows[] = {
        {"the record lets no one take it", 0, 0xFF, false, false},
        {"loose and takeable", flags::can_be_taken_flag, 0, false, true},
        {"the player's, without the take permission", flags::can_be_taken_flag, 0, true, false},
        {"the player's, with the take permission", flags::can_be_taken_flag, inventory_item_object::take_flag, true,
         true},
    };
    for (const row& r : rows) {
        record.flags = r.record_flags;
        item.flags0 = r.flags0;
        item.holding_inventory(r.held_by_player ? &items() : nullptr);
        EXPECT_EQ(item.can_take(), r.expected) << r.what;
    }
    // Held by an NPC: its record's "useful_for_npc" answers; by an
    // inventory without an owner: anyone may.
    gtl::intrusive_ptr<uobject_t<net_human, 0, 25>> npc{new uobject_t<net_human, 0, 25>};
    item.holding_inventory(&npc->dcast_inventory_owner()->installed_inventory());
    item.flags0 = inventory_item_object::take_flag;
    record.flags = flags::can_be_taken_flag;
    EXPECT_FALSE(item.can_take()) << "an NPC's, not useful for NPCs";
    record.flags = flags::can_be_taken_flag | flags::useful_for_npc_flag;
    EXPECT_TRUE(item.can_take()) << "an NPC's, useful for NPCs";
    inventory ownerless(npc.get());
    item.holding_inventory(&ownerless);
    record.flags = flags::can_be_taken_flag;
    EXPECT_TRUE(item.can_take()) << "no owner";
    item.holding_inventory(nullptr);
}

// The transform of a carried item: without attach points it is the
// holder's; a holder's scale under the tolerance leaves it, an item's own
// scale multiplies its rows.
TEST_F(player_inventory, a_carried_item_takes_the_holders_transform_and_its_own_scale)
{
    weapon_object& item = gun(2);
    take(item);
    player->xform.c = {1, 2, 3, 1};
    struct row {
        const char* what;
        float holder_scale, item_scale;
        float row_length;
    } rows[] = {
        {"no scale", 1, 1, 1},
        {"the holder at 1.003: below the tolerance", 1.003f, 1, 1},
        {"the item at 1.2", 1, 1.2f, 1.2f},
    };
    for (const row& r : rows) {
        player->scale = {r.holder_scale, r.holder_scale, r.holder_scale};
        item.scale = {r.item_scale, r.item_scale, r.item_scale};
        _matrix out = matrix4::identity();
        item.update_item_xform(out);
        EXPECT_FLOAT_EQ(out.c.x, 1) << r.what;
        EXPECT_FLOAT_EQ(out.c.z, 3) << r.what;
        EXPECT_FLOAT_EQ(out.i.x, r.row_length) << r.what;
        EXPECT_FLOAT_EQ(out.k.z, r.row_length) << r.what;
    }
    player->scale = {1, 1, 1};
}

} // namespace inventory_player_test

namespace inventory_player_test {

// An item kind's record reads in its order and saves back byte for byte,
// tagged or not; a slot above 22 other than 255 reads as 22 with a line
// naming the record; the convergence pair is the fixed one whatever the
// file holds; run and sprint times keep at most 10 seconds; the icon is
// fitted by min-fit whatever its record says.
TEST(item_record, reads_in_order_saves_back_and_keeps_its_slot_in_range)
{
    struct row {
        const char* what;
        u32 slot;
        u32 stored_time;
        u32 slot_kept;
        u32 time_kept;
        bool logged;
    } rows[] = {
        {"a weapon slot", 2, 300, 2, 300, false},
        {"every slot (255) stays", 255, 300, 255, 300, false},
        {"slot 200 reads as 22", 200, 300, 22, 300, true},
        {"a time of 25 s keeps 10 s", 16, 25000, 16, 10000, false},
        {"a negative time stays", 16, 0xFFFFFF00, 16, 0xFFFFFF00, false},
    };
    for (const row& r : rows)
        for (u8 options : {u8(0), u8(1)}) {
            vfx::item_part_fields fields = {.slot = r.slot, .sprint2run_time = r.stored_time, .slot_max_num = 3,
                                            .holder_attp = "back", .item_attp = "grip", .hr_class = "rifle",
                                            .using_action = "take", .take_impulse = 2,
                                            .icon = {.texture = "ui_rifle", .scale = 1}, .font_pos = {0.25f, 0.75f}};
            const vfx::bytes data = vfx::archive_bytes(options, [&](u_archive& out) {
                vfx::write_item_object_part(out, fields, {.caption = "rifle_record"});
            });
            support::log_capture log;
            inventory_item_object::static_params params;
            auto in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
            params.load(*in, 1);
            EXPECT_FALSE(in->failed()) << r.what;
            EXPECT_EQ(params.slot, r.slot_kept) << r.what;
            EXPECT_EQ(params.sprint2run_time, r.time_kept) << r.what;
            EXPECT_EQ(log.count("rifle_record"), r.logged ? 1 : 0) << r.what;
            EXPECT_EQ(params.slot_max_num, 3u);
            EXPECT_EQ(params.holder_attp, str_shared("back"));
            EXPECT_EQ(params.item_attp, str_shared("grip"));
            EXPECT_EQ(params.hr_class, str_shared("rifle"));
            EXPECT_FLOAT_EQ(params.take_impulse, 2);
            EXPECT_EQ(params.icon.texture, str_shared("ui_rifle"));
            EXPECT_FLOAT_EQ(params.font_pos.x, 0.25f);
            EXPECT_FLOAT_EQ(params.font_pos.y, 0.75f);
            EXPECT_EQ(std::bit_cast<u32>(params.convergence), 0x3E3A8508u);
            EXPECT_EQ(std::bit_cast<u32>(params.aimed_convergence), 0x3D5646A6u);
            if (!r.logged && r.stored_time <= 10000) {
                const vfx::bytes again = vfx::archive_bytes(options, [&](u_archive& out) { params.save(out); });
                EXPECT_EQ(again, data) << r.what << ": saved back byte for byte";
            }
        }
    for (u32 stored_fit : {0u, 3u}) {
        const vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
            vfx::write_item_object_part(out, {.icon = {.texture = "ui_rifle", .scale = stored_fit}}, {});
        });
        inventory_item_object::static_params params;
        auto in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
        params.load(*in, 1);
        EXPECT_EQ((params.icon.flags >> ui_item::flag_fit_shift) & 7, 1) << "stored fit mode " << stored_fit;
    }
}

} // namespace inventory_player_test

namespace inventory_player_test {

// The holder rules of can_be_taken, asked without a taker: a plain child
// of a living body only with the record's "can_be_taken_as_child" and a
// death-notification trigger on the body; an item at a bone of a body
// only once the body is dead.
TEST_F(player_inventory, an_item_on_a_body_is_takeable_by_the_bodys_life_and_the_items_place)
{
    weapon_object& item = gun(2);
    take(item);
    struct row {
        const char* what;
        bool as_child;
        u16 bone;
        float health;
        u16 zombies;
        bool expected;
    } rows[] = {
        {"a plain child without can_be_taken_as_child", false, uobject::no_bone, 1, 1, false},
        {"a plain child of a living body without zombie triggers", true, uobject::no_bone, 1, 0, false},
        {"a plain child of a body a zombie trigger holds", true, uobject::no_bone, 1, 1, true},
        {"at a bone of a living body", false, 3, 1, 0, false},
        {"at a bone of a dead body", false, 3, 0, 0, true},
    };
    for (const row& r : rows) {
        record.can_be_taken_as_child = r.as_child;
        item.att_bone_id = r.bone;
        player->health = r.health;
        support::hold_with_zombies(*player, r.zombies);
        int useless = 7;
        EXPECT_EQ(item.can_be_taken(nullptr, 1, useless, 0, 0), r.expected) << r.what;
        EXPECT_EQ(useless, 0) << r.what;
    }
    item.att_bone_id = uobject::no_bone;
    player->health = 1;
    support::hold_with_zombies(*player, 0);
    int useless = 0;
    item.flags0 = inventory_item_object::take_flag;
    EXPECT_FALSE(item.can_be_taken(player.get(), 1, useless, 1, 0)) << "carried by the player, even forced";
}

} // namespace inventory_player_test

namespace inventory_player_test {

// The base inventory's level data keeps "active_item" and writes the item
// in the hands; its saved-game layout is read whole and written neutral,
// but for the fast slot.
TEST_F(player_inventory, the_base_formats_keep_the_active_item_id_and_read_the_whole_saved_layout)
{
    inventory plain;
    const vfx::bytes level_data = vfx::archive_bytes(0, [](u_archive& out) { out.w_u16(0, "active_item", "u16", 782); });
    auto in = create_u_archive_stream(support::owning_reader(level_data.data(), level_data.size()));
    plain.load_dynamic(*in);
    EXPECT_EQ(plain.active_item_id_stored(), 782);
    const vfx::bytes none = vfx::archive_bytes(0, [&](u_archive& out) { plain.save_dynamic(out); });
    const vfx::bytes expected_none =
        vfx::archive_bytes(0, [](u_archive& out) { out.w_u16(0, "active_item", "u16", 0xFFFF); });
    EXPECT_EQ(none, expected_none) << "no holder: nothing in the hands";

    weapon_object& rifle = gun(2);
    rifle.id = 321;
    take(rifle);
    settle();
    const vfx::bytes held = vfx::archive_bytes(0, [&](u_archive& out) { items().inventory::save_dynamic(out); });
    const vfx::bytes expected_held =
        vfx::archive_bytes(0, [](u_archive& out) { out.w_u16(0, "active_item", "u16", 321); });
    EXPECT_EQ(held, expected_held) << "the entity id of the weapon in the hands";

    for (u8 options : {u8(0), u8(0x10)}) {
        vfx::inventory_active_fields stored = {.item = 7, .action = 1, .civil = {0x2, 0x8}, .fast_slot = 3};
        stored.phases[1] = 4;
        const vfx::bytes saved =
            vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_inventory_active(out, stored); });
        auto active = create_u_archive_stream(support::owning_reader(saved.data(), saved.size()));
        plain.load_active(*active, 1);
        EXPECT_FALSE(active->failed());
        EXPECT_EQ(active->unread(), 0) << "the base reads the layout whole";
        const vfx::bytes kept = vfx::archive_bytes(options, [&](u_archive& out) { plain.save_active(out); });
        EXPECT_EQ(kept, saved) << "the base writes back what it read, the player's wish included";
    }
    inventory fresh;
    const vfx::bytes never = vfx::archive_bytes(0, [&](u_archive& out) { fresh.save_active(out); });
    EXPECT_EQ(never, vfx::archive_bytes(0, [](u_archive& out) { vfx::write_inventory_active(out, {}); }))
        << "one that never held a wish writes zeros";
    const vfx::bytes cut = vfx::archive_bytes(0, [](u_archive& out) { out.w_u16(0, "item", "u16", 2); });
    auto short_data = create_u_archive_stream(support::owning_reader(cut.data(), cut.size()));
    fresh.load_active(*short_data, 1);
    EXPECT_FALSE(fresh.kept_hands().held) << "a cut record keeps nothing";
}

// The player's wish (hand item, worn devices, civil stack) outlives a gap
// in the control: the plain inventory keeps it (and the step mode, for its
// save), saves and loads it, and the player's inventory takes it back with
// three items and the fast slot untouched.
TEST_F(player_inventory, the_wish_outlives_a_gap_in_control_and_a_save_made_in_it)
{
    using phase = inventory_player::phase;
    std::vector<weapon_object*> held = carry({eslot::secondary, eslot::primary_1, eslot::knife});
    settle();
    items().fast_slot(eslot::knife);
    inventory_player::inventory_state& wish = items().target_state();
    wish.gasmask = phase::starting;
    wish.nightvision = phase::switching_off;
    (void)wish.civil.push_back({.civil = inventory_player::civil_bit::secondary});
    items().fsm_update_mode(inventory_player::fsm_wait);
    const s32 item = wish.item;
    player->deinit_control();
    const inventory& plain = player->dcast_inventory_owner()->installed_inventory();
    ASSERT_TRUE(plain.kept_hands().held);
    const vfx::bytes gap = vfx::archive_bytes(0, [&](u_archive& out) { plain.save_active(out); });
    inventory_player::inventory_state saveable;
    {
        auto in = create_u_archive_stream(support::owning_reader(gap.data(), gap.size()));
        saveable.load(*in);
    }
    EXPECT_EQ(saveable.gasmask, phase::done) << "kept in its saveable form";
    EXPECT_EQ(saveable.nightvision, phase::worn_off);

    // The body saved in the gap is loaded into a fresh plain inventory.
    inventory loaded;
    {
        auto in = create_u_archive_stream(support::owning_reader(gap.data(), gap.size()));
        loaded.load_active(*in, 1);
    }
    EXPECT_EQ(loaded.kept_hands().fsm_update_mode, inventory_player::fsm_wait);
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { loaded.save_active(out); }), gap);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "a second gap" : "the first gap");
        player->init_control();
        const inventory_player::inventory_state& back = items().target_state();
        EXPECT_EQ(back.item, item);
        EXPECT_EQ(back.gasmask, phase::done);
        EXPECT_EQ(back.nightvision, phase::worn_off);
        ASSERT_EQ(back.civil.size(), 1u);
        EXPECT_EQ(back.civil[0].civil, inventory_player::civil_bit::secondary);
        EXPECT_EQ(items().state().gasmask, phase::done) << "the device stayed worn on the body";
        EXPECT_EQ(items().fsm_update_mode(), inventory_player::fsm_none) << "no wait from before the gap";
        EXPECT_EQ(items().fast_slot(), u32(eslot::knife));
        for (weapon_object* gun : held) {
            EXPECT_EQ(gun->parent.get(), player.get());
            EXPECT_EQ(gun->holding_inventory(), player->player_inventory());
        }
        player->deinit_control();
    }
    player->init_control();
    let_go(held);
}

// A civil stack round-trips its masks; a stored array longer than a stack
// can hold keeps its first 65,535 entries with one line.
TEST(inventory_civil, the_stack_round_trips_and_a_long_array_keeps_what_a_stack_holds)
{
    u_vector<inventory::s_civil> stack;
    for (u32 mask : {0x1u, 0x10u, 0x8000u}) {
        inventory::s_civil entry;
        entry.civil = mask;
        ASSERT_TRUE(stack.push_back(entry));
    }
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { inventory::civil_save(out, stack); });
    u_vector<inventory::s_civil> loaded;
    auto in = create_u_archive_stream(support::owning_reader(saved.data(), saved.size()));
    inventory::civil_load(*in, loaded);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[2].civil, 0x8000u);
    EXPECT_EQ(loaded[0].block, nullptr);

    const vfx::bytes long_array = vfx::archive_bytes(0, [](u_archive& out) {
        vfx::inventory_active_fields fields;
        fields.civil.assign(70000, 0x4);
        vfx::write_inventory_active(out, fields);
    });
    support::log_capture log;
    inventory plain;
    auto active = create_u_archive_stream(support::owning_reader(long_array.data(), long_array.size()));
    plain.load_active(*active, 1);
    EXPECT_EQ(log.count("civil stack of 70000"), 1);
    EXPECT_EQ(active->r_u8(0, "_fast_slot"), 0) << "the reader stepped over the rest, to the end";
    EXPECT_EQ(active->unread(), 0);
    auto again = create_u_archive_stream(support::owning_reader(long_array.data(), long_array.size()));
    (void)again->r_u16(0, "item");
    for (u32 i = 0; i < 11; ++i)
        (void)again->r_u8(0, "");
    u_vector<inventory::s_civil> kept;
    inventory::civil_load(*again, kept);
    EXPECT_EQ(kept.size(), 65535u);
    EXPECT_EQ(again->r_u8(0, "_fast_slot"), 255);
}

// The body's carrying places: the item in the hands at 0, every other at
// 1; with nothing in the hands a null object is at 0.
TEST_F(player_inventory, the_item_in_the_hands_is_at_place_0_and_a_carried_one_at_1)
{
    EXPECT_EQ(player->active_child(0), nullptr);
    EXPECT_EQ(player->holder_attp(nullptr), 0u);
    weapon_object& rifle = gun(2);
    take(rifle);
    weapon_object& pistol = gun(1);
    take(pistol);
    settle();
    const uobject* in_hands = player->active_child(0);
    ASSERT_NE(in_hands, nullptr);
    const uobject* carried = in_hands == &rifle ? static_cast<uobject*>(&pistol) : &rifle;
    EXPECT_EQ(player->holder_attp(in_hands), 0u);
    EXPECT_EQ(player->holder_attp(carried), 1u);
    EXPECT_EQ(player->holder_attp(nullptr), 1u);
}

} // namespace inventory_player_test

namespace inventory_player_test {

// Every body holds a plain inventory from its making, linked to its owner
// part, and frees it with itself when no data ever came (the sanitizers
// see a leak); taking control swaps in the player's and back, the held
// items' links following.
TEST_F(player_inventory, the_owner_holds_a_plain_inventory_and_swaps_it_with_control)
{
    {
        gtl::intrusive_ptr<player_object> unused{new player_object};
        const inventory& plain = unused->dcast_inventory_owner()->installed_inventory();
        EXPECT_EQ(plain.owner(), unused->dcast_inventory_owner());
        EXPECT_EQ(plain.state_byte(), 22);
        EXPECT_EQ(plain.active_item_id_stored(), inventory::no_item);
        EXPECT_EQ(unused->dcast_inventory_owner()->owned_inventory(), nullptr);
    }
    weapon_object& rifle = gun(2);
    take(rifle);
    settle();
    player->deinit_control();
    const inventory& plain = player->dcast_inventory_owner()->installed_inventory();
    EXPECT_EQ(rifle.holding_inventory(), &plain) << "the link follows the swap";
    EXPECT_EQ(plain.owner(), player->dcast_inventory_owner());
    EXPECT_EQ(plain.active_item(1, 1, 0), &rifle) << "the plain inventory keeps the hands";
    player->init_control();
    EXPECT_EQ(rifle.holding_inventory(), player->player_inventory());
    EXPECT_EQ(rifle.parent.get(), player.get()) << "the item itself untouched";
}

} // namespace inventory_player_test

namespace inventory_player_test {

// The item's level data, before the entity's: the forced-slot bit makes
// "ui_force_slot_id" the slot (else the record's slot stays); a forced
// slot above 22 reads as 22 with one line naming the item; the parameter
// pairs, "bp_flags_c", "item_place" and "trade_weight" are kept and saved
// back byte for byte; the active pairs are left to the saved game.
TEST_F(player_inventory, level_data_put_the_item_part_first_and_force_its_slot_only_by_its_flag)
{
    constexpr u8 take = inventory_item_object::take_flag, forced = inventory_item_object::forced_slot_flag;
    struct row {
        const char* what;
        u8 flags0;
        u8 forced_id;
        u32 slot;
        bool logged;
    } rows[] = {
        {"no forced-slot bit: the record's slot", take, 7, 2, false},
        {"the forced-slot bit: slot 7", u8(take | forced), 7, 7, false},
        {"a forced slot of 40 reads as 22", u8(take | forced), 40, 22, true},
        {"every bit of flags0", 0xFF, 16, 16, false},
    };
    weapon::static_params kind;
    kind.slot = 2;
    for (const row& r : rows) {
        const vfx::item_level_fields level = {.item_place = 3,
                                              .flags0 = r.flags0,
                                              .trade_weight = 500,
                                              .p_fp32 = {0.5f, 1, 2, 3, 4, 5},
                                              .p_u32 = {1, 2, 3, 4, 5, 6},
                                              .bp_flags_c = 0x80000004,
                                              .ui_force_slot_id = r.forced_id};
        gtl::intrusive_ptr<inventory_item_object> source(new inventory_item_object);
        source->params = &kind;
        const vfx::bytes data = vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) {
            vfx::write_item_level_part(out, level);
            source->centity::save_dynamic(out);
        });
        gtl::intrusive_ptr<inventory_item_object> item(new inventory_item_object);
        item->params = &kind;
        item->active_u32[3] = 9;
        item->flags_active = 1;
        support::log_capture log;
        auto in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
        item->load_dynamic(*in, vfx::entity_list_version);
        EXPECT_FALSE(in->failed()) << r.what;
        EXPECT_EQ(item->slot, r.slot) << r.what;
        EXPECT_EQ(log.count("!"), r.logged ? 1 : 0) << r.what;
        EXPECT_EQ(item->flags0, r.flags0) << r.what;
        EXPECT_EQ(item->item_place, 3) << r.what;
        EXPECT_EQ(item->trade_weight, 500) << r.what;
        EXPECT_FLOAT_EQ(item->dynamic_fp32[0], 0.5f) << r.what;
        EXPECT_EQ(item->dynamic_u32[5], 6u) << r.what;
        EXPECT_EQ(item->bp_flags_c, 0x80000004u) << r.what;
        EXPECT_EQ(item->active_u32[3], 9u) << r.what << ": the active pairs are the saved game's";
        EXPECT_EQ(item->flags_active, 1u) << r.what;
        if (!r.logged) {
            const vfx::bytes again =
                vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) { item->save_dynamic(out); });
            vfx::item_level_fields saved = level;
            saved.ui_force_slot_id = u8(r.slot);
            const vfx::bytes expected = vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) {
                vfx::write_item_level_part(out, saved);
                item->centity::save_dynamic(out);
            });
            EXPECT_EQ(again, expected) << r.what << ": saved back with the current slot";
        }
    }
}

// Items of one kind share their "hr_class": the same interned text, not
// the same record; none is no kind.
TEST_F(player_inventory, equal_items_share_the_class_name)
{
    weapon::static_params rifle, other_rifle, pistol;
    rifle.hr_class = other_rifle.hr_class = str_shared("rifle");
    pistol.hr_class = str_shared("pistol");
    gtl::intrusive_ptr<inventory_item_object> a(new inventory_item_object), b(new inventory_item_object),
        c(new inventory_item_object);
    a->params = &rifle;
    b->params = &other_rifle;
    c->params = &pistol;
    EXPECT_TRUE(a->is_equal_item(b.get())) << "two records, one class name";
    EXPECT_FALSE(a->is_equal_item(c.get()));
    EXPECT_FALSE(a->is_equal_item(nullptr));
}

// The use prompt: a kind's own outputs stay; unset ones become the empty
// text and the record's "using_action".
TEST_F(player_inventory, the_use_prompt_fills_only_what_is_unset)
{
    weapon::static_params kind;
    kind.using_action = str_shared("ammo_take");
    gtl::intrusive_ptr<inventory_item_object> box(new inventory_item_object);
    box->params = &kind;
    str_shared action, replace;
    box->use_action(player.get(), action, replace);
    EXPECT_EQ(action, str_shared(""));
    EXPECT_NE(action, str_shared::empty) << "the empty text, not an unset handle";
    EXPECT_EQ(replace, str_shared("ammo_take"));
    str_shared own_action("mine"), own_replace("theirs");
    box->use_action(player.get(), own_action, own_replace);
    EXPECT_EQ(own_action, str_shared("mine"));
    EXPECT_EQ(own_replace, str_shared("theirs"));
}


// Every human owns its inventory through one part, made with the body
// before any data: an NPC's is the plain inventory for good, whose weapon
// in the hands is the item of a weapon slot it took; a thrown knife's slot
// gives none. The part passes the inventory's reports to the player's body
// and keeps them from an NPC's; a bare owner without a holder is no player
// and gets no player's inventory. None of them leaks (the sanitizers).
TEST_F(player_inventory, every_human_owns_a_plain_inventory_and_only_the_players_body_hears_its_reports)
{
    {
        inventory_owner bare(nullptr);
        EXPECT_FALSE(bare.is_player());
        EXPECT_EQ(bare.object_id(), uobject::no_id);
        bare.create_inventory_player();
        EXPECT_EQ(bare.owned_inventory(), nullptr);
        EXPECT_EQ(bare.installed_inventory().owner(), &bare);
    }
    using npc_body = uobject_t<net_human, 0, 25>;
    { gtl::intrusive_ptr<npc_body> unused{new npc_body}; }
    gtl::intrusive_ptr<npc_body> npc{new npc_body};
    npc->health = 1;
    inventory_owner* owner = npc->dcast_inventory_owner();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->holder(), npc.get());
    EXPECT_FALSE(owner->is_player());
    inventory& plain = owner->installed_inventory();
    EXPECT_EQ(plain.owner(), owner);
    EXPECT_EQ(plain.state_byte(), 22);
    EXPECT_TRUE(owner->need_inventory_update()) << "an NPC's answers are the owner's own";
    EXPECT_FALSE(owner->is_hud_disabled());

    weapon_object& rifle = gun(eslot::primary_1);
    weapon_object& knife = gun(eslot::knife);
    plain.take_task(&rifle);
    EXPECT_EQ(rifle.parent.get(), npc.get()) << "the base take moves the item under the holder";
    EXPECT_EQ(rifle.holding_inventory(), &plain);
    EXPECT_EQ(npc->active_weapon(0), &rifle) << "a weapon slot's item goes into the hands as it is taken";
    (void)knife.set_parent(object_ref(npc.get()), parent_context{});
    (void)plain.switch_state(eslot::knife, 0);
    EXPECT_EQ(plain.active_item(1, 0, 0), &knife);
    EXPECT_EQ(npc->active_weapon(0), nullptr) << "the knife's slot holds no weapon in the hands";
    for (weapon_object* each : {&rifle, &knife})
        (void)each->set_parent(object_ref(), parent_context{});

    class hearing_player : public player_new {
    public:
        void on_slot_changed(u32 from, u32 to, inventory_item*, inventory_item*) override
        {
            changes.push_back({from, to});
        }
        void on_item_activate() override { ++activated; }
        std::vector<std::pair<u32, u32>> changes;
        int activated = 0;
    };
    gtl::intrusive_ptr<uobject_t<hearing_player, 0, 25>> body{new uobject_t<hearing_player, 0, 25>};
    inventory_owner& part = *body->dcast_inventory_owner();
    EXPECT_TRUE(part.is_player());
    part.on_slot_changed(1, 2, nullptr, nullptr);
    part.on_item_activate();
    ASSERT_EQ(body->changes.size(), 1u);
    EXPECT_EQ(body->changes[0], std::make_pair(1u, 2u));
    EXPECT_EQ(body->activated, 1);
    EXPECT_TRUE(part.need_inventory_update()) << "a player that is not the level's";
    body->init_control();
    ASSERT_NE(body->player_inventory(), nullptr);
    EXPECT_EQ(body->player_inventory()->owner(), &part);
    body->deinit_control();
    EXPECT_EQ(body->player_inventory(), nullptr);

    // The take-over lists the items the plain inventory held, and the
    // hand-back leaves them where they are.
    const std::vector<weapon_object*> held = carry({eslot::secondary, eslot::primary_1, eslot::primary_2});
    items().fast_slot(eslot::grenade);
    player->deinit_control();
    const inventory& kept = player->dcast_inventory_owner()->installed_inventory();
    for (weapon_object* each : held) {
        EXPECT_EQ(kept.get_item(each->slot, 0), each) << each->slot;
        EXPECT_EQ(each->holding_inventory(), &kept) << each->slot;
    }
    player->init_control();
    EXPECT_EQ(items().fast_slot(), u32(eslot::grenade));
    for (weapon_object* each : held) {
        EXPECT_EQ(items().get_item(each->slot, 0), each) << each->slot << ": listed by the take-over";
        EXPECT_EQ(each->holding_inventory(), &items()) << each->slot;
        EXPECT_EQ(each->parent.get(), player.get()) << each->slot << ": untouched";
    }
    let_go(held);
    for (weapon_object* each : held)
        EXPECT_NE(items().get_item(each->slot, 0), each) << each->slot << ": forgotten by the drop";
}

} // namespace inventory_player_test
