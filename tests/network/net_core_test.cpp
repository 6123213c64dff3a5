// The network core's clock of the server as host and clients read it, and
// the player table's per-slot records.

#include <gtest/gtest.h>

#include <algorithm>

#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/uobject.h"
#include "support/test_clock.h"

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

} // namespace
