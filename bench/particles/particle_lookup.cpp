// Finding particle systems by name: 10,000 find_system calls over 200 of
// 500 loaded systems, asked with a skewed frequency (the n-th most asked
// name 1 / n as often as the first, as effects of a level are), against a
// plain linear scan of a std::vector of the definitions comparing interned
// names. The manager's lookup takes its table lock and moves each entry it
// finds halfway to the front, so the names asked for often are found in a
// few steps; it should stay within 1.1x of the scan.
//
// Both run alternately in one benchmark: "ratio" is the least processor
// time of ours over the least of the peer's.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/archive/u_archive.h"
#include "core/memory/u_memory.h"
#include "core/math/urandom.h"
#include "graphics/particle_writers.h"
#include "particles/particle_library.h"
#include "particles/system_def.h"
#include "thread_clock.h"

namespace {

constexpr u32 system_count = 500;
constexpr u32 asked_count = 200;
constexpr u32 lookups = 10000;

struct lookup_world {
    lookup_world()
    {
        memory();
        vfx::particles_file_record file;
        for (u32 i = 0; i < system_count; ++i)
            file.systems.push_back(vfx::particle_single_system("bench\\system_" + std::to_string(i)));
        bytes = vfx::particles_file(file, false);
        const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
        library.load_file(*create_u_archive_stream(reader));
        for (upapi::system_def* def : library.system_defs())
            scan.push_back(def);
        // The asked names spread over the file, each held interned.
        std::vector<str_shared> asked;
        for (u32 i = 0; i < asked_count; ++i)
            asked.push_back(str_shared(("bench\\system_" + std::to_string((i * 389) % system_count)).c_str()));
        // Rank n drawn with weight 1 / (n + 1).
        std::vector<double> weights;
        double total = 0;
        for (u32 n = 0; n < asked_count; ++n)
            weights.push_back(total += 1.0 / double(n + 1));
        u32 state = 12345;
        for (u32 i = 0; i < lookups; ++i) {
            const double at = double(urandom::draw_owned(state)) / 32768.0 * total;
            u32 n = 0;
            while (n + 1 < asked_count && weights[n] < at)
                ++n;
            queries.push_back(asked[n]);
        }
    }

    vfx::bytes bytes;
    upapi::particle_library library;
    std::vector<upapi::system_def*> scan;
    std::vector<str_shared> queries;
};

lookup_world& world()
{
    static lookup_world made;
    return made;
}

void manager_lookups(lookup_world& w)
{
    for (const str_shared& name : w.queries)
        benchmark::DoNotOptimize(w.library.find_system(name));
}

upapi::system_def* scan_for(const std::vector<upapi::system_def*>& defs, const str_shared& name)
{
    for (upapi::system_def* def : defs)
        if (def->name == name)
            return def;
    return nullptr;
}

void linear_scans(lookup_world& w)
{
    for (const str_shared& name : w.queries)
        benchmark::DoNotOptimize(scan_for(w.scan, name));
}

void BM_find_system(benchmark::State& state)
{
    lookup_world& w = world();
    for (auto _ : state)
        manager_lookups(w);
}

void BM_linear_scan(benchmark::State& state)
{
    lookup_world& w = world();
    for (auto _ : state)
        linear_scans(w);
}

void BM_find_system_vs_scan(benchmark::State& state)
{
    lookup_world& w = world();
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] { manager_lookups(w); });
        const double peer = bench::thread_time([&] { linear_scans(w); });
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(BM_find_system);
BENCHMARK(BM_linear_scan);
BENCHMARK(BM_find_system_vs_scan);
BENCHMARK_MAIN();
