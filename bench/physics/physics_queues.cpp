// The physics world's event queue: 10,000 events queued from four threads
// and drained once, against a std::vector under a std::mutex doing the
// same. The counter "vs_vector_mutex" is queue time / vector time, the
// least of each over the iterations (aim: 1.0 or below).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "physics/world/nx_world.h"

namespace {

constexpr u32 event_count = 10000;
// Each thread starts at its own number and strides by this count: thread 1 adds 1, 5, 9 and so on.
// The four together add 0 to 9,999 once each, 2,500 per thread.
constexpr u32 producer_count = 4;

using clock_type = std::chrono::steady_clock;

// The time covers starting and joining the threads as well as adding, a cost both sides pay alike.
// The drain runs on the calling thread after the last join, so it sees every event and meets no
// producer.
template <class Add, class Drain>
double timed_round(Add add, Drain drain)
{
    const auto start = clock_type::now();
    std::thread producers[producer_count];
    for (u32 t = 0; t < producer_count; ++t)
        producers[t] = std::thread([&, t] {
            for (u32 i = t; i < event_count; i += producer_count)
                add(i);
        });
    for (std::thread& producer : producers)
        producer.join();
    drain();
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

void physics_queue_vs_vector_mutex(benchmark::State& state)
{
    event_manager<u32> queue;
    cnxph_world* world = reinterpret_cast<cnxph_world*>(&queue);
    std::vector<u32> plain;
    std::mutex plain_lock;
    u64 sum = 0;
    // Start values in seconds, far above a real round, so the first iteration replaces them.
    double best_queue = 1e9, best_plain = 1e9;
    for (auto _ : state) {
        const double queue_time = timed_round([&](u32 i) { queue.add(world, i); },
                                              [&] { queue.process([&](cnxph_world&, u32& v) { sum += v; }); });
        state.PauseTiming();
        const double plain_time = timed_round(
            [&](u32 i) {
                std::lock_guard<std::mutex> hold(plain_lock);
                plain.push_back(i);
            },
            [&] {
                // The swap keeps the lock short and sums outside it. It also takes the buffer
                // away, so the vector grows from nothing in each round.
                std::vector<u32> taken;
                {
                    std::lock_guard<std::mutex> hold(plain_lock);
                    taken.swap(plain);
                }
                for (u32 v : taken)
                    sum += v;
            });
        state.ResumeTiming();
        best_queue = std::min(best_queue, queue_time);
        best_plain = std::min(best_plain, plain_time);
    }
    // Both drains add into this one sum; using it here keeps the compiler from dropping their
    // loops.
    benchmark::DoNotOptimize(sum);
    state.counters["vs_vector_mutex"] = best_queue / best_plain;
}

} // namespace

BENCHMARK(physics_queue_vs_vector_mutex)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK_MAIN();
