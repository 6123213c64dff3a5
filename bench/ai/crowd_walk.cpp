// crowd_walk: 64 NPCs walk routes across the demo hall's mesh for 600
// frames of 16 ms. Each body's locomotion driver takes a point goal (its
// route found and turned into waypoints), then every frame the brain
// re-anchors its place and the driver's frame step walks the route through
// the base motor at 1.4 m/s (movement steps, waypoint changes, arrival).
// The peer is DetourCrowd over the same mesh: 64 agents of the same radius
// and speed added at the same starts and sent to the same targets
// (requestMoveTarget, its path found inside update), turning at corners and
// optimising their corridors but not steering round each other (as ours do
// not here), then 600 calls of dtCrowd::update(0.016). Both sides start again every iteration; the
// counter "ratio" is ours over the crowd's (least times of the runs), and
// "walked"/"crowd_walked" the metres each side covered, which show that
// both really walk.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <DetourCrowd.h>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/graph_server.h"
#include "ai/ground/ground_graph.h"
#include "ai/movement/movement_goal.h"
#include "ai/nav/nav_detour.h"
#include "bench_level.h"
#include "demo_nav_map.h"
#include "demo_walkers.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr int npc_count = 64;
constexpr int frame_count = 600;
constexpr u32 frame_ms = 16;

using bench::frame_clock;
using bench::walk_speed;
using bench::walker_body;
using bench::walker_brain;
using bench::world_point;

// 64 starts and targets on the hall's floor (the side room is reached only
// over the door's connection, which the crowd does not take), from a fixed
// generator.
std::vector<nav::cPosition> hall_points(const nav::iMesh& mesh)
{
    return bench::fixed_points(mesh, npc_count * 2, 11, -18000, 36000, -18000, 36000);
}

class our_walkers {
public:
    our_walkers(ground::holder& graph, const std::vector<nav::cPosition>& points) : m_points(points)
    {
        engine.timing().set_host(&m_clock);
        engine.timing().initialize();
        m_level.frames = 5;
        g_level = &m_level;
        m_server.graph = &graph;
        g_uai_server = &m_server;
        for (int i = 0; i < npc_count; ++i) {
            gtl::intrusive_ptr<walker_body> body(new walker_body);
            body->health = 100;
            auto brain = std::make_unique<walker_brain>();
            brain->construct(body.get(), &graph);
            m_bodies.push_back(body);
            m_brains.push_back(std::move(brain));
        }
    }
    ~our_walkers()
    {
        for (auto& brain : m_brains)
            brain->destroy();
        m_brains.clear();
        m_bodies.clear();
        g_uai_server = nullptr;
        g_level = nullptr;
        engine.timing().set_host(nullptr);
        engine.timing().initialize();
    }
    our_walkers(const our_walkers&) = delete;
    our_walkers& operator=(const our_walkers&) = delete;

    // Every body back at its start, its goal dropped (not timed).
    void restart()
    {
        for (int i = 0; i < npc_count; ++i) {
            m_brains[size_t(i)]->animation.clear_goal(1, 1);
            m_bodies[size_t(i)]->xform.c = world_point(m_points[size_t(i) * 2]);
            m_brains[size_t(i)]->update_trackers();
        }
    }
    void walk()
    {
        for (int i = 0; i < npc_count; ++i) {
            ai_movement_goal goal;
            goal.type = ai::goal_point;
            goal.pos = world_point(m_points[size_t(i) * 2 + 1]);
            (void)m_brains[size_t(i)]->animation.goal(goal, 0);
        }
        for (int f = 0; f < frame_count; ++f) {
            m_clock.now += frame_ms;
            engine.timing().update();
            for (auto& brain : m_brains) {
                brain->update_trackers();
                brain->animation.update(frame_ms);
            }
        }
    }
    float walked() const
    {
        float metres = 0;
        for (int i = 0; i < npc_count; ++i) {
            const _vector from = world_point(m_points[size_t(i) * 2]), at = m_bodies[size_t(i)]->xform.c;
            metres += std::hypot(at.x - from.x, at.z - from.z);
        }
        return metres;
    }

private:
    const std::vector<nav::cPosition>& m_points;
    frame_clock m_clock;
    bench::bench_level m_level;
    nav_map::graph_server m_server;
    std::vector<gtl::intrusive_ptr<walker_body>> m_bodies;
    std::vector<std::unique_ptr<walker_brain>> m_brains;
};

// DetourCrowd's agents over the kit's Detour mesh.
class crowd_walkers {
public:
    crowd_walkers(const nav::iMesh::detour& d, const std::vector<nav::cPosition>& points) : m_d(d), m_points(points)
    {
        m_crowd->init(npc_count, bench::human_radius(0), d.mesh);
    }
    ~crowd_walkers() { dtFreeCrowd(m_crowd); }
    crowd_walkers(const crowd_walkers&) = delete;
    crowd_walkers& operator=(const crowd_walkers&) = delete;

    // Every agent removed (not timed).
    void restart()
    {
        for (int i = 0; i < npc_count; ++i)
            m_crowd->removeAgent(i);
    }
    void walk()
    {
        dtCrowdAgentParams params = {};
        params.radius = bench::human_radius(0);
        params.height = 1.8f;
        params.maxAcceleration = 8.0f;
        params.maxSpeed = walk_speed;
        params.collisionQueryRange = params.radius * 12.0f;
        params.pathOptimizationRange = params.radius * 30.0f;
        // Our bodies keep no agents here and do not steer round each
        // other, so the crowd's agents neither avoid nor separate either.
        params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        for (int i = 0; i < npc_count; ++i) {
            float start[3], target[3];
            const nav::cPosition& a = m_points[size_t(i) * 2];
            const nav::cPosition& b = m_points[size_t(i) * 2 + 1];
            nav::to_detour(a.x, a.y, 0.0f, start);
            nav::to_detour(b.x, b.y, 0.0f, target);
            const int agent = m_crowd->addAgent(start, &params);
            if (agent >= 0)
                (void)m_crowd->requestMoveTarget(agent, m_d.ref(u32(b.cell)), target);
        }
        for (int f = 0; f < frame_count; ++f)
            m_crowd->update(float(frame_ms) * 0.001f, nullptr);
    }
    float walked() const
    {
        float metres = 0;
        for (int i = 0; i < m_crowd->getAgentCount(); ++i) {
            const dtCrowdAgent* agent = m_crowd->getAgent(i);
            if (!agent || !agent->active)
                continue;
            float start[3];
            nav::to_detour(m_points[size_t(i) * 2].x, m_points[size_t(i) * 2].y, 0.0f, start);
            metres += std::hypot(agent->npos[0] - start[0], agent->npos[2] - start[2]);
        }
        return metres;
    }

private:
    const nav::iMesh::detour& m_d;
    const std::vector<nav::cPosition>& m_points;
    dtCrowd* m_crowd = dtAllocCrowd();
};

void crowd_walk(benchmark::State& state)
{
    bench::demo_map map;
    ground::holder graph(map.inputs());
    const std::vector<nav::cPosition> points = hall_points(*graph.mesh);
    our_walkers ours(graph, points);
    crowd_walkers theirs(graph.mesh->detour_side(), points);
    bench::paired_times times;
    float walked = 0, crowd_walked = 0;
    for (auto _ : state) {
        ours.restart();
        theirs.restart();
        const double our_time = bench::wall_time([&] { ours.walk(); });
        const double their_time = bench::wall_time([&] { theirs.walk(); });
        times.add(our_time, their_time);
        walked = ours.walked();
        crowd_walked = theirs.walked();
    }
    state.counters["ratio"] = times.ratio();
    state.counters["walked"] = walked;
    state.counters["crowd_walked"] = crowd_walked;
}
BENCHMARK(crowd_walk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
