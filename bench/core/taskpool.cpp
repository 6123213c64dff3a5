// Task pool throughput: batches of near-empty jobs queued and drained by a
// helping wait, with 0, 2 and one-per-usable-core workers, against calling
// the same delegates inline. Each iteration runs one batch inline and one
// through the pool, so both meet the same machine; "vs_inline" is the pool's
// time per job over the inline time per job, "ns_per_job" the pool's. The
// jobs are queued one add() at a time (BM_pool) or as one batch
// (BM_pool_batch).
//
// BM_pool_work runs jobs of about two microseconds: "vs_inline_per_thread"
// is the pool's time times the processors its threads (workers and the
// helping one) can run on, over the inline time: what a job costs each
// processor against running it inline (BM_pool_work_batch queues them as
// one batch). The processors are the fewer of the threads and the
// processors the process may run on (its affinity mask, the count the
// engine's platform.processor_count() holds): seven threads on six
// processors share them, and charging seven would put the counter's floor
// at 7/6. "vs_inline_per_thread_all" charges every thread, as the counter
// once did. "processor_vs_inline" is
// the processor time all threads spent on the pool's runs over the inline
// runs' own: the same cost without the time a thread waited for a
// processor that other programs held (a shared machine).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sched.h>
#include <vector>

#include "core/threading/taskpool.h"
#include "thread_clock.h"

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

// The processors this process may run on (taskset narrows them), as the
// engine's start-up counts them.
u32 usable_processors()
{
    cpu_set_t allowed;
    return sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? u32(CPU_COUNT(&allowed)) : 1;
}

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

void run_inline(batch_counter& counter, const taskpool::job& job)
{
    counter.start();
    for (int i = 0; i < batch; ++i)
        job();
    counter.done.wait();
}

void report(benchmark::State& state, double pool_seconds, double inline_seconds)
{
    const double jobs = double(state.iterations()) * batch;
    state.SetItemsProcessed(int64_t(jobs));
    state.counters["vs_inline"] = pool_seconds / inline_seconds;
    state.counters["ns_per_job"] = pool_seconds / jobs * 1e9;
}

// About two microseconds of arithmetic that the compiler cannot drop.
struct work_job {
    void run()
    {
        u32 x = seed;
        for (int i = 0; i < 1200; ++i)
            x = x * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(x);
        counter->bump();
    }
    batch_counter* counter;
    u32 seed;
};

void BM_inline(benchmark::State& state)
{
    batch_counter counter;
    taskpool::job job = counter.job();
    for (auto _ : state)
        run_inline(counter, job);
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}

// Each iteration runs the batch inline, then queues it with `queue` and
// waits for it, helping. Argument: the processor count given to
// spawnworkers (4 starts no worker).
template <class Queue>
void pool_against_inline(benchmark::State& state, Queue queue)
{
    auto pool = std::make_unique<taskpool>();
    pool->spawnworkers(u32(state.range(0)));
    state.counters["workers"] = pool->workers();
    batch_counter counter;
    std::vector<taskpool::job> jobs(batch, counter.job());
    double pool_seconds = 0;
    double inline_seconds = 0;
    for (auto _ : state) {
        auto start = clock_type::now();
        run_inline(counter, jobs[0]);
        inline_seconds += seconds_since(start);
        start = clock_type::now();
        counter.start();
        queue(*pool, jobs);
        pool->wait_signal(counter.done);
        pool_seconds += seconds_since(start);
    }
    report(state, pool_seconds, inline_seconds);
    pool->exitworkers();
    while (pool->execute_nrm()) {
    }
}

void queue_one_by_one(taskpool& pool, const std::vector<taskpool::job>& jobs)
{
    for (const taskpool::job& job : jobs)
        pool.add(job);
}

void queue_as_batch(taskpool& pool, const std::vector<taskpool::job>& jobs)
{
    pool.add(jobs.data(), u32(jobs.size()));
}

void BM_pool(benchmark::State& state)
{
    pool_against_inline(state, queue_one_by_one);
}

void BM_pool_batch(benchmark::State& state)
{
    pool_against_inline(state, queue_as_batch);
}

template <class Queue>
void work_against_inline(benchmark::State& state, Queue queue)
{
    auto pool = std::make_unique<taskpool>();
    pool->spawnworkers(u32(state.range(0)));
    state.counters["workers"] = pool->workers();
    batch_counter counter;
    std::vector<work_job> work(batch);
    std::vector<taskpool::job> jobs;
    for (int i = 0; i < batch; ++i) {
        work[i] = {&counter, u32(i)};
        jobs.push_back(fastdelegate::MakeDelegate<&work_job::run>(&work[i]));
    }
    double pool_seconds = 0;
    double inline_seconds = 0;
    double inline_processor_seconds = 0;
    const double process_start = bench::process_seconds();
    for (auto _ : state) {
        auto start = clock_type::now();
        inline_processor_seconds += bench::thread_time([&] {
            counter.start();
            for (const taskpool::job& job : jobs)
                job();
            counter.done.wait();
        });
        inline_seconds += seconds_since(start);
        start = clock_type::now();
        counter.start();
        queue(*pool, jobs);
        pool->wait_signal(counter.done);
        pool_seconds += seconds_since(start);
    }
    // Every thread's processor time but the inline runs' is the pool's:
    // the jobs, the queuing, the helping wait and the workers' watching
    // (also while the next inline run goes on).
    const double pool_processor_seconds = bench::process_seconds() - process_start - inline_processor_seconds;
    report(state, pool_seconds, inline_seconds);
    const u32 threads = pool->workers() + 1;
    const u32 processors = threads < usable_processors() ? threads : usable_processors();
    state.counters["vs_inline_per_thread"] = pool_seconds * processors / inline_seconds;
    state.counters["vs_inline_per_thread_all"] = pool_seconds * threads / inline_seconds;
    state.counters["processor_vs_inline"] = pool_processor_seconds / inline_processor_seconds;
    state.counters["ns_per_inline_job"] = inline_seconds / (double(state.iterations()) * batch) * 1e9;
    pool->exitworkers();
    while (pool->execute_nrm()) {
    }
}

void BM_pool_work(benchmark::State& state)
{
    work_against_inline(state, queue_one_by_one);
}

void BM_pool_work_batch(benchmark::State& state)
{
    work_against_inline(state, queue_as_batch);
}

// A batch is twice the separate ring, so half of it overflows and runs on
// the adding thread.
void BM_pool_separate(benchmark::State& state)
{
    auto pool = std::make_unique<taskpool>();
    pool->spawnworkers(u32(state.range(0)));
    batch_counter counter;
    taskpool::job job = counter.job();
    double pool_seconds = 0;
    double inline_seconds = 0;
    for (auto _ : state) {
        auto start = clock_type::now();
        run_inline(counter, job);
        inline_seconds += seconds_since(start);
        start = clock_type::now();
        counter.start();
        for (int i = 0; i < batch; ++i)
            pool->add_sep(job);
        pool->wait_signal(counter.done);
        pool_seconds += seconds_since(start);
    }
    report(state, pool_seconds, inline_seconds);
    pool->exitworkers();
    while (pool->execute_sep()) {
    }
}

// The last count starts one worker per processor the process may run on
// (taskset narrows it), as the engine does.
void processor_counts(benchmark::internal::Benchmark* bench)
{
    bench->Arg(4)->Arg(6)->Arg(4 + int(usable_processors()));
}

} // namespace

BENCHMARK(BM_inline);
BENCHMARK(BM_pool)->Apply(processor_counts)->UseRealTime();
BENCHMARK(BM_pool_batch)->Apply(processor_counts)->UseRealTime();
BENCHMARK(BM_pool_work)->Apply(processor_counts)->UseRealTime();
BENCHMARK(BM_pool_work_batch)->Apply(processor_counts)->UseRealTime();
BENCHMARK(BM_pool_separate)->Apply(processor_counts)->UseRealTime();

BENCHMARK_MAIN();
