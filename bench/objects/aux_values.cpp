// Render aux-value animation: aux_calculate for 1,000 objects with a running
// blend against the same blend on three unpacked floats (the packed form
// decodes and re-encodes three 21-bit fields; it must stay within 3x), and
// the aux_data pool against new and delete of the same record (ratio at most
// 1.0 on one thread).
//
// Both blends take an uncontended spin lock per object, as the renderer's
// side must while scripts may write the record: the ratio is the cost of
// the packing, not of the guard (which alone is about as dear as the
// unpacked blend).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "objects/base/aux_data.h"
#include "objects/base/uobject.h"
#include "objects/vs/iaction_set_aux_value.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr int objects = 1000;

class blend_action final : public vs::iaction_set_aux_value {
public:
    blend_action()
    {
        values[0] = 10.0f, values[1] = -4.0f, values[2] = 2.0f;
        blend_times[0] = blend_times[1] = blend_times[2] = 0xFFFFFF;
        enabled[0] = enabled[1] = enabled[2] = true;
    }
};

void BM_aux_calculate_packed(benchmark::State& state)
{
    std::vector<std::unique_ptr<uobject>> made;
    const blend_action blend;
    for (int i = 0; i < objects; ++i) {
        made.push_back(std::make_unique<uobject>());
        made.back()->renderable::aux_values({0, 0, 0});
        made.back()->vs_aux_value(&blend, serializable_vs_callback());
    }
    for (auto _ : state)
        for (auto& object : made) {
            _vec3<float> out;
            object->aux_calculate(out);
            benchmark::DoNotOptimize(out);
        }
    state.SetItemsProcessed(state.iterations() * objects);
}

// The same blend on plain floats: what the packing costs.
struct unpacked {
    threading::spin_lock lock;
    _vec3<float> value = {0, 0, 0};
    aux_data::channel channels[3];
};

void BM_aux_calculate_unpacked(benchmark::State& state)
{
    std::vector<unpacked> made(objects);
    const u32 now = engine.timing().engine_time();
    for (unpacked& u : made)
        for (aux_data::channel& c : u.channels) {
            c.active = 1;
            c.start = now;
            c.end = now + 0xFFFFFF;
            c.target = 10.0f;
        }
    for (auto _ : state)
        for (unpacked& u : made) {
            threading::scoped_lock<threading::spin_lock> hold(u.lock);
            const u32 at = engine.timing().engine_time();
            _vec3<float> out = u.value;
            float* parts[3] = {&out.x, &out.y, &out.z};
            for (int i = 0; i < 3; ++i) {
                const aux_data::channel& c = u.channels[i];
                float f = float(at - c.start) / float(c.end - c.start);
                f = f < 0 ? 0 : f > 1 ? 1 : f;
                *parts[i] = f * c.target + (1 - f) * *parts[i];
            }
            benchmark::DoNotOptimize(out);
        }
    state.SetItemsProcessed(state.iterations() * objects);
}

void BM_pool_create_destroy(benchmark::State& state)
{
    for (auto _ : state) {
        aux_data* record = aux_data::create();
        benchmark::DoNotOptimize(record);
        record->destroy_me();
    }
}

void BM_new_delete(benchmark::State& state)
{
    for (auto _ : state) {
        auto* record = new aux_data;
        benchmark::DoNotOptimize(record);
        delete record;
    }
}

BENCHMARK(BM_aux_calculate_packed);
BENCHMARK(BM_aux_calculate_unpacked);
BENCHMARK(BM_pool_create_destroy);
BENCHMARK(BM_new_delete);

} // namespace

BENCHMARK_MAIN();
