// The demo level's animated entity and object in the real engine: the
// object plays its start-up sequence from the level's start; the entity walks its plan from idle through walk to wave by the demo body's
// transition edges, the object plays its current sequence and two marked
// channels and, through its direct player, a motion on another bone part
// than the current sequence's, which plays on beside it; a save taken
// mid-plan loads back with the plan, the current sequence, the channels
// and the direct motion in place, the plan then walking on.

#include <gtest/gtest.h>

#include <string>

#include "animation/player/animated.h"
#include "core/u_core.h"
#include "demo/demo_animations.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

std::string seq_name(const animated& mixin, u32 seq)
{
    return mixin.player() ? mixin.player()->seq_name(seq).c_str() : "";
}

// The channel record playing `name` under `mark`, or -1.
int marked_channel(const animated_channeled& object, const char* name, u32 mark)
{
    const int seq = object.find_seq(str_shared(name));
    for (u32 ch = 0; ch < object.channels().size(); ++ch)
        if (object.channels()[ch].mark == mark && object.channel_seq(ch) == seq && object.channel_blend(ch))
            return int(ch);
    return -1;
}

class anim_demo : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        ASSERT_TRUE(support::start_demo_level_for_saves()) << "the demo level did not start";
    }
};

// Before any tool starts them: the object's start-up animation names a
// sequence, which its level start plays as the current sequence.
TEST_F(anim_demo, the_object_plays_its_start_up_sequence_from_the_level_start)
{
    const bool playing = support::frames_until(
        [] {
            const animated_channeled* object = vfx::demo_anim_object_channels();
            return object && object->current_blend() && seq_name(*object, object->current_sequence()) == "idle";
        },
        2000);
    EXPECT_TRUE(playing) << "the object's current sequence is its start-up animation";
    EXPECT_EQ(vfx::demo_anim_object_direct_motion(), nullptr) << "a sequence, not a direct motion";
}

TEST_F(anim_demo, the_plan_and_channels_run_and_a_save_loads_back_with_the_plan_walking_on)
{
    ASSERT_TRUE(vfx::start_demo_animations());
    animated_planned* entity = vfx::demo_anim_entity_plan();
    animated_channeled* object = vfx::demo_anim_object_channels();
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(entity->plan().size(), 2u);
    EXPECT_EQ(seq_name(*entity, entity->plan()[0].sequence), "walk");
    EXPECT_EQ(seq_name(*entity, entity->plan()[1].sequence), "wave");
    EXPECT_EQ(seq_name(*entity, entity->current_sequence()), "walk") << "the plan's first step plays at once";
    EXPECT_EQ(seq_name(*object, object->current_sequence()), "idle");
    EXPECT_GE(marked_channel(*object, "walk", vfx::demo_walk_mark), 0);
    EXPECT_GE(marked_channel(*object, "wave", vfx::demo_wave_mark), 0);
    EXPECT_NE(vfx::demo_anim_object_direct_motion(), nullptr) << "the direct motion plays on its bone part";
    EXPECT_NE(object->current_blend(), nullptr) << "beside the current sequence";

    ASSERT_TRUE(support::frames_until(support::save_ready, 20000));
    console()->execute("gamesave anim_demo");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_anim_demo";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    console()->execute("gameload anim_demo");
    // As the load restored them, before any frame moves them on.
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state == igame::serial_load_finished; }, 20000))
        << "the load did not go through";
    entity = vfx::demo_anim_entity_plan();
    object = vfx::demo_anim_object_channels();
    ASSERT_NE(entity, nullptr) << "the loaded entity is bound to its player";
    ASSERT_NE(object, nullptr) << "the loaded object is bound to its player";
    ASSERT_EQ(entity->plan().size(), 2u) << "the plan came back";
    EXPECT_EQ(seq_name(*entity, entity->destination()), "wave");
    EXPECT_EQ(entity->plan_index(), 0);
    EXPECT_EQ(seq_name(*entity, entity->current_sequence()), "walk");
    EXPECT_NE(entity->current_blend(), nullptr) << "with its blend";
    EXPECT_EQ(seq_name(*object, object->current_sequence()), "idle");
    EXPECT_NE(object->current_blend(), nullptr);
    EXPECT_GE(marked_channel(*object, "walk", vfx::demo_walk_mark), 0) << "the looped channel came back";
    EXPECT_NE(vfx::demo_anim_object_direct_motion(), nullptr) << "so did the direct motion";

    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    const bool walked_on = support::frames_until(
        [] {
            animated_planned* loaded = vfx::demo_anim_entity_plan();
            return loaded && loaded->plan_index() == 1 && seq_name(*loaded, loaded->current_sequence()) == "wave";
        },
        20000);
    EXPECT_TRUE(walked_on) << "the loaded plan walks on to wave";
}

} // namespace
