// Random block picks: 1,000,000 picks of a five-output random block, a
// five-state extended random block and a five-output random chooser,
// each against a plain loop doing the same generator steps and modulo in
// the same run. "vs_loop" is the block's time over the loop's (aim: at
// most 1.5).

#include <benchmark/benchmark.h>

#include <chrono>

#include "core/math/urandom.h"
#include "vs_blocks/vs_random.h"

namespace {

constexpr int picks = 1'000'000;

template <class Body>
double seconds_of(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `picks` calls of the block's pick against `picks` of the loop body.
template <class Block, class Loop>
void compare(benchmark::State& state, Block& block, Loop loop_step)
{
    double block_time = 0, loop_time = 0;
    u32 sink = 0;
    for (auto _ : state) {
        block_time += seconds_of([&] {
            unsigned index = 0;
            for (int i = 0; i < picks; ++i) {
                block.calc_output(index, 0);
                sink += index;
            }
        });
        state.PauseTiming();
        loop_time += seconds_of([&] {
            for (int i = 0; i < picks; ++i)
                sink += loop_step();
        });
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["vs_loop"] = loop_time > 0 ? block_time / loop_time : 0;
    state.SetItemsProcessed(state.iterations() * picks);
}

void BM_random_5(benchmark::State& state)
{
    vs::random<5> block;
    u32 seed = 41;
    compare(state, block, [&] {
        const u32 draw = urandom::draw_owned(seed);
        return ((draw >> 8) | draw) % 5u;
    });
}

void BM_random_ex_5(benchmark::State& state)
{
    vs::random_ex<5> block;
    compare(state, block, [&] {
        u32 chosen = 0;
        for (u32 total = 2; total <= 5; ++total)
            if (urandom::game.draw() % total < 1)
                chosen = total - 1;
        return chosen;
    });
}

void BM_random_chooser_5(benchmark::State& state)
{
    vs::random_chooser<5> block;
    for (u32 i = 0; i < 5; ++i)
        block.probabilities()[i] = 0.2f;
    u32 seed = 41;
    compare(state, block, [&] {
        u32 chosen = 0;
        float sum = 0;
        for (u32 i = 0; i < 5; ++i) {
            sum += 0.2f;
            if (0.2f >= float(urandom::draw_owned(seed)) / 32767.0f * sum)
                chosen = i;
        }
        return chosen;
    });
}

} // namespace

BENCHMARK(BM_random_5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_random_ex_5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_random_chooser_5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
