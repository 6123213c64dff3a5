// The parameter blender: a value becomes two sources and two weights
// (clamped, periodic), which sources drive the timing, every source stepped
// (held still when outside the blend), requests to the heavier source, the
// blended pose with its IK rules, the queries' combinations, a save that
// keeps its pair, and blenders too small to blend.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/blenders/as_blender.h"
#include "animation/ik/ik_context.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/log_capture.h"

namespace {

using graph_doubles::link_pin;
using graph_doubles::probe_record;

// Runs the blender block on probe sources that count their calls and answer with preset values.
// make sets the keys and links one probe to each pin, set_param writes the value that the block
// reads through the shared context, and start builds the runtime record in rd. pre_update then
// brings the record's pair and weights up to date, and update, calculate and the queries pass work
// on to the sources and combine their answers by weight. A started record must be stopped while
// its block, context and sources are still alive.
constexpr float pi = 3.14159265f;

// The context points at the skeleton and the parameter values held here. Members die in reverse
// order, the sources before the block that links to them, so the block is stopped in the
// destructor body, while everything still exists.
class as_param_blender : public ::testing::Test {
protected:
    as_param_blender()
    {
        env.context.skeleton_data = posed.skeleton.get();
        env.context.params = &values;
        (void)values.resize(2);
        set_param(0.0f);
    }
    ~as_param_blender() override
    {
        if (rd)
            blend.stop(rd, 0, env.context, 0);
    }
    // `n` sources at `keys` on parameter `param` (0 "speed", 1 "direction",
    // a period of 360).
    void make(const std::vector<float>& keys, u16 param = 0)
    {
        // Pins and keys are sized alike, and before the loop, since link_pin needs the pin to be
        // there. Each probe has its own allocation, so it keeps its address when the vector grows.
        sources.clear();
        (void)blend.sources.resize(u32(keys.size()));
        (void)blend.keys.assign(keys.data(), keys.data() + keys.size());
        blend.param_id = param;
        for (u32 i = 0; i < keys.size(); ++i) {
            sources.push_back(std::make_unique<graph_doubles::timed_probe>());
            link_pin(blend, i, *sources.back());
        }
    }
    // There are two values, so the index must be 0 or 1.
    void set_param(float value, u16 index = 0) { values[index] = uskeleton::variant::number(value); }
    void start() { blend.start(rd, 0, env.context, str_shared()); }
    bool pre_update(int* ended = nullptr)
    {
        // Steps over the window from 0 to 100 with nothing saved or queued. A false result means
        // the block had no pair to blend.
        u8* cursor = nullptr;
        as::pre_update_context context(env.context, nullptr, cursor, nullptr);
        u32 to = 100;
        return blend.pre_update(rd, 0, to, 0, ended, context);
    }
    // Turns a value into a pair directly, without the parameter or a started record. It uses
    // EXPECT_TRUE because a fatal assertion cannot be used in a function that returns a value.
    as::param_pair pair_of(float value) const
    {
        as::param_pair out;
        EXPECT_TRUE(blend.do_process_param(as::calc_of(env.context), value, out));
        return out;
    }
    as::blender_block_runtime_data& record() { return as::blender_block::record(rd); }
    // Valid only between start and stop. The cast is unchecked and holds because every source
    // linked by make is a probe.
    probe_record& source_record(u32 i) { return *static_cast<probe_record*>(record().sources.entries[i]); }

    pose_test::posed_skeleton posed;
    graph_doubles::graph_context env;
    scripted_control::params values;
    as::blender_block blend;
    std::vector<std::unique_ptr<graph_doubles::timed_probe>> sources;
    as::runtime_data* rd = nullptr;
};

TEST_F(as_param_blender, a_value_becomes_the_two_enclosing_sources_clamped_to_the_keys)
{
    make({0.0f, 1.0f, 2.0f});
    struct row {
        float value;
        u32 a;
        float weight_a;
    };
    // At 1.5 the weight of A is (2 - 1.5) / (2 - 1) = 0.5. A value exactly on key 1 belongs to the
    // pair below it, with all the weight on B. Values of -3 and 7 clamp to the end keys, and a
    // value that is not a number is taken as the first key.
    const row rows[] = {{1.5f, 1, 0.5f}, {1.0f, 0, 0.0f}, {-3.0f, 0, 1.0f}, {7.0f, 1, 0.0f}, {NAN, 0, 1.0f}};
    for (const row& r : rows) {
        const as::param_pair p = pair_of(r.value);
        EXPECT_EQ(p.index_a, r.a) << r.value;
        EXPECT_EQ(p.index_b, r.a + 1) << r.value;
        EXPECT_FLOAT_EQ(p.weight_a, r.weight_a) << r.value;
        EXPECT_FLOAT_EQ(p.weight_a + p.weight_b, 1.0f) << r.value;
    }
}

TEST_F(as_param_blender, a_periodic_parameter_wraps_so_the_last_keys_reach_across_the_seam)
{
    // A parameter from -pi to pi with period 2 pi.
    posed.skeleton->params[1] = {str_shared("direction"), -pi, pi, 2 * pi};
    make({-pi / 2, 0.0f, pi / 2, pi, 3 * pi / 2}, 1);
    // -3 pi / 4 lies below the first key, so a period is added: 5 pi / 4 falls halfway between pi,
    // key 3, and 3 pi / 2, key 4.
    const as::param_pair p = pair_of(-3 * pi / 4);
    EXPECT_EQ(p.index_a, 3u);
    EXPECT_NEAR(p.weight_a, 0.5f, 1e-5);
    // A value a whole period away lands in the same place.
    const as::param_pair q = pair_of(-3 * pi / 4 + 4 * pi);
    EXPECT_EQ(q.index_a, 3u);
    EXPECT_NEAR(q.weight_b, 0.5f, 1e-4);
}

TEST_F(as_param_blender, weights_decide_which_sources_drive_the_timing)
{
    make({0.0f, 1.0f});
    // Leaves A a weight of 1 - 0.9995 = 0.0005, too little to drive the timing, though the pair
    // itself remains valid.
    set_param(0.9995f);
    start();
    EXPECT_TRUE(record().valid);
    EXPECT_FALSE(record().active_a) << "a weight below 0.001";
    EXPECT_TRUE(record().active_b);
    set_param(0.5f);
    sources[0]->is_additive = 1;
    // The record learns of the changed source and parameter only through this call.
    ASSERT_TRUE(pre_update());
    EXPECT_FALSE(record().active_a) << "only the plain source beside an additive one";
    EXPECT_TRUE(record().active_b);
    EXPECT_FLOAT_EQ(record().weight_a, 0.5f) << "weights stay as computed";
}

TEST_F(as_param_blender, a_fixed_parameter_is_read_once_per_start)
{
    make({0.0f, 1.0f});
    blend.fix_param = 1;
    set_param(0.25f);
    start();
    set_param(0.75f);
    ASSERT_TRUE(pre_update());
    EXPECT_FLOAT_EQ(record().weight_b, 0.25f);
    // Stopping and starting again is what lets the fixed parameter take its new value: 0.25 holds
    // through the pre_update, and 0.75 appears after the restart.
    blend.stop(rd, 0, env.context, 0);
    start();
    EXPECT_FLOAT_EQ(record().weight_b, 0.75f);
}

TEST_F(as_param_blender, every_source_is_stepped_and_those_outside_the_blend_hold_still)
{
    make({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Halfway between keys 9 and 10, so the pair is the last two sources and the other nine are
    // outside the blend.
    set_param(9.5f);
    start();
    ASSERT_TRUE(pre_update());
    as::anim_event_set events;
    env.context.events = &events;
    env.context.delta_time = 33;
    sources[10]->ends_after = 1;
    int ended = 0;
    ASSERT_TRUE(blend.update(rd, 0, 33, env.context, &ended));
    for (u32 i = 0; i < 11; ++i) {
        EXPECT_EQ(sources[i]->pre_updates, 1u) << i;
        EXPECT_EQ(source_record(i).updates, 1u) << i;
        const bool in_blend = i == 9 || i == 10;
        // Sources outside the pair are still updated, but with a step of 0 and without the event
        // set. Their time stands still and they cannot report events for a pose that does not show
        // them.
        EXPECT_EQ(sources[i]->last_delta, in_blend ? 33u : 0u) << i;
        EXPECT_EQ(sources[i]->heard_events, in_blend) << i;
    }
    EXPECT_EQ(ended, 1) << "the eleventh source chosen by the weights reports its end";
    // An end outside the blend is not the block's.
    sources[10]->ends_after = 0;
    sources[3]->ends_after = 1;
    // Source 3 now reports an end but lies outside the pair, so the block must leave this at 0.
    ended = 0;
    ASSERT_TRUE(blend.update(rd, 33, 66, env.context, &ended));
    EXPECT_EQ(ended, 0);
}

TEST_F(as_param_blender, requests_go_to_the_heavier_source_first)
{
    make({0.0f, 1.0f});
    set_param(0.5f);
    start();
    // A is asked first and refuses, so the request falls through to B, whose acceptance makes the
    // call succeed.
    sources[0]->accepts_requests = false;
    EXPECT_TRUE(blend.request(rd, env.context, str_shared("go"), 0.2f, {}, {}, {}, false, false));
    EXPECT_EQ(sources[0]->requests, 1u) << "equal weights: A first";
    EXPECT_EQ(sources[1]->requests, 1u);
    // No pre_update follows, yet B is asked first: a request weighs the sources by the parameter's
    // present value. B accepts, so A's count stays at 1.
    set_param(0.75f);
    sources[1]->accepts_requests = true;
    EXPECT_TRUE(blend.request(rd, env.context, str_shared("go"), 0.2f, {}, {}, {}, false, false));
    EXPECT_EQ(sources[0]->requests, 1u) << "B is heavier and accepts";
    EXPECT_EQ(sources[1]->requests, 2u);
}

TEST_F(as_param_blender, the_pose_blends_the_pair_and_scales_their_ik_rules)
{
    make({0.0f, 1.0f});
    sources[0]->adds_ik_rule = sources[1]->adds_ik_rule = true;
    set_param(0.25f);
    start();
    as::cmds_t list;
    as::ik_rule_list rules;
    as::calc_result result{&list, &rules, nullptr};
    ASSERT_TRUE(blend.calculate(rd, as::bone_mask(), as::calc_of(env.context), result));
    // Each source adds its own command first and the blend comes last, at index 2, where it can
    // use both poses.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.opcodes[2], u8(as::ecommand::lerp));
    EXPECT_FLOAT_EQ(list.operands[2].weight(0), 0.75f);
    EXPECT_FLOAT_EQ(list.operands[2].weight(1), 0.25f);
    // The rules keep the order of the sources and are scaled by the blend weights, 1 - 0.25 = 0.75
    // for A and 0.25 for B.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_FLOAT_EQ(rules[0].weight, 0.75f);
    EXPECT_FLOAT_EQ(rules[1].weight, 0.25f);

    // An additive A over a plain B: the base keeps its rules, the layer's
    // are dropped.
    sources[0]->is_additive = 1;
    ASSERT_TRUE(pre_update());
    // calculate adds to what the lists already hold, so they are emptied to keep index 2 the blend
    // command and the first two rules those of this pass.
    list.clear();
    rules.clear();
    ASSERT_TRUE(blend.calculate(rd, as::bone_mask(), as::calc_of(env.context), result));
    EXPECT_EQ(list.opcodes[2], u8(as::ecommand::add_first));
    // The layer's rule stays in the list with weight 0 instead of being removed, and the base's
    // rule counts in full, whatever the blend weight.
    EXPECT_FLOAT_EQ(rules[0].weight, 0.0f);
    EXPECT_FLOAT_EQ(rules[1].weight, 1.0f);
}

TEST_F(as_param_blender, queries_combine_the_pair_by_weight)
{
    make({0.0f, 1.0f});
    set_param(0.7f);
    start();
    const as::calc_context calc = as::calc_of(env.context);
    sources[0]->total = 2.0f;
    sources[1]->total = 4.0f;
    float out = 0;
    ASSERT_TRUE(blend.total_time_f(rd, calc, out));
    // 0.3 x 2 + 0.7 x 4 = 3.4. Once B answers -1 below, the result is A's plain 2, not 2 scaled by
    // 0.3.
    EXPECT_FLOAT_EQ(out, 3.4f);
    ASSERT_TRUE(blend.length(rd, calc, out));
    EXPECT_FLOAT_EQ(out, 3.4f);
    sources[1]->total = -1;
    ASSERT_TRUE(blend.length(rd, calc, out));
    EXPECT_FLOAT_EQ(out, 2.0f) << "one silent source: the other's value alone";

    source_record(0).progress = 1.2f;
    source_record(1).progress = 1.0f;
    // The blend would be 0.3 x 1.2 + 0.7 x 1 = 1.06, which is cut to 1.
    ASSERT_TRUE(blend.progress(rd, calc, out));
    EXPECT_FLOAT_EQ(out, 1.0f) << "clamped";

    // The synchronisation setter reaches every source, in or out of the pair.
    EXPECT_TRUE(blend.set_total_time_f(rd, calc, 5.0f));
    EXPECT_FLOAT_EQ(sources[0]->total_set, 5.0f);
    EXPECT_FLOAT_EQ(sources[1]->total_set, 5.0f);

    // Equal weights: B's event name.
    set_param(0.5f);
    ASSERT_TRUE(pre_update());
    sources[0]->event = str_shared("left");
    sources[1]->event = str_shared("right");
    sources[0]->event_time = 1.0f;
    sources[1]->event_time = 3.0f;
    as::event_names names;
    ASSERT_TRUE(names.push_back(str_shared("left")));
    ASSERT_TRUE(names.push_back(str_shared("right")));
    float time = 0;
    str_shared name;
    // The times are averaged, (1 + 3) / 2 = 2, but a name cannot be, so one source has to supply
    // it.
    ASSERT_TRUE(blend.next_event(rd, names, env.context, time, name));
    EXPECT_FLOAT_EQ(time, 2.0f);
    EXPECT_EQ(name, str_shared("right"));

    // A moment one millisecond past the caller's is written two past it.
    sources[0]->moment_after = 1001;
    sources[1]->moment_after = 1001;
    u32 moment = 2000;
    // The probes' values are offsets from the 1000 passed in: 1000 + 1001 = 2001 is later than the
    // caller's 2000, so the answer is false and 2002 is written. An offset of 1000 meets 2000
    // exactly, which gives true and leaves the moment alone.
    EXPECT_FALSE(blend.check_progress(rd, 0.5f, 1000, calc, moment));
    EXPECT_EQ(moment, 2002u);
    sources[0]->moment_after = sources[1]->moment_after = 1000;
    moment = 2000;
    EXPECT_TRUE(blend.check_progress(rd, 0.5f, 1000, calc, moment));
    EXPECT_EQ(moment, 2000u);
    // Moments further off than a signed 32-bit step (a source that says
    // nothing leaves the caller's "never", all ones): the mean of the two
    // offsets, taken modulo 2^32 like every engine time.
    sources[0]->moment_after = 0xF0000000u;
    sources[1]->moment_after = 0xE0000000u;
    moment = 0xFFFFFFFFu;
    EXPECT_TRUE(blend.check_progress(rd, 0.5f, 1000, calc, moment));
    // The mean offset is 0xE8000000. The wide tolerance allows for float rounding, as neighbouring
    // floats of that size are 256 apart.
    EXPECT_NEAR(double(moment), 1000.0 + 0xE8000000u, 1024.0);
}

TEST_F(as_param_blender, only_the_active_source_answers_when_the_other_weighs_nothing)
{
    make({0.0f, 1.0f});
    // B's weight of 0.0005 is below the limit, so A's progress is returned as it is. The cut to 1
    // belongs to blended answers.
    set_param(0.0005f);
    start();
    const as::calc_context calc = as::calc_of(env.context);
    source_record(0).progress = 1.4f;
    source_record(1).progress = 0.2f;
    float out = 0;
    ASSERT_TRUE(blend.progress(rd, calc, out));
    EXPECT_FLOAT_EQ(out, 1.4f) << "A alone: unblended and unclamped";
}

TEST_F(as_param_blender, a_save_keeps_its_pair_though_the_parameter_moved)
{
    make({0.0f, 1.0f, 2.0f});
    set_param(1.5f);
    start();
    const vfx::bytes saved = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
        blend.save_active(rd, nullptr, out, {});
    });
    // Read afresh, 0.2 would give the pair of sources 0 and 1. Finding index 1 and weight 0.5
    // after the load therefore proves that they came from the save.
    set_param(0.2f);
    as::runtime_data* loaded = nullptr;
    auto in = create_u_archive_stream(graph_test::reader_of(saved));
    ASSERT_NE(in, nullptr);
    blend.load_active(loaded, nullptr, *in, 0, env.context);
    ASSERT_FALSE(in->failed());
    ASSERT_NE(loaded, nullptr);
    const auto& again = as::blender_block::record(loaded);
    EXPECT_TRUE(again.valid);
    EXPECT_EQ(again.index_a, 1u);
    EXPECT_FLOAT_EQ(again.weight_b, 0.5f);
    // Source 0 is outside the saved pair, yet it must have a runtime record too, since every
    // source is stepped.
    for (u32 i = 0; i < 3; ++i)
        EXPECT_NE(again.sources.entries[i], nullptr) << i;
    // The fixture's destructor stops only rd, so this second record must be stopped here.
    blend.stop(loaded, 0, env.context, 0);
}

TEST_F(as_param_blender, a_blender_of_one_source_blends_nothing_and_an_unlinked_source_is_never_called)
{
    make({0.0f});
    start();
    // Starting with one source still makes a record, but marks it as not valid; the calls that
    // follow see this and answer false.
    EXPECT_FALSE(record().valid);
    EXPECT_FALSE(pre_update());
    EXPECT_FALSE(blend.request(rd, env.context, str_shared("go"), 0, {}, {}, {}, false, false));
    as::cmds_t list;
    as::calc_result result{&list, nullptr, nullptr};
    EXPECT_FALSE(blend.calculate(rd, as::bone_mask(), as::calc_of(env.context), result));
    blend.stop(rd, 0, env.context, 0);

    // Two pins, the second unlinked: the pair answers with A alone.
    as::blender_block loose;
    (void)loose.sources.resize(2);
    loose.keys[1] = 1.0f;
    loose.param_id = 0;
    graph_doubles::timed_probe only;
    only.total = 2.0f;
    link_pin(loose, 0, only);
    set_param(0.5f);
    as::runtime_data* loose_rd = nullptr;
    loose.start(loose_rd, 0, env.context, str_shared());
    float out = 0;
    ASSERT_TRUE(loose.total_time_f(loose_rd, as::calc_of(env.context), out));
    // Both weights are 0.5, but the unlinked pin gives no answer, so the result is A's full 2 and
    // not half of it.
    EXPECT_FLOAT_EQ(out, 2.0f);
    EXPECT_TRUE(loose.calculate(loose_rd, as::bone_mask(), as::calc_of(env.context), result));
    // The block and its probe are locals, so the record has to be stopped before they go out of
    // scope.
    loose.stop(loose_rd, 0, env.context, 0);
}

TEST_F(as_param_blender, a_script_with_fewer_than_two_sources_loads_with_one_line)
{
    graph_test::ensure_registry();
    support::log_capture log;
    vfx::anim_state script;
    script.parent_link = u32(script.graph.add(vfx::blender_block({0, {}, "speed", {0.5f}})));
    auto root = graph_test::load_root(vfx::anim_script(script), {posed.skeleton, {}});
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.has("! animation blender: 1 sources"));
    // A key count beyond the data fails the script.
    vfx::anim_state damaged;
    // Announces 70000 keys but carries two. Unlike a blender that is merely too small, which loads
    // and logs a line, a count the data cannot hold refuses the whole script.
    damaged.parent_link = u32(damaged.graph.add(vfx::blender_block({0, {}, "speed", {0.5f, 1.0f}, false, 70000})));
    EXPECT_EQ(graph_test::load_root(vfx::anim_script(damaged), {posed.skeleton, {}}), nullptr);
}

} // namespace
