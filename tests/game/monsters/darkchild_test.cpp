// The dark child: a woman with two idle styles drawn at random (shown
// through the skeleton's "mode" parameter when it has one), a brain of the
// woman's kind with a three-stage walk cycle that the animation signals,
// and a task that turns the whole body to a full-body interest only.

#include <gtest/gtest.h>

#include <memory>

#include "ai/movement/movement_types.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/monsters/darkchild/darkchild_brain_unit.h"
#include "game/monsters/monsters_kinds.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace darkchild_cases {

using darkchild_body = uobject_t<darkchild_kind, 0, 25>;

class darkchild_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        body->health = 1;
        body->_construct();
        brain = body->woman_brain() ? body->woman_brain()->is_darkchild_brains() : nullptr;
        ASSERT_NE(brain, nullptr);
    }
    void TearDown() override { g_level = nullptr; }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<darkchild_body> body{new darkchild_body};
    darkchild_brain_unit* brain = nullptr;
};

TEST_F(darkchild_fixture, its_brain_adds_the_interest_task_before_doing_nothing)
{
    ASSERT_EQ(brain->tasks.size(), 4u);
    EXPECT_EQ(brain->tasks.task(0), brain->scripted_task());
    EXPECT_EQ(brain->tasks.task(1), brain->patrol_path_task());
    EXPECT_EQ(brain->tasks.task(2), &brain->interest_task);
    EXPECT_EQ(brain->tasks.task(3), brain->do_nothing_task());
    EXPECT_FLOAT_EQ(brain->max_body_ang_vel(5), 3.1415927f) << "the woman's turn";

    // A brain of the woman's kind set before is not a dark child's.
    gtl::intrusive_ptr<darkchild_body> other(new darkchild_body);
    other->health = 1;
    other->brain(std::make_unique<woman_brain_unit>());
    support::log_capture log;
    other->_construct();
    EXPECT_EQ(log.count("!G darkchild: the brain set before is not a dark child's"), 1);
    ASSERT_NE(other->woman_brain(), nullptr);
    EXPECT_NE(other->woman_brain()->is_darkchild_brains(), nullptr);
}

TEST_F(darkchild_fixture, the_animations_signals_step_the_walk_cycle_through_the_body)
{
    const struct {
        const char* signal;
        u32 stage;
        bool sprints;
        float yaw_speed;  // over 0.1 s
    } cases[] = {
        {"turn2walk", 1, true, 1.0f},
        {"walk2turn", 2, false, 0.6f},
        {"other", 2, false, 0.6f},
        {"idle2turn", 0, false, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        body->on_signal(str_shared(c.signal));
        EXPECT_EQ(brain->move_stage, c.stage);
        EXPECT_EQ(brain->must_sprint(), c.sprints);
        EXPECT_NEAR(brain->move_yaw_ang_speed(1, 0.1f), c.yaw_speed, 1e-6f);
    }
    brain->movement_type = ai::move_sprint;
    EXPECT_TRUE(brain->must_sprint()) << "a sprinting gait";

    ai_local_movement_goal step;
    step.flags = ai_local_movement_goal::planner_facing;
    (void)brain->override_move_facing(step, 0.1f);
    EXPECT_EQ(step.flags & 0x14u, 0x14u) << "its own yaw, no strafing";

    body->on_signal(str_shared("turn2walk"));
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { brain->save_active(out); });
    brain->move_stage = 0;
    u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
    ASSERT_TRUE(in);
    brain->load_active(*in, 1);
    EXPECT_EQ(brain->move_stage, 1u) << "saved with the brain";
}

TEST_F(darkchild_fixture, without_a_mode_parameter_the_idle_style_is_still_drawn)
{
    EXPECT_EQ(body->mode_param, 0xFFFF) << "no skeleton";
    for (int draw = 0; draw < 8; ++draw) {
        body->on_signal(str_shared("idle2walk"));
        EXPECT_EQ(body->mode_param, 0xFFFF);
    }
    EXPECT_TRUE(darkchild::idle_mode_of(0));
    EXPECT_FALSE(darkchild::idle_mode_of(1));
    EXPECT_TRUE(darkchild::idle_mode_of(2));
}

// The interest task runs only while the look aims with the full body (mode
// 3) at a live interest: never with the upper body, the head or the eyes,
// nor for a restricted or dead brain.
TEST_F(darkchild_fixture, the_interest_task_waits_for_a_full_body_look)
{
    for (const u32 mode : {0u, 1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(mode);
        brain->look.mode = mode;
        EXPECT_EQ(brain->interest_task.can_be_active(0, 0), 0) << "no interest held";
        EXPECT_EQ(brain->interest_task.can_be_active(1, 0), 0);
        EXPECT_EQ(brain->interest_task.can_be_active(0, 1), 0);
    }
    EXPECT_EQ(brain->interest_task.select_script(), ai::scr_free_face_object);
    EXPECT_STREQ(brain->interest_task.debug_info(), "fb_interest_task");
}

} // namespace darkchild_cases
