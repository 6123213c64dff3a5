// The cover searches. near_point: find_cover_near_point with the nearest
// evaluator within 15 m of a point among 2,000 covers (a 200 x 40 m field,
// 2 m apart), against a plain loop rating every cover with the same
// evaluator, from the same 64 points; near_point_30m the same within the
// brains' 30 m. coverlink_path: find_coverlink_path
// from the first to the last of 500 covers over 1,500 links, against a
// std::priority_queue Dijkstra over the same links and costs (the 0.01 per
// metre of the nearer end included). The counter "ratio" is ours over the
// peer's (least times of the runs).

#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <vector>

#include "ai/cover/cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "ai/ground/ground_graph.h"
#include "objects/base/uobject.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"

namespace {

using body = uobject_t<uobject, 1, 25>;
constexpr float radius = 15.0f;
// The brains' cover search reaches 30 m (base_brain_unit::cover_search_range).
constexpr float brain_radius = 30.0f;

void load(const cover_files::level_spec& level)
{
    const std::vector<u8> file = cover_files::level_file(level);
    ucover_manager->unload_dynamic();
    ucover_manager->load_level_file(file.data(), u32(file.size()));
}

std::vector<_vector> points()
{
    std::vector<_vector> at;
    for (u32 i = 0; i < 64; ++i)
        at.push_back({float(i * 37 % 200) - 100.0f, 0, float(i * 13 % 40) - 100.0f, 1});
    return at;
}

u32 ours_near(uobject& npc, ai_cover_evaluator_nearest& rate, const std::vector<_vector>& at, float reach)
{
    u32 found = 0;
    const ucover::cover_search_params params;
    for (const _vector& p : at) {
        rate.init(&npc, nullptr, p, 0.0f, reach, 0);
        gtl::weak_ptr<ucover::cover> out;
        ucover_manager->find_cover_near_point(out, &npc, p, reach, rate.delegate(), params);
        found += out.get() ? 1 : 0;
    }
    return found;
}

u32 plain_near(uobject& npc, ai_cover_evaluator_nearest& rate, const std::vector<_vector>& at, float reach)
{
    u32 found = 0;
    for (const _vector& p : at) {
        rate.init(&npc, nullptr, p, 0.0f, reach, 0);
        float best = ucover::manager::worst_rate;
        ucover::cover* chosen = nullptr;
        for (ucover::cover& c : ucover_manager->covers) {
            const _vector v = {c.position.x - p.x, c.position.y - p.y, c.position.z - p.z, 0};
            const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            const float inv = d > 0 ? 1.0f / d : 0.0f;
            float candidate = best;
            int stop = 0;
            if (rate.rate_it(&c, {v.x * inv, v.y * inv, v.z * inv, 0}, d, candidate, stop) && candidate > best) {
                best = candidate;
                chosen = &c;
            }
        }
        found += chosen ? 1 : 0;
    }
    return found;
}

void near_point_within(benchmark::State& state, float reach)
{
    load(cover_files::row_level(2000, 0));
    const std::vector<_vector> at = points();
    gtl::intrusive_ptr<body> npc(new body);
    ai_cover_evaluator_nearest rate;
    bench::paired_times times;
    u32 mine = 0, theirs = 0;
    for (auto _ : state) {
        const double a = bench::wall_time([&] { mine = ours_near(*npc, rate, at, reach); });
        const double b = bench::wall_time([&] { theirs = plain_near(*npc, rate, at, reach); });
        times.add(a, b);
    }
    state.counters["found"] = double(mine);
    state.counters["peer_found"] = double(theirs);
    state.counters["ratio"] = times.ratio();
    ucover_manager->unload_dynamic();
}

void near_point(benchmark::State& state)
{
    near_point_within(state, radius);
}
BENCHMARK(near_point)->Unit(benchmark::kMicrosecond);

// The same over the brains' 30 m.
void near_point_30m(benchmark::State& state)
{
    near_point_within(state, brain_radius);
}
BENCHMARK(near_point_30m)->Unit(benchmark::kMicrosecond);

// ---- the cover-link search -------------------------------------------------------------------

// 500 covers in rows of 100, each linked to the next, the one after and
// the seventh after (1,500 links, costs 10 to 40).
cover_files::level_spec link_level()
{
    cover_files::level_spec level = cover_files::row_level(500, 0);
    for (u32 i = 0; i < 500; ++i)
        for (u32 step : {1u, 2u, 7u})
            level.links.push_back({u16(i), u16((i + step) % 500), "", 10 * step % 41 + 10, 1});
    return level;
}

// The same search over the same links with a binary heap.
float plain_dijkstra(const _vector& reference, u32 from, u32 to)
{
    ucover::manager& m = *ucover_manager;
    const u32 n = m.covers.size();
    std::vector<float> cost(n, 3.4e38f);
    std::vector<bool> closed(n, false);
    using entry = std::pair<float, u32>;
    std::priority_queue<entry, std::vector<entry>, std::greater<entry>> open;
    cost[from] = 0;
    open.push({0.0f, from});
    const auto d2 = [&](const ucover::cover& c) {
        const float x = c.position.x - reference.x, y = c.position.y - reference.y, z = c.position.z - reference.z;
        return x * x + y * y + z * z;
    };
    while (!open.empty()) {
        const auto [c, at] = open.top();
        open.pop();
        if (closed[at])
            continue;
        if (at == to)
            return c;
        closed[at] = true;
        ucover::cover& here = m.covers[at];
        for (ucover::link* l = m.find_link(here); l != m.links.end() && l->from.object_nolink().get() == &here; ++l) {
            const ucover::cover* next = l->to.object_nolink().get();
            const u32 j = u32(next - m.covers.data());
            const float step = c + float(l->cost) + 0.01f * std::sqrt(std::min(d2(here), d2(*next)));
            if (!closed[j] && step < cost[j]) {
                cost[j] = step;
                open.push({step, j});
            }
        }
    }
    return -1.0f;
}

void coverlink_path(benchmark::State& state)
{
    load(link_level());
    const ground::graph graph{ground::graph_inputs{}};
    ucover::manager& m = *ucover_manager;
    m.validate_links();
    const _vector reference = {0, 0, -100, 1};
    u_vector<const ucover::link*> path;
    bench::paired_times times;
    bool found = false;
    float peer_cost = 0;
    for (auto _ : state) {
        const double a = bench::wall_time([&] {
            found = graph.find_coverlink_path(reference, m.find(0), m.find(499), &path, nullptr, nullptr, nullptr, {}, 0,
                                              0xFF, {});
        });
        const double b = bench::wall_time([&] { peer_cost = plain_dijkstra(reference, 0, 499); });
        times.add(a, b);
    }
    state.counters["links"] = double(path.size());
    state.counters["found"] = found ? 1.0 : 0.0;
    state.counters["peer_cost"] = double(peer_cost);
    state.counters["ratio"] = times.ratio();
    ucover_manager->unload_dynamic();
}
BENCHMARK(coverlink_path)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
