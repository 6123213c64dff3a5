// Sounds raised by world objects: the pooled AI-hearing data and the play
// parameters of object sounds.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/base/object_sounds.h"
#include "objects/kinds/effect_doubles.h"

using namespace effect_test;

namespace {

class object_sounds : public effect_fixture {};

TEST_F(object_sounds, game_data_packs_type_pulse_and_direction)
{
    const _vec3<float> at = {1, 2, 3}, dir = {0, 0, 1};
    const sound_game_data_ref plain = create_game_data(nullptr, at, nullptr, 3, "test", 5000);
    // The type fills the low 15 bits and the pulse the 15 above them, so 5000 and 3 pack as 5000 *
    // 32768 + 3 = 163840003. The mask leaves the top two bits out of the comparison.
    EXPECT_EQ(plain->data.packed & 0x3FFFFFFFu, 5000u * 32768u + 3u);
    EXPECT_EQ(plain->data.packed & sound_game_data::has_direction, 0u);
    EXPECT_EQ(plain->event_pulse(), 5000u);
    // 0x18003 has two bits set above the 15 that hold a type; they are cut off, and ai_type()
    // gives back 3.
    const sound_game_data_ref aimed = create_game_data(nullptr, at, &dir, 0x18003, "test", 5000);
    EXPECT_EQ(aimed->data.ai_type(), 3u);
    EXPECT_NE(aimed->data.packed & sound_game_data::has_direction, 0u);
    const sound_game_data_ref nowhere = create_game_data(nullptr, 1, "test", 5000);
    EXPECT_TRUE(std::isnan(nowhere->data.position.x));
    // Without a level the listener hears everything unoccluded.
    EXPECT_TRUE(nowhere->ignore_occlusion());
}

TEST_F(object_sounds, released_records_are_reused_and_a_full_block_makes_another)
{
    std::vector<sound_game_data_ref> live;
    const _vec3<float> at = {0, 0, 0};
    // The pool outlives a single test, so growth is measured against the count found here and not
    // against a fixed number.
    const u32 blocks = sound_game_data_blocks();
    live.push_back(create_game_data(nullptr, at, nullptr, 0, "test", 0));
    usound_game_data* first = live.back().get();
    // Dropping the last reference puts the record back in the pool. From here on `first` serves as
    // an address to compare and is not dereferenced.
    live.clear();
    live.push_back(create_game_data(nullptr, at, nullptr, 0, "test", 0));
    EXPECT_EQ(live.back().get(), first);
    for (u32 i = 0; i < 600; ++i)
        live.push_back(create_game_data(nullptr, at, nullptr, 0, "test", 0));
    EXPECT_GT(sound_game_data_blocks(), blocks);
    // The 601 records released below leave room for 600 new ones, so the block count has to stay
    // where it is.
    const u32 grown = sound_game_data_blocks();
    live.clear();
    for (u32 i = 0; i < 600; ++i)
        live.push_back(create_game_data(nullptr, at, nullptr, 0, "test", 0));
    EXPECT_EQ(sound_game_data_blocks(), grown);
}

TEST_F(object_sounds, play_parameters_of_object_sounds)
{
    effect& fx = make();
    const gtl::weak_ptr<uobject> owner(&fx);
    const _vec3<float> at = {4, 5, 6};
    const usound::play_params followed = obj_play_params(owner, at, 1, 20, 0.5f);
    EXPECT_EQ(followed.flags, 0x825u);
    EXPECT_EQ(followed.owner, &fx);
    EXPECT_EQ(followed.delay, 20u);
    EXPECT_EQ(followed.bus, 255u);
    EXPECT_EQ(followed.value, -1);

    // An expired or empty owner gives a null owner pointer. The flags differ from the followed
    // sound's in the lowest bit alone.
    const usound::play_params dead = free_play_params(gtl::weak_ptr<uobject>(), at, 0, 0, 0);
    EXPECT_EQ(dead.flags, 0x824u);
    EXPECT_EQ(dead.owner, nullptr);
    EXPECT_EQ(dead.position.z, 6.0f);

    fx.play_free_sound(str_shared("bump"), 7, "test");
    ASSERT_EQ(sounds.plays.size(), 1u);
    EXPECT_EQ(sounds.plays[0].flags, 0x824u);
    EXPECT_EQ(sounds.plays[0].owner, nullptr);
    const auto* data = static_cast<const sound_game_data*>(sounds.last().game_data()->game_data());
    EXPECT_EQ(data->ai_type(), 7u);
    // The sound itself has no owner, so the hearing data is what still leads back to the object.
    EXPECT_EQ(data->object.get(), &fx);
}

} // namespace
