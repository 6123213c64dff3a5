// Switches: the outputs in turn with what follows the last one (start
// again, stop, keep the last), "reset", save-game positions past the count,
// target queries that look or move, signals that come back into the switch
// while it fires, saved data and clones.

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "vs_blocks/flow_graph.h"
#include "vs_blocks/logic/vs_switch.h"

namespace switch_test {

using flow_test::flow_graph;
using flow_test::numbered;
using flow_test::run_steps;
using flow_test::strings;

// The tests load a switch from a level record, step it through its inputs, and compare what fired
// with the expected names. Its state is one position, which names the output the next activation
// will fire, not the one fired last. An activation moves that position on before it signals, and
// the type decides where it goes after the last output. Save games and clones carry the position
// over, and "reset" returns it to 0.
constexpr int no_save = -1;

// One run on a new graph, with the entry of `fired` at each index giving what the step at that
// index set off.
struct sequence_case {
    const char* what;
    const char* type;
    u8 quant;
    // 0 stops after the last output, 1 goes back to the first, and any other value, such as 2,
    // stays on the last.
    u8 mode;
    int saved_current;
    strings steps;
    strings fired;
};

TEST(switch_block, fires_its_outputs_in_turn_and_follows_its_type_after_the_last)
{
    // Five activations run past the end of each switch that uses them: with 3 outputs the fourth
    // and fifth show what follows the last one, with 4 outputs the fifth does.
    const strings five_activations(5, "activate");
    // A saved 3 with 5 outputs fires out-3 first, then out-4, then starts again at out-0. A saved
    // 7 with 2 outputs is different: even type 1 does not bring it back into range, so activations
    // stay quiet until "reset" sets it to 0.
    const sequence_case cases[] = {
        {"type 1 starts again", "logic/switch-3", 3, 1, no_save, five_activations,
         {"out-0", "out-1", "out-2", "out-0", "out-1"}},
        {"type 0 stops until reset", "logic/switch-3", 3, 0, no_save,
         {"activate", "activate", "activate", "activate", "reset", "activate"},
         {"out-0", "out-1", "out-2", "", "", "out-0"}},
        {"any other type keeps the last", "logic/switch-3", 3, 2, no_save, five_activations,
         {"out-0", "out-1", "out-2", "out-2", "out-2"}},
        {"reset in the middle", "logic/switch-4", 4, 1, no_save, {"activate", "activate", "reset", "activate"},
         {"out-0", "out-1", "", "out-0"}},
        {"by parameter", "logic/switch_param", 4, 1, no_save, five_activations,
         {"out-0", "out-1", "out-2", "out-3", "out-0"}},
        {"a saved position past the count fires nothing until reset", "logic/switch-2", 2, 1, 7,
         {"activate", "activate", "reset", "activate"}, {"", "", "", "out-0"}},
        {"a saved stopped switch", "logic/switch-5", 5, 0, 255, {"activate", "reset", "activate"},
         {"", "", "out-0"}},
        {"a saved position is where the next activation fires", "logic/switch-5", 5, 1, 3,
         {"activate", "activate", "activate"}, {"out-3", "out-4", "out-0"}},
        {"no outputs, reset changes nothing", "logic/switch_param", 0, 1, no_save, {"activate", "reset", "activate"},
         {"", "", ""}},
    };
    for (const sequence_case& each : cases) {
        SCOPED_TRACE(each.what);
        flow_graph graph(vfx::switch_block(each.type, each.quant, each.mode));
        // Restored once the block has its count and type from the record, and before the first
        // step, so that the steps start from the saved position.
        if (each.saved_current != no_save)
            flow_test::restore_state(graph.block(),
                                     [&](u_archive& out) { vfx::write_current_output(out, u8(each.saved_current)); });
        EXPECT_EQ(run_steps(graph, each.steps), each.fired);
    }
}

TEST(switch_block, a_looking_query_names_the_next_output_and_a_moving_one_moves_without_firing)
{
    flow_graph graph(vfx::switch_block("logic/switch-3", 3, 1));
    auto& item = graph.as<vs::switch_<3>>();
    vs::pin_output* pin = nullptr;

    // Asked twice, because a query that moved the position would name out-1 the second time.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(item.get_output(pin, 1));
        EXPECT_EQ(pin, &item.outputs()[0]);
    }
    EXPECT_EQ(run_steps(graph, {"activate"}), (strings{"out-0"}));

    // Query 0 names out-1 and moves past it, from 1 to 2, so the next activation fires out-2 and
    // out-1 never signals.
    ASSERT_TRUE(item.get_output(pin, 0));
    EXPECT_EQ(pin, &item.outputs()[1]);
    EXPECT_TRUE(graph.fired().empty()) << "a query signals nothing";
    EXPECT_EQ(run_steps(graph, {"activate"}), (strings{"out-2"}));

    // Firing out-2 under type 1 has already taken the position back to 0, so the change to type 0
    // does not stop the switch yet; it fires out-0 and has two outputs left.
    item.type = 0;
    EXPECT_EQ(run_steps(graph, {"activate"}), (strings{"out-0"}));
    // These two moving queries use up out-1 and out-2, which under type 0 leaves the switch
    // stopped without another signal.
    item.get_output(pin, 0);
    item.get_output(pin, 0);
    pin = nullptr;
    EXPECT_FALSE(item.get_output(pin, 1)) << "stopped";
    EXPECT_EQ(pin, nullptr);
}

TEST(switch_block, a_block_reached_through_the_fired_output_sees_the_switch_moved_on)
{
    struct reentry_case {
        const char* what;
        const char* input;
        strings fired;
    };
    // With "reset", the first activation moves to 1, signals out-0, and the listener sets the
    // position back to 0. Were the move made after the signal, it would undo that reset and out-1
    // would come next. With "activate", the inner call finds position 1 and fires out-1 within the
    // same step, the second step fires out-2 and wraps, and the third repeats the first.
    // Signalling before moving would make out-0 call itself without end.
    const reentry_case cases[] = {
        // The listener of out-0 resets: the next activation fires out-0 again.
        {"reset while firing", "reset", {"out-0", "out-0", "out-0"}},
        // The listener of out-0 activates again: out-1 fires inside out-0.
        {"activate while firing", "activate", {"out-0+out-1", "out-2", "out-0+out-1"}},
    };
    for (const reentry_case& each : cases) {
        SCOPED_TRACE(each.what);
        flow_graph graph(vfx::switch_block("logic/switch-3", 3, 1));
        // Closes the loop: the listener on out-0 passes its signal straight back into the switch's
        // own input.
        ASSERT_TRUE(graph.listener(0).out.link(graph.input_pin(each.input)));
        EXPECT_EQ(run_steps(graph, {"activate", "activate", "activate"}), each.fired);
    }
}

TEST(switch_block, saves_its_type_after_the_count_and_its_position_as_the_current_index)
{
    flow_graph graph(vfx::switch_block("logic/switch_param", 4, 0));
    graph.fire("activate");
    const std::vector<u8> settings = flow_test::saved_settings(graph.block());
    // Past the skipped first byte, the record ends with the count, 4, and the type, 0.
    EXPECT_EQ(std::vector<u8>(settings.begin() + 1, settings.end()), (std::vector<u8>{0, 0, 0, 0, 4, 0}));
    const std::vector<u8> state = flow_test::saved_state(graph.block());
    // One activation fired out-0, so the saved position is 1, the output due next.
    EXPECT_EQ(std::vector<u8>(state.begin() + 1, state.end()), (std::vector<u8>{1}));
}

TEST(switch_block, damaged_settings_keep_the_type)
{
    // Type 2 comes from the record, so finding it afterwards shows that the cut data did not
    // overwrite it.
    flow_graph graph(vfx::switch_block("logic/switch-3", 3, 2));
    auto& item = graph.as<vs::switch_<3>>();
    support::log_capture log;
    flow_test::load_cut_settings(item, 3);
    EXPECT_EQ(item.type, 2);
    EXPECT_TRUE(log.has("!G script [unknown]: damaged switch settings, defaults kept"));
}

TEST(switch_block, a_clone_keeps_the_position_the_type_and_the_links)
{
    struct clone_case {
        const char* type;
        u8 quant;
    };
    for (const clone_case& each : {clone_case{"logic/switch-4", 4}, clone_case{"logic/switch_param", 6}}) {
        SCOPED_TRACE(each.type);
        flow_graph graph(vfx::switch_block(each.type, each.quant, 0));
        // Moves the source to position 1, so that a clone that started over would fire out-0 and
        // be told apart.
        graph.fire("activate");
        graph.fired();
        const std::unique_ptr<vs::block> copy = flow_test::cloned(graph.block());
        EXPECT_EQ(copy->parent(), nullptr);
        EXPECT_EQ(flow_test::output_names(*copy), graph.outputs());
        EXPECT_EQ(flow_test::saved_settings(*copy), flow_test::saved_settings(graph.block()));
        EXPECT_EQ(flow_test::saved_state(*copy), flow_test::saved_state(graph.block()));

        vs::input_pins inputs;
        vs::collect_inputs(*copy, inputs);
        // Ends the test here if there are no pins, since inputs[0] below would read past the end
        // of an empty list.
        ASSERT_FALSE(inputs.empty());
        (*inputs[0])();
        EXPECT_EQ(graph.fired(), (strings{"out-1"})) << "the clone's links are the source's";
    }
}

} // namespace switch_test
