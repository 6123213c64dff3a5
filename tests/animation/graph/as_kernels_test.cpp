// The pose kernels on hand-made keys: the weight power's ends, lerp ends
// and the short arc, the additive kernel's eight-wide path against its
// one-key path, scaling in place, merges, the order of three-input blends,
// and the quaternion helpers beside them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/graph/as_pose_kernels.h"
#include "core/math/quat_math.h"
#include "pose_fixtures.h"

namespace {

using namespace pose_test;
using as::ecommand;

// Each test builds its inputs with about_axis or keys_of, runs one kernel and compares the result
// key by key, either with the input itself or with the reference functions dpow, dadd and dlerp.
// No state passes between tests. Rotations that may come back negated are compared by the absolute
// value of their dot product, since q and -q turn a body alike. The axis given to about_axis must
// have length one, because its parts are scaled straight into the quaternion.
_quat about_axis(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return {x * s, y * s, z * s, std::cos(angle / 2)};
}

// `n` keys with varied rotations and translations.
std::vector<motion_key> keys_of(u32 n, float seed)
{
    std::vector<motion_key> out(n);
    for (u32 i = 0; i < n; ++i) {
        const float a = seed + 0.37f * float(i);
        // With l squared equal to 0.5, the axis has length one for any a: (cos² + sin²) / 2 + 1 /
        // 2 = 1.
        const float l = std::sqrt(0.5f);
        // Angles run from 0.3 to 0.9 radians and repeat after seven keys, while the axis and the
        // position go on changing with a.
        out[i].rotation = about_axis(std::cos(a) * l, std::sin(a) * l, l, 0.3f + 0.1f * float(i % 7));
        out[i].position = {a, -a * 0.5f, 0.25f, 0};
        out[i].extra = {0.01f * float(i), 0, 0, 0};
    }
    return out;
}

TEST(as_kernels, the_weight_power_scales_the_angle_and_keeps_its_ends)
{
    for (float angle : {0.0f, 0.2f, 1.0f, 2.0f}) {
        const _quat q = about_axis(0, 0.6f, 0.8f, angle);
        const _quat one = quat_wrot(q, 1.0f);
        EXPECT_NEAR(std::fabs(quat_dot(one, q)), 1.0, 2e-3) << angle;
        const _quat zero = quat_wrot(q, 0.0f);
        EXPECT_FLOAT_EQ(zero.x, 0.0f);
        EXPECT_FLOAT_EQ(zero.w, 1.0f);
        if (angle > 1.0f)
            continue;  // the series is a blend weight's, not exact for large turns
        const dquat half = dpow(dq(q), 0.5);
        const _quat got = quat_wrot(q, 0.5f);
        EXPECT_NEAR(got.z, half.z, 2e-3) << angle;
        EXPECT_NEAR(got.w, half.w, 2e-3) << angle;
    }
    // Still of unit length, 0.01 + 0.99 = 1, but with a negative scalar, which weight 0 must turn
    // into -1 and not 1.
    const _quat negative = {0.1f, 0, 0, -0.99498744f};
    EXPECT_FLOAT_EQ(quat_wrot(negative, 0.0f).w, -1.0f) << "the scalar keeps its sign";
}

TEST(as_kernels, nlerp_takes_the_short_arc)
{
    const _quat a = about_axis(0, 0, 1, 0.2f);
    const _quat b = about_axis(0, 0, 1, 0.4f);
    // Without a sign flip the midpoint of a and -b would be half their difference, which is at
    // right angles to the wanted 0.3 radian turn, so the dot product below would be near 0.
    const _quat far = {-b.x, -b.y, -b.z, -b.w};
    const _quat mid = quat_nlerp(a, far, 0.5f);
    const _quat want = about_axis(0, 0, 1, 0.3f);
    EXPECT_NEAR(std::fabs(quat_dot(mid, want)), 1.0, 1e-5);
    const _quat nan = {std::nanf(""), 0, 0, 1};
    EXPECT_EQ(quat_nlerp(a, nan, 0.5f).w, 1.0f) << "a key that is not a number gives the identity";
}

TEST(as_kernels, lerp_at_0_keeps_the_first_translations_exactly)
{
    std::vector<motion_key> a = keys_of(5, 0.1f), b = keys_of(5, 2.0f), out(5);
    // Weights 1 and 0 leave nothing of b, so translations must match bit for bit, while rotations
    // are allowed a small rounding error.
    as::process_cmd_blend(ecommand::lerp, as::command::of_weights(1, 0), a.data(), b.data(), out.data(), 5);
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i].position.x, a[i].position.x);
        EXPECT_EQ(out[i].extra.x, a[i].extra.x);
        EXPECT_NEAR(out[i].rotation.w, a[i].rotation.w, 1e-6);
    }
}

TEST(as_kernels, the_additive_kernel_agrees_with_its_one_key_path_and_the_reference)
{
    // 19 keys: two groups of eight, then three one at a time.
    const u32 n = 19;
    std::vector<motion_key> base = keys_of(n, 0.5f), layer = keys_of(n, 1.5f), out(n);
    as::additive(base.data(), 0, layer.data(), 0.7f, out.data(), n);
    for (u32 i = 0; i < n; ++i) {
        const dkey want = dadd(dk(base[i]), dk(layer[i]), 0.7);
        // The first sixteen keys come from the eight-wide path and get the looser bound; keys 16
        // to 18 take the one-key path.
        expect_key(out[i], want, i < 16 ? 1.5e-3 : 2e-4, "additive", i);
    }
    // An identity layer at any weight gives the base back.
    std::vector<motion_key> identity(n);
    as::additive(base.data(), 0, identity.data(), 0.35f, out.data(), n);
    for (u32 i = 0; i < n; ++i)
        expect_key(out[i], dk(base[i]), 1e-3, "identity layer", i);
}

TEST(as_kernels, a_rotation_of_no_length_becomes_the_identity_rather_than_nan)
{
    // Nine keys make one group of eight and one single key, so both paths meet the zero rotation.
    const u32 n = 9;
    std::vector<motion_key> base = keys_of(n, 0.5f), layer = keys_of(n, 1.5f), out(n);
    for (motion_key& k : base)
        k.rotation = {0, 0, 0, 0};
    as::additive(base.data(), 0, layer.data(), 0.5f, out.data(), n);
    for (u32 i = 0; i < n; ++i)
        EXPECT_EQ(out[i].rotation.w, 1.0f) << i;
}

TEST(as_kernels, scale_additive_scales_in_place)
{
    std::vector<motion_key> a = keys_of(4, 0.2f);
    // The kernel writes over its input, so the expected values need this copy.
    const std::vector<motion_key> before = a;
    as::process_cmd_blend(ecommand::scale_additive, as::command::of_weights(0.5f), a.data(), nullptr, a.data(), 4);
    for (u32 i = 0; i < 4; ++i) {
        const dquat want = dpow(dq(before[i].rotation), 0.5);
        EXPECT_NEAR(a[i].rotation.z, want.z, 1e-3);
        EXPECT_FLOAT_EQ(a[i].position.x, before[i].position.x * 0.5f);
    }
}

TEST(as_kernels, a_merge_interleaves_two_disjoint_bone_sets_in_bone_order)
{
    as::bone_mask even, odd, both;
    for (u32 b = 0; b < 6; ++b) {
        (b % 2 ? odd : even).set(b);
        both.set(b);
    }
    // Poses are packed: a's three keys belong to bones 0, 2 and 4, b's to 1, 3 and 5. Bone 4
    // therefore takes a[2] and bone 5 takes b[2].
    std::vector<motion_key> a = keys_of(3, 0), b = keys_of(3, 5), out(6);
    EXPECT_EQ(as::process_cmd_merge(both, out.data(), even, a.data(), odd, b.data()), 6u);
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(out[i].position.x, (i % 2 ? b : a)[i / 2].position.x) << i;
}

TEST(as_kernels, three_inputs_blend_from_the_heaviest_and_align_their_signs)
{
    std::vector<motion_key> first = keys_of(2, 0.0f), second = keys_of(2, 1.0f), third = keys_of(2, 2.0f), out(2);
    // The third given as the negated rotation: the same orientation.
    for (motion_key& k : third)
        k.rotation = {-k.rotation.x, -k.rotation.y, -k.rotation.z, -k.rotation.w};
    const std::vector<motion_key> f = first, s = second, t = third;
    as::process_cmd_blends(ecommand::blend3, as::command::of_weights(0.2f, 0.5f, 0.3f), first.data(), second.data(),
                           third.data(), nullptr, out.data(), 2);
    for (u32 i = 0; i < 2; ++i) {
        // The second input is heaviest, so the third joins it at 0.3 / 0.8 = 0.375 and the first
        // then joins at 0.2. The shares come out as 0.8 x 0.625 = 0.5, 0.8 x 0.375 = 0.3 and 0.2,
        // the weights given.
        const dkey want = dlerp(dlerp(dk(s[i]), dk(t[i]), 0.3 / 0.8), dk(f[i]), 0.2);
        expect_key(out[i], want, 2e-4, "blend3", i);
    }
}

} // namespace
