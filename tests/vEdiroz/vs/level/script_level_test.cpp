// Script graphs in a level set up by the real engine from files of the
// level writer: an object carrying its own graph and two objects instancing
// one shared script from the packed "content\config.bin". The graphs are
// linked once the level runs, signals run through the links in order, the
// two instances are apart, each graph and the level's spawn list save again
// to the bytes they were written as, and the level's tear-down empties the
// shared-script cache.
//
// The engine is created once for this binary over that content; its game
// library registered the script-holding kinds.

#include <gtest/gtest.h>

#include "content_writers.h"
#include "entity_list_writer.h"
#include "game/level/igame.h"
#include "game/level/igame_level.h"
#include "level_writer.h"
#include "package_writer.h"
#include "script_writer.h"
#include "support/engine_environment.h"
#include "vEdiroz/objects/entities_server.h"
#include "vEdiroz/objects/uobject.h"
#include "vEdiroz/vs/test_blocks.h"

namespace {

using vs_test::relay_at;
using vs_test::relay_block;
using vs_test::trace;
using strings = std::vector<std::string>;

constexpr char level_name[] = "scripted";

// Relay 1 passes on to relay 2 ("out") and to relay 3's "note" ("alt");
// relay 2 passes on to relay 3.
vfx::script_graph logic()
{
    vfx::script_graph graph;
    graph.blocks = {relay_block(1), relay_block(2), relay_block(3)};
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

std::vector<vfx::entity_fields> level_objects()
{
    const float at[3] = {0, 0, 0};
    vfx::entity_fields holder = vfx::script_holder_entity(300, "logic", at);
    holder.object.graph = [](u_archive& out) { vfx::write_script_graph(out, logic()); };
    return {holder, vfx::script_reference_entity(301, "front door", at, "doors"),
            vfx::script_reference_entity(302, "back door", at, "doors")};
}

bool write_content(const std::string& root)
{
    vfx::chunk_file config;
    config.chunk(vfx::script_chunk_id("doors"), vfx::shared_script(doors()));
    const std::string folder = std::string("content\\maps\\") + level_name + "\\";
    const std::vector<vfx::content_file> files = {
        {folder + "level", vfx::level_description(1u), false},
        {folder + "level.bin", vfx::level_file(vfx::level_bin_data({}, level_objects())), false},
        {"content\\config.bin", config.get(), true},
    };
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {level_name}, files}});
}

const auto* const s_engine = ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_content));

// A game that reads level files as the real one does.
class level_game final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
};

class script_level : public ::testing::Test {
protected:
    void SetUp() override
    {
        vs_test::register_test_blocks();
        trace().clear();
        g_game = &game;
        g_entities = &registry;
    }
    void TearDown() override
    {
        registry.disconnect();
        g_entities = nullptr;
        g_level = nullptr;
        g_game = nullptr;
        engine.set_state(cengine::state_running);
    }

    vs::core* graph_of(const char* name)
    {
        uobject* object = registry.e_find(str_shared(name)).get();
        return object ? object->vs_graph : nullptr;
    }

    level_game game;
    entities_server registry;
};

TEST_F(script_level, graphs_of_a_level_link_run_apart_and_save_as_written)
{
    registry.map_setup(level_name, nullptr);
    ASSERT_NE(g_level, nullptr);
    vs::core* own = graph_of("logic");
    vs::core* front = graph_of("front door");
    vs::core* back = graph_of("back door");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(vs::refs().size(), 1u) << "the shared script is read once";
    game.on_frame();
    EXPECT_TRUE(own->linked());
    EXPECT_TRUE(front->linked());
    EXPECT_TRUE(back->linked());

    trace().clear();
    relay_at(*own, 0).in();
    relay_at(*front, 0).in();
    EXPECT_EQ(trace(), (strings{"1:in", "2:in", "3:in", "3:note", "10:in", "11:in"}));
    EXPECT_EQ(relay_at(*back, 0).out[0], &relay_at(*back, 1).in) << "each instance links its own blocks";

    const auto saved = [](const vs::core& graph) {
        return vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) { graph.save(out, 0); });
    };
    const auto written = [](const vfx::script_graph& graph) {
        return vfx::archive_bytes(vfx::entity_list_options,
                                  [&](u_archive& out) { vfx::write_script_graph(out, graph); });
    };
    EXPECT_EQ(saved(*own), written(logic()));
    EXPECT_EQ(saved(*front), written(doors()));
    EXPECT_EQ(vfx::registry_spawn_list(registry), vfx::level_bin_data({}, level_objects()))
        << "the level's objects save as they were written, graphs included";

    registry.disconnect();
    EXPECT_EQ(g_level, nullptr);
    EXPECT_TRUE(vs::refs().empty());
}

} // namespace
