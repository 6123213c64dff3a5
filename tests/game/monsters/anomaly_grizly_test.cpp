// The anomaly's one task and the grizly's brain: the anomaly idles without
// a heard threat, faces one within 1 m (1 m itself included) and goes to
// look at a farther one; the grizly charges off without turning on the
// spot only in mental state 50, and accepts no squad brain.

#include <gtest/gtest.h>

#include "game/monsters/anomaly/anomaly_brain_unit.h"
#include "game/monsters/grizly/grizly_brain_unit.h"
#include "game/monsters/monsters_kinds.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace anomaly_grizly_cases {

TEST(anomaly, a_threat_within_a_metre_is_faced_and_a_farther_one_investigated)
{
    const struct {
        const char* what;
        _vec3<float> threat;
        ai::scripts script;
    } cases[] = {
        {"on the spot", {2, 0, 3}, ai::scr_alert_face_threat},
        {"exactly 1 m", {3, 0, 3}, ai::scr_alert_face_threat},
        {"1 m up", {2, 1, 3}, ai::scr_alert_face_threat},
        {"just beyond", {3.01f, 0, 3}, ai::scr_investigate_threat},
        {"far off", {-8, 0, 3}, ai::scr_investigate_threat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(anomaly_scripted_task::script_for({2, 0, 3}, c.threat), c.script);
    }
}

TEST(anomaly, without_a_heard_threat_it_idles_and_a_threat_past_its_way_stands_at_the_end)
{
    level_test::manual_clock clock;
    support::frame_level level;
    g_level = &level;
    gtl::intrusive_ptr<uobject_t<anomaly_kind, 0, 25>> body(new uobject_t<anomaly_kind, 0, 25>);
    body->health = 1;
    body->_construct();
    base_brain_unit* brain = body->base_brains();
    ASSERT_NE(brain, nullptr);
    ai_brain_unit* ai = brain->is_ai_brains();
    ASSERT_NE(ai, nullptr);
    auto* task = static_cast<anomaly_scripted_task*>(ai->default_task());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(body->physics_type(), 5u);
    EXPECT_STREQ(task->debug_info(), "idle");
    EXPECT_EQ(task->can_be_active(1, 0), 1);
    EXPECT_EQ(task->can_be_active(0, 1), 0);

    // A threat remembered 5 m off on its way from 5 m to 0.5 m, its way
    // over long ago.
    brain->has_threat = 1;
    brain->threat.motion_kind = memory_space::object_data::moving;
    brain->threat.feel_pos = {5, 0, 0};
    brain->threat.real_pos = {0.5f, 0, 0};
    brain->threat.ground.x = 0;
    brain->threat.ground.y = 1;
    EXPECT_EQ(task->select_script(), ai::scr_idle_stand) << "not heard: idle";
    brain->preconds.set(ai::precond_hear_threat);
    clock.advance(100);
    EXPECT_EQ(task->select_script(), ai::scr_alert_face_threat) << "at the way's end, 0.5 m off";
    brain->has_threat = 0;
    EXPECT_EQ(task->select_script(), ai::scr_idle_stand) << "no threat: idle";
    g_level = nullptr;
}

TEST(grizly, only_in_danger_it_sets_off_without_turning_first)
{
    grizly_brain_unit brain;
    for (const u8 state : {ai::mental_free, ai::mental_alert, ai::mental_40, ai::mental_danger}) {
        SCOPED_TRACE(int(state));
        brain.mental_state = state;
        EXPECT_EQ(brain.need_turn_before_move(), state != ai::mental_danger);
    }
    EXPECT_EQ(brain.is_valid_group_brain(nullptr), nullptr);
}

TEST(grizly, the_body_makes_a_grizly_brain_unless_it_has_one)
{
    level_test::manual_clock clock;
    support::frame_level level;
    g_level = &level;
    gtl::intrusive_ptr<uobject_t<grizly_kind, 0, 25>> body(new uobject_t<grizly_kind, 0, 25>);
    body->health = 1;
    body->_construct();
    const base_brain_unit* brain = body->base_brains();
    ASSERT_NE(brain, nullptr);
    EXPECT_NE(brain->is_monster_brains(), nullptr);
    EXPECT_TRUE(body->base_brains()->need_turn_before_move());
    g_level = nullptr;
}

} // namespace anomaly_grizly_cases
