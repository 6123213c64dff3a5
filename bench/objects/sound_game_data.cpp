// The AI-hearing data of object sounds: a record from the pool and its
// release against new and delete of the same record.
//
// A take is a pop under an uncontended spin lock and a release a push: on
// one thread the pool must not be slower than the heap (ratio at most 1.0).
// The four-thread runs show the cost of the shared lock under contention;
// BM_pool_vs_heap prints the one-thread ratio as the counter "vs_heap".

#include <benchmark/benchmark.h>

#include "thread_clock.h"
#include "objects/base/object_sounds.h"

namespace {

const _vec3<float> where = {1, 2, 3};

void BM_pool_create_release(benchmark::State& state)
{
    for (auto _ : state) {
        sound_game_data_ref data = create_game_data(nullptr, where, nullptr, 3, "bench", 5000);
        benchmark::DoNotOptimize(data.get());
    }
}

// The same record on the heap, counted and released the same way.
class heap_game_data final : public usound::user_data {
public:
    void destroy_me() override { delete this; }
    u32 event_pulse() const override { return 0; }
    bool ignore_occlusion() const override { return false; }
    const void* game_data() const override { return &data; }
    sound_game_data data;
};

void BM_new_delete(benchmark::State& state)
{
    for (auto _ : state) {
        auto* record = new heap_game_data;
        record->data.construct(nullptr, where, nullptr, 3, 5000, "bench");
        usound::user_data_ref data(record);
        benchmark::DoNotOptimize(data.get());
    }
}

sound_game_data_ref pooled()
{
    return create_game_data(nullptr, where, nullptr, 3, "bench", 5000);
}

usound::user_data_ref on_heap()
{
    auto* record = new heap_game_data;
    record->data.construct(nullptr, where, nullptr, 3, 5000, "bench");
    return usound::user_data_ref(record);
}

// Both on one thread, 10,000 takes and releases of each per iteration by
// the thread's processor time; "vs_heap" is the least time of the pool's
// over the least of new and delete's (the aim: 1.0 or less).
void BM_pool_vs_heap(benchmark::State& state)
{
    constexpr u32 rounds = 10000;
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([] {
            for (u32 i = 0; i < rounds; ++i)
                benchmark::DoNotOptimize(pooled().get());
        });
        times.add(ours, bench::thread_time([] {
            for (u32 i = 0; i < rounds; ++i)
                benchmark::DoNotOptimize(on_heap().get());
        }));
        state.SetIterationTime(ours);
    }
    state.counters["vs_heap"] = times.ratio();
    state.SetItemsProcessed(state.iterations() * rounds);
}

} // namespace

BENCHMARK(BM_pool_create_release);
BENCHMARK(BM_new_delete);
BENCHMARK(BM_pool_create_release)->Threads(4);
BENCHMARK(BM_new_delete)->Threads(4);
BENCHMARK(BM_pool_vs_heap)->UseManualTime();

BENCHMARK_MAIN();
