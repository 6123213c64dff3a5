// The woman: a simple body whose brain, a woman's, is made before the
// body's construction step (one set before is kept when it is a woman's,
// refused and replaced otherwise), that never takes the additional shell,
// walks as a human and turns at most pi rad/s whatever its animation asks.

#include <gtest/gtest.h>

#include <memory>

#include "game/monsters/monsters_kinds.h"
#include "game/npc/base_npc_cameras.h"
#include "game/npc/simple_brain_unit.h"
#include "game/npc/woman/woman_brain_unit.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace woman_cases {

using woman_body = uobject_t<woman_kind, 0, 25>;

class woman_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        body->health = 1;
    }
    void TearDown() override { g_level = nullptr; }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<woman_body> body{new woman_body};
};

TEST_F(woman_fixture, its_brain_is_a_womans_of_the_simple_tasks_turning_at_most_pi_a_second)
{
    body->_construct();
    woman_brain_unit* brain = body->woman_brain();
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(static_cast<ibrain_unit*>(brain), body->brain_link());
    EXPECT_EQ(brain->is_darkchild_brains(), nullptr);
    ASSERT_EQ(brain->tasks.size(), 3u);
    EXPECT_EQ(brain->tasks.task(0), brain->scripted_task());
    EXPECT_EQ(brain->tasks.task(1), brain->patrol_path_task());
    EXPECT_NE(brain->capabilities & (1u << 10), 0u) << "the look manager runs";
    EXPECT_NE(brain->capabilities & (1u << 11), 0u) << "and turns the head";
    for (const float speed : {0.0f, 1.4f, 30.0f})
        EXPECT_FLOAT_EQ(brain->max_body_ang_vel(speed), 3.1415927f) << speed;
    EXPECT_FLOAT_EQ(brain->max_yaw_speed(), 3.1415927f);
    EXPECT_EQ(body->physics_type(), 1u);
    EXPECT_FALSE(body->need_add_shell());
}

TEST_F(woman_fixture, a_womans_brain_set_before_is_kept_and_one_of_another_kind_is_replaced)
{
    auto own = std::make_unique<woman_brain_unit>();
    woman_brain_unit* given = own.get();
    body->brain(std::move(own));
    body->_construct();
    EXPECT_EQ(body->woman_brain(), given) << "kept";

    gtl::intrusive_ptr<woman_body> other(new woman_body);
    other->health = 1;
    other->brain(std::make_unique<simple_brain_unit>());
    support::log_capture log;
    other->_construct();
    EXPECT_TRUE(log.has("!G woman: the brain set before is not a woman's"));
    EXPECT_NE(other->woman_brain(), nullptr) << "a woman's in its place";
}

// The camera set turns the brain's head animation by the view over the
// body, both quantised to 65536 steps a turn, the difference in [-pi, pi).
TEST_F(woman_fixture, a_viewing_body_turns_its_head_animation_by_the_view_over_the_body)
{
    body->_construct();
    body->init_view();
    woman_brain_unit* brain = body->woman_brain();
    ASSERT_NE(brain, nullptr);
    const struct {
        const char* what;
        float view_yaw, body_yaw;
    } cases[] = {
        {"a little to the left", 0.5f, 0.2f},
        {"across the back", 3.0f, -3.0f},
        {"the other way across", -3.0f, 3.0f},
    };
    constexpr float turn = 2 * 3.14159265f, step = turn / 65536;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body->head = {0, c.view_yaw, 0};
        body->body_angles = {0, c.body_yaw, 0};
        ASSERT_TRUE(body->cameras()->cam_update(0));
        float expected = c.view_yaw - c.body_yaw;
        expected -= expected >= turn / 2 ? turn : expected < -turn / 2 ? -turn : 0;
        EXPECT_NEAR(brain->animation.get_head_angles().x, expected, 2 * step) << "the yaw difference";
        EXPECT_NEAR(brain->animation.get_head_angles().y, 0, step);
    }
}

} // namespace woman_cases
