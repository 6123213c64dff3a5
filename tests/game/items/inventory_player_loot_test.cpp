// What the player takes from a bundle of loot: the first item of a kind and
// its room (filter time in whole minutes, remote charges never), the
// ammunition found for the magazine weapons of slots 2 and 1, a box's room,
// the claymore's copies marked, and loaded rounds lowered by key.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "game/items/heap_info.h"
#include "game/items/inventory_player.h"
#include "game/throwables/claymore/claymore.h"
#include "game/throwables/loot/heap.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/spawning/uobject_t.h"

#include "player_inventory_fixture.h"

namespace inventory_player_test {

namespace {

// An item of a kind's slot lying in a bundle, with the room its record
// gives (slot_max_num).
class kind_item : public inventory_item_object {};
using kind_object = uobject_t<kind_item, 1, 25>;

// A magazined weapon with no view model: its HUD hooks do nothing, so the inventory logic runs
// without an engine.
class loot_gun : public weapon_magazined {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
};
using loot_gun_object = uobject_t<loot_gun, 1, 25>;

} // namespace

// The fixture keeps two sides apart: child and ammo_child fill the bundle, carried_box and
// carried_gun put things on the player, and the tests ask the inventory what would pass between
// them.
class player_loot : public player_inventory {
public:
    void SetUp() override
    {
        player_inventory::SetUp();
        bundle = new heap;
        bundle->uobject::params = &heap_record;
        bundle->health = 1;
    }
    void TearDown() override
    {
        // Guns and boxes leave the player while their records still exist. This fixture's members
        // are destroyed before those of its base, so an item still held by the player would
        // outlive the record its params points to.
        for (auto& gun : magazine_guns)
            (void)gun->set_parent(object_ref(), parent_context{});
        for (box_ptr& each : boxes)
            (void)each->set_parent(object_ref(), parent_context{});
        player_inventory::TearDown();
    }
    // A bundle child of `slot` whose kind has room for `room` units.
    kind_item& child(u32 slot, u32 room = 10)
    {
        kind_records.emplace_back();
        kind_records.back().slot = slot;
        kind_records.back().slot_max_num = room;
        gtl::intrusive_ptr<kind_object> made(new kind_object);
        made->params = &kind_records.back();
        // The slot is set on the object as well as in the record.
        made->slot = slot;
        made->health = 1;
        // This reference keeps the item alive after a test clears the bundle's children.
        kinds.push_back(made);
        (void)bundle->children.push_back(object_ref(made.get()));
        return *made;
    }
    // A box of ammunition `key` in the bundle.
    weapon_ammo& ammo_child(u32 key)
    {
        // The box itself holds no rounds; the amount on offer is the bundle's own ammo count.
        box_ptr made = box(0, key);
        boxes.push_back(made);
        (void)bundle->children.push_back(object_ref(made.get()));
        return *made;
    }
    box_ptr carried_box(s32 count, u32 key)
    {
        box_ptr made = box(count, key);
        boxes.push_back(made);
        take(*made);
        return made;
    }
    weapon_magazined& carried_gun(u32 slot, u32 key, u32 loaded = 0)
    {
        magazine_records.emplace_back();
        gtl::intrusive_ptr<loot_gun_object> made(new loot_gun_object);
        made->params = &magazine_records.back();
        made->health = 1;
        made->slot = slot;
        // The key that ties a gun to its boxes, and by which loaded rounds are lowered.
        made->current_cartridge.ammo_class = key;
        magazine_guns.push_back(made);
        take(*made);
        // A single-play take may move a weapon, as when a first one offered for slot 2 lands in
        // slot 1. The wanted slot is therefore written again and the item cache refreshed to
        // match.
        made->slot = slot;
        (void)items().update_item_cache();
        // Set after the take, which can clamp the load.
        made->ammo_loaded(loaded);
        return *made;
    }
    bool heap_of(heap_info& info) { return items().can_heap(bundle.get(), info); }

    heap::static_params heap_record;
    claymore::static_params claymore_record;
    gtl::intrusive_ptr<heap> bundle;
    // Deques because objects keep pointers to their records: emplace_back leaves earlier elements
    // in place, while a growing vector would move them.
    std::deque<inventory_item_object::static_params> kind_records;
    std::deque<weapon_magazined_static_params> magazine_records;
    std::vector<gtl::intrusive_ptr<kind_object>> kinds;
    std::vector<gtl::intrusive_ptr<loot_gun_object>> magazine_guns;
    std::vector<box_ptr> boxes;
};

TEST_F(player_loot, filter_time_comes_in_whole_minutes_of_the_room)
{
    // The room is rounded down to whole minutes, not the time taken: a room of 130 counts as 120,
    // so 200 gives 120 but 100 still gives 100. A room of 59 counts as 0.
    struct row {
        u32 bundle_time, room, taken;
    } rows[] = {{200, 59, 0}, {200, 130, 120}, {100, 130, 100}, {200, 60, 60}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.room);
        // Without this the filter of an earlier row would stay the first of its kind and decide
        // the room.
        bundle->children.clear();
        (void)child(eslot::filter, r.room);
        bundle->filter(r.bundle_time);
        heap_info info;
        EXPECT_EQ(heap_of(info), r.taken != 0);
        EXPECT_EQ(info.counts[loot_info::filter], r.taken);
    }
}

TEST_F(player_loot, the_first_item_of_a_kind_stands_for_it_and_remote_charges_are_never_taken)
{
    kind_item& first = child(eslot::knife, 3);
    (void)child(eslot::knife, 50);
    // Five are offered against a first room of 3; had the second knife's room of 50 counted, all
    // five would be taken.
    bundle->knife(5);
    heap_info info;
    EXPECT_TRUE(heap_of(info));
    EXPECT_EQ(info.items[loot_info::knife].get(), static_cast<uobject*>(&first));
    EXPECT_EQ(info.counts[loot_info::knife], 3u) << "the first one's room";

    bundle->children.clear();
    (void)child(eslot::c4, 10);
    // No knives may remain on offer, or the bundle would still give something and the false result
    // below would not be about the charges.
    bundle->knife(0);
    bundle->c4(4);
    heap_info charges;
    EXPECT_FALSE(heap_of(charges));
    EXPECT_EQ(charges.items[loot_info::c4].get(), nullptr);
    EXPECT_EQ(charges.counts[loot_info::c4], 0u);
}

TEST_F(player_loot, ammunition_goes_to_the_main_magazine_of_the_weapons_of_slots_2_and_1_only)
{
    // Entry 0 belongs to primary_1 and entry 1 to the secondary. The array starts uninitialized,
    // so the null checks also show that find_ammo clears the entries it finds no box for.
    inventory_item* found[4];
    EXPECT_FALSE(items().find_ammo(bundle.get(), found)) << "no weapon";
    (void)carried_gun(eslot::secondary, 7);
    weapon_ammo& pistol_rounds = ammo_child(7);
    (void)ammo_child(9);
    EXPECT_TRUE(items().find_ammo(bundle.get(), found)) << "only the secondary's";
    EXPECT_EQ(found[1], static_cast<inventory_item*>(&pistol_rounds));
    EXPECT_EQ(found[0], nullptr);

    (void)carried_gun(eslot::primary_1, 7);
    // Both guns now use key 7, but a box fills one entry only, so it moves from the secondary's to
    // primary_1's.
    EXPECT_TRUE(items().find_ammo(bundle.get(), found));
    EXPECT_EQ(found[0], static_cast<inventory_item*>(&pistol_rounds)) << "one calibre: the first key takes it";
    EXPECT_EQ(found[1], nullptr);

    bundle->ammo(30);
    EXPECT_FALSE(items().can_process_heap(bundle.get())) << "no box of the key carried";
    EXPECT_EQ(items().heap_ammo(&pistol_rounds, 30), 30u) << "nothing taken";
    // An empty box of the key is enough to receive rounds.
    box_ptr carried = carried_box(0, 7);
    EXPECT_TRUE(items().can_process_heap(bundle.get()));
    bundle->ammo(0);
    EXPECT_FALSE(items().can_process_heap(bundle.get())) << "nothing left in the bundle";

    // Room for 30 of 100: the rest comes back.
    const_cast<inventory_item_object::static_params&>(carried->item_params()).slot_max_num = 100;
    // The limit of 100 less 70 leaves room for 30, so 70 of the 100 offered come back. The box is
    // then full, which the last check relies on.
    carried->box_curr(70);
    ASSERT_EQ(items().how_much(carried.get(), 1, 0, 0, nullptr).amount, 30u);
    EXPECT_EQ(items().heap_ammo(&pistol_rounds, 100), 70u);
    EXPECT_EQ(carried->box_curr(), 100);
    gtl::weak_ptr<uobject> box_out;
    // 0x12345 is 74,565, above the 65,535 that 16 bits hold; plain truncation would give 0x2345.
    EXPECT_EQ(items().can_heap_ammo(&pistol_rounds, 0x12345, box_out), 0xFFFFu)
        << "no room left: the amount, saturated to 16 bits";
}

TEST_F(player_loot, loaded_rounds_go_from_every_weapon_of_the_key_and_stop_at_zero)
{
    weapon_magazined& pistol = carried_gun(eslot::secondary, 7, 10);
    weapon_magazined& rifle = carried_gun(eslot::primary_1, 7, 3);
    weapon_magazined& other = carried_gun(eslot::primary_2, 8, 10);
    // The 5 rounds come off each gun of key 7 in full rather than being shared out: 10 becomes 5,
    // and 3 stops at 0.
    items().ammo_loaded(7, 5);
    EXPECT_EQ(pistol.ammo_loaded(), 5u);
    EXPECT_EQ(rifle.ammo_loaded(), 0u) << "not wrapped below 0";
    EXPECT_EQ(other.ammo_loaded(), 10u);
}

TEST_F(player_loot, the_claymores_copies_are_marked_split_and_a_zero_count_gives_nothing)
{
    claymore_record.slot = eslot::claymore;
    gtl::intrusive_ptr<claymore> mine(new claymore);
    mine->uobject::params = &claymore_record;
    // The zero count goes first, on the same object: once the flag is set, this check could no
    // longer tell.
    items().heap_claymore(object_ref(mine.get()), 0);
    EXPECT_EQ(mine->flags0 & inventory_item_object::clone_split_flag, 0) << "zero: nothing";
    items().heap_claymore(object_ref(mine.get()), 2);
    EXPECT_NE(mine->flags0 & inventory_item_object::clone_split_flag, 0);
    // It has the claymore's slot but is a plain item, so the slot alone must not get it marked.
    kind_item& not_a_mine = child(eslot::claymore);
    items().heap_claymore(object_ref(&not_a_mine), 2);
    EXPECT_EQ(not_a_mine.flags0 & inventory_item_object::clone_split_flag, 0) << "no claymore: nothing";
}

} // namespace inventory_player_test
