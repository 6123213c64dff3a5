// The ziruver female's cover search (CDijkstra, a bucket queue with a
// fixed vertex pool): 32 searches from covers along a wall of 499 covers
// (tools' wall_faces_level, 248 a face), each rating the covers it takes
// out of its open list with one cheap evaluator (farther from the start
// rates higher) through the same goal test; against a plain Dijkstra with
// a binary heap (std::priority_queue, a cost and a closed flag per cover
// allocated per search) with the same link costs, the same 512-vertex cap
// and the same 101-expansion limit. The counter "ratio" is ours over the
// peer's (least times of the runs); "found" counts the searches that chose
// a cover.

#include <benchmark/benchmark.h>

#include <queue>
#include <vector>

#include "ai/cover/cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "game/monsters/harpy/cover_graph_search.h"
#include "game/monsters/ziruver_female/cover_dijkstra.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "thread_clock.h"

namespace {

constexpr u32 per_face = 248, searches = 32;

// Farther from the start rates higher: every cover is accepted.
class far_rater : public ai_cover_evaluator {
public:
    _vector from{0, 0, 0, 1};
    u32 calls = 0;
    bool rate_it(ucover::cover* item, const _vector&, float, float& rate, int&) override
    {
        ++calls;
        const float x = item->position.x - from.x, z = item->position.z - from.z;
        rate = x * x + z * z;
        return true;
    }
    const char* debug_name() const override { return "far"; }
};

void load()
{
    const std::vector<u8> file = cover_files::level_file(cover_files::wall_faces_level(per_face));
    ucover_manager->unload_dynamic();
    ucover_manager->load_level_file(file.data(), u32(file.size()));
    ucover_manager->validate_links();
}

find_cover_dijkstra goal_from(u32 start, far_rater& rater)
{
    find_cover_dijkstra goal;
    rater.from = ucover_manager->covers[start].position;
    goal.evaluator = &rater;
    goal.covers = ucover_manager;
    goal.start = start;
    goal.target = rater.from;
    goal.state = ziruver_female::enf_walls_x;
    return goal;
}

u32 rated_ours = 0, rated_peer = 0;

u32 ours(const std::vector<u32>& starts)
{
    u32 found = 0;
    far_rater rater;
    for (u32 s : starts) {
        find_cover_dijkstra goal = goal_from(s, rater);
        CDijkstra search(*ucover_manager);
        (void)search.find(goal);
        found += goal.best.get() ? 1 : 0;
    }
    rated_ours = rater.calls;
    return found;
}

// The same costs as CDijkstra's link rules.
float step_cost(const find_cover_dijkstra& goal, float g, const ucover::cover* previous, const ucover::cover& from,
                const ucover::cover& to)
{
    float c = g + 1.0f;
    const float spread = goal.max_rate - goal.min_rate;
    if (goal.best.get() && spread > 0.001f)
        c += 2.0f * (goal.max_rate - goal.rate) / spread;
    if (harpy_search::occupied(from, goal.object, goal.now) || harpy_search::occupied(to, goal.object, goal.now))
        c += CDijkstra::held_penalty;
    return c + face_change_cost(previous, from, to, goal.state, {0, 0, 1, 0});
}

const ucover::cover* plain_search(find_cover_dijkstra& goal)
{
    ucover::manager& m = *ucover_manager;
    const u32 n = m.covers.size();
    std::vector<float> cost(n, -1.0f);
    std::vector<u32> parent(n, 0xFFFFFFFFu);
    std::vector<bool> closed(n, false);
    using entry = std::pair<float, u32>;
    std::priority_queue<entry, std::vector<entry>, std::greater<entry>> open;
    cost[goal.start] = 0;
    open.push({0.0f, goal.start});
    u32 vertices = 1, expanded = 0;
    while (!open.empty() && expanded < CDijkstra::max_expansions && goal.stop == 0) {
        const auto [g, at] = open.top();
        open.pop();
        if (closed[at] || g != cost[at])
            continue;
        ++expanded;
        if (goal.is_goal_reached(g, at))
            break;
        closed[at] = true;
        ucover::cover& here = m.covers[at];
        const ucover::cover* previous = parent[at] != 0xFFFFFFFFu ? &m.covers[parent[at]] : nullptr;
        for (ucover::link* l = m.find_link(here); l != m.links.end() && l->from.object_nolink().get() == &here; ++l) {
            const ucover::cover* next = l->to.object_nolink().get();
            if (!next || l->cost > CDijkstra::max_link_cost)
                continue;
            const u32 j = u32(next - m.covers.data());
            if (closed[j])
                continue;
            const float c = step_cost(goal, g, previous, here, *next);
            const bool known = cost[j] >= 0;
            if ((known && c >= cost[j]) || (!known && vertices == CDijkstra::pool_size))
                continue;
            vertices += known ? 0 : 1;
            cost[j] = c;
            parent[j] = at;
            open.push({c, j});
        }
    }
    return goal.best.get();
}

u32 peer(const std::vector<u32>& starts)
{
    u32 found = 0;
    far_rater rater;
    for (u32 s : starts) {
        find_cover_dijkstra goal = goal_from(s, rater);
        found += plain_search(goal) ? 1 : 0;
    }
    rated_peer = rater.calls;
    return found;
}

void cover_search(benchmark::State& state)
{
    load();
    std::vector<u32> starts;
    for (u32 i = 0; i < searches; ++i)
        starts.push_back(i * 7 % (2 * per_face));
    bench::paired_times times;
    u32 mine = 0, theirs = 0;
    for (auto _ : state) {
        const double a = bench::wall_time([&] { mine = ours(starts); });
        const double b = bench::wall_time([&] { theirs = peer(starts); });
        times.add(a, b);
    }
    state.counters["found"] = double(mine);
    state.counters["peer_found"] = double(theirs);
    state.counters["rated"] = double(rated_ours);
    state.counters["peer_rated"] = double(rated_peer);
    state.counters["ratio"] = times.ratio();
    ucover_manager->unload_dynamic();
}
BENCHMARK(cover_search)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
