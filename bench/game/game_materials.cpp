// The game material library's lookups against plain peers doing the same
// work: 20,000 pair lookups over 64 materials through collide_pairs (one
// multiplication, one subtraction, an index and the bounds check) against
// a plain 64 x 64 array of pointers to the same descriptions; and
// material_index of 1,000 names among 256 against std::lower_bound over
// the same handles sorted by identity; and physx_contact of 10,000 contacts
// among 64 materials, half beyond ph_ce_sound_distance, of pairs the file
// describes with neither sound nor particles (the distance test, the
// finite checks, the lookup and the tests of the description), against a
// plain loop of the same tests and the same triangular index over a plain
// vector. The counters
// "vs_array", "vs_lower_bound" and "vs_loop" are our time / the peer's, the
// least of each over the iterations (aims: 1.25, 1.1 and 1.2 or below).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/world/materials/game_material_manager.h"
#include "game/world/materials/material_effects.h"
#include "graphics/material_writers.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using game_material::collide_desc;
using game_material::manager;

void load_named(manager& library, u32 count)
{
    vfx::material_library file;
    file.materials_only = true;
    for (u32 i = 0; i < count; ++i)
        file.materials.push_back({"surface_" + std::to_string(i)});
    const vfx::bytes bytes = vfx::material_library_bytes(file, false);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    (void)library.load_internal(*create_u_archive_stream(reader));
}

template <class Round>
double seconds(Round round)
{
    const auto start = std::chrono::steady_clock::now();
    round();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void pair_lookup_vs_array(benchmark::State& state)
{
    constexpr u32 materials = 64, lookups = 20000;
    manager library;
    load_named(library, materials);
    const game_material::collide_pairs& pairs = library.pairs();
    std::vector<const collide_desc*> table(materials * materials);
    for (u16 a = 0; a < materials; ++a)
        for (u16 b = 0; b < materials; ++b)
            table[a * materials + b] = pairs.get(a, b);
    std::vector<std::pair<u16, u16>> asked;
    u32 seed = 7;
    for (u32 i = 0; i < lookups; ++i) {
        seed = seed * 1664525u + 1013904223u;
        asked.emplace_back(u16((seed >> 8) % materials), u16((seed >> 20) % materials));
    }
    double best_ours = 1e9, best_array = 1e9;
    for (auto _ : state) {
        uintptr_t sum = 0;
        best_ours = std::min(best_ours, seconds([&] {
            for (const auto& [a, b] : asked)
                sum += reinterpret_cast<uintptr_t>(pairs.get(a, b));
        }));
        benchmark::DoNotOptimize(sum);
        best_array = std::min(best_array, seconds([&] {
            for (const auto& [a, b] : asked)
                sum += reinterpret_cast<uintptr_t>(table[a * materials + b]);
        }));
        benchmark::DoNotOptimize(sum);
    }
    state.counters["vs_array"] = best_ours / best_array;
}

void material_index_vs_lower_bound(benchmark::State& state)
{
    constexpr u32 materials = 256, lookups = 1000;
    manager library;
    load_named(library, materials);
    std::vector<str_shared> sorted;
    for (u16 id = 0; id < materials; ++id)
        sorted.push_back(library.record(id)->name);
    std::sort(sorted.begin(), sorted.end());
    std::vector<str_shared> asked;
    u32 seed = 11;
    for (u32 i = 0; i < lookups; ++i) {
        seed = seed * 1664525u + 1013904223u;
        asked.push_back(sorted[(seed >> 12) % materials]);
    }
    double best_ours = 1e9, best_peer = 1e9;
    for (auto _ : state) {
        u32 sum = 0;
        best_ours = std::min(best_ours, seconds([&] {
            for (const str_shared& name : asked)
                sum += library.material_index(name);
        }));
        benchmark::DoNotOptimize(sum);
        best_peer = std::min(best_peer, seconds([&] {
            for (const str_shared& name : asked)
                sum += u32(std::lower_bound(sorted.begin(), sorted.end(), name) - sorted.begin());
        }));
        benchmark::DoNotOptimize(sum);
    }
    state.counters["vs_lower_bound"] = best_ours / best_peer;
}

struct contact {
    float speed;
    u16 a, b;
    _vector point, normal;
};

void physx_contact_vs_loop(benchmark::State& state)
{
    constexpr u32 materials = 64, contacts = 10000;
    manager library;
    load_named(library, materials);
    game_material::install(&library);
    engine.camera().position = {0, 0, 0, 1};
    // The peer's pairs: the same upper triangle, row by row.
    const game_material::collide_pairs& pairs = library.pairs();
    std::vector<const collide_desc*> triangle;
    for (u16 lo = 0; lo < materials; ++lo)
        for (u16 hi = lo; hi < materials; ++hi)
            triangle.push_back(pairs.get(lo, hi));
    std::vector<contact> asked;
    u32 seed = 5;
    for (u32 i = 0; i < contacts; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float reach = i % 2 ? 120.0f : 40.0f;
        asked.push_back({float(seed % 40), u16((seed >> 8) % materials), u16((seed >> 20) % materials),
                         {reach, float(seed % 7), float(seed % 5), 1},
                         {0, 1, 0, 0}});
    }
    const auto finite = [](const _vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    double best_ours = 1e9, best_peer = 1e9;
    for (auto _ : state) {
        best_ours = std::min(best_ours, seconds([&] {
            for (const contact& c : asked)
                game_material::physx_contact(c.speed, c.a, c.b, c.point, c.normal);
        }));
        uintptr_t sum = 0;
        best_peer = std::min(best_peer, seconds([&] {
            const float reach = game_material::ph_ce_sound_distance;
            for (const contact& c : asked) {
                const float d2 = c.point.x * c.point.x + c.point.y * c.point.y + c.point.z * c.point.z;
                if (!(d2 < reach * reach))
                    continue;
                const float n2 = c.normal.x * c.normal.x + c.normal.y * c.normal.y + c.normal.z * c.normal.z;
                if (!std::isfinite(c.speed) || !finite(c.point) || !(n2 > 0) || !std::isfinite(n2))
                    continue;
                const u32 lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
                const collide_desc* pair = triangle[hi + materials * lo - lo * (lo + 1) / 2];
                if (!pair)
                    continue;
                const usound::sound& sound = pair->effect.sound;
                if (sound.id != 0 || sound.definition.get())
                    sum += uintptr_t(game_material::contact_volume(c.speed, d2) * 1000);
                sum += pair->effect.particle_count;
            }
        }));
        benchmark::DoNotOptimize(sum);
    }
    game_material::install(nullptr);
    state.counters["vs_loop"] = best_ours / best_peer;
}

} // namespace

BENCHMARK(pair_lookup_vs_array)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(material_index_vs_lower_bound)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(physx_contact_vs_loop)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK_MAIN();
