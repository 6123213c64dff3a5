// The network core's clock of the server as host and clients read it, and
// the player table's per-slot records.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/uobject.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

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
    u32 ahead;
};

TEST(net_core, server_time_follows_the_host_and_holds_a_silent_client)
{
    constexpr u32 stamp = 50000;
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
    player.flags = 0xFFFFFFFFu & ~(net_player::team_mask | net_player::spawn_flag_bit);
    player.team(net_player::team_green);
    EXPECT_EQ(player.team(), net_player::team_green);
    EXPECT_EQ(player.flags & net_player::team_mask, 2u << 19);
    EXPECT_FALSE(player.spawn_flag());
    player.flags |= 1u << 21;
    EXPECT_TRUE(player.spawn_flag());
    EXPECT_EQ(player.team(), net_player::team_green);
}

TEST(net_core, the_entity_of_a_slot_outside_the_table_is_empty)
{
    EXPECT_EQ(net_player::entity(0).get(), nullptr) << "no core";
    slot_core core(0);
    net_core* const saved = unet;
    unet = &core;
    ASSERT_TRUE(core.players.resize(2));
    for (int slot : {-1, 2, 70000})
        EXPECT_EQ(net_player::entity(slot).get(), nullptr) << slot;
    EXPECT_EQ(core.players[1].entity_id, 0xFFFF);
    unet = saved;
}

TEST(net_core, team_property_bits_change_only_on_the_host_of_a_network_game)
{
    struct bit_case {
        const char* what;
        s32 slot, network_mode;
        u8 team;
        u32 property, bit;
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
        slot_core core(c.slot);
        EXPECT_EQ(core.team_prop_bit(c.team, c.property, c.bit, true), c.expected != 0);
        EXPECT_EQ(core.team_prop(c.team, c.property), c.expected);
        core.team_prop_bit(c.team, c.property, c.bit, false);
        EXPECT_EQ(core.team_prop(c.team, c.property), 0u);
        // The whole value and the delta act under the same rule (a bit
        // past 31 only stops the bit form).
        const bool acts = c.expected != 0 || c.bit >= 32;
        core.team_prop(c.team, c.property, 40);
        core.team_prop_change(c.team, c.property, 2);
        EXPECT_EQ(core.team_prop(c.team, c.property), acts ? 42u : 0u);
    }
    engine.network_mode = 1;
    slot_core host(0);
    host.team_prop_bit(1, 5, 2, true);
    host.team_prop_bit(1, 6, 4, true);
    EXPECT_EQ(host.team_prop(1, 5), 4u) << "properties apart";
    EXPECT_EQ(host.team_prop(0, 5), 0u) << "teams apart";
    engine.network_mode = 0;
}

// Records its events; may destroy another recorder when told.
class capture_recorder final : public vs::inet_ctf, public vs::inet_hq {
public:
    capture_recorder(std::vector<std::string>& journal, const char* name) : m_journal(journal), m_name(name) {}
    ~capture_recorder()
    {
        if (unet)
            unet->forget_capture_target(static_cast<const vs::inet_ctf*>(this));
        if (unet)
            unet->forget_capture_target(static_cast<const vs::inet_hq*>(this));
    }
    void eval_state(const gtl::weak_ptr<uobject>&, bool leave) override
    {
        m_journal.push_back(m_name + (leave ? " leave" : " enter"));
        victim.reset();
    }
    void ev_captured() override { m_journal.push_back(m_name + " captured"); }
    std::unique_ptr<capture_recorder> victim;

private:
    std::vector<std::string>& m_journal;
    std::string m_name;
};

TEST(net_core, capture_events_are_applied_in_order_and_skip_blocks_that_went)
{
    std::vector<std::string> journal;
    slot_core host(0);
    net_core* saved = std::exchange(unet, &host);
    capture_recorder first(journal, "first");
    first.victim = std::make_unique<capture_recorder>(journal, "second");
    auto gone = std::make_unique<capture_recorder>(journal, "gone");
    host.send_ctf({}, &first, false);
    host.send_hq(first.victim.get());
    host.send_hq(&first);
    host.send_ctf({}, gone.get(), true);
    host.send_hq(nullptr);
    gone.reset();
    EXPECT_EQ(host.captures_queued(), 4u);
    host.update_serial();
    EXPECT_EQ(journal, (std::vector<std::string>{"first enter", "first captured"}))
        << "second went while the first event was applied";
    EXPECT_EQ(host.captures_queued(), 0u);

    slot_core client(1);
    unet = &client;
    client.send_hq(&first);
    EXPECT_EQ(client.captures_queued(), 0u) << "a client has no transport yet";
    host.send_hq(&first);
    host.clear_events();
    EXPECT_EQ(host.captures_queued(), 0u);
    unet = saved;
}

// The game thread queues while the serial step applies: every event is
// told once, in order.
TEST(net_core, capture_events_sent_from_another_thread_arrive_once_in_order)
{
    class counting final : public vs::inet_ctf {
    public:
        void eval_state(const gtl::weak_ptr<uobject>&, bool leave) override
        {
            in_order = in_order && leave == (told % 2 == 1);
            ++told;
        }
        int told = 0;
        bool in_order = true;
    } target;
    slot_core host(0);
    constexpr int sent = 2000;
    std::thread game([&] {
        for (int i = 0; i < sent; ++i)
            host.send_ctf({}, &target, i % 2 == 1);
    });
    while (target.told < sent) {
        host.apply_captures();
        std::this_thread::yield();
    }
    game.join();
    host.apply_captures();
    EXPECT_EQ(target.told, sent);
    EXPECT_TRUE(target.in_order);
}

} // namespace
