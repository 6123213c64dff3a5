/*
 * Searches outward over the cover links in order of rising path cost and rates the covers it takes
 * out of the open list. find prepares a search and repeats step, which tests the cheapest vertex,
 * closes it and relaxes its links. The rating from that test feeds into the cost of those same
 * links, so the test must come right before the expansion. The cover table and the bucket heads
 * name vertices by their pool record.
 */
#include "game/monsters/ziruver_female/cover_dijkstra.h"

#include <bit>
#include <cmath>

#include "ai/cover/cover_evaluator.h"
#include "core/fs/compression.h"
#include "core/memory/u_memory.h"
#include "game/monsters/harpy/cover_graph_search.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "objects/base/uobject.h"

namespace {

// A path without penalties costs at most 3 a link and has at most 101 links, so 303 in all: one
// face change outweighs any such detour.
constexpr float face_penalty = 10000.0f;
constexpr float side_tolerance = 0.001f;
// The goal test's rules of when a better rating pays for a longer path.
constexpr float always_pays_below = 3.0f;
constexpr float detour_cost = 10000.0f;
// The rating's share of the path cost once a best cover is held.
constexpr float rate_weight = 2.0f;
constexpr float rate_spread_min = 0.001f;

// On which side of `to`'s face the step from `from` arrives.
float arrival_side(const ucover::cover& from, const ucover::cover& to)
{
    // A cross product of the normal and the step in the x-z plane; height is ignored. With the
    // normal (0, 0, 1), a step of +2 in x gives 2 and the same step reversed gives -2.
    const _vec3<float> n = compression::decompress::normal(to.direction);
    return n.z * (to.position.x - from.position.x) - n.x * (to.position.z - from.position.z);
}

bool is_index_of(const ucover::manager& covers, const ucover::cover* item, u32& index)
{
    const ucover::cover* first = covers.covers.data();
    if (!item || item < first || item >= first + covers.covers.size())
        return false;
    index = u32(item - first);
    return true;
}

} // namespace

float face_change_cost(const ucover::cover* previous, const ucover::cover& from, const ucover::cover& to, u32 state,
                       const _vector& forward)
{
    return face_rule(previous, from, state, forward).cost(from, to);
}

face_rule::face_rule(const ucover::cover* previous, const ucover::cover& from, u32 on, const _vector& ahead)
    : first_step(previous == nullptr), state(on), forward(ahead)
{
    if (previous)
        entry_side = arrival_side(*previous, from);
}

float face_rule::cost(const ucover::cover& from, const ucover::cover& to) const
{
    const float d = arrival_side(from, to);
    // Opposite signs mean a change of side: arriving at 2 and then at -1 gives -2, which is
    // charged. Equal signs, or a step straight along the normal, are free.
    if (!first_step)
        return d * entry_side < -side_tolerance ? face_penalty : 0.0f;
    if (state == ziruver_female::enf_walls_nx)
        return d > side_tolerance ? face_penalty : 0.0f;
    if (state == ziruver_female::enf_walls_x)
        return d < -side_tolerance ? face_penalty : 0.0f;
    const float along = (to.position.x - from.position.x) * forward.x + (to.position.y - from.position.y) * forward.y +
                        (to.position.z - from.position.z) * forward.z;
    return along < 0 ? face_penalty : 0.0f;
}

// ---- the goal test ---------------------------------------------------------------------------

bool find_cover_dijkstra::is_goal_reached(float cost, u32 vertex)
{
    ++count;
    ucover::cover& item = covers->covers[vertex];
    const _vector d = {item.position.x - target.x, item.position.y - target.y, item.position.z - target.z, 0};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float inv = distance > 0 ? 1.0f / distance : 0.0f;
    const _vector direction = {d.x * inv, d.y * inv, d.z * inv, 0};
    if (!evaluator || !evaluator->rate_it(&item, direction, distance, rate, stop)) {
        // A cover the evaluator turns down counts as the worst so far, so leaving_cost charges its
        // links the full rating share.
        rate = min_rate;
        return false;
    }
    if (rate < min_rate)
        min_rate = rate;
    if (!(rate > max_rate))
        return false;
    const bool had_best = best.get() != nullptr;
    // The last test compares the rating gained per cost. With a minimum of 0 and a best of 4 at
    // cost 4, a rating of 6 pays at cost 5 (24 > 20) but not at cost 7 (24 < 28).
    const bool pays = best_cost < always_pays_below || (best_cost > cost && best_cost > detour_cost) ||
                      best_cost * (rate - min_rate) > (max_rate - min_rate) * cost;
    if (had_best && !pays) {
        // Better rated but too costly to take: the cover counts as the best for leaving_cost, so
        // its links carry no rating share, and the patience count starts over.
        rate = max_rate;
        count = 0;
        return false;
    }
    max_rate = rate;
    best_cost = cost;
    best = gtl::weak_ptr<ucover::cover>(&item);
    // Patience is looked at only when a new best is taken, so a long run without one does not end
    // the search by itself.
    if (had_best && count >= patience)
        return true;
    count = 0;
    return false;
}

// ---- the search ------------------------------------------------------------------------------

CDijkstra::CDijkstra(ucover::manager& covers) : m_covers(covers)
{
    m_table_size = covers.covers.size();
    m_table = static_cast<table_entry*>(
        memory().main_zeroed(sizeof(table_entry) * (m_table_size + 1), "ziruver female cover search", true));
}

CDijkstra::~CDijkstra()
{
    if (m_table)
        (void)memory().main_realloc(m_table, 0, 0, "ziruver female cover search");
}

u32 CDijkstra::bucket_of(float cost)
{
    if (cost - cost_max >= 0)
        return bucket_count - 1;
    if (!(cost - cost_min > 0))
        return 0;
    // Each bucket spans 1000 / 4096, about 0.244, so a cost of 1 gives 4.096 and bucket 4. A
    // higher cost never gets a lower bucket, so the head of the lowest filled bucket is the
    // cheapest open vertex.
    const float at = (cost - cost_min) * float(bucket_count) / (cost_max - cost_min);
    // Rounding just below the range's end must not name a bucket past it.
    return at >= float(bucket_count - 1) ? bucket_count - 1 : u32(at);
}

u16 CDijkstra::vertex_of(u32 cover_index) const
{
    const table_entry& e = m_table[cover_index];
    return e.mark == m_mark ? e.vertex : none;
}

// Before the first vertex whose cost is not lower: the newest first among
// equal costs.
void CDijkstra::add_opened(u16 v)
{
    vertex& in = m_pool[v];
    in.open = 1;
    in.bucket = bucket_of(in.cost);
    u16 before = filled(in.bucket) ? m_heads[in.bucket] : none, after = none;
    while (before != none && m_pool[before].cost < in.cost) {
        after = before;
        before = m_pool[before].next;
    }
    in.prev = after;
    in.next = before;
    if (before != none)
        m_pool[before].prev = v;
    if (after != none)
        m_pool[after].next = v;
    else
        m_heads[in.bucket] = v;
    m_filled[in.bucket / 64] |= u64(1) << (in.bucket % 64);
    // lowest_open only scans upwards, so a vertex filed below m_lowest has to pull it down; the
    // start vertex does so from bucket_count.
    if (in.bucket < m_lowest)
        m_lowest = in.bucket;
}

void CDijkstra::remove_opened(u16 v)
{
    vertex& out = m_pool[v];
    if (out.prev != none)
        m_pool[out.prev].next = out.next;
    else if ((m_heads[out.bucket] = out.next) == none)
        m_filled[out.bucket / 64] &= ~(u64(1) << (out.bucket % 64));
    if (out.next != none)
        m_pool[out.next].prev = out.prev;
    out.prev = out.next = none;
}

u16 CDijkstra::new_vertex(u32 cover_index, float cost, u16 parent, const ucover::link* via)
{
    if (m_used == pool_size)
        return none;
    const u16 v = u16(++m_used);
    m_pool[v] = {cost, parent, none, none, 0, cover_index, 0, via};
    m_table[cover_index] = {m_mark, v};
    add_opened(v);
    return v;
}

u32 CDijkstra::lowest_open()
{
    for (u32 word = m_lowest / 64; m_lowest < bucket_count; word = m_lowest / 64) {
        const u64 ahead = m_filled[word] & (~u64(0) << (m_lowest % 64));
        if (ahead) {
            m_lowest = word * 64 + u32(std::countr_zero(ahead));
            return m_lowest;
        }
        m_lowest = (word + 1) * 64;
    }
    m_lowest = bucket_count;
    return m_lowest;
}


// The goal's best, ratings and count are not reset here, so each search needs a fresh goal. A
// result of 0 can still come with goal.best set, and goal.path is then left untouched.
int CDijkstra::find(find_cover_dijkstra& goal)
{
    if (!m_table || goal.start >= m_table_size)
        return 0;
    m_used = 0;
    m_expansions = 0;
    // A new mark makes all older table entries count as unseen without clearing them. When the
    // counter wraps to 0, old marks could match again, so they are wiped and counting restarts at
    // 1.
    if (++m_mark == 0) {
        for (u32 i = 0; i < m_table_size; ++i)
            m_table[i].mark = 0;
        m_mark = 1;
    }
    for (u64& bits : m_filled)
        bits = 0;
    m_lowest = bucket_count;
    (void)new_vertex(goal.start, 0.0f, none, nullptr);
    int found = 0;
    while (lowest_open() < bucket_count) {
        if (m_expansions >= max_expansions || goal.stop != 0)
            break;
        ++m_expansions;
        if (step(goal)) {
            found = 1;
            break;
        }
    }
    return found;
}

float CDijkstra::leaving_cost(const find_cover_dijkstra& goal, u16 v) const
{
    const vertex& at = m_pool[v];
    float c = at.cost + 1.0f;
    const float spread = goal.max_rate - goal.min_rate;
    // goal.rate must be the rating of v, just tested. With ratings from 2 to 6 and v at 3, the
    // share is 2 * 3 / 4 = 1.5. The spread test also keeps the division away from zero.
    if (goal.best.get() && spread > rate_spread_min)
        c += rate_weight * (goal.max_rate - goal.rate) / spread;
    return c;
}

bool CDijkstra::takes(const find_cover_dijkstra& goal, const ucover::link& l, const ucover::cover& from,
                      const ucover::cover& to)
{
    return l.cost <= max_link_cost &&
           !(goal.allowed && goal.forbidden &&
             (!harpy_search::passes_groups(from, *goal.allowed, *goal.forbidden) ||
              !harpy_search::passes_groups(to, *goal.allowed, *goal.forbidden)));
}

void CDijkstra::relax(u16 v, const ucover::link& l, u32 to_index, float cost)
{
    const u16 known = vertex_of(to_index);
    if (known == none) {
        // A full pool drops the cover: the search goes on with those it has.
        (void)new_vertex(to_index, cost, v, &l);
        return;
    }
    vertex& other = m_pool[known];
    if (!other.open || !(other.cost > cost))
        return;
    // Taken out before its cost changes, because each bucket's list is sorted by cost and the new
    // cost may belong to another bucket.
    remove_opened(known);
    other.cost = cost;
    other.parent = v;
    other.link = &l;
    add_opened(known);
}

void CDijkstra::write_path(const find_cover_dijkstra& goal, u16 v) const
{
    goal.path->clear();
    // The start has no link and ends the walk, so a goal at the start gives an empty path. A
    // failed push_back leaves just the links nearest the goal.
    for (u16 at = v; at != none && m_pool[at].link; at = m_pool[at].parent)
        if (!goal.path->push_back(m_pool[at].link))
            return;
}

int CDijkstra::step(find_cover_dijkstra& goal)
{
    const u32 lowest = lowest_open();
    if (lowest == bucket_count)
        return 0;
    const u16 v = m_heads[lowest];
    if (goal.is_goal_reached(m_pool[v].cost, m_pool[v].id)) {
        if (goal.path)
            write_path(goal, v);
        return 1;
    }
    m_pool[v].open = 0;
    remove_opened(v);
    const ucover::cover& from = m_covers.covers[m_pool[v].id];
    const u16 parent = m_pool[v].parent;
    const face_rule faces(parent != none ? &m_covers.covers[m_pool[parent].id] : nullptr, from, goal.state,
                          goal.object ? goal.object->xform.k : _vector{0, 0, 1, 0});
    // What every link out of v costs before its target is looked at.
    const float leaving = leaving_cost(goal, v);
    const bool from_held = harpy_search::occupied(from, goal.object, goal.now);
    // The walk ends at the first link that leaves another cover, so it relies on a cover's links
    // lying side by side in the array.
    for (const ucover::link* l = m_covers.find_link(from);
         l != m_covers.links.end() && l->from.object_nolink().get() == &from; ++l) {
        const ucover::cover* to = l->to.object_nolink().get();
        u32 to_index = 0;
        // A link to a cover outside the manager's array is never followed.
        if (!is_index_of(m_covers, to, to_index) || to_index >= m_table_size)
            continue;
        // Closed vertices are never reopened: their cost is not worked out.
        const u16 known = vertex_of(to_index);
        if (known != none && !m_pool[known].open)
            continue;
        if (!takes(goal, *l, from, *to))
            continue;
        const bool held = from_held || harpy_search::occupied(*to, goal.object, goal.now);
        // The held charge is added once even when both ends are held. From a cost of 3 with no
        // best yet, a held step onto the other face comes to 4 + 1000 + 10000 = 11004.
        relax(v, *l, to_index, leaving + (held ? held_penalty : 0.0f) + faces.cost(from, *to));
    }
    return 0;
}
