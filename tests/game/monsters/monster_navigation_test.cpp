// The monster brain on a navigation map of two rooms without a way
// between them: where the remembered enemy is put on the map, and whether
// the monster can walk to it from where it stands; a still enemy seen by
// the memory job is put where its own brain stands on the map.

#include <gtest/gtest.h>

#include "ai/graph_server.h"
#include "ai/ground/ground_fixture.h"
#include "ai/memory/perception_world.h"
#include "ai/nav_map_writer.h"
#include "game/monsters/monster_brain_unit.h"
#include "game/monsters/plain_monsters.h"
#include "objects/base/ai_engine.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace monster_navigation_cases {

using dark_body = uobject_t<dark, 0, 25>;

class monster_on_the_map : public ground_tests::graph_fixture {
protected:
    void SetUp() override
    {
        graph_fixture::SetUp();
        g_entities = &registry;
        g_level = &level;
        server.graph = &load(nav_map::two_rooms());
        g_uai_server = &server;
        body->health = 100;
        body->params = &record;
        body->_construct();
        body->xform.c = {-3, 0, 0, 1};
        base_brain_unit* unit = body->base_brains();
        brain = unit ? unit->is_monster_brains() : nullptr;
        ASSERT_NE(brain, nullptr);
        brain->reset(body.get(), graph.get());
        graph->apply_changes(0);
    }
    void TearDown() override
    {
        body.reset();
        graph->apply_changes(0);
        g_uai_server = nullptr;
        g_level = nullptr;
        g_entities = nullptr;
        graph_fixture::TearDown();
    }

    entities_core registry;
    support::frame_level level;
    nav_map::graph_server server;
    monster::static_params record;
    gtl::intrusive_ptr<dark_body> body{new dark_body};
    monster_brain_unit* brain = nullptr;
};

TEST_F(monster_on_the_map, the_enemy_is_accessible_only_on_the_map_and_within_the_monsters_reach)
{
    // The monster stands in the west room (x -4..0); the east room (x 2..6)
    // has no way to it.
    const struct {
        const char* name;
        _vec3<float> enemy;
        bool on_map;
        bool accessible;
    } cases[] = {
        {"in the monster's room", {-1, 0, 1}, true, true},
        {"half a metre over its floor", {-1, 0.5f, -1}, true, true},
        {"in the other room", {4, 0, 0}, true, false},
        {"beside both rooms", {12, 0, 9}, false, false},
        {"far above the floor", {-1, 6, 0}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brain->update_enemy_memory(c.enemy, ground::pos::invalid());
        EXPECT_EQ(brain->enemy_on_map != 0, c.on_map);
        EXPECT_EQ(brain->enemy_node.valid(), c.on_map);
        // On the map its point is the floor's under it; off it, where it is
        // remembered.
        EXPECT_NEAR(brain->enemy_map_pos.y, c.on_map ? 0.0f : c.enemy.y, 0.05f);
        EXPECT_NEAR(brain->enemy_map_pos.x, c.enemy.x, 0.05f);
        EXPECT_EQ(brain->enemy_is_accessible(), c.accessible);
    }
}

TEST_F(monster_on_the_map, the_monsters_own_place_is_refreshed_before_the_test)
{
    brain->update_enemy_memory({4, 0, 0}, ground::pos::invalid());
    ASSERT_FALSE(brain->enemy_is_accessible()) << "the rooms have no way between them";
    // Put over into the east room, the monster is found there at the test.
    body->xform.c = {5, 0, 1, 1};
    EXPECT_TRUE(brain->enemy_is_accessible());
}

TEST_F(monster_on_the_map, a_still_enemy_is_put_where_its_own_brain_stands_on_the_map)
{
    // The enemy stands still on the floor of the monster's room. Its brain
    // bound to the map holds its place there, and the monster's memory takes
    // it; a brain that holds none (a body without a model keeps its brain
    // idle: the demo's player) leaves the enemy off the monster's map and
    // out of its reach, though the floor lies under it.
    const struct {
        const char* name;
        bool bound;
        bool on_map;
    } cases[] = {
        {"its brain on the map", true, true},
        {"its brain holding no place", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gtl::intrusive_ptr<dark_body> foe{new dark_body};
        foe->health = 100;
        foe->params = &record;
        foe->_construct();
        foe->xform.c = {-2.5f, 0, 1.5f, 1};
        base_brain_unit* foe_brain = foe->base_brains();
        ASSERT_NE(foe_brain, nullptr);
        foe_brain->reset(foe.get(), c.bound ? graph.get() : nullptr);
        ASSERT_EQ(foe_brain->ground_position().valid(), c.bound);
        body->friend_type = 2;
        foe->friend_type = 1;
        level.player_object = foe.get();
        for (int update = 0; update < 2; ++update) {
            brain->mem_update_step = 20;
            brain->commit_update_mem();
            perception_world::instance().flush();
            while (brain->memory_job_in_flight())
                engine.pool().help();
        }
        level.player_object = nullptr;
        ASSERT_EQ(brain->enemy.get(), foe.get()) << "the monster sees the body ahead as its enemy";
        EXPECT_EQ(brain->enemy_on_map != 0, c.on_map);
        EXPECT_EQ(brain->memory_preconds.test(ai::precond_enemy_not_on_map), !c.on_map);
        EXPECT_EQ(brain->enemy_is_accessible(), c.on_map);
        foe_brain->reset(foe.get(), nullptr);
    }
}

} // namespace monster_navigation_cases
