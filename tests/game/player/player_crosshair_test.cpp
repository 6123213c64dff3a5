// The crosshair: the wall pull-in factor, the main and offset rays cast
// through the task pool (with workers) into a small world of boxes, and
// the target test's live and dead creatures, what the crosshair tells the
// HUD (the enemy flag, the distance, the aim-assist target) and a remote
// player's head hit taken as that player's position.

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/matrix.h"
#include "game/hud/chudmanager.h"
#include "game/player/sight/cplayer_crosshair.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/uobject_t.h"
#include "support/box_world.h"
#include "support/plain_game.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"

namespace player_crosshair_cases {

// Degrees to radians, for the 0.8 degree spread of the offset rays.
constexpr float deg = 3.14159265f / 180.0f;
constexpr u32 all_forms = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;

TEST(crosshair_pull_in, the_factor_follows_the_wall_distance_between_0_4_and_1)
{
    struct row {
        const char* name;
        float distance;
        float expected;
    };
    // A long frame (dt 0.1 gives d = 1): the smoothed distance is the
    // distance itself, at most 1.2, and the factor twice its clamp.
    const row rows[] = {
        {"a wall at the face", 0.05f, 0.4f},
        {"a wall 0.3 m off", 0.3f, 0.6f},
        {"open space", 50.0f, 1.0f},
    };
    // The smoothed distance is held within 0.2..0.5 and doubled: 0.05 gives 0.2 * 2 = 0.4, 0.3
    // gives 0.6, and 50, first cut to 1.2, gives 0.5 * 2 = 1.
    for (const row& r : rows) {
        float smooth = 0;
        EXPECT_FLOAT_EQ(crosshair_pull_in(smooth, r.distance, 1.0f, 0.1f), r.expected) << r.name;
    }
    // Short frames approach the wall step by step and never leave the range.
    float smooth = 1.2f, factor = 1.0f;
    // Both the smoothed distance and the factor carry over from frame to frame. 200 frames of
    // 0.016 s are 3.2 s, long enough to settle at the lower limit; the small margins allow for
    // float rounding.
    for (int frame = 0; frame < 200; ++frame) {
        factor = crosshair_pull_in(smooth, 0.0f, factor, 0.016f);
        ASSERT_GE(factor, 0.4f - 1e-6f);
        ASSERT_LE(factor, 1.0f + 1e-6f);
    }
    EXPECT_NEAR(factor, 0.4f, 1e-3f);
}

TEST(crosshair_offsets, are_cast_while_the_hud_drew_the_crosshair_this_frame_or_the_last)
{
    struct row {
        u32 engine_frame, hud_frame;
        bool cast;
    };
    // The rows fit an unsigned difference, engine frame minus HUD frame, of at most 1. Across the
    // wrap 0 - 0xFFFFFFFF is 1, so the HUD is current; 5 - 6 wraps to a huge number, so a HUD
    // frame ahead of the engine is not.
    const row rows[] = {
        {10, 10, true}, {10, 9, true}, {10, 8, false}, {0, 0xFFFFFFFFu, true}, {5, 6, false}, {1000, 0, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(crosshair_hud_current(r.engine_frame, r.hud_frame), r.cast) << r.engine_frame << " " << r.hud_frame;
}

// Casts against real boxes with the pool's workers running, so the rays take the same threaded
// path for each test that calls cast().
class boxes : public ::testing::Test {
protected:
    // The five rays from the origin along +z with workers running.
    void cast(crp_task_io out[5])
    {
        engine.pool().spawnworkers(6);
        // The rounds share one ray cache and one output array. The tests see the last round, which
        // ran with whatever the earlier ones left in the cache.
        for (int round = 0; round < 50; ++round)
            crosshair_cast(engine.pool(), {0, 0, 0}, 0, 0, crosshair_max_range, all_forms, true, 0.8f, cache, {},
                           out);
        engine.pool().exitworkers();
    }

    support::box_world world;
    uspatial::ray_cache cache;
};

TEST_F(boxes, a_wall_ahead_stops_all_five_rays)
{
    // The sizes are half extents: a box centred at z = 10 with 0.5 of depth has its near face at
    // 9.5.
    world.place(new uobject, {0, 0, 10}, {5, 5, 0.5f});
    crp_task_io rays[5];
    cast(rays);
    for (u32 i = 0; i < 5; ++i) {
        ASSERT_TRUE(rays[i].hit) << i;
        // A tilted ray travels further to reach the same wall. Multiplying its distance by the z
        // part of its direction gives the depth, which is 9.5 for all five.
        EXPECT_NEAR(rays[i].result.distance * rays[i].ray.dir.z, 9.5f, 1e-3f) << i;
    }
    EXPECT_NEAR(rays[1].ray.dir.y, -std::sin(0.8f * deg), 1e-6f) << "the first offset pitches down";
    EXPECT_NEAR(rays[3].ray.dir.x, std::sin(0.8f * deg), 1e-6f) << "the third turns the yaw";
}

TEST_F(boxes, a_small_box_just_below_the_view_is_met_by_one_offset_ray_only)
{
    // Ten metres out, a ray pitched down by 0.8 degrees is about 0.14 m below the axis. The box
    // spans 0.05 m either way, roughly -0.19 to -0.09, so the main ray at height 0 clears it.
    const float y = -10 * std::tan(0.8f * deg);
    world.place(new uobject, {0, y, 10}, {0.05f, 0.05f, 0.05f});
    crp_task_io rays[5];
    cast(rays);
    EXPECT_FALSE(rays[0].hit) << "the main ray passes above it";
    EXPECT_TRUE(rays[1].hit);
    for (u32 i = 2; i < 5; ++i)
        EXPECT_FALSE(rays[i].hit) << i;
}

class creature_kind : public base_npc {};
using creature = uobject_t<creature_kind, 0, 25>;

// Enmity is decided by identity with foe, so a test picks the enemy without setting up sides. With
// foe left null no creature is an enemy.
class watching_player final : public cplayer {
public:
    bool is_enemy(const uobject* other) const override { return other == foe; }
    const uobject* foe = nullptr;
};

TEST_F(boxes, only_a_living_creature_under_the_crosshair_is_a_target)
{
    creature& body = world.place(new creature, {0, 0, 5}, {0.5f, 1, 0.5f});
    gtl::intrusive_ptr<watching_player> player(new watching_player);
    player->foe = &body;
    // Origin and direction keep their defaults; the ASSERT on the pick shows that this ray does
    // meet the body at z = 5.
    uspatial::ray_defs ray;
    ray.range = crosshair_max_range;
    ray.options = all_forms;
    uspatial::rq_result hit;
    // The hit is taken once and reused for both rows, so only the health read by crosshair_test()
    // can change the answer.
    ASSERT_TRUE(uspatial::ray_pick(ray, nullptr, hit, gtl::weak_ptr<uobject>()));
    struct row {
        float health;
        bool target;
    };
    for (const row r : {row{1, true}, row{0, false}}) {
        body.health = r.health;
        // Cleared for each row, so that a flag raised for the living creature cannot pass for the
        // dead one's answer.
        int enemy = 0, friendly = 0, is_player = 0;
        EXPECT_EQ(player->crosshair_test(hit, enemy, friendly, is_player) == &body, r.target) << r.health;
        EXPECT_EQ(enemy != 0, r.target) << r.health;
        EXPECT_EQ(is_player, 0);
    }
}

TEST_F(boxes, the_hud_is_told_the_enemy_and_aims_the_assist_at_a_live_enemy_only)
{
    creature& body = world.place(new creature, {2, 0, 5}, {0.5f, 1, 0.5f});
    gtl::intrusive_ptr<watching_player> player(new watching_player);
    player->foe = &body;
    chudmanager hud;
    support::plain_game game;
    game.hud = &hud;
    g_game = &game;
    engine.camera().position = {0, 1, 0, 1};
    engine.camera().direction = {0, 0, 1, 0};
    struct row {
        const char* name;
        float health;
        int enemy;
        bool assisted;
        float shown;
    };
    // Assistance needs both the enemy flag and a living body. The distance shown depends on life
    // alone: a living body gives 10 although 5 is passed in, enemy or not, and a dead one gives
    // the 5.
    const row rows[] = {
        {"a live enemy", 1, 1, true, 10},
        {"a dead enemy", 0, 1, false, 5},
        {"a live creature of no side", 1, 0, false, 10},
    };
    for (const row& r : rows) {
        body.health = r.health;
        // The enemy flag is taken from the argument, not asked again: in the last row the body is
        // still the player's foe, yet with a flag of 0 it gets no assistance.
        player->crosshair_draw(r.enemy, 0, 0, 5, &body);
        EXPECT_EQ(hud.sight.enemy_under_crosshair, r.enemy != 0) << r.name;
        EXPECT_FLOAT_EQ(hud.sight.crosshair_distance, r.shown) << r.name;
        EXPECT_EQ(hud.sight.aim_assist_target.get() == &body, r.assisted) << r.name;
        if (r.assisted) {
            // The view point 5 m ahead, (0, 1, 5), in the body's space.
            EXPECT_NEAR(hud.sight.aim_assist_point.x, -2, 1e-4f) << r.name;
            // The body stands unturned at (2, 0, 5), so the point in its space is (0, 1, 5) - (2,
            // 0, 5) = (-2, 1, 0).
            EXPECT_NEAR(hud.sight.aim_assist_point.y, 1, 1e-4f) << r.name;
            EXPECT_NEAR(hud.sight.aim_assist_point.z, 0, 1e-4f) << r.name;
        } else {
            // The first row left x at -2, so a zero here shows that the old point was cleared and
            // not merely left unused.
            EXPECT_EQ(hud.sight.aim_assist_point.x, 0) << r.name;
            EXPECT_EQ(hud.sight.aim_assist_point.z, 0) << r.name;
        }
    }
    player->crosshair_draw(0, 0, 0, 7, nullptr);
    EXPECT_FALSE(hud.sight.enemy_under_crosshair);
    EXPECT_FLOAT_EQ(hud.sight.crosshair_distance, 7) << "nothing under it: the ray's distance";
    EXPECT_EQ(hud.sight.aim_assist_target.get(), nullptr);
    // The game and the HUD are locals, so the global pointer must be cleared before they go out of
    // scope.
    g_game = nullptr;
}

// A network core with one remote player whose head stands at (0, 1.7, 5).
class one_remote_core final : public net_core {
public:
    const net_player* find_player(const gtl::weak_ptr<uobject>& object) const override
    {
        // The record returned belongs to the core and lives as long as it does. A null remote
        // would match an empty pointer, so the test sets remote before any lookup.
        return object.get() == remote ? &record : nullptr;
    }
    const uobject* remote = nullptr;
    net_player record;
};

TEST(crosshair_net_point, a_hit_near_a_remote_players_head_is_that_players_own_position)
{
    gtl::intrusive_ptr<uobject> body(new uobject), other(new uobject);
    one_remote_core core;
    core.remote = body.get();
    core.record.camera_position = {0, 1.7f, 5, 1};
    core.record.stored_position = {0, 0, 5, 1};
    // The global core is kept here and put back at the end, so later tests find what was there
    // before.
    net_core* before = unet;
    unet = &core;
    struct row {
        const char* name;
        const uobject* owner;
        _vector hit;
        _vector expected;
    };
    // The first hit is about 0.14 m from the head and is replaced by the stored position; the
    // second, 0.3 m away, is kept. The last two rows hit the head's exact point, so only the owner
    // can make them differ.
    const row rows[] = {
        {"at the head", body.get(), {0.1f, 1.6f, 5, 1}, {0, 0, 5, 1}},
        {"0.3 m off the head: the hit", body.get(), {0.3f, 1.7f, 5, 1}, {0.3f, 1.7f, 5, 1}},
        {"on the body below", body.get(), {0, 1, 5, 1}, {0, 1, 5, 1}},
        {"an object of no player", other.get(), {0, 1.7f, 5, 1}, {0, 1.7f, 5, 1}},
        {"no object", nullptr, {0, 1.7f, 5, 1}, {0, 1.7f, 5, 1}},
    };
    for (const row& r : rows) {
        const _vector got = crosshair_net_point(r.owner, r.hit);
        EXPECT_NEAR(got.x, r.expected.x, 1e-5f) << r.name;
        EXPECT_NEAR(got.y, r.expected.y, 1e-5f) << r.name;
        EXPECT_NEAR(got.z, r.expected.z, 1e-5f) << r.name;
    }
    unet = nullptr;
    // With a core this hit would give the stored height 0; without one the point comes back
    // unchanged at 1.7.
    EXPECT_NEAR(crosshair_net_point(body.get(), {0, 1.7f, 5, 1}).y, 1.7f, 1e-6f) << "no network core";
    unet = before;
}

} // namespace player_crosshair_cases
