// Script graphs: pins and signals, the graph record read and written in
// every archive encoding, link records, damaged records, the linking
// protocol, connect keys and exported variables. Graphs are written by the
// script writer and hold the test blocks of test_blocks.h.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/u_archive.h"
#include "vEdiroz/game/igame.h"
#include "level/script_writer.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "test_blocks.h"

namespace {

using archive_test::reading;
using vs_test::counted;
using vs_test::relay;
using vs_test::relay_at;
using vs_test::relay_block;
using vs_test::trace;
using vs_test::wide;
using bytes = std::vector<u8>;
using strings = std::vector<std::string>;

// Archive option bytes. With neither flag, sections are chunks of their own; inline_sections puts
// them in place, and debug_info adds the tagged variants of both.
constexpr u8 chunks = 0;
constexpr u8 in_place = archive_def::inline_sections;
constexpr u8 tagged_chunks = archive_def::debug_info;
constexpr u8 tagged_in_place = archive_def::debug_info | archive_def::inline_sections;

// The writer's bytes for a graph. They are the reference that loads start from and saves are
// compared with, so the options must match those given to saved().
bytes graph_bytes(u8 options, const vfx::script_graph& graph)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_script_graph(out, graph); });
}

// The engine's own bytes for a graph. Nothing is normalised before a comparison: the order of
// records, codes and repeats all count.
bytes saved(u8 options, const vs::core& graph)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { graph.save(out, 0); });
}

// Copies the keys into a std::vector so that a whole list, order included, can be compared in one
// expectation.
std::vector<u32> key_values(const vs::core::key_list& keys)
{
    return std::vector<u32>(keys.begin(), keys.end());
}

class script_graph : public ::testing::Test {
protected:
    // The trace is shared by all tests and has to start empty. The game double supplies the
    // link_callbacks queue in which a graph puts its deferred link.
    void SetUp() override
    {
        vs_test::register_test_blocks();
        trace().clear();
        g_game = &game;
    }
    // The double is a member of the fixture and dies with it, so the global pointer is cleared
    // first.
    void TearDown() override { g_game = nullptr; }

    // Loads the bytes into `graph`, linking at once.
    bool load(vs::core& graph, const bytes& data, bool link_now = true, bool stay_unlinked = false)
    {
        // The reader ends with this call, so a graph that links later has to work from what it
        // kept, not from the archive.
        reading in(data);
        return graph.load(*in, 0, link_now, stay_unlinked);
    }

    support::game_double game;
};

// ---- pins ---------------------------------------------------------------------

TEST_F(script_graph, an_output_calls_its_links_in_order_including_repeats_and_links_made_while_it_signals)
{
    relay a, b, c;
    a.tag = 1, b.tag = 2, c.tag = 3;
    a.out.signal();
    EXPECT_TRUE(trace().empty()) << "no links: nothing is called";

    ASSERT_TRUE(a.out.link(&b.in));
    ASSERT_TRUE(a.out.link(&c.note_pin));
    ASSERT_TRUE(a.out.link(&b.in));  // the third link moves the list to the heap
    a.out.signal();
    // A repeated link is a link of its own: b is called twice, and the call to c keeps its place
    // between the two.
    EXPECT_EQ(trace(), (strings{"2:in", "3:note", "2:in"}));

    // A handler that links a further input: it runs in the same pass.
    struct linker : vs::block {
        // Runs while `target` is walking its list of links and appends to that same list, so the
        // walk must stand up to the list growing under it.
        void grow() { (void)target->link(extra); }
        vs::pin_input in{this, vs::on<&linker::grow>{}};
        vs::pin_output* target = nullptr;
        vs::pin_input* extra = nullptr;
    } grower;
    grower.target = &a.alt;
    grower.extra = &c.note_pin;
    ASSERT_TRUE(a.alt.link(&grower.in));
    trace().clear();
    a.alt.signal();
    // The grower writes nothing to the trace, so the single entry can only come from the link
    // added during the pass.
    EXPECT_EQ(trace(), (strings{"3:note"}));
}

TEST_F(script_graph, a_copied_block_calls_its_own_handlers_and_keeps_its_links_and_id)
{
    relay source, target;
    source.tag = 1, target.tag = 2;
    source.block_clsid(0x1234);
    ASSERT_TRUE(source.out.link(&target.in));
    relay copy(source);
    // The tag tells the two blocks apart: a copied input still bound to the source's handler would
    // trace "1:in" instead of "9:in".
    copy.tag = 9;
    EXPECT_EQ(copy.block_clsid(), 0x1234u);
    EXPECT_EQ(copy.parent(), nullptr);
    copy.in();
    EXPECT_EQ(trace(), (strings{"9:in", "2:in"})) << "the copy's input runs the copy, which signals the copied link";
    EXPECT_EQ(copy.in.object(), &copy);

    vs::pin_output assigned;
    assigned = source.out;
    // Assigning a pin to itself must keep its one link; dropping the old list before copying would
    // lose it.
    vs::pin_output& same = assigned;
    assigned = same;
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned[0], &target.in);
}

TEST_F(script_graph, signals_round_a_cycle_stop_at_the_nesting_limit_with_one_line)
{
    support::log_capture log;
    relay loop;
    loop.tag = 5;
    // Both outputs feed the block's own input: without the limit the
    // signal would fan out without end.
    ASSERT_TRUE(loop.out.link(&loop.in));
    ASSERT_TRUE(loop.alt.link(&loop.in));
    relay start;
    ASSERT_TRUE(start.out.link(&loop.in));
    start.out.signal();
    // The first signal reaches the block once and each nested one adds a single entry until the
    // limit. The count equals the limit, so the second output adds nothing while the calls unwind;
    // if it did, the number of calls would grow exponentially.
    EXPECT_EQ(trace().size(), size_t(vs::pin_output::nesting_limit));
    // Only lines about the loop are counted, so other log output does not disturb the check.
    u32 reports = 0;
    for (const std::string& line : log.lines())
        reports += line.find("!G script loop in unknown") != std::string::npos;
    EXPECT_EQ(reports, 1u);

    // The next pass signals normally again.
    relay a, b;
    // The stop belongs to the pass that hit the limit; if it outlasted that pass, this unrelated
    // signal would be dropped too.
    b.tag = 7;
    ASSERT_TRUE(a.out.link(&b.note_pin));
    trace().clear();
    a.out.signal();
    EXPECT_EQ(trace(), (strings{"7:note"}));
}

TEST_F(script_graph, a_base_block_reads_and_writes_its_position_and_names_its_type)
{
    vs::block plain;
    const bytes data = vfx::archive_bytes(chunks, [&](u_archive& out) { plain.save_dynamic(out); });
    EXPECT_EQ(data.size(), 1u + 4u) << "the options byte and two u16 zeros";
    reading in(data);
    plain.load_dynamic(*in, 20);
    // Reading has to consume exactly what saving wrote, or whatever follows a block in a record
    // would be read from the wrong place.
    EXPECT_EQ(in->unread(), 0);

    EXPECT_EQ(plain.block_clsid(), vs::block::invalid_clsid);
    // An id of 0 has the empty string as its name, while a new block starts with invalid_clsid.
    plain.block_clsid(0);
    EXPECT_EQ(plain.block_clsid_str(), str_shared(""));
    // The factory makes a new block that belongs to the caller, hence the delete at the end.
    vs::block* made = vs_object_factory().find(vfx::block_type_id(relay::type))->object_instance();
    EXPECT_EQ(made->block_clsid_str(), str_shared(relay::type, 2));
    EXPECT_STREQ(made->dbg_script(), "unknown");
    EXPECT_FALSE(made->is_linked_to(nullptr));
    delete made;
}

// ---- the graph record ---------------------------------------------------------------

TEST_F(script_graph, a_graph_saves_again_exactly_as_written_in_every_encoding)
{
    vfx::script_graph written;
    written.blocks = {relay_block(10), relay_block(11), relay_block(12)};
    // A link is source block, output, target block, input: {0, 1, 2, 1} joins block 0's `alt` to
    // block 2's `note_pin`. The last record is there twice, and both must survive.
    written.links = {{0, 0, 1, 0}, {0, 1, 2, 1}, {1, 0, 2, 0}, {1, 0, 2, 0}};
    for (const u8 options : {chunks, in_place, tagged_chunks, tagged_in_place}) {
        SCOPED_TRACE(int(options));
        // With link_now the records have become links between pins by the time of the save;
        // without it, and told to stay unlinked, the graph still holds them as pending records.
        // Both ways must give the same bytes.
        for (const bool link_now : {true, false}) {
            vs::core graph;
            const bytes data = graph_bytes(options, written);
            ASSERT_TRUE(load(graph, data, link_now, !link_now));
            EXPECT_EQ(graph.linked(), link_now);
            EXPECT_EQ(saved(options, graph), data);
            graph.unload();
        }
    }

    vs::core empty;
    const bytes nothing = graph_bytes(chunks, vfx::script_graph{});
    // A graph that never loaded anything saves as a valid empty record, and loading that record
    // counts as linked though there is nothing to link.
    EXPECT_EQ(saved(chunks, empty), nothing);
    ASSERT_TRUE(load(empty, nothing));
    EXPECT_TRUE(empty.blocks().empty());
    EXPECT_TRUE(empty.linked());
}

TEST_F(script_graph, block_type_ids_follow_the_record_version)
{
    // Kept alive through the loop because version 9 accepts an id only if an interned string has
    // that hash: interned.crc() comes through, while 0x0BADF00D turns into invalid_clsid. Version
    // 14 keeps the same unknown id as it is.
    const str_shared interned("tests/interned type", 2);
    const u32 never_interned = 0x0BADF00Du;
    const struct {
        u16 version;
        vfx::script_block block;
        u32 id;
    } cases[] = {
        {4, relay_block(0), vfx::block_type_id(relay::type)},
        {4, {"", {}, false, 0}, vs::block::invalid_clsid},
        {9, {"", {}, true, 0}, vs::block::invalid_clsid},
        {9, {"", {}, true, never_interned}, vs::block::invalid_clsid},
        {9, {"", {}, true, interned.crc()}, interned.crc()},
        {13, relay_block(0), vfx::block_type_id(relay::type)},
        {14, {"", {}, true, never_interned}, never_interned},
    };
    support::log_capture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.id);
        vfx::script_graph written;
        written.version = c.version;
        written.blocks = {c.block};
        vs::core graph;
        // The load succeeds for every case, unknown ids included: the block still takes its place
        // in the graph.
        ASSERT_TRUE(load(graph, graph_bytes(chunks, written)));
        ASSERT_EQ(graph.blocks().size(), 1u);
        EXPECT_EQ(graph.blocks()[0]->block_clsid(), c.id);
    }
    EXPECT_TRUE(log.has_error("block type 0BADF00D is not known")) << "an unknown type is named";
}

TEST_F(script_graph, blocks_stored_as_counted_sections_load_like_an_array)
{
    vfx::script_graph written;
    // The blocks are written as a count followed by one section each instead of as an array.
    written.section_form = true;
    written.blocks = {relay_block(1), relay_block(2), relay_block(3)};
    // The link jumps over block 1, so blocks read in the wrong order or with a wrong index would
    // show another tag in the trace.
    written.links = {{0, 0, 2, 0}};
    for (const u8 options : {chunks, in_place}) {
        vs::core graph;
        ASSERT_TRUE(load(graph, graph_bytes(options, written)));
        ASSERT_EQ(graph.blocks().size(), 3u);
        EXPECT_EQ(relay_at(graph, 2).tag, 3u);
        trace().clear();
        relay_at(graph, 0).in();
        EXPECT_EQ(trace(), (strings{"1:in", "3:in"}));
        graph.unload();
    }
}

TEST_F(script_graph, link_records_outside_the_graph_add_no_link)
{
    vfx::script_graph written;
    written.blocks = {relay_block(0), relay_block(1), relay_block(2), relay_block(3), relay_block(4)};
    // Relays have two outputs and two inputs and there are five blocks, so only the first record
    // fits. The others name target block 7, output 300, input 2, source block -1, source block 9
    // and output -1, in that order.
    written.links = {{0, 1, 2, 0}, {0, 1, 7, 0}, {0, 300, 2, 0}, {0, 0, 2, 2}, {-1, 0, 1, 0}, {9, 0, 1, 0}, {1, -1, 2, 0}};
    vs::core graph;
    // Bad link records are dropped one by one; they do not make the load fail.
    ASSERT_TRUE(load(graph, graph_bytes(chunks, written)));
    EXPECT_EQ(relay_at(graph, 0).out.size(), 0u);
    ASSERT_EQ(relay_at(graph, 0).alt.size(), 1u);
    EXPECT_EQ(relay_at(graph, 0).alt[0], &relay_at(graph, 2).in);
    EXPECT_EQ(relay_at(graph, 1).out.size() + relay_at(graph, 1).alt.size(), 0u);
    graph.unload();
}

TEST_F(script_graph, an_unlinked_graph_saves_its_pending_records_before_its_pin_links)
{
    vfx::script_graph written;
    written.blocks = {relay_block(0), relay_block(1), relay_block(2)};
    written.links = {{1, 0, 2, 1}};
    vs::core graph;
    // Neither linked now nor queued for later: the record read stays pending while the test makes
    // further links directly on the pins.
    ASSERT_TRUE(load(graph, graph_bytes(chunks, written), false, true));
    ASSERT_TRUE(relay_at(graph, 0).out.link(&relay_at(graph, 1).note_pin));
    relay outside;
    ASSERT_TRUE(relay_at(graph, 0).alt.link(&outside.note_pin));

    vfx::script_graph expected = written;
    // The pending record comes first, then the pins of block 0: `out` to block 1's second input,
    // and `alt` to the outside block, whose index is written as 3 because the graph has three
    // blocks.
    expected.links = {{1, 0, 2, 1}, {0, 0, 1, 1}, {0, 1, 3, 1}};
    EXPECT_EQ(saved(chunks, graph), graph_bytes(chunks, expected))
        << "a link to a block that is not in the graph names the block count";
    // `outside` is declared after the graph and so is destroyed before it; unloading here lets go
    // of the link while its target still exists.
    graph.unload();
}

TEST_F(script_graph, groups_are_stepped_over_or_kept_and_written_with_their_block_coded)
{
    vfx::script_graph written;
    written.blocks = {relay_block(1)};
    written.groups = {{"first", 0}, {"second", 0xFFFFFFFFu}};
    for (const u8 options : {chunks, in_place}) {
        vs::core graph;
        ASSERT_TRUE(load(graph, graph_bytes(options, written)));
        ASSERT_EQ(graph.blocks().size(), 1u);
        EXPECT_EQ(relay_at(graph, 0).tag, 1u) << "the blocks after the groups read right";
        EXPECT_EQ(graph.groups(), nullptr);
        graph.unload();

        vs::core editor;
        // Has to come before the load, since a graph that does not keep groups steps over them
        // while reading.
        editor.keep_groups();
        ASSERT_TRUE(load(editor, graph_bytes(options, written)));
        // The container holds either a code as read or the address of a block, and saving must
        // tell the two apart.
        ASSERT_EQ(editor.groups()->size(), 2u);
        EXPECT_EQ(saved(options, editor), graph_bytes(options, written)) << "codes read are written back";
        // A group on block 0 is written with 0xFFFFFFFF, one on no block with 0.
        (*editor.groups())[0]->block_container = reinterpret_cast<std::uintptr_t>(editor.blocks()[0]);
        (*editor.groups())[1]->block_container = 0;
        vfx::script_graph coded = written;
        // These codes are the reverse of those read, so a save that merely repeated the old ones
        // would not match.
        coded.groups = {{"first", 0xFFFFFFFFu}, {"second", 0}};
        EXPECT_EQ(saved(options, editor), graph_bytes(options, coded));
        editor.unload();
    }
}

// ---- damaged records --------------------------------------------------------------------

TEST_F(script_graph, a_damaged_record_is_refused_and_never_misread)
{
    vfx::script_graph unknown_type;
    unknown_type.blocks = {relay_block(1), {"", {}, true, 0x0BADF00Du}, relay_block(2)};
    // Block 1 is the unknown one: the link into it has to drop, while the link from block 0 to
    // block 2 has to stay.
    unknown_type.links = {{0, 0, 1, 0}, {0, 1, 2, 0}};

    vfx::script_graph relays;
    relays.blocks = {relay_block(1), relay_block(2)};
    relays.links = {{0, 0, 1, 0}, {0, 1, 1, 1}};
    const bytes whole = graph_bytes(in_place, relays);

    vfx::script_graph too_many;
    too_many.section_form = true;
    too_many.blocks = {relay_block(1)};

    // Puts a marker field behind the graph. Reading it back after the load proves that the reader
    // stopped exactly at the end of the graph, even with a block it could not interpret.
    const auto after = [](const vfx::script_graph& graph) {
        return vfx::archive_bytes(chunks, [&](u_archive& out) {
            vfx::write_script_graph(out, graph);
            out.w_u32(0, "after", "u32", 0xA5A5A5A5u);
        });
    };
    bytes count_65536 = graph_bytes(chunks, too_many);
    // "block_count" follows the options byte, the empty "groups" array
    // chunk (8 + 1 + 4 bytes), the "blocks" chunk's head and options and
    // "version".
    const size_t count_at = 1 + 13 + 8 + 1 + 2;
    // Guards the computed offset: if the record's layout changes, the test stops here instead of
    // damaging some other field.
    ASSERT_EQ(count_65536[count_at], 1u);
    // The count is little-endian, so 01 00 00 00 becomes 00 00 01 00, which is 65,536 and one more
    // than the highest count accepted.
    count_65536[count_at] = 0, count_65536[count_at + 2] = 1;
    bytes links_beyond = graph_bytes(chunks, too_many);
    // With no links the record ends in its link count. Setting the low byte to 0xFF claims 255
    // links with no bytes behind them.
    links_beyond[links_beyond.size() - 4] = 0xFF;

    // An unknown block in a chunk can be stepped over by the chunk's length. In place there is no
    // length, so the start of the next block cannot be found and the whole graph is refused.
    const struct {
        const char* what;
        bytes data;
        bool refused;
        const char* line;
    } cases[] = {
        {"an unknown type in a chunk", after(unknown_type), false, "is not known, its block does nothing"},
        {"an unknown type in place",
         vfx::archive_bytes(in_place, [&](u_archive& out) { vfx::write_script_graph(out, unknown_type); }), true,
         "its settings cannot be read here"},
        {"65,536 blocks", count_65536, true, "more than 65535"},
        {"more links than bytes", links_beyond, true, "links, more than the record holds"},
        {"cut short", bytes(whole.begin(), whole.end() - 9), true, "damaged graph"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::log_capture log;
        vs::core graph;
        reading in(c.data);
        // Calls the graph directly rather than through the fixture's helper, because the reader is
        // needed again for the marker after the load.
        EXPECT_EQ(graph.load(*in, 0, true, false), !c.refused);
        EXPECT_TRUE(log.has_error(c.line));
        if (c.refused) {
            EXPECT_TRUE(log.has_error("!G script unknown: damaged graph, not loaded"));
            // A refused graph keeps none of the blocks it had read before the damage, and leaves
            // no link queued.
            EXPECT_TRUE(graph.blocks().empty());
            EXPECT_EQ(game.link_callbacks.pending(), 0u);
            continue;
        }
        // The placeholder keeps its index; links to it drop.
        ASSERT_EQ(graph.blocks().size(), 3u);
        EXPECT_EQ(relay_at(graph, 2).tag, 2u);
        EXPECT_EQ(relay_at(graph, 0).out.size(), 0u);
        EXPECT_EQ(relay_at(graph, 0).alt.size(), 1u);
        EXPECT_EQ(in->r_u32(0, "after"), 0xA5A5A5A5u);
        graph.unload();
    }
}

TEST_F(script_graph, blocks_of_unknown_types_are_reported_in_two_lines_however_many)
{
    vfx::script_graph unknown;
    // Every block has a different id, so a report for each type would give 40 lines. Only the
    // first id is named, and a second line gives the total.
    for (u32 i = 0; i < 40; ++i)
        unknown.blocks.push_back({"", {}, true, 0x0BAD0000u + i});
    support::log_capture log;
    vs::core graph;
    ASSERT_TRUE(load(graph, graph_bytes(chunks, unknown)));
    EXPECT_EQ(graph.blocks().size(), 40u);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.has_error("block type 0BAD0000 is not known"));
    EXPECT_TRUE(log.has_error("40 blocks of unknown types do nothing"));
    EXPECT_EQ(saved(chunks, graph), graph_bytes(chunks, unknown)) << "their records are kept";
    graph.unload();
}

// ---- linking --------------------------------------------------------------------------

TEST_F(script_graph, linking_unlinks_parents_and_links_every_block_once_reading_unlinked_meanwhile)
{
    vfx::script_graph written;
    written.blocks = {relay_block(1), relay_block(2)};
    written.links = {{0, 0, 1, 0}};
    vs::core graph;
    // Neither linked now nor told to stay unlinked: the graph queues its link with the game, and
    // until the queue is processed its pins have no links.
    ASSERT_TRUE(load(graph, graph_bytes(chunks, written), false, false));
    EXPECT_FALSE(graph.linked());
    EXPECT_EQ(relay_at(graph, 0).out.size(), 0u);
    ASSERT_EQ(game.link_callbacks.pending(), 1u) << "the link is deferred";
    game.link_callbacks.process();
    EXPECT_TRUE(graph.linked());
    // All blocks are unlinked before the first one is linked, so no block links against a
    // neighbour that still holds its earlier state.
    EXPECT_EQ(trace(), (strings{"1:unlink", "2:unlink", "1:link", "2:link"}));
    EXPECT_EQ(relay_at(graph, 1).parent(), &graph);
    // This overload links the whole graph; the one taking a block links only the blocks that lead
    // to it.
    graph.link(0u);
    EXPECT_EQ(trace().size(), 4u) << "a second link does nothing";

    // The flag starts as true, so finding it false proves both that link() ran and that the graph
    // still counted as unlinked at that moment.
    struct watcher : vs::block {
        void link() override { linked_seen = parent()->linked(); }
        bool linked_seen = true;
    };
    auto* late = new watcher;
    ASSERT_TRUE(graph.add_block(late));
    // Clears the linked state; otherwise the next link() would return without reaching the new
    // block.
    graph.unlink_flag();
    graph.link(0u);
    EXPECT_FALSE(late->linked_seen);
    EXPECT_TRUE(graph.linked());

    // Unload: every block unlinked, then deleted.
    trace().clear();
    graph.unload();
    // The watcher does not write to the trace, so only the two relays appear, each of them twice.
    EXPECT_EQ(trace(), (strings{"1:unlink", "2:unlink", "1:unlink", "2:unlink"}));
    EXPECT_TRUE(graph.blocks().empty());
}

TEST_F(script_graph, a_graph_deleted_before_its_deferred_link_withdraws_it)
{
    auto* graph = new vs::core;
    ASSERT_TRUE(load(*graph, graph_bytes(chunks, vfx::script_graph{}), false, false));
    EXPECT_EQ(game.link_callbacks.pending(), 1u);
    // The queued callback refers to this graph. If it were left in the queue, processing it would
    // call into a deleted object.
    delete graph;
    EXPECT_EQ(game.link_callbacks.pending(), 0u);
}

TEST_F(script_graph, unlinking_and_linking_the_blocks_linked_to_one_block)
{
    vfx::script_graph written;
    written.blocks = {relay_block(0), relay_block(1), relay_block(2), relay_block(3)};
    written.links = {{0, 0, 2, 0}, {1, 1, 2, 1}, {2, 0, 3, 0}};
    vs::core graph;
    ASSERT_TRUE(load(graph, graph_bytes(chunks, written)));
    // The question has a direction: it asks whether an output of the first block leads to an input
    // of the second.
    EXPECT_TRUE(graph.blocks()[0]->is_linked_to(graph.blocks()[2]));
    EXPECT_FALSE(graph.blocks()[2]->is_linked_to(graph.blocks()[0]));
    trace().clear();
    graph.unlink(graph.blocks()[2]);
    graph.link(graph.blocks()[2]);
    // Only blocks 0 and 1 appear, as they lead to block 2. Block 2 itself and block 3, which it
    // leads to, are left alone.
    EXPECT_EQ(trace(), (strings{"0:unlink", "1:unlink", "0:unlink", "1:unlink", "0:link", "1:link"}));

    // A block taken out: the blocks after it move down.
    vs::block* third = graph.blocks()[2];
    // Takes the block out of the list without deleting it, so the test still owns it and deletes
    // it below.
    graph.on_block_removed(third);
    ASSERT_EQ(graph.blocks().size(), 3u);
    EXPECT_EQ(relay_at(graph, 2).tag, 3u);
    relay stranger;
    // A block that is not in the graph is ignored.
    graph.on_block_removed(&stranger);
    EXPECT_EQ(graph.blocks().size(), 3u);
    delete third;
    graph.unload();
}

TEST_F(script_graph, disconnect_keys_restore_the_links_into_a_block)
{
    vfx::script_graph written;
    written.blocks = {relay_block(0), relay_block(1), relay_block(2)};
    written.links = {{0, 0, 2, 0}, {0, 0, 1, 0}, {0, 1, 2, 1}, {1, 1, 2, 0}};
    vs::core graph;
    ASSERT_TRUE(load(graph, graph_bytes(chunks, written)));
    relay& target = relay_at(graph, 2);

    vs::core::key_list keys;
    graph.disconnect(&target, keys);
    // A key holds the source block in its low 16 bits, the output in the next 8 and the input in
    // the top 8. 0x01010000 is block 0, output 1, input 1; 0x00010001 is block 1, output 1, input
    // 0; and 0 is block 0's first output to the first input.
    EXPECT_EQ(key_values(keys), (std::vector<u32>{0u, 0x01010000u, 0x00010001u}));
    EXPECT_FALSE(graph.blocks()[0]->is_linked_to(&target));
    EXPECT_FALSE(graph.blocks()[1]->is_linked_to(&target));
    ASSERT_EQ(relay_at(graph, 0).out.size(), 1u) << "the link to another block stays";

    graph.connect(&target, keys);
    trace().clear();
    relay_at(graph, 0).in();
    // Restored links go to the end of their output's list. Block 0's `out` led to block 2 and then
    // block 1; now block 1 comes first and passes on to block 2 through its `alt`, and only then
    // does block 0 reach block 2 itself.
    EXPECT_EQ(trace(), (strings{"0:in", "1:in", "2:in", "2:in", "2:note"}));
    graph.unload();
}

TEST_F(script_graph, a_link_that_no_key_can_name_stays_with_a_programmer_line)
{
    support::log_capture log;
    vs::core graph;
    auto* source = new wide;
    // More outputs than the 8 bits a key has for them: output 3 gives 0x00030000, but 299 would be
    // cut to 43 and name another pin.
    source->outputs = 300;
    auto* target = new relay;
    ASSERT_TRUE(graph.add_block(source));
    ASSERT_TRUE(graph.add_block(target));
    ASSERT_TRUE(source->pins[3].link(&target->in));
    ASSERT_TRUE(source->pins[299].link(&target->in));
    vs::core::key_list keys;
    graph.disconnect(target, keys);
    EXPECT_EQ(key_values(keys), (std::vector<u32>{0x00030000u}));
    // The link is left in place, since without a key connect() could not bring it back.
    EXPECT_EQ(source->pins[299].size(), 1u);
    EXPECT_TRUE(log.has_error("!P script unknown"));
    graph.unload();
}

// ---- entity references ------------------------------------------------------------------

// Blocks 0 and 1 are relays, 2 and 3 references: relay 0 uses both
// references, relay 1 only the first; reference 2's output feeds relay 1.
struct referencing : ::testing::Test {
    void SetUp() override
    {
        vs_test::register_test_blocks();
        for (u32 tag : {0u, 1u}) {
            auto* item = new relay;
            item->tag = tag;
            EXPECT_TRUE(graph.add_block(item));
        }
        for (u32 tag : {2u, 3u}) {
            auto* item = new counted;
            item->tag = tag;
            EXPECT_TRUE(graph.add_block(item));
        }
        // An output linked to a reference's `connection` pin makes that block a user of the
        // reference, which is how the graph knows whom to relink when the objects change.
        EXPECT_TRUE(relay_at(graph, 0).out.link(&ref(2).connection));
        EXPECT_TRUE(relay_at(graph, 0).alt.link(&ref(3).connection));
        EXPECT_TRUE(relay_at(graph, 1).out.link(&ref(2).connection));
        EXPECT_TRUE(ref(2).out.link(&relay_at(graph, 1).note_pin));
        // The blocks and pins were set up by hand, so the graph is marked unlinked and linked once
        // here; clearing the trace then hides these calls from the tests.
        graph.unlink_flag();
        graph.link(0u);
        trace().clear();
    }
    void TearDown() override { graph.unload(); }

    // Valid for indices 2 and 3 only, since the cast is unchecked and 0 and 1 hold relays.
    counted& ref(u32 index) const { return *static_cast<counted*>(graph.blocks()[index]); }
    // Counts exact matches, so a test can ask how often an event came without fixing the order of
    // the blocks.
    u32 events(const char* event) const
    {
        u32 count = 0;
        for (const std::string& each : trace())
            count += each == event;
        return count;
    }

    vs::core graph;
};

TEST_F(referencing, changed_references_relink_each_dependant_once)
{
    // Both references now supply a different number of objects than when the graph was linked,
    // which is what makes them count as changed.
    ref(2).targets = 1;
    ref(3).targets = 2;
    graph.force_relink();
    // Relay 0 uses both changed references and must still be relinked only once. With four entries
    // in all and the two unlinks first, no block links before every user has let go.
    for (const char* event : {"0:unlink", "1:unlink", "0:link", "1:link"})
        EXPECT_EQ(events(event), 1u) << event;
    ASSERT_EQ(trace().size(), 4u);
    EXPECT_EQ(trace()[0].substr(1), ":unlink");
    EXPECT_EQ(trace()[1].substr(1), ":unlink");
    EXPECT_EQ(ref(2).cache().size(), 1u);
    EXPECT_EQ(ref(3).cache().size(), 2u);
    // The mark is cleared after the relink; a mark left behind would make the next call relink
    // again.
    EXPECT_FALSE(ref(2).relink_mark());

    trace().clear();
    graph.force_relink();
    EXPECT_TRUE(trace().empty()) << "nothing changed since";
}

TEST_F(referencing, references_are_touched_once_per_engine_millisecond_and_unlinked_last)
{
    graph.touch_entity_refs();
    // Linking during the set-up may have resolved the reference already, so the test compares with
    // this count instead of expecting a fixed number.
    const u32 first = ref(2).resolves;
    EXPECT_GT(first, 0u);
    graph.touch_entity_refs();
    // Nothing here advances the engine's clock, so the second call falls in the same millisecond
    // and resolves nothing.
    EXPECT_EQ(ref(2).resolves, first);
    EXPECT_EQ(graph.touch_depth(), 0);

    graph.unlink_all();
    // A first pass reaches the relays only and a second one every block, so references are still
    // linked when their users are first unlinked.
    EXPECT_EQ(trace(), (strings{"0:unlink", "1:unlink", "0:unlink", "1:unlink", "2:unlink", "3:unlink"}));
}

TEST_F(referencing, a_link_from_a_reference_survives_the_disconnect_of_its_target)
{
    vs::core::key_list keys;
    // Relay 1's only incoming link starts at reference 2. Links from references get no key and are
    // not cut, so the list stays empty.
    graph.disconnect(graph.blocks()[1], keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(ref(2).out.size(), 1u);
}

TEST_F(script_graph, the_first_start_and_stop_delegates_stay)
{
    struct counter {
        void start() { ++starts; }
        // Adds 100 rather than 1, so a call to the wrong handler cannot be mistaken for a start.
        void other() { starts += 100; }
        int starts = 0;
    } first, second;
    vs::core graph;
    graph.set_on_start(fastdelegate::MakeDelegate<&counter::start>(&first));
    // A start delegate is already set, so this one is ignored instead of replacing it.
    graph.set_on_start(fastdelegate::MakeDelegate<&counter::other>(&second));
    graph.on_start()();
    EXPECT_EQ(first.starts, 1);
    EXPECT_EQ(second.starts, 0);
}

TEST_F(script_graph, exported_variables_round_trip_and_a_missing_array_empties_the_list)
{
    vs::exp_var_list written;
    ASSERT_TRUE(written.push_back({3, str_shared("door"), str_shared("Door open")}));
    // The edge values of an entry: the highest 16-bit block index and an empty key.
    ASSERT_TRUE(written.push_back({65535, str_shared(""), str_shared("x")}));
    for (const u8 options : {chunks, in_place}) {
        const bytes data = vfx::archive_bytes(options, [&](u_archive& out) {
            vs::core::save_exp_vars(out, "vars", &written);
            // A null list is accepted and reads back as an empty one.
            vs::core::save_exp_vars(out, "none", nullptr);
        });
        vs::exp_var_list read;
        reading in(data);
        vs::core::load_exp_vars(*in, "vars", read);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].block, 3u);
        EXPECT_EQ(read[0].key, str_shared("door"));
        EXPECT_EQ(read[1].caption, str_shared("x"));
        EXPECT_EQ(read[1].block, 65535u);
        // `read` still holds the two entries from before, so this also shows that loading replaces
        // the list instead of adding to it.
        vs::core::load_exp_vars(*in, "none", read);
        EXPECT_TRUE(read.empty());
    }
    vs::exp_var_list kept;
    ASSERT_TRUE(kept.push_back({1, str_shared("a"), str_shared("b")}));
    // An archive of nothing but its options byte: there is no "vars" array at all, and the entry
    // already in the list must still go.
    reading nothing(bytes{chunks});
    vs::core::load_exp_vars(*nothing, "vars", kept);
    EXPECT_TRUE(kept.empty());
}

} // namespace
