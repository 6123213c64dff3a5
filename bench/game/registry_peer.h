#pragma once
// The class registry's benchmarks: objects made from cached records
// against the peer, a plain allocation of each object's size and a copy of
// a record-sized struct, the least a registry that copied parameters into
// each object would do. A registry lists its managers (each with the record
// of static-data id 1 cached) and each class's object and record sizes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/fs/reader.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "objects/spawning/object_managers.h"
#include "thread_clock.h"

namespace bench {

struct class_registry {
    template <class T, class H>
    void add(u32 class_id, const vfx::bytes& data)
    {
        using manager = object_manager_hud<T, H, 0>;
        auto* made = new manager(class_id);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
        made->cache().load_static_data({class_id, 1}, create_u_archive_stream(reader));
        managers.emplace_back(made);
        object_sizes.push_back(sizeof(uobject_t<typename manager::object_hud, 1, 0>));
        record_sizes.push_back(sizeof(typename manager::object_hud::static_params));
    }

    std::vector<std::unique_ptr<object_manager_i>> managers;
    std::vector<size_t> object_sizes, record_sizes;
};

// `count` objects of the registry's classes in turn, made and destroyed,
// against the peer, timed alternately; the counter "ratio" is the least
// processor time of ours over the least of the peer's.
inline void registry_vs_new(benchmark::State& state, const class_registry& r, int count)
{
    size_t largest = 0;
    for (size_t size : r.record_sizes)
        largest = std::max(largest, size);
    std::vector<iconstructable*> ours(static_cast<size_t>(count));
    std::vector<void*> peer(static_cast<size_t>(count));
    std::vector<unsigned char> source(largest, 1), target(largest, 0);
    auto make_ours = [&] {
        for (int i = 0; i < count; ++i)
            ours[size_t(i)] = r.managers[size_t(i) % r.managers.size()]->object_instance(1);
        for (iconstructable* object : ours)
            factory_destroy(object);
    };
    auto make_peer = [&] {
        for (int i = 0; i < count; ++i) {
            const size_t k = size_t(i) % r.managers.size();
            peer[size_t(i)] = ::operator new(r.object_sizes[k], std::align_val_t(16));
            std::memcpy(target.data(), source.data(), r.record_sizes[k]);
            benchmark::DoNotOptimize(peer[size_t(i)]);
            benchmark::ClobberMemory();
        }
        for (void* block : peer)
            ::operator delete(block, std::align_val_t(16));
    };
    paired_times times;
    for (auto _ : state)
        times.add(thread_time(make_ours), thread_time(make_peer));
    state.counters["ratio"] = times.ratio();
}

} // namespace bench
