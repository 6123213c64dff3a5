// Single play's throw events: only the level's player throws (any thrower
// in multiplayer mode 1), the values arrive as the wire carries them, and
// the thrown object's own test decides in the serial step, in the order
// sent.

#include <gtest/gtest.h>

#include <vector>

#include "game/startup/single_play_core.h"
#include "objects/base/uobject.h"
#include "support/level_doubles.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using object_ref = gtl::weak_ptr<uobject>;

// Records the throws it is asked about and carries out.
class throwable final : public uobject {
public:
    bool can_be_thrown(const uobject* thrower, int f0, int f1, int f2, int f3, int f4) const override
    {
        asked.push_back({thrower, f0 | f1 << 1 | f2 << 2 | f3 << 3 | f4 << 4});
        return allowed;
    }
    void net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>&, u32 time, int f0,
                   int, int, int, int f4, float speed) override
    {
        thrown.push_back({thrower.get(), position.x, time, f0, f4, speed, order++});
    }
    struct ask {
        const uobject* thrower;
        int flags;
    };
    struct done {
        const uobject* thrower;
        float x;
        u32 time;
        int f0;
        int f4;
        float speed;
        int order;
    };
    mutable std::vector<ask> asked;
    std::vector<done> thrown;
    bool allowed = true;
    inline static int order = 0;
};

TEST(single_play_throw, the_players_throws_apply_in_the_serial_step_as_the_wire_carries_them)
{
    gtl::intrusive_ptr<uobject> player(new uobject), npc(new uobject);
    gtl::intrusive_ptr<throwable> arrow(new throwable), knife(new throwable);
    support::player_level level;
    level.the_player = player.get();
    g_level = &level;
    single_play_core core;

    EXPECT_EQ(core.send_throw(object_ref(player.get()), object_ref(arrow.get()), {1, 2, 3}, {}, 6000, 0, 0, 0, 0, 1,
                              -1.0f),
              1u);
    EXPECT_EQ(core.send_throw(object_ref(npc.get()), object_ref(knife.get()), {}, {}, 0, 0, 0, 0, 0, 0, 1.0f), 0u)
        << "only the level's player throws in single play";
    EXPECT_EQ(core.send_throw(object_ref(player.get()), object_ref(knife.get()), {4, 0, 0}, {}, 0x1FFFF, 7, 0, 0, 0,
                              0, 10.001f),
              1u);
    EXPECT_EQ(core.throws_queued(), 2u);
    EXPECT_TRUE(arrow->thrown.empty()) << "nothing before the serial step";

    core.update_serial();
    EXPECT_EQ(core.throws_queued(), 0u);
    ASSERT_EQ(arrow->thrown.size(), 1u);
    ASSERT_EQ(knife->thrown.size(), 1u);
    EXPECT_LT(arrow->thrown[0].order, knife->thrown[0].order) << "in the order sent";
    EXPECT_EQ(arrow->asked[0].thrower, player.get());
    EXPECT_EQ(arrow->asked[0].flags, 0x10);
    EXPECT_EQ(arrow->thrown[0].time, 6000u);
    EXPECT_FLOAT_EQ(arrow->thrown[0].speed, -1.0f);
    EXPECT_FLOAT_EQ(arrow->thrown[0].x, 1);
    // 16 bits of time whose all-ones value stands for all ones; flags as
    // bits; the speed as a half float.
    EXPECT_EQ(knife->thrown[0].time, 0xFFFFFFFFu);
    EXPECT_EQ(knife->thrown[0].f0, 1);
    EXPECT_FLOAT_EQ(knife->thrown[0].speed, 10.0f);

    net_core::mp(1);
    EXPECT_EQ(core.send_throw(object_ref(npc.get()), object_ref(knife.get()), {}, {}, 0, 0, 0, 0, 0, 0, 1.0f), 1u)
        << "mode 1 takes any thrower";
    net_core::mp(0);
    knife->allowed = false;
    (void)core.send_throw(object_ref(player.get()), object_ref(knife.get()), {}, {}, 0, 0, 0, 0, 0, 0, 1.0f);
    // One that is gone by the step is dropped.
    {
        gtl::intrusive_ptr<throwable> gone(new throwable);
        (void)core.send_throw(object_ref(player.get()), object_ref(gone.get()), {}, {}, 0, 0, 0, 0, 0, 0, 1.0f);
    }
    // So is one whose thrower is gone by then (mode 1 lets a thrower other
    // than the player send it).
    net_core::mp(1);
    {
        gtl::intrusive_ptr<uobject> gone_thrower(new uobject);
        (void)core.send_throw(object_ref(gone_thrower.get()), object_ref(arrow.get()), {}, {}, 0, 0, 0, 0, 0, 0,
                              1.0f);
    }
    net_core::mp(0);
    core.update_serial();
    EXPECT_EQ(knife->asked.size(), 3u);
    EXPECT_EQ(knife->thrown.size(), 1u) << "its own test refused the last";
    EXPECT_EQ(arrow->asked.size(), 1u) << "a throw whose thrower is gone is not even asked";

    (void)core.send_throw(object_ref(player.get()), object_ref(arrow.get()), {}, {}, 0, 0, 0, 0, 0, 0, 1.0f);
    core.clear_events();
    core.update_serial();
    EXPECT_EQ(arrow->thrown.size(), 1u) << "a level's tear-down drops queued throws";
    g_level = nullptr;
}

} // namespace
