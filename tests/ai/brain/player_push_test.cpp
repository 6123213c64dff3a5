// A body's shove of the player: only the level's player on the map, within
// reach (both half widths and his class's push distance), ahead of the body
// or beside it and not walking its way (unless the kind skips that test);
// he walks "scripted_push_min_coef" widths aside, across the body's way when
// it has one, else 35 degrees off its facing to a drawn side.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/brain/base_brain_unit.h"
#include "ai/movement/route_fixture.h"
#include "core/math/urandom.h"
#include "support/ai/walked_player.h"

namespace player_push_cases {

using support::walked_player;

class pushing_brain final : public base_brain_unit {
public:
    bool need_push_check() const override { return check_facing; }
    bool can_push_player() const override { return may_push; }
    bool check_facing = true, may_push = true;
};

class player_push : public route_fixture::routes {
protected:
    void SetUp() override
    {
        routes::SetUp();
        on(nav_map::square_room());
        pusher_body = new route_fixture::route_body;
        pusher_body->health = 100;
        pusher_body->xform.c = {0, 0, 0, 1};
        pusher->construct(pusher_body.get(), graph.get());
        record.scripted_push_distance = 0.5f;
        record.scripted_push_min_coef = 2.0f;
        record.scripted_push_max_coef = 4.0f;
        record.scripted_push_smooth = 0.75f;
        player->params = &record;
        player->health = 100;
        players_level.the_player = player.get();
        g_level = &players_level;
    }
    void TearDown() override
    {
        pusher->destroy();
        // The brain lets go of the body's agents, then the body goes, before
        // the map takes its changes.
        pusher.reset();
        pusher_body.reset();
        player->params = nullptr;
        g_level = nullptr;
        routes::TearDown();
    }
    // The player at (x, z) facing along (fx, fz), on the map, standing still.
    void place(float x, float z, float fx = 0, float fz = -1)
    {
        player->xform.c = {x, 0, z, 1};
        player->xform.k = {fx, 0, fz, 0};
        player->xform.i = {fz, 0, -fx, 0};
        player->node = at(x, z);
        player->automove_dt = 0;
    }
    bool shove(_vec3<float> direction = {0, 0, 0})
    {
        return pusher->apply_scripted_movement(gtl::weak_ptr<uobject>(player.get()), direction);
    }
    float walk_length() const
    {
        return std::hypot(player->automove_pos.x - player->xform.c.x, player->automove_pos.z - player->xform.c.z);
    }

    gtl::intrusive_ptr<route_fixture::route_body> pusher_body;
    std::unique_ptr<pushing_brain> pusher = std::make_unique<pushing_brain>();
    base_npc::static_params record;
    gtl::intrusive_ptr<walked_player> player{new walked_player};
    support::player_level players_level;
};

// Reach: 0.5 (class) + 0.4 (the body's half width) + 0.3 (the player's).
TEST_F(player_push, only_a_player_within_reach_ahead_or_beside_and_not_walking_its_way_is_shoved)
{
    const struct {
        const char* what;
        float x, z, fx, fz;
        bool shoved;
    } cases[] = {
        {"1 m ahead, facing it", 0, 1, 0, -1, true},
        {"1 m ahead, walking its way", 0, 1, 0, 1, true},
        {"1.25 m ahead: out of reach", 0, 1.25f, 0, -1, false},
        {"beside, walking its way", 1, 0, 0, 1, false},
        {"beside, facing across", 1, 0, 1, 0, true},
        {"behind, facing it", 0, -1, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place(c.x, c.z, c.fx, c.fz);
        EXPECT_EQ(shove(), c.shoved);
        EXPECT_EQ(player->automove(), c.shoved);
        if (c.shoved) {
            EXPECT_NEAR(walk_length(), 1.2f, 0.1f) << "two widths aside";
            EXPECT_FLOAT_EQ(player->automove_dt, 0.75f) << "for the class's smoothing time";
        }
    }
    pusher->check_facing = false;
    place(0, -1, 0, 1);
    EXPECT_TRUE(shove()) << "a kind without the facing test shoves from behind too";
}

TEST_F(player_push, no_shove_for_another_body_a_walking_player_one_off_the_map_or_a_kind_that_may_not)
{
    place(0, 1);
    gtl::intrusive_ptr<walked_player> stranger(new walked_player);
    stranger->xform.c = player->xform.c;
    stranger->node = player->node;
    EXPECT_FALSE(pusher->apply_scripted_movement(gtl::weak_ptr<uobject>(stranger.get()), {0, 0, 0}))
        << "not the level's player";
    EXPECT_FALSE(stranger->automove());

    player->automove_dt = 1;
    player->automove_pos = {7, 0, 7};
    EXPECT_FALSE(shove()) << "already walking by script";
    EXPECT_FLOAT_EQ(player->automove_pos.x, 7) << "his walk is kept";

    place(0, 1);
    player->node = ground::pos::invalid();
    EXPECT_FALSE(shove()) << "off the map";

    place(0, 1);
    pusher->may_push = false;
    EXPECT_FALSE(shove());
    EXPECT_FALSE(pusher->apply_scripted_movement(gtl::weak_ptr<uobject>(), {0, 0, 0})) << "nobody";
}

// The body's facing is +z: the draw sends him 35 degrees to one side or the
// other of it; with a way given he goes straight across it.
TEST_F(player_push, the_shove_goes_across_the_bodys_way_or_35_degrees_off_its_facing)
{
    float sides[2] = {};
    const u32 seeds[2] = {1, 5100};
    bool lows[2] = {};
    for (u32 i = 0; i < 2; ++i) {
        urandom::game.seed = seeds[i];
        const bool low = lows[i] = urandom::game.unit() <= 0.5f;
        urandom::game.seed = seeds[i];
        place(0, 1);
        ASSERT_TRUE(shove());
        const float dx = player->automove_pos.x - player->xform.c.x, dz = player->automove_pos.z - player->xform.c.z;
        EXPECT_NEAR(std::atan2(std::fabs(dx), dz), 0.6108652f, 0.05f) << "35 degrees off the facing";
        sides[i] = low ? dx : -dx;
    }
    ASSERT_NE(lows[0], lows[1]) << "one draw of each half";
    EXPECT_GT(sides[0] * sides[1], 0) << "the two draws go to opposite sides";

    // Walking along +x, the player beside its way at +z: straight across.
    place(0.5f, 0.5f);
    ASSERT_TRUE(shove({1, 0, 0}));
    EXPECT_NEAR(player->automove_pos.x, 0.5f, 0.05f);
    EXPECT_NEAR(player->automove_pos.z, 1.7f, 0.1f);
}

} // namespace player_push_cases
