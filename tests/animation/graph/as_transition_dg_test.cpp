// The pose-matching transition: the weight of a point (pose distance, time
// into the target, predicted position and unwrapped heading errors, the
// source's travel limit), the goal of an ideal-move target, the choice over
// targets, the firing test with its
// stored match, the target's start frame, the script record and the saved
// match with its damaged forms.

#include <gtest/gtest.h>

#include <cmath>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_motion_info.h"
#include "animation/graph/as_move_ideal.h"
#include "animation/graph/transitions/as_transition_dg.h"
#include "core/archive/u_archive.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"

namespace {

using graph_doubles::link_pin;
using graph_test::in_place;

// A motion block whose root moves `travel` metres along x over any window
// and turns by `turn` radians about the vertical; it records where it was
// set to play from.
class dg_motion_probe : public graph_doubles::probe, public as::motion_info {
public:
    using graph_doubles::probe::looped;

    // This cast is how the transition recognises a block it can match poses on. A plain probe does
    // not offer it and is refused as a source.
    as::motion_info* dcast_motion_info() override { return this; }
    const as::motion_info* dcast_motion_info() const override { return this; }

    u16 e_animation() const override { return 1; }
    void e_animation(const as::ls_context&, u16, int) override {}
    float e_force_speed() const override { return -1.0f; }
    // The time window is ignored, so the predicted movement is the same for any point. The
    // quaternion takes half the angle, with the sine on y for a turn about the vertical.
    bool e_movement(const as::runtime_data*, as::update_context&, uskeleton::motion_key& out, float,
                    float) const override
    {
        out.position = {travel, 0, 0, 0};
        out.rotation = {0, std::sin(turn * 0.5f), 0, std::cos(turn * 0.5f)};
        return true;
    }
    u32 e_movement_points(const as::runtime_data*, as::update_context&, _vector*, float) const override { return 0; }
    // This overload would hide the probe's own `looped` from callers, hence the using declaration
    // above. It answers, and the answer is that the motion does not loop.
    bool looped(const as::runtime_data*, as::update_context&, int& out) const override
    {
        out = 0;
        return true;
    }
    bool inverted(const as::runtime_data*, as::update_context&, int& out) const override
    {
        out = 0;
        return true;
    }
    const as::block_data* motion_block() const override { return this; }
    // A null here means the target has no ideal move and therefore no goal, which the tests switch
    // with `offers_goal`.
    as::move_ideal* dcast_move_ideal() override { return offers_goal ? &ideal : nullptr; }
    bool set_current_time_f(as::runtime_data*, as::update_context&, float time) const override
    {
        set_time = time;
        return true;
    }

    float travel = 0;
    float turn = 0;
    // It is mutable because set_current_time_f is const. The -1 tells "not set yet" from a start
    // at frame 0.
    mutable float set_time = -1;
    bool offers_goal = false;
    as::move_ideal ideal;
};

using dg_point_list = std::vector<as::dg_transition::trans>;

// Each outer entry is the point list of one target, in pin order. The old lists are cleared first,
// so a test can call this repeatedly with different points.
void set_dg_points(as::dg_transition& dg, const std::vector<dg_point_list>& targets)
{
    dg.transes.clear();
    // A failed ASSERT returns from this helper and not from the test, which would then go on with
    // incomplete lists.
    ASSERT_TRUE(dg.transes.resize(u32(targets.size())));
    for (u32 i = 0; i < targets.size(); ++i)
        for (const as::dg_transition::trans& point : targets[i])
            ASSERT_TRUE(dg.transes[i].transes.push_back(point));
}

// Pin 0 is the source and the targets follow from pin 1, so target index 0 is `first` and index 1
// is `second`.
class as_dg_transition : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The owner stands at the origin without a turn, so positions in the owner's frame and in
        // the world are the same numbers.
        env.object->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        link_pin(dg, 0, source);
        link_pin(dg, 1, first);
        link_pin(dg, 2, second);
        // The source runs before the transition has a record, as it would in a state. Its data
        // stays with the fixture until a test hands it to dg.start.
        source.start(source_rd, 0, env.context, str_shared());
    }
    void TearDown() override
    {
        if (rd) {
            // Which probe owns the target's data depends on the match, so outer_to has to be asked
            // while the record still exists, before dg.stop.
            as::runtime_data*& target_data = as::base_transition::record(rd).to_data;
            if (target_data)
                dg.outer_to(rd)->stop(target_data, 0, env.context, 0);
            dg.stop(rd, 0, env.context, 0);
        }
        // A test that hands the source's data over sets source_rd to null, which keeps it from
        // being stopped a second time here.
        if (source_rd)
            source.stop(source_rd, 0, env.context, 0);
    }
    // rd is passed by reference and starts as null. The evaluation that finds a match makes the
    // record, and later calls with the same rd reuse it.
    bool evaluate(int predict, u32 start, u32 limit, u32& time)
    {
        return dg.evaluate(rd, predict, start, limit, time, nullptr, &source, source_rd, nullptr, {}, env.context);
    }
    // The best weight so far is given as no_limit, so a point cannot be dropped for being too
    // heavy. What `accepted` then reports is the travel and path tests.
    float weight_of(const as::dg_transition::trans& point, const as::dg_transition::goal& aim, float travel,
                    bool& accepted)
    {
        float weight = 0;
        accepted = dg.calc_trans_weight(weight, env.context, as::dg_transition::no_limit, aim,
                                        env.object->xform, source, source_rd, &first, point, 0.0f, travel,
                                        env.object.get());
        return weight;
    }

    graph_doubles::graph_context env;
    as::dg_transition dg;
    dg_motion_probe source, first, second;
    as::runtime_data* source_rd = nullptr;
    as::runtime_data* rd = nullptr;
};

TEST_F(as_dg_transition, a_point_weighs_its_distance_and_two_per_second_into_the_target)
{
    float weight = 0;
    // The fields are the pose distance, the source's frame and the target's frame. Frame 15 at 30
    // frames per second is 0.5 s into the target, which at 2 per second adds 1 to the distance of
    // 3.
    const as::dg_transition::trans point{3.0f, 0, 15};
    EXPECT_TRUE(dg.calc_trans_weight(weight, env.context, 10.0f, {}, env.object->xform, source, source_rd, &first,
                                     point, 0.0f, as::dg_transition::no_limit, env.object.get()));
    EXPECT_FLOAT_EQ(weight, 4.0f);
    // The best weight is now 4, the same as this point's own. A tie is not enough to replace it.
    EXPECT_FALSE(dg.calc_trans_weight(weight, env.context, 4.0f, {}, env.object->xform, source, source_rd, &first,
                                      point, 0.0f, as::dg_transition::no_limit, env.object.get()))
        << "a point no lighter than the best is dropped before any movement";
}

TEST_F(as_dg_transition, the_goal_adds_the_position_error_and_the_unwrapped_heading_error)
{
    // The target turns by 3.1 about the vertical: heading -3.1. The goal
    // lies where the movement ends, heading 3.1.
    first.turn = 3.1f;
    uskeleton::motion_key goal_key;
    // The half angle of -1.55 makes a turn of -3.1, the opposite of the target's, and heading()
    // reads it as +3.1.
    goal_key.rotation = {0, std::sin(-1.55f), 0, std::cos(-1.55f)};
    as::dg_transition::goal aim{as::dg_transition::key_matrix(goal_key), true, true};
    EXPECT_NEAR(as::dg_transition::heading(aim.transform), 3.1f, 1e-5f);
    bool accepted = false;
    // The position error is 0, so the heading decides: 3.1 - (-3.1) = 6.2, times 5, plus the
    // distance 1 gives 32. Wrapped to the shorter way round, the error would be about 0.08.
    EXPECT_NEAR(weight_of({1.0f, 0, 0}, aim, as::dg_transition::no_limit, accepted), 1.0f + 5.0f * 6.2f, 1e-4f);
    EXPECT_TRUE(accepted);

    aim.rotation = false;
    aim.transform.c = {0, 0, 2, 1};
    // The heading is now left out, although the target still turns. The target ends at the origin,
    // 2 m from the goal, so the weight is 1 + 10 = 11.
    EXPECT_NEAR(weight_of({1.0f, 0, 0}, aim, as::dg_transition::no_limit, accepted), 1.0f + 5.0f * 2.0f, 1e-4f);
}

TEST_F(as_dg_transition, the_travel_limit_is_the_named_float_parameter_and_half_a_metre)
{
    EXPECT_EQ(dg.max_travel(env.context), as::dg_transition::no_limit) << "no parameter named";
    as::param_values values;
    // Entry 0 gets a float, while entry 1 keeps its default value and serves as the parameter of
    // the wrong type.
    ASSERT_TRUE(values.resize(2));
    values[0] = uskeleton::variant::number(2.0f);
    env.context.params = &values;
    dg.max_distance = 1;
    EXPECT_EQ(dg.max_travel(env.context), as::dg_transition::no_limit) << "not a float";
    dg.max_distance = 0;
    EXPECT_FLOAT_EQ(dg.max_travel(env.context), 2.5f);

    // The goal sits at the origin, where the target's movement ends, so the two calls below differ
    // just in how far the source travels.
    as::dg_transition::goal aim{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, true, false};
    bool accepted = false;
    source.travel = 2.4f;
    (void)weight_of({1.0f, 0, 0}, aim, dg.max_travel(env.context), accepted);
    EXPECT_TRUE(accepted);
    // The limit is 2.0 + 0.5 = 2.5: a source that moves 2.4 m is accepted and one that moves 2.6 m
    // is not.
    source.travel = 2.6f;
    (void)weight_of({1.0f, 0, 0}, aim, dg.max_travel(env.context), accepted);
    EXPECT_FALSE(accepted);
}

TEST_F(as_dg_transition, with_use_movement_the_level_must_take_the_predicted_path)
{
    dg.choice().use_movement = 1;
    first.travel = 3.0f;
    // The goal lies at x = 3, exactly where the target's 3 m of travel end. The position error is
    // 0 and the weight is the bare distance of 1.
    as::dg_transition::goal aim{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 0, 0, 1}}, true, false};
    bool accepted = false;
    env.object->reach_limit = 4.0f;
    EXPECT_FLOAT_EQ(weight_of({1.0f, 0, 0}, aim, as::dg_transition::no_limit, accepted), 1.0f);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(env.object->checks, 2u) << "the source's end, then the target's end";
    // The source does not move and still passes at x = 0, but the target's end at x = 3 is now out
    // of reach, and that alone rejects the point.
    env.object->reach_limit = 2.0f;
    (void)weight_of({1.0f, 0, 0}, aim, as::dg_transition::no_limit, accepted);
    EXPECT_FALSE(accepted);
}

TEST_F(as_dg_transition, a_later_target_wins_only_with_a_strictly_lower_weight)
{
    const struct {
        float second_distance;
        // The first target's best point is its second one, at 0.7. An equal 0.7 in the second
        // target leaves the choice where it is, and 0.69 moves it.
        s32 target;
    } cases[] = {{0.7f, 0}, {0.69f, 1}};
    for (const auto& c : cases) {
        set_dg_points(dg, {{{0.9f, 0, 0}, {0.7f, 0, 0}}, {{c.second_distance, 0, 0}}});
        s32 target = -1, point = -1;
        dg.find_trans(target, point, &source, source_rd, 0.0f, as::dg_transition::no_limit, env.context);
        EXPECT_EQ(target, c.target) << c.second_distance;
        EXPECT_EQ(point, c.target == 0 ? 1 : 0);
    }
    // Both start at 0, a valid index, so the -1 found below must have been written by the search.
    s32 target = 0, point = 0;
    dg.find_trans(target, point, &first, nullptr, 0.0f, as::dg_transition::no_limit, env.context);
    EXPECT_EQ(target, -1) << "a source without its record";
    EXPECT_EQ(point, -1);
}

// The first target moves 1 m along x to its end, toward the object that
// graph parameter 0 names, at x = 3 (taken at the block's offset); the
// second has no goal. A goal's position error outweighs the first's lighter
// point unless the offset brings the destination to where it ends.
TEST_F(as_dg_transition, an_ideal_move_target_is_weighed_against_the_destination_its_parameter_names)
{
    gtl::intrusive_ptr<uobject> destination(new uobject);
    destination->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 0, 0, 1}};
    scripted_control::params values;
    ASSERT_TRUE(values.resize(1));
    // The parameter holds a weak pointer, so `destination` stays the sole owner and the test can
    // end the object's life later.
    values[0].assign(gtl::weak_ptr<uobject>(destination));
    env.context.params = &values;
    first.travel = 1.0f;
    first.ideal.pos_target = 0;
    set_dg_points(dg, {{{1.0f, 0, 0}}, {{2.0f, 0, 0}}});
    // The second target weighs 2 throughout. The first weighs 1 without a goal, 1 + 5 x 2 = 11
    // when it ends at x = 1 with the goal at x = 3, and 1 again when the offset of -2 moves the
    // goal to x = 1.
    const struct {
        bool offers;
        float offset_x;
        u16 parameter;
        s32 target;
        const char* why;
    } cases[] = {
        {false, 0.0f, 0, 0, "no goal: the lighter point"},
        {true, 0.0f, 0, 1, "2 m short of the goal: 1 + 5 x 2"},
        {true, -2.0f, 0, 0, "the offset puts the goal where it ends"},
        {true, 0.0f, 1, 0, "a parameter that names nothing gives no goal"},
    };
    for (const auto& c : cases) {
        first.offers_goal = c.offers;
        first.ideal.dest_offset_t = {c.offset_x, 0, 0, 0};
        first.ideal.pos_target = c.parameter;
        const as::dg_transition::goal aim = as::dg_transition::goal_of(&first, env.context);
        EXPECT_EQ(aim.position, c.offers && c.parameter == 0) << c.why;
        // An ideal move gives a place to reach but no heading here, so the heading error stays out
        // of the weight.
        EXPECT_FALSE(aim.rotation) << c.why;
        s32 target = -1, point = -1;
        dg.find_trans(target, point, &source, source_rd, 0.0f, as::dg_transition::no_limit, env.context);
        EXPECT_EQ(target, c.target) << c.why;
    }
    EXPECT_FALSE(as::dg_transition::goal_of(&second, env.context).position) << "no ideal move";
    // Dropping the sole strong reference leaves the parameter in the list with nothing behind it.
    // goal_of has to notice that and return no goal.
    destination.reset();
    first.offers_goal = true;
    first.ideal.dest_offset_t = {0, 0, 0, 0};
    first.ideal.pos_target = 0;
    EXPECT_FALSE(as::dg_transition::goal_of(&first, env.context).position) << "a destination no longer alive";
    // `values` ends with the test body, while TearDown still uses the context afterwards.
    env.context.params = nullptr;
}

TEST_F(as_dg_transition, the_match_is_searched_once_and_fires_when_the_source_reaches_its_frame)
{
    // The first target weighs 1 + 2 x 0.5 = 2, the same as the second, and keeps the choice
    // because a tie does not replace the earlier one.
    set_dg_points(dg, {{{1.0f, 30, 15}}, {{2.0f, 0, 0}}});
    u32 time = 0;
    EXPECT_FALSE(evaluate(0, 100, 2000, time)) << "the source frame is a second away";
    // The search has run and its match is stored, although the transition did not fire.
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(dg.outer_to(rd), &first);
    EXPECT_EQ(dg.matched(rd), &dg.transes[0].transes[0]);
    EXPECT_TRUE(evaluate(1, 100, 2000, time));
    // Frame 30 is 1000 ms into the source at 30 frames per second, counted from the evaluation's
    // start at 100.
    EXPECT_EQ(time, 1100u) << "predicted when the source reaches frame 30";

    // A better point added later does not change the stored match.
    ASSERT_TRUE(dg.transes[1].transes.push_back({0.0f, 0, 0}));
    EXPECT_TRUE(evaluate(1, 100, 2000, time));
    EXPECT_EQ(dg.outer_to(rd), &first);

    // Started: the target plays from the point's frame 15.
    as::runtime_data* handed = source_rd;
    // From here the transition owns the source's data, so the fixture's pointer is cleared before
    // TearDown could stop it.
    source_rd = nullptr;
    ASSERT_TRUE(dg.start(rd, &source, handed, 1100, env.context));
    // Frame 15 is half a second in, the moment whose pose was matched against the source's frame
    // 30.
    EXPECT_FLOAT_EQ(first.set_time, 15 * as::dg_transition::frame);
}

TEST_F(as_dg_transition, without_points_or_a_motion_source_it_never_fires)
{
    u32 time = 0;
    EXPECT_FALSE(evaluate(1, 0, 1000, time)) << "no points";
    set_dg_points(dg, {{}, {}});
    EXPECT_FALSE(evaluate(1, 0, 1000, time)) << "targets without points";
    // Without a match no record is made, so a transition that cannot fire costs its caller nothing
    // to clean up.
    EXPECT_EQ(rd, nullptr);
    set_dg_points(dg, {{{1.0f, 0, 0}}, {}});
    graph_doubles::probe plain;
    as::runtime_data* plain_rd = nullptr;
    plain.start(plain_rd, 0, env.context, str_shared());
    // A point exists by now, so the refusal comes from the source, which is not a motion block.
    EXPECT_FALSE(dg.evaluate(rd, 1, 0, 1000, time, nullptr, &plain, plain_rd, nullptr, {}, env.context));
    plain.stop(plain_rd, 0, env.context, 0);
    // The same point with a motion source fires even without prediction, which confirms that the
    // plain probe was the reason above.
    EXPECT_TRUE(evaluate(0, 0, 1000, time)) << "frame 0 is reached at once";
}

vfx::bytes dg_active_of(const as::dg_transition& dg, const as::runtime_data* rd)
{
    return vfx::archive_bytes(in_place, [&](u_archive& out) { dg.save_active(rd, nullptr, out, {}); });
}

TEST_F(as_dg_transition, the_saved_match_loads_back_and_one_beyond_the_lists_fails_the_archive)
{
    set_dg_points(dg, {{{1.0f, 0, 9}}, {{2.0f, 0, 0}, {0.5f, 3, 6}}});
    u32 time = 0;
    // This call is here to make the record. It picks point 1 of the second target, which weighs
    // 0.5 + 2 x 0.2 = 0.9, and its source frame 3 lies 100 ms ahead, within the limit.
    ASSERT_TRUE(evaluate(1, 0, 1000, time));

    // The rows are the last valid match, no match at all (all ones in both fields), a target
    // beyond the two lists, and a point beyond the first target's single one.
    const struct {
        u32 source_idx;
        u32 trans_idx;
        bool fails;
        float start_time;
    } cases[] = {{1, 1, false, 6 * as::dg_transition::frame},
                 {0xFFFFFFFFu, 0xFFFFFFFFu, false, 0.0f},
                 {2, 0, true, 0.0f},
                 {0, 1, true, 0.0f}};
    for (const auto& c : cases) {
        // The match is written into the record by hand, so the save can carry indices that a
        // search would not produce.
        auto& run = *static_cast<as::dg_transition_runtime_data*>(rd);
        run.source_idx = c.source_idx;
        run.trans_idx = c.trans_idx;
        const vfx::bytes saved = dg_active_of(dg, rd);
        as::runtime_data* loaded = nullptr;
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
        dg.load_active(loaded, nullptr, *in, 0, env.context);
        // A damaged match fails the archive, but the load still makes a record, so it must be
        // cleared of the bad indices and destroyed like the others.
        EXPECT_EQ(in->failed(), c.fails) << c.source_idx << " " << c.trans_idx;
        ASSERT_NE(loaded, nullptr);
        if (!c.fails) {
            EXPECT_EQ(dg_active_of(dg, loaded), saved);
            // The target starts at the saved point's frame, or at 0.
            as::runtime_data* target_rd = nullptr;
            ASSERT_TRUE(dg.start_ex_one(loaded, &second, target_rd, 0, env.context, str_shared()));
            // Frame 6 gives 0.2 s. Without a match the time is set to 0, which replaces the 0.2
            // left by the row before and shows that the call was made.
            EXPECT_FLOAT_EQ(second.set_time, c.start_time);
            second.stop(target_rd, 0, env.context, 0);
        } else {
            EXPECT_EQ(dg.matched(loaded), nullptr) << "the damaged match is not kept";
        }
        dg.destroy_runtime_data(loaded, env.context);
    }
}

// The two position fields come first because a block's record starts with them and the
// transition's own settings follow.
vfx::bytes dg_record_of(const vfx::transition_settings& settings)
{
    const vfx::script_block block = vfx::transition_block(settings, "state/dg_transition");
    return vfx::archive_bytes(in_place, [&](u_archive& out) {
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        block.settings(out);
    });
}

TEST(as_dg_transition_record, the_points_and_floats_load_and_save_and_follow_the_target_count)
{
    vfx::transition_settings settings;
    settings.chooser.sources = 3;
    settings.chooser.use_movement = true;
    // There is one list per target, with an empty one in the middle to show that its place is
    // kept. 65535 is the largest frame a 16-bit field can hold.
    settings.dg.points = {{{12.5f, 4, 7}, {30.0f, 9, 2}}, {}, {{1.0f, 0, 65535}}};
    settings.dg.time_mul = 3.0f;
    settings.dg.plan_blend_time = 0.2f;
    const vfx::bytes data = dg_record_of(settings);

    as::dg_transition dg;
    as::block_data& block = dg;
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(data));
    block.load_dynamic(nullptr, *in, {});
    ASSERT_FALSE(in->failed());
    EXPECT_EQ(in->unread(), 0);
    ASSERT_EQ(dg.transes.size(), 3u);
    ASSERT_EQ(dg.transes[0].transes.size(), 2u);
    EXPECT_EQ(dg.transes[0].transes[1].from_frame, 9u);
    EXPECT_EQ(dg.transes[2].transes[0].to_frame, 65535u);
    EXPECT_EQ(dg.choice().sources.size(), 3u);
    EXPECT_EQ(dg.choice().use_movement, 1u);
    EXPECT_FLOAT_EQ(dg.time_mul, 3.0f);
    EXPECT_FLOAT_EQ(dg.plan_blend_time, 0.2f);
    // Equal bytes show that the points, the floats and the chooser's settings come back in the
    // same order and width.
    EXPECT_EQ(vfx::archive_bytes(in_place, [&](u_archive& out) { block.save_dynamic(nullptr, out, {}); }), data);

    // Fewer point lists than targets gain empty ones; extra lists go.
    for (const u32 targets : {4u, 1u}) {
        settings.chooser.sources = targets;
        as::dg_transition other;
        as::block_data& other_block = other;
        const vfx::bytes shorter = dg_record_of(settings);
        u_archive_ptr again = create_u_archive_stream(graph_test::reader_of(shorter));
        other_block.load_dynamic(nullptr, *again, {});
        ASSERT_FALSE(again->failed());
        EXPECT_EQ(other.transes.size(), targets);
        EXPECT_EQ(other.transes[0].transes.size(), 2u);
    }
}

} // namespace
