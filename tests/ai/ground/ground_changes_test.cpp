// The graph's deferred changes: the newest of two moves wins, a queued
// destruction beats a move and marks the agent at once, agents past the
// frame's array wait for the next frame, the ready-made agent filters,
// avoidance agents and shapes, the static things' limits and reuse, a
// scripted box that the next frame's paths go round, and an application
// step that runs no job but its own while it holds the serial claim.

#include "ai/ground/ground_fixture.h"

#include "objects/base/ai_engine.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "vEdiroz/engine/cengine.h"

namespace ground_tests {
namespace {

using plain = uobject_t<uobject, 1, 25>;
using changes = graph_fixture;

// Places the agent on the mesh at once, without the graph's queues. The caller has to destroy it
// or hand it to register_destroy.
nav::iAgent* place(ground::graph& g, nav::iShape* shape, const ground::pos& at)
{
    return g.mesh->placeAgent(shape, {at.x, at.y, at.cell});
}

TEST_F(changes, the_newest_move_wins_and_a_destruction_beats_a_move)
{
    ground::graph& g = load(nav_map::square_room());
    nav::iAgent* mover = place(g, shape(), at(0, 0));
    nav::iAgent* doomed = place(g, shape(), at(1, 1));
    g.register_agent_add(doomed, g.npc_os);
    // Joining a set is deferred too: doomed is in npc_os after this step, which the destruction
    // below relies on to show that it leaves again.
    g.apply_changes(0);
    ASSERT_TRUE(g.npc_os->includes(doomed));

    g.register_agent_move(mover, at(1, 0));
    g.register_agent_move(mover, at(2, 0));
    g.register_agent_move(doomed, at(3, 3));
    g.register_destroy(doomed, nullptr, nullptr);
    // The value 1 is a mark, not an object's address, so code that reads user_data must test for
    // it before using it as a pointer.
    EXPECT_EQ(doomed->user_data, reinterpret_cast<void*>(uintptr_t(1))) << "filters skip it at once";
    ground::skipper skip;
    EXPECT_EQ(skip.check_agent(doomed, doomed->user_data), 0);
    // Both moves of mover and the one of doomed are queued, 2 + 1 = 3: an older move is not
    // replaced on entry but loses when the step is applied.
    EXPECT_EQ(g.queue_sizes()[1], 3u);
    g.apply_changes(0);
    // The mesh counts in thousandths of the world's unit, so the move to x = 2 reads 2000 and the
    // earlier one would have read 1000.
    EXPECT_EQ(mover->getPosition().x, 2000);
    EXPECT_EQ(g.npc_os->getNumberOfAgents(), 0u) << "destroyed, so out of its set";
    EXPECT_EQ(g.queue_sizes(), (std::array<u32, 6>{}));
    // The step has already destroyed doomed, so mover is the one agent left to free here.
    mover->destroy();
}

// A job queued on the pool before the step, which (as the frame's end job
// does) would ask the registry's serial claim for a share: the step's
// waits under the claim held alone never run it, since on the step's own
// thread that share would wait for ever; it runs once the claim is free.
struct claim_reader {
    // A start value that differs from the 0 a free claim reads, so that a job that never ran can
    // be told from one that ran.
    static constexpr s32 not_run = 100;
    s32 seen = not_run;
    void run() { seen = g_entities->ser_jobs.load(); }
};

TEST_F(changes, the_step_runs_no_other_job_while_it_holds_the_serial_claim)
{
    ground::graph& g = load(nav_map::square_room());
    nav::iAgent* agent = place(g, shape(), at(1, 1));
    g.register_agent_add(agent, g.npc_os);
    entities_core registry;
    // The global points at a local registry, so it must be set back to null before the test
    // returns.
    g_entities = &registry;
    claim_reader reader;
    engine.pool().add(fastdelegate::MakeDelegate<&claim_reader::run>(&reader));
    g.apply_changes(0);
    EXPECT_EQ(reader.seen, claim_reader::not_run) << "run inside the step, under the claim";
    EXPECT_TRUE(g.npc_os->includes(agent)) << "the step's own work was done";
    // Runs what is left in the pool on this thread, now that the step is over. The reader then
    // sees 0, the claim being free.
    while (engine.pool().execute_nrm()) {
    }
    EXPECT_EQ(reader.seen, 0);
    g_entities = nullptr;
    agent->destroy();
}

// An inner filter that refuses each agent it is asked about; 0 means skip.
int reject_all(nav::iAgent*, void*)
{
    return 0;
}

TEST(agent_filters, skip_going_agents_and_their_objects)
{
    gtl::intrusive_ptr<plain> a(new plain), b(new plain), c(new plain);
    void* const going = reinterpret_cast<void*>(uintptr_t(1));
    ground::skipper skip{a.get()};
    ground::agent_ignorer both{a.get(), b.get(), {}};
    ground::agent_ignorer inner{a.get(), b.get(), nav::agent_filter(&reject_all)};
    // One agent's user data and the answer expected from each filter, 1 for kept and 0 for
    // skipped.
    struct row {
        void* user_data;
        int skipper, ignorer, with_inner;
    };
    // The marked agent and a's are refused by all three, b's by the two ignorers that name it.
    // Those of c and of no object pass the ignorer's own tests, so in the last column it is the
    // inner filter that turns them down.
    for (const row& r : {row{going, 0, 0, 0}, row{a.get(), 0, 0, 0}, row{b.get(), 1, 0, 0}, row{c.get(), 1, 1, 0},
                         row{nullptr, 1, 1, 0}}) {
        // The agent itself is null: these filters decide by the user data alone.
        EXPECT_EQ(skip.filter()(nullptr, r.user_data), r.skipper);
        EXPECT_EQ(both.filter()(nullptr, r.user_data), r.ignorer);
        EXPECT_EQ(inner.filter()(nullptr, r.user_data), r.with_inner);
    }
}

TEST_F(changes, agents_past_the_frames_array_wait_for_the_next_frame)
{
    ground::graph& g = load(nav_map::square_room());
    std::vector<nav::iAgent*> agents;
    // 1100 must stay above agent_array_size, or nothing is left over and the unsigned difference
    // below wraps.
    for (u32 i = 0; i < 1100; ++i) {
        agents.push_back(place(g, shape(), at(0, 0)));
        g.register_agent_move(agents.back(), at(float(i % 8) * 0.5f, 1.0f));
    }
    g.apply_changes(0);
    EXPECT_EQ(g.queue_sizes()[3], 1100u - ground::graph::agent_array_size) << "still queued, not lost";
    // One more step is enough as long as the array holds at least half of the 1100 moves.
    g.apply_changes(0);
    EXPECT_EQ(g.queue_sizes()[3], 0u);
    // Destroyed after the queue has run empty, since queued moves refer to these agents by
    // pointer.
    for (nav::iAgent* a : agents)
        a->destroy();
}

TEST_F(changes, avoidance_agents_share_one_shape_per_radius)
{
    ground::graph& g = load(nav_map::square_room());
    gtl::intrusive_ptr<plain> body(new plain);
    const plain& owner = *body;
    nav::iObstacleSet* set = g.create_os();
    EXPECT_EQ(g.add_agent(set, nullptr, at(0, 0), 0.5f, 6, 0.0f, &owner), nullptr) << "no cost: nothing placed";
    nav::iAgent* ring = g.add_agent(set, nullptr, at(0, 0), 0.5f, 6, 2.0f, &owner);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(set->includes(ring));
    // The ring carries a bare pointer to its owner, so body has to outlive it; the destruction is
    // queued and applied before the test ends.
    EXPECT_EQ(ring->user_data, &owner);
    // The ring was made with 6 and this asks with 10, yet the same shape comes back: once a radius
    // has its shape, the other number no longer matters.
    EXPECT_EQ(ring->getShape(), g.avoid_shape(0.5f, 10)) << "the first shape of the radius";
    EXPECT_NE(g.avoid_shape(0.25f, 6), ring->getShape());
    g.register_destroy(ring, set, nullptr);
    g.apply_changes(0);
}

TEST_F(changes, static_things_keep_their_limits_and_reuse_the_oldest)
{
    ground::graph& g = load(nav_map::square_room());
    std::vector<gtl::intrusive_ptr<plain>> objects;
    for (int i = 0; i < 7; ++i)
        objects.emplace_back(new plain);
    // The graph gets weak references, so it is the vector that keeps the objects alive.
    const auto ref = [&](int i) { return gtl::weak_ptr<uobject>(objects[size_t(i)].get()); };
    EXPECT_TRUE(g.static_obstacle_sphere(ref(0), {1, 0, 0}, 1, 0.5f, -1));
    EXPECT_TRUE(g.static_obstacle_sphere(ref(1), {2, 0, 0}, 1, 0.5f, -1));
    EXPECT_FALSE(g.static_obstacle_sphere(ref(2), {3, 0, 0}, 1, 0.5f, -1)) << "a third of kind 1";
    // Placed at one engine time, the oldest of a kind is the later one.
    EXPECT_TRUE(g.static_obstacle_box(ref(3), {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, -1));
    EXPECT_TRUE(g.static_obstacle_box(ref(4), {0, 0, 1}, {0.5f, 0.5f, 0.5f}, 0, -1));
    EXPECT_EQ(g.static_thing_count(), 4u);
    // Lies 0.01 from object 4's box, near enough to count as the same place, so object 5 takes
    // over thing 3 and the count stays at 4.
    EXPECT_TRUE(g.static_obstacle_box(ref(5), {0.01f, 0, 1}, {0.5f, 0.5f, 0.5f}, 0, -1))
        << "the oldest kind-0 thing at the same place is reused";
    EXPECT_EQ(g.static_thing_count(), 4u);
    EXPECT_EQ(g.static_obstacle_find(objects[5].get()), &g.thing(3));
    EXPECT_TRUE(g.static_obstacle_box(ref(6), {3, 0, 3}, {0.5f, 0.5f, 0.5f}, 0, -1))
        << "elsewhere: the oldest is let go and a fifth thing made";
    EXPECT_EQ(g.static_thing_count(), 5u);
    // A thing let go keeps its slot, without an object, until the next step; that is why the count
    // above is 5 and not 4.
    EXPECT_EQ(g.thing(3).object.get(), nullptr);
    EXPECT_FALSE(g.static_obstacle_box(ref(3), {-3, 0, -3}, {0.5f, 0.5f, 0.5f}, 0, -1)) << "a sixth";
    EXPECT_EQ(g.static_thing_count(), 5u);

    engine.network_mode = 1;
    EXPECT_FALSE(g.static_obstacle_sphere(ref(0), {1, 0, 0}, 1, 0.5f, -1)) << "a network game";
    engine.network_mode = 0;

    g.static_obstacle_clear(objects[0].get());
    g.apply_changes(0);
    // Of five, object 0's thing, the emptied slot 3 and object 6's thing go, which leaves 2.
    // Object 6's was let go by the refused sixth call.
    EXPECT_EQ(g.static_thing_count(), 2u) << "the cleared one and the two kind-0 ones let go";
    // The survivors close up in order, object 1 from index 1 to 0 and object 3 from 2 to 1, so an
    // index is not to be kept across a step.
    EXPECT_EQ(g.thing(0).object.get(), objects[1].get());
    EXPECT_EQ(g.thing(1).object.get(), objects[3].get());
}

TEST_F(changes, a_scripted_box_turns_the_next_frames_path)
{
    ground::graph& g = load(nav_map::square_room());
    gtl::intrusive_ptr<plain> crate(new plain);
    crate->xform.c = {0, 0, 0, 1};
    const ground::pos from = at(-3, 0), to = at(3, 0);
    nav::iPath* straight = g.find_shortest_path(shape(), g.move_cc, from, to, {}, {}, {});
    ASSERT_NE(straight, nullptr);
    // Two points are just the start and the goal. The caller owns the path and has to destroy it.
    EXPECT_EQ(straight->size(), 2u);
    straight->destroy();

    // The box stands at the origin, right on the line from x = -3 to x = 3.
    ASSERT_TRUE(g.static_obstacle_box(gtl::weak_ptr<uobject>(crate.get()), {0, 0, 0}, {0.6f, 0.5f, 2.0f}, 0, -1));
    // The blocking agent takes effect with the step, so paths asked for before it would still run
    // straight.
    g.apply_changes(0);
    ASSERT_NE(g.thing(0).block_agent, nullptr);
    EXPECT_TRUE(g.thing_move_os->includes(g.thing(0).block_agent));
    nav::iPath* around = g.find_shortest_path(shape(), g.move_cc, from, to, {}, {}, {});
    ASSERT_NE(around, nullptr);
    EXPECT_GT(around->size(), 2u) << "round the box";
    around->destroy();

    // This drops the last strong reference. The thing holds a weak one, and the next step finds it
    // empty and removes the thing with its agent.
    crate.reset();
    g.apply_changes(0);
    EXPECT_EQ(g.static_thing_count(), 0u) << "its object went";
    EXPECT_EQ(g.thing_move_os->getNumberOfAgents(), 0u);
}

} // namespace
} // namespace ground_tests
