// The brain's navigation base on a flat floor: binding a body places its
// move agent (the frame's application adds it to the NPCs' set), the light
// update resolves nothing for a body that stayed within its tolerances, a
// failed resolve backs off unless forced, reachability within a region,
// and the brain's end leaves no agent after the next application.

#include <gtest/gtest.h>

#include "ai/brain_unit.h"
#include "ai/graph_server.h"
#include "ai/ground/ground_fixture.h"
#include "ai/nav_body.h"
#include "objects/base/ai_engine.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using nav_map::graph_server;
using nav_map::nav_brain;
using nav_map::walker;

// Binds a navigation brain to a walker in a square room and checks how its place, region and move
// agent follow the body. The fixture loads the map, points the global server at it and leaves the
// binding to each case through reset. Agents reach the NPCs' set, or leave it, only when
// apply_changes runs, so the cases call it between acting and checking. Place updates take effect
// at once, either through the light path with its tolerances or through update_heavy with its
// retry wait.
class brain_unit_nav : public ground_tests::graph_fixture {
public:
    void SetUp() override
    {
        graph_fixture::SetUp();
        server.graph = &load(nav_map::square_room());
        g_uai_server = &server;
        body = new walker;
        body->xform.c = {1, 0, 1, 1};
    }
    // The order matters: the brain lets go of the body's agent, the body goes, and apply_changes
    // then works off what they queued while the graph is still loaded. The base fixture comes
    // last.
    void TearDown() override
    {
        brain.reset();
        body.reset();
        graph->apply_changes(0);
        g_uai_server = nullptr;
        graph_fixture::TearDown();
    }
    // Entry 1 of the graph's six queue sizes, read here as the moves waiting for the next
    // application.
    u32 queued_moves() const { return graph->queue_sizes()[1]; }

    graph_server server;
    gtl::intrusive_ptr<walker> body;
    std::unique_ptr<nav_brain> brain = std::make_unique<nav_brain>();
};

TEST_F(brain_unit_nav, binding_places_the_move_agent_and_resolves_place_and_region)
{
    brain->reset(body.get(), graph.get());
    ASSERT_NE(body->agent, nullptr);
    EXPECT_EQ(body->agent->user_data, body.get());
    EXPECT_TRUE(brain->ground_position().valid());
    // Ground positions are whole thousandths of a metre, so the body's x of 1 m reads 1000.
    EXPECT_EQ(brain->ground_position().x, 1000);
    EXPECT_GE(brain->region(), 0);
    EXPECT_FALSE(graph->npc_os->includes(body->agent)) << "queued until the frame's application";
    graph->apply_changes(0);
    EXPECT_TRUE(graph->npc_os->includes(body->agent));
    EXPECT_TRUE(brain->graph_valid());
    EXPECT_NEAR(brain->slow_ground_normal().y, 1.0f, 0.01f);

    const ground::pos here = brain->ground_position();
    EXPECT_TRUE(brain->accessible(here, here, 0, 0, 0, {})) << "one region";
    EXPECT_FALSE(brain->accessible(here, ground::pos::invalid(), 0, 0, 0, {}));
    EXPECT_FALSE(brain->accessible(0, 1, 0, 0, {})) << "no search across regions yet";
}

TEST_F(brain_unit_nav, the_light_update_resolves_only_past_its_tolerances)
{
    brain->reset(body.get(), graph.get());
    graph->apply_changes(0);
    struct step {
        float dx, dy;
        bool resolves;
    };
    // Tolerance 1 m up or down (plus 0.001), 0.001 m across.
    for (const step& s : {step{0, 0, false}, step{0, 1.0005f, false}, step{0, 1.002f, true}, step{0.0005f, 0, false},
                          step{0.5f, 0, true}}) {
        // Offsets are taken from the brain's current last point, not from the start, because a
        // step that resolves moves that point. With 1.001 m allowed in height, 1.0005 stays inside
        // and 1.002 goes past.
        const _vector last = brain->last_point();
        body->xform.c = {last.x + s.dx, last.y + s.dy, last.z, 1};
        brain->update_trackers();
        // A resolve shows as a changed last point; a body within its tolerances leaves the point
        // where it was.
        const bool resolved = brain->last_point().x != last.x || brain->last_point().y != last.y;
        EXPECT_EQ(resolved, s.resolves) << s.dx << ", " << s.dy;
        graph->apply_changes(0);
        body->xform.c = {last.x, 0, last.z, 1};
    }
    EXPECT_EQ(queued_moves(), 0u);
}

TEST_F(brain_unit_nav, a_failed_resolve_backs_off_unless_forced)
{
    brain->reset(body.get(), graph.get());
    graph->apply_changes(0);
    // A point well outside the room, so there is no ground to resolve to.
    const _vector off = {40, 0, 40, 1};
    EXPECT_FALSE(brain->update_heavy(off, 1.0f, 1, 0, 0));
    // The clock stands still in this case, so the difference is the whole wait that the failure
    // set.
    const u32 wait = brain->retry_time() - engine.timing().engine_time();
    EXPECT_GT(wait, 0u) << "a pseudo-random wait";
    EXPECT_LT(wait, 1000u);
    EXPECT_TRUE(brain->ground_position().valid()) << "the last place is kept";
    // The point itself is good, as the forced call below proves; only the running wait makes this
    // one fail. The two calls differ in the fourth argument alone.
    EXPECT_FALSE(brain->update_heavy({1, 0, 1, 1}, 1.0f, 1, 0, 0)) << "within the wait: not tried";
    EXPECT_TRUE(brain->update_heavy({1, 0, 1, 1}, 1.0f, 1, 1, 0)) << "forced: tried";
}

TEST_F(brain_unit_nav, the_brains_end_leaves_no_agent_after_the_next_application)
{
    brain->reset(body.get(), graph.get());
    graph->apply_changes(0);
    ASSERT_EQ(graph->npc_os->getNumberOfAgents(), 1u);
    brain.reset();
    // The body's pointer is cleared at once, although the set gives up the agent only at the next
    // application.
    EXPECT_EQ(body->agent, nullptr);
    graph->apply_changes(0);
    EXPECT_EQ(graph->npc_os->getNumberOfAgents(), 0u);
    EXPECT_EQ(graph->queue_sizes(), (std::array<u32, 6>{}));

    // Without a body or graph the brain answers with defaults: an upright normal, no valid graph
    // and region -1. A light update must leave it so.
    nav_brain unbound;
    EXPECT_EQ(unbound.slow_ground_normal().y, 1.0f);
    EXPECT_FALSE(unbound.graph_valid());
    unbound.update_light({0, 0, 0, 1}, 1.0f, 1, 0, 0);
    EXPECT_EQ(unbound.region(), -1);
}

} // namespace
