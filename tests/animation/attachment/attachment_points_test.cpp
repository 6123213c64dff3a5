// Attachment-point transforms of a skeleton instance: bones, locators and
// auxiliary-bone chains through the three ways of asking (computing,
// without waiting, computing nothing), over the tools' small test rig.
#include <gtest/gtest.h>

#include "../animation_fixtures.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "models/skeleton_writer.h"
#include "animation/manager/skeleton_manager.h"
#include "support/test_clock.h"

namespace {

using namespace vfx;

void expect_near(const matrix_43T& a, const matrix_43T& b, const char* what)
{
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r)
            EXPECT_NEAR(a.m[c][r], b.m[c][r], 1e-5f) << what << " [" << c << "][" << r << "]";
}

matrix_43T marked()
{
    matrix_43T m = m43f_identity;
    m.m[0][3] = 42;
    return m;
}

class attachment_points : public animation_test::packed_content {
protected:
    attachment_points()
    {
        std::vector<content_file> files;
        for (auto& [path, data] : test_rig_files({}))
            files.push_back({path, data});
        pack(files);
        skeletons().clean(true);
        uskeleton::control_params params;
        params.flags = 1;
        made = skeletons().create_control(str_shared("test_rig"), {}, &params);
        instance = static_cast<cskeleton*>(made);
        clock.advance(10);
    }
    ~attachment_points() override
    {
        skeletons().destroy_control(made);
        skeletons().clean(true);
    }

    // An auxiliary bone's offset as the description stores it.
    matrix_43T offset(u16 id)
    {
        const uskeleton::aux_bone_def& aux = instance->model->skeleton->aux_bones[id - rig_aux_tip];
        return uskeleton::local_43T(aux.q, aux.t);
    }
    // The rig with its arm turned, so that the bones are not the identity.
    void pose()
    {
        instance->serial_update("test");
        const uskeleton::bone_def* arm = &instance->bone_defs()[rig_arm];
        instance->bone_apply(arm, &instance->bones()[rig_arm], {0, 0, 0.3826834f, 0.9238795f}, arm->t);
        const uskeleton::bone_def* hand = &instance->bone_defs()[rig_hand];
        instance->bone_apply(hand, &instance->bones()[rig_hand], hand->q, hand->t);
    }

    // The point through the three ways of asking, each giving `expected`.
    void expect_each_way(u16 id, const matrix_43T& expected)
    {
        expect_near(made->attp_transform(id, 0), expected, "computing");
        matrix_43T out = marked();
        ASSERT_TRUE(made->attp_transform_nocalc(id, out));
        expect_near(out, expected, "computing nothing");
        out = marked();
        ASSERT_TRUE(made->attp_transform_nodeadlock(id, out));
        expect_near(out, expected, "without waiting");
    }

    level_test::manual_clock clock;
    uskeleton::skeleton* made = nullptr;
    cskeleton* instance = nullptr;
};

TEST_F(attachment_points, points_never_computed_answer_none_and_leave_out_alone)
{
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->bone_count(), test_rig_bones);
    pose();
    for (u16 id : {rig_loc_hand, rig_aux_mid, rig_aux_tip}) {
        matrix_43T out = marked();
        EXPECT_FALSE(made->attp_transform_nocalc(id, out)) << id;
        expect_near(out, marked(), "untouched");
    }
    matrix_43T out = marked();
    ASSERT_TRUE(made->attp_transform_nocalc(rig_hand, out));
    expect_near(out, instance->bones()[rig_hand].model, "a bone never fails");
    ASSERT_TRUE(made->attp_transform_nocalc(rig_aux_bone, out));
    expect_near(out, uskeleton::mul_43T(offset(rig_aux_bone), instance->bones()[rig_arm].model), "on a bone");
}

TEST_F(attachment_points, chains_listed_child_first_apply_the_offsets_from_the_child_outward)
{
    pose();
    const matrix_43T locator = made->attp_transform(rig_loc_hand, 1);
    const uskeleton::locator_def& def = instance->model->skeleton->locators[0];
    expect_near(locator,
                uskeleton::mul_43T(uskeleton::local_43T(def.q, def.t), instance->bones()[rig_hand].model),
                "the locator on the hand");
    const matrix_43T expected =
        uskeleton::mul_43T(offset(rig_aux_tip), uskeleton::mul_43T(offset(rig_aux_mid), locator));
    expect_each_way(rig_aux_tip, expected);
    // The stored quaternion is not of unit length: its scale stays.
    const matrix_43T out = made->attp_transform(rig_aux_tip, 0);
    const float x_axis = out.m[0][0] * out.m[0][0] + out.m[1][0] * out.m[1][0] + out.m[2][0] * out.m[2][0];
    const float len2 = 0.6f * 0.6f + 0.9f * 0.9f;
    EXPECT_GT(std::fabs(x_axis - 1.0f), 0.01f) << "scale of a quaternion of squared length " << len2;
}

// An instance not updated yet (as a load leaves one) has no stamp, and
// neither has its locator: a forced request updates the bones and
// computes it rather than answering the never-computed transform.
TEST_F(attachment_points, a_forced_locator_of_an_instance_never_updated_is_computed)
{
    ASSERT_EQ(instance->time(), cskeleton::no_stamp);
    const matrix_43T out = made->attp_transform(rig_loc_weapon, 1);
    EXPECT_NE(instance->time(), cskeleton::no_stamp) << "the bones were brought up to date";
    const uskeleton::locator_def& def = instance->model->skeleton->locators[1];
    expect_near(out, uskeleton::mul_43T(uskeleton::local_43T(def.q, def.t), instance->bones()[rig_arm].model),
                "on the arm");
    EXPECT_GT(std::fabs(out.m[1][3]), 0.4f) << "the arm's height, not the identity";
}

// Without waiting, the same instance never updated: the free lock lets
// the locator be computed, and what was computed is the answer.
TEST_F(attachment_points, without_waiting_a_locator_of_an_instance_never_updated_is_answered)
{
    ASSERT_EQ(instance->time(), cskeleton::no_stamp);
    matrix_43T out = marked();
    ASSERT_TRUE(made->attp_transform_nodeadlock(rig_loc_hand, out));
    const uskeleton::locator_def& def = instance->model->skeleton->locators[0];
    expect_near(out, uskeleton::mul_43T(uskeleton::local_43T(def.q, def.t), instance->bones()[rig_hand].model),
                "computed now");
}

TEST_F(attachment_points, without_waiting_a_free_lock_computes_the_locator)
{
    pose();
    matrix_43T out = marked();
    ASSERT_TRUE(made->attp_transform_nodeadlock(rig_loc_hand, out));
    const uskeleton::locator_def& def = instance->model->skeleton->locators[0];
    expect_near(out, uskeleton::mul_43T(uskeleton::local_43T(def.q, def.t), instance->bones()[rig_hand].model),
                "computed now");
}

TEST_F(attachment_points, a_chain_that_loops_gives_the_identity)
{
    pose();
    for (u16 id : {rig_loop_a, rig_loop_b})
        expect_each_way(id, m43f_identity);
}

} // namespace
