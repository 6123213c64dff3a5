// The driven and dynamic bone passes over an instance of the tools' small
// procedural body: twister keys at the measured value, chained keys,
// children placed at rest, skipped records; the dynamic spring's reset,
// lag and settling, the frame-step limits and the axis constraints.

#include <gtest/gtest.h>

#include <cmath>

#include "../animation_fixtures.h"
#include "animation/bone_math.h"
#include "animation/cskeleton.h"
#include "animation/ik_solver.h"
#include "animation/procedural/procedural_bones.h"
#include "animation/skeleton_manager_impl.h"
#include "core/math/quat_math.h"
#include "skeleton_writer.h"
#include "support/test_clock.h"
#include "uRender/models/load_params.h"

namespace {

constexpr u16 root = 0, upper_arm = 1, forearm = 2, twist = 3, twist_tip = 4, twist_end = 5, tail = 6,
              tail_tip = 7;

void expect_near(const matrix_43T& a, const matrix_43T& b, const char* what, float eps = 1e-5f)
{
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r)
            EXPECT_NEAR(a.m[c][r], b.m[c][r], eps) << what << " [" << c << "][" << r << "]";
}

_quat about_x(float radians)
{
    return {std::sin(radians / 2), 0, 0, std::cos(radians / 2)};
}

class procedural_passes : public animation_test::packed_content {
protected:
    procedural_passes()
    {
        std::vector<vfx::content_file> files;
        for (auto& [path, data] : vfx::proc_body_files())
            files.push_back({path, data});
        pack(files);
        skeletons().clean(true);
        urender::load_params params;
        params.flags = 1;
        made = skeletons().create_control(str_shared("proc_body"), {}, &params);
        instance = static_cast<cskeleton*>(made);
        clock.advance(10);
        saved = procedural::g_dynamic_settings;
    }
    ~procedural_passes() override
    {
        procedural::g_dynamic_settings = saved;
        skeletons().destroy_control(made);
        skeletons().clean(true);
    }

    uskeleton::skeleton_value& definition() { return *instance->model->skeleton; }
    // The bind pose, then the forearm turned by the Euler angle x of
    // `degrees` (a positive x tilts the forward axis down, a negative turn
    // about +x).
    void pose_forearm(float degrees)
    {
        instance->calc_bones(&instance->bone_defs()[root]);
        set_local(forearm, about_x(-degrees * 3.1415927f / 180));
    }
    // The bind pose with the root turned about x: the whole body turns.
    void pose_root(float radians)
    {
        set_local(root, about_x(radians));
        const u8* order = instance->bone_order();
        for (u32 n = 1; n < instance->bone_count(); ++n)
            set_local(order[n], instance->bone_defs()[order[n]].q);
    }
    void set_local(u16 bone, const _quat& q)
    {
        const uskeleton::bone_def* def = &instance->bone_defs()[bone];
        instance->bone_apply(def, &instance->bones()[bone], q, def->t);
    }
    // The model transform of `bone` from a local key under its parent's
    // current transform.
    matrix_43T under_parent(u16 bone, const _quat& q, const _vector& t)
    {
        const u16 parent = definition().bones[bone].parent_id;
        return uskeleton::mul_43T(uskeleton::local_43T(quat_normalised(q), t), instance->bones()[parent].model);
    }
    // The twister's key of the twist bone at `seconds`, as players sample.
    uskeleton::bone_key twister_at(float seconds)
    {
        uskeleton::bone_key keys[128];
        const uskeleton::motion* m = resident_motion(definition(), definition().motions->find(str_shared("twist")));
        EXPECT_NE(m, nullptr);
        if (m)
            uskeleton::calc_motion(keys, seconds, *m);
        return keys[twist];
    }

    level_test::manual_clock clock;
    uskeleton::skeleton* made = nullptr;
    cskeleton* instance = nullptr;
    procedural::dynamic_settings saved;
};

TEST_F(procedural_passes, the_body_binds_its_records)
{
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(definition().driven_bones.size(), 1u);
    const procedural::driven_bone& d = definition().driven_bones[0];
    EXPECT_EQ(d.bone_id, twist);
    EXPECT_EQ(d.driver_id, forearm);
    EXPECT_EQ(d.driver_parent_id, upper_arm);
    ASSERT_EQ(definition().dynamic_bones.size(), 1u);
    EXPECT_EQ(definition().dynamic_bones[0].bone_id, tail);
}

TEST_F(procedural_passes, a_driven_bone_takes_the_twister_key_at_its_measured_value)
{
    // 0 to 90 degrees spans the twister's 30 frames: 45 is half way (0.5 s).
    for (float degrees : {0.0f, 45.0f, 90.0f}) {
        pose_forearm(degrees);
        ASSERT_EQ(procedural::apply_driven_bones(*instance), 1);
        const uskeleton::bone_key key = twister_at(degrees / 90);
        expect_near(instance->bones()[twist].model, under_parent(twist, key.q, key.t), "twist");
        // The child is placed at rest under the new transform.
        const uskeleton::bone_def& tip = definition().bones[twist_tip];
        expect_near(instance->bones()[twist_tip].model,
                    uskeleton::mul_43T(uskeleton::local_43T(tip.q, tip.t), instance->bones()[twist].model), "tip");
    }
}

TEST_F(procedural_passes, grandchildren_of_a_driven_bone_keep_their_transforms)
{
    pose_forearm(60);
    const matrix_43T before = instance->bones()[twist_end].model;
    procedural::apply_driven_bones(*instance);
    expect_near(instance->bones()[twist_end].model, before, "twist_end");
}

TEST_F(procedural_passes, two_records_on_one_bone_chain_their_keys)
{
    procedural::driven_bone second = definition().driven_bones[0];
    ASSERT_TRUE(definition().driven_bones.push_back(second));
    pose_forearm(30);
    procedural::apply_driven_bones(*instance);
    const uskeleton::bone_key k = twister_at(30.0f / 90);
    // The later key applies inside the earlier one.
    const _vector moved = turned_by(k.t, k.q);
    const _vector t = {k.t.x + moved.x, k.t.y + moved.y, k.t.z + moved.z, 0};
    expect_near(instance->bones()[twist].model, under_parent(twist, quat_mul(k.q, k.q), t), "twist");
}

TEST_F(procedural_passes, unusable_driven_records_are_skipped)
{
    struct damage {
        const char* what;
        void (*apply)(procedural::driven_bone&);
    };
    const damage cases[] = {
        {"unknown bone", [](procedural::driven_bone& d) { d.bone_id = 0xFFFF; }},
        {"bone past the mask", [](procedural::driven_bone& d) { d.bone_id = 200; }},
        {"unknown driver", [](procedural::driven_bone& d) { d.driver_id = 0xFFFF; }},
        {"driver past the points", [](procedural::driven_bone& d) { d.driver_id = 300; }},
        {"unknown reference", [](procedural::driven_bone& d) { d.driver_parent_id = 0xFFFF; }},
        {"unknown twister", [](procedural::driven_bone& d) { d.twister = str_shared("no_such_motion"); }},
        {"empty range", [](procedural::driven_bone& d) { d.value_max = d.value_min; }},
    };
    const procedural::driven_bone good = definition().driven_bones[0];
    for (const damage& c : cases) {
        definition().driven_bones[0] = good;
        c.apply(definition().driven_bones[0]);
        pose_forearm(45);
        const matrix_43T before = instance->bones()[twist].model;
        EXPECT_EQ(procedural::apply_driven_bones(*instance), 1) << c.what;
        expect_near(instance->bones()[twist].model, before, c.what);
    }
    definition().driven_bones[0] = good;
}

TEST_F(procedural_passes, a_driver_on_a_locator_is_measured_from_its_parent)
{
    // loc_hand hangs off the forearm without a turn of its own.
    definition().driven_bones[0].driver_id = definition().attp_id(str_shared("loc_hand"));
    pose_forearm(45);
    procedural::apply_driven_bones(*instance);
    const uskeleton::bone_key key = twister_at(0.5f);
    expect_near(instance->bones()[twist].model, under_parent(twist, key.q, key.t), "twist");
}

TEST_F(procedural_passes, skeletons_without_procedural_bones_are_left_alone)
{
    definition().driven_bones.clear();
    auto dynamics = definition().dynamic_bones;
    definition().dynamic_bones.clear();
    pose_forearm(45);
    const matrix_43T before = instance->bones()[twist].model;
    EXPECT_EQ(procedural::apply_driven_bones(*instance), 0);
    EXPECT_EQ(procedural::apply_dynamic_bones(*instance), 0);
    expect_near(instance->bones()[twist].model, before, "twist");
    definition().dynamic_bones = dynamics;
}

TEST_F(procedural_passes, a_dynamic_bone_without_spring_keeps_its_pose_and_resets)
{
    definition().dynamic_bones[0].inertia = 0;
    definition().dynamic_bones[0].damping = 0;
    for (int frame = 0; frame < 3; ++frame) {
        pose_root(0.3f * float(frame));
        const matrix_43T animated = instance->bones()[tail].model;
        clock.advance(33);
        EXPECT_EQ(procedural::apply_dynamic_bones(*instance), 1);
        expect_near(instance->bones()[tail].model, animated, "tail");
        ASSERT_EQ(instance->dynamic_bone_states.size(), 1u);
        const auto& state = instance->dynamic_bone_states[0];
        EXPECT_NEAR(state.angular.w, 1, 1e-6f);
        EXPECT_EQ(state.linear.x, 0);
    }
}

TEST_F(procedural_passes, a_dynamic_bone_lags_behind_a_turn_and_settles)
{
    pose_root(0);
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    // The animation swings the tail away at once; the spring follows.
    pose_root(0.5f);
    const _vector target = uskeleton::translation_43T(instance->bones()[tail].model);
    float first_gap = 0;
    for (int frame = 0; frame < 300; ++frame) {
        pose_root(0.5f);
        clock.advance(33);
        procedural::apply_dynamic_bones(*instance);
        const _vector p = uskeleton::translation_43T(instance->bones()[tail].model);
        const float gap = std::hypot(p.x - target.x, p.y - target.y, p.z - target.z);
        if (frame == 1)
            first_gap = gap;
    }
    EXPECT_GT(first_gap, 0.01f) << "the tail lags";
    const _vector p = uskeleton::translation_43T(instance->bones()[tail].model);
    EXPECT_NEAR(p.y, target.y, 2e-3f) << "and settles";
    EXPECT_NEAR(p.z, target.z, 2e-3f);
    const _quat q = ik_impl::rotation_of(uskeleton::matrix_of_43T(instance->bones()[tail].model));
    EXPECT_GT(std::fabs(quat_dot(q, about_x(0.5f))), 0.999f);
}

TEST_F(procedural_passes, the_frame_step_is_limited)
{
    // With damping 10 a step of more than 0.1 s would stop the velocity
    // altogether; a negative step is 0 and moves nothing.
    instance->calc_bones(&instance->bone_defs()[root]);
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    auto& state = instance->dynamic_bone_states[0];
    state.linear = {1, 0, 0, 0};
    definition().dynamic_bones[0].damping = 5;
    definition().dynamic_bones[0].inertia = 0.0001f;
    clock.advance(200);  // 0.2 s, taken as 0.1 s
    procedural::apply_dynamic_bones(*instance);
    EXPECT_NEAR(state.linear.x, 0.5f, 1e-3f);
}

TEST_F(procedural_passes, an_axis_constraint_keeps_the_bone_near_its_rest_offset)
{
    definition().dynamic_bones[0].constraints = {0, 0.05f, 0};
    instance->calc_bones(&instance->bone_defs()[root]);
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    auto& state = instance->dynamic_bone_states[0];
    state.linear = {0, 30, 30, 0};  // flung up and back
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    const matrix_43T& parent = instance->bones()[root].model;
    const _vector local = uskeleton::point_43T(state.position, uskeleton::inverse_43T(parent));
    EXPECT_NEAR(local.y, 0.05f, 1e-4f) << "y held within 5 cm of its rest offset";
    EXPECT_GT(local.z, -0.2f + 0.5f) << "z is free";
}

TEST_F(procedural_passes, console_variables_raise_every_dynamic_bone)
{
    definition().dynamic_bones[0].inertia = 0;
    definition().dynamic_bones[0].damping = 0;
    procedural::g_dynamic_settings.inertia = 20;
    pose_root(0);
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    pose_root(0.5f);
    const matrix_43T animated = instance->bones()[tail].model;
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    EXPECT_GT(std::fabs(instance->bones()[tail].model.m[1][3] - animated.m[1][3]), 1e-3f)
        << "the console's inertia makes the tail a spring";
}

} // namespace
