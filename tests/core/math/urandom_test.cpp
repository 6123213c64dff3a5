#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/math/urandom.h"

namespace {

// The first ten draws from state 1.
constexpr u32 sequence_from_1[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

// Calls take(list) `times` times on each of four threads at once; the
// lists of what each thread took.
template <class T, class Take>
std::vector<std::vector<T>> take_on_threads(int times, Take take)
{
    std::vector<std::vector<T>> drawn(4);
    std::vector<std::thread> workers;
    for (std::vector<T>& list : drawn)
        workers.emplace_back([&take, &list, times] {
            for (int i = 0; i < times; ++i)
                take(list);
        });
    for (std::thread& w : workers)
        w.join();
    return drawn;
}

// What threads drew from `shared`, together, is what one generator gives
// alone (`next` draws one value of it): every value as often, and both end
// in the same state, so no step was lost or repeated.
template <class T, class Next>
void expect_the_single_sequence(const std::vector<std::vector<T>>& drawn, const urandom::simple& shared, Next next)
{
    std::vector<T> all;
    for (const auto& d : drawn)
        all.insert(all.end(), d.begin(), d.end());
    std::vector<T> expected;
    urandom::simple alone;
    for (size_t i = 0; i < all.size(); ++i)
        expected.push_back(next(alone));
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(shared.seed, alone.seed);
}

} // namespace

// Runs first in this binary, before any test steps the globals.
TEST(urandom, globals_start_at_1)
{
    EXPECT_EQ(urandom::primary.seed, 1u);
    EXPECT_EQ(urandom::game.seed, 1u);
    EXPECT_EQ(urandom::game.draw(), 41u);
    EXPECT_EQ(urandom::game.seed, 2745024u);
    EXPECT_EQ(urandom::primary.seed, 1u);
}

TEST(urandom, sequence_from_1)
{
    urandom::simple generator;
    for (u32 expected : sequence_from_1)
        EXPECT_EQ(generator.draw(), expected);
}

TEST(urandom, helpers_form_their_value_from_one_draw)
{
    urandom::simple generator;
    EXPECT_EQ(generator.range(5, 8), 7);  // 5 + 41 mod 3
    EXPECT_EQ(generator.seed, 2745024u);
    EXPECT_FLOAT_EQ(generator.unit(), 18467.0f / 32767.0f);
    EXPECT_FLOAT_EQ(generator.range(-1.0f, 3.0f), -1.0f + 6334.0f / 32767.0f * 4.0f);
    EXPECT_EQ(generator.range(0, 100000), 26500);
    EXPECT_EQ(generator.range(-10, -7), -10 + 19169 % 3);
}

// A run of units is what as many unit() calls give; an empty run steps
// nothing.
TEST(urandom, a_run_of_units_is_the_sequence_of_single_units)
{
    urandom::simple generator;
    float none = -1;
    generator.units(&none, 0);
    EXPECT_EQ(none, -1.0f);
    EXPECT_EQ(generator.seed, 1u);
    float run[5];
    generator.units(run, 5);
    urandom::simple alone;
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(run[i], float(sequence_from_1[i]) / 32767.0f) << i;
        EXPECT_EQ(run[i], alone.unit()) << i;
    }
    EXPECT_EQ(generator.seed, alone.seed);
}

TEST(urandom, empty_integer_range_gives_its_start_and_still_steps)
{
    urandom::simple generator;
    EXPECT_EQ(generator.range(4, 4), 4);
    EXPECT_EQ(generator.range(9, 2), 9);
    EXPECT_EQ(generator.draw(), sequence_from_1[2]);
}

TEST(urandom, unit_covers_both_ends)
{
    urandom::simple generator;
    bool saw_zero = false;
    bool saw_one = false;
    // Draws are close to uniform: 2^20 of them hit each end about 32 times.
    for (int i = 0; i < (1 << 20) && !(saw_zero && saw_one); ++i) {
        const float u = generator.unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        saw_zero |= u == 0.0f;
        saw_one |= u == 1.0f;
    }
    EXPECT_TRUE(saw_zero);
    EXPECT_TRUE(saw_one);
}

// Draws from many threads use up exactly the single sequence: no step is
// lost or repeated.
TEST(urandom, concurrent_draws_share_one_sequence)
{
    urandom::simple shared;
    const auto drawn = take_on_threads<u32>(20000, [&](std::vector<u32>& list) { list.push_back(shared.draw()); });
    expect_the_single_sequence(drawn, shared, [](urandom::simple& g) { return g.draw(); });
}

// Runs of units taken on many threads beside single draws use up the
// single sequence too.
TEST(urandom, concurrent_runs_of_units_share_one_sequence)
{
    urandom::simple shared;
    const auto drawn = take_on_threads<float>(5000, [&](std::vector<float>& list) {
        float run[3];
        shared.units(run, 3);
        list.insert(list.end(), run, run + 3);
        list.push_back(shared.unit());
    });
    ASSERT_EQ(drawn[0].size(), size_t(5000 * 4));
    expect_the_single_sequence(drawn, shared, [](urandom::simple& g) { return g.unit(); });
}

TEST(urandom, normal_first_value_from_1)
{
    // Draws 41 and 18467 give s > 1 and are refused; 6334 and 26500 give
    // x = -0.61340, s = 0.75757, d = -0.52518.
    urandom::normal n;
    EXPECT_NEAR(n.f(), 0.23741f, 1e-4f);
    urandom::simple four_steps;
    for (int i = 0; i < 4; ++i)
        four_steps.draw();
    EXPECT_EQ(n.seed, four_steps.seed);
}

TEST(urandom, normal_stays_in_the_unit_range_and_steps_evenly)
{
    urandom::normal n;
    n.seed = 12345;
    urandom::simple shadow;
    shadow.seed = 12345;
    double sum = 0;
    constexpr int calls = 20000;
    for (int i = 0; i < calls; ++i) {
        const float value = n.f();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        sum += value;
        int steps = 0;
        while (shadow.seed != n.seed && steps < 1000) {
            shadow.draw();
            ++steps;
        }
        ASSERT_EQ(shadow.seed, n.seed);
        ASSERT_EQ(steps % 2, 0);
        ASSERT_GE(steps, 2);
    }
    EXPECT_NEAR(sum / calls, 0.5, 0.01);
}
