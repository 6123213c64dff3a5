// The player's takes without room (the waiting take and the queued drop of
// the carried weapon), the drops the step carries out, the scripts' drops
// by slot, and civil mode's stack of requests with its callbacks.

#include <gtest/gtest.h>

#include <vector>

#include "core/archive/serializable_callback.h"
#include "game/items/inventory_item_object.h"
#include "game/items/inventory_player.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"

#include "player_inventory_fixture.h"

namespace inventory_player_test {

namespace {

using phase = inventory_player::phase;

// A stack that leaves only by its units (a script's drop counts it down).
class stack_item : public test_weapon {
public:
    // Both overloads work on the plain field, so a test sets the stack through count and reads
    // back from it what a drop left.
    u32 units() const override { return count; }
    void units(u32 n) override { count = n; }
    // The refusal is what keeps the stack with the player in the scripts' drop test: its units are
    // counted down to 0 while its parent stays the same.
    bool can_drop() const override { return false; }
    bool useful() const override { return true; }
    u32 count = 0;
};
using stack_object = uobject_t<stack_item, 1, 25>;

// Counts the calls of its callback.
struct listener {
    alignas(8) int calls = 0;
    void heard() { ++calls; }
    // The callback reaches the listener through this, so the listener has to outlive the requests
    // that may still call it. Two callbacks made from the same listener match each other; the last
    // test depends on that when it clears one by passing a freshly made equal.
    serializable_callback callback() { return serializable_callback::bind<&listener::heard>(this, 0); }
};

// The pointer leads to an int and not to a block, so it serves as an identity and nothing may read
// through it. Different ints give different blocks, and the same int gives the same block again.
vs::block* block_named(int& mark) { return reinterpret_cast<vs::block*>(&mark); }

} // namespace

class player_takes : public player_inventory {
public:
    // Weapons in slots 1, 2 and 16, the rifle of slot 2 in the hands.
    void full_weapon_slots()
    {
        for (u32 slot : {1u, 2u, 16u})
            take(gun(slot));
        settle();
        // Taking the weapons does not settle which one is held, so the action asks for slot 2
        // explicitly. The fatal checks in this helper return from the helper alone; a test that
        // calls it goes on even after a failure here.
        ASSERT_TRUE(items().action(26, 1));
        settle();
        ASSERT_EQ(items().active_slot(), 2u);
    }
    // The slot must hold a weapon_object: the cast is unchecked and an empty slot, for which
    // get_item() gives null, has no answer here.
    weapon_object& held(u32 slot) { return *static_cast<weapon_object*>(items().get_item(slot, 1)); }
    // This is the live target state and not a copy, so tests also write through it to set up a
    // wish by hand.
    inventory_player::inventory_state& target() { return items().target_state(); }
    // The cast serves to reach items() from a const method; the queue is read for its size and
    // left as it is.
    u32 drops() const { return const_cast<player_takes*>(this)->items().target_state().drops.size(); }
};

TEST_F(player_takes, a_weapon_offered_with_full_slots_waits_while_the_one_in_the_hands_is_let_go_where_it_lies)
{
    full_weapon_slots();
    weapon_object& old = held(2);
    // A busy weapon cannot end its put-away, which holds the exchange at its middle: the drop
    // stays queued and the take stays waiting until the flag is cleared.
    old.held_busy = true;
    // The 7.5 is the place of the new weapon and comes back below as the x of the old one, which
    // shows that the exchange lets the old weapon go at the spot where the new one lay.
    weapon_object& found = gun(2, 7.5f);
    items().take_task(&found);
    EXPECT_EQ(target().waiting_take(), &found) << "the new one waits";
    EXPECT_EQ(found.parent.get(), nullptr) << "where it lies";
    ASSERT_EQ(drops(), 1u);
    inventory_player::item_drop first;
    ASSERT_TRUE(target().drops.first(first));
    EXPECT_EQ(first.item, &old) << "the weapon of the slot in the hands goes";
    EXPECT_FALSE(items().wish_drop()) << "it is in the hands";

    // There is room for one waiting take. The second offer neither replaces the first nor queues
    // another drop, and at the end of the test this weapon still has no parent.
    weapon_object& another = gun(16, 3);
    items().take_task(&another);
    EXPECT_EQ(target().waiting_take(), &found) << "a second offer changes nothing";
    EXPECT_EQ(drops(), 1u);

    // Once the flag is cleared the chain runs in a fixed order: the put-away ends, the queued drop
    // frees slot 2, and the retried take can then put the new weapon into that slot and into the
    // hands.
    old.held_busy = false;
    settle();
    EXPECT_EQ(old.parent.get(), nullptr) << "put away and let go";
    EXPECT_FLOAT_EQ(old.xform.c.x, 7.5f);
    EXPECT_EQ(found.parent.get(), player.get());
    EXPECT_EQ(found.slot, 2u);
    EXPECT_EQ(items().active_weapon(0), &found) << "and the new one is in the hands";
    // Shown: the put-away slot's new weapon has no motion of its own to end,
    // the retried take's timed step shows it.
    EXPECT_EQ(items().state().action, phase::done);
    EXPECT_EQ(found.current_state(), 0) << "shown, not left hidden";
    EXPECT_TRUE(items().global_idle(0, 1)) << "the hands come idle";
    EXPECT_EQ(target().waiting_take(), nullptr);
    EXPECT_EQ(drops(), 0u);
    EXPECT_EQ(another.parent.get(), nullptr);
}

TEST_F(player_takes, a_waiting_weapon_destroyed_before_the_old_one_leaves_is_forgotten)
{
    full_weapon_slots();
    weapon_object& old = held(2);
    old.held_busy = true;
    // A local pointer holds the weapon so that the reset below ends its life. This works because
    // the waiting take keeps no owning reference; with one, the weapon would live on and
    // waiting_take() would still name it.
    weapon_ptr found(new weapon_object);
    found->params = &record;
    found->health = 1;
    found->slot = 2;
    items().take_task(found.get());
    ASSERT_EQ(target().take_item, found.get());
    found.reset();
    EXPECT_EQ(target().waiting_take(), nullptr) << "its world object died";
    old.held_busy = false;
    // The drop was queued together with the take but does not depend on it, so the old weapon
    // leaves even though its successor is gone, and slot 2 ends up empty.
    settle();
    EXPECT_EQ(old.parent.get(), nullptr) << "the queued drop still goes";
    EXPECT_EQ(items().get_item(2, 1), nullptr) << "and nothing comes in its place";
}

TEST_F(player_takes, a_queued_drop_of_an_item_that_died_is_skipped)
{
    weapon_ptr loose(new weapon_object);
    loose->params = &record;
    loose->slot = 1;
    // The item is not carried at all, so the queue accepts it without a check of its parent, and
    // its death is noticed when the drop is carried out.
    items().drop_task(loose.get(), object_ref(), false);
    ASSERT_EQ(drops(), 1u);
    loose.reset();
    EXPECT_TRUE(items().wish_drop()) << "nothing to put away first";
    // The step's drop is called directly, without settle(), so that the emptied queue can be put
    // down to this one call.
    items().on_item_drop();
    EXPECT_EQ(drops(), 0u) << "forgotten, never reached";
    items().drop_task(nullptr, object_ref(), false);
    EXPECT_EQ(drops(), 0u) << "nothing is queued for no item";
}

// A trader's exchange destroys the weapon in the hands and its successor
// comes into the slot (a clone with the slot forced), the destroyed one
// leaving at the registry's next collection: before or after the successor
// comes, with a weapon slot free or none. The hands draw the successor (a
// new weapon goes into the hands), and the ladder's put-away of it ends and
// gives it back.
TEST_F(player_takes, a_weapon_replacing_the_one_destroyed_in_the_hands_is_drawn_and_put_away_again)
{
    // The four rows cross the order of the two events with the room left. In the rows with a free
    // slot the player carries slots 1 and 2; in the others slots 1, 2 and 16 are taken.
    const struct {
        bool arrives_first, slots_full;
    } rows[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& r : rows) {
        const bool arrives_first = r.arrives_first;
        SCOPED_TRACE(r.slots_full ? "no weapon slot free" : "slot 16 free");
        // gtest has already called SetUp() once and will call TearDown() once more after the last
        // row, so the fixture must bear both being repeated. The weapons are cleared by hand after
        // each row.
        SetUp();
        if (r.slots_full) {
            full_weapon_slots();
        } else {
            take(gun(1));
            take(gun(2));
            settle();
            ASSERT_EQ(items().active_slot(), 2u);
        }
        weapon_object& old = held(2);
        // The flag alone leaves the weapon in its slot with the player as parent. It leaves when
        // collected() takes the parent away, and the rows move that moment.
        old.object_flags |= object_flag::destroy_requested;
        weapon_object& bought = gun(2, 3);
        // The flag pins the newcomer to slot 2, even while the destroyed weapon still occupies it
        // or while slot 16 would have room.
        bought.flags0 = inventory_item_object::forced_slot_flag;
        // Taking the parent away stands for the registry's collection: the player loses the
        // weapon, while the object itself stays alive for the test.
        const auto collected = [&] { (void)old.set_parent(object_ref(), parent_context{}); };
        if (arrives_first) {
            take(bought);
            // The short settle(2) lets the hands react to the first event before the second one
            // comes; without it both would reach them together and the order would not matter.
            settle(2);
            collected();
        } else {
            collected();
            settle(2);
            take(bought);
        }
        settle();
        EXPECT_EQ(bought.slot, 2u) << arrives_first;
        EXPECT_EQ(items().active_weapon(0), &bought) << arrives_first;
        EXPECT_EQ(bought.current_state(), 0) << arrives_first << ": drawn, not left hidden";
        EXPECT_EQ(items().state().action, phase::done) << arrives_first;
        EXPECT_TRUE(items().global_idle(0, 1)) << arrives_first;

        // The ladder's request names no block, so the matching end below removes the newest entry,
        // which is this one.
        items().civil_mode(1, serializable_callback(), cplayer::civil_reason_ladder, false, 0, nullptr);
        settle();
        EXPECT_EQ(bought.current_state(), 14) << arrives_first << ": put away";
        EXPECT_TRUE(items().global_idle(0, 1)) << arrives_first << ": the put-away ended";
        items().civil_mode(0, serializable_callback(), cplayer::civil_reason_ladder, false, 0, nullptr);
        settle();
        EXPECT_EQ(items().active_weapon(0), &bought) << arrives_first << ": given back";
        EXPECT_EQ(bought.current_state(), 0) << arrives_first;
        TearDown();
        guns.clear();
    }
}

// The hands' state names a weapon whose put-away no motion will end: it
// was put away behind the hands' back (hidden already), or it is destroyed
// and not yet collected. The put-away ends all the same.
TEST_F(player_takes, a_put_away_ends_when_the_hands_item_has_nothing_to_put_away)
{
    // Both passes start from a rifle that is shown in the hands; they differ in the reason why no
    // motion will report the end of its put-away.
    for (const bool destroyed : {false, true}) {
        SetUp();
        weapon_object& rifle = gun(2);
        take(rifle);
        settle();
        ASSERT_EQ(items().active_weapon(0), &rifle) << destroyed;
        if (destroyed) {
            rifle.object_flags |= object_flag::destroy_requested;
        } else {
            // The put-away is started and its motion, state 13, is ended by hand, which takes the
            // weapon to the hidden state 14. The hands' own state hears nothing of it and still
            // says done.
            rifle.deactivate();
            rifle.on_animation_end(str_shared(), 13);
            ASSERT_EQ(rifle.current_state(), 14) << "hidden";
            ASSERT_EQ(items().state().action, phase::done) << "the hands still show it";
        }
        items().civil_mode(1, serializable_callback(), cplayer::civil_reason_ladder, false, 0, nullptr);
        settle();
        // Staying in the ending phase would mean that the hands wait for a motion that never
        // comes.
        EXPECT_NE(items().state().action, phase::ending) << destroyed;
        EXPECT_TRUE(items().global_idle(0, 1)) << destroyed << ": the put-away ended";
        items().civil_mode(0, serializable_callback(), cplayer::civil_reason_ladder, false, 0, nullptr);
        settle();
        // A weapon marked for destruction is not expected back, so for that pass the hands merely
        // have to come idle.
        if (!destroyed) {
            EXPECT_EQ(rifle.current_state(), 0) << "drawn again";
        }
        EXPECT_TRUE(items().global_idle(0, 1)) << destroyed;
        TearDown();
        guns.clear();
    }
}

TEST_F(player_takes, a_forced_slot_is_kept_on_the_first_take_only)
{
    weapon_object& rifle = gun(16);
    rifle.flags0 = inventory_item_object::forced_slot_flag;
    take(rifle);
    EXPECT_EQ(rifle.slot, 16u) << "kept although slot 1 is free";
    EXPECT_EQ(rifle.flags0 & inventory_item_object::forced_slot_flag, 0) << "the flag goes";
    (void)rifle.set_parent(object_ref(), parent_context{});
    // The first take left slot 1 in this field, so 16 is written again to give the second take the
    // same wish as the first. Without the flag the weapon now lands in slot 1.
    rifle.slot = 16;
    take(rifle);
    EXPECT_EQ(rifle.slot, 1u) << "a later take gets the room slot";
    // The rifle now fills slot 1, so a wish for 16 yields the next free weapon slot, 2. A wish for
    // 2 stays 2, and 7 comes back unchanged.
    EXPECT_EQ(items().process_slot(16), 2u) << "the slot rule on its own";
    EXPECT_EQ(items().process_slot(2), 2u);
    EXPECT_EQ(items().process_slot(7), 7u);
}

TEST_F(player_takes, ammunition_poured_into_a_carried_box_schedules_no_step)
{
    box_ptr carried = box(10), found = box(20);
    take(*carried);
    settle();
    // This must hold before the second take; otherwise a step left over from the first take would
    // be mistaken for one scheduled by the pouring.
    ASSERT_FALSE(items().fsm_call_pending());
    take(*found);
    // The found box's 20 rounds join the 10 already carried, and the sum stays in the first box.
    EXPECT_EQ(carried->box_curr(), 30);
    EXPECT_FALSE(items().fsm_call_pending());
    for (const box_ptr& b : {carried, found})
        (void)b->set_parent(object_ref(), parent_context{});
}

TEST_F(player_takes, a_dropped_gas_mask_lets_its_wish_go_only_while_no_take_waits)
{
    for (const bool waiting : {false, true}) {
        SetUp();
        weapon_object& mask = gun(eslot::gasmask);
        take(mask);
        // The wish is written by hand, so the mask counts as worn without any step having run.
        target().gasmask = phase::done;
        weapon_object& found = gun(2, 4);
        // The waiting take is entered directly and not offered through take_task(), so that it is
        // the one thing in which the two passes differ.
        if (waiting)
            target().wait_take(&found);
        (void)mask.set_parent(object_ref(), parent_context{});
        EXPECT_EQ(target().gasmask, waiting ? phase::done : phase::none) << waiting;
        TearDown();
        guns.clear();
    }
}

TEST_F(player_takes, the_first_drop_waits_for_a_worn_device_and_for_the_hands)
{
    weapon_object& mask = gun(eslot::gasmask);
    take(mask);
    items().drop_task(&mask, object_ref(), false);
    // One queued drop serves the three rows, since wish_drop() answers without taking it from the
    // queue. A mask still worn holds the drop back; one being taken off or not worn does not.
    const struct {
        s32 gasmask;
        bool droppable;
    } rows[] = {{phase::done, false}, {phase::ending, true}, {phase::none, true}};
    for (const auto& r : rows) {
        target().gasmask = r.gasmask;
        EXPECT_EQ(items().wish_drop(), r.droppable) << r.gasmask;
    }
}

TEST_F(player_takes, a_pending_drop_whose_target_died_is_let_go_where_the_item_is)
{
    weapon_object& pistol = gun(1, 2);
    take(pistol);
    settle();
    ASSERT_EQ(items().active_weapon(0), &pistol);
    weapon_ptr rack(new weapon_object);
    // The rack stands at x 9 and the pistol ends at x 2, so the final x tells which of the two
    // places the drop used.
    rack->xform.c = {9, 0, 0, 1};
    // The busy pistol keeps the drop pending long enough for its target to die first.
    pistol.held_busy = true;
    items().drop_task(&pistol, object_ref(rack.get()), true);
    rack.reset();
    pistol.held_busy = false;
    pistol.xform.c = {2, 1, 0, 1};
    settle();
    EXPECT_EQ(pistol.parent.get(), nullptr);
    EXPECT_FLOAT_EQ(pistol.xform.c.x, 2) << "where it was";
    EXPECT_EQ(drops(), 0u);
}

TEST_F(player_takes, a_scripts_drop_by_slot_counts_items_or_a_stacks_units)
{
    gtl::intrusive_ptr<stack_object> knives(new stack_object);
    knives->params = &record;
    knives->health = 1;
    knives->slot = eslot::knife;
    take(*knives);
    // A count of 3 from 5 units leaves 2. A count of 8 empties the stack but returns false, as 3
    // units were lacking. The value 255 is no number of units but means all of them, so it returns
    // true with the same 5.
    const struct {
        const char* what;
        u32 slot;
        u8 count;
        u32 units, left;
        bool covered;
    } rows[] = {
        {"255 takes all", eslot::knife, 255, 5, 0, true},
        {"enough units", eslot::knife, 3, 5, 2, true},
        {"a shorter stack", eslot::knife, 8, 5, 0, false},
        {"count 0", eslot::knife, 0, 5, 5, true},
        {"a slot above 22 is none", 40, 1, 5, 5, false},
    };
    for (const auto& r : rows) {
        // The rows reduce the count, so it is set anew for each of them.
        knives->count = r.units;
        object_ref out;
        EXPECT_EQ(items().drop_by_slot(r.slot, r.count, object_ref(), out, false), r.covered) << r.what;
        EXPECT_EQ(knives->count, r.left) << r.what;
        EXPECT_EQ(knives->parent.get(), player.get()) << r.what << ": a stack stays";
        EXPECT_EQ(out.get(), nullptr) << r.what;
    }

    weapon_object& mask = gun(eslot::gasmask, 1);
    take(mask);
    weapon_ptr crate(new weapon_object);
    crate->xform.c = {6, 0, 0, 1};
    object_ref out;
    // The mask is neither in the hands nor worn, so it leaves within this call, without a
    // settle(), and goes from x 1 to the crate's x 6. The dropped item is handed back in out,
    // which stays empty for a stack.
    EXPECT_TRUE(items().drop_by_slot(eslot::gasmask, 1, object_ref(crate.get()), out, false));
    EXPECT_EQ(mask.parent.get(), nullptr) << "an item not in use goes at once";
    EXPECT_FLOAT_EQ(mask.xform.c.x, 6) << "to the target's place";
    EXPECT_EQ(out.get(), &mask);
    (void)knives->set_parent(object_ref(), parent_context{});
}

// ---- civil mode ----

class player_civil : public player_takes {
public:
    void civil(int on, listener& ear, u32 mask, vs::block* block)
    {
        // The callback is passed for an end as well, so a test can see that an end does not call
        // it.
        items().civil_mode(on, ear.callback(), mask, false, 0, block);
    }
    // The count comes from the target state, where a request appears at once; the current state
    // follows with the steps.
    u32 requests() { return target().civil.size(); }
};

TEST_F(player_civil, a_request_with_empty_hands_is_met_at_once_and_the_same_block_asks_once)
{
    int a = 0;
    listener ear;
    support::log_capture log;
    civil(1, ear, 0, block_named(a));
    EXPECT_TRUE(log.has("civil activate"));
    EXPECT_EQ(ear.calls, 1) << "nothing in the hands complies";
    // The repeat carries another mask and the same callback, and both are ignored: the stored mask
    // stays 0 and the callback is not called a second time.
    civil(1, ear, 0x4, block_named(a));
    EXPECT_EQ(requests(), 1u) << "one entry per block";
    EXPECT_EQ(ear.calls, 1);
    EXPECT_EQ(target().civil.back().civil, 0u);
}

TEST_F(player_civil, a_weapon_the_mask_lacks_is_put_away_then_the_callback_comes_and_the_end_brings_it_back)
{
    weapon_object& rifle = gun(2);
    take(rifle);
    settle();
    ASSERT_EQ(items().active_weapon(0), &rifle);
    int a = 0;
    listener ear;
    rifle.held_busy = true;
    // The medkit's bit does not cover the rifle's slot, so the request has to wait for the
    // put-away, and the busy flag makes that wait visible.
    civil(1, ear, inventory_player::civil_bit::medkit, block_named(a));
    EXPECT_EQ(ear.calls, 0) << "the rifle is still in the hands";
    EXPECT_FALSE(items().can_call_civil());
    rifle.held_busy = false;
    settle();
    EXPECT_EQ(items().active_weapon(0), nullptr) << "put away";
    EXPECT_EQ(ear.calls, 1);
    EXPECT_EQ(rifle.current_state(), 14);

    // The request remembered what the hands held when it came, so its end can put that kind back
    // as the target before any step has run.
    civil(0, ear, 0, block_named(a));
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(target().item, inventory_player::secondary_kind) << "the hand item from before";
    settle();
    EXPECT_EQ(items().active_weapon(0), &rifle);
    EXPECT_EQ(ear.calls, 1) << "the end calls nothing";
}

TEST_F(player_civil, the_end_after_a_map_or_nothing_asks_for_the_first_primary_weapon)
{
    take(gun(1));
    weapon_object& second = gun(2);
    take(second);
    for (const s32 before : {inventory_player::map_kind, inventory_player::no_kind}) {
        inventory_player::inventory_state s;
        s.set_item(inventory_player::secondary_kind);
        // The item is overwritten after set_item(), so the state passed on names the map or
        // nothing although the rifle's kind was set first.
        s.item = before;
        items().state(s);
        items().state(inventory_player::inventory_state());
        target().item = inventory_player::no_kind;
        target().action = phase::none;
        settle();
        ASSERT_EQ(items().active_weapon(0), nullptr);
        int a = 0;
        listener ear;
        civil(1, ear, 0, block_named(a));
        civil(0, ear, 0, block_named(a));
        // Both weapons are carried, and the one in slot 2 is chosen over the one in slot 1. The
        // check comes right after the end, with no settle() between.
        EXPECT_EQ(items().active_weapon(0), &second) << before;
    }
}

TEST_F(player_civil, an_end_removes_the_request_of_its_block_and_one_naming_none_the_newest)
{
    int a = 0, b = 0, c = 0;
    listener ear;
    // The masks 1, 2 and 4 mark the entries. Ending a leaves 2 and 4; ending the unknown c falls
    // back to the newest and leaves 2; the end without a block then empties the stack.
    civil(1, ear, 0x1, block_named(a));
    civil(1, ear, 0x2, block_named(b));
    civil(1, ear, 0x4, nullptr);
    civil(0, ear, 0, block_named(a));
    ASSERT_EQ(requests(), 2u);
    EXPECT_EQ(target().civil[0].civil, 0x2u) << "the other script's request stays";
    civil(0, ear, 0, block_named(c));
    ASSERT_EQ(requests(), 1u) << "a block no entry names ends the newest";
    EXPECT_EQ(target().civil[0].civil, 0x2u);
    civil(0, ear, 0, nullptr);
    EXPECT_EQ(requests(), 0u);
    civil(0, ear, 0, nullptr);
    EXPECT_EQ(requests(), 0u) << "an end of nothing";
}

TEST_F(player_civil, the_hands_comply_by_the_slot_in_them_and_bit_20_covers_the_medkit)
{
    int a = 0;
    listener ear;
    civil(1, ear, 0x100000, block_named(a));
    // The medkit is put into the current state and not into the target, since compliance is judged
    // by what the hands hold now.
    inventory_player::inventory_state healing = items().state();
    healing.medkit = 1;
    items().state(healing);
    EXPECT_TRUE(items().can_call_civil()) << "the medkit's slot is under bit 20";
    EXPECT_FALSE(items().can_use_medkit(1)) << "its own action tests bit 0x80";
    // Slots 7 and 21 share bit 20, while slot 16 has bit 16 (0x10000), so a mask bit is not simply
    // the slot's number.
    EXPECT_EQ(inventory_player::slot2_civil(7), 0x100000u);
    EXPECT_EQ(inventory_player::slot2_civil(16), 0x10000u);
    EXPECT_EQ(inventory_player::slot2_civil(21), 0x100000u);
}

TEST_F(player_civil, clearing_a_block_forgets_it_and_a_callback_wherever_they_are)
{
    int a = 0, unknown = 0;
    listener ear;
    weapon_object& rifle = gun(2);
    take(rifle);
    settle();
    // While the rifle is busy the callback has not been called yet, so there is still one to
    // clear.
    rifle.held_busy = true;
    civil(1, ear, 0, block_named(a));
    ASSERT_EQ(ear.calls, 0);
    // The return value counts entries matched by block, and the callback is matched separately.
    // Here 0 comes back although a callback was cleared.
    EXPECT_EQ(items().clear_civil(block_named(unknown), ear.callback()), 0u) << "no entry names the block";
    EXPECT_TRUE(target().civil.back().callback.empty()) << "the matching callback is cleared all the same";
    rifle.held_busy = false;
    settle();
    EXPECT_EQ(items().active_weapon(0), nullptr) << "put away";
    EXPECT_EQ(ear.calls, 0) << "a cleared callback is never called";
    // After the settle the current state carries the request too, so one request is counted twice.
    EXPECT_EQ(items().clear_civil(block_named(a), serializable_callback()), 2u)
        << "the current state's copy and the target's";
    EXPECT_EQ(target().civil.back().block, nullptr);
    EXPECT_EQ(items().state().civil.back().block, nullptr);
    // Clearing blanks the block inside an entry but does not end the request; the stack keeps its
    // size.
    EXPECT_EQ(requests(), 1u) << "entries stay";
}

} // namespace inventory_player_test
