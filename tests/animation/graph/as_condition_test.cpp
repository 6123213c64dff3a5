// Transition conditions: the parameter tests (operators, the type check,
// periods, bounds, indexes out of range), the event tests on fired and
// coming events, the progress and time thresholds, and the script form with
// every variant code and damaged counts.

#include <gtest/gtest.h>

#include <vector>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_events.h"
#include "animation/graph/transitions/as_condition.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "support/log_capture.h"

namespace {

using graph_doubles::probe;
using graph_doubles::probe_record;
using graph_test::in_place;
using uskeleton::variant;

// A skeleton with the parameters "yaw" (period 2π) and "mode", "speed",
// "pose" (no period).
gtl::intrusive_ptr<uskeleton::skeleton_value> param_skeleton()
{
    gtl::intrusive_ptr<uskeleton::skeleton_value> out(new uskeleton::skeleton_value);
    // The order fixes the indexes that the tests below use: yaw 0, mode 1, speed 2, pose 3.
    for (const char* name : {"yaw", "mode", "speed", "pose"}) {
        uskeleton::param p;
        p.name = str_shared(name);
        p.loop = std::string(name) == "yaw" ? 6.283185f : 0.0f;
        (void)out->params.push_back(p);
    }
    return out;
}

as::param_condition test_of(u16 param, u8 op, const variant& value0, const variant& value1 = {})
{
    as::param_condition cond;
    cond.param = param;
    cond.op = op;
    cond.value0 = value0;
    cond.value1 = value1;
    return cond;
}

// Operator 2 is a range for numbers and a choice between two values for strings. Operator 1 asks
// only whether a value is set, so the number 0 passes. Operator 0 with a float in value0 turns a
// float away and lets a string through.
TEST(as_param_condition, each_operator_tests_the_value_as_its_type_says)
{
    const auto skeleton = param_skeleton();
    const variant f1 = variant::number(1), f2 = variant::number(2), f3 = variant::number(3), f5 = variant::number(5);
    const variant u3 = variant::uint16(3), u5 = variant::uint16(5);
    const variant walk = variant::string(str_shared("walk")), run = variant::string(str_shared("run"));
    struct row {
        const char* what;
        as::param_condition cond;
        variant value;
        bool passes;
    };
    // Yaw 7.5 less its period 6.283185 is 1.216815, which lies in [1, 2); speed has no period, so
    // its 7.5 stays outside the same range. The upper bound is where the number types differ: a
    // float 5 fails against 5, a u16 5 passes.
    const row rows[] = {
        {"float range wraps by the period", test_of(0, 2, f1, f2), variant::number(7.5f), true},
        {"the same range without a period", test_of(2, 2, f1, f2), variant::number(7.5f), false},
        {"a float upper bound is exclusive", test_of(2, 2, f3, f5), variant::number(5), false},
        {"a float lower bound is inclusive", test_of(2, 2, f3, f5), variant::number(3), true},
        {"a u16 upper bound is inclusive", test_of(3, 2, u3, u5), variant::uint16(5), true},
        {"a u16 below the range", test_of(3, 2, u3, u5), variant::uint16(2), false},
        {"a packed record is of the 16-bit class", test_of(3, 2, u3, u5), variant::packed({4, 0, 0, 0, 0}), true},
        {"a string equal to the upper value", test_of(1, 2, walk, run), variant::string(str_shared("run")), true},
        {"a string equal to neither", test_of(1, 2, walk, run), variant::string(str_shared("crawl")), false},
        {"an empty string, empty lower value", test_of(1, 2, variant::string(str_shared()), run),
         variant::string(str_shared()), true},
        {"an empty string, both values set", test_of(1, 2, walk, run), variant::string(str_shared()), false},
        {"op 0, empty value0: a set value", test_of(2, 0, {}), variant::number(4), true},
        {"op 0, float value0: a float", test_of(2, 0, f1), variant::number(4), false},
        {"op 0, float value0: a string", test_of(1, 0, f1), walk, true},
        {"op 1: a set value", test_of(2, 1, {}), variant::number(0), true},
        {"op 1: an empty value", test_of(2, 1, {}), variant(), false},
        {"a type neither bound matches", test_of(2, 2, u3, u5), variant::number(4), false},
        {"an unknown operator", test_of(2, 7, f1, f5), variant::number(4), false},
    };
    for (const row& each : rows) {
        // One place per parameter, and only the tested one is filled, so a condition that read a
        // wrong index would find an empty value.
        scripted_control::params values;
        ASSERT_TRUE(values.resize(4));
        values[each.cond.param] = each.value;
        EXPECT_EQ(as::evaluate_param_condition(each.cond, &values, skeleton.get()), each.passes) << each.what;
    }
}

TEST(as_param_condition, indexes_past_the_values_read_empty_and_past_the_skeleton_have_no_period)
{
    const auto skeleton = param_skeleton();
    scripted_control::params values;
    ASSERT_TRUE(values.resize(2));
    // Index 40 of two values reads as empty. The operators make that visible: 1, which asks for a
    // set value, fails, and 0 with an empty value0 passes. A null list reads the same way.
    EXPECT_FALSE(as::evaluate_param_condition(test_of(40, 1, {}), &values, skeleton.get())) << "past the values";
    EXPECT_TRUE(as::evaluate_param_condition(test_of(40, 0, {}), &values, skeleton.get()));
    EXPECT_FALSE(as::evaluate_param_condition(test_of(0, 1, {}), nullptr, skeleton.get())) << "no values at all";
    // Ten values stand against four parameters in the skeleton, so index 9 has a value but no
    // period; 7.5 is not brought down into [1, 2).
    ASSERT_TRUE(values.resize(10));
    values[9] = variant::number(7.5f);
    EXPECT_FALSE(as::evaluate_param_condition(test_of(9, 2, variant::number(1), variant::number(2)), &values,
                                              skeleton.get()))
        << "a parameter the skeleton lacks does not wrap";
    // Either half can make a test invalid: a parameter that is no_param or the operator 0xFF. A
    // condition skips such a test and does not fail on it.
    EXPECT_FALSE(as::valid_param_cond(test_of(as::block_data::no_param, 2, {})));
    EXPECT_FALSE(as::valid_param_cond(test_of(1, 0xFF, {})));
}

// ---- evaluation --------------------------------------------------------------------

class as_condition : public ::testing::Test {
protected:
    // Asks about the step from 1000 to 1033. time receives the moment at which the condition
    // passes. source_rd is null unless start_source() was called first, and the target is passed
    // without having been started.
    bool evaluate(int predict = 0, const int* ended = nullptr)
    {
        return cond.evaluate(predict, 1000, 1033, time, ended, &source, source_rd, &target, transition_events,
                             env.context);
    }
    ~as_condition() override
    {
        if (source_rd)
            source.stop(source_rd, 0, env.context, 0);
    }
    // start() has to come first, since it supplies the record that progress is written into. It
    // also fills source_rd, which makes the destructor stop the source.
    void start_source(float progress)
    {
        source.start(source_rd, 0, env.context, str_shared());
        static_cast<probe_record*>(source_rd)->progress = progress;
    }

    graph_doubles::graph_context env;
    as::condition cond;
    probe source, target;
    as::runtime_data* source_rd = nullptr;
    as::event_names transition_events;
    u32 time = 0;
};

TEST_F(as_condition, an_empty_condition_passes_at_the_start)
{
    EXPECT_TRUE(evaluate());
    EXPECT_EQ(time, 1000u);
}

TEST_F(as_condition, a_fired_event_passes_at_its_moment_without_asking_the_future)
{
    as::anim_event_set events;
    // The last number is the offset into the step: "land" at 30 gives 1000 + 30 = 1030, and "step"
    // is passed over because the condition does not name it. add() answers true for the dropped
    // repeat too, and the earlier entry is the one kept; the later would give 1060.
    ASSERT_TRUE(events.add({str_shared("step"), 0.5f, 45}));
    ASSERT_TRUE(events.add({str_shared("land"), 0.2f, 30}));
    ASSERT_TRUE(events.add({str_shared("land"), 0.2005f, 60}));
    env.context.events = &events;
    (void)cond.events_cond.push_back(str_shared("land"));
    EXPECT_TRUE(evaluate());
    EXPECT_EQ(time, 1030u);
    EXPECT_EQ(events.size(), 2u) << "the repeat within 0.001 is dropped";
}

TEST_F(as_condition, progress_thresholds_are_real_from_zero_and_a_wrapped_source_counts_one_more)
{
    start_source(0.05f);
    // Progress 0.05 is short of 0.9, but with one end counted it is 1.05 and passes. Without an
    // end, the same 0.05 meets a threshold of 0.0 and misses 0.06.
    cond.progress_cond = 0.9f;
    EXPECT_FALSE(evaluate());
    const int ended = 1;
    EXPECT_TRUE(evaluate(0, &ended));
    cond.progress_cond = 0.0f;
    EXPECT_TRUE(evaluate());
    cond.progress_cond = 0.06f;
    EXPECT_FALSE(evaluate());
    source.answers_progress = false;
    EXPECT_TRUE(evaluate()) << "a source that does not answer passes";
}

TEST_F(as_condition, current_time_thresholds_compare_seconds_and_predict_the_moment)
{
    start_source(0.5f);  // the probe's time: 1 s
    // The bound is inclusive, so 1 s meets 1.0. Unlike progress, the time gains nothing from an
    // end, and 1.25 stays out of reach with ended set.
    cond.current_time_cond = 1.0f;
    EXPECT_TRUE(evaluate());
    cond.current_time_cond = 1.25f;
    EXPECT_FALSE(evaluate());
    const int ended = 1;
    EXPECT_FALSE(evaluate(0, &ended)) << "an end adds nothing to the time";
    // Predicting, the source names the moment the threshold (plus 0.001 s)
    // is reached from the start.
    EXPECT_TRUE(evaluate(1));
    // 1.25 s and the added 0.001 s make 1251 ms, so the moment is 2251, far past the end of the
    // step at 1033: a prediction is not confined to the step.
    EXPECT_EQ(time, 1000u + 1251u);
}

TEST_F(as_condition, with_no_event_ahead_a_coming_event_passes_only_when_the_wait_is_not_forever)
{
    // The flag turns the event test round: it passes while the source has none of the named events
    // ahead and fails when one is coming, as long as max_wait_time keeps its default. With a limit
    // of 500, a coming event no longer holds the transition back.
    cond.flags = as::condition::no_event_ahead;
    (void)cond.events_cond.push_back(str_shared("land"));
    EXPECT_TRUE(evaluate()) << "none of the events lies ahead";
    source.event = str_shared("land");
    EXPECT_FALSE(evaluate());
    cond.max_wait_time = 500;
    EXPECT_TRUE(evaluate());
}

TEST_F(as_condition, phase_match_starts_the_target_when_it_reaches_the_shared_event_no_earlier)
{
    (void)cond.events_cond.push_back(str_shared("step"));
    (void)transition_events.push_back(str_shared("step"));
    // The source reaches "step" in 0.3 s. A target that needs 0.4 s from its start gets there 0.1
    // s later and may start now; one that needs 0.25 s would be 0.05 s early and is refused.
    // 0.2995 is early by only 0.0005 s, which is tolerated.
    source.event = target.event = str_shared("step");
    source.event_time = 0.3f;
    struct row {
        float target_time;
        bool passes;
    };
    for (const row& each : {row{0.2995f, true}, row{0.25f, false}, row{0.4f, true}}) {
        target.event_time_from_start = each.target_time;
        EXPECT_EQ(evaluate(), each.passes) << each.target_time;
    }
    target.event = str_shared("land");
    EXPECT_FALSE(evaluate()) << "different events";
    // Under this flag the target's event does not count: it is still "land", and the source's
    // "step", being named in events_cond, is enough.
    cond.flags = as::condition::next_event_match;
    EXPECT_TRUE(evaluate()) << "the source's next event is one of the condition's";
}

TEST_F(as_condition, parameter_tests_all_must_hold)
{
    scripted_control::params values;
    ASSERT_TRUE(values.resize(2));
    values[0] = variant::number(1.5f);
    env.context.params = &values;
    ASSERT_TRUE(cond.param_conds.push_back(test_of(0, 2, variant::number(1), variant::number(2))));
    ASSERT_TRUE(cond.param_conds.push_back(test_of(as::block_data::no_param, 2, {})));
    EXPECT_TRUE(evaluate()) << "an invalid test is skipped";
    // Parameter 1 has a place in values but was never set, so operator 1 fails and takes the whole
    // condition with it, although the first test still holds.
    ASSERT_TRUE(cond.param_conds.push_back(test_of(1, 1, {})));
    EXPECT_FALSE(evaluate());
    as::condition copy;
    copy = cond;
    EXPECT_EQ(copy.param_conds.size(), 3u);
    EXPECT_EQ(copy.param_conds[0].value1.fp32(), 2.0f);
}

// ---- the script --------------------------------------------------------------------

using vfx::variant_number;
using vfx::variant_text;
using vfx::variant_u16;

vfx::variant_setting code(u8 type)
{
    return vfx::variant_of_type(type);
}
vfx::variant_setting number(float value)
{
    return variant_number(value);
}

class as_condition_script : public ::testing::Test {
protected:
    // Writes the settings to bytes and reads them back into loaded, the same object on every call.
    // The answer is only whether the archive held; after a failure loaded may be partly filled.
    bool load(const vfx::condition_settings& settings, u8 options = in_place)
    {
        const vfx::bytes data = vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_condition(out, settings); });
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(data));
        loaded.load_dynamic(owner, *in, context);
        return !in->failed();
    }
    static vfx::param_cond_setting test(const char* param, vfx::variant_setting v0, vfx::variant_setting v1,
                                        u8 op = 2)
    {
        return {param, v0, v1, op};
    }

    as::empty owner;
    // The skeleton turns parameter names into indexes on load and back into names on save.
    as::ls_context context{param_skeleton(), nullptr};
    as::condition loaded;
};

TEST_F(as_condition_script, every_variant_code_loads_and_saves_as_written)
{
    vfx::condition_settings settings;
    settings.request = "jump";
    settings.events = {"land", "step"};
    settings.max_wait_time = 250;
    settings.flags = 0x03;
    settings.progress = 0.5f;
    settings.current_time = 1.25f;
    settings.params = {test("speed", number(1.5f), number(3.0f)), test("mode", variant_text("walk"), code(0)),
                       test("pose", variant_u16(7), code(12)), test("nothing", code(0), code(0), 1)};
    for (u8 options : {in_place, u8(in_place | 0x04)}) {
        // The second pass loads into a condition that is already full. Counts of 2 and 4 once more
        // show that a load replaces the lists; appending would give 4 and 8.
        ASSERT_TRUE(load(settings, options));
        EXPECT_EQ(loaded.request_cond, str_shared("jump"));
        ASSERT_EQ(loaded.events_cond.size(), 2u);
        EXPECT_EQ(loaded.max_wait_time, 250u);
        EXPECT_EQ(loaded.flags, 0x03);
        EXPECT_EQ(loaded.progress_cond, 0.5f);
        ASSERT_EQ(loaded.param_conds.size(), 4u);
        EXPECT_EQ(loaded.param_conds[0].param, 2);
        EXPECT_EQ(loaded.param_conds[0].value1.fp32(), 3.0f);
        EXPECT_EQ(loaded.param_conds[1].value0.string(), str_shared("walk"));
        EXPECT_EQ(loaded.param_conds[1].value1.kind(), 0);
        EXPECT_EQ(loaded.param_conds[2].value0.as_u16(), 7);
        EXPECT_EQ(loaded.param_conds[2].value1.kind(), 0) << "a type without a stored form reads back empty";
        EXPECT_EQ(loaded.param_conds[3].param, as::block_data::no_param) << "a name the skeleton lacks";
    }
    // Written back as it was read: the unknown name empty, the value of a
    // type without a stored form empty.
    const vfx::bytes saved = vfx::archive_bytes(in_place, [&](u_archive& out) { loaded.save_dynamic(owner, out, context); });
    settings.params[2].value1 = code(0);
    settings.params[3].param = "";
    EXPECT_EQ(saved, vfx::archive_bytes(in_place, [&](u_archive& out) { vfx::write_condition(out, settings); }));
}

TEST_F(as_condition_script, a_second_type_code_that_differs_resets_the_value)
{
    vfx::condition_settings settings;
    vfx::variant_setting changed = number(9.0f);
    // The form holds the type code twice, and where they differ the second wins. The stored 9.0 is
    // dropped and not converted, so the u16 reads 0 and not 9.
    changed.second_type = 10;
    settings.params = {test("speed", changed, code(0))};
    ASSERT_TRUE(load(settings));
    EXPECT_EQ(loaded.param_conds[0].value0.kind(), 10);
    EXPECT_EQ(loaded.param_conds[0].value0.as_u16(), 0);
    // To a type the form stores nothing of, the value empties: saved, it
    // reads back the same.
    changed.second_type = 12;
    settings.params = {test("speed", changed, code(0))};
    ASSERT_TRUE(load(settings));
    EXPECT_EQ(loaded.param_conds[0].value0.kind(), 0);
}

TEST_F(as_condition_script, a_smaller_final_count_keeps_the_first_tests)
{
    vfx::condition_settings settings;
    settings.params = {test("speed", number(1), code(0)), test("mode", code(0), code(0), 1),
                       test("pose", code(0), code(0), 1)};
    // Three tests are written, then the final count cuts the list to two. The second one left is
    // "mode", index 1 in the skeleton, so the cut is made at the end.
    settings.final_count = 2;
    ASSERT_TRUE(load(settings));
    ASSERT_EQ(loaded.param_conds.size(), 2u);
    EXPECT_EQ(loaded.param_conds[1].param, 1);
}

TEST_F(as_condition_script, damaged_counts_fail_the_archive_without_sizing_anything)
{
    struct row {
        const char* what;
        // In either count, -1 leaves what the writer takes from params, here 1; another number is
        // written in its place. The signed 64-bit type keeps -1 apart from every 32-bit count.
        s64 pre;
        s64 final;
        const char* line;
    };
    const row rows[] = {
        {"tests beyond the data", 0x10000000, -1, "268435456 parameter tests"},
        {"a final count above the first", -1, 5, "5 parameter tests kept of 1"},
    };
    for (const row& each : rows) {
        support::log_capture log;
        vfx::condition_settings settings;
        settings.params = {test("speed", number(1), code(0))};
        settings.pre_count = each.pre;
        settings.final_count = each.final;
        // Empties loaded for each row, so that tests found in it afterwards can only come from
        // this load.
        as::condition fresh;
        loaded = fresh;
        EXPECT_FALSE(load(settings)) << each.what;
        EXPECT_EQ(log.count(each.line), 1) << each.what;
        // One test was really stored, so one at most may be there. 268435456 or 5 entries would
        // mean that the list had been sized by the damaged count before it was checked.
        EXPECT_LE(loaded.param_conds.size(), 1u) << each.what;
    }
    support::log_capture log;
    const vfx::bytes data = vfx::archive_bytes(in_place, [](u_archive& out) {
        out.w_str(0, "request_cond", "stringz", str_shared());
        // 60000 fits the 16-bit count, but no name follows it. The load has to fail the archive
        // and leave the list empty, not filled with 60000 blank names.
        const u16 many = 60000;
        out.w_u16(0, "events_cond", "u16", many);
    });
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(data));
    loaded.load_dynamic(owner, *in, context);
    EXPECT_TRUE(in->failed()) << "an event count beyond the data";
    EXPECT_EQ(loaded.events_cond.size(), 0u);
}

} // namespace
