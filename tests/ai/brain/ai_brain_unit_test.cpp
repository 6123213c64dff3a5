// The AI brain's layer: its scripted task first and the do-nothing task
// last, the objects it could not reach, the animation state bounds, and
// its look parts (the silent announcement, face-none, face-look-target).

#include <gtest/gtest.h>

#include "ai/ai_brain_unit.h"
#include "ai/memory/perception_view.h"
#include "ai/brain/part_doubles.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"

namespace ai_brain_unit_cases {

using body_type = uobject_t<base_npc, 0, 25>;

class ai_brains : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(100);
        g_level = &level;
        body->health = 100;
        other->health = 100;
        brain.construct(body.get(), nullptr);
    }
    void TearDown() override
    {
        brain.destroy();
        g_level = nullptr;
    }
    void wait(u32 ms)
    {
        for (; ms > 100; ms -= 100)
            clock.advance(100);
        clock.advance(ms);
    }
    sighted_object seen(const uobject& what) const
    {
        sighted_object s;
        s.object = gtl::weak_ptr<uobject>(const_cast<uobject*>(&what));
        const _vector c = what.center();
        s.center = {c.x, c.y, c.z};
        return s;
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    gtl::intrusive_ptr<body_type> other{new body_type};
    ai_brain_unit brain;
};

TEST_F(ai_brains, the_scripted_task_comes_first_and_runs_the_scripts)
{
    ASSERT_NE(brain.scripted_task(), nullptr);
    EXPECT_EQ(brain.tasks.size(), 3u);
    EXPECT_EQ(brain.tasks.task(0), static_cast<base_task*>(brain.scripted_task()));
    EXPECT_EQ(brain.tasks.task(1), static_cast<base_task*>(&brain.melee_task()));
    EXPECT_EQ(brain.tasks.task(2), static_cast<base_task*>(brain.do_nothing_task()));
}

TEST_F(ai_brains, an_object_is_unreachable_for_three_seconds_near_where_it_was_marked)
{
    EXPECT_FALSE(brain.is_unreachable(seen(*other)));
    brain.mark_as_unreachable(gtl::weak_ptr<uobject>(other.get()));
    EXPECT_TRUE(brain.is_unreachable(seen(*other)));
    other->xform.c = {8, 0, 0, 1};
    EXPECT_FALSE(brain.is_unreachable(seen(*other))) << "moved more than 7.5 m";
    other->xform.c = {0, 0, 0, 1};
    wait(2900);
    EXPECT_TRUE(brain.is_unreachable(seen(*other)));
    wait(200);
    EXPECT_FALSE(brain.is_unreachable(seen(*other))) << "three seconds passed";
    brain.mark_as_unreachable(gtl::weak_ptr<uobject>(other.get()));
    EXPECT_EQ(brain.unreachable_count(), 1u) << "renewed, not added";
    other.reset();
    brain.mark_as_unreachable(gtl::weak_ptr<uobject>(body.get()));
    EXPECT_EQ(brain.unreachable_count(), 1u) << "a dead object's record went";
}

TEST_F(ai_brains, the_animation_state_keeps_within_its_bounds)
{
    struct row {
        u8 min, max, wanted, got;
    };
    const row rows[] = {{255, 255, 2, 2}, {1, 0, 0, 1}, {1, 0, 2, 1}, {255, 0, 2, 2}, {0, 1, 2, 1}};
    for (const row& r : rows) {
        brain.min_max_anim_state(r.min, r.max);
        EXPECT_EQ(brain.clamp_anim_state(r.wanted), r.got) << int(r.min) << " " << int(r.max) << " " << int(r.wanted);
    }
    brain.anim_state = 2;
    brain.min_max_anim_state(0, 1);
    EXPECT_EQ(brain.anim_state, 1) << "applied at once";
}

TEST_F(ai_brains, the_look_parts_set_the_aim_mode_and_turn_to_the_look_target_past_the_ignored_angle)
{
    using part_doubles::part_of;
    using variant = uskeleton::variant_t<6u>;
    part_doubles::recording_task task;
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_announce_attack)), 1) << "silent, done";
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_face_none, variant::uint32(0))), 1);
    EXPECT_EQ(brain.look.mode, 1u);
    EXPECT_STREQ(brain.look.tag, "ai::part_face_none");
    (void)brain.part_start(task, part_of(ai::part_face_none, variant::uint32(5)));
    EXPECT_EQ(brain.look.mode, 0u);

    // Aim mode 3 with a look target 30 degrees to the side: left to the
    // head while the ignore-angle timer runs.
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_face_look_target)), 1) << "no look target: done";
    other->xform.c = {std::sin(0.52f) * 5, 0, std::cos(0.52f) * 5, 1};
    vs::set_interest_request asked;
    asked.aim_mode = 3;
    asked.object = gtl::weak_ptr<uobject>(other.get());
    asked.ignore_angle_timeout = 2000;
    brain.look.vs_set_interest(asked, {}, {});
    brain.preconds.set(ai::precond_in_pvs);
    clock.advance(20);
    brain.look.update(20);
    ASSERT_EQ(brain.look.look_target().get(), other.get());
    const int before = task.completed;
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_face_look_target)), 1);
    EXPECT_EQ(task.completed, before + 1);
    const u32 timer = brain.look.ignore_angle_timer;
    wait(2100);
    brain.look.update(20);
    (void)brain.part_start(task, part_of(ai::part_face_look_target));
    EXPECT_GE(brain.look.ignore_angle_timer, timer + 2000) << "moved on by the timeout once it had passed";
}

} // namespace ai_brain_unit_cases
