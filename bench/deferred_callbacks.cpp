// The game's deferred-callback list against a plain std::function list: each
// iteration queues `count` callbacks of a small target object and runs them
// (game_callback_manager::add, then process), and does the same with a
// std::vector<std::function<void()>> (push_back of a lambda calling the same
// method, a loop calling each, clear). The reported time is the list's;
// "vs_std" is its time over the std::function list's. "heap_bytes" is the
// growth of the heap seen from inside the run (glibc's accounts; 0 under
// the sanitizers, which keep their own): the list keeps 32 entries inline.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <functional>
#include <vector>

#include "game/level/callback_manager.h"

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

template <class F>
double seconds(F work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run_list(game_callback_manager& list, std::vector<target>& targets)
{
    for (target& each : targets)
        list.add(serializable_callback::bind<&target::run>(&each, 0));
    list.process();
}

void run_functions(std::vector<std::function<void()>>& functions, std::vector<target>& targets)
{
    for (target& each : targets)
        functions.push_back([&each] { each.run(); });
    for (const std::function<void()>& call : functions)
        call();
    functions.clear();
}

void deferred_callbacks(benchmark::State& state)
{
    const u32 count = u32(state.range(0));
    std::vector<target> targets(count);
    game_callback_manager list;
    std::vector<std::function<void()>> functions;
    functions.reserve(count);

    const size_t before = heap_in_use();
    targets[0].sample_heap = true;
    run_list(list, targets);
    const double heap_bytes = targets[0].heap_seen > before ? double(targets[0].heap_seen - before) : 0.0;

    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const double elapsed = seconds([&] { run_list(list, targets); });
        theirs += seconds([&] { run_functions(functions, targets); });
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
