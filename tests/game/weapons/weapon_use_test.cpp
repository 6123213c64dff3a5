// A weapon on the ground used by the player (no engine): which use event a
// held, released, used or taken use sends through the network core, the
// replace timer of a held use, what the applied events take, and the queue
// of the left hand's special slots.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/items/inventory.h"
#include "game/weapons/weapon.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/uobject_t.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/inventory_item.h"

namespace weapon_use_test {

using object_ref = gtl::weak_ptr<uobject>;

// Stands in for what a real firearm works out itself: the rounds are set by the test, and the
// balance factor is kept for checking. The -1 means that update_balance() has not been called.
class test_weapon : public weapon {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
    u32 ammo_loaded() const override { return rounds; }
    void update_balance(float& factor) override { balance = factor; }
    u32 rounds = 0;
    float balance = -1;
};
using weapon_object = uobject_t<test_weapon, 1, 25>;

// An item of a slot, with its no-hud idle and the calls it gets.
class slot_item final : public inventory_item {
public:
    bool can_take() const override { return true; }
    u32 units() const override { return 1; }
    bool no_hud_idle() const override { return idle; }
    void smart_deactivate() override { calls += "off "; }
    void toggle_on_off() override { calls += "toggle "; }
    bool idle = false;
    // Every call appends its word, so comparing the whole string checks the order and the number
    // of calls together.
    std::string calls;
};

// Items by slot, and what a replace asks of it.
class test_inventory final : public inventory {
public:
    // The first entry of the slot wins, and a slot without an entry gives null, which the weapon
    // must cope with.
    inventory_item* get_item(u32 slot, int) const override
    {
        for (const auto& [at, item] : items)
            if (at == slot)
                return item;
        return nullptr;
    }
    take_info how_much(const inventory_item*, int, int, u32, const inventory_item*) const override { return {room, 2}; }
    // Outside the slots the tests give the weapon, so a slot of 16 afterwards can only have come
    // from this answer.
    u32 replace_slot(int) const override { return 16; }
    void taken_weapon_data(const object_ref& parent, const str_shared&, const _matrix&) override
    {
        taken_from = parent.get();
    }
    void take_task(inventory_item* item) override { tasks.push_back(item); }
    weapon* active_weapon(int) const override { return active; }
    // One digit a notice, in order: a true followed by a false reads "10".
    void notify_busy(bool busy) override { busy_told += busy ? '1' : '0'; }

    std::vector<std::pair<u32, inventory_item*>> items;
    u32 room = 1;
    uobject* taken_from = nullptr;
    std::vector<inventory_item*> tasks;
    weapon* active = nullptr;
    std::string busy_told;
};

class use_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return carried; }
    // Null stands for a player without an inventory. Tests clear it to reach the paths that must
    // give up early.
    test_inventory* carried = nullptr;
};

// The use events sent, as "<mode><user id>".
class recording_core final : public net_core {
public:
    // The mode comes first and the user's id after it: mode 3 from the player with id 4 is "34 ".
    // A user that is gone is written as "-", and an empty string means that nothing was sent.
    void send_use(const object_ref& user, const object_ref&, euse_mode mode, u8) override
    {
        sent += std::to_string(u32(mode));
        sent += user.get() ? std::to_string(user.get()->id) : std::string("-");
        sent += ' ';
    }
    std::string sent;
};

class weapon_use : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The uses go out through this global, so the recording core takes its place for one test
        // and TearDown puts the old one back.
        previous = std::exchange(unet, &core);
        record.weapon_replace_interval = 500;
        gun = new weapon_object;
        gun->params = &record;
        gun->health = 1;
        gun->slot = 2;
        // Both flags together are the 0x6 of the table further down, where 0x2 alone leaves out
        // the ammunition flag. Without the take flag a held use would not start at all.
        gun->flags0 = inventory_item_object::take_flag | inventory_item_object::ammo_flag;
        player = new use_player;
        player->id = 4;
        player->health = 1;
        player->carried = &items;
        user = object_ref(player.get());
        // The queue belongs to the engine and not to the fixture. It is emptied before and after
        // each test, so the counts start at zero and no entry is left over for a weapon that is
        // gone.
        engine.timing().queue().clear();
    }
    void TearDown() override
    {
        engine.timing().queue().clear();
        unet = previous;
    }
    // The weapon's replace is the only timer a test posts.
    static u32 pending() { return engine.timing().queue().size(); }

    recording_core core;
    net_core* previous = nullptr;
    weapon::static_params record;
    test_inventory items;
    gtl::intrusive_ptr<weapon_object> gun;
    gtl::intrusive_ptr<use_player> player;
    object_ref user;
};

TEST_F(weapon_use, a_held_use_replaces_after_the_interval_and_an_early_release_hands_over_the_rounds)
{
    // Time is read once, and the queue is then run with times made from it, so the test never
    // waits and does not depend on its own speed.
    const u32 now = engine.timing().engine_time();
    gun->rounds = 30;
    gun->net_use_begin(user);
    // The weapon remembers who started the use; the timer and the release both work from that.
    EXPECT_EQ(gun->use_user.get(), player.get());
    EXPECT_EQ(pending(), 1u);
    // The queue runs an entry in the first step past its due time.
    engine.timing().queue().execute(now + 500);
    EXPECT_EQ(core.sent, "") << "not before weapon_replace_interval";
    engine.timing().queue().execute(now + 501);
    EXPECT_EQ(core.sent, "34 ") << "the held use replaces";
    // Firing ends the use, so a second one can begin below without a release.
    EXPECT_EQ(gun->use_user.get(), nullptr);

    core.sent.clear();
    gun->net_use_begin(user);
    // The release comes before the 500 are up. It has to withdraw the timer as well as send its
    // own event; otherwise the run at now + 1000 would add a replace.
    gun->net_use_end(user);
    EXPECT_EQ(core.sent, "24 ") << "released early with rounds: begin and end";
    EXPECT_TRUE(pending() == 0) << "no replace follows";
    engine.timing().queue().execute(now + 1000);
    EXPECT_EQ(core.sent, "24 ");

    core.sent.clear();
    gun->net_use_begin(user);
    // The user is alive when the use begins and dead when it falls due, so the check has to be
    // made when the timer fires and not only at the start.
    player->health = 0;
    engine.timing().queue().execute(now + 501);
    EXPECT_EQ(core.sent, "") << "a dead user when the timer fires: nothing is sent";
}

TEST_F(weapon_use, each_use_operation_sends_the_mode_its_case_calls_for)
{
    struct row {
        const char* what;
        // A pointer to member, so that one loop can drive all the operations through the same
        // checks.
        void (weapon::*operation)(const object_ref&);
        u32 rounds;
        u8 flags0;
        bool take_request;
        bool held_first;
        const char* sent;
    } rows[] = {
        {"end, rounds and the ammunition flag", &weapon::net_use_end, 5, 0x6, false, false, "24 "},
        {"end, no rounds", &weapon::net_use_end, 0, 0x6, false, false, ""},
        {"end, no ammunition flag", &weapon::net_use_end, 5, 0x2, false, false, ""},
        {"end with the take request", &weapon::net_use_end, 0, 0x6, true, false, "44 "},
        {"take with the take request", &weapon::net_use_take, 0, 0x6, true, true, "44 "},
        {"take of a held use replaces", &weapon::net_use_take, 0, 0x6, false, true, "34 "},
        {"take without a use", &weapon::net_use_take, 0, 0x6, false, false, ""},
        {"use, rounds", &weapon::net_use_use, 5, 0x6, false, true, "14 "},
        {"use, no rounds", &weapon::net_use_use, 0, 0x6, false, true, ""},
        {"replace", &weapon::net_use_replace, 0, 0x6, false, false, "34 "},
    };
    for (const row& r : rows) {
        core.sent.clear();
        gun->rounds = r.rounds;
        gun->flags0 = r.flags0;
        // Written for every row, set or cleared, so no row depends on the one before having used
        // up its request.
        gun->flags_active = r.take_request ? inventory_item_object::take_request : 0;
        if (r.held_first)
            gun->net_use_begin(user);
        (gun.get()->*r.operation)(user);
        EXPECT_EQ(core.sent, r.sent) << r.what;
        // These three hold after every operation, also after those that sent nothing: the request
        // is spent, the timer withdrawn and the user forgotten. A leftover of any of them would
        // act on the next use.
        EXPECT_EQ(gun->flags_active & inventory_item_object::take_request, 0u) << r.what;
        EXPECT_TRUE(pending() == 0) << r.what;
        EXPECT_EQ(gun->use_user.get(), nullptr) << r.what;
    }
}

TEST_F(weapon_use, without_the_take_flag_or_an_inventory_the_use_on_the_ground_does_nothing)
{
    // Only the take flag is missing; the user and the inventory are in order, so it alone stops
    // both calls.
    gun->flags0 = inventory_item_object::ammo_flag;
    gun->net_use_begin(user);
    gun->net_use_alt(user);
    EXPECT_EQ(gun->use_user.get(), nullptr);
    EXPECT_TRUE(pending() == 0);

    gun->flags0 = inventory_item_object::take_flag;
    // Now the flag is there and the inventory is not. The begin posts no timer, while the
    // alternative use does not ask for an inventory and still records the user.
    player->carried = nullptr;
    gun->net_use_begin(user);
    EXPECT_TRUE(pending() == 0) << "no inventory: prepare_for_use fails";
    gun->net_use_alt(user);
    EXPECT_EQ(gun->use_user.get(), player.get()) << "alt only takes the user";
    EXPECT_TRUE(pending() == 0);
}

TEST_F(weapon_use, applied_begin_takes_only_what_single_play_lets_it)
{
    struct row {
        const char* what;
        u8 flags0;
        u32 slot;
        bool slot_filled;
        bool taken;
    } rows[] = {
        {"a primary weapon, its slot empty", inventory_item_object::take_flag, 2, false, false},
        {"a secondary weapon", inventory_item_object::take_flag, 1, false, false},
        {"another slot, empty", inventory_item_object::take_flag, 4, false, true},
        {"another slot, filled", inventory_item_object::take_flag, 4, true, false},
        {"no take flag", 0, 4, false, false},
    };
    slot_item filler;
    for (const row& r : rows) {
        (void)gun->set_parent(object_ref(), parent_context{});
        // The parent is cleared just above because the third row leaves the weapon with the
        // player, and the fourth would otherwise look taken.
        gun->flags0 = r.flags0;
        gun->slot = r.slot;
        items.items.clear();
        if (r.slot_filled)
            items.items.push_back({r.slot, &filler});
        // Back to the mark for "not called", so a refused row also shows that the balance was left
        // alone.
        gun->balance = -1;
        gun->use_begin(user);
        EXPECT_EQ(gun->parent.get() == player.get(), r.taken) << r.what;
        EXPECT_EQ(gun->balance, r.taken ? 1.0f : -1.0f) << r.what << ": the loot factor on a take";
    }
}

TEST_F(weapon_use, applied_replace_takes_the_weapon_into_the_replaced_slot)
{
    // A loot of 64 reaches the weapon as the factor 0.5, checked below.
    player->loot = 64;
    gun->use_replace(user);
    EXPECT_EQ(gun->slot, 16u) << "a weapon slot becomes the inventory's replace slot";
    ASSERT_EQ(items.tasks.size(), 1u);
    EXPECT_EQ(items.tasks[0], static_cast<inventory_item*>(gun.get()));
    EXPECT_EQ(gun->balance, 0.5f) << "the difficulty's loot";

    // The player's loot is still 64; the factor of 1.0 below shows that this switch passes over
    // it.
    gun->ignore_difficulty = true;
    gun->slot = 4;
    gun->use_replace(user);
    EXPECT_EQ(gun->slot, 4u) << "another slot stays";
    EXPECT_EQ(gun->balance, 1.0f);

    player->carried = nullptr;
    // Slot 2 is one that a replace would turn into 16, so finding it unchanged proves that the
    // call gave up before touching the slot. The task count likewise stays at the 2 from the calls
    // above.
    gun->slot = 2;
    gun->balance = -1;
    gun->use_replace(user);
    gun->use_replace(object_ref());
    EXPECT_EQ(gun->slot, 2u) << "a player without an inventory, or none, replaces nothing";
    EXPECT_EQ(gun->balance, -1.0f);
    EXPECT_EQ(items.tasks.size(), 2u);
}

TEST_F(weapon_use, the_special_slot_queue_keeps_the_last_three)
{
    // With room for three, the fourth entry pushes out the oldest: 4, 5, 19 and then 7 leave 5,
    // 19, 7.
    for (u32 slot : {4u, 5u, 19u, 7u})
        gun->special_slot_target(slot);
    ASSERT_EQ(gun->special_targets.size(), 3u);
    EXPECT_EQ(gun->special_targets[0], 5u);
    EXPECT_EQ(gun->special_targets[1], 19u);
    EXPECT_EQ(gun->special_targets[2], 7u);
    // With an argument the call adds to the queue, or drops the front for slot_none; without one
    // it reads the front. Dropping 5 leaves 19 first.
    gun->special_slot_target(weapon::slot_none);
    EXPECT_EQ(gun->special_slot_target(), 19u) << "255 removes the first";
    // Copies the front of the queue to the left hand's slot; the entry need not be removed for
    // that.
    gun->update_special_target();
    EXPECT_EQ(gun->left_hand_slot, 19u);
    gun->clear_special_targets();
    gun->special_slot_target(weapon::slot_none);
    EXPECT_EQ(gun->special_slot_target(), weapon::slot_none) << "on an empty queue 255 changes nothing";
    EXPECT_TRUE(gun->special_targets.empty());
}

TEST_F(weapon_use, the_special_item_decides_busy_and_what_may_change)
{
    // The item is found through the inventory of the weapon's parent, which is why the weapon is
    // given to the player first.
    slot_item lighter;
    (void)gun->set_parent(user, parent_context{});
    items.items = {{19, &lighter}};
    // With no left-hand slot there is nothing to wait for. Once a slot is set, busy is the answer
    // both for an item that cannot be found and for one in its no-hud idle; only an item really in
    // use is not busy.
    struct row {
        const char* what;
        u32 left_hand_slot;
        bool idle;
        bool busy;
    } rows[] = {
        {"no left-hand slot", weapon::slot_none, false, false},
        {"a slot whose item is not there", 7, false, true},
        {"the item in its no-hud idle", 19, true, true},
        {"the item in use", 19, false, false},
    };
    for (const row& r : rows) {
        gun->left_hand_slot = r.left_hand_slot;
        lighter.idle = r.idle;
        EXPECT_EQ(gun->special_item_busy(), r.busy) << r.what;
    }

    gun->left_hand_slot = 19;
    EXPECT_FALSE(gun->can_change_special_item(5)) << "night vision while the lighter is the special item";
    EXPECT_TRUE(gun->can_change_special_item(4));
    // The same slot 5 is allowed once the left hand is empty, so the refusal above came from the
    // item in slot 19. The states tried next refuse it even with an empty left hand.
    gun->left_hand_slot = weapon::slot_none;
    EXPECT_TRUE(gun->can_change_special_item(5));
    for (u8 state : {16, 17, 18}) {
        gun->do_hack_state(state);
        EXPECT_FALSE(gun->can_change_special_item(5)) << "the wrist timer is shown: " << int(state);
    }
    // Leaves the last blocking state, so it has no part in the activation below.
    gun->do_hack_state(0);

    slot_item next;
    items.items.push_back({4, &next});
    gun->left_hand_slot = 19;
    // The left hand still holds slot 19 while the queue already names 4. Activation works on both:
    // it puts the old item off and toggles the queued one, one call each.
    gun->special_slot_target(4);
    gun->activate_special_item();
    EXPECT_EQ(lighter.calls, "off ");
    EXPECT_EQ(next.calls, "toggle ");
    EXPECT_EQ(gun->current_state(), 57) << "waits for the change";
    (void)gun->set_parent(object_ref(), parent_context{});
}

TEST_F(weapon_use, busy_notices_keepsakes_and_equal_items_go_through_the_owner)
{
    // Without a parent there is no inventory to tell. The notice must be dropped and not kept for
    // later, as the "10" below would otherwise have a digit in front.
    gun->notify_busy(true);
    EXPECT_FALSE(gun->need_notify_busy_for()) << "no owner inventory";
    EXPECT_EQ(gun->find_keepsakes(0), nullptr);
    EXPECT_EQ(items.busy_told, "") << "dropped without an owner";

    (void)gun->set_parent(user, parent_context{});
    gun->notify_busy(true);
    gun->notify_busy(false);
    EXPECT_EQ(items.busy_told, "10");
    gtl::intrusive_ptr<weapon_object> held(new weapon_object);
    held->params = &record;
    items.active = held.get();
    struct row {
        const char* what;
        u32 held_left_hand;
        bool told;
    } rows[] = {
        {"the active weapon's left hand holds another slot", 7, true},
        {"this weapon is the active weapon's left-hand item", 2, false},
    };
    for (const row& r : rows) {
        held->left_hand_slot = r.held_left_hand;
        EXPECT_EQ(gun->need_notify_busy_for(), r.told) << r.what;
    }
    // Also takes the pointer to held out of the inventory before the remaining checks.
    items.active = nullptr;
    EXPECT_TRUE(gun->need_notify_busy_for()) << "no active weapon";

    // Placed items the inventory remembers, of the special item's slot
    // (19) and of the weapon's own (2).
    gun->left_hand_slot = 19;
    weapon::static_params kept_record;
    kept_record.keepsakes_count = 1;
    gtl::intrusive_ptr<weapon_object> placed[2] = {gtl::intrusive_ptr<weapon_object>(new weapon_object),
                                                   gtl::intrusive_ptr<weapon_object>(new weapon_object)};
    // One item for each of the two slots, so a lookup that mixed up the slots would return the
    // wrong one of the pair and not merely null.
    for (u32 i = 0; i < 2; ++i) {
        placed[i]->params = &kept_record;
        placed[i]->slot = i == 0 ? 19 : 2;
        items.drop(placed[i].get(), false);
    }
    // The argument chooses the slot: 1 looks under left_hand_slot (19), 0 under the weapon's own
    // slot (2).
    EXPECT_EQ(gun->find_keepsakes(1), placed[0].get()) << "the special item's slot";
    EXPECT_EQ(gun->find_keepsakes(0), placed[1].get()) << "the weapon's own slot";
    gun->destroy_keepsakes();
    EXPECT_EQ(gun->find_keepsakes(0), nullptr) << "the weapon's slot forgotten";
    EXPECT_EQ(gun->find_keepsakes(1), placed[0].get()) << "the other slot's kept";
    // Only the player's health changes here; the item stays remembered, so the null comes from the
    // check on the parent.
    player->health = 0;
    EXPECT_EQ(gun->find_keepsakes(1), nullptr) << "no living parent";
    player->health = 1;
    gun->left_hand_slot = weapon::slot_none;

    // Both weapons point at the same record, while the other one below has its own with a
    // different hr_class. An object that is not a weapon and a null pointer are answered with
    // false and must not be read as weapons.
    EXPECT_TRUE(gun->is_equal_item(held.get())) << "the same kind";
    weapon::static_params other_record;
    other_record.hr_class = str_shared("another_gun");
    gtl::intrusive_ptr<weapon_object> other(new weapon_object);
    other->params = &other_record;
    EXPECT_FALSE(gun->is_equal_item(other.get())) << "another kind";
    EXPECT_FALSE(gun->is_equal_item(player.get())) << "no weapon";
    EXPECT_FALSE(gun->is_equal_item(nullptr));
    (void)gun->set_parent(object_ref(), parent_context{});
}

TEST_F(weapon_use, a_special_item_change_queues_the_new_slot)
{
    // Two entries are queued first, so that a size of 1 afterwards shows the queue was emptied and
    // not just added to.
    gun->special_slot_target(4);
    gun->special_slot_target(7);
    gun->change_special_item_no_weapon(5);
    ASSERT_EQ(gun->special_targets.size(), 1u) << "the queue starts again";
    EXPECT_EQ(gun->special_slot_target(), 5u);
    EXPECT_EQ(gun->target_state(), 58) << "the change's end";

    // The change above set a target state; going back to 0 keeps it from affecting the second
    // change.
    gun->do_hack_state(0);
    gun->special_slot_target(4);
    gun->change_special_item(19);
    // Slot 4 was queued before the change, so 19 at the front shows that the older entry no longer
    // goes ahead of it.
    EXPECT_EQ(gun->special_slot_target(), 19u);
}

} // namespace weapon_use_test
