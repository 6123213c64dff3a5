// Output holders: numbered pins named and counted from level data (fixed
// counts kept, dynamic counts 0 to 255 taken), the level data written back,
// activations that find no output, target queries routed to the current
// output, resizing that keeps links, and input objects that stand for their
// block.

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "vs_blocks/flow_graph.h"
#include "vs_blocks/logic/vs_outputs_holder.h"
#include "vs_blocks/logic/vs_switch.h"

namespace holder_test {

using flow_test::numbered;
using flow_test::run_steps;
using flow_test::strings;

// The settings bytes after the archive's options byte.
std::vector<u8> fields_of(const vs::block& item)
{
    // Skipping one byte relies on the saved settings never being empty.
    const std::vector<u8> all = flow_test::saved_settings(item);
    return std::vector<u8>(all.begin() + 1, all.end());
}

// stored_quant is what the level data says, outputs is what the block must end up with; they
// differ where a fixed block ignores the stored number.
struct count_case {
    const char* type;
    u8 stored_quant;
    u32 outputs;
};

TEST(outputs_holder, the_output_count_is_fixed_or_read_and_written_back_as_it_is_used)
{
    const count_case cases[] = {
        {"logic/switch-5", 5, 5},
        {"logic/switch-3", 7, 3},  // a fixed block keeps its count
        {"logic/switch-2", 0, 2},
        {"logic/switch_param", 12, 12},
        {"logic/switch_param", 0, 0},
        {"logic/switch_param", 255, 255},
    };
    for (const count_case& each : cases) {
        SCOPED_TRACE(std::string(each.type) + " quant " + std::to_string(each.stored_quant));
        flow_test::flow_graph graph(vfx::switch_block(each.type, each.stored_quant, 1));
        EXPECT_EQ(graph.outputs(), numbered("out-", each.outputs));
        EXPECT_EQ(graph.inputs(), (strings{"activate", "reset"}));
        // The count written is the one in use, not the one read: logic/switch-3 loaded with 7
        // writes 3. The final 1 is the value given to switch_block, passed through unchanged.
        EXPECT_EQ(fields_of(graph.block()), (std::vector<u8>{0, 0, 0, 0, u8(each.outputs), 1}))
            << "position zeros, the count used, then the block's own fields";
    }
}

TEST(outputs_holder, a_block_without_outputs_fires_nothing_on_activation)
{
    // With a count of 0 there is no valid index at all, so both inputs have to cope with an empty
    // pin list, before and after a reset.
    flow_test::flow_graph graph(vfx::switch_block("logic/switch_param", 0, 1));
    for (int i = 0; i < 3; ++i)
        graph.fire("activate");
    graph.fire("reset");
    graph.fire("activate");
    EXPECT_TRUE(graph.fired().empty());
}

// A holder whose rule the test sets, counting its failures.
class probe : public vs::outputs_holder_t<vs::outputs_holder_dynamic, vs::block, 30> {
public:
    // Stands in for a block's routing rule. The index is written even when the answer is false, so
    // the tests show that the return value, not the index, decides whether there is an output.
    bool calc_output(unsigned& index, int query) override
    {
        queries.push_back(query);
        index = answer;
        return routes;
    }
    void on_failed() override { ++failures; }

    unsigned answer = 0;
    bool routes = true;
    int failures = 0;
    std::vector<int> queries;
};

TEST(outputs_holder, an_activation_fires_the_named_output_or_calls_on_failed_once)
{
    probe holder;
    ASSERT_TRUE(holder.oquantity(3));
    vs_test::relay listener[3];
    for (u32 i = 0; i < 3; ++i) {
        listener[i].tag = i;
        ASSERT_TRUE(holder.outputs()[i].link(&listener[i].in));
    }
    // The trace is shared by whatever relays run, so earlier entries are dropped before the first
    // step and again after each one.
    vs_test::trace().clear();

    struct step {
        bool routes;
        unsigned answer;
        strings fired;
        int failures;
    };
    // failures is a running total, not a count per step: it stays at 1 through the third step,
    // which succeeds, and reaches 2 when index 3 is answered for pins 0 to 2.
    const step steps[] = {
        {true, 2, {"2:in"}, 0},
        {false, 1, {}, 1},
        {true, 0, {"0:in"}, 1},
        {true, 3, {}, 2},  // an index past the pins is no output
    };
    for (const step& each : steps) {
        holder.routes = each.routes;
        holder.answer = each.answer;
        holder.activate();
        EXPECT_EQ(vs_test::trace(), each.fired);
        EXPECT_EQ(holder.failures, each.failures);
        vs_test::trace().clear();
    }
    // One entry per activation shows that the rule is asked exactly once each time, with query 0,
    // even when the activation fails.
    EXPECT_EQ(holder.queries, (std::vector<int>{0, 0, 0, 0}));
}

TEST(outputs_holder, a_target_query_names_the_current_pin_with_the_callers_flag_or_leaves_the_pin)
{
    probe holder;
    ASSERT_TRUE(holder.oquantity(2));
    // A pin outside the holder serves as a marker: if pin still points here after a refused query,
    // the caller's pointer was left alone.
    vs::pin_output untouched;
    vs::pin_output* pin = &untouched;

    holder.answer = 1;
    EXPECT_TRUE(holder.get_output(pin, 1));
    EXPECT_EQ(pin, &holder.outputs()[1]);

    pin = &untouched;
    holder.routes = false;
    EXPECT_FALSE(holder.get_output(pin, 0));
    EXPECT_EQ(pin, &untouched);
    // The flags 1 and 0 arrive as the callers passed them, in order.
    EXPECT_EQ(holder.queries, (std::vector<int>{1, 0}));
    EXPECT_EQ(holder.failures, 0) << "a query is no activation";
}

TEST(outputs_holder, resizing_keeps_the_links_of_the_pins_that_stay_and_a_refusal_keeps_the_count)
{
    probe holder;
    vs_test::relay listener;
    ASSERT_TRUE(holder.oquantity(2));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(holder.outputs()[1].link(&listener.in));  // the third link lives on the heap

    // Growing from 2 to 30 pins must carry the three links of pin 1 over, and the added pins start
    // empty.
    ASSERT_TRUE(holder.oquantity(30));
    EXPECT_EQ(holder.output_count(), 30u);
    EXPECT_EQ(holder.outputs()[1].size(), 3u);
    EXPECT_EQ(holder.outputs()[29].size(), 0u);

    support::log_capture log;
    // A refused size returns false and logs, and the 30 pins already there stay.
    EXPECT_FALSE(holder.oquantity(70000));
    EXPECT_EQ(holder.output_count(), 30u);
    EXPECT_TRUE(log.has("! script block outputs: no room for more elements"));

    // Down to one pin and back to two: pin 1 had three links before, so finding none shows that it
    // was made anew rather than uncovered again.
    ASSERT_TRUE(holder.oquantity(1));
    ASSERT_TRUE(holder.oquantity(2));
    EXPECT_EQ(holder.outputs()[1].size(), 0u) << "a pin dropped by shrinking comes back empty";
}

TEST(outputs_holder, damaged_level_data_keep_the_count)
{
    struct damage_case {
        const char* type;
        u32 outputs;
    };
    for (const damage_case& each : {damage_case{"logic/switch_param", 0}, damage_case{"logic/switch-4", 4}}) {
        SCOPED_TRACE(each.type);
        // Made without level data, so the count to be kept is the one the type starts with: 0 for
        // the counted switch, 4 for logic/switch-4.
        const std::unique_ptr<vs::block> item = flow_test::made_block(each.type);
        support::log_capture log;
        flow_test::load_cut_settings(*item, std::nullopt);
        EXPECT_EQ(flow_test::output_names(*item), numbered("out-", each.outputs));
        EXPECT_TRUE(log.has("!G script [unknown]: damaged output count"));
    }
}

TEST(outputs_holder, a_damaged_current_output_is_kept)
{
    struct state_case {
        const char* type;
        const char* input;
    };
    for (const state_case& each : {state_case{"logic/switch-3", "activate"}, state_case{"logic/select-3", "sel-1"}}) {
        SCOPED_TRACE(each.type);
        // The count, then the block's own byte: a switch's type, a selector's
        // flag, 0 for both.
        flow_test::flow_graph graph(vfx::script_block{each.type, [](u_archive& out) {
                                                          out.w_u8(0, "quant", "u8", 3);
                                                          out.w_u8(0, "flag", "u8", 0);
                                                      }});
        graph.fire(each.input);  // output 1 current
        support::log_capture log;
        // The state has no bytes to read. The current output must stay 1 instead of falling back
        // to 0, and the saved state that follows ends in that 1.
        flow_test::load_empty_state(graph.block());
        EXPECT_EQ(flow_test::saved_state(graph.block()), (std::vector<u8>{0, 1}));
        EXPECT_TRUE(log.has("!G script [unknown]: damaged output state, output 1 kept"));
    }
}

// ---- input objects ----

class noted_input : public vs::input {
public:
    // Counts in the object itself, so a copy starts from the original's number and then goes its
    // own way.
    void on_activate() override { ++calls; }
    int calls = 0;
};

TEST(outputs_holder, an_input_object_runs_its_own_handler_and_stands_for_its_owner)
{
    vs::switch_<2> owner;
    noted_input first;
    first.owner(&owner);
    vs::pin_output source;
    ASSERT_TRUE(source.link(&first.pin));

    // The pin belongs to the input object, yet the object behind it answers with the owning block;
    // is_linked_to below relies on the same route.
    EXPECT_EQ(first.pin.object()->dcast_block(), &owner);
    source.signal();
    EXPECT_EQ(first.calls, 1);

    // Copying must tie the new pin to the new object. If the copied pin still led to the original,
    // the call would raise first.calls to 2 and leave copy.calls at 1.
    noted_input copy(first);
    copy.pin();
    EXPECT_EQ(copy.calls, 2) << "the copy counted on from the original's count";
    EXPECT_EQ(first.calls, 1) << "the copy's pin runs the copy";
    EXPECT_EQ(copy.dcast_block(), &owner);

    vs::switch_<2> upstream;
    ASSERT_TRUE(upstream.outputs()[0].link(&first.pin));
    EXPECT_TRUE(upstream.is_linked_to(&owner)) << "the graph sees the owner behind the input";
}

} // namespace holder_test
