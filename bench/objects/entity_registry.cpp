// Entity registry: lookup by id over 10,000 objects against a bare
// std::lower_bound over the same (id, pointer) pairs (the registry adds one
// uncontended lock round trip; expected within 2x); a resolved u_link
// against locking a std::weak_ptr (expected within 1.5x); and 10,000 hits
// through register_hit and the physics pass against a std::mutex-guarded
// std::vector and a loop over it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"

namespace {

constexpr u32 object_count = 10000;

class target final : public uobject {
public:
    bool hit(hit_info& h) override
    {
        power += h.power;
        return true;
    }
    float power = 0;
};

// The registry filled with objects under ids 256 + 3i, and the ids to look
// up (every one of them, in a scattered order).
struct filled_registry {
    filled_registry()
    {
        for (u32 i = 0; i < object_count; ++i) {
            gtl::intrusive_ptr<target> object(new target);
            const u16 id = u16(256 + 3 * i);
            (void)registry.e_register(object.get(), id);
            pairs.emplace_back(id, object.get());
            lookups.push_back(u16(256 + 3 * ((i * 7919) % object_count)));
        }
    }

    entities_server registry;
    std::vector<std::pair<u16, uobject*>> pairs;
    std::vector<u16> lookups;
};

void find_by_id(benchmark::State& state)
{
    filled_registry world;
    u32 at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.registry.e_find(world.lookups[at]).get());
        at = at + 1 == object_count ? 0 : at + 1;
    }
}
BENCHMARK(find_by_id);

void lower_bound_baseline(benchmark::State& state)
{
    filled_registry world;
    u32 at = 0;
    for (auto _ : state) {
        const u16 id = world.lookups[at];
        auto found = std::lower_bound(world.pairs.begin(), world.pairs.end(), id,
                                      [](const std::pair<u16, uobject*>& entry, u16 key) { return entry.first < key; });
        // The registry hands out a weak reference: take one here too.
        gtl::weak_ptr<uobject> reference(found != world.pairs.end() && found->first == id ? found->second : nullptr);
        benchmark::DoNotOptimize(reference.get());
        at = at + 1 == object_count ? 0 : at + 1;
    }
}
BENCHMARK(lower_bound_baseline);

void resolved_link(benchmark::State& state)
{
    entities_server registry;
    g_entities = &registry;
    gtl::intrusive_ptr<target> object(new target);
    (void)registry.e_register(object.get(), 300);
    u_link link(u16(300));
    for (auto _ : state)
        benchmark::DoNotOptimize(link.object().get());
    g_entities = nullptr;
}
BENCHMARK(resolved_link);

void std_weak_ptr_lock(benchmark::State& state)
{
    auto owner = std::make_shared<int>(1);
    std::weak_ptr<int> link(owner);
    for (auto _ : state)
        benchmark::DoNotOptimize(link.lock().get());
}
BENCHMARK(std_weak_ptr_lock);

void hits_through_the_physics_pass(benchmark::State& state)
{
    entities_server registry;
    gtl::intrusive_ptr<target> object(new target);
    (void)registry.e_register(object.get(), 300);
    const gtl::weak_ptr<uobject> reference(object.get());
    hit_info h;
    h.power = 1;
    for (auto _ : state) {
        for (u32 i = 0; i < object_count; ++i)
            (void)registry.register_hit(reference, h);
        registry.perform_deff_actions_physics(0);
    }
    benchmark::DoNotOptimize(object->power);
    state.SetItemsProcessed(s64(state.iterations()) * object_count);
}
BENCHMARK(hits_through_the_physics_pass);

void hits_through_a_mutex_vector(benchmark::State& state)
{
    gtl::intrusive_ptr<target> object(new target);
    const gtl::weak_ptr<uobject> reference(object.get());
    std::mutex lock;
    std::vector<std::pair<gtl::weak_ptr<uobject>, hit_info>> queue;
    queue.reserve(100);
    hit_info h;
    h.power = 1;
    for (auto _ : state) {
        for (u32 i = 0; i < object_count; ++i) {
            std::lock_guard<std::mutex> hold(lock);
            queue.emplace_back(reference, h);
        }
        std::vector<std::pair<gtl::weak_ptr<uobject>, hit_info>> taken;
        {
            std::lock_guard<std::mutex> hold(lock);
            taken.swap(queue);
        }
        for (auto& record : taken)
            if (uobject* hit_target = record.first.get())
                hit_target->hit(record.second);
    }
    benchmark::DoNotOptimize(object->power);
    state.SetItemsProcessed(s64(state.iterations()) * object_count);
}
BENCHMARK(hits_through_a_mutex_vector);

} // namespace

BENCHMARK_MAIN();
