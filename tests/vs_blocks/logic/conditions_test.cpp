// Boolean conditions and the hub: the seven rules, evaluation one timer
// pass after "activate" or at once with auto_touch, and_2_ext clearing its
// inputs, pending evaluations dropped with the graph's level data and kept
// across a save, level and save data; the hub's pass-through.

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "vs_blocks/logic/vs_conditions.h"
#include "vs_blocks/logic_graph.h"

namespace {

using namespace logic_test;

// Listed in the order the block enumerates its outputs, as pin_rows checks. The wiring goes by
// position, so swapping the two names would swap the results of every table below.
const strings condition_outputs = {"then", "else"};

const char* const condition_types[] = {"logic/and-2", "logic/or-2", "logic/xor-2", "logic/adv/and-2-ext",
                                       "logic/and-3", "logic/or-3", "logic/xor-3"};

// Goes by the last character of the type: "logic/and-3" has three inputs, while
// "logic/adv/and-2-ext" ends in "t" and so counts as two. The string must not be empty.
bool three_inputs(const std::string& type)
{
    return type.back() == '3';
}

class conditions : public logic_graph {
protected:
    // ASSERT_TRUE needs a function that returns void, and its failure leaves this helper but not
    // the test that called it.
    void load_condition(const std::string& type, bool auto_touch)
    {
        ASSERT_TRUE(load_wired(vfx::condition_block(type, auto_touch), condition_outputs));
    }
};

// The row order matters because links name pins by number: the set inputs come before the clear
// inputs, so "1-" is input 4 on a two-input type and input 5 on a three-input one.
TEST_F(conditions, pin_rows)
{
    for (const char* type : condition_types) {
        SCOPED_TRACE(type);
        load_condition(type, false);
        const strings expected = three_inputs(type)
                                     ? strings{"in activate", "in *-", "in 1+", "in 2+", "in 3+", "in 1-", "in 2-",
                                               "in 3-", "out then", "out else"}
                                     : strings{"in activate", "in *-", "in 1+", "in 2+", "in 1-", "in 2-", "out then",
                                               "out else"};
        EXPECT_EQ(pin_names(tested()), expected);
        graph().unload();
    }
}

// Steps are parted by " | ", and the outputs a step fired follow "->" in firing order. "timer" is
// a timer pass and not a pin, so a deferred result shows on that step instead of on "activate".
TEST_F(conditions, rules_and_when_they_evaluate)
{
    struct test_case {
        const char* type;
        bool auto_touch;
        strings steps;
        const char* fired;
    };
    // The xor rule goes by an odd number of set inputs: for xor-3, one set gives "then", two
    // "else", and three "then" again. In the touching and-2-ext row, "2+" fires "else, then",
    // because clearing the inputs evaluates them again before the "then" of the first evaluation
    // goes out. "activate" still waits for the timer there, and finds the cleared inputs. In the
    // deferred row the clearing fires nothing by itself.
    const test_case cases[] = {
        // Deferred: nothing until the timer pass after "activate", one
        // evaluation per signal.
        {"logic/and-2", false, {"1+", "2+", "timer"}, "1+ | 2+ | timer"},
        {"logic/and-2", false, {"1+", "2+", "activate", "activate", "timer", "timer"},
         "1+ | 2+ | activate | activate | timer -> then, then | timer"},
        {"logic/and-2", false, {"1+", "activate", "timer"}, "1+ | activate | timer -> else"},
        // The inputs as they stand at the pass count, not at the signal.
        {"logic/and-2", false, {"1+", "activate", "2+", "timer"}, "1+ | activate | 2+ | timer -> then"},
        {"logic/or-2", true, {"1+", "1-"}, "1+ -> then | 1- -> else"},
        {"logic/or-2", false, {"2+", "activate", "timer"}, "2+ | activate | timer -> then"},
        {"logic/xor-2", true, {"1+", "2+", "1-"}, "1+ -> then | 2+ -> else | 1- -> then"},
        {"logic/and-3", true, {"1+", "2+", "3+", "2-"}, "1+ -> else | 2+ -> else | 3+ -> then | 2- -> else"},
        {"logic/or-3", true, {"3+", "3-"}, "3+ -> then | 3- -> else"},
        {"logic/xor-3", true, {"1+", "2+", "3+", "3-"}, "1+ -> then | 2+ -> else | 3+ -> then | 3- -> else"},
        // and_2_ext clears its inputs when it holds.
        {"logic/adv/and-2-ext", true, {"1+", "2+", "activate", "timer"},
         "1+ -> else | 2+ -> else, then | activate | timer -> else"},
        {"logic/adv/and-2-ext", false, {"1+", "2+", "activate", "timer", "activate", "timer"},
         "1+ | 2+ | activate | timer -> then | activate | timer -> else"},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(std::string(each.type) + (each.auto_touch ? " touching" : ""));
        load_condition(each.type, each.auto_touch);
        EXPECT_EQ(run(each.steps), each.fired);
        graph().unload();
    }
}

// The bits are written straight into the block, so no set pin fires beforehand. Clearing three of
// them at once must give a single "else", not one for each bit.
TEST_F(conditions, reset_with_auto_touch_evaluates_all_clear_as_else)
{
    for (const char* type : condition_types) {
        SCOPED_TRACE(type);
        load_condition(type, true);
        tested_as<vs::condition>().inputs = 0x07;
        EXPECT_EQ(run({"*-"}), "*- -> else");
        graph().unload();
    }
}

// These blocks are built without level data, so the constructors' defaults show. A record
// overrides them: the table above loads and-2-ext with auto_touch off and gets deferred
// evaluations.
TEST_F(conditions, a_new_and_2_ext_touches_on_every_change)
{
    vs::and_2_ext made;
    EXPECT_TRUE(made.auto_touch);
    EXPECT_FALSE(vs::and_2().auto_touch);
}

// The queue belongs to the engine, not to the graph, so unloading has to take the block's entries
// out of it.
TEST_F(conditions, an_evaluation_pending_when_the_graph_unloads_fires_nothing)
{
    load_condition("logic/or-2", false);
    (void)run({"1+", "activate", "activate"});
    // Each "activate" queues an entry of its own; two signals are not merged into one.
    EXPECT_EQ(engine.timing().queue().size(), 2u);
    graph().unload();
    EXPECT_EQ(engine.timing().queue().size(), 0u);
    // Emptied so that whatever shows up after the pass can come only from the pass itself.
    vs_test::trace().clear();
    timer_pass();
    EXPECT_TRUE(fired().empty());
}

// "1+" and "3+" set bits 0 and 2, which is 0x05. The expected save data is built from those bits
// alone. After the load, "2+" completes 0x07 and the evaluation queued before the save fires
// "then" without a second "activate".
TEST_F(conditions, a_pending_evaluation_and_the_inputs_survive_a_save)
{
    load_condition("logic/and-3", false);
    (void)run({"1+", "3+", "activate"});
    save_and_load();
    EXPECT_EQ(save_data(), vfx::archive_bytes(0, [](u_archive& out) { vfx::write_condition_state(out, 0x05); }));
    EXPECT_EQ(run({"2+", "timer"}), "2+ | timer -> then");
}

// A load masks the stored byte to the inputs the type has. For or-3, 0x0A is binary 1010: bit 3 is
// dropped and bit 1 stays, giving 0x02. Saving again writes the masked value, not the byte that
// was read.
TEST_F(conditions, save_data_keeps_only_the_input_bits)
{
    struct test_case {
        const char* type;
        u8 stored;
        u8 inputs;
    };
    const test_case cases[] = {
        {"logic/and-2", 0xFF, 0x03},
        {"logic/xor-3", 0xFF, 0x07},
        {"logic/or-3", 0x0A, 0x02},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(each.type);
        load_condition(each.type, false);
        const bytes saved =
            vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_condition_state(out, each.stored); });
        archive_test::reading in(saved);
        tested().load_active(*in, 0);
        EXPECT_EQ(tested_as<vs::condition>().inputs, each.inputs);
        EXPECT_EQ(save_data(), vfx::archive_bytes(0, [&](u_archive& out) {
                      vfx::write_condition_state(out, each.inputs);
                  }));
        graph().unload();
    }
}

// A record with no settings, or an empty save, must log an error and leave the fields as they
// were. auto_touch is loaded as true so that a fall back to false would show.
TEST_F(conditions, level_data_round_trip_and_damage)
{
    load_condition("logic/xor-2", true);
    EXPECT_TRUE(tested_as<vs::condition>().auto_touch);
    EXPECT_EQ(level_data(), record_of(vfx::condition_block("logic/xor-2", true)));

    support::log_capture log;
    archive_test::reading cut_short(record_of({"logic/xor-2", {}}));
    tested().load_dynamic(*cut_short, 20);
    EXPECT_TRUE(log.has("!G"));
    EXPECT_TRUE(tested_as<vs::condition>().auto_touch);

    // Without this the message from the level data would satisfy the next check as well.
    log.clear();
    tested_as<vs::condition>().inputs = 0x01;
    archive_test::reading empty(bytes{});
    tested().load_active(*empty, 0);
    EXPECT_TRUE(log.has("!G"));
    EXPECT_EQ(tested_as<vs::condition>().inputs, 0x01);
}

// The copy comes from the factory's manager for the block's class, and the unique_ptr owns it. It
// takes over the links too: its "then" already holds the one link to the relay.
TEST_F(conditions, a_clone_copies_inputs_and_auto_touch)
{
    load_condition("logic/and-3", true);
    (void)run({"1+", "3+"});
    const auto* manager = vs_object_factory().find(tested().block_clsid());
    ASSERT_NE(manager, nullptr);
    std::unique_ptr<vs::block> copy(manager->clone_instance(&tested()));
    const auto& clone = static_cast<const vs::condition&>(*copy);
    EXPECT_EQ(clone.inputs, 0x05);
    EXPECT_TRUE(clone.auto_touch);
    EXPECT_EQ(clone.then.size(), 1u);
}

// Adds nothing to the fixture; it gives the hub's tests a suite name of their own.
class hub : public logic_graph {};

TEST_F(hub, passes_each_signal_to_every_link_in_order)
{
    struct test_case {
        strings probes;
        const char* fired;
    };
    const test_case cases[] = {
        {{}, "in"},
        {{"a", "b", "c"}, "in -> a, b, c"},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(each.probes.size());
        // Wired by hand because all the relays hang on output 0. Relay i carries tag i, which
        // stands for probes[i], so "a, b, c" proves that links fire in the order they were made.
        // With no links the signal goes nowhere and the step reads just "in".
        vfx::script_graph record;
        const s16 item = record.add({"logic/hub", {}});
        for (u32 i = 0; i < each.probes.size(); ++i)
            record.link(item, 0, record.add(vs_test::relay_block(i)), 0);
        ASSERT_TRUE(load(record, each.probes));
        EXPECT_EQ(pin_names(tested()), (strings{"in in", "out out"}));
        EXPECT_EQ(tested().dcast_hub(), &tested());
        EXPECT_EQ(run({"in"}), each.fired);
        graph().unload();
    }
}

} // namespace
