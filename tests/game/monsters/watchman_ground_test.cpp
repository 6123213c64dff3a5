// A dead watchman on a navigation map with a flat floor: without
// a physics shell its body is raised to the floor, never lowered; a
// ragdoll and a living watchman are left where they are.

#include <gtest/gtest.h>

#include "ai/graph_server.h"
#include "ai/ground/ground_fixture.h"
#include "ai/nav_map_writer.h"
#include "game/monsters/watchman/watchman.h"
#include "game/monsters/watchman/watchman_brain_unit.h"
#include "objects/base/ai_engine.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "physics/shells/physics_shell.h"
#include "support/level_doubles.h"
#include "vEdiroz/level/igame_level.h"

namespace watchman_ground_cases {

using watchman_body = uobject_t<watchman, 0, 25>;

// Fixture that loads the two-room map, points the global entities, level and ai server at its own
// members, and puts a constructed watchman with a brain at (-3, 0, 0).
class watchman_on_the_map : public ground_tests::graph_fixture {
protected:
    void SetUp() override
    {
        graph_fixture::SetUp();
        g_entities = &registry;
        g_level = &level;
        server.graph = &load(nav_map::two_rooms());
        g_uai_server = &server;
        body->health = 100;
        body->params = &record;
        body->_construct();
        body->xform.c = {-3, 0, 0, 1};
        brain = body->watchman_brains();
        ASSERT_NE(brain, nullptr);
        brain->reset(body.get(), graph.get());
        graph->apply_changes(0);
    }
    void TearDown() override
    {
        // The cases set this to a shell local to the test, which is already destroyed here, so it
        // is cleared before the body is released. The globals are cleared only after the body is
        // gone.
        body->physics_shell = nullptr;
        body.reset();
        graph->apply_changes(0);
        g_uai_server = nullptr;
        g_level = nullptr;
        g_entities = nullptr;
        graph_fixture::TearDown();
    }

    entities_core registry;
    support::frame_level level;
    nav_map::graph_server server;
    watchman::static_params record;
    gtl::intrusive_ptr<watchman_body> body{new watchman_body};
    watchman_brain_unit* brain = nullptr;
};

TEST_F(watchman_on_the_map, a_dead_body_without_a_shell_is_raised_to_the_floor_but_never_lowered)
{
    cphysics_shell ragdoll;
    // The expected height is read from the graph vertex at (-3, 0), so the table follows the map
    // and holds no literal floor height.
    const float floor = graph->position(at(-3, 0)).y;
    const struct {
        const char* name;
        float health;
        bool ragdoll;
        float height;
        float expected;
    } cases[] = {
        {"dead, sunk below the floor", 0, false, -0.4f, floor},
        {"dead, above the floor", -5, false, floor + 0.3f, floor + 0.3f},
        {"dead as a ragdoll below the floor", 0, true, -0.4f, -0.4f},
        {"alive below the floor", 50, false, -0.4f, -0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Health 0 and -5 both count as dead, 50 as alive. Only the first row may move the body:
        // -0.4 becomes the floor, while floor + 0.3 is kept.
        body->health = c.health;
        body->physics_shell = c.ragdoll ? &ragdoll : nullptr;
        body->xform.c = {-3, c.height, 0, 1};
        // The body's own transform is passed in, and the correction is read back from that same
        // transform.
        body->update_xform(0, body->xform);
        EXPECT_NEAR(body->xform.c.y, c.expected, 1e-4f);
    }
}

} // namespace watchman_ground_cases
