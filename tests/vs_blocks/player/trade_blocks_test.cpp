// The deal, take-item and purge-slot blocks over a level player whose
// inventory a test fills: the deal's price after the trade-in, its room
// and money checks; the take's receiver and its queued check; the purge's
// count, its player and the last item it offers as an entity.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "vs_blocks/flow_graph.h"
#include "formats/content_writers.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon.h"
#include "level/trade_trigger_writer.h"
#include "objects/base/cplayer.h"
#include "objects/vs/vs_entity.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/player/vs_trade_deal.h"
#include "vs_blocks/player/vs_trade_items.h"

namespace trade_block_cases {

// A carried weapon of a set trade-in value.
class priced_weapon final : public weapon {
public:
    // What the deal takes off its price when this weapon sits in the offered item's slot.
    u32 cost() const override { return price; }
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
    u32 price = 0;
};

// An item of a slot that is no weapon; offered, it notes what the blocks
// ask of it.
class plain_item final : public uobject, public inventory_item {
public:
    inventory_item* dcast_inventory_item() override { return this; }
    uobject* item_object() override { return this; }
    bool can_take() const override { return true; }
    u32 units() const override { return 1; }
    u32 item_slot() const override { return slot; }
    void hud_show() override { ++shown; }
    bool can_be_taken(const cplayer*, int, int&, int relaxed, u32) const override
    {
        // Noted before the answer, so a refusal is recorded as well. The list is mutable because
        // the question is const.
        asked_relaxed.push_back(relaxed);
        return takeable;
    }
    u32 slot = 2;
    int shown = 0;
    bool takeable = true;
    mutable std::vector<int> asked_relaxed;
};

class stall_inventory final : public inventory {
public:
    // An empty slot answers null, which the deal has to take as no trade-in.
    inventory_item* get_item(u32 slot, int) const override
    {
        const auto found = held.find(slot);
        return found == held.end() ? nullptr : found->second;
    }
    u32 money() const override { return cash; }
    // The change is signed while the cash is not, so the sum is made in 64 bits: 400 with a change
    // of -200 leaves 200, and 0 with +100 leaves 100.
    void money_change(s32 delta, u8) override { cash = u32(s64(cash) + delta); }
    // Room is a plain switch here: the item and the other arguments are ignored, and a refusal is
    // the no_room value.
    take_info how_much(const inventory_item*, int, int, u32, const inventory_item*) const override
    {
        return room ? take_info{1, 2} : no_room;
    }
    bool drop_by_slot(u32 slot, u8 count, const gtl::weak_ptr<uobject>& target, gtl::weak_ptr<uobject>& out,
                      bool attach) override
    {
        // The request is recorded as it came, before any answer. The item handed out does not
        // depend on covered, so a drop that falls short still yields one.
        drops.push_back({slot, count, target.get(), attach});
        out = dropped;
        return covered;
    }

    struct drop {
        u32 slot;
        u8 count;
        uobject* target;
        bool attach;
    };
    // Plain pointers: the fixture's own references keep the items alive, and a row may clear the
    // map freely.
    std::map<u32, inventory_item*> held;
    u32 cash = 0;
    bool room = true;
    bool covered = true;
    gtl::weak_ptr<uobject> dropped;
    std::vector<drop> drops;
};

// The inventory is a member, handed out from a const method through a const_cast. That holds
// because the fixture creates the player as a non-const object.
class stall_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<stall_inventory*>(&bag); }
    stall_inventory bag;
};

// A reference block that answers one object.
struct fixed_ref : vs::entity_t<vs::ref> {
    // A weak pointer, so a reference can also answer null, which the rows use for a linked player
    // that is gone.
    gtl::weak_ptr<uobject> object;
    gtl::weak_ptr<uobject> get_target_entity(vs::pin_input*) const override { return object; }
};

// A block whose input counts the signals it hears.
struct listener : vs::block {
    int heard = 0;
    vs::pin_input in{this, vs::on<&listener::hear>{}};
    void hear() { ++heard; }
};

// Writes a record and loads it into the block. It returns void because ASSERT_TRUE needs that, and
// a failed assert leaves this helper but not the test that called it.
template <class Block>
void load(Block& block, const vfx::script_block& record, u16 version = 20)
{
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
        // The two position fields come before the block's own settings; without them the settings
        // would be read from the wrong place.
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        record.settings(out);
    });
    // The reader gets a bare pointer into bytes, which stays in scope until the load is done.
    u_archive_ptr archive = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    ASSERT_TRUE(archive);
    block.load_dynamic(*archive, version);
}

class trade_blocks : public testing::Test {
protected:
    void SetUp() override
    {
        // The blocks find the player through the global level, so it is swapped for the test's
        // level and the old one is kept for TearDown.
        previous_level = std::exchange(g_level, &level);
        player = gtl::intrusive_ptr<stall_player>(new stall_player);
        level.the_player = player.get();
        offer = gtl::intrusive_ptr<plain_item>(new plain_item);
        gun = gtl::intrusive_ptr<priced_weapon>(new priced_weapon);
        other = gtl::intrusive_ptr<plain_item>(new plain_item);
    }
    void TearDown() override
    {
        // Cleared while the player still exists; the fixture's reference to it goes only when the
        // members are destroyed, after TearDown.
        level.the_player = nullptr;
        g_level = previous_level;
    }
    // The output's signals as heard by a listener linked to it.
    listener& hear(vs::pin_output& out)
    {
        // Each listener is allocated on its own, so its pin keeps its address when the vector
        // grows. It also outlives the block linked to it, since blocks are locals of the tests.
        listeners.emplace_back(std::make_unique<listener>());
        EXPECT_TRUE(out.link(&listeners.back()->in));
        return *listeners.back();
    }
    fixed_ref& refer(vs::pin_output& out, uobject* object)
    {
        refs.emplace_back(std::make_unique<fixed_ref>());
        // The reference does not own the object; the caller must keep it alive for as long as the
        // block should find it.
        refs.back()->object = gtl::weak_ptr<uobject>(object);
        EXPECT_TRUE(out.link(&refs.back()->connection));
        return *refs.back();
    }

    support::player_level level;
    igame_level* previous_level = nullptr;
    gtl::intrusive_ptr<stall_player> player;
    gtl::intrusive_ptr<plain_item> offer, other;
    gtl::intrusive_ptr<priced_weapon> gun;
    std::vector<std::unique_ptr<listener>> listeners;
    std::vector<std::unique_ptr<fixed_ref>> refs;
};

// Each row builds a new deal with new listeners, so counts start at 0, while the player, the offer
// and the weapons are shared and set again before the commit.
TEST_F(trade_blocks, the_deal_charges_the_cost_after_the_trade_in_checking_room_then_money)
{
    enum owned { nothing, weapon_300, not_a_weapon };
    enum outcome { success, nomoney, toomany };
    struct row {
        const char* what;
        u32 slot;
        owned in_slot;
        u32 cost, money;
        bool room, offered;
        outcome expected;
        u32 money_after;
    };
    // The price is the cost less the weapon's 300. 500 becomes 200, so 400 leaves 200 and 199 is
    // one short. 200 becomes a gain of 100, paid even to an empty purse. In slots 0, 3 and 9 the
    // full 500 is due: 600 leaves 100 and 400 fails. With 5000 and no room the answer is toomany,
    // so room is asked before money. Without an offer, 60 less 50 leaves 10.
    const row rows[] = {
        {"500 over a weapon of 300", 2, weapon_300, 500, 400, true, true, success, 200},
        {"200 over a weapon of 300, no money", 2, weapon_300, 200, 0, true, true, success, 100},
        {"not enough after the trade-in", 2, weapon_300, 500, 199, true, true, nomoney, 199},
        {"slot 0 earns nothing", 0, weapon_300, 500, 600, true, true, success, 100},
        {"slot 3 earns nothing", 3, weapon_300, 500, 400, true, true, nomoney, 400},
        {"slot 9 earns nothing", 9, weapon_300, 500, 600, true, true, success, 100},
        {"an item that is no weapon earns nothing", 2, not_a_weapon, 500, 400, true, true, nomoney, 400},
        {"an empty slot earns nothing", 2, nothing, 300, 400, true, true, success, 100},
        {"a full inventory, money or not", 2, weapon_300, 500, 5000, false, true, toomany, 5000},
        {"no offer: the plain cost, no room asked", 2, weapon_300, 50, 60, false, false, success, 10},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vs::trade_deal deal;
        load(deal, vfx::trade_deal_block(r.cost, "name", "text"));
        EXPECT_EQ(deal.cost, r.cost);
        EXPECT_EQ(deal.wpn_name, str_shared("name"));
        // With no offer there is no slot to look in, so the weapon held in slot 2 takes nothing
        // off the cost, and the false room flag is not consulted.
        if (r.offered)
            refer(deal.target, offer.get());
        listener& rich = hear(deal.success);
        listener& poor = hear(deal.nomoney);
        listener& full = hear(deal.toomany);
        // The trade-in is looked up in the offered item's slot, so the offer and the held weapon
        // must be given the same number.
        offer->slot = r.slot;
        offer->shown = 0;
        gun->price = 300;
        player->bag.held.clear();
        if (r.in_slot == weapon_300)
            player->bag.held[r.slot] = gun.get();
        if (r.in_slot == not_a_weapon)
            player->bag.held[r.slot] = other.get();
        player->bag.cash = r.money;
        player->bag.room = r.room;
        // Called directly and not through the queue, so the outcome is known when it returns.
        deal.commit();
        // All three outputs are checked in every row, so a second signal beside the expected one
        // fails as well.
        EXPECT_EQ(rich.heard, r.expected == success ? 1 : 0);
        EXPECT_EQ(poor.heard, r.expected == nomoney ? 1 : 0);
        EXPECT_EQ(full.heard, r.expected == toomany ? 1 : 0);
        EXPECT_EQ(player->bag.cash, r.money_after);
        // hud_show is expected once for a purchase and not at all when the deal is refused or has
        // no offer.
        EXPECT_EQ(offer->shown, r.expected == success && r.offered ? 1 : 0) << "the bought item is told";
    }
}

TEST_F(trade_blocks, the_deal_keeps_its_price_in_range_and_pays_nothing_without_a_player)
{
    support::log_capture log;
    vs::trade_deal deal;
    // The largest u32 is brought down to the limit on loading, with one log line, and the block
    // stays usable.
    load(deal, vfx::trade_deal_block(0xFFFFFFFFu));
    EXPECT_EQ(deal.cost, vs::trade_deal::cost_limit);
    EXPECT_EQ(log.count("!G trade deal"), 1);

    // The largest cost against a rich player: taken, never turned into pay.
    refer(deal.target, offer.get());
    listener& rich = hear(deal.success);
    // The change passed to the inventory is an s32. A cost beyond its range could turn into a
    // positive change and add money where it should take it.
    player->bag.cash = 0xFFFFFFF0u;
    deal.commit();
    EXPECT_EQ(rich.heard, 1);
    EXPECT_EQ(player->bag.cash, 0xFFFFFFF0u - vs::trade_deal::cost_limit);

    // A trade-in far above the cost: the change a spend can carry.
    gun->price = 0xFFFFFFFFu;
    // Slot 2 is the offer's default slot. The link to the offer made above is still in place after
    // the second load, so the trade-in is found.
    player->bag.held[2] = gun.get();
    load(deal, vfx::trade_deal_block(0));
    player->bag.cash = 0;
    deal.commit();
    EXPECT_EQ(player->bag.cash, u32(std::numeric_limits<s32>::max()));

    level.the_player = nullptr;
    deal.commit();
    // The two successes are those of the commits above; the one without a player logs a line and
    // adds no signal.
    EXPECT_EQ(rich.heard, 2);
    EXPECT_EQ(log.count("no player on the level"), 1);
}

// The whole list is compared, so a pin that is added, removed, renamed or moved fails the test.
TEST_F(trade_blocks, the_deal_pins_are_in_their_order)
{
    vs::trade_deal deal;
    EXPECT_EQ(flow_test::input_names(deal), (flow_test::strings{"activate", "commit"}));
    EXPECT_EQ(flow_test::output_names(deal), (flow_test::strings{"reference", "nomoney", "success", "toomany"}));
}

TEST_F(trade_blocks, taking_an_item_asks_marks_and_finishes_or_says_toomany_and_finds_its_receiver)
{
    support::log_capture log;
    struct row {
        const char* what;
        bool takeable;
        u8 flags8;
        bool linked_player, linked_gone;
        int finished, refused;
        const char* logged;
    };
    // Bit 0x4 of the flags makes the question a relaxed one: 0x2 asks with 0 and 0x6 with 1. A
    // link to a player that is gone does not fall back to the level's player: the take logs a line
    // and signals neither output.
    const row rows[] = {
        {"taken by the level's player", true, 0x2, false, false, 1, 0, nullptr},
        {"relaxed, taken by the linked player", true, 0x6, true, false, 1, 0, nullptr},
        {"refused", false, 0x2, false, false, 0, 1, nullptr},
        {"a linked player that is gone", true, 0x2, true, true, 0, 0, "can't find player on level for take_item"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Cleared for each row, so that a count of 1 belongs to this row alone.
        log.clear();
        vs::trade_take_item take;
        load(take, vfx::trade_take_item_block(r.flags8));
        EXPECT_EQ(take.flags8, r.flags8);
        refer(take.target, offer.get());
        gtl::intrusive_ptr<stall_player> gone;
        if (r.linked_player)
            refer(take.player, r.linked_gone ? nullptr : player.get());
        listener& finished = hear(take.finish);
        listener& refused = hear(take.toomany);
        offer->takeable = r.takeable;
        // The offer is shared by the rows, and its earlier answers would spoil the comparison
        // below.
        offer->asked_relaxed.clear();
        take.on_activate();
        EXPECT_EQ(finished.heard, r.finished);
        EXPECT_EQ(refused.heard, r.refused);
        // Comparing with a list of one value checks two things: the relaxed flag passed on, and
        // that the item was asked exactly once.
        if (!r.logged)
            EXPECT_EQ(offer->asked_relaxed, std::vector<int>({(r.flags8 & 0x4) ? 1 : 0}));
        else
            EXPECT_EQ(log.count(r.logged), 1);
    }

    // Something that is no inventory item: named, nothing signalled.
    vs::trade_take_item take;
    // A bare uobject is not an inventory item, so the take has a target but nothing it can take.
    gtl::intrusive_ptr<uobject> rock(new uobject);
    refer(take.target, rock.get());
    listener& finished = hear(take.finish);
    take.on_activate();
    EXPECT_EQ(finished.heard, 0);
    EXPECT_EQ(log.count("is not an inventory_item"), 1);
}

TEST_F(trade_blocks, the_take_check_waits_on_the_timer_queue_and_leaves_with_the_block)
{
    timer_queue& timers = engine.timing().queue();
    // The queue belongs to the engine and may hold other entries, so sizes are compared with this
    // start value and not with 0.
    const u32 queued = timers.size();
    {
        // The inner scope ends the block's life before the last count is made.
        vs::trade_take_item take;
        // 0x3 adds bit 0x1 to the 0x2 that answered at once in the test above. With it, activation
        // puts a check on the timer queue.
        load(take, vfx::trade_take_item_block(0x3));
        refer(take.target, offer.get());
        take.on_activate();
        EXPECT_EQ(timers.size(), queued + 1);
        // The check is called by hand instead of by the timer queue. After it and the block's
        // destruction, the queue must be back at its starting size.
        take.mt_take();
    }
    EXPECT_EQ(timers.size(), queued) << "the destroyed block's check is gone";
}

TEST_F(trade_blocks, purging_a_slot_counts_finds_its_player_and_remembers_the_last_item)
{
    support::log_capture log;
    gtl::intrusive_ptr<uobject> table(new uobject);
    struct row {
        const char* what;
        u8 slot, counter;
        bool attach;
        u16 version;
        bool covered;
        bool link_player, link_gone;
        size_t drops;
        int success, failed, finished;
    };
    // A stack that falls short is still asked for the full 3 units, then signals failed and
    // finished. Slot 22 is refused before any drop and signals nothing, not even finished. A
    // linked player that is gone falls back to the level's player, unlike the take block.
    const row rows[] = {
        {"one weapon onto the table", 2, 1, true, 20, true, false, false, 1, 1, 0, 1},
        {"before version 18 nothing is attached", 2, 1, true, 17, true, false, false, 1, 1, 0, 1},
        {"255 units of a stack", 8, 255, false, 20, true, false, false, 1, 1, 0, 1},
        {"3 of a stack of 2", 8, 3, false, 20, false, false, false, 1, 0, 1, 1},
        {"slot 22 does nothing", 22, 1, false, 20, true, false, false, 0, 0, 0, 0},
        {"a linked player that is gone: the level's", 2, 1, false, 20, true, true, true, 1, 1, 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vs::trade_purge_slot purge;
        // The version goes to the writer and to the load alike, so both follow the same layout.
        load(purge,
             vfx::trade_purge_slot_block({.slot = r.slot, .counter = r.counter, .attach_entity = r.attach,
                                          .version = r.version}),
             r.version);
        // The attach flag counts from version 18 on: the row at version 17 asks for it and still
        // loads as false.
        EXPECT_EQ(purge.attach_entity, r.attach && r.version >= 18);
        refer(purge.target, table.get());
        if (r.link_player)
            refer(purge.player, r.link_gone ? nullptr : player.get());
        listener& whole = hear(purge.success);
        listener& short_of = hear(purge.failed);
        listener& finished = hear(purge.finish);
        // The player is shared by the rows, so the drops of the row before would be counted again.
        player->bag.drops.clear();
        player->bag.covered = r.covered;
        // The weapon stands for whatever was dropped, even for slot 8; the test just compares the
        // pointer.
        player->bag.dropped = gtl::weak_ptr<uobject>(gun.get());
        EXPECT_EQ(purge.get_target_entity(nullptr).get(), nullptr) << "no item before the first purge";
        purge.on_activate();
        // An assert and not an expectation, because the first drop is read next and must exist.
        ASSERT_EQ(player->bag.drops.size(), r.drops);
        if (r.drops) {
            EXPECT_EQ(player->bag.drops[0].slot, r.slot);
            EXPECT_EQ(player->bag.drops[0].count, r.counter);
            EXPECT_EQ(player->bag.drops[0].target, table.get());
            EXPECT_EQ(player->bag.drops[0].attach, r.attach && r.version >= 18);
            // The block keeps the item the drop handed out and offers it as an entity, even when
            // the drop fell short.
            EXPECT_EQ(purge.get_target_entity(nullptr).get(), gun.get());
        }
        EXPECT_EQ(whole.heard, r.success);
        EXPECT_EQ(short_of.heard, r.failed);
        EXPECT_EQ(finished.heard, r.finished);
    }

    // A linked object that is not the player: named, nothing dropped.
    vs::trade_purge_slot purge;
    load(purge, vfx::trade_purge_slot_block({.slot = 2}));
    refer(purge.target, table.get());
    // The link answers a live object of the wrong kind. Here the block does not turn to the
    // level's player, as it does when the linked one is gone.
    refer(purge.player, table.get());
    player->bag.drops.clear();
    purge.on_activate();
    EXPECT_TRUE(player->bag.drops.empty());
    // The log is not cleared in this test, so a count of 1 also shows that the rows above, the
    // gone player's included, did not write this line.
    EXPECT_EQ(log.count("can't find player on level for take_item"), 1);
}

TEST_F(trade_blocks, the_purge_pins_are_in_their_order)
{
    vs::trade_purge_slot purge;
    EXPECT_EQ(flow_test::input_names(purge), (flow_test::strings{"activate", "ref"}));
    EXPECT_EQ(flow_test::output_names(purge),
              (flow_test::strings{"destination", "finished", "success", "failed", "player"}));
}

} // namespace trade_block_cases
