// Blender math: the command each case of two inputs emits, root-movement
// keys and points by case and weight, ideal-move records, and a motion's
// root movement chained over whole cycles.

#include <gtest/gtest.h>

#include <cmath>

#include "animation/graph/as_blender_math.h"
#include "core/math/quat_math.h"
#include "pose_fixtures.h"

namespace {

using namespace pose_test;
using as::ecommand;

// Checks the blending functions against keys whose results can be worked out by hand. Each
// function takes two inputs, each with a weight, a present flag and an additive flag; the flags
// choose the case, and the result tells whether there was anything to blend. Turns about z make
// rotations easy to predict, since halfway between angles 0.2 and 0.6 is 0.4. Rotations are
// compared by the absolute dot product, because a quaternion and its negative are the same turn.
// The last test samples real motions from the posed skeleton.
_quat turn_z(float angle)
{
    return {0, 0, std::sin(angle / 2), std::cos(angle / 2)};
}

// The extra part is 0.5 in every key, so a layer added at weight 0.5 shows there as 0.5 + 0.25 =
// 0.75.
motion_key key_of(float angle, float x, float y, float z)
{
    return {turn_z(angle), {x, y, z, 0}, {0.5f, 0.5f, 0.5f, 0}};
}

TEST(as_blender_math, blend_emits_one_command_per_case_and_nothing_without_both_inputs)
{
    struct row {
        int present1, additive1, present2, additive2;
        bool result;
        int opcode;  // 0: nothing emitted
    };
    // The result does not say that a command was emitted: one plain input alone gives true and no
    // command. A layer without its base gives command 20 when the other input is additive and
    // present, and nothing when the present input is plain.
    const row rows[] = {
        {1, 0, 1, 0, true, 11}, {1, 0, 0, 0, true, 0},  {0, 0, 0, 0, true, 0},
        {1, 1, 1, 0, true, 9},  {0, 1, 1, 0, true, 0},  {1, 0, 1, 1, true, 10},
        {1, 0, 0, 1, true, 0},  {1, 1, 1, 1, true, 15}, {1, 1, 0, 1, true, 20},
        {0, 1, 1, 1, true, 20}, {0, 1, 0, 1, false, 0},
    };
    for (const row& r : rows) {
        as::cmds_t list;
        const bool result = as::blender::blend({}, 0.25f, r.present1, r.additive1, 0.75f, r.present2, r.additive2, list);
        EXPECT_EQ(result, r.result);
        ASSERT_EQ(list.size(), r.opcode ? 1u : 0u);
        if (!r.opcode)
            continue;
        EXPECT_EQ(list.opcodes[0], r.opcode);
        // Command 20 carries one weight, that of the input present: 0.25 for {1, 1, 0, 1} and 0.75
        // for {0, 1, 1, 1}. The other commands carry both weights in input order.
        const float w = r.opcode == 20 ? (r.present1 ? 0.25f : 0.75f) : 0.25f;
        EXPECT_EQ(list.operands[0].weight(0), w);
        if (r.opcode != 20) {
            EXPECT_EQ(list.operands[0].weight(1), 0.75f);
        }
    }
    as::cmds_t list;
    EXPECT_TRUE(as::normalize_weights_add<0>(0.5f, 1, 0.5f, 1, list));
    EXPECT_EQ(list.opcodes[0], u8(ecommand::add_both));
}

TEST(as_blender_math, movement_blends_plain_keys_and_adds_layers)
{
    const motion_key a = key_of(0.2f, 1, 2, 3), b = key_of(0.6f, 3, 2, 1);
    motion_key out;
    // Plain, w2 = 1: the second key, translation exactly.
    ASSERT_TRUE(as::blender::movement(a, 0, 1, 0, b, 1, 1, 0, out));
    EXPECT_FLOAT_EQ(out.position.x, 3);
    EXPECT_NEAR(std::fabs(quat_dot(out.rotation, b.rotation)), 1, 1e-6);
    // Opposite hemispheres blend along the short arc.
    const motion_key negated{{-b.rotation.x, -b.rotation.y, -b.rotation.z, -b.rotation.w}, b.position, b.extra};
    // The angles 0.2 and 0.6 at equal weights give 0.4. Without flipping one sign first, the two
    // nearly opposite quaternions would almost cancel out.
    ASSERT_TRUE(as::blender::movement(a, 0.5f, 1, 0, negated, 0.5f, 1, 0, out));
    EXPECT_NEAR(std::fabs(quat_dot(out.rotation, turn_z(0.4f))), 1, 1e-5);
    // One input: its key scaled; near 0 the identity, near 1 a copy.
    out = {};
    // The second input is absent, so its weight of 1 has no say. A weight of 0.0005 is treated as
    // 0 and gives exactly the identity; 0.9995 below is treated as 1 and gives exactly 3, not
    // 2.9985.
    ASSERT_TRUE(as::blender::movement(a, 0.0005f, 1, 0, b, 1, 0, 0, out));
    EXPECT_EQ(out.rotation.w, 1.0f);
    EXPECT_EQ(out.position.x, 0.0f);
    ASSERT_TRUE(as::blender::movement(a, 0.9995f, 1, 0, b, 1, 0, 0, out));
    EXPECT_EQ(out.position.z, 3.0f);
    EXPECT_EQ(out.extra.x, 0.5f);
    EXPECT_FALSE(as::blender::movement(a, 1, 0, 0, b, 1, 0, 0, out));
    // A layer over a base: rotation turned on, translation added.
    ASSERT_TRUE(as::blender::movement(a, 0.5f, 1, 1, b, 1, 1, 0, out));
    EXPECT_NEAR(std::fabs(quat_dot(out.rotation, turn_z(0.7f))), 1, 1e-3);
    EXPECT_FLOAT_EQ(out.position.x, 3.5f);
    EXPECT_FLOAT_EQ(out.extra.x, 0.75f);
    EXPECT_FALSE(as::blender::movement(a, 0.5f, 1, 1, b, 1, 0, 0, out)) << "a layer without its base";
    ASSERT_TRUE(as::blender::movement(a, 0.5f, 1, 0, b, 1e-8f, 1, 1, out));
    EXPECT_EQ(out.position.x, 1.0f) << "a layer of no weight leaves the base";
}

TEST(as_blender_math, movement_add_adds_two_layers_and_ignores_the_first_weight)
{
    const motion_key a = key_of(0.2f, 1, 0, 0), b = key_of(0.4f, 2, 0, 0);
    motion_key out;
    // The first layer is taken whole and the second by its weight: x is 1 + 0.5 x 2 = 2 and the
    // angle 0.2 + 0.5 x 0.4 = 0.4. Had 123 been used, x would be far off.
    ASSERT_TRUE(as::blender::movement_add(a, 123.0f, 1, 1, b, 0.5f, 1, 1, out));
    EXPECT_FLOAT_EQ(out.position.x, 2.0f);
    EXPECT_NEAR(std::fabs(quat_dot(out.rotation, turn_z(0.4f))), 1, 1e-4);
    ASSERT_TRUE(as::blender::movement_add(a, 0.5f, 1, 0, b, 0.5f, 1, 0, out));
    EXPECT_FLOAT_EQ(out.position.x, 1.5f) << "plain inputs blend as movement does";
}

TEST(as_blender_math, movement_points_blend_copy_and_refuse_a_layer_without_base)
{
    as::movement_pnts p1, p2, out;
    ASSERT_TRUE(p1.resize(2));
    ASSERT_TRUE(p2.resize(4));
    for (u32 i = 0; i < 4; ++i) {
        if (i < 2)
            p1[i] = {float(i), 0, 0, 0};
        p2[i] = {10.0f, float(i), 0, 0};
    }
    // The result has the larger count, 4. Point 1 is 0.5 x 1 + 0.5 x 10 = 5.5; point 3 has no
    // partner in p1 and gives 0 + 5 = 5.
    ASSERT_TRUE(as::blender::movement_points(p1, 0.5f, 1, 0, p2, 0.5f, 1, 0, out));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[1].x, 5.5f);
    EXPECT_FLOAT_EQ(out[3].x, 5.0f) << "points past a set's count are zeros";
    ASSERT_TRUE(as::blender::movement_points(p1, 1.0f, 1, 0, p2, 1, 0, 0, out));
    EXPECT_EQ(out.size(), 2u) << "a full weight copies the points and their count";
    // Emptied first, so that a size of 0 afterwards shows the refused call wrote no points.
    out.clear();
    EXPECT_FALSE(as::blender::movement_points(p1, 0.5f, 1, 1, p2, 1, 0, 0, out));
    EXPECT_EQ(out.size(), 0u);
    ASSERT_TRUE(as::blender::movement_points(p1, 0.5f, 1, 0, p2, 0.5f, 1, 1, out));
    EXPECT_FLOAT_EQ(out[2].x, 5.0f);
}

TEST(as_blender_math, mid_blend_takes_valid_and_whole_records_before_interpolating)
{
    uskeleton::move_ideal a, b, out;
    // As the checks below show, 0x20 marks a record as valid and 0x01 as one to be taken whole. At
    // a fraction of 0.5 the first record counts as the nearer.
    a.flags = 0x20 | 0x01;
    a.key1 = key_of(0, 0, 0, 0);
    b.flags = 0x20;
    b.key1 = key_of(0, 4, 0, 0);
    b.time = 1.0f;
    as::mid_blend(out, a, b, 0.5f);
    EXPECT_EQ(out.flags, a.flags) << "the nearer record is whole";
    a.flags = 0x20;
    a.reserved = 77;
    a.key0 = key_of(0, 9, 9, 9);
    // Both records are valid and neither is whole, so key1 and time are interpolated: x is (0 + 4)
    // / 2 = 2. The reserved value and key0 are not blended and come from the first record.
    as::mid_blend(out, a, b, 0.5f);
    EXPECT_FLOAT_EQ(out.key1.position.x, 2.0f);
    EXPECT_FLOAT_EQ(out.time, 0.5f);
    EXPECT_EQ(out.reserved, 77u);
    EXPECT_EQ(out.key0.position.x, 9.0f);
    a.flags = 0;
    as::mid_blend(out, a, b, 0.1f);
    EXPECT_EQ(out.key1.position.x, 4.0f) << "an invalid record gives way";
}

TEST(as_blender_math, a_motions_movement_chains_whole_cycles)
{
    posed_skeleton pose;
    // walk: cyclic, 30 frames (a one-second cycle), its root moving
    // forward along z without turning.
    const uskeleton::motion& walking = pose.motion(walk);
    // Samples the root's movement at one time without looping, as the reference for the chained
    // results below.
    const auto root_z = [&](float t) {
        _quat q;
        _vector p;
        as::bone_motion_blend_movement(q, p, t, walking, false, false);
        return p.z;
    };
    const float cycle = root_z(1.0f);
    // Guards the checks that follow: with a root that stood still, every chained distance would be
    // 0 and they would prove nothing.
    ASSERT_GT(cycle, 0.5f);
    EXPECT_EQ(cycle, root_z(29.0f / 30.0f)) << "unlooped, the cycle's end holds the last frame";
    motion_key key;
    // A marker value that shows whether movement_blend writes the extra part: it survives within
    // the first cycle and becomes 0 once whole cycles are chained.
    key.extra = {7, 7, 7, 7};
    as::movement_blend(key, 0.5f, walking, 0);
    EXPECT_FLOAT_EQ(key.position.z, root_z(0.5f));
    EXPECT_EQ(key.extra.x, 7.0f) << "inside one cycle only rotation and translation are written";
    // 2.5 seconds are two whole cycles and a rest of 0.5, so the root has moved twice the cycle's
    // distance plus its way at 0.5.
    as::movement_blend(key, 2.5f, walking, 0);
    EXPECT_NEAR(key.position.z, 2 * cycle + root_z(0.5f), 1e-5);
    EXPECT_EQ(key.extra.x, 0.0f);
    as::movement_blend(key, 2.0f, walking, 0);
    EXPECT_NEAR(key.position.z, 2 * cycle + root_z(0.0f), 1e-5) << "exactly two cycles: the part taken at time 0";
    _quat q;
    _vector t;
    as::bone_motion_blend_movement(q, t, 0.0f, pose.motion(frameless), true, true);
    EXPECT_EQ(t.z, 0.0f) << "a motion without frames does not move";
}

} // namespace
