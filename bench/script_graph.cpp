// Signalling an output pin against a plain loop over the same delegates.
// A relay's output holds `links` links to the input pins of small blocks;
// pin_output::signal() calls each (with the nesting guard around the
// pass), the other side calls a vector of delegates bound to the same
// handlers. "vs_loop" is the signal's time over the loop's (aim: at most
// 1.2).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "core/threading/fastdelegate.h"
#include "vEdiroz/vs/vs_block.h"

namespace {

struct counter_block : vs::block {
    void hit() { ++hits; }
    vs::pin_input in{this, vs::on<&counter_block::hit>{}};
    u64 hits = 0;
};

template <class Body>
double seconds_of(Body body, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void pin_output_signal(benchmark::State& state)
{
    const u32 links = u32(state.range(0));
    std::vector<counter_block> targets(links);
    vs::pin_output output;
    std::vector<fastdelegate::FastDelegate<void()>> delegates;
    for (counter_block& target : targets) {
        (void)output.link(&target.in);
        delegates.push_back(fastdelegate::MakeDelegate<&counter_block::hit>(&target));
    }
    constexpr int rounds = 64;
    double signal_time = 0, loop_time = 0;
    for (auto _ : state) {
        signal_time += seconds_of([&] { output.signal(); }, rounds);
        state.PauseTiming();
        loop_time += seconds_of(
            [&] {
                for (const auto& delegate : delegates)
                    delegate();
            },
            rounds);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(targets.data());
    state.counters["vs_loop"] = loop_time > 0 ? signal_time / loop_time : 0;
    state.SetItemsProcessed(state.iterations() * rounds * links);
}

} // namespace

BENCHMARK(pin_output_signal)->Arg(2)->Arg(64);

BENCHMARK_MAIN();
