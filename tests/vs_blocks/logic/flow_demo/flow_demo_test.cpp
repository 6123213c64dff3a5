// The demo level's switches and selector in the real engine: the short
// wait that the level's start begins drives the turn switch, which makes a
// choice on the selector and
// wakes a toggle action whose targets run through the route switch and the
// selector. Target references name the output each block has current;
// counting the targets moves nothing, fetching them as an activation does
// moves the switch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/clevel.h"
#include "vEdiroz/game/igame.h"
#include "level/level_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "objects/vs/vs_core.h"
#include "support/engine_environment.h"
#include "support/packed_demo_content.h"
#include "support/plain_game.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vs_blocks/actions/vs_action_toggle.h"
#include "vs_blocks/logic/vs_selector.h"
#include "vs_blocks/logic/vs_switch.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/vs_register.h"

namespace flow_demo_test {

using strings = std::vector<std::string>;

const auto* const s_engine = ::testing::AddGlobalTestEnvironment(new support::engine_environment(support::write_packed_demo_content));

// The blocks of one type in a graph, in graph order.
template <class T>
std::vector<T*> blocks_of(const vs::core& graph, const char* type)
{
    std::vector<T*> found;
    for (vs::block* item : graph.blocks())
        if (item->block_clsid() == vfx::block_type_id(type))
            found.push_back(static_cast<T*>(item));
    return found;
}

std::string name_of(const gtl::weak_ptr<uobject>& object)
{
    const uobject* found = object.get();
    return found ? found->name().c_str() : "";
}

class flow_demo : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool registered = (vs_register(), true);
        ASSERT_TRUE(registered);
        g_game = &game;
        g_entities = &registry;
        registry.map_setup(vfx::demo_level_name, nullptr);
        ASSERT_NE(g_level, nullptr);
        game.on_frame();
        uobject* logic = registry.e_find(str_shared("demo_logic")).get();
        ASSERT_NE(logic, nullptr);
        ASSERT_NE(logic->vs_graph, nullptr);
        ASSERT_TRUE(logic->vs_graph->linked());
        const auto switches = blocks_of<vs::switch_<2>>(*logic->vs_graph, "logic/switch-2");
        const auto selectors = blocks_of<vs::selector<2>>(*logic->vs_graph, "logic/select-2");
        const auto toggles = blocks_of<vs::action_toggle>(*logic->vs_graph, "actions/toggle");
        // The third, last in the graph, turns the quiet zone's civil-mode
        // echoes.
        ASSERT_EQ(switches.size(), 3u);
        ASSERT_EQ(selectors.size(), 1u);
        ASSERT_EQ(toggles.size(), 1u);
        turn = switches[0];
        route = switches[1];
        choice = selectors[0];
        wake = toggles[0];
    }
    void TearDown() override
    {
        registry.disconnect();
        g_entities = nullptr;
        g_level = nullptr;
        g_game = nullptr;
    }

    // The level runs to its start (frame 5 queues the start step, which the
    // game's next frame runs) and on until its short wait is over; the
    // action that the wait wakes starts the frame after.
    void start_level()
    {
        clevel& level = static_cast<clevel&>(*g_level);
        for (int i = 0; i < 5; ++i)
            level.on_frame();
        game.on_frame();
        EXPECT_EQ(turn->current, 0) << "the wait holds the switch";
        engine.timing().queue().execute(engine.timing().engine_time() + short_wait_ms + 1);
        game.on_frame();
    }

    static constexpr u32 short_wait_ms = 300;

    // The toggle's targets as the engine resolves them with `mode`.
    strings targets(int mode) const
    {
        strings found;
        const int count = vs::target_ref::get_targets_count(wake->target, 0);
        for (int i = 0; i < count; ++i)
            found.push_back(name_of(vs::target_ref::get_target(wake->target, u32(i), 0, mode)));
        return found;
    }

    support::plain_game game;
    entities_server registry;
    vs::switch_<2>* turn = nullptr;
    vs::switch_<2>* route = nullptr;
    vs::selector<2>* choice = nullptr;
    vs::action_toggle* wake = nullptr;
};

TEST_F(flow_demo, targets_through_a_switch_and_a_selector_are_those_of_the_current_outputs)
{
    struct step {
        const char* what;
        int mode;
        strings targets;
        u8 route_after;
    };
    // Before the start: the route's first output leads to the selector,
    // which has its first output (the logic object) chosen.
    const step before[] = {
        {"counting and looking", 1, {"demo_logic"}, 0},
        {"looking again", 1, {"demo_logic"}, 0},
        {"as an activation", 0, {"demo_logic"}, 1},
        {"the route's second output", 1, {"demo_logic"}, 1},
        {"and back round", 0, {"demo_logic"}, 0},
    };
    for (const step& each : before) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(targets(each.mode), each.targets);
        EXPECT_EQ(route->current, each.route_after);
        EXPECT_EQ(choice->current, 0);
    }

    start_level();
    EXPECT_EQ(turn->current, 1) << "the start fired the turn switch once";
    EXPECT_EQ(choice->current, 1) << "which chose the door";
    EXPECT_EQ(route->current, 1) << "and woke the toggle, whose targets moved the route";

    const step after[] = {
        {"the route's second output: the logic object", 1, {"demo_logic"}, 1},
        {"moving on", 0, {"demo_logic"}, 0},
        {"through the selector: the door", 1, {"demo_door"}, 0},
        {"counting alone", 1, {"demo_door"}, 0},
    };
    for (const step& each : after) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(targets(each.mode), each.targets);
        EXPECT_EQ(route->current, each.route_after);
        EXPECT_EQ(choice->current, 1);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vs::target_ref::get_targets_count(wake->target, 0), 1);
    EXPECT_EQ(route->current, 0) << "counting moves nothing";
    EXPECT_EQ(turn->current, 1);
}

} // namespace flow_demo_test
