// The bullet server in the real engine on the demo content: the level loads
// its parameter record from the configuration, and a burst from the object
// the level controls hits every crate of the demo row through the level's
// frames (the jobs of the task pool, the commit at the frame's end), and
// each crate it hits keeps a mark: the demo cartridges' bullets find their
// pairs in the demo library's collection named after their material.
// The level's placed explosion, set off as a script sets it off, breaks
// the breakable crate beside it and goes once its blasts are over.

#include <gtest/gtest.h>

#include "demo/throwables/demo_blast.h"
#include "demo/demo_combat.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/explosion_manager.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/uobject_static_breakable.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "uRender/effects/wall_marks.h"
#include "uRender/front/crender.h"
#include "uRender/lights/light_proxy.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"

namespace bullet_demo_test {

class bullet_demo : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::start_demo_level(3));
        ASSERT_NE(g_level->bullets, nullptr);
    }
};

TEST_F(bullet_demo, the_level_reads_its_bullet_parameters)
{
    const bullet_server& server = *g_level->bullets;
    EXPECT_FLOAT_EQ(server.gravity_const, 9.8f);
    EXPECT_FLOAT_EQ(server.cancel_on_death, 2.0f);
    EXPECT_FLOAT_EQ(server.min_offset, 0.1f);
    EXPECT_EQ(server.death_wallmark_material, game_material::instance().find(str_shared("flesh")));
    EXPECT_NE(server.death_wallmark_material, 0xFFFF);
    EXPECT_EQ(server.whine_count(), 2u);
}

TEST_F(bullet_demo, a_burst_from_the_player_hits_every_crate)
{
    const vfx::demo_burst burst = vfx::fire_demo_burst(support::frame, 600);
    ASSERT_TRUE(burst.missing.empty()) << burst.missing;
    EXPECT_EQ(burst.fired, vfx::demo_crate_count * vfx::demo_burst_per_crate);
    for (u32 i = 0; i < vfx::demo_crate_count; ++i)
        EXPECT_EQ(burst.crate_hits[i], vfx::demo_burst_per_crate) << "crate " << i;
    EXPECT_EQ(burst.other_hits, 0u);
    EXPECT_EQ(g_level->bullets->pending_count(), 0u);
}

TEST_F(bullet_demo, the_crates_the_burst_hits_keep_marks)
{
    urender::wmark_server* marks = rimpl.wall_marks();
    ASSERT_NE(marks, nullptr);
    ASSERT_GE(game_material::instance().bullet_collection(str_shared("metal")), 0);
    const u32 before = marks->static_count();
    const vfx::demo_burst burst = vfx::fire_demo_burst(support::frame, 600);
    ASSERT_TRUE(burst.missing.empty()) << burst.missing;
    u32 crates_hit = 0;
    for (u32 hits : burst.crate_hits)
        crates_hit += hits > 0 ? 1 : 0;
    ASSERT_GT(crates_hit, 0u);
    // Two bullets at one crate may land too close for a second mark.
    EXPECT_GE(marks->static_count() - before, crates_hit);
}

TEST_F(bullet_demo, the_placed_explosion_breaks_the_crate_beside_it_and_goes)
{
    gtl::weak_ptr<uobject> crate_object = g_entities->e_find(str_shared("demo_blast_crate"));
    ASSERT_NE(crate_object.get(), nullptr);
    uobject_static_breakable* crate = crate_object.get()->dcast_uobject_static_breakable();
    ASSERT_NE(crate, nullptr);
    ASSERT_TRUE(crate->is_alive());
    const float health = crate->health;
    const gtl::weak_ptr<uobject> blast = g_entities->e_find(str_shared("demo_blast"));
    ASSERT_NE(blast.get(), nullptr);

    const vfx::demo_blast_result result = vfx::set_off_demo_blast(support::frame, 2000);
    ASSERT_TRUE(result.missing.empty()) << result.missing;
    EXPECT_EQ(blast.get(), nullptr) << "the explosion outlived its blasts";
    EXPECT_GE(result.hits, 1u);
    // The crate stands within the smallest radius, so the first blast's
    // full hit is past its health; it has no die model, so the game takes
    // its remains away.
    EXPECT_EQ(crate_object.get(), nullptr) << "the crate of health " << health << " outlived the blast";
    EXPECT_TRUE(explosion_manager::instance().active().empty());
    EXPECT_TRUE(explosion_manager::instance().prepared().empty());
}

// The demo firearm's muzzle light across the engine's own frames: a shot
// asks for a flash, a second shot of the same frame starts none, the next
// frame's does. (The firearm lies unheld in the level, which gives it no
// frame step, so its flash does not fade here: the fade is the shooting
// part's step, run by a holder's update.)
TEST_F(bullet_demo, the_demo_abzac_flashes_once_a_frame_half_a_metre_ahead_of_its_fire_point)
{
    uobject* found = g_entities->e_find(str_shared("demo_abzac")).get();
    weapon_magazined* gun = found ? found->dcast_weapon_magazined() : nullptr;
    ASSERT_NE(gun, nullptr);
    support::frame();

    gun->light_start();
    ASSERT_TRUE(gun->light);
    const urender::light_data& light = gun->light->data;
    const float lifetime = gun->cur_light_lifetime();
    EXPECT_FLOAT_EQ(gun->light_time_left, lifetime);
    ASSERT_NE(light.flags & urender::light_flags::enabled, 0u);
    const _vector p = gun->current_fire_point(1), d = gun->current_fire_direction(1);
    const float ahead =
        (light.position.x - p.x) * d.x + (light.position.y - p.y) * d.y + (light.position.z - p.z) * d.z;
    EXPECT_NEAR(ahead, 0.5f, 1e-4f) << "a new flash stands half a metre ahead of the fire point";

    const _vector colour = gun->light_color;
    gun->light_time_left = lifetime / 2;
    u32 seed = urandom::game.seed;
    gun->light_start();
    EXPECT_EQ(urandom::game.seed, seed) << "a second flash in the frame draws nothing";
    EXPECT_EQ(gun->light_time_left, lifetime / 2) << "and does not restart the fade";
    EXPECT_EQ(gun->light_color.x, colour.x);

    for (int count = 0; count < 3; ++count) {
        support::frame();
        seed = urandom::game.seed;
        gun->light_start();
        EXPECT_NE(urandom::game.seed, seed) << "frame " << count << ": the next frame's shot draws its flash";
        EXPECT_EQ(gun->light_frame, engine.frame());
        EXPECT_FLOAT_EQ(gun->light_time_left, lifetime) << "and fades anew";
        gun->light_time_left = lifetime / 2;
    }
    gun->light_stop();
    EXPECT_EQ(light.flags & urender::light_flags::enabled, 0u);
}

} // namespace bullet_demo_test
