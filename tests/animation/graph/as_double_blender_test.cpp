// The two-input blenders: the weight modes (the fade moving at most 2 per
// second), which input drives the timing, requests, the combine step with
// add mode and IK rules, locator keys taken over, the queries, saves, and
// unlinked inputs; the IK blender's lock commands around the blend.

#include <gtest/gtest.h>

#include <memory>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/as_locator_keys.h"
#include "animation/graph/blenders/as_bone_filter.h"
#include "animation/graph/blenders/as_double_blender.h"
#include "animation/graph/blenders/as_ik_blender.h"
#include "animation/ik/ik_context.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"

namespace {

using graph_doubles::link_pin;
using graph_doubles::probe_record;
using graph_doubles::timed_probe;

// A block with a probe linked to each of its two pins, and the record of one play. Tests set the
// options of the block and the probes first, then call start, and may then overwrite weights in
// the record before they query it.
template <class Block>
class two_inputs {
public:
    two_inputs()
    {
        link_pin(block, 0, first);
        link_pin(block, 1, second);
    }
    ~two_inputs()
    {
        // A test that never starts leaves rd null. The destructor's body runs before the members
        // go, so the block, the probes and the context are still there for the stop.
        if (rd)
            block.stop(rd, 0, env.context, 0);
    }
    void start() { block.start(rd, 0, env.context, str_shared()); }
    bool pre_update(int* ended = nullptr)
    {
        u8* cursor = nullptr;
        as::pre_update_context context(env.context, nullptr, cursor, nullptr);
        u32 to = 100;
        return block.pre_update(rd, 0, to, 0, ended, context);
    }
    as::double_blender_block_runtime_data& record() { return Block::record(rd); }
    // The input's own record, seen as the probe's type. It exists only once a linked input has
    // been started; an unlinked pin leaves the pointer null.
    probe_record& first_record() { return *static_cast<probe_record*>(record().first_data); }
    probe_record& second_record() { return *static_cast<probe_record*>(record().second_data); }
    // The block's commands after the list's own; the IK rules it left.
    std::vector<u8> calculate()
    {
        // Both lists are emptied first, so a test can calculate several times on one play and
        // compare each result alone.
        list.clear();
        rules.clear();
        as::calc_result result{&list, &rules, nullptr};
        answered = block.calculate(rd, as::bone_mask(), as::calc_of(env.context), result);
        return std::vector<u8>(list.opcodes, list.opcodes + list.size());
    }

    graph_doubles::graph_context env;
    Block block;
    timed_probe first, second;
    as::runtime_data* rd = nullptr;
    as::cmds_t list;
    as::ik_rule_list rules;
    bool answered = false;
};

using ops = std::vector<u8>;
// Each probe emits one identity pose, so two of these at the head of a list show that both inputs
// were calculated, and what follows is the block's own work.
constexpr u8 pose_op = u8(as::ecommand::identity_pose);

TEST(as_double_blender, weight_mode_0_replaces_the_first_input_with_the_second)
{
    two_inputs<as::double_blender_block> t;
    t.start();
    EXPECT_FLOAT_EQ(t.record().second_weight, 1.0f);
    EXPECT_FALSE(t.record().first_active) << "the first input weighs nothing";
    EXPECT_TRUE(t.record().second_active);
    // The totals differ, so the answer tells which input gave it: a blend of the two would lie
    // below 4.
    t.first.total = 2.0f;
    t.second.total = 4.0f;
    float out = 0;
    ASSERT_TRUE(t.block.total_time_f(t.rd, as::calc_of(t.env.context), out));
    EXPECT_FLOAT_EQ(out, 4.0f) << "the second alone";
    // With both refusing, the request must reach both: the first input is asked too, although it
    // weighs nothing and is not active.
    t.first.accepts_requests = false;
    t.second.accepts_requests = false;
    EXPECT_FALSE(t.block.request(t.rd, t.env.context, str_shared("go"), 0, {}, {}, {}, false, false));
    EXPECT_EQ(t.second.requests, 1u);
    EXPECT_EQ(t.first.requests, 1u);
    t.second.accepts_requests = true;
    EXPECT_TRUE(t.block.request(t.rd, t.env.context, str_shared("go"), 0, {}, {}, {}, false, false));
    // The first input's count stays at 1 from the refused request, so the accepted one stopped at
    // the second.
    EXPECT_EQ(t.first.requests, 1u) << "the heavier second accepted first";
}

TEST(as_double_blender, weight_mode_1_fades_by_the_second_inputs_progress_at_most_2_per_second)
{
    struct row {
        int looped;
        float progress;
        float stored;
        u32 delta;
        float expected;
    };
    // The step is the delta in seconds times 2, so 16 ms allow 0.032. Progress 0.1 and 0.9 both
    // aim at 0.4, and 0.5 aims at 1. In the fourth row 0.41 - 0.032 = 0.378 would pass 0.4, so the
    // weight stops at 0.4. In the last, 1000 ms allow a step of 2 and the weight goes from 0.2
    // straight to 1.
    const row rows[] = {
        {0, 0.1f, 0.0f, 16, 0.032f},  // target 0.4, a step of 0.032
        {0, 0.5f, 0.9f, 16, 0.932f},  // target 1
        {0, 0.9f, 0.5f, 16, 0.468f},  // target 0.4 from above
        {0, 0.9f, 0.41f, 16, 0.4f},   // the step passes the target
        {1, 0.1f, 0.2f, 1000, 1.0f},  // looped: full
    };
    for (const row& r : rows) {
        two_inputs<as::double_blender_block> t;
        t.block.weight_mode = 1;
        t.second.loops = r.looped;
        t.start();
        // Progress, stored weight and delta are written after the start, so that nothing the start
        // computes can replace them before weight is called.
        t.second_record().progress = r.progress;
        t.record().second_weight = r.stored;
        t.env.context.delta_time = r.delta;
        EXPECT_NEAR(t.block.weight(t.rd, t.env.context), r.expected, 1e-6) << r.progress;
    }
    // A second input that does not answer weighs 0.
    two_inputs<as::double_blender_block> silent;
    // This probe gets no progress. Weight mode 1 then has nothing to fade by and gives 0 instead
    // of keeping an old weight.
    silent.block.weight_mode = 1;
    silent.start();
    EXPECT_EQ(silent.block.weight(silent.rd, silent.env.context), 0.0f);
}

TEST(as_double_blender, weight_mode_2_takes_the_second_inputs_weight_or_0_without_it)
{
    two_inputs<as::double_blender_block> t;
    t.block.weight_mode = 2;
    t.start();
    // The probe reports 0.5 as its weight, and the block takes it over unchanged.
    EXPECT_FLOAT_EQ(t.record().second_weight, 0.5f);
    // No second input at all: never called, no weight.
    as::double_blender_block lone;
    // A block outside the fixture, because the fixture links both pins. Only pin 0 gets a probe
    // here, so the weight must fall to 0 without a second input to ask.
    lone.weight_mode = 2;
    timed_probe base;
    link_pin(lone, 0, base);
    graph_doubles::graph_context env;
    as::runtime_data* rd = nullptr;
    lone.start(rd, 0, env.context, str_shared());
    EXPECT_EQ(as::double_blender_block::record(rd).second_weight, 0.0f);
    EXPECT_EQ(as::double_blender_block::record(rd).second_data, nullptr);
    as::cmds_t list;
    // The place for IK rules is null too: the calculation has to do without a list to put them in.
    as::calc_result result{&list, nullptr, nullptr};
    EXPECT_TRUE(lone.calculate(rd, as::bone_mask(), as::calc_of(env.context), result));
    EXPECT_EQ(list.size(), 1u) << "the base's pose alone";
    // No fixture owns this record, so the test stops it itself.
    lone.stop(rd, 0, env.context, 0);
}

TEST(as_double_blender, a_plain_base_under_an_additive_layer_drives_the_timing_alone)
{
    two_inputs<as::double_blender_block> t;
    // Set before the start, which decides from it which inputs are active.
    t.second.is_additive = 1;
    t.first.adds_ik_rule = t.second.adds_ik_rule = true;
    t.start();
    EXPECT_TRUE(t.record().first_active);
    // Active is about the timing, not the pose. The layer is not active, yet its pose is
    // calculated and added, as the commands below show. In the same weight mode with a plain
    // second input, it is the first that is not active.
    EXPECT_FALSE(t.record().second_active);
    EXPECT_EQ(t.calculate(), (ops{pose_op, pose_op, u8(as::ecommand::add_second)}));
    // Dropping a rule means weighting it 0: the layer's rule stays in the list, so the count is
    // still 2.
    ASSERT_EQ(t.rules.size(), 2u);
    EXPECT_EQ(t.rules[0].weight, 1.0f) << "the base keeps its rules";
    EXPECT_EQ(t.rules[1].weight, 0.0f) << "the layer's are dropped";
    // Starts at 1 so that the expected 0 can only have been written by the call. A plain base
    // makes the whole block plain.
    int additive = 1;
    ASSERT_TRUE(t.block.additive(t.rd, as::calc_of(t.env.context), additive));
    EXPECT_EQ(additive, 0);
}

TEST(as_double_blender, two_additive_inputs_in_add_mode_are_added)
{
    two_inputs<as::double_blender_block> t;
    t.block.add_mode = true;
    t.block.weight_mode = 2;
    t.first.is_additive = t.second.is_additive = 1;
    t.start();
    EXPECT_EQ(t.calculate(), (ops{pose_op, pose_op, u8(as::ecommand::add_both)}));
    // The flag is read at each calculation, so the same play changes from adding to blending
    // without a new start.
    t.block.add_mode = false;
    EXPECT_EQ(t.calculate(), (ops{pose_op, pose_op, u8(as::ecommand::lerp_additive)}));
}

TEST(as_double_blender, locator_keys_are_taken_over_with_their_inputs_weights)
{
    two_inputs<as::double_blender_block> t;
    t.block.weight_mode = 2;
    t.start();
    // The record's weights are written by hand, unequal and different from those of the start, to
    // tell the two inputs apart in the keys.
    t.record().first_weight = 0.3f;
    t.record().second_weight = 0.7f;
    t.first.locator_weights = {1.0f};
    t.second.locator_weights = {1.0f, 0.001f};
    as::locator_keys first, second;
    // One locator, so one list of keys. Each input's keys are scaled by its weight: 1.0 x 0.3 and
    // 1.0 x 0.7 stay, while 0.001 x 0.7 = 0.0007 is too small to keep.
    ASSERT_TRUE(first.locators.resize(1));
    ASSERT_TRUE(t.block.calculate_locator(t.rd, as::calc_of(t.env.context), as::bone_mask(), {}, first, second));
    ASSERT_EQ(first.locators[0].size(), 2u) << "a key of 0.001 x 0.7 is removed";
    EXPECT_FLOAT_EQ(first.locators[0][0].weight, 0.3f);
    EXPECT_FLOAT_EQ(first.locators[0][1].weight, 0.7f);
    // The owner becomes the blender's record instead of the input's, so whoever reads the keys
    // sees them as coming from the block.
    EXPECT_EQ(first.locators[0][0].owner, t.rd);
    EXPECT_EQ(first.locators[0][1].owner, t.rd);
}

TEST(as_double_blender, queries_combine_both_active_inputs)
{
    two_inputs<as::double_blender_block> t;
    t.block.weight_mode = 2;
    t.start();
    // The totals blend by weight: 0.75 x 2 + 0.25 x 4 = 2.5.
    t.record().first_weight = 0.75f;
    t.record().second_weight = 0.25f;
    const as::calc_context calc = as::calc_of(t.env.context);
    t.first.total = 2.0f;
    t.second.total = 4.0f;
    float out = 0;
    ASSERT_TRUE(t.block.total_time_f(t.rd, calc, out));
    EXPECT_FLOAT_EQ(out, 2.5f);
    ASSERT_TRUE(t.block.length(t.rd, calc, out));
    EXPECT_FLOAT_EQ(out, 2.5f);
    // Both inputs stand at 1.5, so their blend is 1.5 as well, and the expected 1.0 shows that the
    // result is limited to 1.
    t.first_record().progress = 1.5f;
    t.second_record().progress = 1.5f;
    ASSERT_TRUE(t.block.progress(t.rd, calc, out));
    EXPECT_FLOAT_EQ(out, 1.0f);
    // Jump windows: the heavier plain input's; a silent one counts (0, 1).
    t.first.jump_frame = 0.2f;
    t.first.land_frame = 0.6f;
    float jump = -1, land = -1;
    ASSERT_TRUE(t.block.jump_land_frames(t.rd, t.env.context, jump, land));
    EXPECT_FLOAT_EQ(jump, 0.2f);
    EXPECT_FLOAT_EQ(land, 0.6f);
    t.record().first_weight = 0.25f;
    t.record().second_weight = 0.75f;
    ASSERT_TRUE(t.block.jump_land_frames(t.rd, t.env.context, jump, land));
    EXPECT_FLOAT_EQ(jump, 0.0f);
    EXPECT_FLOAT_EQ(land, 1.0f);
    // Movement: two plain keys blended by w2.
    t.first.moves = t.second.moves = true;
    // The inputs move along different axes, so each component shows one weight alone: x is 1 x
    // 0.25 and z is 2 x 0.75 = 1.5, with the swapped weights still in force.
    t.first.whole_move = {1, 0, 0, 0};
    t.second.whole_move = {0, 0, 2, 0};
    uskeleton::motion_key key;
    ASSERT_TRUE(t.block.movement(t.rd, t.env.context, key, 1.0f));
    EXPECT_FLOAT_EQ(key.position.x, 0.25f);
    EXPECT_FLOAT_EQ(key.position.z, 1.5f);
}

TEST(as_double_blender, the_active_data_saves_both_inputs_and_loads_them_back)
{
    two_inputs<as::double_blender_block> t;
    t.block.weight_mode = 2;
    t.start();
    const vfx::bytes saved = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
        t.block.save_active(t.rd, nullptr, out, {});
    });
    auto in = create_u_archive_stream(graph_test::reader_of(saved));
    ASSERT_NE(in, nullptr);
    // Null on purpose: load_active makes the record and those of both inputs itself.
    as::runtime_data* loaded = nullptr;
    t.block.load_active(loaded, nullptr, *in, 0, t.env.context);
    ASSERT_FALSE(in->failed());
    ASSERT_NE(loaded, nullptr);
    const auto& again = as::double_blender_block::record(loaded);
    EXPECT_NE(again.first_data, nullptr);
    EXPECT_NE(again.second_data, nullptr);
    EXPECT_TRUE(again.valid);
    EXPECT_FLOAT_EQ(again.second_weight, 0.5f);
    // The loaded play is a second one beside t.rd, which the fixture stops, so it needs a stop of
    // its own.
    t.block.stop(loaded, 0, t.env.context, 0);

    // A saved input whose pin is unlinked fails the archive.
    as::double_blender_block lone;
    as::runtime_data* none = nullptr;
    auto again_in = create_u_archive_stream(graph_test::reader_of(saved));
    // The archive holds two input records but this block has no pin linked to take them. Skipping
    // them silently would leave the reader at the wrong place, so the archive is marked as failed.
    lone.load_active(none, nullptr, *again_in, 0, t.env.context);
    EXPECT_TRUE(again_in->failed());
    lone.stop(none, 0, t.env.context, 0);
}

// Every operation of a member with one input unlinked (or both): the
// unlinked input is never started nor asked, the linked one answers as it
// would alone, and with neither the block answers nothing. The bone filter
// (no filtered bones here) takes its pose, timing and requests from its
// first input alone (`first_alone`).
template <class Block>
void unlinked_inputs_answer_nothing(const char* member, bool first_alone)
{
    const struct {
        bool first_linked;
        bool second_linked;
        u8 weight_mode;  // 0 hands the second input everything, 2 nothing
    } rows[] = {{false, true, 0}, {true, false, 2}, {false, false, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << member << " first " << row.first_linked << " second "
                                        << row.second_linked);
        graph_doubles::graph_context env;
        Block block;
        block.weight_mode = row.weight_mode;
        timed_probe first, second;
        first.total = second.total = 3.0f;
        first.loops = second.loops = 1;
        first.jump_frame = second.jump_frame = 0.25f;
        if (row.first_linked)
            link_pin(block, 0, first);
        if (row.second_linked)
            link_pin(block, 1, second);
        // Whether the block should answer at all, and whether the second input should hear of the
        // timing. For the bone filter a linked second input alone counts for neither.
        const bool any = first_alone ? row.first_linked : row.first_linked || row.second_linked;
        const bool second_asked = row.second_linked && !first_alone;
        const as::calc_context calc = as::calc_of(env.context);
        as::runtime_data* rd = nullptr;
        block.start(rd, 0, env.context, str_shared());
        // Even with neither pin linked the start makes a record, and every call below works on it.
        ASSERT_NE(rd, nullptr);
        EXPECT_EQ(first.starts, row.first_linked ? 1u : 0u);
        EXPECT_EQ(second.starts, row.second_linked ? 1u : 0u);
        EXPECT_EQ(Block::record(rd).first_data != nullptr, row.first_linked);
        EXPECT_EQ(Block::record(rd).second_data != nullptr, row.second_linked);

        u8* cursor = nullptr;
        as::pre_update_context pre(env.context, nullptr, cursor, nullptr);
        u32 to = 100;
        int ended = 0;
        (void)block.pre_update(rd, 0, to, 0, &ended, pre);
        (void)block.update(rd, 0, to, env.context, &ended);
        EXPECT_EQ(block.request(rd, env.context, str_shared("go"), 0, {}, {}, {}, false, false), any);
        // At most one input is asked, and only once: the sum is 1 when something is linked to
        // answer and 0 otherwise, even for the filter with its second input linked.
        EXPECT_EQ(first.requests + second.requests, any ? 1u : 0u);
        (void)block.detached_request(rd, env.context, str_shared("go"));

        as::cmds_t list;
        as::ik_rule_list rules;
        as::calc_result result{&list, &rules, nullptr};
        EXPECT_EQ(block.calculate(rd, as::bone_mask(), calc, result), any);
        int moving = 0, absolute = 0, flag = 0;
        uskeleton::motion_key key, second_key;
        uskeleton::move_ideal ideal;
        float value = -1, cycle = 0, jump = -1, land = -1, time = 0;
        (void)block.calc_move_info(rd, calc, moving, key, ideal, absolute, second_key, cycle);
        as::locator_keys firsts, seconds;
        // calculate_locator writes into lists by locator, so both sides get one before the call.
        ASSERT_TRUE(firsts.locators.resize(1));
        ASSERT_TRUE(seconds.locators.resize(1));
        EXPECT_EQ(block.calculate_locator(rd, calc, as::bone_mask(), {}, firsts, seconds), any);

        EXPECT_EQ(block.total_time_f(rd, calc, value), any);
        if (any) {
            EXPECT_FLOAT_EQ(value, 3.0f) << "the linked input alone";
        }
        EXPECT_EQ(block.length(rd, calc, value), any);
        EXPECT_EQ(block.progress(rd, calc, value), any);
        EXPECT_EQ(block.looped(rd, calc, flag), any);
        // The blenders answer with a window even when nothing is linked, unlike in the queries
        // above, because a silent input counts as (0, 1). The filter needs its first input.
        EXPECT_EQ(block.jump_land_frames(rd, env.context, jump, land), any || !first_alone);
        (void)block.jump_land_frames_nodata(env.context, jump, land);
        (void)block.set_total_time_f(rd, calc, 2.0f);
        // -1 is what a probe holds while no total time has been set on it. The second stays at -1
        // under the filter even when linked.
        EXPECT_EQ(first.total_set, row.first_linked ? 2.0f : -1.0f);
        EXPECT_EQ(second.total_set, second_asked ? 2.0f : -1.0f);
        u32 out = 0;
        (void)block.check_progress(rd, 0.5f, 10, calc, out);
        (void)block.current_time_f(rd, calc, value);
        (void)block.set_current_time_f(rd, env.context, 1.0f);
        (void)block.check_current_time_f(rd, 1.0f, 10, calc, out);
        str_shared name, after;
        const as::event_names names;
        (void)block.cur_event(rd, names, calc, time, name, value, after);
        (void)block.cur_event(rd, env.context, 0.0f, name, 1.0f, after);
        (void)block.next_event(rd, names, env.context, time, name);
        (void)block.next_event_nodata(names, env.context, time, name);
        (void)block.next_event(rd, env.context, 0.5f, name);
        (void)block.movement(rd, env.context, key, 0.5f);
        (void)block.movement_nodata(env.context, key, 0.5f);
        _vector points[4] = {};
        (void)block.movement_points(rd, env.context, points);
        (void)block.movement_points_nodata(env.context, points);
        (void)block.additive(rd, calc, flag);
        (void)block.additive_nodata(env.context, flag);
        // From here up, calls whose answer is cast away still matter: each has to get by without
        // touching the record of an input that is not there.
        EXPECT_FALSE(block.need_start_stop(rd));

        // The save holds no record for the unlinked input and loads back.
        const vfx::bytes saved = vfx::archive_bytes(graph_test::in_place, [&](u_archive& archive) {
            block.save_active(rd, nullptr, archive, {});
        });
        auto in = create_u_archive_stream(graph_test::reader_of(saved));
        ASSERT_NE(in, nullptr);
        as::runtime_data* loaded = nullptr;
        block.load_active(loaded, nullptr, *in, 0, env.context);
        // The save leaves out the unlinked input, so the same block reads it back without the
        // failure that an input record without a pin brings.
        EXPECT_FALSE(in->failed());
        if (loaded)
            block.stop(loaded, 0, env.context, 0);
        block.stop(rd, 0, env.context, 0);
        // Two stops for each linked input: one through the loaded record and one through the
        // record played here. An unlinked probe hears neither.
        EXPECT_EQ(first.stops, row.first_linked ? 2u : 0u);
        EXPECT_EQ(second.stops, row.second_linked ? 2u : 0u);
    }
}

TEST(as_double_blender, every_member_with_an_unlinked_input_plays_the_other_and_asks_nothing_of_it)
{
    unlinked_inputs_answer_nothing<as::double_blender_block>("double blender", false);
    unlinked_inputs_answer_nothing<as::IK_blender_block>("IK blender", false);
    // True marks the member that takes pose, timing and requests from its first input alone.
    unlinked_inputs_answer_nothing<as::bone_filter>("bone filter", true);
}

// ---- the IK blender ----

class as_ik_blender : public ::testing::Test {
protected:
    as_ik_blender()
    {
        // Mode 2 takes the second probe's weight of 0.5, so both poses count and the locks have
        // work to do.
        t.block.weight_mode = 2;
        as::IK_blender_block_data::ik_lock_ex lock;
        // Two locks, on chains 0 and 1. The different chains let the editor test see which one was
        // removed.
        lock.chain = 0;
        (void)t.block.ik_locks_ex.push_back(lock);
        lock.chain = 1;
        (void)t.block.ik_locks_ex.push_back(lock);
    }
    two_inputs<as::IK_blender_block> t;
};

TEST_F(as_ik_blender, locks_wrap_the_blend_of_two_plain_poses)
{
    t.start();
    // The order carries the meaning: the locks are added once both poses are there and before the
    // blend, and solved on the blended pose after it.
    const ops expected = {pose_op, pose_op, u8(as::ecommand::ik_add_locks), u8(as::ecommand::lerp),
                          u8(as::ecommand::ik_solve_locks)};
    EXPECT_EQ(t.calculate(), expected);
    const as::command& solve = t.list.operands[4];
    // The command holds the address of the block's own array, not a copy, so the array must stay
    // where it is until the commands have run. The count follows at byte 8, the size of one lock
    // at 9 and the second input's weight at 12.
    EXPECT_EQ(solve.get<const void*>(0), t.block.ik_locks_ex.data());
    EXPECT_EQ(solve.bytes[8], 2u);
    EXPECT_EQ(solve.bytes[9], sizeof(as::IK_blender_block_data::ik_lock_ex));
    EXPECT_FLOAT_EQ(solve.get<float>(12), 0.5f);
}

TEST_F(as_ik_blender, without_locks_a_weight_or_a_plain_base_it_emits_what_a_double_blender_emits)
{
    t.first.is_additive = 1;
    t.start();
    EXPECT_EQ(t.calculate(), (ops{pose_op, pose_op, u8(as::ecommand::add_first)})) << "an additive first input";
    t.first.is_additive = 0;
    // The first probe turns plain in the middle of a play, and a pre-update runs before the next
    // calculation. The weight is set to 0 only after it, so the pre-update cannot put 0.5 back.
    ASSERT_TRUE(t.pre_update());
    t.record().second_weight = 0.0f;
    EXPECT_EQ(t.calculate(), (ops{pose_op, pose_op, u8(as::ecommand::lerp)})) << "no weight";
    t.block.ik_locks_ex.clear();
    // The weight is restored, so the missing locks are the one reason left for a bare lerp.
    t.record().second_weight = 0.5f;
    EXPECT_EQ(t.calculate(), (ops{pose_op, pose_op, u8(as::ecommand::lerp)})) << "no locks";
}

TEST_F(as_ik_blender, at_most_255_locks_travel_in_the_commands)
{
    // With the fixture's two this makes 300 locks. The count travels in one byte, where 300 would
    // wrap to 44, so it has to be held at 255.
    for (u32 i = 0; i < 298; ++i)
        ASSERT_TRUE(t.block.ik_locks_ex.push_back(t.block.ik_locks_ex[0]));
    t.start();
    (void)t.calculate();
    // Five commands again: two poses, the added locks, the blend and the solve. The indexes 2 and
    // 4 below rest on that.
    ASSERT_EQ(t.list.size(), 5u);
    EXPECT_EQ(t.list.operands[2].bytes[8], 255u);
    EXPECT_EQ(t.list.operands[4].bytes[8], 255u);
}

TEST_F(as_ik_blender, chain_indexes_come_from_the_names_on_load)
{
    graph_test::ensure_registry();
    pose_test::posed_skeleton posed;
    vfx::anim_state script;
    script.parent_link = u32(script.graph.add(
        vfx::ik_blender_block({}, {{1.0f, 0.5f, 3, "r_leg"}, {1.0f, 1.0f, 0, "tail"}, {0.5f, 0.5f, 1, "l_leg"}})));
    auto root = graph_test::load_root(vfx::anim_script(script), {posed.skeleton, {}});
    ASSERT_NE(root, nullptr);
    const auto* block = static_cast<const as::IK_blender_block*>(root->start_block());
    ASSERT_EQ(block->ik_locks_ex.size(), 3u);
    // The stored indexes 3, 0 and 1 are all wrong for this skeleton. The names win: "r_leg" is
    // chain 1, "l_leg" is chain 0, and "tail", which is no chain, becomes 0xFFFF instead of
    // keeping its 0.
    EXPECT_EQ(block->ik_locks_ex[0].chain, 1u);
    EXPECT_EQ(block->ik_locks_ex[1].chain, 0xFFFFu);
    EXPECT_EQ(block->ik_locks_ex[2].chain, 0u);
    EXPECT_FLOAT_EQ(block->ik_locks_ex[0].rotation_weight, 0.5f);
    // Without a skeleton the stored index stays.
    auto bare = graph_test::load_root(vfx::anim_script(script));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(static_cast<const as::IK_blender_block*>(bare->start_block())->ik_locks_ex[0].chain, 3u);
    // A damaged count reads the records there are.
    vfx::anim_state damaged;
    // The block claims 300 locks but holds one record.
    damaged.parent_link = u32(damaged.graph.add(vfx::ik_blender_block({}, {{1.0f, 1.0f, 0, "l_leg"}}, 300)));
    auto short_root = graph_test::load_root(vfx::anim_script(damaged), {posed.skeleton, {}});
    // Both outcomes are accepted: the load may refuse the script, or give a block with no more
    // locks than were claimed.
    if (short_root) {
        EXPECT_LE(static_cast<const as::IK_blender_block*>(short_root->start_block())->ik_locks_ex.size(), 300u);
    }
}

TEST_F(as_ik_blender, the_editor_adds_and_removes_locks)
{
    t.block.on_add_lock(0, 0);
    ASSERT_EQ(t.block.ik_locks_ex.size(), 3u);
    // A new lock starts on no chain and without weight, so it does nothing until it is edited.
    EXPECT_EQ(t.block.ik_locks_ex[2].chain, 0xFFFFu);
    EXPECT_EQ(t.block.ik_locks_ex[2].position_weight, 0.0f);
    t.block.on_remove_lock(0, 0);
    ASSERT_EQ(t.block.ik_locks_ex.size(), 2u);
    // The second argument is the index: the lock on chain 0 went and the one on chain 1 moved up.
    // An index past the end, 7 below, changes nothing.
    EXPECT_EQ(t.block.ik_locks_ex[0].chain, 1u);
    t.block.on_remove_lock(0, 7);
    EXPECT_EQ(t.block.ik_locks_ex.size(), 2u);
}

} // namespace
