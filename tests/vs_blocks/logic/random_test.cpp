// The random blocks: the cycle pick without repetition and its exact
// sequence, queries that draw like activations, the chooser's weighted
// pass and its fallback, the extended block's states and weights (and
// "failed"), the random selector's second try, seeds from the game
// generator, clones, more than 30 outputs, and level data with damage.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/math/urandom.h"
#include "vs_blocks/flow_graph.h"
#include "script_blocks_fixture.h"
#include "support/log_capture.h"
#include "vs_blocks/logic/vs_random.h"
#include "vs_blocks/logic/vs_random_selector.h"

namespace random_test {

using flow_test::flow_graph;
using flow_test::strings;

// Gives one entry per activation. fired() hands over only what fired since it was last asked, so
// it is read after every step; a step that fires none or several becomes text such as "0 outputs",
// which matches no pin name and fails the comparison visibly.
strings activations(flow_graph& graph, int count)
{
    strings fired;
    for (int i = 0; i < count; ++i) {
        graph.fire("activate");
        const strings step = graph.fired();
        fired.push_back(step.size() == 1 ? step[0] : std::to_string(step.size()) + " outputs");
    }
    return fired;
}

// Seeds the block in the graph, as a block made right after the game
// generator was at `game` would be.
template <class T>
T& seeded(flow_graph& graph, u32 seed)
{
    T& block = graph.as<T>();
    block.seed = seed;
    // Building the graph or earlier picks may have marked outputs as used; an empty mask starts a
    // full cycle, so the sequence depends on the seed alone.
    block.used_mask = 0;
    return block;
}

TEST(random_block, seed_41_with_five_outputs_gives_the_known_sequence)
{
    flow_graph graph(vfx::random_block("logic/random-5", 5));
    seeded<vs::random<5>>(graph, 41);
    // The first five picks are one full cycle, closed by out-4. The next cycle leaves out-4 aside,
    // which is why the last three come from out-0 to out-3.
    EXPECT_EQ(activations(graph, 8), (strings{"out-2", "out-3", "out-0", "out-1", "out-4", "out-0", "out-3", "out-1"}));
}

TEST(random_block, cycles_cover_every_output_and_never_repeat_in_a_row)
{
    struct cycle_case {
        vfx::script_block record;
        u32 outputs;
    };
    // logic/random-3 is stored with 7 and still has 3 outputs, as a fixed count is kept.
    const cycle_case cases[] = {
        {vfx::random_block("logic/random-2", 2), 2}, {vfx::random_block("logic/random-3", 7), 3},
        {vfx::random_block("logic/random-4", 4), 4}, {vfx::random_block("logic/random-5", 5), 5},
        {vfx::random_block("logic/random", 7), 7},   {vfx::random_block("logic/random", 30), 30},
    };
    for (const cycle_case& each : cases) {
        SCOPED_TRACE(each.record.type + " of " + std::to_string(each.outputs));
        flow_graph graph(each.record);
        ASSERT_EQ(graph.outputs(), flow_test::numbered("out-", each.outputs));
        // One full cycle and three shorter ones. For five outputs that is 5 + 3 * 4 = 17
        // activations, for two it is 2 + 3 * 1 = 5.
        const strings fired = activations(graph, int(each.outputs + 3 * (each.outputs - 1)));
        // The first cycle has every output once; each later one every
        // output but the one that closed the cycle before it.
        const strings first(fired.begin(), fired.begin() + each.outputs);
        EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), each.outputs);
        std::string closing = first.back();
        // With five outputs the later cycles start at 5, 9 and 13, and the picks that close them
        // sit at 8, 12 and 16, which is at + outputs - 2.
        for (u32 at = each.outputs; at < fired.size(); at += each.outputs - 1) {
            std::set<std::string> cycle(fired.begin() + at, fired.begin() + at + each.outputs - 1);
            EXPECT_EQ(cycle.size(), each.outputs - 1);
            EXPECT_EQ(cycle.count(closing), 0u);
            closing = fired[at + each.outputs - 2];
        }
        // Checks neighbours across the whole run, so the seams between cycles are covered as well
        // as their insides.
        for (size_t i = 1; i < fired.size(); ++i)
            EXPECT_NE(fired[i], fired[i - 1]) << i;
    }
}

TEST(random_block, one_output_always_fires_and_none_fires_nothing)
{
    flow_graph one(vfx::random_block("logic/random", 1));
    EXPECT_EQ(activations(one, 3), (strings{"out-0", "out-0", "out-0"}));
    flow_graph none(vfx::random_block("logic/random", 0));
    // Kept to show that an activation without outputs draws no number: the seed must be the same
    // afterwards.
    const u32 seed = none.as<vs::random_param>().seed;
    none.fire("activate");
    EXPECT_TRUE(none.fired().empty());
    EXPECT_EQ(none.as<vs::random_param>().seed, seed);
}

// With two outputs and no repeats, picks alternate strictly. The query uses up one pick, so the
// activation right after it must fire the other pin; a query that only peeked would name the same
// pin that then fires.
TEST(random_block, a_query_is_a_pick)
{
    flow_graph graph(vfx::random_block("logic/random-2", 2));
    vs::pin_output* asked = nullptr;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(graph.block().get_output(asked, 1));
        graph.fire("activate");
        const strings fired = graph.fired();
        ASSERT_EQ(fired.size(), 1u);
        // Turns the fired name back into a pin address, as the query answers with a pointer.
        EXPECT_NE(asked, graph.as<vs::random<2>>().outputs() + (fired[0] == "out-0" ? 0 : 1));
    }
}

TEST(random_block, blocks_seed_from_consecutive_game_steps_and_clones_keep_the_cycle)
{
    // From this state the game generator's first two draws are 41 and 18467, one for each block
    // built. The seed 41 used in the sequence tests is therefore that of a block built first after
    // this setting.
    urandom::game.seed = 1;
    vs::random<3> first;
    vs::random<3> second;
    EXPECT_EQ(first.seed, 41u);
    EXPECT_EQ(second.seed, 18467u);

    flow_test::fired_log fired;
    flow_test::taps taps(fired);
    taps.watch(first.outputs()[0], "source out-0");
    unsigned index = 0;
    // One pick before the copy, so that the comparison of the masks is about a cycle already
    // begun. The clone shares the mask and the links of the source but not its seed.
    ASSERT_TRUE(first.calc_output(index, 0));
    vs::random<3> clone(first);
    EXPECT_NE(clone.seed, first.seed);
    EXPECT_EQ(clone.used_mask, first.used_mask);
    EXPECT_EQ(clone.outputs()[0].size(), 1u);
}

TEST(random_block, more_than_30_outputs_keep_their_pins_and_pick_among_the_first_30)
{
    // The capture has to exist before the graph, because the error is logged while the block
    // loads.
    support::log_capture log;
    flow_graph graph(vfx::random_block("logic/random", 40));
    EXPECT_EQ(graph.outputs().size(), 40u);
    EXPECT_TRUE(log.has_error("!G"));
    // The first 30 picks already reach every output that can be picked; the other 270 give a pin
    // from 30 to 39 the chance to show up if it could.
    const strings fired = activations(graph, 300);
    const std::set<std::string> seen(fired.begin(), fired.end());
    EXPECT_EQ(seen, std::set<std::string>(graph.outputs().begin(), graph.outputs().begin() + 30));
}

// ---- the chooser ----

TEST(random_chooser, weighted_picks_follow_the_known_sequence_and_the_weights)
{
    flow_graph graph(vfx::random_chooser_block("logic/random-chooser-3", 3, {0.5f, 0.25f, 0.25f}));
    seeded<vs::random_chooser<3>>(graph, 41);
    // Unlike the cycle pick, a weighted pick may repeat the output before it, as out-1 and out-0
    // do here.
    EXPECT_EQ(activations(graph, 8), (strings{"out-2", "out-1", "out-1", "out-0", "out-0", "out-0", "out-0", "out-0"}));

    struct weight_case {
        const char* name;
        std::vector<float> probabilities;
        // Outputs that must be absent from all 300 picks; other outputs are not checked.
        strings never;
    };
    // A comparison with NaN is false, so one such weight must neither win a pick itself nor keep
    // the valid weights beside it from being chosen.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const weight_case cases[] = {
        {"0, 1, 0: out-0 never", {0.0f, 1.0f, 0.0f}, {"out-0"}},
        {"a NaN is never chosen", {1.0f, nan, 1.0f}, {"out-1"}},
        {"a NaN first is never chosen", {nan, 1.0f, 1.0f}, {"out-0"}},
    };
    for (const weight_case& each : cases) {
        SCOPED_TRACE(each.name);
        flow_graph weighted(vfx::random_chooser_block("logic/random-chooser", 3, each.probabilities));
        for (const std::string& fired : activations(weighted, 300))
            for (const std::string& never : each.never)
                EXPECT_NE(fired, never);
    }
}

TEST(random_chooser, sums_below_1e_7_pick_in_cycles_after_a_full_pass)
{
    // The second set holds positive weights, yet its sum is -1 + 0.5 + 0.25 = -0.25. The sum
    // decides on the fallback, not the single values.
    const std::vector<float> sums[] = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.5f, 0.0f, 0.25f, 0.0f}};
    for (const std::vector<float>& probabilities : sums) {
        flow_graph chooser(vfx::random_chooser_block("logic/random-chooser-5", 5, probabilities));
        flow_graph plain(vfx::random_block("logic/random-5", 5));
        // Five steps of the pass, then the cycle pick's: the plain block
        // seeded four steps on picks alike.
        seeded<vs::random_chooser<5>>(chooser, 41);
        // The chooser's pass takes one step for each of its five outputs even when it ends in the
        // fallback. Stepping 41 five times gives the plain block the seed the chooser has when its
        // cycle pick begins, so both first picks must agree.
        u32 ahead = 41;
        for (int i = 0; i < 5; ++i)
            ahead = urandom::simple::step(ahead);
        seeded<vs::random<5>>(plain, ahead);
        const strings first = activations(chooser, 1);
        EXPECT_EQ(first, activations(plain, 1));
        // All nine picks of the chooser use the fallback, and its cycle carries over from one
        // activation to the next: no output repeats, starting with the comparison against the
        // first pick.
        const strings rest = activations(chooser, 8);
        for (size_t i = 0; i < rest.size(); ++i)
            EXPECT_NE(rest[i], i == 0 ? first[0] : rest[i - 1]);
    }
}

TEST(random_chooser, stored_probabilities_fill_what_they_cover_and_damage_keeps_them)
{
    struct data_case {
        const char* name;
        vfx::script_block record;
        // The preset is 9 throughout, so a 9 in the result marks a value the load left alone. One
        // stored 0.5 for three outputs gives 0.5, 9, 9.
        std::vector<float> probabilities;
        bool logged;
    };
    const data_case cases[] = {
        {"fewer than the outputs", vfx::random_chooser_block("logic/random-chooser-3", 3, {0.5f}), {0.5f, 9, 9}, false},
        {"more than the outputs", vfx::random_chooser_block("logic/random-chooser-3", 3, {1, 2, 3, 4, 5}), {1, 2, 3},
         false},
        {"cut short",
         {"logic/random-chooser-3",
          [](u_archive& out) {
              out.w_u8(0, "quant", "u8", 3);
              out.w_u8(0, "prob_count", "u8", 3);
              // Three probabilities are announced and one is written. Even the readable 1.0 must
              // not be taken, so all three stay 9.
              out.w_fp32(0, "prob0", "fp32", 1.0f);
          }},
         {9, 9, 9},
         true},
    };
    for (const data_case& each : cases) {
        SCOPED_TRACE(each.name);
        // Built directly instead of through a graph, so that the presets can go in before the
        // record is loaded.
        vs::random_chooser<3> block;
        std::fill(block.probabilities(), block.probabilities() + 3, 9.0f);
        support::log_capture log;
        flow_test::load_record(block, each.record);
        EXPECT_EQ(std::vector<float>(block.probabilities(), block.probabilities() + 3), each.probabilities);
        EXPECT_EQ(log.has_error("!G"), each.logged);
    }
    const vfx::script_block written = vfx::random_chooser_block("logic/random-chooser", 2, {0.25f, 0.75f});
    flow_graph graph(written);
    // Settings written back must match the record byte for byte.
    EXPECT_EQ(flow_test::saved_settings(graph.block()), flow_test::record_bytes(written));
    // The copy must bring the probabilities along, not just the output count.
    vs::random_chooser_param clone(graph.as<vs::random_chooser_param>());
    EXPECT_EQ(clone.probabilities()[1], 0.75f);
}

// ---- the extended block ----

TEST(random_ex, two_even_states_fire_the_known_sequence_on_the_game_generator)
{
    flow_graph graph(vfx::random_ex_block("logic/adv/randomex-2", 2, {{}, {}}));
    // Set after the graph is built, so that no number drawn while building can shift the sequence.
    // This block picks on the shared game generator instead of a seed of its own, and it has no
    // cycle, so out-0 and out-1 may follow themselves.
    urandom::game.seed = 1;
    EXPECT_EQ(activations(graph, 6), (strings{"out-0", "out-0", "out-1", "out-1", "out-0", "out-1"}));
}

TEST(random_ex, states_switched_off_or_weightless_are_never_picked)
{
    flow_graph graph(vfx::random_ex_block("logic/adv/randomex-4", 4, {{false}, {false}, {false}, {false}}));
    EXPECT_EQ(graph.inputs(), (strings{"activate", "on-0", "off-0", "on-1", "off-1", "on-2", "off-2", "on-3", "off-3"}));
    EXPECT_EQ(graph.outputs(), (strings{"out-0", "out-1", "out-2", "out-3", "failed"}));
    // With every state off there is no candidate, and each activation fires "failed" exactly once.
    EXPECT_EQ(activations(graph, 2), (strings{"failed", "failed"}));
    graph.fire("on-2");
    // Switching a state changes only who may be picked; it fires nothing by itself.
    EXPECT_TRUE(graph.fired().empty());
    // With out-2 as the only candidate there is nothing to draw, so three activations must leave
    // the shared generator where it was. A needless draw would shift the sequence of other users
    // of that generator.
    const u32 game = urandom::game.seed;
    EXPECT_EQ(activations(graph, 3), (strings{"out-2", "out-2", "out-2"}));
    EXPECT_EQ(urandom::game.seed, game);
    graph.fire("on-0");
    graph.fire("off-2");
    EXPECT_EQ(activations(graph, 2), (strings{"out-0", "out-0"}));

    // A weight of 0 shuts a state out although it is switched on, leaving out-1 as the sole
    // choice.
    flow_graph weightless(vfx::random_ex_block("logic/adv/randomex-3", 3, {{true, 0}, {true, 1}, {true, 0}}));
    EXPECT_EQ(activations(weightless, 3), (strings{"out-1", "out-1", "out-1"}));
}

TEST(random_ex, weights_come_from_version_2_on_and_states_fill_what_they_cover)
{
    struct data_case {
        const char* name;
        vfx::script_block record;
        u16 version;
        // What each state holds after the load, as the on flag and the weight; the block is preset
        // to off with weight 5 so that untouched states can be told apart.
        std::vector<std::pair<bool, u8>> states;
        bool logged;
    };
    using state = vfx::random_ex_state;
    // In the version 1 case two states are given for three outputs, and the third ends up on with
    // weight 1, not at its preset of off and 5. This differs from the chooser, whose uncovered
    // probabilities keep their old values. Six states for three outputs are cut to three without
    // an error, and only the damaged record leaves the presets standing.
    const data_case cases[] = {
        {"version 2", vfx::random_ex_block("logic/adv/randomex-3", 3, {{true, 3}, {false, 0}, {true, 7}}), 2,
         {{true, 3}, {false, 0}, {true, 7}}, false},
        {"version 1 has no weights", vfx::random_ex_block("logic/adv/randomex-3", 3, {{false, 3}, state{}}, false), 1,
         {{false, 1}, {true, 1}, {true, 1}}, false},
        {"more states than outputs", vfx::random_ex_block("logic/adv/randomex-3", 3, std::vector<state>(6, {false, 2})),
         20, {{false, 2}, {false, 2}, {false, 2}}, false},
        {"cut short",
         {"logic/adv/randomex-3",
          [](u_archive& out) {
              out.w_u8(0, "quant", "u8", 3);
              // Announces three states and supplies none, so the load fails before a single state
              // is changed.
              out.w_u8(0, "states_count", "u8", 3);
          }},
         20, {{false, 5}, {false, 5}, {false, 5}}, true},
    };
    for (const data_case& each : cases) {
        SCOPED_TRACE(each.name);
        vs::random_ex<3> block;
        for (u32 i = 0; i < 3; ++i)
            block.states()[i].on = false, block.states()[i].weight = 5;
        support::log_capture log;
        // The version decides whether a weight is expected after each state; a record written
        // without weights has to be read as version 1.
        flow_test::load_record(block, each.record, each.version);
        std::vector<std::pair<bool, u8>> states;
        for (u32 i = 0; i < 3; ++i)
            states.push_back({block.states()[i].on, block.states()[i].weight});
        EXPECT_EQ(states, each.states);
        EXPECT_EQ(log.has_error("!G"), each.logged);
    }
}

TEST(random_ex, the_counted_kind_reads_its_outputs_and_clones_keep_states_apart)
{
    // Without outputs there are no on and off inputs either, and an activation still ends in
    // "failed".
    flow_graph empty(vfx::random_ex_block("logic/adv/randomex", 0, {}));
    EXPECT_EQ(empty.inputs(), strings{"activate"});
    EXPECT_EQ(activations(empty, 1), strings{"failed"});

    const vfx::script_block written = vfx::random_ex_block("logic/adv/randomex", 3, {{true, 2}, {false, 4}, {true, 6}});
    flow_graph graph(written);
    EXPECT_EQ(flow_test::saved_settings(graph.block()), flow_test::record_bytes(written));
    auto& source = graph.as<vs::random_ex_param>();
    vs::random_ex_param clone(source);
    EXPECT_EQ(clone.states()[1].weight, 4);
    EXPECT_FALSE(clone.states()[1].on);
    // Calling the clone's own pin switches the clone's state on and must leave the source's off:
    // each copied state needs a pin tied to the copy, and that pin must name the clone as its
    // block.
    clone.states()[1].pin();
    EXPECT_TRUE(clone.states()[1].on);
    EXPECT_FALSE(source.states()[1].on);
    EXPECT_EQ(clone.states()[2].pin.object()->dcast_block(), &clone);
    EXPECT_EQ(clone.failed.size(), 0u);
}

// ---- the random selector ----

TEST(random_selector, picks_with_its_probability_on_the_game_generator)
{
    flow_graph graph(vfx::random_selector_block(0.5f));
    EXPECT_EQ(graph.inputs(), (strings{"in", "failed_1", "failed_2"}));
    EXPECT_EQ(graph.outputs(), (strings{"out_1", "out_2"}));
    urandom::game.seed = 1;
    strings fired;
    for (int i = 0; i < 8; ++i) {
        graph.fire("in");
        const strings step = graph.fired();
        // Appends whatever fired, so an "in" that fired both outputs would make the list longer
        // than eight and fail the comparison.
        fired.insert(fired.end(), step.begin(), step.end());
    }
    EXPECT_EQ(fired, (strings{"out_1", "out_2", "out_1", "out_2", "out_2", "out_1", "out_1", "out_2"}));

    struct probability_case {
        float probability;
        const char* always;
    };
    // Probability 0 never gives out_1, and NaN behaves the same way because no draw compares as
    // true against it.
    for (const probability_case& each :
         {probability_case{0.0f, "out_2"}, {std::numeric_limits<float>::quiet_NaN(), "out_2"}}) {
        flow_graph fixed(vfx::random_selector_block(each.probability));
        for (int i = 0; i < 50; ++i) {
            fixed.fire("in");
            EXPECT_EQ(fixed.fired(), strings{each.always});
        }
    }
}

TEST(random_selector, a_failure_gets_one_second_try_until_the_next_in)
{
    // Probability 0 makes each "in" fire out_2. The failure before the first "in" does nothing;
    // after an "in", failed_1 tries out_2 or failed_2 tries out_1, once. Both failure inputs share
    // that single try, so the later ones stay silent until the next "in".
    const strings steps = {"failed_1", "in", "failed_1", "failed_1", "failed_2", "in", "failed_2", "failed_1"};
    flow_graph graph(vfx::random_selector_block(0.0f));
    EXPECT_EQ(flow_test::run_steps(graph, steps), (strings{"", "out_2", "out_2", "", "", "out_2", "out_1", ""}));

    // Flags stored as armed: a failure before any "in" tries once.
    flow_graph armed(vfx::random_selector_block(0.5f, true, false));
    EXPECT_EQ(flow_test::run_steps(armed, {"failed_2", "failed_2"}), (strings{"out_1", ""}));
}

TEST(random_selector, a_branch_failing_inside_the_signal_gets_its_second_try_at_once)
{
    vs::random_selector_2 selector;
    // Makes out_1 the pick, whose branch is the one wired to fail.
    selector.probability = 1.0f;
    flow_test::fired_log fired;
    flow_test::taps taps(fired);
    // out_1's branch reports failure at once, then is noted.
    EXPECT_TRUE(selector.out_1.link(&selector.failed_1));
    taps.watch(selector.out_1, "out_1");
    taps.watch(selector.out_2, "out_2");
    urandom::game.seed = 1;
    selector.in();
    EXPECT_EQ(fired, (flow_test::fired_log{"out_2", "out_1"}));
    // The try used up inside the signal must still count as used once in() has returned; resetting
    // the flag after signalling would allow another.
    EXPECT_TRUE(selector.other_called);
}

TEST(random_selector, level_data_write_back_and_damage_keeps_the_defaults)
{
    const vfx::script_block written = vfx::random_selector_block(0.25f, true, true);
    vs::random_selector_2 read;
    flow_test::load_record(read, written);
    EXPECT_EQ(read.probability, 0.25f);
    // Both flags are stored as set here, so the comparison covers them along with the probability.
    EXPECT_EQ(flow_test::saved_settings(read), flow_test::record_bytes(written));

    vs::random_selector_2 damaged;
    support::log_capture log;
    // The record ends after the probability, with the flags absent. The 0.9 that could be read is
    // not taken over: the block stays at its default of 0.5.
    flow_test::load_record(damaged,
                           {"logic/adv/random_selector_2", [](u_archive& out) { out.w_fp32(0, "probability", "fp32", 0.9f); }});
    EXPECT_EQ(damaged.probability, 0.5f);
    EXPECT_FALSE(damaged.me_called);
    EXPECT_TRUE(log.has_error("!G"));
}

} // namespace random_test
