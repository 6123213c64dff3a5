// A graph's save-game state and references to graphs and blocks: states
// saved and loaded back on graphs the script writer makes, references
// across the graphs of two objects, what unresolvable and damaged
// references give, and the carried-over player's rule.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/u_archive.h"
#include "level/script_writer.h"
#include "support/log_capture.h"
#include "graph_owner.h"
#include "test_blocks.h"
#include "core/archive/serializable_callback.h"
#include "objects/vs/vs_core.h"

namespace {

using archive_test::reading;
using bytes = std::vector<u8>;
using vs_test::trace;

// A block whose state is one u32 "state".
class stateful : public vs_test::traced {
public:
    static constexpr const char* type = "tests/stateful";

    void load_active(u_archive& in, u16 version) override
    {
        // The version is noted and the trace written whatever was read, so a test can tell that
        // the block was reached even when its data was cut short.
        state = in.r_u32(0, "state");
        versions.push_back(version);
        note("load");
    }
    void save_active(u_archive& out) const override { out.w_u32(0, "state", "u32", state); }

    u32 state = 0;
    std::vector<u16> versions;
};

// A stateful block that answers as a trigger. The trigger base is not
// needed here: the graph only asks whether the block is one.
class trigger_like : public stateful {
public:
    static constexpr const char* type = "tests/trigger";

    // The pointer is good for a null check and nothing else. No trigger exists behind it, so it
    // must not be called through.
    vs::trigger_abstract* dcast_trigger_abstract() override { return reinterpret_cast<vs::trigger_abstract*>(this); }
};

// The tag is captured by value because the function runs later, when the whole graph is written.
// It is also the number that prefixes the block's lines in the trace.
vfx::script_block tagged(const char* type, u32 tag)
{
    return {type, [tag](u_archive& out) { out.w_u32(0, "tag", "u32", tag); }};
}

using object_ptr = vs_test::graph_owner_ptr;

class graph_state : public registry_test::registry_fixture {
protected:
    void SetUp() override
    {
        registry_fixture::SetUp();
        vs_test::register_test_blocks();
        vs_register_block<stateful>(stateful::type, nullptr);
        vs_register_block<trigger_like>(trigger_like::type, nullptr);
        // Cleared last, so that a test starts with an empty trace whatever the registrations did.
        trace().clear();
    }
    void TearDown() override
    {
        // All graphs are unloaded before the first is destroyed, and both steps come before the
        // base takes the registry down.
        for (auto& graph : m_graphs)
            graph->unload();
        m_graphs.clear();
        registry_fixture::TearDown();
    }

    // A graph of `owner` loaded from the script writer's record of `blocks`.
    vs::core& graph_of(uobject* owner, const std::vector<vfx::script_block>& blocks)
    {
        vfx::script_graph record;
        record.blocks = blocks;
        const bytes data = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_script_graph(out, record); });
        // Graphs are held by pointer, so the reference returned below stays valid when a later
        // call makes this vector grow.
        m_graphs.push_back(std::make_unique<vs::core>(owner));
        reading in(data);
        EXPECT_TRUE(m_graphs.back()->load(*in, 0, true, false));
        return *m_graphs.back();
    }
    // Three blocks: a stateful one, a trigger and a relay (no state).
    vs::core& three_blocks(uobject* owner = nullptr)
    {
        // The order fixes what the tests rely on: index 0 is stateful, index 1 the trigger and
        // index 2 a relay that adds nothing to a saved state.
        return graph_of(owner, {tagged(stateful::type, 1), tagged(trigger_like::type, 2), vs_test::relay_block(3)});
    }

    // An unchecked cast, valid for indices 0 and 1 of three_blocks. Index 2 is a relay and must
    // not be asked for.
    static stateful& at(const vs::core& graph, u32 index) { return *static_cast<stateful*>(graph.blocks()[index]); }

private:
    std::vector<std::unique_ptr<vs::core>> m_graphs;
};

bytes state_of(const vs::core& graph)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { graph.save_active(out); });
}

// The default version is arbitrary to these tests; the one that checks it passes its own.
void load_state(vs::core& graph, const bytes& data, u16 version = 7)
{
    reading in(data);
    graph.load_active(*in, version);
}

// ---- states ------------------------------------------------------------------------

TEST_F(graph_state, a_state_holds_the_block_count_and_each_blocks_state_in_order_and_loads_back)
{
    vs::core& source = three_blocks();
    at(source, 0).state = 0xA1;
    at(source, 1).state = 0xB2;
    const bytes saved = state_of(source);
    // The options byte, "blocks" 3, then the two states; the relay has none.
    EXPECT_EQ(saved, (bytes{0, 3, 0, 0, 0, 0xA1, 0, 0, 0, 0xB2, 0, 0, 0}));

    vs::core& target = three_blocks();
    // Building the target already left lines in the trace; without this they would come before the
    // four expected ones.
    trace().clear();
    load_state(target, saved, 9);
    EXPECT_EQ(at(target, 0).state, 0xA1u);
    EXPECT_EQ(at(target, 1).state, 0xB2u);
    EXPECT_EQ(at(target, 0).versions, std::vector<u16>{9}) << "the version reaches every block";
    // Only the trigger is detached while the states are replaced.
    EXPECT_EQ(trace(), (std::vector<std::string>{"2:unlink", "1:load", "2:load", "2:link"}));
}

// The stored count is compared with the graph's, and blocks are filled from the front as far as
// both reach.
TEST_F(graph_state, a_state_of_another_block_count_fills_only_the_blocks_both_have)
{
    struct test_case {
        const char* what;
        bytes record;
        std::vector<u32> states;
        bool logged;
    };
    // With a count of 1, block 0 becomes 5 and block 1 keeps 0x77. With a count of 4, blocks 0 and
    // 1 take 5 and 6, the relay reads nothing and the 7 is left over. A cut state reads as 0, and
    // a cut count leaves both blocks as they were.
    const std::vector<test_case> cases = {
        {"fewer blocks", {0, 1, 0, 0, 0, 5, 0, 0, 0}, {5, 0x77}, true},
        {"more blocks", {0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0}, {5, 6}, true},
        {"no blocks", {0, 0, 0, 0, 0}, {0x77, 0x77}, true},
        {"cut inside a block's state", {0, 3, 0, 0, 0, 5, 0, 0, 0, 6, 0}, {5, 0}, false},
        {"cut inside the count", {0, 3, 0}, {0x77, 0x77}, false},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(each.what);
        vs::core& graph = three_blocks();
        // 0x77 marks a state that was not touched, which is different from 0, the result of a cut
        // read.
        at(graph, 0).state = at(graph, 1).state = 0x77;
        support::log_capture log;
        trace().clear();
        load_state(graph, each.record);
        EXPECT_EQ(at(graph, 0).state, each.states[0]);
        EXPECT_EQ(at(graph, 1).state, each.states[1]);
        // Differing counts are logged. Data that merely ends early is not, even when the cut falls
        // inside the count itself.
        EXPECT_EQ(log.has("!G script"), each.logged);
        // Detaching comes before reading and attaching after it, so no early exit may skip the
        // second half, or the trigger would stay dead after a bad save.
        EXPECT_EQ(trace().back(), "2:link") << "the trigger is attached again in every case";
    }
}

// ---- references ----------------------------------------------------------------------

class references : public graph_state {
protected:
    void SetUp() override
    {
        graph_state::SetUp();
        // The two ids matter later: 12 still resolves while the player is carried over, 300 does
        // not.
        first = vs_test::spawn_graph_owner(*registry, 12, "first");
        second = vs_test::spawn_graph_owner(*registry, 300, "second");
        first->graphs = {&three_blocks(first.get())};
        std::vector<vfx::script_block> five;
        for (u32 i = 0; i < 5; ++i)
            five.push_back(vs_test::relay_block(10 + i));
        // A graph's place in this list is what a reference stores. Place 0 has three blocks and
        // place 1 has five, so a mix-up of places shows in the block index too.
        second->graphs = {&three_blocks(second.get()), &graph_of(second.get(), five)};
    }

    object_ptr first;
    object_ptr second;
};

bytes block_ref_of(const vs::block* item)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { vs::block::serialize(out, "target", item); });
}

// Reads a reference from its bytes and returns what it names, or null. A nonzero quiet suppresses
// the report of a reference that names nothing.
vs::block* resolved(const bytes& data, int quiet = 0)
{
    reading in(data);
    vs::block* item = reinterpret_cast<vs::block*>(&in);  // must be overwritten
    vs::block::deserialize(*in, "target", item, quiet);
    return item;
}

TEST_F(references, block_references_name_the_entity_the_graphs_place_and_the_blocks_and_read_back)
{
    vs::block* fifth = second->graphs[1]->blocks()[4];
    // Numbers are stored low byte first: 0x2C and 1 give 44 + 256 = 300. The leading 0 is the
    // options byte, and the name ends with its own 0 before the two u16 places.
    const bytes saved = block_ref_of(fifth);
    // "has_data", entity 300, the name, graph 1, block 4.
    EXPECT_EQ(saved, (bytes{0, 1, 0x2C, 1, 's', 'e', 'c', 'o', 'n', 'd', 0, 1, 0, 4, 0}));
    EXPECT_EQ(resolved(saved), fifth);

    vs::block* own = first->graphs[0]->blocks()[2];
    EXPECT_EQ(resolved(block_ref_of(own)), own) << "the other object's graph";

    EXPECT_EQ(block_ref_of(nullptr), (bytes{0, 0})) << "a null reference is \"has_data\" alone";
    EXPECT_EQ(resolved(bytes{0, 0}), nullptr);

    u16 entity = 0, graph = 0, index = 0;
    str_shared name;
    ASSERT_TRUE(vs::block::serialize(entity, name, graph, index, fifth));
    vs::block* found = nullptr;
    // The entity is found by its id, so a wrong name changes nothing and references survive a
    // renamed object.
    vs::block::deserialize(entity, str_shared("renamed"), graph, index, found, 0);
    EXPECT_EQ(found, fifth) << "the name takes no part in the search";
}

TEST_F(references, references_read_from_saves_that_name_nothing_give_null_with_one_line)
{
    // Writes references by hand, since saving a real block cannot produce places that do not
    // exist.
    const auto reference = [](u16 entity, u16 graph, u16 block) {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_bool(0, "has_data", "bool", true);
            write_block_ref(out, {entity, str_shared("gone"), graph, block});
        });
    };
    struct test_case {
        const char* what;
        bytes record;
        const char* line;
    };
    // Entity 300 lists two graphs, so place 2 is the first one past the end, and its graph 1 has
    // blocks 0 to 4, so block 5 is too. 0xFFFF is the place an unlisted graph is saved with.
    const std::vector<test_case> cases = {
        {"an unknown entity", reference(999, 0, 0), "!G invalid entity in deserialize_vs_block"},
        {"a graph past the entity's list", reference(300, 2, 0), "!G invalid VS index for entity"},
        {"a graph the list does not have", reference(300, 0xFFFF, 0), "!G invalid VS index for entity"},
        {"a block past the graph", reference(300, 1, 5), "!G invalid VS block"},
        {"a cut reference", {0, 1, 0x2C, 1, 's'}, "!"},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(each.what);
        {
            support::log_capture log;
            EXPECT_EQ(resolved(each.record), nullptr);
            EXPECT_TRUE(log.has(each.line));
        }
        support::log_capture log;
        EXPECT_EQ(resolved(each.record, 1), nullptr);
        EXPECT_EQ(log.has("!G"), false) << "quiet";
    }
}

TEST_F(references, graph_references_use_the_owners_list_and_unowned_graphs_have_none)
{
    u16 entity = 0, index = 0;
    str_shared name;
    ASSERT_TRUE(vs::core::serialize(second->graphs[1], entity, name, index));
    EXPECT_EQ(entity, 300);
    EXPECT_STREQ(name.c_str(), "second");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(vs::core::deserialize(entity, name, index, 0), second->graphs[1]);

    // The graph has an owner but is not in the owner's list. Serializing still succeeds, with
    // 0xFFFF as the place, which finds nothing when read back.
    vs::core& unlisted = three_blocks(second.get());
    ASSERT_TRUE(vs::core::serialize(&unlisted, entity, name, index));
    EXPECT_EQ(index, 0xFFFF);

    // Without an owner there is no entity to name, so both serialize forms answer false, and a
    // block reference written anyway reads back as null with a log line.
    vs::core& shared = three_blocks();
    EXPECT_FALSE(vs::core::serialize(&shared, entity, name, index));
    EXPECT_FALSE(vs::block::serialize(entity, name, index, index, shared.blocks()[0]));
    support::log_capture log;
    EXPECT_EQ(resolved(block_ref_of(shared.blocks()[0])), nullptr);
    EXPECT_TRUE(log.has("!G script block of unknown cannot be referred to"));
}

// Refused ids give null without an error, unlike an unknown entity. 12 is accepted while 256 and
// 300 are not.
TEST_F(references, while_the_player_is_carried_over_only_player_ids_resolve_and_the_rest_say_nothing)
{
    registry->player_loading = 1;
    support::log_capture log;
    EXPECT_EQ(vs::core::deserialize(300, str_shared("second"), 0, 0), nullptr);
    EXPECT_EQ(vs::core::deserialize(256, str_shared("second"), 0, 0), nullptr);
    EXPECT_FALSE(log.has_error());
    EXPECT_EQ(vs::core::deserialize(12, str_shared("first"), 0, 0), first->graphs[0]);
    // The same reference to 300 resolves once the flag is cleared, so the refusal came from the
    // flag and not from the id or the list.
    registry->player_loading = 0;
    EXPECT_EQ(vs::core::deserialize(300, str_shared("second"), 0, 0), second->graphs[0]);
}

using references_death = references;

void stop_report_to_stderr(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

TEST_F(references_death, an_in_memory_reference_that_names_nothing_stops_unless_quiet)
{
    // The quiet call comes first and runs in the test process itself: it must return null and not
    // stop.
    EXPECT_EQ(vs::core::deserialize(999, str_shared("gone"), 0, 1), nullptr);
    // The dying child shows its log, where the stop is reported.
    EXPECT_DEATH(
        {
            log_add_callback(stop_report_to_stderr);
            (void)vs::core::deserialize(999, str_shared("gone"), 0, 0);
        },
        "invalid entity in deserialize_vs_block");
    // The entity exists here but lists two graphs, so place 5 reaches the second check and its own
    // message.
    EXPECT_DEATH(
        {
            log_add_callback(stop_report_to_stderr);
            (void)vs::core::deserialize(300, str_shared("gone"), 5, 0);
        },
        "invalid VS index for entity");
}

} // namespace
