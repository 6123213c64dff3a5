// Script graphs in levels set up by the real engine from files of the
// level writer. One level: an object carrying its own graph and two objects
// instancing one shared script from the packed "content\config.bin"; the
// graphs are linked once the level runs, signals run through the links in
// order, the two instances are apart, each graph and the level's spawn list
// save again to the bytes they were written as, and the level's tear-down
// empties the shared-script cache. Another: graphs of reference blocks, one
// on an object attached to another, reach the level's objects and keep them
// in their save-game state. The third is the demo level: its graphs resolve
// their targets, keep them in saves and hear the level's signals within
// their scope.
//
// The engine is created once for this binary over that content; its game
// library registered the script-holding kinds.

#include <algorithm>

#include <gtest/gtest.h>

#include "graphics/color_anim_writer.h"
#include "formats/content_writers.h"
#include "level/entity_list_writer.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "level/level_state_writers.h"
#include "level/level_writer.h"
#include "formats/package_writer.h"
#include "level/script_writer.h"
#include "game/level/level_signal_bus.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "objects/vs/test_blocks.h"
#include "support/colour_animations.h"
#include "support/engine_environment.h"
#include "vs_blocks/reference_world.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/vs_register.h"

namespace {

using vs_test::relay_at;
using vs_test::relay_block;
using vs_test::trace;
using strings = std::vector<std::string>;

constexpr char level_name[] = "scripted";
constexpr char references_level[] = "references";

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

constexpr char target_user_type[] = "tests/target user";

// A user block (block 0) whose target output leads to each reference.
vfx::script_graph users_of(const std::vector<vfx::script_block>& references)
{
    vfx::script_graph graph;
    graph.blocks = {{target_user_type, {}}};
    graph.blocks.insert(graph.blocks.end(), references.begin(), references.end());
    for (s16 i = 1; i < s16(graph.blocks.size()); ++i)
        graph.links.push_back({0, 0, i, 0});
    return graph;
}

vfx::script_graph on_logic()
{
    return users_of({vfx::entity_ref_block(301), {"entities/entity self", {}}});
}

vfx::script_graph on_lamp()
{
    return users_of({{"entities/entity parent", {}}, vfx::labeled_block("nothing")});
}

// "logic" refers to "crate" and to itself; "lamp", attached to "logic",
// to its parent and to a label nothing carries.
std::vector<vfx::entity_fields> reference_objects()
{
    const float at[3] = {0, 0, 0};
    vfx::entity_fields logic = vfx::script_holder_entity(300, "logic", at);
    logic.object.graph = [](u_archive& out) { vfx::write_script_graph(out, on_logic()); };
    vfx::entity_fields lamp = vfx::script_holder_entity(302, "lamp", at);
    lamp.spawn.parent_id = 300;
    lamp.object.graph = [](u_archive& out) { vfx::write_script_graph(out, on_lamp()); };
    return {logic, vfx::script_holder_entity(301, "crate", at), lamp};
}

bool write_content(const std::string& root)
{
    vfx::chunk_file config;
    config.chunk(vfx::script_chunk_id("doors"), vfx::shared_script(doors()));
    vfx::add_demo_level_static_data(config);
    std::vector<vfx::content_file> files = {{"content\\config.bin", config.get(), true}};
    for (const auto& [name, objects] : {std::pair{level_name, level_objects()},
                                        std::pair{references_level, reference_objects()},
                                        std::pair{vfx::demo_level_name, vfx::demo_level_entities()}}) {
        const std::string folder = std::string("content\\maps\\") + name + "\\";
        files.push_back({folder + "level", vfx::level_description(1u), false});
        files.push_back({folder + "level.bin", vfx::level_file(vfx::level_bin_data(vfx::level_startup(), objects)), false});
    }
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {level_name, references_level, vfx::demo_level_name}, files}});
}

// A graph's record as the engine saves it, and as the writer wrote it.
vfx::bytes saved_record(const vs::core& graph)
{
    return vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) { graph.save(out, 0); });
}

vfx::bytes written_record(const vfx::script_graph& graph)
{
    return vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) { vfx::write_script_graph(out, graph); });
}

void register_reference_blocks()
{
    static const bool registered = [] {
        vs_register();
        vs_register_block<ref_test::target_user>(target_user_type, nullptr);
        return true;
    }();
    ASSERT_TRUE(registered);
}

// The objects a reference block supplies, by a fresh query.
strings targets_of(const vs::block& block)
{
    const vs::entity& face = static_cast<const vs::entity_t<vs::ref>&>(block);
    strings found;
    for (u32 i = 0, count = face.target_entity_count(nullptr, 0); i < count; ++i)
        found.push_back(ref_test::name_of(face.target_entity(nullptr, i, 0)));
    return found;
}

// Hears one signal name on behalf of a graph, as the signal blocks do, and
// notes its tag in the trace.
class signal_listener {
public:
    signal_listener(const char* tag, vs::core* graph) : m_tag(tag)
    {
        g_level->subscribe(str_shared(signal_name), handler(), graph);
    }
    ~signal_listener() { g_level->unsubscribe(str_shared(signal_name), handler()); }
    signal_listener(const signal_listener&) = delete;
    signal_listener& operator=(const signal_listener&) = delete;

    static constexpr char signal_name[] = "demo_ping";

private:
    level_signal_bus::handler handler() { return level_signal_bus::handler::bind<&signal_listener::heard>(this); }
    void heard() { trace().push_back(m_tag); }

    std::string m_tag;
};

// The tags that hear a raise from `sender` in `scope`, sorted.
strings heard_from(vs::core* sender, int scope)
{
    trace().clear();
    g_level->signal(str_shared(signal_listener::signal_name), sender, scope);
    strings heard = trace();
    std::sort(heard.begin(), heard.end());
    return heard;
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

    EXPECT_EQ(saved_record(*own), written_record(logic()));
    EXPECT_EQ(saved_record(*front), written_record(doors()));
    EXPECT_EQ(vfx::registry_spawn_list(registry), vfx::level_bin_data({}, level_objects()))
        << "the level's objects save as they were written, graphs included";

    registry.disconnect();
    EXPECT_EQ(g_level, nullptr);
    EXPECT_TRUE(vs::refs().empty());
}

TEST_F(script_level, reference_blocks_reach_the_objects_of_the_level_and_keep_them_in_saves)
{
    register_reference_blocks();
    registry.map_setup(references_level, nullptr);
    ASSERT_NE(g_level, nullptr);
    game.on_frame();

    vs::core* logic_graph = graph_of("logic");
    vs::core* lamp_graph = graph_of("lamp");
    ASSERT_NE(logic_graph, nullptr);
    ASSERT_NE(lamp_graph, nullptr);
    const auto user_of = [](vs::core& graph) -> ref_test::target_user& {
        return static_cast<ref_test::target_user&>(*graph.blocks()[0]);
    };
    EXPECT_EQ(user_of(*logic_graph).journal, (strings{"attach crate", "attach logic"}));
    EXPECT_EQ(user_of(*lamp_graph).journal, (strings{"attach logic"}));

    const vs::block& crate_ref = *logic_graph->blocks()[1];
    const vfx::bytes state = vfx::archive_bytes(0, [&](u_archive& out) { crate_ref.save_active(out); });
    EXPECT_EQ(state, (vfx::bytes{0, 1, 0, 0, 0, 0x2D, 0x01}));
    vs::entity_ref restored;
    restored.load_active(*ref_test::reader_of(state), 30);
    ASSERT_EQ(restored.cache().size(), 1u);
    EXPECT_EQ(ref_test::name_of(restored.cache()[0]), "crate");

    EXPECT_EQ(saved_record(*logic_graph), written_record(on_logic()));
    EXPECT_EQ(saved_record(*lamp_graph), written_record(on_lamp()));
}

TEST_F(script_level, demo_level_graphs_resolve_their_targets_save_them_and_hear_signals_in_scope)
{
    register_reference_blocks();
    // The demo's colour animations, so that the demo graph's colour block
    // finds its own and writes its name back.
    support::colour_animations animations;
    for (const vfx::color_anim_record& each : vfx::demo_color_anims())
        animations.add(each.name.c_str(), each.length);
    registry.map_setup(vfx::demo_level_name, nullptr);
    ASSERT_NE(g_level, nullptr);
    game.on_frame();
    vs::core* logic = graph_of("demo_logic");
    vs::core* lamp = graph_of("demo_lamp");
    vs::core* door = graph_of("demo_door");
    vs::core* group = graph_of("demo_group");
    ASSERT_NE(logic, nullptr);
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(logic->linked());
    EXPECT_TRUE(door->linked());
    EXPECT_EQ(vs::refs().size(), 1u);

    const struct {
        const char* object;
        size_t block;
        strings targets;
    } references[] = {
        {"demo_logic", 0, {"demo_door"}}, {"demo_logic", 1, {"demo_logic"}}, {"demo_logic", 2, {"demo_prop"}},
        {"demo_lamp", 0, {"demo_logic"}},  {"demo_lamp", 1, {"demo_group"}},  {"demo_door", 0, {"demo_door"}},
        {"demo_group", 0, {"demo_group"}},
    };
    for (const auto& reference : references)
        EXPECT_EQ(targets_of(*graph_of(reference.object)->blocks()[reference.block]), reference.targets)
            << reference.object << " block " << reference.block;

    const vfx::bytes state = vfx::archive_bytes(0, [&](u_archive& out) { logic->blocks()[0]->save_active(out); });
    EXPECT_EQ(state, (vfx::bytes{0, 1, 0, 0, 0, vfx::demo_door_id, 0}));
    vs::entity_ref restored;
    restored.load_active(*ref_test::reader_of(state), 30);
    ASSERT_EQ(restored.cache().size(), 1u);
    EXPECT_EQ(ref_test::name_of(restored.cache()[0]), "demo_door");
    EXPECT_EQ(saved_record(*logic), written_record(vfx::demo_logic_graph()));
    EXPECT_EQ(saved_record(*lamp), written_record(vfx::demo_lamp_graph()));
    EXPECT_EQ(saved_record(*door), written_record(vfx::demo_door_script()));

    // The lamp hangs on the logic object; the group lists the door.
    const signal_listener hears_logic("logic", logic), hears_lamp("lamp", lamp), hears_door("door", door),
        hears_group("group", group);
    EXPECT_EQ(heard_from(nullptr, 0), (strings{"door", "group", "lamp", "logic"}));
    EXPECT_EQ(heard_from(logic, 0), (strings{"logic"}));
    EXPECT_EQ(heard_from(logic, 1), (strings{"lamp", "logic"}));
    EXPECT_EQ(heard_from(lamp, 1), (strings{"lamp", "logic"}));
    EXPECT_EQ(heard_from(door, 1), (strings{"door"}));
    EXPECT_EQ(heard_from(group, 0), (strings{"group"}));
    EXPECT_EQ(heard_from(group, 1), (strings{"door", "group"}));
}

} // namespace
