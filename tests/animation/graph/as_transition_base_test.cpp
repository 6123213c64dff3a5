// The base of every transition: the amount step and its predicted cut, the
// weight refresh and which sides take part, start and stop of the sides,
// the blended pose with its IK rules, the blended queries, requests, and
// the script and saved records.

#include <gtest/gtest.h>

#include <memory>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_cmds.h"
#include "animation/ik/ik_context.h"
#include "animation/graph/transitions/as_transition_base.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "support/log_capture.h"

namespace {

using graph_doubles::link_pin;
using graph_doubles::probe;
using graph_doubles::probe_record;
using graph_test::in_place;

// A kind of a fixed speed.
class fixed_speed : public as::base_transition {
public:
    // The speed ignores the record and the context, so a test can change `speed` between two steps
    // and the next call of update_amount works with the new value.
    float transition_speed(const as::runtime_data*, as::update_context&) const override { return speed; }
    float speed = 2.0f;
};

class as_base_transition : public ::testing::Test {
protected:
    // Pin 0 takes the side the blend comes from and pin 1 the side it goes to. The pins are linked
    // before a record exists, because start() relies on both sides being in place.
    as_base_transition()
    {
        link_pin(blend, 0, source);
        link_pin(blend, 1, target);
    }
    // The target is stopped by hand and before the blend, because a stopping transition may leave
    // its target playing for the state that takes it over, and here no state does.
    ~as_base_transition() override
    {
        if (rd) {
            // This is a reference into the record and not a copy, so what stop does to the pointer
            // is already in the record when blend.stop reads it.
            as::runtime_data*& target_data = record().to_data;
            if (target_data)
                target.stop(target_data, 0, env.context, 0);
            blend.stop(rd, 0, env.context, 0);
        }
        // start() clears source_rd once the record owns the source's data. This stops just a
        // source that was never handed over, so the same data is not stopped twice.
        if (source_rd)
            source.stop(source_rd, 0, env.context, 0);
    }
    // Starts at `time` with the source already running, as a state hands
    // it over.
    void start(u32 time)
    {
        source.start(source_rd, time, env.context, str_shared());
        // The blend's record has to exist before the source's data can be put into it, and
        // start_ex must find from_data already filled in.
        blend.create_runtime_data(rd, env.context);
        record().from_data = source_rd;
        source_rd = nullptr;
        // A failed ASSERT leaves this helper and not the test that called it. start_ex also starts
        // the target, which is why to_data is set once start() returns.
        ASSERT_TRUE(blend.start_ex(rd, time, env.context, str_shared()));
    }
    // The record is looked up through rd on each call, so it follows rd when pre_update moves the
    // data. A reference kept across such a move would point into the old memory.
    as::base_transition_runtime_data& record() { return as::base_transition::record(rd); }

    // It is declared first and so destroyed last: the blend and the probes are gone before the
    // context and its arena.
    graph_doubles::graph_context env;
    fixed_speed blend;
    probe source, target;
    // A side of a test's own: the fixture's end stops the transition, whose
    // record still names it.
    std::unique_ptr<probe> own_side;
    as::runtime_data* rd = nullptr;
    as::runtime_data* source_rd = nullptr;
};

// The second argument picks the mode: 1 predicts and leaves the record as it was, 0 stores the new
// amount and time. A result of 1 means finished, -1 means still running.
TEST_F(as_base_transition, a_prediction_cuts_the_step_at_completion_and_the_update_there_finishes)
{
    start(1000);
    u32 end = 2000;
    EXPECT_EQ(blend.update_amount(rd, 1, 1000, end, env.context), 1);
    // At 2 per second the amount needs 500 ms from 0 to 1, so it is full at 1500, and the
    // prediction returns the millisecond after that.
    EXPECT_EQ(end, 1501u) << "2 per second from 0 at 1000 ms";
    EXPECT_EQ(record().amount, 0.0f) << "a prediction stores nothing";
    EXPECT_EQ(record().last_update, 1000u);
    u32 half = 1250;
    // 250 ms at 2 per second adds 0.5, which is now stored, and the next step continues from it.
    EXPECT_EQ(blend.update_amount(rd, 0, 1000, half, env.context), -1);
    EXPECT_FLOAT_EQ(record().amount, 0.5f);
    u32 at = 1500;
    // The remaining 0.5 takes 250 ms from 1250, so the amount is full exactly at 1500. The storing
    // form finishes there and needs no extra millisecond.
    EXPECT_EQ(blend.update_amount(rd, 0, 1250, at, env.context), 1);
    EXPECT_EQ(record().amount, 1.0f);
    EXPECT_EQ(record().last_update, 1500u);
}

TEST_F(as_base_transition, a_speed_of_1000_finishes_at_once_and_a_speed_of_0_never)
{
    start(1000);
    blend.speed = 1000.0f;
    u32 end = 1033;
    // The limit is passed by reference and comes back as 1000, so no part of the 33 ms step is
    // used up by the blend.
    EXPECT_EQ(blend.update_amount(rd, 1, 1000, end, env.context), 1);
    EXPECT_EQ(end, 1000u) << "cut to the step's start";
    blend.speed = 0.0f;
    end = 900000;
    // With no speed there is no completion to cut at, so even a very distant limit comes back
    // unchanged.
    EXPECT_EQ(blend.update_amount(rd, 1, 1000, end, env.context), -1);
    EXPECT_EQ(end, 900000u);
    // The record form reports instead of storing.
    int finished = 0;
    float amount = -1;
    u32 step_end = 0;
    u32 limit = 1400;
    // Here the speed is an argument and the results go to the out parameters: 400 ms at 2 per
    // second gives 0.8. The -1 put into `amount` beforehand shows that it was written.
    EXPECT_EQ(record().update_amount(2.0f, 0, 1000, limit, &step_end, &amount, finished), -1);
    EXPECT_EQ(step_end, 1400u);
    EXPECT_FLOAT_EQ(amount, 0.8f);
    EXPECT_EQ(finished, 0);
}

// The weights are 1 - amount for the source and amount for the target. They are worked out in
// update_data, so a test that sets the amount by hand has to call it before it looks at them.
TEST_F(as_base_transition, the_refresh_decides_which_sides_take_part)
{
    start(0);
    const as::calc_context calc;
    EXPECT_EQ(record().from_weight, 1.0f);
    EXPECT_EQ(record().to_weight, 0.0f);
    EXPECT_TRUE(record().from_active);
    EXPECT_FALSE(record().to_active) << "a target below 0.001";
    // This leaves the source a share of 0.0005, under the 0.001 limit, so it drops out.
    record().amount = 0.9995f;
    blend.update_data(rd, calc);
    EXPECT_FALSE(record().from_active) << "a source below 0.001, both of one kind";
    EXPECT_TRUE(record().to_active);
    // Both shares are 0.5 and well above the limit, so it is the difference in kind alone that
    // takes the target out.
    target.is_additive = 1;
    record().amount = 0.5f;
    blend.update_data(rd, calc);
    EXPECT_TRUE(record().from_active);
    EXPECT_FALSE(record().to_active) << "a difference pose does not replace a full one";
    EXPECT_EQ(record().to_additive, 1u);
}

TEST_F(as_base_transition, stopping_stops_the_source_and_leaves_the_target_playing)
{
    start(0);
    ASSERT_NE(record().to_data, nullptr);
    EXPECT_EQ(target.starts, 1u);
    // The target's data is left in place for whoever plays it next, while the source is stopped
    // and its pointer cleared. The amount and time return to the values of a blend that is not
    // running.
    blend.stop_ex(rd, 100, env.context, 0);
    EXPECT_EQ(source.stops, 1u);
    EXPECT_EQ(record().from_data, nullptr);
    EXPECT_EQ(target.stops, 0u);
    EXPECT_EQ(record().amount, 0.0f);
    EXPECT_EQ(record().last_update, as::base_transition_runtime_data::not_running);
    // The amount is 0 here, which would normally give the source full weight. With no source data
    // left, the refresh gives the whole weight to the target instead.
    blend.update_data(rd, {});
    EXPECT_EQ(record().from_weight, 0.0f);
    EXPECT_EQ(record().to_weight, 1.0f);
}

TEST_F(as_base_transition, the_pose_blends_both_sides_and_scales_their_ik_rules)
{
    start(0);
    record().amount = 0.25f;
    // The weights become 0.75 and 0.25. Without this refresh calculate would still see the target
    // as inactive, as it was at the start.
    blend.update_data(rd, {});
    source.adds_ik_rule = target.adds_ik_rule = true;
    as::cmds_t list;
    as::ik_rule_list rules;
    as::calc_result result;
    result.cmds = &list;
    result.ik_rules = &rules;
    ASSERT_TRUE(blend.calculate(rd, {}, {}, result));
    // Two commands from the sides come first and the lerp that joins them last, at index 2, with
    // the target's share as its weight.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.opcodes[2], u8(as::ecommand::lerp));
    EXPECT_FLOAT_EQ(list.operands[2].weight(1), 0.25f);
    ASSERT_EQ(rules.size(), 2u);
    // The rules arrive in side order, the source's first, each scaled by the share of its side.
    EXPECT_FLOAT_EQ(rules[0].weight, 0.75f);
    EXPECT_FLOAT_EQ(rules[1].weight, 0.25f);
}

TEST_F(as_base_transition, blended_queries_weigh_both_sides_or_copy_the_one_that_answers)
{
    start(0);
    record().amount = 0.5f;
    blend.update_data(rd, {});
    static_cast<probe_record*>(record().from_data)->progress = 0.2f;
    static_cast<probe_record*>(record().to_data)->progress = 0.6f;
    float out = 0;
    ASSERT_TRUE(blend.progress(rd, {}, out));
    // The shares are equal, so the result is 0.5 x 0.2 + 0.5 x 0.6.
    EXPECT_FLOAT_EQ(out, 0.4f);
    // Sides that predict "never" (all ones, 2^32 ms after the start in
    // single precision): modulo 2^32 that is the start again, and the
    // moment one after it.
    {
        fixed_speed far;
        graph_doubles::timed_probe from, to;
        from.moment_after = to.moment_after = 0xFFFFFFFFu;
        link_pin(far, 0, from);
        link_pin(far, 1, to);
        as::runtime_data* far_rd = nullptr;
        far.create_runtime_data(far_rd, env.context);
        // The source is started straight into the new record, since the fixture's start() works on
        // its own blend and probes.
        from.start(as::base_transition::record(far_rd).from_data, 0, env.context, str_shared());
        ASSERT_TRUE(far.start_ex(far_rd, 0, env.context, str_shared()));
        as::base_transition::record(far_rd).amount = 0.5f;
        far.update_data(far_rd, {});
        u32 moment = 0xFFFFFFFFu;
        // Half of 2^32 from each side adds up to 2^32 again, which wraps to 0, and one more
        // millisecond gives 1.
        EXPECT_TRUE(far.check_progress(far_rd, 0.5f, 0, {}, moment));
        EXPECT_EQ(moment, 1u);
        // `from` and `to` are locals of this block, so their data is stopped before the block ends
        // and they are destroyed.
        to.stop(as::base_transition::record(far_rd).to_data, 0, env.context, 0);
        far.stop(far_rd, 0, env.context, 0);
    }
    ASSERT_TRUE(blend.weight(rd, {}, out));
    // Each side answers 0.5, and at equal shares the sum is 0.25 + 0.25.
    EXPECT_FLOAT_EQ(out, 0.5f);

    // Only the source reports a previous event: its own time and name.
    source.event = str_shared("step");
    source.event_time = 0.3f;
    float before_time = 0, after_time = 0;
    str_shared before, after;
    ASSERT_TRUE(blend.cur_event(rd, {}, {}, before_time, before, after_time, after));
    EXPECT_EQ(before, str_shared("step"));
    EXPECT_FLOAT_EQ(before_time, 0.3f);

    // Sides without frames count as jump 0 and land 1.
    float jump = -1, land = -1;
    ASSERT_TRUE(blend.jump_land_frames(rd, env.context, jump, land));
    EXPECT_EQ(jump, 0.0f);
    EXPECT_EQ(land, 1.0f);
    target.jump_frame = 0.25f;
    target.land_frame = 0.75f;
    ASSERT_TRUE(blend.jump_land_frames(rd, env.context, jump, land));
    // The source still counts as jump 0, so an average would give 0.125. The frame is taken whole
    // from one side, and on equal weights that is the target.
    EXPECT_EQ(jump, 0.25f) << "equal weights: the target's";

    // With the target inactive, the weight counts it as 0.
    target.is_additive = 1;
    blend.update_data(rd, {});
    ASSERT_TRUE(blend.weight(rd, {}, out));
    EXPECT_FLOAT_EQ(out, 0.25f) << "the source's 0.5 at its share 0.5";
    int additive = -1;
    ASSERT_TRUE(blend.additive(rd, {}, additive));
    // The target is additive but inactive, so the answer comes from the source.
    EXPECT_EQ(additive, 0);
}

TEST_F(as_base_transition, pre_update_and_update_report_an_end_only_of_a_side_that_takes_part)
{
    start(0);
    record().amount = 0.5f;
    source.ends_after = 1;
    // A second block of the same size stands in for the next frame's memory. pre_update moves the
    // records into it and advances `cursor` past each one.
    u8* begin = static_cast<u8*>(memory().main_realloc(nullptr, env.arena.runtime_total, 16, "runtime_data_t", true));
    u8* cursor = begin;
    as::pre_update_context pre(env.context, begin, cursor, begin + env.arena.runtime_total);
    u32 to = 33;
    int ended = 0;
    ASSERT_TRUE(blend.pre_update(rd, 0, to, 0, &ended, pre));
    EXPECT_EQ(cursor, begin + env.arena.runtime_total) << "the record and both sides moved";
    // The arena is pointed at the block the records now live in before update and the stops work
    // on them.
    env.arena.begin = begin;
    env.arena.used = u32(cursor - begin);
    // pre_update does not report the end although the source is set to end. The update that
    // follows does.
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(blend.update(rd, 0, 33, env.context, &ended));
    EXPECT_EQ(ended, 1) << "the source ended while it takes part";
    // An additive target beside a full source takes no part, and now the target is the side that
    // ends.
    target.is_additive = 1;
    source.ends_after = 0;
    target.ends_after = 1;
    blend.update_data(rd, {});
    ended = 0;
    ASSERT_TRUE(blend.update(rd, 33, 66, env.context, &ended));
    EXPECT_EQ(ended, 0) << "an inactive target's end is not reported";
    as::runtime_data*& target_data = record().to_data;
    // The records lie in `begin`, so both stops come before the block is released. Left to the
    // fixture's destructor, they would touch freed memory.
    target.stop(target_data, 0, env.context, 0);
    blend.stop(rd, 0, env.context, 0);
    memory().main_realloc(begin, 0, 16, "runtime_data_t");
}

TEST_F(as_base_transition, an_absolute_movement_not_taken_whole_is_brought_into_the_owners_frame)
{
    // A side that reports an absolute key: the owner at (4, 0, 0), turned a
    // quarter about y.
    class absolute_side : public probe {
    public:
        bool calc_move_info(const as::runtime_data*, const as::calc_context&, int& moving, uskeleton::motion_key& key,
                            uskeleton::move_ideal&, int& absolute, uskeleton::motion_key&, float&) const override
        {
            moving = 1;
            absolute = 1;
            key.position = {4, 0, 2, 0};
            return true;
        }
    };
    // start() still has `source` make the record, and this side then answers for it. That works
    // because absolute_side adds no data of its own and its override ignores the record.
    own_side = std::make_unique<absolute_side>();
    link_pin(blend, 0, *own_side);
    env.object->xform.i = {0, 0, 1, 0};
    env.object->xform.k = {-1, 0, 0, 0};
    env.object->xform.c = {4, 0, 0, 1};
    start(0);
    record().amount = 0.5f;
    blend.update_data(rd, {});
    const as::calc_context calc{nullptr, nullptr, &env.skeleton, 1.0f};
    int moving = 0, absolute = -1;
    uskeleton::motion_key key, second;
    uskeleton::move_ideal ideal;
    float cycle = 0;
    ASSERT_TRUE(blend.calc_move_info(rd, calc, moving, key, ideal, absolute, second, cycle));
    // The flag is cleared because the key now counts from the owner. Half of a world position
    // mixed with a relative movement would have no meaning.
    EXPECT_EQ(absolute, 0);
    EXPECT_TRUE(moving);
    // (4, 0, 2) is 2 ahead of the owner along world z: in its frame, with
    // its x row along world z, that is x = 2; blended at half.
    EXPECT_NEAR(key.position.x, 1.0f, 1e-4f);
    // The owner's z row is (-1, 0, 0), and the offset (0, 0, 2) has no part along it.
    EXPECT_NEAR(key.position.z, 0.0f, 1e-4f);
    record().amount = 0.0f;
    blend.update_data(rd, {});
    ASSERT_TRUE(blend.calc_move_info(rd, calc, moving, key, ideal, absolute, second, cycle));
    EXPECT_EQ(absolute, 1) << "the absolute side at full weight is taken whole";
    EXPECT_NEAR(key.position.z, 2.0f, 1e-4f);
}

// At the start the source has weight 1 and the target 0. The target is still asked once the source
// refuses, although it takes no part in the pose.
TEST_F(as_base_transition, a_request_goes_to_the_heavier_side_first)
{
    start(0);
    const serializable_callback none;
    source.accepts_requests = false;
    EXPECT_TRUE(blend.request(rd, env.context, str_shared("wave"), 0, none, none, none, false, false));
    EXPECT_EQ(source.requests, 1u);
    EXPECT_EQ(target.requests, 1u);
    source.accepts_requests = true;
    EXPECT_TRUE(blend.request(rd, env.context, str_shared("wave"), 0, none, none, none, false, false));
    EXPECT_EQ(target.requests, 1u) << "the source took it";
    // Without a record there is no side to ask, so the request is refused.
    EXPECT_FALSE(blend.request(nullptr, env.context, str_shared("wave"), 0, none, none, none, false, false));
}

TEST_F(as_base_transition, the_active_record_saves_and_loads_back)
{
    env.arena.packed = 1;
    start(0);
    // 0.375 and its complement 0.625 are exact in binary, so both can be compared without a
    // tolerance.
    record().amount = 0.375f;
    const vfx::bytes saved = vfx::archive_bytes(in_place, [&](u_archive& out) { blend.save_active(rd, nullptr, out, {}); });
    as::runtime_data* loaded = nullptr;
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
    blend.load_active(loaded, nullptr, *in, 0, env.context);
    ASSERT_FALSE(in->failed());
    ASSERT_NE(loaded, nullptr);
    const auto& again = as::base_transition::record(loaded);
    EXPECT_EQ(again.amount, 0.375f);
    EXPECT_NE(again.from_data, nullptr);
    EXPECT_NE(again.to_data, nullptr);
    EXPECT_EQ(again.from_weight, 0.625f) << "refreshed";
    // Comparing the bytes of a second save also covers the fields that the checks above do not
    // name.
    EXPECT_EQ(vfx::archive_bytes(in_place, [&](u_archive& out) { blend.save_active(loaded, nullptr, out, {}); }),
              saved);
    // No state takes the target over: the blend's stop lets it go too.
    const u32 stops = target.stops;
    blend.stop(loaded, 0, env.context, 0);
    EXPECT_EQ(target.stops, stops + 1);

    // "valid" false: nothing follows, nothing is loaded.
    const vfx::bytes invalid = vfx::archive_bytes(in_place, [](u_archive& out) {
        vfx::write_no_p2p(out);
        out.w_bool(0, "valid", "bool", false);
    });
    u_archive_ptr second = create_u_archive_stream(graph_test::reader_of(invalid));
    blend.load_active(loaded, nullptr, *second, 0, env.context);
    // A record is still made for an invalid save, but it stays empty, so callers can pass it to
    // stop like any other.
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(as::base_transition::record(loaded).valid, 0u);
    EXPECT_EQ(as::base_transition::record(loaded).from_data, nullptr);
    blend.stop(loaded, 0, env.context, 0);
}

TEST_F(as_base_transition, the_script_record_drops_postox_and_postoy)
{
    // The fields must be written in the order load_dynamic reads them, since the load runs
    // straight through the stream.
    const vfx::bytes data = vfx::archive_bytes(in_place, [](u_archive& out) {
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        out.w_str(0, "caption", "stringz", str_shared());
        vfx::write_blender_fields(out, 2, {"step", "land"});
        out.w_u16(0, "postox", "u16", 77);
        out.w_u16(0, "postoy", "u16", 88);
    });
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(data));
    fixed_speed loaded;
    loaded.load_dynamic(nullptr, *in, {});
    ASSERT_FALSE(in->failed());
    EXPECT_EQ(loaded.synch_type, as::esynch_type::events);
    EXPECT_EQ(loaded.events.size(), 2u);
    // Nothing is left unread, so the two dropped fields are consumed even though their values are
    // not kept.
    EXPECT_EQ(in->unread(), 0);
    const vfx::bytes again = vfx::archive_bytes(in_place, [&](u_archive& out) { loaded.save_dynamic(nullptr, out, {}); });
    // Just the sizes are compared: 77 and 88 come back as 0, so the bytes differ while the layout
    // stays the same.
    EXPECT_EQ(again.size(), data.size()) << "written back as zeros";
}

} // namespace
