// The transition kinds: the speed kept in steps, the weight byte and the
// script records, the amount timing that cuts a step at the completion,
// start from a block other than "from", the three signals, the parameter
// transition's speed, the random transition's target, and the saved record.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_events.h"
#include "animation/graph/transitions/as_transition.h"
#include "core/archive/u_archive.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"

namespace {

using graph_doubles::link_pin;
using graph_doubles::probe;
using graph_test::in_place;

// Builds the bytes a block loads from: two zero u16 fields come first, then whatever the block's
// own settings writer puts out. The order is part of the record, because a block reads it in
// sequence. The zeros matter too: the random transition's test compares a fresh save with this
// output byte for byte, so a block loaded from here has to write both back as 0.
vfx::bytes record_of(const vfx::transition_settings& settings, const std::string& kind = "state/transition")
{
    const vfx::script_block block = vfx::transition_block(settings, kind);
    return vfx::archive_bytes(in_place, [&](u_archive& out) {
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        block.settings(out);
    });
}

// Loads the whole record into `block`.
void load_record(as::block_data& block, const vfx::bytes& data)
{
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(data));
    block.load_dynamic(nullptr, *in, {});
    // An ASSERT inside a helper returns from the helper alone, so the calling test goes on after a
    // failed read and may report further mismatches that merely follow from it. The unread check
    // below catches a loader that stops short of the record's end.
    ASSERT_FALSE(in->failed());
    EXPECT_EQ(in->unread(), 0);
}

// Saves with the same in_place setting that record_of uses and without an owner, which makes the
// two outputs comparable byte for byte.
vfx::bytes saved_record(const as::block_data& block)
{
    return vfx::archive_bytes(in_place, [&](u_archive& out) { block.save_dynamic(nullptr, out, {}); });
}

TEST(as_transition_kinds, speeds_are_kept_in_steps_of_two_hundredths_from_0_001_to_1001)
{
    // One step is 0.02, so the stored value is the speed times 50. 0.009 is 0.45 of a step and
    // gives 0, while 0.011 is 0.55 of a step and gives 1: the nearest step is taken, not the one
    // below. 2000 is held to the top value, 1001 x 50 = 50050. Negative speeds and NaN give 0; NaN
    // needs its own row because converting it straight to an integer is undefined in C++.
    const struct {
        float per_second;
        u16 stored;
    } cases[] = {{0.009f, 0},  {0.011f, 1},     {2.0f, 100},  {1001.0f, 50050},
                 {2000.0f, 50050}, {-5.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(as::transition::quantise_speed(c.per_second), c.stored) << c.per_second;
    EXPECT_FLOAT_EQ(as::transition::speed_of(1), 0.02f);
    EXPECT_FLOAT_EQ(as::transition::speed_of(50050), 1001.0f);
}

TEST(as_transition_kinds, the_script_record_keeps_the_weight_byte_and_the_stored_speed)
{
    graph_test::ensure_registry();
    // The weight keeps its low byte, read as signed: 300 is 256 + 44 and leaves 44, and -1 stays
    // -1. The speeds pass through the same steps as in the test above, so 2000 arrives as 50050
    // and 0.009 as 0.
    const struct {
        s32 weight;
        s8 kept;
        float speed;
        u16 stored;
    } cases[] = {{300, 44, 2000.0f, 50050}, {-1, -1, 0.009f, 0}, {1, 1, 2.0f, 100}};
    for (const auto& c : cases) {
        vfx::transition_settings settings;
        settings.weight = c.weight;
        settings.speed = c.speed;
        settings.on_eval = "eval";
        settings.on_start = "go";
        settings.on_stop = "done";
        settings.force = true;
        settings.condition.request = "jump";
        settings.synch_type = 2;
        settings.events = {"step"};
        as::transition loaded;
        load_record(loaded, record_of(settings));
        EXPECT_EQ(loaded.weight, c.kept) << c.weight;
        EXPECT_EQ(loaded.speed, c.stored) << c.speed;
        EXPECT_EQ(loaded.force_transition, 1);
        EXPECT_EQ(loaded.on_start_name, str_shared("go"));
        EXPECT_EQ(loaded.condition.request_cond, str_shared("jump"));
        EXPECT_EQ(loaded.synch_type, as::esynch_type::events);

        // Two saves of loaded blocks are compared, not a save with the script's bytes. By now 300
        // and 2000 have become 44 and 50050, and a further load and save must leave these reduced
        // values alone.
        const vfx::bytes first = saved_record(loaded);
        as::transition again;
        load_record(again, first);
        EXPECT_EQ(again.weight, c.kept);
        EXPECT_EQ(again.speed, c.stored);
        EXPECT_EQ(saved_record(again), first) << "the stored values read back the same";
    }
}

TEST(as_transition_kinds, the_parameter_and_random_records_follow_the_transitions)
{
    graph_test::ensure_registry();
    vfx::transition_settings settings;
    settings.param = "no such parameter";
    as::param_transition with_param;
    load_record(with_param, record_of(settings, "state/param_transition"));
    EXPECT_EQ(with_param.param, as::block_data::no_param) << "no skeleton names it";

    // The settings object still carries the parameter name from above; the block kind passed to
    // record_of decides which record is written.
    settings.chooser.sources = 3;
    settings.chooser.probs = {0.5f, 0.25f, 0.25f};
    as::random_transition random;
    load_record(random, record_of(settings, "state/random_transition"));
    EXPECT_EQ(random.choice().sources.size(), 3u);
    EXPECT_EQ(saved_record(random), record_of(settings, "state/random_transition"));
}

// A transition from `from_block` to `to_block` at 2 per second, with the
// signal collectors in place.
class as_transition_run : public ::testing::Test {
protected:
    // Pin 0 is the source and pin 1 the target. No speed is set here, so the times expected below,
    // such as 1501, rest on the default speed of a new transition. The context gets plain pointers
    // to the fixture's two collectors.
    as_transition_run()
    {
        link_pin(blend, 0, from_block);
        link_pin(blend, 1, to_block);
        blend.on_start_name = str_shared("go");
        blend.on_stop_name = str_shared("done");
        blend.on_eval_name = str_shared("eval");
        env.context.signals = &signals;
        env.context.timed_signals = &timed;
    }
    ~as_transition_run() override
    {
        // A test that never starts the transition leaves rd null and has nothing to release.
        // Otherwise the target goes first: stopping the transition leaves its target playing, so
        // the target's record would stay unstopped. target_data is a reference to the record's own
        // pointer, so whatever stop writes there lands in the record. The target block is then
        // cleared, and the transition's own stop finds none.
        if (rd) {
            as::runtime_data*& target_data = as::base_transition::record(rd).to_data;
            if (target_data)
                as::base_transition::record(rd).to_block->stop(target_data, 0, env.context, 0);
            as::base_transition::record(rd).to_block = nullptr;
            blend_of().stop(rd, 0, env.context, 0);
        }
    }
    virtual as::transition& blend_of() { return blend; }
    // The state hands the transition `source`, which it plays.
    bool start(as::block_data& source, u32 time)
    {
        // This local pointer is not stopped here. The transition keeps the source's record as its
        // from_data and stops the source when it is itself stopped.
        as::runtime_data* source_rd = nullptr;
        source.start(source_rd, time, env.context, str_shared());
        return blend_of().start(rd, &source, source_rd, time, env.context);
    }
    // `to` goes in as the wanted end of the step and may come back earlier, when the blend
    // completes inside the step.
    bool pre_update(u32 from, u32& to)
    {
        u8* cursor = nullptr;
        as::pre_update_context pre(env.context, nullptr, cursor, nullptr);
        return blend_of().pre_update(rd, from, to, 0, nullptr, pre);
    }
    // Needs a start before it, since rd is null until then and is dereferenced here.
    as::transition_runtime_data& record() { return *static_cast<as::transition_runtime_data*>(rd); }

    graph_doubles::graph_context env;
    as::transition blend;
    probe from_block, to_block, other;
    as::signal_names signals;
    as::timed_signal_list timed;
    // Kept in the fixture and not in the tests, so the destructor can still release the record
    // when an ASSERT leaves a test early.
    as::runtime_data* rd = nullptr;
};

TEST_F(as_transition_run, a_step_is_cut_at_the_completion_and_the_update_there_ends_the_blend)
{
    ASSERT_TRUE(start(from_block, 1000));
    ASSERT_EQ(signals.items.size(), 1u);
    EXPECT_EQ(signals.items[0], str_shared("go"));
    // At 2 per second the amount needs 500 ms to go from 0 to 1, and the step is cut one
    // millisecond past that: 1000 + 500 + 1 = 1501. The update to 1250 adds 2 x 0.25 = 0.5. The
    // one to 1501 adds 0.502, which would make 1.002, and the amount is held at exactly 1.
    u32 end = 2000;
    ASSERT_TRUE(pre_update(1000, end));
    EXPECT_EQ(end, 1501u) << "2 per second from 0 at 1000 ms";
    int ended = 0;
    ASSERT_TRUE(blend.update(rd, 1000, 1250, env.context, &ended));
    EXPECT_EQ(ended, 0);
    EXPECT_FLOAT_EQ(record().amount, 0.5f);
    ASSERT_TRUE(blend.update(rd, 1250, 1501, env.context, &ended));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(record().amount, 1.0f);

    // stop_ex ends the blend but leaves the record in place, so the checks below can still read
    // last_update from it. The last argument 0 lets on_stop be raised; the next test but one
    // passes 1 for a silent stop.
    blend.stop_ex(rd, 1501, env.context, 0);
    EXPECT_EQ(from_block.stops, 1u) << "the source stops, the target plays on";
    EXPECT_EQ(to_block.stops, 0u);
    ASSERT_EQ(signals.items.size(), 2u);
    EXPECT_EQ(signals.items[1], str_shared("done"));
    EXPECT_EQ(record().last_update, as::base_transition_runtime_data::not_running);
    u32 later = 3000;
    EXPECT_FALSE(pre_update(2000, later)) << "nothing until the next start";
    EXPECT_EQ(later, 3000u);
    EXPECT_FALSE(blend.update(rd, 2000, 3000, env.context, &ended));
}

TEST_F(as_transition_run, the_speed_decides_when_the_blend_completes)
{
    const struct {
        u16 stored;
        float time_scale;
        u32 cut;
        float amount_after_a_second;
    } cases[] = {
        {0, 1.0f, 5000, 0.0f},           // never completes, nothing divides by 0
        {50050, 1.0f, 1000, 1.0f},       // at once: the step ends where it starts
        {100, 0.5f, 2001, 1.0f},         // 1 per second: done a second on
        {100, 0.0f, 5000, 0.0f},         // a stopped owner holds the blend
    };
    // The rows share one record, so each start has to reset the amount: the second row ends at 1,
    // and the third could not be cut at 2001 if it began there. 2 per second at a scale of 0.5 is
    // 1 per second, hence 1000 + 1000 + 1. The top speed gets no extra millisecond and the step
    // shrinks to nothing.
    for (const auto& c : cases) {
        blend.speed = c.stored;
        env.context.time_scale = c.time_scale;
        ASSERT_TRUE(start(from_block, 1000));
        u32 end = 5000;
        ASSERT_TRUE(pre_update(1000, end));
        EXPECT_EQ(end, c.cut) << c.stored << " x " << c.time_scale;
        int ended = 0;
        // Updates to 2000 whatever the cut was, so that rows are compared after the same second.
        // The second row thereby runs past its completion and shows that the amount stops at 1.
        ASSERT_TRUE(blend.update(rd, 1000, 2000, env.context, &ended));
        EXPECT_FLOAT_EQ(record().amount, c.amount_after_a_second);
        EXPECT_EQ(ended, c.amount_after_a_second >= 1.0f ? 1 : 0);
        // The target is stopped by hand because stop_ex leaves it playing; without this, the next
        // row would start over a target that still runs.
        as::base_transition::record(rd).to_block->stop(record().to_data, 0, env.context, 0);
        blend.stop_ex(rd, 2000, env.context, 0);
    }
}

TEST_F(as_transition_run, a_source_other_than_from_is_played_as_outer_from_until_the_stop)
{
    // `other` is linked to no pin of the transition, so its block has to be remembered in the
    // record. outer_from, from and additional_source then answer from there.
    ASSERT_TRUE(start(other, 0));
    EXPECT_EQ(blend.outer_from(rd), &other);
    EXPECT_EQ(blend.from(rd), &other);
    as::runtime_data* extra = nullptr;
    EXPECT_TRUE(blend.additional_source(rd, extra));
    EXPECT_EQ(extra, record().from_data);
    EXPECT_TRUE(blend.is_from_data(rd, &other, record().from_data));

    to_block.stop(record().to_data, 0, env.context, 0);
    blend.stop_ex(rd, 10, env.context, 1);
    EXPECT_EQ(other.stops, 1u) << "a silent stop still stops the source";
    // The one signal counted is the "go" of the start.
    EXPECT_EQ(signals.items.size(), 1u) << "but raises no on_stop";
    EXPECT_EQ(blend.outer_from(rd), nullptr);

    // Starts again on the same record, which shows that an outer block from an earlier run does
    // not linger when the source is the linked one.
    ASSERT_TRUE(start(from_block, 20));
    EXPECT_EQ(blend.outer_from(rd), nullptr) << "the from pin's own block";
    EXPECT_FALSE(blend.additional_source(rd, extra));
}

TEST_F(as_transition_run, on_eval_queues_its_signal_at_the_moment_given)
{
    // No start is needed: the signal goes straight into the timed list, and rd stays null, so the
    // fixture's destructor has nothing to stop. Once the name is unset, a further call leaves the
    // list at one entry.
    blend.on_eval(1234, env.context);
    ASSERT_EQ(timed.items.size(), 1u);
    EXPECT_EQ(timed.items[0].name, str_shared("eval"));
    EXPECT_EQ(timed.items[0].time, 1234u);
    blend.on_eval_name = str_shared();
    blend.on_eval(1300, env.context);
    EXPECT_EQ(timed.items.size(), 1u);
}

TEST_F(as_transition_run, the_parameter_transition_blends_at_its_own_speed_without_a_motion_id)
{
    as::param_transition by_param;
    by_param.param = 0;
    by_param.speed = 100;
    as::param_values values;
    // The parameter holds 0xFFFF, which names no motion, so the stored speed is used: 100 steps
    // are 2 per second, times the scale of 0.5 gives 1.
    ASSERT_TRUE(values.push_back(uskeleton::variant_t<6>::uint16(0xFFFF)));
    env.context.params = &values;
    env.context.time_scale = 0.5f;
    EXPECT_FLOAT_EQ(by_param.transition_speed(nullptr, env.context), 1.0f) << "0xFFFF: own x time_scale";
    values[0] = uskeleton::variant_t<6>::string(str_shared("walk"));
    EXPECT_FLOAT_EQ(by_param.transition_speed(nullptr, env.context), 1.0f) << "a string: own";
    // Called directly, motion_speed hands back its last argument unscaled in both cases.
    EXPECT_FLOAT_EQ(as::param_transition::motion_speed(nullptr, 0xFFFF, 0xFFFF, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(as::param_transition::motion_speed(nullptr, 4, 0xFFFF, 3.0f), 3.0f) << "no skeleton";
}

TEST_F(as_transition_run, the_parameter_transition_takes_the_named_motions_blend_in_rate)
{
    pose_test::posed_skeleton posed;
    uskeleton::motion& walk = *posed.skeleton->motions->motions[pose_test::walk].first;
    env.context.skeleton_data = posed.skeleton.get();
    as::param_values values;
    ASSERT_TRUE(values.push_back(uskeleton::variant_t<6>::uint16(pose_test::walk)));
    env.context.params = &values;
    env.context.time_scale = 0.5f;
    as::param_transition by_param;
    by_param.param = 0;
    // The motion's own rate replaces the transition's speed: 4 x 0.5 = 2. The scale of 0 that
    // follows is put back to 0.5 before the run below, as a held blend would never complete.
    walk.accrue = 4.0f;
    EXPECT_FLOAT_EQ(by_param.transition_speed(nullptr, env.context), 2.0f) << "the rate x time_scale";
    env.context.time_scale = 0.0f;
    EXPECT_EQ(by_param.transition_speed(nullptr, env.context), 0.0f) << "a stopped owner holds the blend";
    env.context.time_scale = 0.5f;

    // Scaled by 0.5 this would be 500 per second and take 2 ms. The expected end of 1000 therefore
    // shows that such a rate is not timed like an ordinary one but completes within an empty step.
    walk.accrue = 1000.0f;
    link_pin(by_param, 0, from_block);
    link_pin(by_param, 1, to_block);
    as::runtime_data* param_rd = nullptr;
    as::runtime_data* source_rd = nullptr;
    from_block.start(source_rd, 1000, env.context, str_shared());
    ASSERT_TRUE(by_param.start(param_rd, &from_block, source_rd, 1000, env.context));
    EXPECT_EQ(static_cast<as::param_transition_runtime_data*>(param_rd)->animation, 0xFFFF) << "until a pre-update";
    u8* cursor = nullptr;
    as::pre_update_context pre(env.context, nullptr, cursor, nullptr);
    u32 end = 5000;
    ASSERT_TRUE(by_param.pre_update(param_rd, 1000, end, 0, nullptr, pre));
    EXPECT_EQ(static_cast<as::param_transition_runtime_data*>(param_rd)->animation, pose_test::walk);
    EXPECT_EQ(end, 1000u) << "a rate of 1000 completes at once";
    // These records are local and unknown to the fixture's destructor, so the test stops them
    // itself, the target before the transition.
    to_block.stop(as::base_transition::record(param_rd).to_data, 0, env.context, 0);
    by_param.stop(param_rd, 1000, env.context, 0);
}

TEST_F(as_transition_run, a_random_transition_starts_toward_a_chosen_source_and_fails_without_one)
{
    as::random_transition random;
    // With randomize off the pick is repeatable. Source 1 gets 0.5 and source 0 keeps its default.
    random.choice().randomize = false;
    random.choice().probs[1] = 0.5f;
    link_pin(random, 0, from_block);
    as::runtime_data* random_rd = nullptr;
    as::runtime_data* source_rd = nullptr;
    from_block.start(source_rd, 0, env.context, str_shared());
    // A failed start still leaves a record behind, with no target in it, and does not stop the
    // source: source_rd is used again for the second start, and from_block counts a single stop at
    // the very end.
    EXPECT_FALSE(random.start(random_rd, &from_block, source_rd, 0, env.context)) << "no source is linked";
    ASSERT_NE(random_rd, nullptr);
    EXPECT_EQ(random.to(random_rd), nullptr);

    // Pins: "from", then the sources.
    link_pin(random, 1, other);
    // Source n sits on pin n + 1, so to_block is source 1, the one given 0.5 above.
    link_pin(random, 2, to_block);
    EXPECT_TRUE(random.check_to(&to_block));
    EXPECT_FALSE(random.check_to(&from_block));
    ASSERT_TRUE(random.start(random_rd, &from_block, source_rd, 10, env.context));
    EXPECT_EQ(random.to(random_rd), &to_block) << "the likelier source";
    EXPECT_EQ(random.outer_to(random_rd), &to_block);
    as::runtime_data* extra = nullptr;
    EXPECT_TRUE(random.additional_source2(random_rd, extra));
    EXPECT_NE(extra, nullptr);
    to_block.stop(as::base_transition::record(random_rd).to_data, 0, env.context, 0);
    random.stop(random_rd, 20, env.context, 0);
    EXPECT_EQ(from_block.stops, 1u);
}

TEST(as_transition_saves, the_outer_block_and_the_blend_save_as_indexes_and_load_back)
{
    graph_test::ensure_registry();
    vfx::anim_state script;
    // add returns the block's index in the script, and the same numbers find the loaded blocks
    // through block_by_idx. `outer` is deliberately not linked to the transition, so the saved
    // record must name it by index for the load to find it.
    const s16 transition = script.graph.add(vfx::transition_block({}));
    const s16 from = script.graph.add(graph_test::leaf_block());
    const s16 to = script.graph.add(graph_test::leaf_block());
    const s16 outer = script.graph.add(graph_test::leaf_block());
    script.graph.link(transition, 0, from, 0);
    script.graph.link(transition, 1, to, 0);
    const std::unique_ptr<as::state> root = graph_test::load_root(vfx::anim_script(script));
    ASSERT_NE(root, nullptr);
    auto* blend = root->block_by_idx(u32(transition))->dcast_transition();
    ASSERT_NE(blend, nullptr);
    as::block_data* outer_block = root->block_by_idx(u32(outer));

    graph_doubles::graph_context env;
    as::runtime_data* rd = nullptr;
    as::runtime_data* source_rd = nullptr;
    outer_block->start(source_rd, 0, env.context, str_shared());
    ASSERT_TRUE(blend->start(rd, outer_block, source_rd, 0, env.context));
    // A value a fresh start would not have, so a load that skipped the amount would be noticed.
    // 0.25 is exact in binary, which allows plain equality below.
    as::base_transition::record(rd).amount = 0.25f;
    const vfx::bytes saved =
        vfx::archive_bytes(in_place, [&](u_archive& out) { blend->save_active(rd, root.get(), out, {}); });

    // Loading begins from a null record, so load_active has to create it as well as fill it.
    as::runtime_data* loaded = nullptr;
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
    blend->load_active(loaded, root.get(), *in, 0, env.context);
    ASSERT_FALSE(in->failed());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(blend->outer_from(loaded), outer_block);
    EXPECT_NE(as::base_transition::record(loaded).from_data, nullptr) << "the outer block read its record";
    EXPECT_EQ(as::base_transition::record(loaded).amount, 0.25f);
    EXPECT_EQ(vfx::archive_bytes(in_place, [&](u_archive& out) { blend->save_active(loaded, root.get(), out, {}); }),
              saved);

    // The loaded record has a source and target of its own, separate from those of the first, so
    // both are wound down, each with its target first.
    for (as::runtime_data** each : {&rd, &loaded}) {
        as::runtime_data*& target_data = as::base_transition::record(*each).to_data;
        root->block_by_idx(u32(to))->stop(target_data, 0, env.context, 0);
        blend->stop(*each, 0, env.context, 0);
    }
}

} // namespace
