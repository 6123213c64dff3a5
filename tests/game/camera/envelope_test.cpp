// Key envelopes: values known by hand for each shape and behaviour, the
// key search, and agreement with a double-precision evaluation over many
// times in and around the keys.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "level/camera_track_writer.h"
#include "envelope_reference.h"
#include "game/camera/envelope.h"

namespace {

struct key_def {
    float time, value;
    u8 shape = 3;
    float tension = 0, continuity = 0, bias = 0;
    float params[4] = {0, 0, 0, 0};
};

cenvelope make(std::initializer_list<key_def> keys, u8 pre = 1, u8 post = 1)
{
    cenvelope e;
    e.pre = pre;
    e.post = post;
    for (const key_def& k : keys) {
        st_key key;
        key.value = k.value;
        key.time = k.time;
        key.shape = k.shape;
        key.tension = k.tension;
        key.continuity = k.continuity;
        key.bias = k.bias;
        for (u32 i = 0; i < 4; ++i)
            key.p[i] = vfx::envelope_param_q16(k.params[i]);
        EXPECT_TRUE(e.keys().push_back(key));
    }
    return e;
}

// A quantised parameter as the envelope reads it back.
float q(float v) { return st_key::decode(vfx::envelope_param_q16(v)); }

TEST(envelope, shapes_give_their_values_between_keys)
{
    struct row {
        const char* what;
        cenvelope e;
        float t, expected;
    } rows[] = {
        {"no keys: the caller's default", make({}), 3, 7},
        {"one key everywhere", make({{1, 4}}), -10, 4},
        {"linear", make({{0, 0}, {1, 10}}), 0.25f, 2.5f},
        {"stepped holds the earlier key", make({{0, 2}, {1, 10, 4}}), 0.9f, 2},
        {"on a key: its value", make({{0, 1, 0}, {1, 5, 0}, {2, 3, 0}}), 1, 5},
        {"plain TCB between two keys is a line", make({{0, 0, 0}, {1, 1, 0}}), 0.5f, 0.5f},
        // Out of the first key: d = 1; into the second with a next key:
        // 0.5 * ((0 - 1) + 1) = 0; Hermite at u = 0.5.
        {"TCB with a next key", make({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), 0.5f, 0.625f},
        {"Hermite tangents", make({{0, 0, 1, 0, 0, 0, {0, 2}}, {1, 0, 1, 0, 0, 0, {-2, 0}}}), 0.5f,
         q(2) * 0.125f + q(-2) * -0.125f},
        {"tension flattens a TCB key", make({{0, 0, 0, 1}, {1, 1, 0, 1}}), 0.5f, 0.5f},
        {"unknown shape gives the offset", make({{0, 3}, {1, 5, 9}}), 0.5f, 0},
    };
    for (row& r : rows)
        EXPECT_NEAR(r.e.evaluate(r.t, 7), r.expected, 1e-5f) << r.what;
}

TEST(envelope, a_two_dimensional_bezier_follows_its_handles)
{
    // Time handles a third of the way in from each end: the time runs
    // evenly, so the value is the cubic 3s^2 - 2s^3 with flat handles.
    cenvelope e = make({{0, 0, 5, 0, 0, 0, {0, 0, 1.0f / 3, 0}}, {1, 1, 5, 0, 0, 0, {-1.0f / 3, 0, 0, 0}}});
    for (float t : {0.1f, 0.25f, 0.5f, 0.8f})
        EXPECT_NEAR(e.evaluate(t, 0), 3 * t * t - 2 * t * t * t, 3e-3f) << t;
    const envelope_test::reference ref(e);
    for (float t : {0.1f, 0.37f, 0.93f})
        EXPECT_NEAR(e.evaluate(t, 0), ref(t, 0), 2e-4f) << t;
}

TEST(envelope, behaviours_before_and_after_the_keys)
{
    struct row {
        const char* what;
        u8 pre, post;
        float t, expected;
    } rows[] = {
        // Keys (1, 2) and (3, 6), linear.
        {"reset before", 0, 1, 0, 0},
        {"constant before", 1, 1, 0, 2},
        {"reset after", 1, 0, 5, 0},
        {"constant after", 1, 1, 5, 6},
        {"repeat after", 1, 2, 4.5f, 3},
        {"repeat before counts periods of the time itself", 2, 1, 0.5f, 3},
        {"offset repeat adds the value change per period", 1, 4, 4.5f, 11},
        {"linear extension after", 1, 5, 4, 8},
        {"linear extension before", 5, 1, 0, 0},
        {"an unknown code after holds the last value", 1, 9, 5, 6},
        {"an unknown code before evaluates the first segment", 9, 1, 0, 0},
    };
    for (const row& r : rows) {
        const cenvelope e = make({{1, 2}, {3, 6}}, r.pre, r.post);
        EXPECT_NEAR(e.evaluate(r.t, -1), r.expected, 1e-5f) << r.what;
    }
    // Oscillate runs the keys backwards in odd periods (keys from 0).
    const cenvelope swing = make({{0, 2}, {2, 6}}, 1, 3);
    EXPECT_NEAR(swing.evaluate(2.5f, 0), 5, 1e-5f);
    EXPECT_NEAR(swing.evaluate(4.5f, 0), 3, 1e-5f);
    // Keys all at one time: a repeat evaluates at that time.
    const cenvelope still = make({{1, 2}, {1, 6}}, 2, 2);
    EXPECT_EQ(still.evaluate(3, 0), 2);
    EXPECT_EQ(still.evaluate(-3, 0), 2);
}

TEST(envelope, find_nearest_names_the_keys_around_a_time)
{
    const cenvelope e = make({{0, 0}, {1, 1}, {2, 2}});
    struct row {
        float t;
        u32 prev, next;
    } rows[] = {
        {1, 0, 2}, {1.005f, 0, 2}, {0.5f, 0, 1}, {0, 0, 1}, {-1, 0, 0}, {3, 2, 3},
    };
    for (const row& r : rows) {
        u32 prev = 99, next = 99;
        e.find_nearest(prev, next, r.t, 0.01f);
        EXPECT_EQ(prev, r.prev) << r.t;
        EXPECT_EQ(next, r.next) << r.t;
    }
    u32 prev = 99, next = 99;
    cenvelope().find_nearest(prev, next, 1, 0.01f);
    EXPECT_EQ(prev, 0u);
    EXPECT_EQ(next, 0u);
}

TEST(envelope, every_shape_and_behaviour_agrees_with_double_precision_wherever_it_is_asked)
{
    for (u8 behaviour = 0; behaviour <= 5; ++behaviour)
        for (u8 shape = 0; shape <= 5; ++shape) {
            const cenvelope e =
                make({{0.5f, 1, shape, 0.2f, -0.3f, 0.1f, {0.5f, -1, 0.2f, 0.7f}},
                      {1.25f, 4, shape, -0.5f, 0.4f, 0.25f, {1.5f, 0.25f, -0.3f, 1}},
                      {2, -2, shape, 0, 0, 0, {-0.2f, 2, 0.25f, -0.5f}},
                      {3.5f, 3, u8((shape + 1) % 6), 0.1f, 0.1f, -0.2f, {-0.4f, 0.5f, 0.3f, 0.2f}}},
                     behaviour, behaviour);
            const envelope_test::reference ref(e);
            // Forward, then backward, so the key-search hint is met from
            // both sides.
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i <= 120; ++i) {
                    const float t = pass == 0 ? -3 + 0.075f * float(i) : 6 - 0.075f * float(i);
                    const double expected = ref(t, 0);
                    EXPECT_NEAR(e.evaluate(t, 0), expected, 2e-3 * (1 + std::fabs(expected)))
                        << "behaviour " << int(behaviour) << " shape " << int(shape) << " at " << t;
                }
        }
}

TEST(envelope, hostile_times_end_without_hanging)
{
    const cenvelope e = make({{0, 0, 5}, {1e-30f, 1, 5}, {1, 2, 5}}, 3, 4);
    for (float t : {NAN, INFINITY, -INFINITY, 1e38f, -1e38f, 1e-31f})
        (void)e.evaluate(t, 0);
}

} // namespace
