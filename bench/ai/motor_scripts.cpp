// motor_scripts: one walking frame of 16 ms for 64 NPCs on routes across
// the demo hall's mesh, through the scripted motor's move_ground_execute:
// both scripts planned from the route (velocity nodes, slowdowns, timing,
// the turn passes, the speed profile, the sprint test), sampled, the body
// turned and walked. The peer is the base motor's move_ground_execute on
// the same bodies, routes and movement goals: it walks straight at the
// waypoint at the request's speed. Each body is put back where it stood
// after each side's frame (not timed), so every iteration plans the same
// walk in mid-route. The counter "ratio" is ours over the base motor's
// (least times of alternate runs); "nodes" the velocity nodes planned in
// one frame, which shows that the planner really plans.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/graph_server.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_scripted_motor.h"
#include "ai/movement/movement_goal.h"
#include "ai/movement/movement_math.h"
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
constexpr u32 frame_ms = 16;
constexpr float frame_s = 0.016f;

using bench::frame_clock;
using bench::walk_speed;
using bench::walker_body;
using bench::walker_brain;
using bench::world_point;

// Where a body stands and how it moves, to put it back after a frame.
struct body_state {
    _matrix xform;
    _vector velocity;
};

class walkers {
public:
    walkers(ground::holder& graph, const std::vector<nav::cPosition>& points)
    {
        engine.timing().set_host(&m_clock);
        engine.timing().initialize();
        m_level.frames = 5;
        g_level = &m_level;
        m_server.graph = &graph;
        g_uai_server = &m_server;
        for (int i = 0; i < npc_count; ++i)
            add(graph, world_point(points[size_t(i) * 2]), world_point(points[size_t(i) * 2 + 1]));
        m_clock.now += frame_ms;
        engine.timing().update();
    }
    ~walkers()
    {
        m_base.clear();
        for (auto& brain : m_brains)
            brain->destroy();
        m_brains.clear();
        m_bodies.clear();
        g_uai_server = nullptr;
        g_level = nullptr;
        engine.timing().set_host(nullptr);
        engine.timing().initialize();
    }
    walkers(const walkers&) = delete;
    walkers& operator=(const walkers&) = delete;

    // Each side's frame time (wall clock, seconds).
    double scripted()
    {
        return frame([](walkers& w, size_t i) -> ai_motor& { return *w.m_brains[i]->animation.pri_motor; });
    }
    double base() { return frame([](walkers& w, size_t i) -> ai_motor& { return *w.m_base[i]; }); }
    float planned_nodes() const
    {
        float nodes = 0;
        for (const auto& brain : m_brains)
            nodes += float(static_cast<const ai_scripted_motor*>(brain->animation.pri_motor)->velocity_script().size());
        return nodes;
    }
    float checksum() const
    {
        float sum = 0;
        for (const auto& body : m_bodies)
            sum += body->xform.c.x + body->xform.k.x;
        return sum;
    }

private:
    // A body at `from` with its route to `to`, a metre and a half along it.
    void add(ground::holder& graph, const _vector& from, const _vector& to)
    {
        gtl::intrusive_ptr<walker_body> body(new walker_body);
        body->health = 100;
        body->xform.c = from;
        auto brain = std::make_unique<walker_brain>();
        brain->construct(body.get(), &graph);
        brain->update_trackers();
        ai_movement_goal goal;
        goal.type = ai::goal_point;
        goal.pos = to;
        (void)brain->animation.goal(goal, 0);
        m_base.push_back(std::unique_ptr<ai_motor>((new ai_motor(*brain, brain->animation))->construct(body.get())));
        ai_path_manager& route = brain->animation.path_manager;
        const ai_path_manager::waypoints_t& path = route.waypoints;
        // The route's first point is where the body stands: passed.
        while (path.size() > 1 && movement_math::horizontal_distance(path.back().pos, from) < 0.05f)
            route.advance(0);
        if (path.size() != 0) {
            const _vector next = path.back().pos;
            const float dx = next.x - from.x, dz = next.z - from.z, d = std::sqrt(dx * dx + dz * dz);
            const float along = d > 0 ? std::min(1.5f, d * 0.5f) / d : 0.0f;
            body->xform.c = {from.x + dx * along, from.y, from.z + dz * along, 1};
        }
        brain->animation.cur_vel = {0, 0, walk_speed, 0};
        m_start.push_back({body->xform, brain->animation.cur_vel});

        m_bodies.push_back(body);
        m_brains.push_back(std::move(brain));
    }
    // The frame's movement goal toward the body's current waypoint, as the
    // driver's movement step makes it.
    static ai_local_movement_goal goal_of(const ai_animation& driver, const _vector& at)
    {
        ai_local_movement_goal goal;
        const ai_path_manager::waypoints_t& path = driver.path_manager.waypoints;
        if (path.size() == 0)
            return goal;
        goal.target = path.back().pos;
        const float dx = goal.target.x - at.x, dz = goal.target.z - at.z, d = std::sqrt(dx * dx + dz * dz);
        goal.direction = d > 0 ? _vector{dx / d, 0, dz / d, 0} : _vector{0, 0, 0, 0};
        goal.facing = goal.direction;
        goal.distance = d;
        goal.speed = walk_speed;
        goal.step_distance = std::min(d, walk_speed * frame_s);
        return goal;
    }
    template <class Motor>
    double frame(Motor motor_of)
    {
        const double walked = bench::wall_time([&] {
            for (size_t i = 0; i < m_brains.size(); ++i) {
                ai_animation& driver = m_brains[i]->animation;
                ai_local_movement_goal goal = goal_of(driver, m_bodies[i]->xform.c);
                driver.move_time_left = frame_s;
                (void)motor_of(*this, i).move_ground_execute(goal, 0);
            }
        });
        for (size_t i = 0; i < m_brains.size(); ++i) {
            m_bodies[i]->xform = m_start[i].xform;
            m_brains[i]->animation.cur_vel = m_start[i].velocity;
        }
        return walked;
    }

    frame_clock m_clock;
    bench::bench_level m_level;
    nav_map::graph_server m_server;
    std::vector<gtl::intrusive_ptr<walker_body>> m_bodies;
    std::vector<std::unique_ptr<walker_brain>> m_brains;
    std::vector<std::unique_ptr<ai_motor>> m_base;
    std::vector<body_state> m_start;
};

void motor_scripts(benchmark::State& state)
{
    bench::demo_map map;
    ground::holder graph(map.inputs());
    const std::vector<nav::cPosition> points =
        bench::fixed_points(*graph.mesh, npc_count * 2, 11, -18000, 36000, -18000, 36000);
    walkers world(graph, points);
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = world.scripted();
        times.add(ours, world.base());
    }
    benchmark::DoNotOptimize(world.checksum());
    state.counters["ratio"] = times.ratio();
    state.counters["nodes"] = world.planned_nodes();
    state.SetItemsProcessed(state.iterations() * npc_count);
}
BENCHMARK(motor_scripts)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
