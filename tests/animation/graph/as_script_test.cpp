// Animation scripts: the state's record loads every kind, nested states and
// links, saves again byte for byte, and refuses or mends damaged records.

#include <gtest/gtest.h>

#include <cmath>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_kinds.h"
#include "animation/graph/motions/as_static_motion.h"
#include "graph_fixtures.h"
#include "support/log_capture.h"

namespace {

using graph_test::load_root;
using graph_test::save_root;

using graph_test::chunked_sections;
using graph_test::in_place;

// Googletest builds a new fixture object for each test, so each test starts with its own log
// capture and the log checks in one test cannot be met by messages from another. Members are
// constructed before the constructor body runs, so the capture already exists when the registry is
// set up.
class as_script : public ::testing::Test {
protected:
    as_script() { graph_test::ensure_registry(); }
    support::log_capture log;
};

// A state's start block is not in its parent's list: the parent's save
// names it by the list's count, which loading skips. The save of a loaded
// script therefore loads and saves again byte for byte.
TEST_F(as_script, loads_every_kind_and_saves_it_again_byte_for_byte)
{
    // The given names fill the script's nested and motion data. What the tests rely on is the
    // order: block i of the root is of kind i, which is why another test can pick blocks 5, 7 and
    // 12 by number.
    const vfx::anim_state script = vfx::every_kind_script({"idle", "walk"});
    for (u8 options : {in_place, chunked_sections}) {
        auto root = load_root(vfx::anim_script(script, options));
        ASSERT_NE(root, nullptr) << int(options);
        ASSERT_EQ(root->blocks().size(), 32u);
        for (u32 i = 0; i < 32; ++i)
            EXPECT_EQ(root->blocks()[i]->block_clsid(), vfx::block_type_id(vfx::anim_block_kinds()[i]));
        // The first save is not compared with the written bytes, because the start index of a
        // nested state may differ there. Only the second save must equal the first, which shows
        // that saving has reached a fixed point.
        const vfx::bytes saved = save_root(*root, options);
        auto again = load_root(saved);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(save_root(*again, options), saved);
    }
    EXPECT_FALSE(log.has("!"));
}

// Without nested states the engine writes what the writer wrote: version 2,
// the array form, empty captions and one link per connected pin.
TEST_F(as_script, saves_a_flat_script_as_the_writer_writes_it)
{
    vfx::anim_state script;
    script.on_start = "begin";
    script.skip_start_stop = true;
    const s16 holder = script.graph.add(graph_test::holder_block(3));
    const s16 motion = script.graph.add(vfx::static_motion_block({"walk", 2, 0.5f, 1, 9, 2.0f, 0x7F}));
    const s16 to_walk = script.graph.add(vfx::transition_block({}, "state/param_transition"));
    script.graph.add(vfx::anim_block("empty_not_delta"));
    // The arguments are the receiving block and its pin, then the source block and its pin. Pin 1
    // of the three stays unconnected, so the save must write two links, numbered for pins 0 and 2,
    // and not one per pin.
    script.graph.link(holder, 0, motion, 0);
    script.graph.link(holder, 2, to_walk, 0);
    script.parent_link = u32(holder);
    script.trans = {u32(to_walk)};
    script.pure_from = {u32(motion)};
    // There is one row per block, and the entries are positions in the transition list, not block
    // indexes. The row of block 1, the motion, holds 0, which is the first entry of trans and so
    // block 2.
    script.trans_graph = {{}, {0}, {}, {}};
    for (u8 options : {in_place, chunked_sections}) {
        const vfx::bytes written = vfx::anim_script(script, options);
        auto root = load_root(written);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(save_root(*root, options), written) << int(options);
    }
}

TEST_F(as_script, links_nested_states_and_reads_their_fields)
{
    auto root = load_root(vfx::anim_script(vfx::every_kind_script({"idle"})));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->on_start().c_str(), "start");
    EXPECT_STREQ(root->on_stop().c_str(), "stop");
    // The start block is reached by its own pointer and must be the same object as block 5 in the
    // list, not a second copy of it.
    as::state* nested = root->start_block()->dcast_state();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested, root->blocks()[5]);
    ASSERT_EQ(nested->blocks().size(), 2u);
    EXPECT_EQ(nested->start_block(), nested->blocks()[0]);
    ASSERT_EQ(nested->transitions().size(), 1u);
    EXPECT_EQ(nested->transitions()[0], nested->blocks()[1]);
    // The cast is unchecked, so it is valid only while the locomotion state is the eighth kind in
    // the writer's list. The same holds for block 12 below.
    auto* loco = static_cast<as::locomotion_state*>(root->blocks()[7]);
    EXPECT_EQ(loco->loco_block(), loco->blocks()[0]);
    EXPECT_STREQ(loco->loco_group_id().c_str(), "walk_group");
    // Four transition kinds, and the two aliases of the plain one.
    EXPECT_EQ(root->transitions().size(), 5u);
    // This list runs parallel to the transitions, one source block for each, so the two sizes must
    // agree.
    EXPECT_EQ(root->pure_from().size(), 5u);
    EXPECT_EQ(root->transition_graph().size(), 32u);
    EXPECT_EQ(root->transition_graph()[5].trans_idx.size(), 2u);
    const auto* motion = static_cast<const as::static_motion*>(root->blocks()[12]);
    EXPECT_FLOAT_EQ(motion->cached_speed(), 1.25f);
    EXPECT_EQ(motion->flags(), as::static_motion::flag_backwards | as::static_motion::flag_looped |
                                   as::static_motion::flag_root_movement | 0x0004);
}

// The forced speed is kept at half precision: it reports, and saves, the
// nearest half float.
TEST_F(as_script, a_static_motions_forced_speed_is_kept_at_half_precision)
{
    // Between 1 and 2 half floats lie 1/1024 apart: 1.1 is 1126.4 steps, which rounds to 1126/1024
    // = 1.099609375. Subnormal halves are multiples of 2^-24: 1e-6 is about 16.8 of them and
    // becomes 17, while 1e-8 is about 0.17 and becomes 0.
    const struct {
        float written, kept;
    } cases[] = {{-1.0f, -1.0f},       {0.5f, 0.5f},
                 {1.1f, 1.099609375f}, {1.00048828125f, 1.0f},  // a tie goes to the even half
                 {65504.0f, 65504.0f}, {65520.0f, INFINITY},    // the largest half, and a tie past it
                 {70000.0f, INFINITY}, {-70000.0f, -INFINITY},
                 {1e-6f, 17 * 0x1p-24f}, {1e-8f, 0.0f}};        // a subnormal half, and below them
    for (const auto& c : cases) {
        vfx::anim_state script;
        script.parent_link = u32(script.graph.add(vfx::static_motion_block({"walk", 0, c.written, 0, 0, 1.0f, 0x04})));
        auto root = load_root(vfx::anim_script(script));
        ASSERT_NE(root, nullptr) << c.written;
        const as::motion_info* info = root->start_block()->dcast_motion_info();
        ASSERT_NE(info, nullptr);
        // Exact comparison is right here, since each half value is also an exact float, and equal
        // infinities compare equal.
        EXPECT_EQ(info->e_force_speed(), c.kept) << c.written;
        // The expected bytes come from the same script with only the speed replaced by its rounded
        // value. A save that wrote the unrounded speed, or changed anything else, would differ.
        vfx::anim_state kept = script;
        kept.graph.blocks[0] = vfx::static_motion_block({"walk", 0, c.kept, 0, 0, 1.0f, 0x04});
        EXPECT_EQ(save_root(*root, in_place), vfx::anim_script(kept, in_place)) << c.written;
    }
}

TEST_F(as_script, names_classes_in_versions_0_and_1_and_reads_sections_by_count)
{
    vfx::anim_state named;
    named.graph.version = 1;
    named.graph.add(vfx::transition_block({}));
    named.graph.add(vfx::static_motion_block({"idle"}));
    // The copy has the same two blocks but is stored as version 2 in section form, so both layouts
    // must load to the same result. With the two archive options this gives four cases.
    vfx::anim_state counted = named;
    counted.graph.version = 2;
    counted.graph.section_form = true;
    for (const vfx::anim_state& script : {named, counted})
        for (u8 options : {in_place, chunked_sections}) {
            auto root = load_root(vfx::anim_script(script, options));
            ASSERT_NE(root, nullptr);
            ASSERT_EQ(root->blocks().size(), 2u);
            EXPECT_NE(root->blocks()[0]->dcast_transition(), nullptr);
            EXPECT_EQ(root->blocks()[1]->block_clsid(), vfx::block_type_id("source/motion"));
        }
}

// An unknown class (or an empty name) whose record has an end of its own
// becomes an inert empty block; in place, nothing after it could be found,
// and the script is refused.
TEST_F(as_script, makes_unknown_classes_inert_or_refuses_the_script)
{
    vfx::anim_state script;
    vfx::script_block unknown = vfx::anim_block("state/transition");
    // The record keeps the body of a transition, but its class is given as a bare number that no
    // registered class has.
    unknown.raw_id = true;
    unknown.id = 0x12345678u;
    script.graph.add(unknown);
    script.graph.add(graph_test::holder_block(1));
    script.graph.link(1, 0, 0, 0);
    auto root = load_root(vfx::anim_script(script, chunked_sections));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.has("! animation script test: block class 12345678 is not known"));
    EXPECT_EQ(root->blocks()[0]->block_clsid(), 0x12345678u);
    EXPECT_EQ(root->blocks()[0]->dcast_transition(), nullptr);
    // The inert block keeps its place in the list. If it were left out, the later indexes would
    // shift and this link would find the wrong block.
    EXPECT_EQ(static_cast<graph_test::holder*>(root->blocks()[1])->sources[0].block, root->blocks()[0]);

    EXPECT_EQ(load_root(vfx::anim_script(script, in_place)), nullptr);
    EXPECT_TRUE(log.has("! animation script 'test' is damaged, not loaded"));

    vfx::anim_state nameless;
    // Version 0 stores class names, so an empty name can reach the loader. The block then reports
    // the invalid class id.
    nameless.graph.version = 0;
    nameless.graph.add(vfx::anim_block(""));
    auto inert = load_root(vfx::anim_script(nameless, chunked_sections));
    ASSERT_NE(inert, nullptr);
    EXPECT_EQ(inert->blocks()[0]->block_clsid(), as::block_data::invalid_clsid);
}

TEST_F(as_script, drops_indexes_out_of_range_and_entries_that_are_no_transitions)
{
    vfx::anim_state script;
    script.graph.add(vfx::transition_block({}));  // 0
    script.graph.add(vfx::anim_block("empty"));             // 1
    script.graph.add(vfx::transition_block({}));  // 2
    script.parent_link = 9;
    // Position 0 is block 0 and position 3 is block 2, both kept. Position 1 names a block that is
    // no transition and position 2 names block 7 of 3, so both are dropped, and stored position 3
    // becomes position 1.
    script.trans = {0, 1, 7, 2};
    script.pure_from = {1, 0, 0, 5};
    // In the first row 3 and 0 survive as 1 and 0, in stored order. Position 1 was dropped and 9
    // is past the list of four. The second row names only the dropped position 2.
    script.trans_graph = {{3, 1, 0, 9}, {2}};
    auto root = load_root(vfx::anim_script(script));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->start_block(), nullptr);
    ASSERT_EQ(root->transitions().size(), 2u);
    EXPECT_EQ(root->transitions()[0], root->blocks()[0]);
    EXPECT_EQ(root->transitions()[1], root->blocks()[2]);
    // The sources of the kept transitions; 5 is no block.
    ASSERT_EQ(root->pure_from().size(), 2u);
    // The sources must be filtered together with the transitions: positions 0 and 3 of {1, 0, 0,
    // 5} leave 1 and 5, and 5 turns into no_index.
    EXPECT_EQ(root->pure_from()[0], 1u);
    EXPECT_EQ(root->pure_from()[1], as::block_data::no_index);
    // Stored positions 3 and 0 are the kept transitions 1 and 0.
    ASSERT_EQ(root->transition_graph().size(), 2u);
    EXPECT_EQ(root->transition_graph()[0].trans_idx.size(), 2u);
    EXPECT_EQ(root->transition_graph()[0].trans_idx[0], 1u);
    EXPECT_EQ(root->transition_graph()[0].trans_idx[1], 0u);
    // A row that loses all its entries stays as an empty row, so the rows keep their positions.
    EXPECT_EQ(root->transition_graph()[1].trans_idx.size(), 0u);
    EXPECT_TRUE(log.has("start block 9 of 3 blocks dropped"));
    EXPECT_TRUE(log.has("transition entry 1 names no transition"));
    EXPECT_TRUE(log.has("transition entry 7 names no transition"));
}

TEST_F(as_script, refuses_pin_cycles_and_deep_nesting)
{
    vfx::anim_state cycle;
    cycle.graph.add(graph_test::holder_block(1));
    cycle.graph.add(graph_test::holder_block(1));
    cycle.graph.link(0, 0, 1, 0);
    cycle.graph.link(1, 0, 0, 0);
    EXPECT_EQ(load_root(vfx::anim_script(cycle)), nullptr);
    EXPECT_TRUE(log.has("block links form a cycle"));

    // Builds from the inside out: each pass wraps the state so far in a new one. The loop runs
    // depth - 1 times, so nested(1) is a single empty state and the root counts as one level of
    // the limit.
    auto nested = [](u32 depth) {
        vfx::anim_state state;
        for (u32 i = 1; i < depth; ++i) {
            vfx::anim_state outer;
            outer.graph.add(vfx::anim_state_block(state));
            state = outer;
        }
        return state;
    };
    EXPECT_NE(load_root(vfx::anim_script(nested(as::state::max_nesting))), nullptr);
    EXPECT_EQ(load_root(vfx::anim_script(nested(as::state::max_nesting + 1))), nullptr);
    EXPECT_TRUE(log.has("states nest deeper than 32"));
}

TEST_F(as_script, skips_links_to_pins_that_are_not_there)
{
    vfx::anim_state script;
    script.graph.add(graph_test::holder_block(2));
    script.graph.add(vfx::anim_block("empty"));
    // Three bad links come first: pin -1, source block 5 of 2, and source pin 3 on the empty
    // block. The last one is valid and uses pin 1 again, so a skipped link must neither stop the
    // loading nor block the pin.
    script.graph.link(0, -1, 1, 0);
    script.graph.link(0, 1, 5, 0);
    script.graph.link(0, 0, 1, 3);
    script.graph.link(0, 1, 1, 0);
    auto root = load_root(vfx::anim_script(script));
    ASSERT_NE(root, nullptr);
    const auto* holder = static_cast<graph_test::holder*>(root->blocks()[0]);
    EXPECT_EQ(holder->sources[0].block, nullptr);
    EXPECT_EQ(holder->sources[1].block, root->blocks()[1]);
}

TEST_F(as_script, appends_a_second_graph_record_after_the_blocks_present)
{
    vfx::anim_state script;
    script.graph.add(vfx::anim_block("empty"));
    script.graph.add(vfx::transition_block({}));
    auto root = load_root(vfx::anim_script(script));
    ASSERT_NE(root, nullptr);
    vfx::script_graph more;
    more.version = 2;
    more.last_named_version = 1;
    // This is the first block of its own record but the third of the state, so the link below
    // calls it 2 and can reach block 1, loaded earlier.
    more.add(graph_test::holder_block(1));
    more.link(2, 0, 1, 0);  // indexes count from the first block of the state
    const vfx::bytes record = vfx::archive_bytes(in_place, [&](u_archive& out) { vfx::write_script_graph(out, more); });
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(record));
    // The qualified name calls the container's load directly, without virtual dispatch. The record
    // holds only a graph and none of the state's own fields, so the state's full load would not
    // fit it.
    ASSERT_TRUE(root->as::state::container::load(*in, {}, true, false));
    ASSERT_EQ(root->blocks().size(), 3u);
    EXPECT_EQ(static_cast<graph_test::holder*>(root->blocks()[2])->sources[0].block, root->blocks()[1]);
}

TEST_F(as_script, clears_the_pins_of_a_removed_block)
{
    vfx::anim_state script;
    script.graph.add(graph_test::holder_block(2));
    script.graph.add(vfx::transition_block({}));
    script.graph.link(0, 0, 1, 0);
    script.graph.link(0, 1, 1, 0);
    // Block 1 is now the source of both pins, the start block and the only transition, so one
    // removal must clear each kind of reference to it.
    script.parent_link = 1;
    script.trans = {1};
    auto root = load_root(vfx::anim_script(script));
    ASSERT_NE(root, nullptr);
    // The test takes ownership, as the next call moves the block from the root to no parent. The
    // block stays alive until the end of the test, so its pointer can still be looked up below.
    std::unique_ptr<as::block_data> removed(root->blocks()[1]);
    as::block_data::parent(removed.get(), root.get(), nullptr);
    ASSERT_EQ(root->blocks().size(), 1u);
    const auto* holder = static_cast<graph_test::holder*>(root->blocks()[0]);
    EXPECT_EQ(holder->sources[0].block, nullptr);
    // Both pins had the same source, so clearing must not stop at the first match.
    EXPECT_EQ(holder->sources[1].block, nullptr);
    EXPECT_EQ(root->start_block(), nullptr);
    EXPECT_EQ(root->transitions().size(), 0u);
    EXPECT_EQ(as::block_data::block_idx(root.get(), removed.get()), as::block_data::no_index);
}

} // namespace
