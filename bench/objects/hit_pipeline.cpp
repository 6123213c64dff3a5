// Hit pipeline: 10,000 hits on a gameplay entity queued by ph_hit from four
// task-pool workers (2,500 each) and delivered by the registry's physics
// pass, against the same number of direct virtual hit calls on the game
// thread. Both run the entity's whole hit pipeline (listeners, scaling,
// health); items are hits, so the time per item is the time per hit. Each
// iteration of queued_and_delivered also makes the direct calls on a second
// entity: "ratio" is the least wall time of the queued hits over the least
// of the direct ones.

#include <benchmark/benchmark.h>

#include <atomic>

#include "core/threading/mutex.h"
#include "core/threading/taskpool.h"
#include "thread_clock.h"
#include "objects/entities/entities_server.h"
#include "objects/kinds/centity.h"

using threading::taskpool;

namespace {

constexpr u32 hit_count = 10000;
constexpr u32 senders = 4;
// Counted hits that never empty the health: 10,000 x 0.05 = 500.
constexpr float start_health = 999.0f;

hit_info bullet()
{
    hit_info h;
    h.power = 0.05f;
    h.type = hit_info::type_bullet;
    return h;
}

// Queues its share of the hits, then signals when the last sender is done.
struct sender {
    void send()
    {
        const hit_info h = bullet();
        for (u32 i = 0; i < hit_count / senders; ++i)
            target->ph_hit(h);
        if (left->fetch_sub(1, std::memory_order_acq_rel) == 1)
            done->signal();
    }
    centity* target = nullptr;
    std::atomic<u32>* left = nullptr;
    threading::semaphore* done = nullptr;
};

void direct_hits(centity& target)
{
    uobject* object = &target;
    target.health = start_health;
    for (u32 i = 0; i < hit_count; ++i) {
        hit_info h = bullet();
        object->hit(h);
    }
}

void queued_and_delivered(benchmark::State& state)
{
    entities_server registry;
    g_entities = &registry;
    gtl::intrusive_ptr<centity> target(new centity);
    (void)registry.e_register(target.get(), 300);
    taskpool pool;
    // Four processors more than the workers wanted: four workers.
    pool.spawnworkers(senders + 4);
    std::atomic<u32> left{0};
    threading::semaphore done;
    sender jobs[senders];
    for (sender& job : jobs)
        job = sender{target.get(), &left, &done};
    gtl::intrusive_ptr<centity> direct_target(new centity);
    bench::paired_times times;
    for (auto _ : state) {
        const double queued = bench::wall_time([&] {
            target->health = start_health;
            left.store(senders, std::memory_order_relaxed);
            for (sender& job : jobs)
                pool.add(fastdelegate::MakeDelegate<&sender::send>(&job));
            pool.wait_signal(done);
            registry.perform_deff_actions_physics(1);
        });
        state.PauseTiming();
        times.add(queued, bench::wall_time([&] { direct_hits(*direct_target); }));
        state.ResumeTiming();
    }
    state.counters["ratio"] = times.ratio();
    benchmark::DoNotOptimize(target->health);
    benchmark::DoNotOptimize(direct_target->health);
    state.SetItemsProcessed(s64(state.iterations()) * hit_count);
    pool.exitworkers();
    while (pool.execute_nrm()) {
    }
    registry.e_destroy();
    g_entities = nullptr;
}
BENCHMARK(queued_and_delivered)->UseRealTime();

void direct_virtual_calls(benchmark::State& state)
{
    gtl::intrusive_ptr<centity> target(new centity);
    for (auto _ : state)
        direct_hits(*target);
    benchmark::DoNotOptimize(target->health);
    state.SetItemsProcessed(s64(state.iterations()) * hit_count);
}
BENCHMARK(direct_virtual_calls);

} // namespace

BENCHMARK_MAIN();
