// The graph runner's locators: the keys a block reports for a locator are
// folded per reference, the additive ones applied at their weight over
// their entry's, carried into model space (by the instance's bones, or by
// given transforms) and blended; a locator the graph places nothing on
// takes its bind pose.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "animation/graph/as_locator_keys.h"
#include "animation/graph/graph_runner.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "core/math/quat_math.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/anim_standins.h"

namespace {

constexpr u16 spine = 1, head = 2;

uskeleton::motion_key key_at(float x, float y, float z, const _quat& q = quat_identity)
{
    uskeleton::motion_key k;
    k.rotation = q;
    k.position = {x, y, z, 0};
    return k;
}

// Reports loc_weapon alone: a key on the spine twice (folded into one),
// one on the head, and an additive turn on the spine at half the spine
// entry's weight.
class locator_leaf : public anim_standins::leaf {
public:
    bool calculate_locator(const as::runtime_data* rd, const as::calc_context&, const as::bone_mask&,
                           const as::locator_list& locators, as::locator_keys& base,
                           as::locator_keys& additive) const override
    {
        for (u32 i = 0; i < locators.size(); ++i) {
            const uskeleton::locator_def* def = locators.at(i);
            if (!def || def->name != str_shared("loc_weapon"))
                continue;
            const auto add = [&](as::locator_key_list& list, const uskeleton::motion_key& k, float w, u16 ref) {
                as::locator_key entry;
                entry.key = k;
                entry.weight = w;
                entry.owner = rd;
                entry.reference = ref;
                (void)list.push_back(entry);
            };
            add(base.locators[i], key_at(0.2f, 0, 0), 1, spine);
            add(base.locators[i], key_at(0.2f, 0, 0), 1, spine);
            add(base.locators[i], key_at(0, 0.4f, 0), 2, head);
            add(additive.locators[i], key_at(0, 0, 0.2f, turn), 1, spine);
        }
        return true;
    }
    static constexpr _quat turn = {0.29552021f, 0, 0, 0.95533649f};  // 0.6 about x
};

class runner_locators : public ::testing::Test {
protected:
    runner_locators()
    {
        graph_test::ensure_registry();
        gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
        model->name = "demo_body";
        model->skeleton = pose.skeleton;
        bones = std::make_unique<cskeleton>();
        bones->model = model;
        bones->construct();
        runner = std::make_unique<graph_runner>(&root, pose.skeleton, nullptr);
        runner->owner = bones.get();
        graph_test::start_now(*runner);
        EXPECT_TRUE(runner->step(100));
        speech = &pose.skeleton->locators[0];
        weapon = &pose.skeleton->locators[1];
        both.set(0);
        both.set(1);
    }

    _vector position_of(u32 locator) const { return uskeleton::translation_43T(bones->locators()[locator].transform); }

    // The spine entry (its two keys folded into one of weight 2) with the
    // additive key applied (r = 1 / 2: half the turn before the key, half
    // its offset), and the head key (weight 2), in their frames, blended
    // evenly in model space.
    void expect_weapon(const matrix_43T& spine_frame, const matrix_43T& head_frame, const char* what)
    {
        const double half = std::asin(double(locator_leaf::turn.x)) / 2;
        const _quat power = {float(std::sin(half)), 0, 0, float(std::cos(half))};
        const matrix_43T on_spine = uskeleton::mul_43T(uskeleton::local_43T(power, {0.2f, 0, 0.1f, 0}), spine_frame);
        const matrix_43T on_head = uskeleton::mul_43T(uskeleton::local_43T(quat_identity, {0, 0.4f, 0, 0}), head_frame);
        const _vector a = uskeleton::translation_43T(on_spine), b = uskeleton::translation_43T(on_head);
        const _vector got = position_of(1);
        EXPECT_NEAR(got.x, (a.x + b.x) / 2, 1e-5f) << what;
        EXPECT_NEAR(got.y, (a.y + b.y) / 2, 1e-5f) << what;
        EXPECT_NEAR(got.z, (a.z + b.z) / 2, 1e-5f) << what;
    }

    pose_test::posed_skeleton pose;
    locator_leaf root;
    std::unique_ptr<cskeleton> bones;
    std::unique_ptr<graph_runner> runner;
    const uskeleton::locator_def* speech = nullptr;
    const uskeleton::locator_def* weapon = nullptr;
    uskeleton::bone_mask both;
};

TEST_F(runner_locators, the_graphs_keys_place_a_locator_and_one_without_keys_takes_its_bind_pose)
{
    // The leaf gives no pose, so the instance computes its own bones and
    // locators; the graph's locators then come on demand.
    runner->calculate_bones(both, {});
    runner->do_calc_locators(both, nullptr);
    expect_weapon(bones->bones()[spine].model, bones->bones()[head].model, "by the instance's bones");
    const matrix_43T bind = uskeleton::mul_43T(uskeleton::local_43T(quat_normalised(speech->q), speech->t),
                                               bones->bones()[speech->parent_id].model);
    const _vector want = uskeleton::translation_43T(bind), got = position_of(0);
    EXPECT_NEAR(got.y, want.y, 1e-5f) << "loc_speech: its bind pose";
    EXPECT_NEAR(got.z, want.z, 1e-5f);

    // On demand, one locator the same way.
    bones->locators()[1].transform = m43f_identity;
    runner->calculate_locator(weapon, 0);
    expect_weapon(bones->bones()[spine].model, bones->bones()[head].model, "on demand");
}

TEST_F(runner_locators, given_transforms_carry_the_keys_by_reference_and_keys_past_them_are_dropped)
{
    u_svector<_matrix, 128> frames;
    for (u32 b = 0; b < bones->bone_count(); ++b) {
        _matrix m = {};
        m.i = {1, 0, 0, 0};
        m.j = {0, 1, 0, 0};
        m.k = {0, 0, 1, 0};
        m.c = {float(b), 5, 0, 1};
        ASSERT_TRUE(frames.push_back(m));
    }
    runner->do_calc_locators(both, &frames);
    matrix_43T spine_frame = m43f_identity, head_frame = m43f_identity;
    spine_frame.m[0][3] = float(spine);
    spine_frame.m[1][3] = 5;
    head_frame.m[0][3] = float(head);
    head_frame.m[1][3] = 5;
    expect_weapon(spine_frame, head_frame, "through the given transforms");

    // Only the spine's transform: the head key is dropped, the spine entry
    // alone places the locator.
    (void)frames.resize(spine + 1);
    runner->do_calc_locators(both, &frames);
    const _vector got = position_of(1);
    EXPECT_NEAR(got.x, 1.2f, 1e-5f);
    EXPECT_NEAR(got.y, 5.0f, 1e-5f);
}

} // namespace
