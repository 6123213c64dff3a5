// The rat: a simple body with a rat brain, the small movement controller,
// not forced into the AI's view; its brain breathes while nothing else
// plays, turns the body at most half a turn a second and never pushes the
// player.

#include <gtest/gtest.h>

#include "game/monsters/monsters_kinds.h"
#include "game/monsters/rat.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace rat_cases {

using rat_body = uobject_t<rat_kind, 0, 25>;

class rat_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        body->health = 1;
        body->_construct();
        brain = static_cast<rat_brain_unit*>(body->base_brains());
        ASSERT_NE(brain, nullptr);
    }
    void TearDown() override { g_level = nullptr; }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<rat_body> body{new rat_body};
    rat_brain_unit* brain = nullptr;
};

TEST_F(rat_fixture, it_is_a_small_simple_body_with_a_rat_brain_of_the_simple_tasks)
{
    EXPECT_EQ(body->physics_type(), 5u);
    EXPECT_FALSE(body->force_visible_for_ai());
    EXPECT_EQ(body->net_type(), 2u);
    ASSERT_EQ(brain->tasks.size(), 3u);
    EXPECT_EQ(brain->tasks.task(0), brain->scripted_task());
    EXPECT_FALSE(brain->can_push_player());
    for (const float speed : {0.0f, 1.0f, 30.0f})
        EXPECT_FLOAT_EQ(brain->max_body_ang_vel(speed), 3.14159265f) << speed;
}

TEST_F(rat_fixture, it_breathes_while_nothing_else_plays)
{
    const struct {
        const char* what;
        const char* playing;  // null: nothing
        bool breathes;
    } cases[] = {
        {"nothing playing", nullptr, true},
        {"its breath playing", "breath_0", true},
        {"another sound playing", "pain_1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain->voice.last_sound = c.playing ? str_shared(c.playing) : str_shared();
        const u32 played = brain->voice.played;
        body->alive_noise(0.3f);
        EXPECT_EQ(brain->voice.played, played + (c.breathes ? 1 : 0));
        if (c.breathes) {
            EXPECT_STREQ(brain->voice.last_sound.c_str(), "breath_0");
        }
    }
}

} // namespace rat_cases
