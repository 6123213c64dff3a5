// Counters: the four kinds' tests in their orders, the unset value and
// the initial value, steps at the ends of the s32 range, a test whose
// output changes the counter, level and save data, clones.

#include <gtest/gtest.h>

#include <climits>

#include "support/log_capture.h"
#include "vs_blocks/logic/vs_counters.h"
#include "vs_blocks/logic_graph.h"

namespace {

using namespace logic_test;

// The position is the input number used in links: "+" is input 1, which the self-link test below
// relies on.
const strings counter_inputs = {"in touch", "in +", "in -", "in reset"};
const strings zero_outputs = {"? == 0"};
// The names are compared as whole strings, so the two spaces in "? <  ref" and "? >  ref" count.
const strings ref_outputs = {"? == 0", "? <  ref", "? == ref", "? >  ref"};

// The two fixed outputs come first, so the output for value i stands at position 2 + i. With a
// quant of 2 the row is "? <  0", "? >= Qnt", "? == 0", "? == 1".
strings sel_outputs(u32 quant)
{
    strings names = {"? <  0", "? >= Qnt"};
    for (u32 i = 0; i < quant; ++i)
        names.push_back("? == " + std::to_string(i));
    return names;
}

class counters : public logic_graph {
protected:
    // The counter wired to relays on each of its outputs.
    void load_counter(const vfx::script_block& record, const strings& outputs)
    {
        ASSERT_TRUE(load_wired(record, outputs));
    }
    // All four kinds derive from this base, so one accessor serves them. The reference belongs to
    // the block now loaded; fetch it again after each load.
    vs::counter_base& counter() { return tested_as<vs::counter_base>(); }
};

TEST_F(counters, pin_rows)
{
    struct test_case {
        vfx::script_block record;
        strings outputs;
    };
    // A quant of 12 reaches two-digit names, and 0 leaves just the two fixed outputs.
    const test_case cases[] = {
        {vfx::counter_block(1), zero_outputs},
        {vfx::counter_ref_block(true, 1, 0), ref_outputs},
        {vfx::counter_ref_block(false, 1, 0), ref_outputs},
        {vfx::counter_sel_block(1, 2), sel_outputs(2)},
        {vfx::counter_sel_block(1, 12), sel_outputs(12)},
        {vfx::counter_sel_block(1, 0), sel_outputs(0)},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(each.record.type + " outputs " + std::to_string(each.outputs.size()));
        load_counter(each.record, each.outputs);
        strings expected = counter_inputs;
        for (const std::string& name : each.outputs)
            expected.push_back("out " + name);
        EXPECT_EQ(pin_names(tested()), expected);
        graph().unload();
    }
}

// The plain counter and the selector test after every step, while the reference counter does so
// only when its first argument is true. "reset" goes back to the initial value without testing, so
// a counter reset to 0 stays silent until the next "touch".
TEST_F(counters, changes_and_tests)
{
    struct test_case {
        const char* title;
        vfx::script_block record;
        strings outputs;
        strings steps;
        const char* fired;
    };
    // Counting down from 3 passes 2 and 1, fires at 0, is silent at -1 and fires again when "+"
    // returns to 0. With reference 2, a value of 0 meets two tests at once and fires "? == 0"
    // before "? <  ref". In the selector with quant 2, the value 2 has no numbered output and goes
    // to "? >= Qnt"; with quant 0 even the value 0 does.
    const test_case cases[] = {
        {"counting down from 3", vfx::counter_block(3), zero_outputs, {"-", "-", "-", "-", "+"},
         "- | - | - -> ? == 0 | - | + -> ? == 0"},
        {"standing at 0", vfx::counter_block(0), zero_outputs, {"touch", "reset", "+", "reset", "touch"},
         "touch -> ? == 0 | reset | + | reset | touch -> ? == 0"},
        {"reset to a non-zero start", vfx::counter_block(2), zero_outputs, {"-", "-", "reset", "touch"},
         "- | - -> ? == 0 | reset | touch"},
        {"reference, tested on touch only", vfx::counter_ref_block(false, 1, 2), ref_outputs, {"+", "touch"},
         "+ | touch -> ? == ref"},
        {"reference, tested on every step", vfx::counter_ref_block(true, 1, 2), ref_outputs,
         {"+", "+", "-", "-", "-"},
         "+ -> ? == ref | + -> ? >  ref | - -> ? == ref | - -> ? <  ref | - -> ? == 0, ? <  ref"},
        {"zero and the reference together", vfx::counter_ref_block(true, 0, 0), ref_outputs, {"touch"},
         "touch -> ? == 0, ? == ref"},
        {"selector", vfx::counter_sel_block(1, 2), sel_outputs(2), {"touch", "+", "-", "-", "-"},
         "touch -> ? == 1 | + -> ? >= Qnt | - -> ? == 1 | - -> ? == 0 | - -> ? <  0"},
        {"selector without numbered outputs", vfx::counter_sel_block(0, 0), sel_outputs(0), {"touch", "-"},
         "touch -> ? >= Qnt | - -> ? <  0"},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(each.title);
        load_counter(each.record, each.outputs);
        EXPECT_EQ(run(each.steps), each.fired);
        graph().unload();
    }
}

// One s32 value is set aside to mean "unset", and effective() then gives the initial value
// instead. A step that lands on it therefore seems to undo itself: INT_MIN + 2 stepped down reads
// as INT_MIN + 2 again. Plain signed overflow is undefined in C++, so the wrap at either end must
// not rest on it.
TEST_F(counters, steps_wrap_at_the_ends_of_the_range_and_landing_on_the_unset_value_unsets)
{
    struct test_case {
        s32 initial;
        const char* step;
        s32 current;
        s32 effective;
    };
    const test_case cases[] = {
        {INT_MAX, "+", INT_MIN, INT_MIN},
        {INT_MIN, "-", INT_MAX, INT_MAX},
        // INT_MIN + 1 is the unset value.
        {INT_MIN, "+", vs::counter_base::unset, INT_MIN},
        {INT_MIN + 2, "-", vs::counter_base::unset, INT_MIN + 2},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(std::to_string(each.initial) + " " + each.step);
        // Testing on steps is off, so the step changes the value and fires nothing.
        load_counter(vfx::counter_ref_block(false, each.initial, 0), ref_outputs);
        (void)run({each.step});
        EXPECT_EQ(counter().current_value, each.current);
        EXPECT_EQ(counter().effective(), each.effective);
        graph().unload();
    }
}

TEST_F(counters, later_steps_of_a_test_see_a_change_made_by_an_earlier_output)
{
    // "? == 0" feeds the counter's own "+": the comparisons after it see 1.
    vfx::script_graph record;
    // Testing on steps is off here; otherwise the "+" fed back below would start a test inside the
    // running one and add its outputs to the trace.
    const s16 item = record.add(vfx::counter_ref_block(false, 0, 0));
    for (u32 i = 0; i < ref_outputs.size(); ++i)
        record.link(item, s16(i), record.add(vs_test::relay_block(i)), 0);
    // Made after the relay's link on the same output, so "? == 0" is noted first and then the
    // value becomes 1. Against reference 0 the remaining comparisons find 1, and "? >  ref" fires
    // instead of "? == ref".
    record.link(item, 0, item, 1);
    ASSERT_TRUE(load(record, ref_outputs));
    EXPECT_EQ(run({"touch"}), "touch -> ? == 0, ? >  ref");
    EXPECT_EQ(counter().current_value, 1);
}

// The current value is written before the initial one: 4 stepped down once saves as 3, 4.
TEST_F(counters, save_data_holds_both_values_and_the_unset_value_restores_an_unset_counter)
{
    load_counter(vfx::counter_block(4), zero_outputs);
    (void)run({"-"});
    EXPECT_EQ(save_data(), vfx::archive_bytes(0, [](u_archive& out) { vfx::write_counter_state(out, 3, 4); }));

    // The saved initial value 0 replaces the 4 from the level data, and the unset counter takes it
    // as its effective value, so "touch" fires "? == 0".
    flow_test::restore_state(tested(), [](u_archive& out) { vfx::write_counter_state(out, vs::counter_base::unset, 0); });
    EXPECT_EQ(counter().current_value, vs::counter_base::unset);
    EXPECT_EQ(counter().value, 0) << "the saved initial value";
    EXPECT_EQ(run({"touch"}), "touch -> ? == 0");

    support::log_capture log;
    // The first field is whole and readable, yet 7 must not be kept, because the second is
    // missing. The value still being unset also shows that the "touch" above did not settle it.
    flow_test::restore_state(tested(), [](u_archive& out) { out.w_s32(0, "current_value", "s32", 7); });
    EXPECT_TRUE(log.has("!G"));
    EXPECT_EQ(counter().current_value, vs::counter_base::unset) << "a cut record changes nothing";
}

TEST_F(counters, level_data_round_trip_and_damage)
{
    struct test_case {
        vfx::script_block record;
        strings outputs;
    };
    // Negative values check that the sign survives, and the selector with 255 numbered outputs has
    // 257 in all.
    const test_case cases[] = {
        {vfx::counter_block(-5), zero_outputs},
        {vfx::counter_ref_block(true, 3, -9), ref_outputs},
        {vfx::counter_ref_block(false, 0, 12), ref_outputs},
        {vfx::counter_sel_block(2, 255), sel_outputs(255)},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(each.record.type);
        load_counter(each.record, each.outputs);
        EXPECT_EQ(level_data(), record_of(each.record));

        // Taken before the damaged load, as the state that load must leave in place.
        const bytes before = level_data();
        support::log_capture log;
        const bytes cut = record_of(each.record);
        // Only the last byte is dropped, so the fields before it can still be read. Comparing the
        // whole level data afterwards catches a block that stored some of them before it noticed
        // the damage.
        archive_test::reading in(bytes(cut.begin(), cut.end() - 1));
        tested().load_dynamic(*in, 20);
        EXPECT_TRUE(log.has("!G"));
        EXPECT_EQ(level_data(), before) << "a cut record changes nothing";
        graph().unload();
    }
}

// Blocks made without a record show the constructors' defaults: the current value is unset and
// effective() gives the initial 1. A new selector starts with two numbered outputs.
TEST_F(counters, new_blocks_stand_at_1_and_the_reference_caption_is_its_number)
{
    vs::counter_ref<true> made;
    EXPECT_EQ(made.current_value, vs::counter_base::unset);
    EXPECT_EQ(made.effective(), 1);
    made.reference = -42;
    EXPECT_STREQ(made.view_info().c_str(), "-42");
    EXPECT_EQ(vs::counter_sel().numbered.output_count(), 2u);
}

// After "+" the current value 6 differs from the initial 5, so a copy that mixed them up or went
// back to the start would show. The last numbered output must bring its link along, not just its
// name.
TEST_F(counters, a_clone_copies_values_and_numbered_outputs)
{
    load_counter(vfx::counter_sel_block(5, 3), sel_outputs(3));
    (void)run({"+"});
    const auto* manager = vs_object_factory().find(tested().block_clsid());
    ASSERT_NE(manager, nullptr);
    std::unique_ptr<vs::block> copy(manager->clone_instance(&tested()));
    auto& clone = static_cast<vs::counter_sel&>(*copy);
    EXPECT_EQ(clone.current_value, 6);
    EXPECT_EQ(clone.value, 5);
    EXPECT_EQ(clone.numbered.output_count(), 3u);
    EXPECT_EQ(clone.numbered.outputs()[2].size(), 1u);
    EXPECT_EQ(pin_names(clone), pin_names(tested()));
}

} // namespace
