// Selectors: choices through the select inputs with "selected" and the
// same-choice rule, activations that fire the chosen output, save-game
// choices past the count, queries that never move the choice, the pin rows
// of the sized form (kept at one length), saved data and clones.

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "vs_blocks/flow_graph.h"
#include "vs_blocks/logic/vs_selector.h"

namespace selector_test {

using flow_test::flow_graph;
using flow_test::numbered;
using flow_test::run_steps;
using flow_test::strings;

// Each test builds a graph around one selector from a level record, calls its inputs by name, and
// compares the outputs that fired, or looks at the block's own fields, pins and saved bytes. What
// they pin down is one index: the select inputs set it, and an activation reads it without moving
// it. Level data puts that index back to 0, a save game replaces it, and a clone starts over at 0.
// Reading graph.fired() also empties its log, so some tests call it just to drop the signals of
// their own preparation.
constexpr int no_save = -1;

// One run on a graph of its own. `steps` and `fired` pair up by position, and a step that fires
// nothing still takes an entry, so both lists have the same length.
struct sequence_case {
    const char* what;
    const char* type;
    u8 quant;
    bool same_allowed;
    // A save holds the choice in one byte, so no_save (-1) lies outside it and 0 to 255 all stay
    // usable as saved values.
    int saved_current;
    strings steps;
    strings fired;
};

TEST(selector_block, fires_the_chosen_output_and_reports_changes_of_choice)
{
    // In the case saved as 9 with 5 outputs, the first activation finds no output 9 and fires
    // nothing. "sel-0" differs from 9, so it counts as a change and fires "selected"; the choice
    // is then 0 and the last activation fires out-0.
    const sequence_case cases[] = {
        {"a new selector fires the first output", "logic/select-3", 3, false, no_save, {"activate"}, {"out-0"}},
        {"a choice fires selected, the next activation its output", "logic/select-3", 3, false, no_save,
         {"sel-2", "activate", "activate"}, {"selected", "out-2", "out-2"}},
        {"the same choice again is quiet", "logic/select-3", 3, false, no_save, {"sel-2", "sel-2", "sel-0", "sel-0"},
         {"selected", "", "selected", ""}},
        {"the same choice again fires when allowed", "logic/select-3", 3, true, no_save, {"sel-2", "sel-2"},
         {"selected", "selected"}},
        {"the first output is chosen from the start", "logic/select-2", 2, false, no_save, {"sel-0", "sel-1"},
         {"", "selected"}},
        {"a saved choice is the same choice", "logic/select-4", 4, false, 1, {"sel-1", "activate"}, {"", "out-1"}},
        {"a saved choice is the same choice, allowed", "logic/select-4", 4, true, 1, {"sel-1"}, {"selected"}},
        {"a saved choice past the count fires nothing until chosen again", "logic/select-5", 5, false, 9,
         {"activate", "sel-0", "activate"}, {"", "selected", "out-0"}},
        {"by parameter", "logic/select_param", 4, false, no_save, {"sel-3", "activate", "sel-1", "activate"},
         {"selected", "out-3", "selected", "out-1"}},
    };
    for (const sequence_case& each : cases) {
        SCOPED_TRACE(each.what);
        flow_graph graph(vfx::selector_block(each.type, each.quant, each.same_allowed));
        // The save must be restored after the graph has read its level data, since reading level
        // data sets the choice back to 0 and would wipe it.
        if (each.saved_current != no_save)
            flow_test::restore_state(graph.block(),
                                     [&](u_archive& out) { vfx::write_current_output(out, u8(each.saved_current)); });
        EXPECT_EQ(run_steps(graph, each.steps), each.fired);
    }
}

TEST(selector_block, the_pin_rows_follow_the_count)
{
    struct rows_case {
        const char* type;
        u8 quant;
        u32 count;
    };
    // A type with a number in its name keeps that many rows whatever the record says: select-3
    // with a count of 9 still has 3. Only the sized type follows the record, from 0 up to 255, the
    // largest count a byte holds.
    const rows_case cases[] = {
        {"logic/select-2", 2, 2}, {"logic/select-5", 5, 5},      {"logic/select-3", 9, 3},
        {"logic/select_param", 4, 4}, {"logic/select_param", 0, 0}, {"logic/select_param", 255, 255},
    };
    for (const rows_case& each : cases) {
        SCOPED_TRACE(std::string(each.type) + " quant " + std::to_string(each.quant));
        flow_graph graph(vfx::selector_block(each.type, each.quant, false));
        strings inputs{"activate"};
        for (const std::string& name : numbered("sel-", each.count))
            inputs.push_back(name);
        // "selected" comes after the numbered outputs, so its index moves with the count: 2 with
        // two outputs, 5 with five.
        strings outputs = numbered("out-", each.count);
        outputs.push_back("selected");
        EXPECT_EQ(graph.inputs(), inputs);
        EXPECT_EQ(graph.outputs(), outputs);
    }

    // This block has read no record, unlike those above, where even a count of 0 replaces the two
    // starting rows.
    const std::unique_ptr<vs::block> fresh = flow_test::made_block("logic/select_param");
    EXPECT_EQ(flow_test::input_names(*fresh), (strings{"activate", "sel-0", "sel-1"})) << "two before level data";
    EXPECT_EQ(flow_test::output_names(*fresh), (strings{"out-0", "out-1", "selected"}));
}

TEST(selector_block, a_sized_selector_keeps_its_rows_at_one_length)
{
    // A refused count must leave both rows as they were, at the starting length of 2; a change to
    // just one of them would leave select inputs without an output.
    vs::selector_param item;
    support::log_capture log;
    EXPECT_FALSE(item.quantity(70000));
    EXPECT_TRUE(log.has("! script selector pins: no room for more elements"));
    EXPECT_EQ(item.output_count(), 2u);
    EXPECT_EQ(item.input_count(), 2u);

    // The counts grow, shrink, empty the rows and grow them again from nothing. Inputs that
    // survive a resize are checked along with new ones, because each must still lead back to this
    // block.
    for (u32 count : {7u, 3u, 0u, 5u}) {
        ASSERT_TRUE(item.quantity(count));
        EXPECT_EQ(item.output_count(), count);
        EXPECT_EQ(item.input_count(), count);
        for (u32 i = 0; i < count; ++i)
            EXPECT_EQ(item.inputs()[i].dcast_block(), &item) << "every input, old or new, stands for the block";
    }
}

TEST(selector_block, queries_name_the_chosen_output_and_never_move_it)
{
    flow_graph graph(vfx::selector_block("logic/select-3", 3, false));
    auto& item = graph.as<vs::selector<3>>();
    graph.fire("sel-1");
    graph.fired();
    vs::pin_output* pin = nullptr;
    // For a switch, query 0 moves the position and 1 only looks. A selector treats both alike, so
    // a 0 before and after the 1 has to name out-1 every time.
    for (int query : {0, 1, 0}) {
        ASSERT_TRUE(item.get_output(pin, query));
        EXPECT_EQ(pin, &item.outputs()[1]);
    }
    EXPECT_TRUE(graph.fired().empty());

    // With three outputs the valid choices are 0 to 2, so 3 is the first one past the end.
    flow_test::restore_state(item, [](u_archive& out) { vfx::write_current_output(out, 3); });
    // Cleared first, so that a failed query that wrote to the pin anyway would show.
    pin = nullptr;
    EXPECT_FALSE(item.get_output(pin, 1));
    EXPECT_EQ(pin, nullptr);
}

TEST(selector_block, level_data_put_the_choice_back_to_the_first_output)
{
    // The graph starts with the flag on and choice 2, so both values have to change when the
    // second record, with the flag off, is read.
    flow_graph graph(vfx::selector_block("logic/select_param", 3, true));
    graph.fire("sel-2");
    graph.fired();
    archive_test::reading in(vfx::archive_bytes(0, [](u_archive& out) {
        vfx::write_block_fields(out, vfx::selector_block("logic/select_param", 3, false));
    }));
    graph.block().load_dynamic(*in, 20);
    auto& item = graph.as<vs::selector_param>();
    EXPECT_EQ(item.current, 0);
    EXPECT_FALSE(item.same_selected_allowed);
}

TEST(selector_block, saves_its_flag_after_the_count_and_its_choice)
{
    flow_graph graph(vfx::selector_block("logic/select-4", 4, true));
    graph.fire("sel-3");
    const std::vector<u8> settings = flow_test::saved_settings(graph.block());
    // The first byte is left out of the comparison. The last two are the count, 4, and the flag,
    // 1.
    EXPECT_EQ(std::vector<u8>(settings.begin() + 1, settings.end()), (std::vector<u8>{0, 0, 0, 0, 4, 1}));
    const std::vector<u8> state = flow_test::saved_state(graph.block());
    EXPECT_EQ(std::vector<u8>(state.begin() + 1, state.end()), (std::vector<u8>{3}));
}

TEST(selector_block, damaged_settings_keep_the_flag)
{
    flow_graph graph(vfx::selector_block("logic/select-3", 3, true));
    auto& item = graph.as<vs::selector<3>>();
    graph.fire("sel-2");
    // The capture has to exist before the cut data is read, or the message would be missed.
    support::log_capture log;

    flow_test::load_cut_settings(item, 3);
    EXPECT_TRUE(item.same_selected_allowed);
    EXPECT_TRUE(log.has("!G script [unknown]: damaged selector settings, defaults kept"));
}

TEST(selector_block, a_clone_owns_its_select_inputs_and_starts_at_the_first_output)
{
    struct clone_case {
        const char* type;
        u8 quant;
    };
    for (const clone_case& each : {clone_case{"logic/select-4", 4}, clone_case{"logic/select_param", 6}}) {
        SCOPED_TRACE(each.type);
        flow_graph graph(vfx::selector_block(each.type, each.quant, true));
        graph.fire("sel-3");
        // Drops the "selected" that sel-3 fired on the source, so that what is read later comes
        // from the clone alone.
        graph.fired();
        const std::unique_ptr<vs::block> copy = flow_test::cloned(graph.block());
        EXPECT_EQ(flow_test::input_names(*copy), graph.inputs());
        EXPECT_EQ(flow_test::output_names(*copy), graph.outputs());
        EXPECT_EQ(flow_test::saved_settings(*copy), flow_test::saved_settings(graph.block()));

        // The pins come in the order of their names, "activate" at 0 and sel-n at n + 1, which
        // puts sel-3 at index 4. Both counts, 4 and 6, are large enough to have it.
        vs::input_pins inputs;
        vs::collect_inputs(*copy, inputs);
        // Starts at 1 to pass over "activate". A select input that still led to the source would
        // change the source's choice instead of the clone's.
        for (u32 i = 1; i < inputs.size(); ++i)
            EXPECT_EQ(inputs[i]->object()->dcast_block(), copy.get());
        (*inputs[0])();
        EXPECT_EQ(graph.fired(), (strings{"out-0"})) << "choice 0, through the source's links";
        (*inputs[0 + 3 + 1])();  // sel-3: a change of choice for the clone
        EXPECT_TRUE(graph.fired().empty()) << "the clone's \"selected\" has no links";
        (*inputs[0])();
        // The quiet sel-3 did move the clone's choice, from 0 to 3; only its "selected" signal had
        // nowhere to go.
        EXPECT_EQ(graph.fired(), (strings{"out-3"}));
    }
}

} // namespace selector_test
