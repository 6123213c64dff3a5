// The scripted control's post-process over the procedural body: the owner
// first hears that IK is off; with an owner that wants IK and a rule the
// leg is bent to its goal before the bones are computed; without either
// the goals (and without rules the cached results) go; constrained bones
// are placed before the dynamic pass starts from them.

#include <gtest/gtest.h>

#include <cmath>

#include "animation/player/animated_control.h"
#include "proc_body_fixture.h"
#include "objects/base/uobject.h"

namespace {

using namespace procedural_test;
// These continue the bone indices of proc_body_fixture.h, which end at 7. They index both `keys`
// and `bones()` directly, so they must match the bone order of the body.
constexpr u16 thigh = 8, foot = 10;

// The overrides do nothing or return false, so a test steers the pass through the control's public
// lists, the keys and the owner.
class test_control final : public scripted_control {
public:
    void start() override {}
    void stop() override {}
    void init_params(params*) override {}
    bool movement(uskeleton::motion_key&, uskeleton::move_ideal&, int&) const override { return false; }
    bool movement(uskeleton::motion_key&, float) const override { return false; }
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) override {}
};

class ik_owner final : public uobject {
public:
    bool should_update_ik() const override { return wants; }
    // Keeps each call in order, so a test can tell "off, then on" (0, 1) from "off" alone (0).
    void has_active_ik(int on) override { active.push_back(on); }
    void ik_ground_result_info(float distance, float) override { distances.push_back(distance); }

    bool wants = true;
    std::vector<int> active;
    std::vector<float> distances;
};

class postprocess : public proc_body_instance {
protected:
    // The base constructor has already made `instance`, and the members below are built before
    // this body runs, so both can be used here.
    postprocess()
    {
        instance->owner = owner;
        // `run` hands over bone_count() keys, so each of those bones needs one. The array holds
        // 128, which the skeleton must not exceed.
        for (u32 b = 0; b < instance->bone_count(); ++b)
            keys[b] = {instance->bone_defs()[b].q, instance->bone_defs()[b].t, {0, 0, 0, 0}};
        // A knee bent a little, so the leg is not straight.
        keys[thigh].rotation = about_x(-0.2f);
    }
    // Nothing is reset between calls: the control's lists and the instance's dynamic states carry
    // over from one run to the next.
    void run() { control.apply_postprocesses(*instance, keys, instance->bone_count(), {}); }
    // A rule that puts the foot 15 cm above and 10 cm ahead of `animated`.
    static uskeleton::ik_rule foot_lifted_from(const _vector& animated)
    {
        uskeleton::ik_rule rule;
        rule.chain = rule.target = 0;
        rule.type = uskeleton::ik_rule::type_relative;
        rule.weight = 1;
        // The goal is in model space, as `at` reads it. A foot animated at (0, 0.1, 0) gets the
        // goal (0, 0.25, 0.1).
        rule.goal_position = {animated.x, animated.y + 0.15f, animated.z + 0.1f, 0};
        return rule;
    }
    _vector at(u16 bone) { return uskeleton::translation_43T(instance->bones()[bone].model); }

    gtl::intrusive_ptr<ik_owner> owner{new ik_owner};
    test_control control;
    uskeleton::motion_key keys[128];
};

TEST_F(postprocess, a_rule_bends_the_leg_to_its_goal_before_the_bones)
{
    // With no rule yet this run yields the purely animated foot, from which the goal is measured.
    run();
    const _vector animated = at(foot);
    const uskeleton::ik_rule rule = foot_lifted_from(animated);
    ASSERT_TRUE(control.ik_rules.push_back(rule));
    // The first run reported to the owner as well; only the calls of the second are counted.
    owner->active.clear();
    run();
    ASSERT_EQ(owner->active.size(), 2u);
    EXPECT_EQ(owner->active[0], 0) << "switched off first";
    EXPECT_EQ(owner->active[1], 1) << "on for the solved chain";
    // The goal lies 15 cm and 10 cm from the animated foot, so a leg left unsolved cannot pass the
    // 0.1 mm tolerance.
    const _vector solved = at(foot);
    EXPECT_NEAR(solved.x, rule.goal_position.x, 1e-4f);
    EXPECT_NEAR(solved.y, rule.goal_position.y, 1e-4f);
    EXPECT_NEAR(solved.z, rule.goal_position.z, 1e-4f);
}

TEST_F(postprocess, an_owner_scaled_to_nothing_on_an_axis_gets_no_ik_that_frame)
{
    run();
    const _vector animated = at(foot);
    const uskeleton::ik_rule rule = foot_lifted_from(animated);
    ASSERT_TRUE(control.ik_rules.push_back(rule));
    // A placeholder result, there only to show that the skipped frames do not drop it.
    ASSERT_TRUE(control.ik_results.push_back({}));
    // The second scale is tiny but not zero, so a comparison with exactly 0 would not be enough.
    for (float scale : {0.0f, 1e-6f}) {
        owner->xform.j = {0, scale, 0, 0};
        owner->active.clear();
        run();
        // The one entry is the opening "off" call; no "on" may follow it.
        EXPECT_EQ(owner->active, std::vector<int>{0}) << scale << ": IK stays off";
        const _vector unsolved = at(foot);
        EXPECT_TRUE(std::isfinite(unsolved.x) && std::isfinite(unsolved.y) && std::isfinite(unsolved.z)) << scale;
        EXPECT_NEAR(unsolved.y, animated.y, 1e-4f) << scale << ": the animated leg stands";
        EXPECT_EQ(control.ik_results.size(), 1u) << scale << ": the results wait";
    }
    // Only the axis is restored. The rule is still in its list, so IK must resume without further
    // setup.
    owner->xform.j = {0, 1, 0, 0};
    owner->active.clear();
    run();
    EXPECT_EQ(owner->active.size(), 2u) << "a whole owner gets IK again";
}

TEST_F(postprocess, without_ik_the_goals_go_and_without_rules_the_cache_too)
{
    uskeleton::ik_rule rule;
    rule.type = uskeleton::ik_rule::type_ground;
    rule.weight = 1;
    ASSERT_TRUE(control.ik_rules.push_back(rule));
    ASSERT_TRUE(control.ik_goals.push_back({}));
    ASSERT_TRUE(control.ik_results.push_back({}));
    // The rule stays in place, so only the owner's refusal can empty the goals here.
    owner->wants = false;
    run();
    EXPECT_TRUE(control.ik_goals.empty());
    EXPECT_EQ(control.ik_results.size(), 1u) << "kept while the animation gives rules";
    EXPECT_EQ(owner->active, std::vector<int>{0});
    // The owner wants IK again, which leaves the missing rules as the only reason for the cached
    // result to go.
    owner->wants = true;
    control.ik_rules.clear();
    run();
    EXPECT_TRUE(control.ik_results.empty());
}

TEST_F(postprocess, constrained_bones_come_before_the_dynamic_pass)
{
    procedural::constrained_bone c;
    c.e_init(str_shared("tail"));
    // A single source of weight 1 puts the tail exactly on the forearm.
    ASSERT_TRUE(c.position.bone_strs.push_back({1.0f, str_shared("forearm")}));
    // Synced before the push, because the control is given the bone in the state it has then.
    c.sync(definition());
    ASSERT_TRUE(control.constrained_bones.push_back(c));
    run();
    // The tail is also the body's one dynamic bone. It can still sit on the forearm after the
    // spring has run only if the spring started from the constrained place.
    const _vector tail_at = at(tail), forearm_at = at(forearm);
    EXPECT_NEAR(tail_at.x, forearm_at.x, 1e-5f);
    EXPECT_NEAR(tail_at.y, forearm_at.y, 1e-5f);
    EXPECT_NEAR(tail_at.z, forearm_at.z, 1e-5f);
    EXPECT_EQ(instance->dynamic_bone_states.size(), 1u) << "the dynamic pass ran, from the placed tail";
}

} // namespace
