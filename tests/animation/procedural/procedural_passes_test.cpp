// The driven and dynamic bone passes over an instance of the tools' small
// procedural body: twister keys at the measured value, chained keys,
// children placed at rest, skipped records; the dynamic spring's reset,
// lag and settling, the frame-step limits and the axis constraints.

#include "animation/ik/ik_solver.h"
#include "proc_body_fixture.h"

namespace {

using namespace procedural_test;
using procedural_passes = proc_body_instance;

// The other tests use record 0 of each list without checking it, so this one pins down which bones
// those records join.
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
        // Posing starts from the bind pose again, so nothing the pass wrote in the previous round
        // is left over.
        pose_forearm(degrees);
        // The result is 1 for skipped records too (see unusable_driven_records_are_skipped), so
        // the transforms have to be compared as well.
        ASSERT_EQ(procedural::apply_driven_bones(*instance), 1);
        const uskeleton::bone_key key = twister_at(degrees / 90);
        // The key is local to the twist's parent, so the expected transform is composed on the
        // parent's current one.
        expect_near(instance->bones()[twist].model, under_parent(twist, key.q, key.t), "twist");
        // The child is placed at rest under the new transform.
        const uskeleton::bone_def& tip = definition().bones[twist_tip];
        expect_near(instance->bones()[twist_tip].model,
                    uskeleton::mul_43T(uskeleton::local_43T(tip.q, tip.t), instance->bones()[twist].model), "tip");
    }
}

TEST_F(procedural_passes, grandchildren_of_a_driven_bone_keep_their_transforms)
{
    // Any angle that really turns the twist would do; at 0 degrees an untouched grandchild would
    // prove less. The snapshot is taken after posing, so only the pass itself could change it.
    pose_forearm(60);
    const matrix_43T before = instance->bones()[twist_end].model;
    procedural::apply_driven_bones(*instance);
    expect_near(instance->bones()[twist_end].model, before, "twist_end");
}

TEST_F(procedural_passes, two_records_on_one_bone_chain_their_keys)
{
    // Copied out first: pushing a reference to an element of the same vector could dangle when the
    // vector grows.
    procedural::driven_bone second = definition().driven_bones[0];
    ASSERT_TRUE(definition().driven_bones.push_back(second));
    pose_forearm(30);
    procedural::apply_driven_bones(*instance);
    // Both records measure the same driver, so both sample the same key, at 30 / 90 = 0.333 s.
    const uskeleton::bone_key k = twister_at(30.0f / 90);
    // The later key applies inside the earlier one.
    const _vector moved = turned_by(k.t, k.q);
    // The second offset is turned by the first rotation before it is added, and the rotations
    // multiply: a key that turns by 10 degrees gives 20 in all.
    const _vector t = {k.t.x + moved.x, k.t.y + moved.y, k.t.z + moved.z, 0};
    expect_near(instance->bones()[twist].model, under_parent(twist, quat_mul(k.q, k.q), t), "twist");
}

TEST_F(procedural_passes, unusable_driven_records_are_skipped)
{
    struct damage {
        const char* what;
        void (*apply)(procedural::driven_bone&);
    };
    // Each case breaks one field. The ids 200 and 300 differ from the 0xFFFF of the unknown ones,
    // so a test for that value alone would let them through as indices. Equal limits leave a range
    // of zero width, in which a measured angle has no fraction.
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
        // The good record goes back first, so that the damage of one case does not add to that of
        // the next.
        definition().driven_bones[0] = good;
        c.apply(definition().driven_bones[0]);
        pose_forearm(45);
        const matrix_43T before = instance->bones()[twist].model;
        // The skeleton still has a record, so the pass reports 1 although it moved nothing.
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
    // The locator adds no turn, so 45 of 90 degrees gives 0.5 s, as with the forearm itself as
    // driver.
    const uskeleton::bone_key key = twister_at(0.5f);
    expect_near(instance->bones()[twist].model, under_parent(twist, key.q, key.t), "twist");
}

TEST_F(procedural_passes, skeletons_without_procedural_bones_are_left_alone)
{
    definition().driven_bones.clear();
    // A copy, since the list in the definition is cleared next and put back at the end.
    auto dynamics = definition().dynamic_bones;
    definition().dynamic_bones.clear();
    pose_forearm(45);
    const matrix_43T before = instance->bones()[twist].model;
    // Empty lists give 0, unlike lists whose records are all skipped, which give 1.
    EXPECT_EQ(procedural::apply_driven_bones(*instance), 0);
    EXPECT_EQ(procedural::apply_dynamic_bones(*instance), 0);
    expect_near(instance->bones()[twist].model, before, "twist");
    definition().dynamic_bones = dynamics;
}

TEST_F(procedural_passes, a_dynamic_bone_without_spring_keeps_its_pose_and_resets)
{
    // With both at 0 there is no spring, and the bone has to follow the animation at once.
    definition().dynamic_bones[0].inertia = 0;
    definition().dynamic_bones[0].damping = 0;
    for (int frame = 0; frame < 3; ++frame) {
        pose_root(0.3f * float(frame));
        // Read between posing and the pass, because the pass writes to this same transform.
        const matrix_43T animated = instance->bones()[tail].model;
        clock.advance(33);
        EXPECT_EQ(procedural::apply_dynamic_bones(*instance), 1);
        expect_near(instance->bones()[tail].model, animated, "tail");
        ASSERT_EQ(instance->dynamic_bone_states.size(), 1u);
        const auto& state = instance->dynamic_bone_states[0];
        // The root turns 0.3 rad each frame, yet the state holds an identity turn and no speed
        // along x: no motion is gathered that could fling the bone later.
        EXPECT_NEAR(state.angular.w, 1, 1e-6f);
        EXPECT_EQ(state.linear.x, 0);
    }
}

TEST_F(procedural_passes, a_dynamic_bone_lags_behind_a_turn_and_settles)
{
    // This first pass sets up the spring's state at the unturned pose, so that the turn below
    // finds something to lag.
    pose_root(0);
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    // The animation swings the tail away at once; the spring follows.
    pose_root(0.5f);
    const _vector target = uskeleton::translation_43T(instance->bones()[tail].model);
    float first_gap = 0;
    // 300 frames of 33 ms are 9.9 s, time enough to settle.
    for (int frame = 0; frame < 300; ++frame) {
        // Posed anew each frame because the pass overwrites the tail; otherwise the spring would
        // take its own last output as its target.
        pose_root(0.5f);
        clock.advance(33);
        procedural::apply_dynamic_bones(*instance);
        const _vector p = uskeleton::translation_43T(instance->bones()[tail].model);
        const float gap = std::hypot(p.x - target.x, p.y - target.y, p.z - target.z);
        // Sampled early, on the second frame after the turn, while the tail is still on its way.
        if (frame == 1)
            first_gap = gap;
    }
    EXPECT_GT(first_gap, 0.01f) << "the tail lags";
    const _vector p = uskeleton::translation_43T(instance->bones()[tail].model);
    EXPECT_NEAR(p.y, target.y, 2e-3f) << "and settles";
    EXPECT_NEAR(p.z, target.z, 2e-3f);
    const _quat q = ik_impl::rotation_of(uskeleton::matrix_of_43T(instance->bones()[tail].model));
    // The absolute value is needed because q and -q are the same rotation. A dot product of 0.999
    // allows about 5 degrees between the two.
    EXPECT_GT(std::fabs(quat_dot(q, about_x(0.5f))), 0.999f);
}

TEST_F(procedural_passes, the_frame_step_is_limited)
{
    // With damping 10 a step of more than 0.1 s would stop the velocity
    // altogether; a negative step is 0 and moves nothing.
    instance->calc_bones(&instance->bone_defs()[root]);
    clock.advance(33);
    // The state exists only after a first pass, so the reference below cannot be taken earlier. It
    // stays valid as long as the vector is not resized.
    procedural::apply_dynamic_bones(*instance);
    auto& state = instance->dynamic_bone_states[0];
    state.linear = {1, 0, 0, 0};
    definition().dynamic_bones[0].damping = 5;
    // Next to no inertia, so the spring's pull does not blur the effect of the damping.
    definition().dynamic_bones[0].inertia = 0.0001f;
    clock.advance(200);  // 0.2 s, taken as 0.1 s
    procedural::apply_dynamic_bones(*instance);
    // 1 * (1 - 5 * 0.1) = 0.5. With the full 0.2 s it would be 1 * (1 - 5 * 0.2) = 0.
    EXPECT_NEAR(state.linear.x, 0.5f, 1e-3f);
}

TEST_F(procedural_passes, an_axis_constraint_keeps_the_bone_near_its_rest_offset)
{
    // 5 cm of play on y; the 0 on the other axes means no limit, not no movement.
    definition().dynamic_bones[0].constraints = {0, 0.05f, 0};
    instance->calc_bones(&instance->bone_defs()[root]);
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    auto& state = instance->dynamic_bone_states[0];
    // At 30 units a second, 33 ms carry the bone up to about 1 unit, far past the 0.05 allowed on
    // y.
    state.linear = {0, 30, 30, 0};  // flung up and back
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    const matrix_43T& parent = instance->bones()[root].model;
    // The limit is along the parent's axes, so the model-space position is brought into the root's
    // space before it is compared.
    const _vector local = uskeleton::point_43T(state.position, uskeleton::inverse_43T(parent));
    EXPECT_NEAR(local.y, 0.05f, 1e-4f) << "y held within 5 cm of its rest offset";
    // The rest offset on z is -0.2, so z must pass 0.3, a move of more than half a unit.
    EXPECT_GT(local.z, -0.2f + 0.5f) << "z is free";
}

TEST_F(procedural_passes, console_variables_raise_every_dynamic_bone)
{
    definition().dynamic_bones[0].inertia = 0;
    definition().dynamic_bones[0].damping = 0;
    // The bone's own values are 0, which alone would mean no spring, so any lag comes from this
    // setting. It is global; the fixture puts the saved value back.
    procedural::g_dynamic_settings.inertia = 20;
    pose_root(0);
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    pose_root(0.5f);
    const matrix_43T animated = instance->bones()[tail].model;
    clock.advance(33);
    procedural::apply_dynamic_bones(*instance);
    // m[1][3] is the height of the tail. The tail sits behind the root, so a turn about x changes
    // its height, and a lagging tail differs there from the animated one.
    EXPECT_GT(std::fabs(instance->bones()[tail].model.m[1][3] - animated.m[1][3]), 1e-3f)
        << "the console's inertia makes the tail a spring";
}

} // namespace
