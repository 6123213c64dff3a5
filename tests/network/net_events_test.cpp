// The game event stream: sizes and layouts, the packet reader's checks, the
// id order, the timing rule, the host's checks with their merges, and the
// applies, over a host core and a client core on one world of plain
// objects.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "network/event_world.h"
#include "network/net_console.h"
#include "network/net_clone_item.h"
#include "network/net_core.h"
#include "network/net_event_reader.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using namespace net_events;

// A core that plays the host without any connection. It fills slot 0 and has four player slots, so
// tests can set the progress, team and object of other players directly.
class host_core final : public net_core {
public:
    host_core()
    {
        host = offline_host;
        local_slot = 0;
        // Both cores use session 1 because many tests write 1 into events by hand. An event of any
        // other session is consumed at its turn without being applied.
        session = 1;
        (void)players.resize(4);
    }
    // The derived destructor body runs before the base destructor, so net_core's own teardown sees
    // a null host and not offline_host.
    ~host_core() override { host = nullptr; }
};

// The receiving side. It counts as a client by the override alone, with no connection behind it,
// so packets have to be handed to process_events by the test.
class client_core final : public net_core {
public:
    client_core()
    {
        // Slot 2 is the local player here. The chat test changes the team of players[2] to move
        // the local player, and the control test spawns a body for this slot.
        local_slot = 2;
        session = 1;
        (void)players.resize(4);
    }
    bool is_client() const override { return true; }
};

// Copies the raw bytes of an event as they would stand in a packet, so a test can damage the copy
// while the event stays intact.
std::vector<u8> bytes_of(const net_event& e) { return std::vector<u8>(e.data(), e.data() + e.size()); }

// A type-1 packet of the events, back to back.
std::vector<u8> packet_of_events(std::initializer_list<net_event> events)
{
    std::vector<u8> packet;
    for (const net_event& e : events) {
        // The bytes are held in a named vector because begin and end must come from the same
        // container. Two separate calls to bytes_of would give iterators into two different
        // copies.
        const std::vector<u8> b = bytes_of(e);
        packet.insert(packet.end(), b.begin(), b.end());
    }
    return packet;
}

// Checks the size of an event of each made type against numbers worked out by hand. A clone's
// block adds 6 bytes (30 to 36), and a destroy is 5 bytes plus 2 for each id, so 7 for one. A chat
// is 4 bytes plus its text with the zero byte.
TEST(net_events, sizes_follow_the_header_and_the_counts)
{
    const clone_item items[3] = {{1, 300, 0xFFFF}, {2, 301, 300}, {3, 302, 300}};
    clone_head plain_head, block_head;
    block_head.has_block = true;
    const u16 ids[2] = {5, 6};
    // Longer than a chat can carry: the 300 characters are cut to 254, and with the zero byte and
    // the 4 bytes in front that makes 259.
    const std::string long_text(300, 'x');
    struct size_case {
        const char* name;
        net_event event;
        u32 size;
    } cases[] = {
        {"signal", make_signal(1, 0x1234, 7, 2, true), 10},
        {"hit", make_hit(1, false, {}), 14},
        {"explosion", make_expl(1, true, {}, {1, 2, 3}, 4), 30},
        {"clone of 3 items", make_clone(1, false, plain_head, items, 3), 30},
        {"clone of 3 items with a block", make_clone(1, true, block_head, items, 3), 36},
        {"ui clone of 2", make_ui_clone(1, 9, 4, 1, ids, 2), 14},
        {"destroy of one object", make_destroy(1, 5, false, ids, 1), 7},
        {"use", make_use(1, 1, 2, 3, 4), 7},
        {"throw", make_throw(1, {}), 35},
        {"flag capture", make_ctf(1, 3, {}, true), 10},
        {"headquarters", make_hq(1, {}), 8},
        {"input", make_input(1, {}, 1, 2, 3), 11},
        {"chat of 300 characters", make_chat(1, 2, 2, long_text.c_str()), 259},
        {"loot", make_loot(1, 1, 2, 0), 14},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.event.empty());
        EXPECT_EQ(c.event.size(), c.size);
        EXPECT_EQ(c.event.bytes(), c.size);
        // A newly made event carries the session it was given and age 0. Age is added when the
        // event is queued, not when it is made.
        EXPECT_EQ(c.event.session(), 1u);
        EXPECT_EQ(c.event.age(), 0u);
    }
    EXPECT_EQ(cases[12].event.data()[3], 255u) << "254 characters and the zero byte";
    // A type without a layout reports size 0, which a caller has to tell apart from a real size
    // before it steps forward by it.
    const u8 unknown[2] = {20, 0};
    EXPECT_EQ(size_of(unknown), 0u);
    EXPECT_EQ(head_size(31), 0u);
}

// 0xFFFF is kept free as the mark for no id, so the id after 0xFFFE is 0. The order of two ids is
// then judged relative to the counter and not by their plain values.
TEST(net_events, ids_wrap_before_0xffff_and_order_around_the_counter)
{
    EXPECT_EQ(net_core::next_id(0xFFFE), 0u);
    EXPECT_EQ(net_core::next_id(5), 6u);
    // An id above the counter is taken to come from before the wrap, so it is older than one at or
    // below it. With the counter at 5, 6 comes before 4 and 0xFFF0 before 3, while two ids on the
    // same side of the counter compare as plain numbers.
    struct order_case {
        u16 a, b, counter;
        bool less;
    } cases[] = {
        {0xFFF0, 3, 5, true}, {3, 4, 5, true},  {4, 3, 5, false}, {3, 3, 5, false},
        {5, 3, 5, false},     {3, 5, 5, true},  {3, 0xFFF0, 5, false}, {0xFFF0, 0xFFF1, 5, true},
        {6, 4, 5, true},      {4, 6, 5, false}, {0xFFFE, 0, 5, true},
    };
    for (const order_case& c : cases)
        EXPECT_EQ(net_core::event_id_less(c.a, c.b, c.counter), c.less) << c.a << " vs " << c.b << " at " << c.counter;
}

// A packet of events with one bad event among them: what came before is
// kept, the rest goes, with the reason.
TEST(net_events, the_reader_takes_no_count_or_length_on_trust)
{
    const auto packet_of = [](std::initializer_list<std::vector<u8>> parts) {
        std::vector<u8> out;
        for (const auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const std::vector<u8> use = bytes_of(make_use(1, 1, 2, 0, 0));
    const u16 ids[3] = {1, 2, 3};
    // The count still says 3 ids, but the last byte is cut off: 11 bytes become 10, so the third
    // id would be read past the end of the packet.
    std::vector<u8> destroy_past = bytes_of(make_destroy(1, 1, false, ids, 3));
    destroy_past.resize(destroy_past.size() - 1);
    std::vector<u8> chat_zero = bytes_of(make_chat(1, 1, 2, "hi"));
    // Byte 3 is the text length including the zero byte, so a valid value is at least 1. For "hi"
    // it was 3.
    chat_zero[3] = 0;
    std::vector<u8> chat_unended = bytes_of(make_chat(1, 1, 2, "hi"));
    // The length stays right, but the byte that should end the text no longer does.
    chat_unended.back() = 'x';
    std::vector<u8> chat_long = bytes_of(make_chat(1, 1, 2, "hi"));
    // The length now claims 255 bytes where 3 follow, so the text would run past the packet.
    chat_long[3] = 255;
    // An item is a source, a new id and a parent. The second one names source 2 but has 0xFFFF for
    // its new id, so no copy could be made under it.
    const clone_item bad_items[2] = {{1, 300, 0xFFFF}, {2, 0xFFFF, 300}};
    const std::vector<u8> bad_clone = bytes_of(make_clone(1, false, {}, bad_items, 2));
    // The middle item has 0xFFFF in all three fields, which marks the border between two runs. It
    // must not be confused with an item that has a source but no new id.
    const clone_item runs[3] = {{1, 300, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF}, {1, 301, 0xFFFF}};
    const std::vector<u8> two_runs = bytes_of(make_clone(1, false, {}, runs, 3));
    const std::vector<u8> unknown_type = {21, 0};
    // A fault ends the reading, since the start of the next event can't be known after a bad
    // length; that is why the use after the zero-length chat is not read. A drop skips one event
    // whose size is known and goes on, as with the bad clone. The unknown type 21 is stepped over
    // as a bare two-byte header and counts as neither read nor dropped.
    struct reader_case {
        const char* name;
        std::vector<u8> packet;
        u32 read, dropped;
        bool fault;
    } cases[] = {
        {"two uses", packet_of({use, use}), 2, 0, false},
        {"destroy ids past the packet", packet_of({use, destroy_past}), 1, 0, true},
        {"chat length 0", packet_of({use, chat_zero, use}), 1, 0, true},
        {"chat without its zero byte", packet_of({chat_unended, use}), 0, 0, true},
        {"chat past the packet", packet_of({use, chat_long}), 1, 0, true},
        {"a clone naming no new id", packet_of({bad_clone, use}), 1, 1, false},
        {"a marker between two runs is no missing id", packet_of({two_runs}), 1, 0, false},
        {"a type above 15 carries no body", packet_of({unknown_type, use}), 1, 0, false},
        {"a cut header", packet_of({use, {9}}), 1, 0, true},
        {"a use cut in its body", packet_of({{9, 0, 1, 0}}), 0, 0, true},
    };
    for (const reader_case& c : cases) {
        SCOPED_TRACE(c.name);
        u_vector<net_event> out;
        // The reader fills the vector as it goes, so after a fault the vector still holds the good
        // events from before it.
        const read_result result = read_events(c.packet.data(), u32(c.packet.size()), out);
        EXPECT_EQ(result.read, c.read);
        EXPECT_EQ(out.size(), c.read);
        EXPECT_EQ(result.dropped, c.dropped);
        EXPECT_EQ(result.fault != nullptr, c.fault);
    }
}

// Gives the tests one world, a clock they move by hand and both cores. No event passes between the
// cores by itself: a test builds a packet and hands it to one of them. The members are destroyed
// in reverse order, so the cores go while the world and the clock still exist.
class events_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The friendly fire test and TearDown both run a network command through the console, so
        // the commands have to be registered first.
        net_console::register_commands();
        engine.network_mode = 1;
        // The casts give both pointers one type, which the braced list needs for its type to be
        // deduced. All four slots start on the red team, and the chat test relies on that for its
        // sender in slot 1.
        for (net_core* core : {static_cast<net_core*>(&host), static_cast<net_core*>(&client)})
            for (u32 slot = 0; slot < 4; ++slot)
                core->players[slot].team(net_player::team_red);
    }
    // The console setting and the engine's mode outlive the fixture, so both are put back here.
    // Otherwise a test that turned friendly fire off would change the result of a later one.
    void TearDown() override
    {
        console()->execute("net_friendly_fire 1");
        engine.network_mode = 0;
    }
    // A hit by `initiator` on `target`, as the host receives it.
    net_event hit_event(u16 initiator, u16 target, float power, bool forced = false, u32 bone = 3,
                        bool live_only = false)
    {
        hit_payload p;
        // The first word holds the initiator in bits 0 to 15, the target in bits 16 to 31, the
        // bone in the 7 bits from 32 and the second bone from bit 39. The casts to u64 come before
        // the shifts because the bones lie past bit 31.
        p.word = u64(initiator) | (u64(target) << 16) | (u64(bone) << 32) | (u64(no_bone) << 39);
        // Power is a fraction of 100 in 16 bits, so 60 is stored as 39321. Bit 31 marks a
        // live-only hit. A forced hit carries no power, so its field is 0 whatever the argument
        // says.
        p.power_word = (forced ? 0 : fraction_q(power, 65535)) | (31u << 26) | (live_only ? 1u << 31 : 0);
        return make_hit(host.session, forced, p);
    }
    level_test::manual_clock clock;
    vfx::net::event_world world;
    host_core host;
    client_core client;
};

// Sends two hits through receive_event and looks at what is pending. Hits by the same initiator on
// the same bone of the same target add up to at most 100, so 60 + 70 gives 100 and not 130.
TEST_F(events_fixture, hits_merge_into_a_pending_hit_by_the_parts_rules)
{
    // Only 12 is a player, which the last case needs: the forced hit has to land on a player to
    // cancel the hits that player made.
    for (u16 id : {10, 11, 12})
        world.add(id, {0, 0, 0}, id == 12);
    struct merge_case {
        const char* name;
        // In the last case the first hit is made by 12 and the second is a forced hit on 12. The
        // first hit stays in the queue with its power of 60, but its target becomes 0xFFFF, so two
        // events are still queued.
        std::vector<std::pair<u16, u16>> hits; // {initiator, target}, powers 60 then 70
        bool second_forced;
        bool second_live_only_first;
        u32 queued;
        float first_power;
        u8 first_type;
        u16 first_target;
    } cases[] = {
        {"60 + 70 by one initiator on one bone", {{10, 11}, {10, 11}}, false, false, 1, 100.0f, hit, 11},
        {"another initiator stays apart", {{10, 11}, {12, 11}}, false, false, 2, 60.0f, hit, 11},
        {"a forced hit makes the pending one forced", {{10, 11}, {10, 11}}, true, false, 1, 0.0f, forced_hit, 11},
        {"a forced hit on a player cancels its live-only hits", {{12, 11}, {10, 12}}, true, true, 2, 60.0f, hit,
         0xFFFF},
    };
    for (const merge_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the queue and the host's progress, or the second case would merge its hits into
        // those left by the first.
        host.events.clear();
        host.players[0].next_event = 0xFFFF;
        net_event first = hit_event(c.hits[0].first, c.hits[0].second, 60, false, 3, c.second_live_only_first);
        host.receive_event(std::move(first), 0);
        host.receive_event(hit_event(c.hits[1].first, c.hits[1].second, 70, c.second_forced), 0);
        ASSERT_EQ(host.events.size(), c.queued);
        const hit_payload p = hit_payload::read(host.events[0].event);
        // The tolerance covers the rounding of the stored power, whose step is 100 / 65535, about
        // 0.0015.
        EXPECT_NEAR(fraction_value(p.power(), 65535), c.first_power, 0.01f);
        EXPECT_EQ(host.events[0].event.type(), c.first_type);
        EXPECT_EQ(p.target(), c.first_target);
    }
}

// Calls check_hit directly, so nothing is queued and the answer depends only on the world, the
// console setting and the hit itself.
TEST_F(events_fixture, the_hit_check_rejects_weak_hits_and_friendly_fire_by_the_console)
{
    world.add(20, {}, true);
    world.add(21, {}, true);
    world.add(22, {}, false);
    // 20 is friendly to the player 21 and to the NPC 22. The console setting matters only between
    // the two players: a friendly NPC is refused even when it is 1.
    world.friendly = {{20, 21}, {20, 22}};
    // A power of 0.0005 is about a third of one storage step, so it reaches the check as 0. An
    // initiator of 0xFFFF is friendly to nobody, so its hit passes with friendly fire off. Target
    // 99 was never added to the world.
    struct check_case {
        const char* name;
        const char* friendly_fire;
        u16 initiator, target;
        float power;
        bool accepted;
    } cases[] = {
        {"power 0.0005", "1", 0xFFFF, 21, 0.0005f, false},
        {"friendly players with friendly fire", "1", 20, 21, 50, true},
        {"friendly players without friendly fire", "0", 20, 21, 50, false},
        {"a friendly player and an NPC", "1", 20, 22, 50, false},
        {"a hit on nothing", "1", 20, 99, 50, false},
        {"no initiator", "0", 0xFFFF, 21, 50, true},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        console()->execute("net_friendly_fire %s", c.friendly_fire);
        net_event e = hit_event(c.initiator, c.target, c.power);
        EXPECT_EQ(host.check_hit(e), c.accepted);
    }
}

TEST_F(events_fixture, a_host_clone_becomes_an_event_that_carries_its_items_block_and_player)
{
    world.add(100, {0, 0, 0}, true);
    world.add(101);
    world.add(102);
    // The pointer serves only as a key: block_keys maps this address to owner 102, graph 1 and
    // block 4, so any distinct address would do.
    const auto* asking = reinterpret_cast<const vs::block*>(&world);
    world.block_keys.push_back({{102, 1, 4}, asking});
    const auto items_of = [](u32 count) {
        u_vector<net_clone_item> items;
        // With three items the middle one is the empty marker between two runs. Otherwise the new
        // ids count up from 300, so the root, which comes last, is 301 for two items.
        for (u32 i = 0; i < count; ++i)
            (void)items.push_back(i == 1 && count == 3 ? net_clone_item{} : net_clone_item{100, u16(300 + i), 0xFFFF});
        return items;
    };
    net_clone_origin origin;
    origin.block = asking;
    u_vector<net_clone_item> items = items_of(3);
    host.send_clone(world.ref(100), items, world.ref(101), {}, world.ref(102), 1, origin);
    // An empty vector is the sign of success. When nothing is sent the items stay with the caller,
    // who still has their ids to release, as the cases below check.
    EXPECT_TRUE(items.empty()) << "the event took the items over";
    ASSERT_EQ(host.events.size(), 1u);
    const net_event& clone = host.events[0].event;
    EXPECT_EQ(host.events[0].kind, kind_clone);
    EXPECT_EQ(clone.size(), 36u) << "three items with a block";
    const clone_head head = read_clone_head(clone);
    EXPECT_EQ(head.place, 101);
    EXPECT_EQ(head.parent, 102);
    EXPECT_TRUE(head.clone_flag);
    EXPECT_EQ(head.block.entity(), 102);
    EXPECT_EQ(head.block.block, 4);
    EXPECT_EQ(clone_item_at(clone, 1).source, 0xFFFF) << "the marker between the runs travels";
    EXPECT_EQ(host.clones_queued(), 1u);

    // One more than the longest clone, a client core, and a spawn whose origin names no player.
    // All three must leave both the queue and the item list as they were.
    struct unsent_case {
        const char* name;
        net_core& core;
        u32 count;
        int spawn;
    } cases[] = {
        {"a client makes no clone", client, 2, 0},
        {"more items than an event holds", host, 256, 0},
        {"a spawn with no ready player", host, 2, 1},
    };
    for (const unsent_case& c : cases) {
        u_vector<net_clone_item> kept = items_of(c.count);
        net_clone_origin spawn;
        spawn.spawn = c.spawn;
        c.core.send_clone(world.ref(100), kept, world.ref(101), {}, {}, 0, spawn);
        EXPECT_EQ(kept.size(), c.count) << c.name << ": the caller gives the ids back";
        // The host still holds the clone sent above, so an unchanged queue has one event there and
        // none on the client.
        EXPECT_EQ(c.core.events.size(), &c.core == &host ? 1u : 0u) << c.name;
    }

    // A spawn for slot 1: the player is made ready and plays the root.
    net_clone_origin spawn;
    // The host assigns the player at the moment of sending: the checks below pass without the
    // clock moving or the queue being updated.
    spawn.spawn = 1;
    spawn.player = 1;
    spawn.team = net_player::team_green;
    u_vector<net_clone_item> body = items_of(2);
    host.send_clone(world.ref(100), body, world.ref(101), {}, {}, 0, spawn);
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[1].event.type(), spawn_clone);
    EXPECT_EQ(read_clone_head(host.events[1].event).slot, 1);
    EXPECT_EQ(host.players[1].entity_id, 301) << "the root, listed last";
    EXPECT_EQ(host.players[1].state(), net_player::playing);
    EXPECT_EQ(host.players[1].team(), net_player::team_green);
}

// Follows the ids of a ui clone through three ends: objects made from them, data gone when the
// event applies, and the event cleared while still waiting. In the last two the ids must be
// released, or they would stay taken with no object using them.
TEST_F(events_fixture, a_ui_clone_carries_up_to_three_fresh_ids_and_gives_them_back_when_unmade)
{
    world.add(100);
    // The key is a sub-class and a data id, the value the number of objects the data makes. Data
    // 12 is left out on purpose, and the 4 of data 10 is over the limit of 3.
    world.ui_counts[{1, 9}] = 2;
    world.ui_counts[{1, 10}] = 4;
    world.ui_counts[{2, 11}] = 1;
    support::log_capture log;
    host.send_ui_clone(1, 9, world.ref(100));
    host.send_ui_clone(1, 10, world.ref(100));
    host.send_ui_clone(1, 12, world.ref(100));
    client.send_ui_clone(1, 9, world.ref(100));
    EXPECT_TRUE(client.events.empty()) << "the host's alone";
    ASSERT_EQ(host.events.size(), 1u) << "data of 4 objects and missing data send nothing";
    EXPECT_EQ(log.count("the weapon data 10 of sub-class 1 makes 4 objects"), 1);
    const net_event& ui = host.events[0].event;
    EXPECT_EQ(host.events[0].kind, kind_ui_clone);
    // 10 bytes and two ids of 2 bytes each.
    EXPECT_EQ(ui.size(), 14u);
    EXPECT_EQ(ui_clone_id_count(ui), 2u);
    EXPECT_EQ(world.next_id, 502) << "only the sent clone drew ids";

    // Only the making fails for data marked gone. The count is still known, so the send below goes
    // through and draws id 502.
    world.ui_gone.insert(11);
    host.send_ui_clone(2, 11, world.ref(100));
    clock.advance(net_core::event_delay_ms + 1);
    host.update_queues();
    ASSERT_EQ(world.ui_made.size(), 1u);
    EXPECT_EQ(world.ui_made[0].data_id, 9u);
    EXPECT_EQ(world.ui_made[0].ids, (std::vector<u16>{500, 501}));
    EXPECT_EQ(world.ui_made[0].parent, 100);
    EXPECT_EQ(world.ui_made[0].clone_marker, 2) << "the registry knows it makes a ui clone's objects";
    // The marker is back at 0 once the queue is done, so objects created later are not taken for
    // copies of a clone.
    EXPECT_EQ(engine.cloning, 0);
    EXPECT_EQ(world.released, (std::vector<u16>{502})) << "data gone by then: the id goes back";

    // Cleared before it applies, a ui clone gives its ids back.
    world.released.clear();
    host.send_ui_clone(1, 9, world.ref(100));
    // The two events applied earlier are still in the host's log. Only 503 and 504 come back, so
    // clearing must not release ids that were already used or given back.
    host.clear_events();
    EXPECT_EQ(world.released, (std::vector<u16>{503, 504}));
}

// A later destroy is folded into a pending one when both have the same softness and no clone is
// queued before it. The merged ids are sorted and duplicates are kept, so {3, 1} and {2, 3} become
// {1, 2, 3, 3}.
TEST_F(events_fixture, destroys_merge_unless_a_clone_stands_ahead_or_softness_differs)
{
    const auto destroy_of = [this](std::vector<u16> ids, bool soft) {
        return make_destroy(host.session, ids[0], soft, ids.data(), u32(ids.size()));
    };
    const clone_item item{1, 300, 0xFFFF};
    // The first destroy is soft in all cases. A clone queued between the two does not stop the
    // merge, since it stands behind the pending destroy; a clone in front of both leaves them
    // apart, with the first list still in its own order.
    struct destroy_case {
        const char* name;
        bool clone_first, clone_between;
        bool second_soft;
        u32 queued;
        std::vector<u16> first_ids;
    } cases[] = {
        {"{3, 1} + {2, 3}", false, false, true, 1, {1, 2, 3, 3}},
        {"hard and soft stay apart", false, false, false, 2, {3, 1}},
        {"a clone after the pending destroy", false, true, true, 2, {1, 2, 3, 3}},
        {"a clone ahead of every destroy", true, false, true, 3, {3, 1}},
    };
    for (const destroy_case& c : cases) {
        SCOPED_TRACE(c.name);
        host.events.clear();
        host.players[0].next_event = 0xFFFF;
        if (c.clone_first)
            host.queue_direct(make_clone(host.session, false, {}, &item, 1), kind_clone);
        host.receive_event(destroy_of({3, 1}, true), 0);
        if (c.clone_between)
            host.queue_direct(make_clone(host.session, false, {}, &item, 1), kind_clone);
        host.receive_event(destroy_of({2, 3}, c.second_soft), 0);
        ASSERT_EQ(host.events.size(), c.queued);
        // With a clone at the front the first destroy is the second entry.
        const net_event& first = host.events[c.clone_first ? 1 : 0].event;
        std::vector<u16> ids;
        // The ids start at byte 5 and take 2 bytes each.
        for (u32 i = 0; i < destroy_count(first); ++i)
            ids.push_back(first.u16_at(5 + 2 * i));
        EXPECT_EQ(ids, c.first_ids);
    }
}

// Each list fits in one event, but together they would hold 140 ids. The pending destroy must then
// stay whole, and no part of the new one may be moved into it.
TEST_F(events_fixture, a_destroy_merge_past_127_ids_queues_the_new_destroy_alone)
{
    std::vector<u16> many(100), more(40);
    for (u16 i = 0; i < 100; ++i)
        many[i] = u16(1000 + i);
    for (u16 i = 0; i < 40; ++i)
        more[i] = u16(2000 + i);
    host.receive_event(make_destroy(host.session, many[0], false, many.data(), 100), 0);
    host.receive_event(make_destroy(host.session, more[0], false, more.data(), 40), 0);
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(destroy_count(host.events[0].event), 100u);
    EXPECT_EQ(destroy_count(host.events[1].event), 40u);
}

TEST_F(events_fixture, timing_ages_events_and_keeps_the_order_of_apply_times)
{
    // The manual clock stands still during the test, so the apply time can be compared exactly.
    const u32 now = engine.timing().engine_time();
    net_event aged = make_use(host.session, 1, 2, 1, 0);
    // 250 with the delay of 10 would pass the top of the age field, so it stops at 255 and does
    // not wrap to a small age.
    aged.age(250);
    client.queue_event(std::move(aged), kind_use, 10);
    ASSERT_EQ(client.events.size(), 1u);
    EXPECT_EQ(client.events[0].event.age(), 255u);
    // The second event has to come after this time, though it is much younger. With age 0 and
    // delay 0 it is queued at age 33 and applies 66 ms from now.
    client.last_event_time = client.events[0].apply_time;
    client.queue_event(make_use(host.session, 1, 2, 1, 0), kind_use, 0);
    EXPECT_EQ(client.events[1].event.age(), 33u);
    EXPECT_EQ(client.events[1].apply_time, now + 66);
    EXPECT_GT(client.events[1].apply_time, client.events[0].apply_time);
    EXPECT_EQ(client.events[1].id, u16(client.events[0].id + 1));
}

// A client puts its own use into client_events, the list for the host, and not into the queue it
// applies from. The entry has no id yet (0xFFFF), because ids belong to the ordered event stream.
TEST_F(events_fixture, a_clients_arm_is_never_sent_and_its_hits_only_queue)
{
    world.add(30, {}, true);
    world.add(31);
    world.local_player = 30;
    client.send_use(world.ref(30), world.ref(31), net_core::use_arm, 0);
    EXPECT_TRUE(client.client_events.empty()) << "mode 6 is the host's";
    client.send_use(world.ref(30), world.ref(31), net_core::use_begin, 0);
    ASSERT_EQ(client.client_events.size(), 1u);
    EXPECT_EQ(client.client_events[0].id, 0xFFFF);
    EXPECT_EQ(client.client_events[0].kind, 0);
    EXPECT_TRUE(client.events.empty()) << "a client applies only what the host forwards";
}

TEST_F(events_fixture, events_apply_at_their_time_once_and_in_their_session)
{
    world.add(40, {}, true);
    world.add(41);
    host.send_use(world.ref(40), world.ref(41), net_core::use_end, 0);
    // Session 0 differs from the host's 1. The event is queued all the same, and the mismatch is
    // only acted on when its turn comes.
    net_event old_session = make_use(0, 40, 41, 2, 0);
    host.receive_event(std::move(old_session), 0);
    ASSERT_EQ(host.events.size(), 2u);
    // One millisecond short of the 66 that pass before an event is due; the next step of 2 goes
    // past it.
    clock.advance(65);
    host.update_queues();
    EXPECT_TRUE(world.uses.empty()) << "66 ms after it was made";
    clock.advance(2);
    host.update_queues();
    ASSERT_EQ(world.uses.size(), 1u) << "the event of session 0 is consumed without effect";
    EXPECT_EQ(world.uses[0].mode, 1u);
    EXPECT_EQ(host.events.size(), 2u) << "the host's log keeps what it applied until cleaned up";
    host.cleanup_events();
    EXPECT_TRUE(host.events.empty()) << "no client waits for them";
    // A second update finds nothing left to do, so the use was applied exactly once.
    host.update_queues();
    EXPECT_EQ(world.uses.size(), 1u);
}

// The host's log over ids that wrap: it walks from its own progress, and
// an entry leaves only once the slowest player with a progress was sent it;
// a player without one (before its quick save) holds nothing back.
TEST_F(events_fixture, the_host_keeps_an_event_until_the_slowest_player_was_sent_it)
{
    // Starting here gives the five signals the ids 0xFFFD, 0xFFFE, 0, 1 and 2, so the wrap falls
    // in the middle of the queue.
    host.next_event_id = 0xFFFD;
    host.players[0].next_event = 0xFFFD;
    for (u32 i = 0; i < 5; ++i)
        host.send_signal(i, str_shared(), 0xFFFF, 0, 0);
    ASSERT_EQ(host.events.size(), 5u);
    EXPECT_EQ(host.events[2].id, 0u) << "0xFFFE is followed by 0";
    // find_eid gives the index of the first entry that is not older than the id. 0xFFFC is older
    // than all of them and gives 0; 3 is newer than all and gives 5, one past the end.
    struct find_case {
        u16 id;
        u32 index;
    } finds[] = {{0xFFFC, 0}, {0xFFFD, 0}, {0xFFFE, 1}, {0, 2}, {2, 4}, {3, 5}};
    for (const find_case& c : finds)
        EXPECT_EQ(host.find_eid(c.id), c.index) << c.id;
    // Slots 0, 1 and 3 now have a progress and slot 2 has none. In wrap order 0xFFFD is the oldest
    // and 2 the newest; a plain minimum and maximum would give 0 and 0xFFFD.
    host.players[1].next_event = 0;
    host.players[3].next_event = 2;
    u16 oldest = 0, newest = 0;
    host.calc_mws(oldest, newest);
    EXPECT_EQ(oldest, 0xFFFDu);
    EXPECT_EQ(newest, 2u);

    clock.advance(65);
    host.update_queues();
    EXPECT_EQ(host.players[0].next_event, 0xFFFDu) << "nothing is due before its time";
    clock.advance(1);
    host.update_queues();
    EXPECT_EQ(host.players[0].next_event, 3u) << "all five applied at their time";
    // A progress is the next id a player is waiting for, so the event with that very id must stay.
    // Slot 1 waits for 0, and only 0xFFFD and 0xFFFE leave.
    host.cleanup_events();
    ASSERT_EQ(host.events.size(), 3u) << "slot 1 was not sent 0 to 2";
    EXPECT_EQ(host.events[0].id, 0u);
    // Slot 1 now has everything, which makes slot 3, waiting for 2, the slowest.
    host.players[1].next_event = 3;
    host.cleanup_events();
    ASSERT_EQ(host.events.size(), 1u) << "slot 3 was not sent 2";
    // Without a progress slot 3 no longer counts, and the host itself is already at 3, so the last
    // event can go.
    host.players[3].next_event = 0xFFFF;
    host.cleanup_events();
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(host.find_eid(0), 0u) << "an empty queue";

    // Without a network session one serial step applies and removes.
    host.players[1].next_event = 0xFFFF;
    host.send_signal(9, str_shared(), 0xFFFF, 0, 0);
    clock.advance(66);
    // This one call does the work of update_queues and cleanup_events, since only the host's own
    // progress is left to wait for.
    host.update_serial();
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(host.players[0].next_event, host.next_event_id);
}

// A signal event reaches the level's bus through the world, level-wide
// (no entity) or from a graph by its index with the scope flag; one of
// another session is skipped at its turn.
TEST_F(events_fixture, signals_reach_the_level_by_their_graph_reference_and_scope)
{
    // 0x1234 is 4660 in the text the world records, and 0xFFFF, printed as 65535, stands for no
    // entity.
    client.queue_event(make_signal(client.session, 0x1234, 0xFFFF, 0, false), kind_signal, 0);
    client.queue_event(make_signal(u8(client.session + 1), 9, 40, 1, false), kind_signal, 0);
    client.queue_event(make_signal(client.session, 7, 40, 3, true), kind_signal, 0);
    clock.advance(66);
    client.update_queues();
    EXPECT_EQ(world.signals,
              (std::vector<std::string>{"4660 from 65535 graph 0 scope 0", "7 from 40 graph 3 scope 1"}));
    EXPECT_TRUE(client.events.empty()) << "a client's applied and skipped events leave the queue";
}

// A hit with two bones becomes two hits of half the power: 80 gives 40 on bone 3 and 40 on bone 9.
TEST_F(events_fixture, hits_apply_with_half_power_on_a_second_bone_and_not_on_a_gone_target)
{
    world.add(50, {0, 0, 0});
    world.add(51, {3, 0, 4});
    net_event two_bones = hit_event(50, 51, 80);
    hit_payload p = hit_payload::read(two_bones);
    p.second_bone(9);
    // The payload is a copy, so the second bone has to be written back into the event.
    p.write(two_bones);
    client.queue_event(std::move(two_bones), kind_hit, 0);
    // Object 52 was never added to the world. The hit is queued like any other, and the missing
    // target only shows when it applies.
    client.queue_event(hit_event(50, 52, 80), kind_hit, 0);
    clock.advance(100);
    client.update_queues();
    ASSERT_EQ(world.hits.size(), 2u) << "the hit on the missing object does nothing";
    EXPECT_NEAR(world.hits[0].hit.power, 40.0f, 0.01f);
    EXPECT_EQ(world.hits[0].hit.bone, 3u);
    EXPECT_NEAR(world.hits[1].hit.power, 40.0f, 0.01f);
    EXPECT_EQ(world.hits[1].hit.bone, 9u);
    EXPECT_EQ(world.hits[0].hit.initiator.get(), world.ref(50).get());
    EXPECT_TRUE(world.hits[0].hit.has(hit_info::forced)) << "from the network: not sent again";
}

TEST_F(events_fixture, an_explosion_with_a_position_that_is_no_number_hits_nothing)
{
    world.add(60);
    world.add(61, {1, 0, 0});
    hit_payload p = hit_payload::read(hit_event(60, 61, 50));
    // One bad coordinate is enough to discard the explosion. The second event differs only in its
    // position, so the single hit recorded must be its own.
    const float bad[3] = {0, std::numeric_limits<float>::quiet_NaN(), 0};
    const float good[3] = {0, 0, 0};
    client.queue_event(make_expl(client.session, false, p, bad, 2), kind_expl, 0);
    client.queue_event(make_expl(client.session, false, p, good, 2), kind_expl, 0);
    clock.advance(100);
    client.update_queues();
    ASSERT_EQ(world.hits.size(), 1u);
    // The event carries the radius as 2 and the hit holds it in hundredths, so it arrives as 200.
    EXPECT_EQ(world.hits[0].hit.explosion_radius, 200u);
}

// Mode 2 shows a line to everyone and mode 1 to the sender's team; any other mode shows nothing.
// The sender is slot 1 on the red team, and only the local player's team changes between the
// cases.
TEST_F(events_fixture, chat_reaches_everyone_or_the_senders_team_only)
{
    world.add(70, {}, true);
    client.players[1].entity_id = 70;
    client.players[1].name(str_shared("red_one"));
    host.players[1].entity_id = 70;
    struct chat_case {
        const char* name;
        u8 mode;
        net_player::eteam local_team;
        bool shown;
    } cases[] = {
        {"everyone", 2, net_player::team_green, true},
        {"team, a teammate", 1, net_player::team_red, true},
        {"team, the other team", 1, net_player::team_green, false},
        {"mode 0", 0, net_player::team_red, false},
        {"mode 3", 3, net_player::team_red, false},
    };
    for (const chat_case& c : cases) {
        SCOPED_TRACE(c.name);
        world.chat.clear();
        client.players[2].team(c.local_team);
        client.queue_event(make_chat(client.session, 1, c.mode, "hello"), kind_chat, 0);
        clock.advance(100);
        client.update_queues();
        EXPECT_EQ(world.chat.size(), c.shown ? 1u : 0u);
    }
    // The host's check also needs the sender's object: the same line passes while object 70 exists
    // and fails once it is removed.
    net_event line = make_chat(host.session, 1, 2, "hi");
    EXPECT_TRUE(host.check_chat(line));
    world.remove(70);
    EXPECT_FALSE(host.check_chat(line)) << "the sender's object is gone";
}

// The packet comes from the player in slot 1. The signal goes because only a host may make one,
// and the first chat goes because it names slot 3. Both are dropped one by one, so the valid chat
// and use behind them still arrive.
TEST_F(events_fixture, a_host_drops_its_own_types_and_foreign_chat_from_a_client)
{
    world.add(80, {}, true);
    host.players[1].entity_id = 80;
    std::vector<u8> packet;
    for (const net_event& e : {make_signal(1, 5, 0xFFFF, 0, false), make_chat(1, 3, 2, "not mine"),
                               make_chat(1, 1, 2, "mine"), make_use(1, 80, 80, 1, 0)}) {
        const std::vector<u8> b = bytes_of(e);
        packet.insert(packet.end(), b.begin(), b.end());
    }
    host.process_events(packet.data(), u32(packet.size()), 20, 1, 0x0100007F, 4000);
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].kind, kind_chat);
    EXPECT_EQ(host.events[1].kind, kind_use);
    EXPECT_EQ(host.last_event_time, host.events[1].apply_time);
}

} // namespace

namespace {

// Compares the packed fields of a hit with values worked out by hand. A power of 50 is half of
// 65535, rounded up to 32768.
TEST_F(events_fixture, pack_hit_writes_the_wire_fields_of_a_hit_record)
{
    world.add(90, {}, true);
    world.add(91);
    // 90 stands only in the history of slot 2 and not as its current object, so the slot can be
    // found by the history alone.
    host.players[2].entity_id_history[1] = 90;
    // Flag bit 9 makes a hit live-only unless it is forced or an explosion. A forced hit loses its
    // power, and its impulse too unless it is an explosion. Bones are cut to 7 bits, so 200
    // becomes 72, and 0xFFFF becomes no_bone.
    struct pack_case {
        const char* name;
        bool forced, explosion;
        u16 bone;
        u16 flags;
        u32 power, impulse, bone_out;
        bool live_only;
    } cases[] = {
        {"a plain hit", false, false, 5, 1u << 9, 32768, 102, 5, true},
        {"a forced hit carries no power nor impulse", true, false, 5, 1u << 9, 0, 0, 5, false},
        {"a forced explosion keeps its impulse", true, true, 0xFFFF, 0, 0, 102, no_bone, false},
        {"an explosion is never live-only", false, true, 200, 1u << 9, 32768, 102, 200 & 0x7F, false},
    };
    for (const pack_case& c : cases) {
        SCOPED_TRACE(c.name);
        hit_info h;
        h.initiator = world.ref(90);
        h.power = 50;
        h.impulse = 10;
        h.bone = c.bone;
        h.flags = c.flags;
        const hit_payload p = host.pack_hit(world.ref(91), h, c.forced, c.explosion);
        EXPECT_EQ(p.initiator(), 90u);
        EXPECT_EQ(p.target(), 91u);
        EXPECT_EQ(p.slot(), 2u) << "the slot whose history names the initiator";
        EXPECT_EQ(p.power(), c.power);
        EXPECT_EQ(p.impulse(), c.impulse);
        EXPECT_EQ(p.bone(), c.bone_out);
        EXPECT_EQ(p.second_bone(), no_bone);
        EXPECT_EQ(p.live_only(), c.live_only);
    }
}

TEST_F(events_fixture, a_hit_with_the_explosion_flag_goes_as_an_explosion_hit)
{
    world.add(92);
    world.add(93, {2, 0, 0});
    hit_info h;
    h.initiator = world.ref(92);
    h.power = 40;
    h.flags = hit_info::explosion;
    h.explosion_center = {1, 2, 3};
    h.explosion_radius = 250;
    EXPECT_EQ(host.send_hit(world.ref(93), h, 0), 1);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].event.type(), net_events::expl);
    EXPECT_EQ(host.events[0].kind, kind_expl);
    // The radius fills the last 4 of the 30 bytes. 250 hundredths are sent as 2.5, the reverse of
    // what happens when an explosion applies.
    EXPECT_FLOAT_EQ(get_f32(host.events[0].event.data() + 26), 2.5f);
    EXPECT_EQ(host.events[0].event.age(), 33u) << "the host's own event, delay 0";
}

} // namespace

namespace {

// The list of ids is fixed when the destroy is sent, while each object is looked up again when it
// applies. An object that vanished in between must not stop the ones after it.
TEST_F(events_fixture, a_destroy_names_the_object_and_its_descendants_and_applies_to_those_left)
{
    for (u16 id : {110, 111, 112, 113})
        world.add(id);
    // 111 with its two children gives three ids, its own among them.
    world.children[111] = {112, 113};
    host.send_destroy(world.ref(110), str_shared("alone"), false);
    host.send_destroy(world.ref(111), str_shared("parent"), true);
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(destroy_count(host.events[0].event), 1u) << "no children: its own id";
    EXPECT_EQ(host.events[0].event.u16_at(5), 110u);
    EXPECT_EQ(destroy_count(host.events[1].event), 3u);
    EXPECT_TRUE(destroy_soft(host.events[1].event));
    world.remove(112);
    clock.advance(100);
    host.update_queues();
    EXPECT_EQ(world.destroyed, (std::vector<u16>{110, 111, 113})) << "an id gone meanwhile is passed over";
    client.send_destroy(world.ref(113), str_shared(), false);
    EXPECT_TRUE(client.client_events.empty()) << "destroys are the host's";
}

} // namespace

namespace {

// An event carries a block's owner, graph and index, never a pointer, and the block is looked up
// only when the event applies.
TEST_F(events_fixture, script_block_events_find_their_block_by_reference_when_they_apply)
{
    world.add(60);
    world.add(61, {}, true);
    vfx::net::script_block capture, input, menu;
    // Marks this block as one that is no input, so it is told the code and not the other two
    // values.
    menu.input = false;
    // The blocks map goes from a reference to a block, and block_keys from a block's address back
    // to its reference. The capture block is left out of block_keys, so serializing it finds no
    // owner.
    world.blocks[{60, 2, 5}] = &capture;
    world.blocks[{60, 2, 6}] = &input;
    world.blocks[{60, 2, 7}] = &menu;
    const auto* named = reinterpret_cast<const vs::block*>(&input);
    world.block_keys.push_back({{60, 2, 6}, named});
    // The graph index has 10 bits, so 1023 is the last that fits. 1024 would run into other bits,
    // and the reference is given no entity instead.
    world.block_keys.push_back({{60, 1024, 1}, reinterpret_cast<const vs::block*>(&menu)});

    const vs_block_info input_ref = vs_block_info::serialize(named);
    EXPECT_EQ(input_ref.entity(), 60u);
    EXPECT_EQ(input_ref.graph(), 2u);
    EXPECT_EQ(input_ref.block, 6u);
    EXPECT_EQ(vs_block_info::serialize(reinterpret_cast<const vs::block*>(&capture)).entity(), no_entity)
        << "a block whose graph has no owner";
    EXPECT_EQ(vs_block_info::serialize(reinterpret_cast<const vs::block*>(&menu)).entity(), no_entity)
        << "a graph index past 10 bits";
    EXPECT_EQ(vs_block_info::serialize(nullptr).block, 0xFFFFu);

    // From the host, as a client reads them: the direction bit, the input's
    // three values, a menu event's code alone, a block that is not there.
    const vs_block_info capture_ref{60u | (2u << 16), 5};
    const std::vector<u8> packet = packet_of_events(
        {make_ctf(1, 61, capture_ref, false), make_ctf(1, 61, capture_ref, true), make_hq(1, capture_ref),
         make_input(1, input_ref, 7, 3, 9), make_input(1, {60u | (2u << 16), 7}, 7, 3, 9),
         make_input(1, {60u | (2u << 16), 8}, 1, 1, 1), make_ctf(1, 99, capture_ref, false)});
    client.process_events(packet.data(), u32(packet.size()), 0, 0, 0x0100007F, 1000);
    // All seven are queued, even those naming a missing block or a missing object, because
    // references are not resolved on arrival.
    ASSERT_EQ(client.events.size(), 7u);
    clock.advance(67);
    client.update_queues();
    // The direction bit is false for entering and true for leaving.
    EXPECT_EQ(capture.told, (std::vector<std::string>{"ctf 61 entered", "ctf 61 left", "hq"}))
        << "a capture by an object that is not there does nothing";
    // The values were given as 7, 3, 9 and the block is told 7, 9, 3: the last two change places.
    EXPECT_EQ(input.told, std::vector<std::string>{"input 7 9 3"});
    EXPECT_EQ(menu.told, std::vector<std::string>{"menu 7"});

    // Any machine sends an input; one whose graph owner went meanwhile
    // finds no block.
    host.send_input(input_ref, 4, 5, 6);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].kind, kind_input);
    // Removing the owner after the send makes the block unreachable, so the input stays at the one
    // message it got before.
    world.remove(60);
    clock.advance(67);
    host.update_queues();
    EXPECT_EQ(input.told.size(), 1u);
}

} // namespace

namespace {

// Clone events as a client reads them from the host: the copies are made
// under the host's ids, a spawn clone for a slot past the table grows it
// and the player plays the new body, and a clone whose sources went
// meanwhile makes nothing.
TEST_F(events_fixture, a_clone_from_the_host_makes_its_copies_under_the_hosts_ids)
{
    support::log_capture log;
    world.add(70, {1, 2, 3});
    world.add(71);
    // The child comes first and already names 311 as its parent, before the root with that id is
    // listed. The root has 0xFFFF for its parent.
    const clone_item body[2] = {{71, 310, 311}, {70, 311, 0xFFFF}};
    clone_head spawn;
    spawn.place = 70;
    // The client's table has slots 0 to 3, so slot 6 lies past its end and the table must grow to
    // seven.
    spawn.slot = 6;
    spawn.team = net_player::team_green;
    spawn.spawn_flag = true;
    const clone_item gone[1] = {{72, 320, 0xFFFF}};
    const std::vector<u8> packet = packet_of_events(
        {make_clone(1, true, spawn, body, 2), make_clone(1, false, {}, gone, 1), make_clone(1, false, {}, body, 0)});
    client.process_events(packet.data(), u32(packet.size()), 0, 0, 0x0100007F, 1000);
    ASSERT_EQ(client.events.size(), 3u);
    clock.advance(67);
    client.update_queues();

    // Two records for three events: a clone whose source is gone still runs and makes an empty
    // list, while one with no items is passed over before anything is done.
    ASSERT_EQ(world.clones.size(), 2u) << "a clone without items does nothing";
    EXPECT_EQ(world.clones[0], (std::vector<u16>{310, 311})) << "children first, the root last";
    EXPECT_TRUE(world.clones[1].empty()) << "a source gone meanwhile is not copied";
    EXPECT_EQ(world.clone_markers, (std::vector<u8>{1, 1})) << "the registry knows it makes a clone event's copies";
    EXPECT_EQ(world.garbage_collections, 2u) << "ids of objects queued for destruction are free before each clone";
    EXPECT_EQ(engine.cloning, 0);
    EXPECT_TRUE(world.alive(world.ref(311)));
    // The root stands at the place object's position, which is that of 70.
    EXPECT_EQ(world.where[311].z, 3.0f);
    ASSERT_EQ(client.players.size(), 7u) << "the table grows to hold the slot";
    EXPECT_EQ(client.players[6].state(), net_player::playing);
    EXPECT_EQ(client.players[6].entity_id, 311u);
    EXPECT_EQ(client.players[6].team(), net_player::team_green);
    EXPECT_NE(client.players[6].flags & net_player::spawn_flag_bit, 0u);
    EXPECT_EQ(log.count("[net] pid==6, eid==311"), 1);
}

// The body a spawn clone gives the local player becomes the level's
// control entity at the next serial step, while it lives; until then the
// level's own player keeps it.
TEST_F(events_fixture, the_local_players_spawned_body_takes_the_control)
{
    world.add(70, {1, 2, 3});
    world.add(71);
    // The level starts with a player of its own in control, so a change to the spawned body can be
    // seen.
    world.controlled = 71;
    const clone_item body[1] = {{71, 330, 0xFFFF}};
    clone_head spawn;
    spawn.place = 70;
    // The client's own slot; a body spawned for another player would not be its to control.
    spawn.slot = 2;
    const std::vector<u8> packet = packet_of_events({make_clone(1, true, spawn, body, 1)});
    client.update_players();
    EXPECT_EQ(world.controlled, 71) << "no body played yet";
    client.process_events(packet.data(), u32(packet.size()), 0, 0, 0x0100007F, 1000);
    clock.advance(67);
    client.update_queues();
    ASSERT_EQ(client.players[2].state(), net_player::playing);
    // Applying the event only makes the player play the body. Control is handed over in this
    // separate step, which is why the first call above changed nothing.
    client.update_players();
    EXPECT_EQ(world.controlled, 330);

    // Control is put back by hand, so a second takeover would show. The player still plays 330,
    // and its death alone must prevent it.
    world.controlled = 71;
    world.dead.insert(330);
    client.update_players();
    EXPECT_EQ(world.controlled, 71) << "a dead body takes nothing";
}

} // namespace
