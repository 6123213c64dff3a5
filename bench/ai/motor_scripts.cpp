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
//
// motor_steps: the same 64 bodies and routes through the step-planned
// motor: one frame's step plan (set_params with the frame's goal) and the
// landing of a step of 1.2 m that starts this frame (override_move_ideal),
// against the scripted motor's frame as its peer; "ratio" is ours over the
// scripted motor's, "landed" the steps that got targets.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/graph_server.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_scripted_motor.h"
#include "ai/motors/ai_step_planned_motor.h"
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
        m_steps.clear();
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
    // The step-planned motors' plan and landing of one frame.
    double stepped()
    {
        ++m_step_serial;
        m_landed = 0;
        const double walked = bench::wall_time([&] {
            for (size_t i = 0; i < m_brains.size(); ++i) {
                ai_animation& driver = m_brains[i]->animation;
                ai_step_planned_motor& motor = *m_steps[i];
                ai_local_movement_goal goal = goal_of(driver, m_bodies[i]->xform.c);
                driver.move_time_left = frame_s;
                (void)motor.set_params(&goal);
                uskeleton::move_ideal step = step_of(*m_bodies[i]);
                m_landed += motor.override_move_ideal(frame_ms, m_bodies[i]->xform, m_bodies[i].get(), step);
            }
        });
        for (size_t i = 0; i < m_brains.size(); ++i)
            restart_steps(*m_steps[i]);
        return walked;
    }
    int landed() const { return m_landed; }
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
        auto* steps = new ai_step_planned_motor(*brain, brain->animation);
        steps->construct(body.get());
        m_steps.push_back(std::unique_ptr<ai_step_planned_motor>(steps));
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
        restart_steps(*steps);
        m_brains.push_back(std::move(brain));
    }
    // Walking at the walk speed, planned afresh from the body.
    static void restart_steps(ai_step_planned_motor& motor)
    {
        motor.clear(0);
        motor.mode = ai_step_planned_motor::mode_walking;
        motor.cur_speed = motor.tgt_speed = walk_speed;
        motor.start_time = 0;
    }
    // A step of 1.2 m ahead of the body that starts this frame (a new start
    // time each frame, so the landing plans afresh).
    uskeleton::move_ideal step_of(const walker_body& body) const
    {
        uskeleton::move_ideal step;
        step.flags = 0x20;
        step.reserved = m_step_serial;
        step.key0.position = body.xform.c;
        step.correction.position = {0, 0, 1.2f, 0};
        return step;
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
    std::vector<std::unique_ptr<ai_step_planned_motor>> m_steps;
    std::vector<body_state> m_start;
    u32 m_step_serial = 1;
    int m_landed = 0;
};

// The walkers' paired frames: `frames` times ours and the peer's frame
// once an iteration, `counters` adds the case's own counters.
template <class Frames, class Counters>
void paired_frames(benchmark::State& state, Frames frames, Counters counters)
{
    bench::demo_map map;
    ground::holder graph(map.inputs());
    const std::vector<nav::cPosition> points =
        bench::fixed_points(*graph.mesh, npc_count * 2, 11, -18000, 36000, -18000, 36000);
    walkers world(graph, points);
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = frames.ours(world);
        times.add(ours, frames.peer(world));
    }
    benchmark::DoNotOptimize(world.checksum());
    state.counters["ratio"] = times.ratio();
    counters(state, world);
    state.SetItemsProcessed(state.iterations() * npc_count);
}

struct scripted_over_base {
    static double ours(walkers& w) { return w.scripted(); }
    static double peer(walkers& w) { return w.base(); }
};

struct steps_over_scripted {
    static double ours(walkers& w) { return w.stepped(); }
    static double peer(walkers& w) { return w.scripted(); }
};

void motor_scripts(benchmark::State& state)
{
    paired_frames(state, scripted_over_base{},
                  [](benchmark::State& s, const walkers& w) { s.counters["nodes"] = w.planned_nodes(); });
}
BENCHMARK(motor_scripts)->Unit(benchmark::kMicrosecond);

void motor_steps(benchmark::State& state)
{
    paired_frames(state, steps_over_scripted{},
                  [](benchmark::State& s, const walkers& w) { s.counters["landed"] = float(w.landed()); });
}
BENCHMARK(motor_steps)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
