// Script graphs in a level loaded by the engine's map loader: an object
// carrying its own graph and two objects instancing one shared script from
// the packed "content\config.bin". The graphs are linked once the level
// runs, signals run through the links in order, the two instances are
// apart, each graph saves again to the bytes it was written as, and the
// level's tear-down empties the shared-script cache. Graphs of reference
// blocks, one on an object attached to another, reach the level's objects
// and keep them in their save-game state.

#include <gtest/gtest.h>

#include "content_writers.h"
#include "core/archive/archive_fixtures.h"
#include "core/fs/package_fixture.h"
#include "core/u_core.h"
#include "entity_list_writer.h"
#include "script_writer.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/loader_fixture.h"
#include "vEdiroz/objects/entities_server.h"
#include "vEdiroz/objects/clsid.h"
#include "vEdiroz/objects/object_doubles.h"
#include "vEdiroz/objects/uobject_t.h"
#include "vEdiroz/objects/uobject_vs.h"
#include "vEdiroz/vs/test_blocks.h"
#include "vs_blocks/entity_refs.h"
#include "vs_blocks/reference_world.h"
#include "vs_blocks/vs_register.h"

namespace {

using loader_test::loader_fixture_t;
using loader_test::secondary_driver;
using vs_test::relay;
using vs_test::relay_at;
using vs_test::relay_block;
using vs_test::trace;
using strings = std::vector<std::string>;

// Names the level both in the packed content paths and in the key of "level.bin", so the fixture
// and the tests must build their paths from this one constant.
constexpr char level_name[] = "Tuvo\\l00_intro_1";

// Relay 1 passes on to relay 2 ("out") and to relay 3's "note" ("alt");
// relay 2 passes on to relay 3.
vfx::script_graph logic()
{
    vfx::script_graph graph;
    graph.blocks = {relay_block(1), relay_block(2), relay_block(3)};
    // Each link is source block, output, target block, input, all as indexes into blocks and not
    // relay numbers. {0, 1, 2, 1} therefore joins output 1 of relay 1 to input 1 of relay 3.
    graph.links = {{0, 0, 1, 0}, {0, 1, 2, 1}, {1, 0, 2, 0}};
    return graph;
}

// Relay 10 passes on to relay 11.
vfx::script_graph doors()
{
    vfx::script_graph graph;
    graph.blocks = {relay_block(10), relay_block(11)};
    graph.links = {{0, 0, 1, 0}};
    return graph;
}

// The two script-holding kinds, registered once per process.
void install_script_kinds()
{
    // The static initialiser runs on the first call only, so later tests in the same process don't
    // register the kinds twice. The && stops at the first registration that fails, and the
    // assertion reports that in each test that calls this.
    static const bool installed =
        obj_factory().register_constructor(new support::shared_record_manager<uobject_t<uobject_vs, 1, 25>>(
            class_id_of("VISUALSCRIPT"))) &&
        obj_factory().register_constructor(new support::shared_record_manager<uobject_t<uobject_vs_ref, 1, 25>>(
            class_id_of("VISUALSCRIPT_REF")));
    ASSERT_TRUE(installed);
}

// Runs the real loader against packed content written per test, with the render, spatial, game and
// entity globals pointed at this fixture's members. A test first puts its entity list in
// level_game.files, then calls load_level, then runs a game frame so that the graphs link.
class script_level : public loader_fixture_t<package_test::content_root> {
protected:
    void SetUp() override
    {
        loader_fixture_t<package_test::content_root>::SetUp();
        vfx::chunk_file config;
        // The chunk is keyed by the id made from "doors", the name that the reference entities
        // give. A different name here would leave them without their script.
        config.chunk(vfx::script_chunk_id("doors"), vfx::shared_script(doors()));
        const vfx::content_file menu{"content\\maps\\Tuvo\\000\\level", {1}, false};
        const vfx::content_file level{std::string("content\\maps\\") + level_name + "\\level", {1, 2, 3}, false};
        const vfx::content_file scripts{"content\\config.bin", config.get(), true};
        ASSERT_TRUE(writer.write_base({{"content0", {level_name}, {menu, level, scripts}}})) << writer.error();
        // The package has to be on disk before this call, since it is what makes the engine see
        // the content just written.
        reload();
        ::core.choose_edition();
        vs_test::register_test_blocks();
        install_script_kinds();
        // The trace is shared by all relays in the process, so signals recorded by an earlier test
        // are dropped here.
        trace().clear();
        g_render = &models;
        g_spatial_space = &database;
        g_game = &level_game;
        g_entities = registry;
    }
    void TearDown() override
    {
        // Objects are released first, while the spatial database and the scheduler are still there
        // for them to leave. Clearing the global or destroying the scheduler earlier would pull
        // these from under live objects.
        registry->disconnect();
        g_spatial_space = nullptr;
        engine.scheduler().destroy();
        loader_fixture_t<package_test::content_root>::TearDown();
    }

    // Drives the load to the running state: the loader is executed, the clock is moved on by 1001,
    // and a waiter, if one is left, gets the frame that lets it finish. The level's files must be
    // in place before the call.
    void load_level()
    {
        EXPECT_TRUE(engine.loader_execute(level_name, 0));
        let_time_pass(1001);
        if (iwaiter* waiting = engine.current_waiter())
            waiting->on_frame();
        EXPECT_EQ(engine.state(), cengine::state_running);
    }
    // Gives null both when no object has the name and when the object has no graph, so callers
    // assert on the result before they use it.
    vs::core* graph_of(const char* name)
    {
        uobject* object = registry->e_find(str_shared(name)).get();
        return object ? object->vs_graph : nullptr;
    }

    object_test::model_server models;
    object_test::counting_database database;
    // Must stay above level_game and registry: members are initialised in the order of
    // declaration, and those two are taken from the session.
    support::level_session session;
    support::game_double& level_game = session.game;
    entities_server* const registry = session.registry;
    secondary_driver secondary;
};

TEST_F(script_level, graphs_of_a_level_link_run_apart_and_save_as_written)
{
    const float at[3] = {0, 0, 0};
    vfx::entity_fields holder = vfx::script_holder_entity(300, "logic", at);
    // The graph is given as a writer, so its bytes go straight into the archive that the entity
    // list is being written to.
    holder.object.graph = [](u_archive& out) { vfx::write_script_graph(out, logic()); };
    level_game.files[std::string("content\\maps\\") + level_name + "\\level.bin"] = vfx::entity_list({
        holder,
        vfx::script_reference_entity(301, "front door", at, "doors"),
        vfx::script_reference_entity(302, "back door", at, "doors"),
    });
    load_level();

    vs::core* own = graph_of("logic");
    vs::core* front = graph_of("front door");
    vs::core* back = graph_of("back door");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    // Objects 301 and 302 both name "doors", yet the cache holds one entry. Each still has a graph
    // of its own, as the checks on front and back show.
    EXPECT_EQ(vs::refs().size(), 1u) << "the shared script is read once";
    // The first frame after loading is what links the graphs; a signal sent before it would have
    // no links to follow.
    level_game.on_frame();
    EXPECT_TRUE(own->linked());
    EXPECT_TRUE(front->linked());
    EXPECT_TRUE(back->linked());

    trace().clear();
    relay_at(*own, 0).in();
    relay_at(*front, 0).in();
    // Signals go depth first. Relay 1 fires "out", which runs through relay 2 to relay 3 before
    // "alt" reaches relay 3's "note". Relay 10 then reaches relay 11 once, so the back door's copy
    // was not signalled.
    EXPECT_EQ(trace(), (strings{"1:in", "2:in", "3:in", "3:note", "10:in", "11:in"}));
    EXPECT_EQ(relay_at(*back, 0).out[0], &relay_at(*back, 1).in) << "each instance links its own blocks";

    const auto saved = [](const vs::core& graph) {
        // The options have to be those the entity list is written with, and the same on both
        // sides, or the two byte strings would differ by encoding alone.
        return vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) { graph.save(out, 0); });
    };
    const auto written = [](const vfx::script_graph& graph) {
        return vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) { vfx::write_script_graph(out, graph); });
    };
    EXPECT_EQ(saved(*own), written(logic()));
    EXPECT_EQ(saved(*front), written(doors()));

    // Called ahead of TearDown so that the cache can be checked afterwards. TearDown calls it
    // again, so disconnecting an already empty registry has to stay harmless.
    registry->disconnect();
    EXPECT_TRUE(vs::refs().empty());
}

// ---- reference blocks ----

constexpr char target_user_type[] = "tests/target user";

// A user block (block 0) whose target output leads to each reference.
vfx::script_graph users_of(const std::vector<vfx::script_block>& references)
{
    // Block 0 is the user and the references follow from index 1, which is why the loop starts
    // there. Two references give the links {0, 0, 1, 0} and {0, 0, 2, 0}: one output leading to
    // both, in the order given.
    vfx::script_graph graph;
    graph.blocks = {{target_user_type, {}}};
    graph.blocks.insert(graph.blocks.end(), references.begin(), references.end());
    for (s16 i = 1; i < s16(graph.blocks.size()); ++i)
        graph.links.push_back({0, 0, i, 0});
    return graph;
}

TEST_F(script_level, reference_blocks_reach_the_objects_of_the_level_and_keep_them_in_saves)
{
    // The block types are registered once per process, through the same static initialiser pattern
    // as the object kinds.
    static const bool registered = [] {
        vs_register();
        vs_register_block<ref_test::target_user>(target_user_type, nullptr);
        return true;
    }();
    ASSERT_TRUE(registered);
    const float at[3] = {0, 0, 0};
    const vfx::script_graph on_logic = users_of({vfx::entity_ref_block(301), {"entities/entity self", {}}});
    const vfx::script_graph on_lamp = users_of({{"entities/entity parent", {}}, vfx::labeled_block("nothing")});
    vfx::entity_fields logic = vfx::script_holder_entity(300, "logic", at);
    // The writer holds on_logic by reference, so that graph must outlive the entity fields and the
    // building of the list.
    logic.object.graph = [&](u_archive& out) { vfx::write_script_graph(out, on_logic); };
    vfx::entity_fields lamp = vfx::script_holder_entity(302, "lamp", at);
    // Makes the lamp a child of object 300, which is what its "entity parent" block resolves to.
    // The parent also comes before it in the list below.
    lamp.spawn.parent_id = 300;
    lamp.object.graph = [&](u_archive& out) { vfx::write_script_graph(out, on_lamp); };
    level_game.files[std::string("content\\maps\\") + level_name + "\\level.bin"] =
        vfx::entity_list({logic, vfx::script_holder_entity(301, "crate", at), lamp});
    load_level();
    level_game.on_frame();

    vs::core* logic_graph = graph_of("logic");
    vs::core* lamp_graph = graph_of("lamp");
    ASSERT_NE(logic_graph, nullptr);
    ASSERT_NE(lamp_graph, nullptr);
    const auto user_of = [](vs::core& graph) -> ref_test::target_user& {
        // The cast is unchecked and holds only for graphs built by users_of, which puts the user
        // at index 0.
        return static_cast<ref_test::target_user&>(*graph.blocks()[0]);
    };
    // The journal follows the order of the links: the reference by id finds object 301, then the
    // self reference finds the graph's owner. On the lamp, the "nothing" label adds no entry.
    EXPECT_EQ(user_of(*logic_graph).journal, (strings{"attach crate", "attach logic"}));
    EXPECT_EQ(user_of(*lamp_graph).journal, (strings{"attach logic"}));

    const vs::block& crate_ref = *logic_graph->blocks()[1];
    const vfx::bytes state = vfx::archive_bytes(0, [&](u_archive& out) { crate_ref.save_active(out); });
    // The last two bytes are the crate's object id, low byte first: 0x2D + 0x01 * 256 = 45 + 256 =
    // 301.
    EXPECT_EQ(state, (vfx::bytes{0, 1, 0, 0, 0, 0x2D, 0x01}));
    // A fresh block outside any graph gets the crate back from the id alone, so the level must
    // still be loaded at this point.
    vs::entity_ref restored;
    restored.load_active(*ref_test::reader_of(state), 30);
    ASSERT_EQ(restored.cache().size(), 1u);
    EXPECT_EQ(ref_test::name_of(restored.cache()[0]), "crate");

    const auto saved = [](const vs::core& graph) {
        return vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) { graph.save(out, 0); });
    };
    const auto written = [](const vfx::script_graph& graph) {
        return vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) { vfx::write_script_graph(out, graph); });
    };
    // The graphs have attached objects by now, and still save as they were written: what is found
    // at run time stays out of the saved graph.
    EXPECT_EQ(saved(*logic_graph), written(on_logic));
    EXPECT_EQ(saved(*lamp_graph), written(on_lamp));
}

} // namespace
