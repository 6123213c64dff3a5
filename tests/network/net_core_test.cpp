// The network core's clock of the server as host and clients read it, and
// the player table's per-slot records.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "network/event_world.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/uobject.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Lets a test choose the role without a connection: 0 is the host, -1 single play and a positive
// slot a client. It does not touch local_slot, which the capture tests set separately.
class slot_core final : public net_core {
public:
    explicit slot_core(s32 slot) : slot(slot) {}
    s32 local_player_index() const override { return slot; }
    s32 slot;
};

// The read's expected value: the engine time, or the stamp plus `ahead`.
constexpr u32 engine_clock = 0xFFFFFFFFu;

struct clock_case {
    const char* name;
    s32 slot;
    bool stamped;
    u32 stamp_age; // engine ms between the stamp's arrival and the read
    // Milliseconds past the stamp that the read should show, or engine_clock where the stamp must
    // have no effect.
    u32 ahead;
};

TEST(net_core, server_time_follows_the_host_and_holds_a_silent_client)
{
    constexpr u32 stamp = 50000;
    // With the stamp at 50000, an age of 150 reads 50150 and an age of 2000 reads 52000; an age of
    // 2600 still reads 52000, because a client runs on for 2000 ms at most.
    const clock_case cases[] = {
        {"host ignores stamps", 0, true, 300, engine_clock},
        {"single play without stamp", -1, false, 300, engine_clock},
        {"client without stamp", 3, false, 300, engine_clock},
        {"client at its stamp", 2, true, 0, 0},
        {"client runs on from its stamp", 2, true, 150, 150},
        {"client at the drift limit", 2, true, 2000, 2000},
        {"client beyond the drift limit holds", 2, true, 2600, 2000},
    };
    for (const clock_case& c : cases) {
        SCOPED_TRACE(c.name);
        level_test::manual_clock clock;
        slot_core core(c.slot);
        const u32 arrival = engine.timing().engine_time();
        if (c.stamped)
            core.server_time_stamp(stamp, arrival);
        // Advances in steps of at most 100 ms, so 150 becomes 100 and 50. The assertion after the
        // loop proves that the engine clock took in the whole age before the read is judged.
        for (u32 left = c.stamp_age; left > 0;) {
            const u32 step = std::min<u32>(left, 100);
            clock.advance(step);
            left -= step;
        }
        const u32 now = engine.timing().engine_time();
        ASSERT_EQ(now - arrival, c.stamp_age);
        EXPECT_EQ(core.server_time(), c.ahead == engine_clock ? now : stamp + c.ahead);
    }
}

TEST(net_core, player_records_carry_team_and_spawn_flag_in_their_bits)
{
    net_player player;
    // All other bits start at 1, so a read of the team or spawn flag that lets a neighbouring bit
    // through gives a wrong value.
    player.flags = 0xFFFFFFFFu & ~(net_player::team_mask | net_player::spawn_flag_bit);
    player.team(net_player::team_green);
    EXPECT_EQ(player.team(), net_player::team_green);
    // Green is 2 in the field that starts at bit 19, so bit 20 alone is set; bit 21, next to it,
    // is the spawn flag.
    EXPECT_EQ(player.flags & net_player::team_mask, 2u << 19);
    EXPECT_FALSE(player.spawn_flag());
    player.flags |= 1u << 21;
    EXPECT_TRUE(player.spawn_flag());
    EXPECT_EQ(player.team(), net_player::team_green);
}

TEST(net_core, the_entity_of_a_slot_outside_the_table_is_empty)
{
    // This check needs unet to be null, so it comes before the core is put there.
    EXPECT_EQ(net_player::entity(0).get(), nullptr) << "no core";
    slot_core core(0);
    net_core* const saved = unet;
    unet = &core;
    // Slots 0 and 1 exist now. The loop tries one below the table, the first one past it and a
    // number too large for 16 bits, which a narrowing to u16 would turn into 4464.
    ASSERT_TRUE(core.players.resize(2));
    for (int slot : {-1, 2, 70000})
        EXPECT_EQ(net_player::entity(slot).get(), nullptr) << slot;
    // A fresh record names no entity: its id is 0xFFFF and not 0.
    EXPECT_EQ(core.players[1].entity_id, 0xFFFF);
    // The core is a local, so the global must not keep pointing at it.
    unet = saved;
}

TEST(net_core, team_property_bits_change_only_on_the_host_of_a_network_game)
{
    struct bit_case {
        const char* what;
        s32 slot, network_mode;
        u8 team;
        u32 property, bit;
        // The whole property value after the one bit is set; 0 means the call must be refused.
        u32 expected;
    };
    const bit_case cases[] = {
        {"host of a network game", 0, 1, 0, 7, 17, 1u << 17},
        {"single play counts as host, but no network game", -1, 0, 0, 7, 3, 0},
        {"single play with a network mode", -1, 1, 2, 7, 31, 1u << 31},
        {"client", 2, 1, 0, 7, 3, 0},
        {"no property", 0, 1, 0, 0xFFFFFFFF, 3, 0},
        {"team 2 has its own value", 0, 1, 2, 7, 0, 1},
        {"team 3 is none", 0, 1, 3, 7, 0, 0},
        {"bit 32 is none", 0, 1, 0, 7, 32, 0},
    };
    for (const bit_case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.network_mode = c.network_mode;
        // A new core for each case, so no value carries over from the one before.
        slot_core core(c.slot);
        // The return value tells whether the bit was accepted, so it must agree with the value
        // read back afterwards.
        EXPECT_EQ(core.team_prop_bit(c.team, c.property, c.bit, true), c.expected != 0);
        EXPECT_EQ(core.team_prop(c.team, c.property), c.expected);
        core.team_prop_bit(c.team, c.property, c.bit, false);
        EXPECT_EQ(core.team_prop(c.team, c.property), 0u);
        // The whole value and the delta act under the same rule (a bit
        // past 31 only stops the bit form).
        const bool acts = c.expected != 0 || c.bit >= 32;
        // Where changes are allowed, 40 and then 2 more give 42. The bit 32 case gets 42 too,
        // since its slot and mode are a host's and only its bit was out of range.
        core.team_prop(c.team, c.property, 40);
        core.team_prop_change(c.team, c.property, 2);
        EXPECT_EQ(core.team_prop(c.team, c.property), acts ? 42u : 0u);
    }
    engine.network_mode = 1;
    slot_core host(0);
    host.team_prop_bit(1, 5, 2, true);
    host.team_prop_bit(1, 6, 4, true);
    // Bit 2 of property 5 is 4; bit 4 of property 6 would add 16 if the two shared a value.
    EXPECT_EQ(host.team_prop(1, 5), 4u) << "properties apart";
    EXPECT_EQ(host.team_prop(0, 5), 0u) << "teams apart";
    engine.network_mode = 0;
}

// A host's capture events over a world of plain objects and script blocks
// named by their references.
class capture_events : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.add(60);
        world.add(61);
        // The world is filled in both directions: blocks leads from a reference to the object,
        // block_keys from a pointer to its reference. The block called unnamed is in neither.
        world.blocks[{60, 0, 1}] = &first;
        world.blocks[{60, 0, 2}] = &second;
        world.block_keys.push_back({{60, 0, 1}, named(first)});
        world.block_keys.push_back({{60, 0, 2}, named(second)});
        host.local_slot = 0;
    }
    static const vs::block* named(const vfx::net::script_block& block)
    {
        // The pointer serves as an identity to look up in block_keys; the object behind it is a
        // script_block, so it must not be read as a vs::block.
        return reinterpret_cast<const vs::block*>(&block);
    }
    level_test::manual_clock clock;
    vfx::net::event_world world;
    vfx::net::script_block first, second, unnamed;
    slot_core host{0};
};

TEST_F(capture_events, go_from_the_host_apply_66_ms_later_and_skip_blocks_that_went)
{
    host.send_ctf(world.ref(61), named(first), false);
    host.send_hq(named(second));
    host.send_ctf(world.ref(61), named(first), true);
    host.send_hq(named(unnamed));
    host.send_hq(nullptr);
    // Five sends leave three events, since the unnamed block and the null one are not queued.
    EXPECT_EQ(host.captures_queued(), 3u) << "a block without a reference is told nothing";
    // Removes the way from reference to object after the event was queued, so the lookup fails
    // only when the event is applied.
    world.blocks.erase({60, 0, 2});
    // 65 ms is one short of the delay, and the single millisecond after it makes 66.
    clock.advance(65);
    host.update_serial();
    EXPECT_TRUE(first.told.empty());
    clock.advance(1);
    host.update_serial();
    EXPECT_EQ(first.told, (std::vector<std::string>{"ctf 61 entered", "ctf 61 left"}));
    EXPECT_TRUE(second.told.empty()) << "its block went before the event applied";
    // The event whose block is gone is also taken off the queue, not kept for another try.
    EXPECT_EQ(host.captures_queued(), 0u);

    slot_core client(1);
    client.local_slot = 1;
    client.send_hq(named(first));
    client.send_ctf(world.ref(61), named(first), false);
    EXPECT_TRUE(client.client_events.empty()) << "a client sends none";
    host.send_hq(named(first));
    // Clearing drops the event sent just before, although it is not yet due.
    host.clear_events();
    EXPECT_EQ(host.captures_queued(), 0u);
    EXPECT_TRUE(host.events.empty());
}

// The game thread sends while the serial step walks the queue: every event
// is told once, in order.
TEST_F(capture_events, sent_from_another_thread_arrive_once_in_order)
{
    constexpr int sent = 2000;
    std::thread game([&] {
        for (int i = 0; i < sent; ++i)
            host.send_ctf(world.ref(61), named(first), i % 2 == 1);
    });
    // The manual clock stands still here, so no event comes due and the count can climb to 2000
    // while update_queues walks the queue the other thread is filling.
    while (host.captures_queued() < u32(sent)) {
        host.update_queues();
        std::this_thread::yield();
    }
    game.join();
    // 2066 ms puts every event past its 66 ms delay, so one update has to tell them all.
    clock.advance(sent + 66);
    host.update_queues();
    // A lost or doubled event changes the count, and the loop may index the list only once the
    // size is right. Even numbers were sent as entered and odd ones as left, so a swap of
    // neighbours shows.
    ASSERT_EQ(first.told.size(), size_t(sent));
    for (int i = 0; i < sent; ++i)
        EXPECT_EQ(first.told[size_t(i)], i % 2 ? "ctf 61 left" : "ctf 61 entered") << i;
}

} // namespace
