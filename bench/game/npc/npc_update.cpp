// The frame of 256 NPC bodies as the scheduler steps them, transform step
// then state step (update_xform + update_state), each body with a model
// that has a skeleton (so the brain's frame runs) and a brain that does
// nothing; beside it, in the same run, the world object's scheduler update
// of bench/objects/object_update.cpp for the same count of plain objects.
// The counter "ratio" is the bodies' time over the plain objects', by the
// thread's processor time; "ns_per_body" the bodies' time per body.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "thread_clock.h"
#include "animation/skeleton/skeleton.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "uRender/models/model.h"

namespace {

constexpr u32 body_count = 256;
constexpr u32 frame_ms = 16;

class idle_brain final : public ibrain_unit {
public:
    base_brain_unit* base_brain() override { return nullptr; }
    void construct(uobject*, ground::holder*) override {}
    void destroy() override {}
    void on_frame(u32 delta) override { benchmark::DoNotOptimize(delta); }
    void commit_update_mem() override {}
    u32 uprise_priority_ai(u32) override { return 0; }
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) override {}
};

class bench_skeleton final : public uskeleton::skeleton {};

class body_model final : public urender::model {
public:
    body_model() : m_skeleton(std::make_unique<bench_skeleton>()) {}
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return m_skeleton.get(); }

private:
    str_shared m_name{"bench_body"};
    std::unique_ptr<bench_skeleton> m_skeleton;
};

class bench_body final : public base_npc {};

using plain = uobject_t<uobject, 1, 25>;

struct scene {
    std::vector<gtl::intrusive_ptr<bench_body>> bodies;
    std::vector<gtl::intrusive_ptr<plain>> objects;
};

void make_scene(scene& s)
{
    for (u32 i = 0; i < body_count; ++i) {
        gtl::intrusive_ptr<bench_body> body(new bench_body);
        body->health = 1;
        body->model = new body_model;
        body->xform.c = {200.0f + float(i), 0, 200.0f, 1};
        body->brain(std::make_unique<idle_brain>());
        // The physics body is made on first use, not in the timing.
        body->update_state(frame_ms);
        s.bodies.push_back(body);
        gtl::intrusive_ptr<plain> object(new plain);
        object->xform.c = body->xform.c;
        object->scheduler_update(frame_ms);
        s.objects.push_back(object);
    }
}

void BM_npc_frame_vs_object_update(benchmark::State& state)
{
    scene s;
    make_scene(s);
    const double clock_cost = bench::thread_clock_cost();
    double bodies_time = 0, objects_time = 0;
    for (auto _ : state) {
        bodies_time += bench::thread_time([&] {
            for (const auto& body : s.bodies) {
                body->update_xform(frame_ms, body->xform);
                body->update_state(frame_ms);
            }
        });
        objects_time += bench::thread_time([&] {
            for (const auto& object : s.objects)
                object->scheduler_update(frame_ms);
        });
    }
    const double clocks = clock_cost * double(state.iterations());
    bodies_time = std::max(0.0, bodies_time - clocks);
    objects_time = std::max(0.0, objects_time - clocks);
    state.counters["ratio"] = objects_time > 0 ? bodies_time / objects_time : 0;
    state.counters["ns_per_body"] =
        benchmark::Counter(bodies_time * 1e9 / double(body_count), benchmark::Counter::kAvgIterations);
    for (const auto& body : s.bodies)
        body->brain(nullptr);
}

} // namespace

BENCHMARK(BM_npc_frame_vs_object_update);
BENCHMARK_MAIN();
