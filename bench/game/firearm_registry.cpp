// Firearms made by the class registry from cached records against a plain
// allocation of the same size and a copy of a record-sized struct.
//
// object_instance of a firearm whose record is cached: the object's
// allocation and construction (the weapon's bases and members), its first
// step, the cache's binary search and binding the record (the firearm
// takes its default cartridge and attachment set from it). The peer
// allocates as many bytes and copies a struct as large as the record, which
// is what a registry that copied parameters into each object would do at
// the least. 1,000 firearms of the seven classes a side, destroyed again;
// aim: within 1.5x. bench/objects/object_factory.cpp measures the
// registry's lookup alone.
//
// "ratio" is the least processor time of ours over the least of the
// peer's, the two timed alternately in one run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/content_writers.h"
#include "game/weapons/firearms.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "thread_clock.h"
#include "game_data/weapon_data_writer.h"

namespace {

constexpr int firearm_count = 1000;

template <class T, class H>
struct kind {
    using manager = object_manager_hud<T, H, 0>;
    using record = typename manager::object_hud::static_params;
    using object = uobject_t<typename manager::object_hud, 1, 0>;
};

// The seven managers, each with its record of static-data id 1 cached.
struct registry {
    registry()
    {
        add<weapon_hellbreath, weapon_hellbreath_hud_item>(CLSID_WEAPON_HELLBREATH, "WEAPON_HELLBREATH");
        add<weapon_abzac, weapon_abzac_hud_item>(CLSID_WEAPON_ABZAC, "WEAPON_ABZAC");
        add<weapon_revolver, weapon_revolver_hud_item>(CLSID_WEAPON_REVOLVER, "WEAPON_REVOLVER");
        add<weapon_duplet, weapon_duplet_hud_item>(CLSID_WEAPON_DUPLET, "WEAPON_DUPLET");
        add<weapon_uboynicheg, weapon_uboynicheg_hud_item>(CLSID_WEAPON_UBOYNICHEG, "WEAPON_UBOYNICHEG");
        add<weapon_flamethrower, weapon_flamethrower_hud_item>(CLSID_WEAPON_FLAMETHROWER, "WEAPON_FLAMETHROWER");
        add<weapon_medved, weapon_medved_hud_item>(CLSID_WEAPON_MEDVED, "WEAPON_MEDVED");
    }

    template <class T, class H>
    void add(u32 class_id, const char* name)
    {
        auto* made = new typename kind<T, H>::manager(class_id);
        vfx::weapon_record_fields weapon;
        weapon.hud_fire_bone = weapon.hud_shell_bone = "";
        const vfx::bytes data = vfx::firearm_static_record(name, weapon, {});
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
        made->cache().load_static_data({class_id, 1}, create_u_archive_stream(reader));
        managers.emplace_back(made);
        object_sizes.push_back(sizeof(typename kind<T, H>::object));
        record_sizes.push_back(sizeof(typename kind<T, H>::record));
    }

    std::vector<std::unique_ptr<object_manager_i>> managers;
    std::vector<size_t> object_sizes, record_sizes;
};

registry& firearms()
{
    static registry made;
    return made;
}

void make_ours(std::vector<iconstructable*>& out)
{
    registry& r = firearms();
    for (int i = 0; i < firearm_count; ++i)
        out[size_t(i)] = r.managers[size_t(i) % r.managers.size()]->object_instance(1);
    for (iconstructable* object : out)
        factory_destroy(object);
}

// The peer's record-sized struct: as many bytes as the largest record.
using record_bytes = std::vector<unsigned char>;

void make_peer(std::vector<void*>& out, const record_bytes& source, record_bytes& target)
{
    registry& r = firearms();
    for (int i = 0; i < firearm_count; ++i) {
        const size_t k = size_t(i) % r.managers.size();
        out[size_t(i)] = ::operator new(r.object_sizes[k], std::align_val_t(16));
        std::memcpy(target.data(), source.data(), r.record_sizes[k]);
        benchmark::DoNotOptimize(out[size_t(i)]);
        benchmark::ClobberMemory();
    }
    for (void* block : out)
        ::operator delete(block, std::align_val_t(16));
}

void BM_firearm_registry_vs_new(benchmark::State& state)
{
    registry& r = firearms();
    size_t largest = 0;
    for (size_t size : r.record_sizes)
        largest = std::max(largest, size);
    std::vector<iconstructable*> ours(firearm_count);
    std::vector<void*> peer(firearm_count);
    record_bytes source(largest, 1), target(largest, 0);
    bench::paired_times times;
    for (auto _ : state) {
        times.add(bench::thread_time([&] { make_ours(ours); }),
                  bench::thread_time([&] { make_peer(peer, source, target); }));
    }
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(BM_firearm_registry_vs_new)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
