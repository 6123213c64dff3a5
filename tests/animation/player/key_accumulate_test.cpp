// The weighted key accumulation: translations come out as the weighted mean
// for every count the dispatch has a form for, rotations blend along the
// shorter arc in each form's order, and the edges (nearly weightless pairs,
// no key, weightless runs, more than 32 keys) give what callers can use.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/player/animated_control.h"
#include "core/math/quat_math.h"

namespace {

using uskeleton::key_w;
using uskeleton::motion_key;

// A key turned `angle` radians about z, at (x, 2x, 0), scale offset s.
key_w turned(float angle, float x, float weight, float s = 0)
{
    key_w k;
    k.key.rotation = {0, 0, std::sin(angle / 2), std::cos(angle / 2)};
    k.key.position = {x, 2 * x, 0, 0};
    k.key.extra = {s, s, s, 0};
    k.weight = weight;
    return k;
}

float angle_about_z(const _quat& q)
{
    return 2 * std::atan2(q.z, q.w);
}

// The keys inside larger records, as the locator lists hold them.
struct padded_key {
    key_w key;
    u32 reference = 0xFFFF;
    const void* owner = nullptr;
};

motion_key accumulate(std::vector<padded_key>& run)
{
    motion_key out;
    out.extra = {9, 9, 9, 0};
    scripted_control::bone_accumulate(&run[0].key, sizeof(padded_key), u32(run.size()), out);
    return out;
}

TEST(key_accumulation, translations_are_the_weighted_mean_for_every_count)
{
    for (u32 count = 1; count <= 12; ++count) {
        std::vector<padded_key> run(count);
        double sum = 0, weighted = 0;
        for (u32 i = 0; i < count; ++i) {
            const float w = 0.25f + float((i * 7) % 5);
            run[i].key = turned(0.05f * float(i), float(i), w);
            sum += w;
            weighted += double(w) * double(i);
        }
        const motion_key out = accumulate(run);
        EXPECT_NEAR(out.position.x, weighted / sum, 1e-4) << count << " keys";
        EXPECT_NEAR(out.position.y, 2 * weighted / sum, 2e-4) << count << " keys";
        EXPECT_NEAR(quat_dot(out.rotation, out.rotation), 1.0f, 1e-5f) << count << " keys";
        // Small turns about one axis mix almost as their angles do.
        EXPECT_NEAR(angle_about_z(out.rotation), 0.05 * weighted / sum, 2e-3) << count << " keys";
        if (count == 1 || count > 8)
            EXPECT_FLOAT_EQ(out.extra.x, 0.0f) << count << ": the heaviest key's scale offset";
        else
            EXPECT_FLOAT_EQ(out.extra.x, 9.0f) << count << ": the scale offset is left as it was";
    }
}

TEST(key_accumulation, pairs_blend_in_input_order_and_a_nearly_weightless_pair_gives_the_second)
{
    std::vector<padded_key> light = {{turned(0.2f, 1, 0.0004f, 3)}, {turned(0.6f, 5, 0.0005f, 4)}};
    motion_key out = accumulate(light);
    EXPECT_EQ(out.rotation.z, light[1].key.key.rotation.z);
    EXPECT_EQ(out.position.x, 5.0f);
    EXPECT_EQ(out.extra.x, 4.0f) << "the second key whole";

    // The same orientation written with opposite signs, equal weights.
    std::vector<padded_key> opposite = {{turned(0.5f, 0, 1)}, {turned(0.5f, 2, 1)}};
    const _quat q = opposite[1].key.key.rotation;
    opposite[1].key.key.rotation = {-q.x, -q.y, -q.z, -q.w};
    out = accumulate(opposite);
    EXPECT_NEAR(std::fabs(quat_dot(out.rotation, q)), 1.0f, 1e-6f) << "the orientation, not a degenerate mix";
    EXPECT_EQ(opposite[1].key.key.rotation.w, -q.w) << "a pair negates nothing in place";
    EXPECT_FLOAT_EQ(out.position.x, 1.0f);
}

// nlerp(a, b, t) along the shorter arc, in double precision.
_quat step(const _quat& a, const _quat& b, double t)
{
    const double s = quat_dot(a, b) >= 0 ? t : -t;
    const double q[4] = {s * b.x + (1 - t) * a.x, s * b.y + (1 - t) * a.y, s * b.z + (1 - t) * a.z,
                         s * b.w + (1 - t) * a.w};
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return {float(q[0] / n), float(q[1] / n), float(q[2] / n), float(q[3] / n)};
}

TEST(key_accumulation, heavier_keys_blend_first_and_each_form_keeps_its_order_among_equal_weights)
{
    // Turns far apart, so that the incremental blend depends on the order.
    const float a = 0.0f, b = 1.2f, c = 2.4f;
    const auto in_order = [](std::vector<key_w> keys) {
        _quat q = step(keys[0].key.rotation, keys[1].key.rotation, keys[1].weight / (keys[0].weight + keys[1].weight));
        double sum = keys[0].weight + keys[1].weight;
        for (size_t i = 2; i < keys.size(); ++i) {
            sum += keys[i].weight;
            q = step(q, keys[i].key.rotation, keys[i].weight / sum);
        }
        return q;
    };
    struct order_case {
        const char* what;
        std::vector<float> weights;
        std::vector<u32> order;  // the input positions in blending order
    };
    const std::vector<order_case> cases = {
        {"three, the network: the later of equal weights first", {1, 1, 2}, {2, 1, 0}},
        {"four, the network", {1, 3, 1, 1}, {1, 3, 2, 0}},
        {"five, selection: the last found of equal weights first", {1, 1, 1, 2, 1}, {3, 4, 2, 1, 0}},
        {"nine, the exchange sort: no exchange between equal weights", {1, 1, 1, 1, 1, 1, 1, 1, 2},
         {8, 1, 2, 3, 4, 5, 6, 7, 0}},
    };
    for (const order_case& oc : cases) {
        std::vector<padded_key> run;
        std::vector<key_w> expected;
        const float turns[3] = {a, b, c};
        for (u32 i = 0; i < oc.weights.size(); ++i)
            run.push_back({turned(turns[i % 3] + 0.1f * float(i), 0, oc.weights[i])});
        for (u32 i : oc.order)
            expected.push_back(run[i].key);
        const motion_key out = accumulate(run);
        const _quat want = in_order(expected);
        EXPECT_NEAR(std::fabs(quat_dot(out.rotation, want)), 1.0f, 1e-6f) << oc.what;
    }
    // The order matters at these turns: the reverse of the three-key order
    // gives a visibly different rotation.
    std::vector<key_w> reversed = {turned(a, 0, 1), turned(b + 0.1f, 0, 1), turned(c + 0.2f, 0, 2)};
    std::vector<key_w> right = {reversed[2], reversed[1], reversed[0]};
    EXPECT_LT(std::fabs(quat_dot(in_order(reversed), in_order(right))), 0.9999f);
}

TEST(key_accumulation, a_far_rotation_is_negated_in_the_run_and_only_32_keys_take_part)
{
    std::vector<padded_key> run = {{turned(0.1f, 0, 3)}, {turned(0.2f, 0, 2)}, {turned(0.3f, 0, 1)}};
    const _quat far = run[2].key.key.rotation;
    run[2].key.key.rotation = {-far.x, -far.y, -far.z, -far.w};
    const motion_key out = accumulate(run);
    EXPECT_EQ(run[2].key.key.rotation.w, far.w) << "written back on the near side";
    EXPECT_GT(out.rotation.w, 0.99f);

    std::vector<padded_key> forty(40);
    for (u32 i = 0; i < 40; ++i)
        forty[i].key = turned(0, i < 32 ? 1.0f : 100.0f, i < 32 ? 1.0f : 50.0f);
    EXPECT_FLOAT_EQ(accumulate(forty).position.x, 1.0f) << "keys past 32 are left out";
}

TEST(key_accumulation, no_key_gives_the_identity_and_weightless_runs_count_their_keys_equally)
{
    motion_key out;
    out.rotation = {1, 0, 0, 0};
    out.position = {5, 5, 5, 0};
    scripted_control::bone_accumulate(nullptr, sizeof(key_w), 0, out);
    EXPECT_EQ(out.rotation.w, 1.0f);
    EXPECT_EQ(out.position.x, 0.0f);

    for (u32 count : {3u, 5u, 12u}) {
        std::vector<padded_key> run(count);
        for (u32 i = 0; i < count; ++i)
            run[i].key = turned(0.01f * float(i), float(i), 0);
        const motion_key mixed = accumulate(run);
        EXPECT_NEAR(mixed.position.x, float(count - 1) / 2, 1e-4f) << count << " weightless keys";
        EXPECT_TRUE(std::isfinite(mixed.rotation.x + mixed.rotation.w)) << count;
    }
}

} // namespace
