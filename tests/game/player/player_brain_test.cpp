// The player's brain unit as the AI asks it: it answers for the player,
// copies the player's vision group into the visual memory only when the
// memory is complete, and tracks the combat cover the player stands in:
// small moves search nothing, a failed search waits up to a second, a
// forced one ignores tolerance and wait, the brain's current cover is taken
// without a search when the player stands at it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/cover/ucover.h"
#include "core/math/urandom.h"
#include "game/player/player_brain_unit.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/uobject_t.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace player_brain_cases {

using brain_player = uobject_t<cplayer, 0, 25>;

class player_brain : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(1000);
        player->health = 1;
        player->current_params(record);
        ucover_manager->unload_dynamic();
        ASSERT_TRUE(ucover_manager->covers.resize(3));
        // Two combat covers 10 m and 30 m away, and a plain cover nearer.
        place_cover(0, {10, 0, 0}, true);
        place_cover(1, {30, 0, 0}, true);
        place_cover(2, {5, 0, 0}, false);
        // The brain the player's construction hands its human part.
        player->brain(std::make_unique<player_brain_unit>());
        unit = static_cast<player_brain_unit*>(player->brain());
    }
    void TearDown() override { ucover_manager->unload_dynamic(); }

    // A combat cover is one with a human combat cover record and an entry
    // in their grid index.
    void place_cover(u16 id, const _vec3<float>& at, bool combat)
    {
        ucover::cover& made = ucover_manager->covers[id];
        made.cover_id = id;
        made.position = {at.x, at.y, at.z, 1};
        combats[id] = combat;
        std::vector<ucover::human_combat_cover> records;
        std::vector<ucover::hcc_index_entry> index;
        for (u16 i = 0; i < ucover_manager->covers.size(); ++i) {
            if (!combats[i])
                continue;
            const _vector& p = ucover_manager->covers[i].position;
            index.push_back(ucover::manager::index_entry({p.x, p.y, p.z}, i, u16(records.size()), 1));
            records.push_back({i, {}});
        }
        ucover_manager->set_human_combat_covers(records.data(), u32(records.size()), index.data(),
                                                u32(index.size()), 1);
    }
    bool combats[3] = {};
    void stand_at(float x, float y, float z) { player->xform.c = {x, y, z, 1}; }
    const ucover::cover* tracked() const { return unit->tracked().get(); }

    level_test::manual_clock clock;
    cplayer::static_params record;
    gtl::intrusive_ptr<brain_player> player{new brain_player};
    player_brain_unit* unit = nullptr;
};

TEST_F(player_brain, the_brain_answers_for_its_player)
{
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->object(), player.get());
    EXPECT_TRUE(unit->is_player());
    EXPECT_FLOAT_EQ(unit->valid_y_offset(), 2.0f);
    player->auto_movement = true;
    EXPECT_TRUE(unit->need_auto_movement());
    EXPECT_EQ(unit->trans_action(str_shared("crouch_idle_gun")), str_shared("crouch_move"));
}

TEST_F(player_brain, vision_values_reach_the_visual_memory_only_when_it_is_complete)
{
    record.player_vision.range = 42;
    record.player_vision.survival = 7;
    record.player_vision.surv_vis_threshold = 3;
    base_visual_memory_manager& visual = *unit->memory.visual();
    visual.state = 9;
    unit->memory.drop(base_memory_manager::object_part);
    unit->update_mem(100);
    EXPECT_NE(visual.params[0].range, 42) << "a memory short of a part is left alone";
    EXPECT_EQ(visual.state, 9u);

    unit->memory.construct(unit->owner());
    unit->memory.visual()->state = 9;
    unit->update_mem(100);
    for (const vision_parameters& block : unit->memory.visual()->params) {
        EXPECT_FLOAT_EQ(block.range, 42);
        EXPECT_EQ(block.survival, 7u);
        EXPECT_FLOAT_EQ(block.surv_vis_threshold, 3);
        EXPECT_FLOAT_EQ(block.fov, record.player_vision.fov);
    }
    EXPECT_EQ(unit->memory.visual()->state, 0u);
}

TEST_F(player_brain, the_nearest_combat_cover_within_20_m_is_tracked_and_small_moves_search_nothing)
{
    stand_at(0, 0, 0);
    gtl::weak_ptr<ucover::cover> cover, combat;
    EXPECT_TRUE(unit->tracked_cover(cover, combat));
    ASSERT_EQ(cover.get(), &ucover_manager->covers[0]) << "the plain cover nearer is no combat cover";
    EXPECT_EQ(combat.get(), &ucover_manager->covers[0]);

    // The nearer cover becomes a combat cover: a move within the tolerance
    // keeps the tracked one, a move beyond it searches again.
    place_cover(2, {5, 0, 0}, true);
    stand_at(1.9f, 3.9f, -1.9f);
    unit->cover_update_light();
    EXPECT_EQ(tracked(), &ucover_manager->covers[0]) << "within 2 m across and 2 m plus the radius up";
    stand_at(2.1f, 0, 0);
    unit->cover_update_light();
    EXPECT_EQ(tracked(), &ucover_manager->covers[2]);
}

TEST_F(player_brain, a_failed_search_waits_up_to_a_second_unless_forced)
{
    urandom::game.seed = 1;  // the first wait drawn: 41 ms
    stand_at(-40, 0, 0);  // 50 m from the nearest combat cover
    unit->cover_update_light();
    EXPECT_EQ(tracked(), nullptr);
    place_cover(2, {-45, 0, 0}, true);
    // Standing still searches nothing; moving away does, but only after the
    // wait.
    stand_at(-43, 0, 0);
    EXPECT_FALSE(unit->cover_update_heavy({-43, 0, 0}, 2, false)) << "the wait after a failed search holds";
    EXPECT_TRUE(unit->cover_update_heavy({-43, 0, 0}, 2, true)) << "a forced search ignores it";
    EXPECT_EQ(tracked(), &ucover_manager->covers[2]);

    place_cover(2, {-45, 0, 0}, false);
    clock.advance(100);
    stand_at(-80, 0, 0);
    EXPECT_FALSE(unit->cover_update_heavy({-80, 0, 0}, 2, false));
    place_cover(2, {-85, 0, 0}, true);
    for (int step = 0; step < 10; ++step)
        clock.advance(100);  // the clock takes at most 200 ms a frame
    EXPECT_TRUE(unit->cover_update_heavy({-80, 0, 0}, 2, false)) << "a second later the search runs again";
}

TEST_F(player_brain, the_brains_current_cover_is_taken_when_the_player_stands_at_it)
{
    stand_at(0, 0, 0);
    unit->cover_update_light();
    ASSERT_EQ(tracked(), &ucover_manager->covers[0]);
    unit->held_cover = gtl::weak_ptr<ucover::cover>(&ucover_manager->covers[1]);
    stand_at(29, 0, 1);
    unit->cover_update_light();
    EXPECT_EQ(tracked(), &ucover_manager->covers[1]);

    player->health = 0;
    stand_at(9, 0, 0);
    EXPECT_FALSE(unit->cover_update_heavy({9, 0, 0}, 2, true)) << "a dead player's cover is not searched";
}

} // namespace player_brain_cases
