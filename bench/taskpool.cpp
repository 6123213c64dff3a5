// Task pool throughput: batches of near-empty jobs queued and drained by a
// helping wait, with 0, 2 and one-per-core workers, against calling the same
// delegates inline. "vs_inline" is the pool's cost per job divided by the
// inline cost per job.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/threading/taskpool.h"

using threading::taskpool;

namespace {

constexpr int batch = 1024;

// The last job of a batch signals the waiting thread.
struct batch_counter {
    void start()
    {
        count.store(0, std::memory_order_relaxed);
    }
    void bump()
    {
        if (count.fetch_add(1, std::memory_order_relaxed) + 1 == batch)
            done.signal();
    }
    taskpool::job job() { return fastdelegate::MakeDelegate<&batch_counter::bump>(this); }

    std::atomic<int> count{0};
    threading::semaphore done;
};

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Seconds per job when the delegates are called directly.
double inline_seconds_per_job()
{
    static const double seconds = [] {
        batch_counter counter;
        taskpool::job job = counter.job();
        constexpr int rounds = 2000;
        auto start = clock_type::now();
        for (int r = 0; r < rounds; ++r) {
            counter.start();
            for (int i = 0; i < batch; ++i)
                job();
            counter.done.wait();
        }
        return seconds_since(start) / (double(rounds) * batch);
    }();
    return seconds;
}

void report(benchmark::State& state, double seconds)
{
    double jobs = double(state.iterations()) * batch;
    state.SetItemsProcessed(int64_t(jobs));
    state.counters["vs_inline"] = (seconds / jobs) / inline_seconds_per_job();
}

void BM_inline(benchmark::State& state)
{
    batch_counter counter;
    taskpool::job job = counter.job();
    auto start = clock_type::now();
    for (auto _ : state) {
        counter.start();
        for (int i = 0; i < batch; ++i)
            job();
        counter.done.wait();
    }
    report(state, seconds_since(start));
}

// Argument: the processor count given to spawnworkers (4 starts no worker).
void BM_pool(benchmark::State& state)
{
    auto pool = std::make_unique<taskpool>();
    pool->spawnworkers(u32(state.range(0)));
    state.counters["workers"] = pool->workers();
    batch_counter counter;
    taskpool::job job = counter.job();
    auto start = clock_type::now();
    for (auto _ : state) {
        counter.start();
        for (int i = 0; i < batch; ++i)
            pool->add(job);
        pool->wait_signal(counter.done);
    }
    report(state, seconds_since(start));
    pool->exitworkers();
    while (pool->execute_nrm()) {
    }
}

// A batch is twice the separate ring, so half of it overflows and runs on
// the adding thread.
void BM_pool_separate(benchmark::State& state)
{
    auto pool = std::make_unique<taskpool>();
    pool->spawnworkers(u32(state.range(0)));
    batch_counter counter;
    taskpool::job job = counter.job();
    auto start = clock_type::now();
    for (auto _ : state) {
        counter.start();
        for (int i = 0; i < batch; ++i)
            pool->add_sep(job);
        pool->wait_signal(counter.done);
    }
    report(state, seconds_since(start));
    pool->exitworkers();
    while (pool->execute_sep()) {
    }
}

void processor_counts(benchmark::internal::Benchmark* bench)
{
    bench->Arg(4)->Arg(6)->Arg(4 + int(std::thread::hardware_concurrency()));
}

} // namespace

BENCHMARK(BM_inline);
BENCHMARK(BM_pool)->Apply(processor_counts)->UseRealTime();
BENCHMARK(BM_pool_separate)->Apply(processor_counts)->UseRealTime();

BENCHMARK_MAIN();
