// The AI-hearing data of object sounds: a record from the pool and its
// release against new and delete of the same record.
//
// A take is a pop under an uncontended spin lock and a release a push: on
// one thread the pool must not be slower than the heap (ratio at most 1.0).
// The four-thread runs show the cost of the shared lock under contention.

#include <benchmark/benchmark.h>

#include "vEdiroz/objects/object_sounds.h"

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

} // namespace

BENCHMARK(BM_pool_create_release);
BENCHMARK(BM_new_delete);
BENCHMARK(BM_pool_create_release)->Threads(4);
BENCHMARK(BM_new_delete)->Threads(4);

BENCHMARK_MAIN();
