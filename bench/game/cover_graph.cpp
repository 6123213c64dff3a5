// The harpy's perch search over the cover links: find_perch from 64 start
// covers of 2,000 (a 50 x 40 field, 2 m apart) over 8,000 links (each cover
// to the next, the one after, the 7th and the 13th after), one cover in
// nine a perch, the reference point at the field's far corner so that the
// search runs to its cap; against a plain Dijkstra with a binary heap
// (std::priority_queue, a cost and a closed flag per cover allocated per
// search) that applies the same step costs, the same 512-cover cap and the
// same candidate rules. The counter "ratio" is ours over the peer's (least
// times of the runs).

#include <benchmark/benchmark.h>

#include <cfloat>
#include <queue>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "game/monsters/harpy/cover_graph_search.h"
#include "thread_clock.h"

namespace {

constexpr u32 cover_count = 2000, row = 50;
constexpr u32 steps[] = {1, 2, 7, 13};
const _vector far_corner = {200, 0, 200, 1};

cover_files::level_spec field()
{
    cover_files::level_spec level;
    for (u32 i = 0; i < cover_count; ++i) {
        cover_files::cover_spec c;
        c.position[0] = float(i % row) * 2.0f;
        c.position[2] = float(i / row) * 2.0f;
        c.cover_type = i % 9 == 0 ? 0 : 1;
        level.covers.push_back(c);
    }
    for (u32 i = 0; i < cover_count; ++i)
        for (u32 step : steps)
            level.links.push_back({u16(i), u16((i + step) % cover_count), "", 1, 1});
    return level;
}

void load()
{
    const std::vector<u8> file = cover_files::level_file(field());
    ucover_manager->unload_dynamic();
    ucover_manager->load_level_file(file.data(), u32(file.size()));
    if (!ucover_manager->cover_types.resize(2))
        return;
    ucover_manager->cover_types[0].type = harpy_search::perch_type;
    ucover_manager->cover_types[1].type = 1;
    ucover_manager->validate_links();
}

u32 ours(const std::vector<u32>& starts)
{
    u32 found = 0;
    harpy_search::cover_graph_query q;
    q.reference = far_corner;
    for (u32 s : starts) {
        q.start = &ucover_manager->covers[s];
        found += harpy_search::find_perch(*ucover_manager, q) ? 1 : 0;
    }
    return found;
}

float squared(const ucover::cover& c, const _vector& r)
{
    const float x = c.position.x - r.x, y = c.position.y - r.y, z = c.position.z - r.z;
    return x * x + y * y + z * z;
}

// The same choice with a binary heap and per-search arrays.
const ucover::cover* plain_search(u32 from, const _vector& reference)
{
    ucover::manager& m = *ucover_manager;
    std::vector<u32> cost(m.covers.size(), 0xFFFFFFFFu);
    std::vector<bool> closed(m.covers.size(), false);
    using entry = std::pair<u32, u32>;
    std::priority_queue<entry, std::vector<entry>, std::greater<entry>> open;
    cost[from] = 0;
    open.push({0, from});
    u32 vertices = 1, expanded = 0;
    const ucover::cover* candidate = nullptr;
    float near = FLT_MAX, far = FLT_MAX;
    while (!open.empty() && !(candidate && expanded >= harpy_search::expansions_after_candidate)) {
        const auto [g, at] = open.top();
        open.pop();
        if (closed[at] || g != cost[at])
            continue;
        ucover::cover& here = m.covers[at];
        const ucover::cover_type* type = m.type_of(here);
        if (at != from && type && type->type == harpy_search::perch_type) {
            const float d = squared(here, reference);
            const bool real = g > 3 && g < 1000;
            if (d <= near) {
                candidate = &here;
                near = d;
                if (real && d < 100)
                    break;
            } else if (d < far && real) {
                candidate = &here;
                far = d;
            }
        }
        closed[at] = true;
        for (ucover::link* l = m.find_link(here); l != m.links.end() && l->from.object_nolink().get() == &here; ++l) {
            const ucover::cover* next = l->to.object().get();
            if (!next || l->cost > harpy_search::max_link_cost)
                continue;
            const u32 j = u32(next - m.covers.data());
            if (closed[j] || g + 1 >= cost[j] || (cost[j] == 0xFFFFFFFFu && vertices == harpy_search::max_vertices))
                continue;
            vertices += cost[j] == 0xFFFFFFFFu ? 1 : 0;
            cost[j] = g + 1;
            open.push({g + 1, j});
        }
        ++expanded;
    }
    return candidate;
}

u32 peer(const std::vector<u32>& starts)
{
    u32 found = 0;
    for (u32 s : starts)
        found += plain_search(s, far_corner) ? 1 : 0;
    return found;
}

void perch_search(benchmark::State& state)
{
    load();
    std::vector<u32> starts;
    for (u32 i = 0; i < 64; ++i)
        starts.push_back(i * 31 % cover_count);
    bench::paired_times times;
    u32 mine = 0, theirs = 0;
    for (auto _ : state) {
        const double a = bench::wall_time([&] { mine = ours(starts); });
        const double b = bench::wall_time([&] { theirs = peer(starts); });
        times.add(a, b);
    }
    state.counters["found"] = double(mine);
    state.counters["peer_found"] = double(theirs);
    state.counters["ratio"] = times.ratio();
    ucover_manager->unload_dynamic();
    ucover_manager->cover_types.clear();
}
BENCHMARK(perch_search)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
