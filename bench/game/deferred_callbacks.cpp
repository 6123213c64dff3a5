// Running the game's deferred-callback list against a loop over a
// std::vector<std::function<void()>> with the same targets. Each iteration
// queues `count` callbacks of small target objects (untimed), then times
// game_callback_manager::process(); the other side holds lambdas calling
// the same method and times the loop that calls each and the clear() that
// empties the vector. The reported time is the list's; "vs_std" is its time
// over the std::function loop's (below 1: the list is faster); both have
// the clock's own cost taken off.
// "heap_bytes" is the growth of the heap seen from inside a run (glibc's
// accounts; 0 under the sanitizers, which keep their own): up to 32 entries
// the list runs from its inline room.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "vEdiroz/game/callback_manager.h"

namespace {

size_t heap_in_use()
{
    return mallinfo2().uordblks;
}

struct alignas(8) target {
    void run()
    {
        ++calls;
        if (sample_heap) {
            heap_seen = heap_in_use();
            sample_heap = false;
        }
    }

    u64 calls = 0;
    bool sample_heap = false;
    size_t heap_seen = 0;
};

using clock_type = std::chrono::steady_clock;

// The cost of reading the clock twice, the least of many empty intervals:
// taken off every timed interval, so that short runs compare the work rather
// than the clock.
double clock_overhead()
{
    static const double overhead = [] {
        double least = 1.0;
        for (int i = 0; i < 10000; ++i) {
            const clock_type::time_point start = clock_type::now();
            least = std::min(least, std::chrono::duration<double>(clock_type::now() - start).count());
        }
        return least;
    }();
    return overhead;
}

double seconds_since(clock_type::time_point start)
{
    const double elapsed = std::chrono::duration<double>(clock_type::now() - start).count() - clock_overhead();
    return elapsed > 0 ? elapsed : 0;
}

void queue(game_callback_manager& list, std::vector<target>& targets)
{
    for (target& each : targets)
        list.add(serializable_callback::bind<&target::run>(&each, 0));
}

void queue(std::vector<std::function<void()>>& functions, std::vector<target>& targets)
{
    for (target& each : targets)
        functions.push_back([&each] { each.run(); });
}

double run_list(game_callback_manager& list)
{
    const clock_type::time_point start = clock_type::now();
    list.process();
    return seconds_since(start);
}

double run_functions(std::vector<std::function<void()>>& functions)
{
    const clock_type::time_point start = clock_type::now();
    for (const std::function<void()>& call : functions)
        call();
    functions.clear();
    return seconds_since(start);
}

void deferred_callbacks(benchmark::State& state)
{
    const u32 count = u32(state.range(0));
    clock_overhead();
    std::vector<target> targets(count);
    game_callback_manager list;
    std::vector<std::function<void()>> functions;
    functions.reserve(count);

    queue(list, targets);
    const size_t before = heap_in_use();
    targets[0].sample_heap = true;
    run_list(list);
    const double heap_bytes = targets[0].heap_seen > before ? double(targets[0].heap_seen - before) : 0.0;

    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        queue(list, targets);
        queue(functions, targets);
        const double elapsed = run_list(list);
        theirs += run_functions(functions);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    benchmark::DoNotOptimize(targets[count - 1].calls);
    state.counters["vs_std"] = theirs > 0 ? ours / theirs : 0;
    state.counters["heap_bytes"] = heap_bytes;
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(deferred_callbacks)->Arg(32)->Arg(1000)->UseManualTime();

BENCHMARK_MAIN();
