// The demo level in the real engine: the logic's and the lamp's graphs hear
// the signals each raises for the other, and the lamp's after-cloned
// trigger fires once in a copy made while the level runs, never in the
// lamp the level file placed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/archive/u_archive_storage.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "level/level_state_writers.h"
#include "level/level_writer.h"
#include "formats/package_writer.h"
#include "level/script_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "objects/vs/vs_core.h"
#include "support/engine_environment.h"
#include "support/plain_game.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/vs_world_triggers.h"
#include "vs_blocks/vs_register.h"

namespace {

// Builds the base content package under the given root: the static configuration, then the demo
// level's description and its binary file in the level's own folder. The engine environment is
// given this function and the result reports whether the writing worked.
bool write_content(const std::string& root)
{
    vfx::chunk_file config;
    vfx::add_demo_level_static_data(config);
    std::vector<vfx::content_file> files = {{"content\\config.bin", config.get(), true}};
    const std::string folder = std::string("content\\maps\\") + vfx::demo_level_name + "\\";
    files.push_back({folder + "level", vfx::level_description(1u), false});
    files.push_back(
        {folder + "level.bin", vfx::level_file(vfx::level_bin_data(vfx::level_startup(), vfx::demo_level_entities())),
         false});
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {vfx::demo_level_name}, files}});
}

// The initializer registers the environment before the tests run. GoogleTest owns and deletes it,
// so the pointer must not be freed here.
const auto* const s_engine = ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_content));

template <class T>
T* first_block_of(vs::core& graph, u32 type)
{
    // The cast is unchecked, so the caller must pass a type whose block really derives from T.
    // Blocks are tried in the graph's order, and null means that none matched.
    for (vs::block* each : graph.blocks())
        if (each->block_clsid() == type)
            return static_cast<T*>(each);
    return nullptr;
}

class demo_level : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A function static, so the block types are registered once however many tests run
        // SetUp().
        static const bool registered = (vs_register(), true);
        ASSERT_TRUE(registered);
        // The globals must point at this test's game and registry before map_setup() loads the
        // level.
        g_game = &game;
        g_entities = &registry;
        registry.map_setup(vfx::demo_level_name, nullptr);
        ASSERT_NE(g_level, nullptr);
        game.on_frame();
    }
    void TearDown() override
    {
        // Orders still queued could refer to the level, so the queue is emptied before the
        // registry disconnects; the globals are cleared last.
        engine.timing().queue().clear();
        registry.disconnect();
        g_entities = nullptr;
        g_level = nullptr;
        g_game = nullptr;
    }

    uobject* object(const char* name) { return registry.e_find(str_shared(name)).get(); }
    // Counts what the first trigger of the type in the object's graph fires.
    trigger_test::counter& listen(uobject& holder, const char* type)
    {
        EXPECT_NE(holder.vs_graph, nullptr);
        auto* trigger = first_block_of<vs::trigger_abstract>(*holder.vs_graph, u_identifier(type).value());
        EXPECT_NE(trigger, nullptr) << type;
        // The trigger's output keeps the address of the counter's pin. Each counter is allocated
        // by itself, so the address holds when the vector grows.
        m_counters.push_back(std::make_unique<trigger_test::counter>());
        EXPECT_TRUE(trigger->event.link(&m_counters.back()->in));
        return *m_counters.back();
    }
    void run_frames(u32 count)
    {
        for (u32 i = 0; i < count; ++i) {
            // One pass runs the level, then the game, then the engine's queue.
            g_level->on_frame();
            game.on_frame();
            engine.timing().queue().execute(engine.timing().engine_time() + 2);
        }
    }

    support::plain_game game;
    entities_server registry;

private:
    std::vector<std::unique_ptr<trigger_test::counter>> m_counters;
};

TEST_F(demo_level, a_signal_raised_for_one_graph_reaches_the_other_graphs_trigger)
{
    uobject* logic = object("demo_logic");
    uobject* lamp = object("demo_lamp");
    ASSERT_NE(logic, nullptr);
    ASSERT_NE(lamp, nullptr);
    trigger_test::counter& logic_heard = listen(*logic, "triggers/engine/signal");
    trigger_test::counter& lamp_heard = listen(*lamp, "triggers/engine/signal");

    // The last argument sets the reach: with 1 the signal goes to the other graph, and with 0 it
    // stays in the sender's, so the final call leaves the logic's count at 1.
    g_level->signal(str_shared("demo_logic_ready"), logic->vs_graph, 1);
    EXPECT_EQ(lamp_heard.count, 1);
    EXPECT_EQ(logic_heard.count, 0);
    g_level->signal(str_shared("demo_lamp_lit"), lamp->vs_graph, 1);
    EXPECT_EQ(logic_heard.count, 1);
    g_level->signal(str_shared("demo_lamp_lit"), lamp->vs_graph, 0);
    EXPECT_EQ(logic_heard.count, 1) << "outside the sender's own graph";
}

TEST_F(demo_level, a_copy_made_while_the_level_runs_fires_its_after_cloned_trigger_once)
{
    uobject* lamp = object("demo_lamp");
    ASSERT_NE(lamp, nullptr);
    trigger_test::counter& placed = listen(*lamp, "triggers/aftercloned");
    // The copy must be made once the level counts as running, which the load state of at least 5
    // confirms.
    run_frames(6);
    ASSERT_GE(g_level->load_state(), 5);
    EXPECT_EQ(placed.count, 0) << "placed by the level file";

    u_archive_storage_ptr storage = create_u_archive_storage(nullptr, 1, 0x10, nullptr);
    uobject::object_ref copy;
    registry.e_clone(*lamp, lamp->parent, copy, *storage, nullptr, false, 0xFFFF, false, true);
    ASSERT_NE(copy.get(), nullptr);
    // The counter is attached after the copy exists but before any frame runs, so it catches a
    // trigger that fires during the frames. Three frames with a count of 1 show that it does not
    // repeat.
    trigger_test::counter& cloned = listen(*copy.get(), "triggers/aftercloned");
    run_frames(3);
    EXPECT_EQ(cloned.count, 1);
    EXPECT_EQ(placed.count, 0);
}

} // namespace
