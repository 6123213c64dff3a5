/*
 * Finds a perch by a lowest-cost-first search over the cover links. find_perch hands the query to
 * the thread's search object, whose run() puts the start in the bucket queue, then pops the
 * cheapest vertex, rates it if it is a perch, closes it and expands its links until a perch is
 * good enough, the expansion limit is met or the queue is empty. Vertices, buckets and index
 * entries refer to each other by u16 vertex numbers. linked() is a separate walk that ignores
 * costs, holders and groups.
 */
#include "game/monsters/harpy/cover_graph_search.h"

#include <cfloat>

#include "core/memory/u_memory.h"
#include "objects/base/uobject.h"

namespace harpy_search {

namespace {

// Ends a bucket list and marks a cover without a vertex; real vertex numbers stay below
// max_vertices (512), so they cannot equal it.
constexpr u16 none = 0xFFFF;
// A perch this near (squared metres) at a real path cost ends the search.
constexpr float good_enough = 100.0f;

// One reached cover. prev and next chain the vertices of one bucket, and bucket remembers which
// list that is, so leave() can unlink it without working from the cost. A closed vertex has left
// the queue and is not entered again.
struct vertex {
    ucover::cover* item;
    const ucover::link* via;
    u32 cost;
    u16 parent;
    u16 prev, next;
    u16 bucket;
    bool closed;
};

// first counts only while stamp equals the search's own; an older stamp means an empty bucket.
// This spares clearing all 4096 heads for each search.
struct bucket_head {
    u32 stamp;
    u16 first;
};

// One entry per cover: the search that made the cover's vertex, and it.
struct index_entry {
    u32 stamp;
    u16 vertex;
};

bool in_set(const group_bits& set, u8 group)
{
    // A cover without a group is in no set, even if the set's bit 255 is on.
    return group != ucover::cover::no_group && set.test(group);
}

// The fixed storage of one search, reused by the next on the same thread;
// the stamps tell this search's heads and entries from older ones.
class search {
public:
    ucover::cover* run(ucover::manager& covers, const cover_graph_query& q);

private:
    bool open_head(u32 b) const { return m_heads[b].stamp == m_stamp && m_heads[b].first != none; }
    u16 pop_lowest();
    void enter(u16 v);
    void leave(u16 v);
    u16 vertex_of(const ucover::manager& covers, const ucover::cover& item) const;
    u16 add_vertex(const ucover::manager& covers, ucover::cover* item, u32 cost, u16 parent, const ucover::link* via);
    // Rates a popped perch; true when it ends the search.
    bool rate(u16 v, const cover_graph_query& q);
    void expand(ucover::manager& covers, u16 v, const cover_graph_query& q);

    vertex m_vertices[max_vertices];
    bucket_head m_heads[buckets] = {};
    u32 m_vertex_count = 0;
    // No open bucket lies below this index. New costs are never lower than the cost just popped,
    // so pop_lowest only has to scan upwards.
    u32 m_lowest = 0;
    u32 m_stamp = 0;
    index_entry* m_index = nullptr;
    ucover::cover* m_candidate = nullptr;
    float m_near = FLT_MAX, m_far = FLT_MAX;
};

u16 search::pop_lowest()
{
    while (m_lowest < buckets && !open_head(m_lowest))
        ++m_lowest;
    // The scan ran off the end: no open vertex is left.
    if (m_lowest == buckets)
        return none;
    const u16 v = m_heads[m_lowest].first;
    leave(v);
    return v;
}

// Before the first vertex whose cost is not lower: among equal costs the
// newest comes first.
void search::enter(u16 v)
{
    vertex& in = m_vertices[v];
    const u32 b = bucket_of(in.cost);
    in.bucket = u16(b);
    bucket_head& head = m_heads[b];
    // First use of this bucket in the current search: whatever list an earlier search left there
    // is dropped.
    if (head.stamp != m_stamp) {
        head.stamp = m_stamp;
        head.first = none;
    }
    u16 before = head.first, after = none;
    // Below cost 1000 a bucket holds a single cost, so this loop stops at once; the last bucket
    // mixes all costs from 1000 up, and there the ordering decides which is popped first.
    while (before != none && m_vertices[before].cost < in.cost) {
        after = before;
        before = m_vertices[before].next;
    }
    in.prev = after;
    in.next = before;
    if (before != none)
        m_vertices[before].prev = v;
    if (after != none)
        m_vertices[after].next = v;
    else
        head.first = v;
    if (b < m_lowest)
        m_lowest = b;
}

void search::leave(u16 v)
{
    vertex& out = m_vertices[v];
    // Without a predecessor the vertex is its bucket's first, so the head has to move on to the
    // next one.
    if (out.prev != none)
        m_vertices[out.prev].next = out.next;
    else
        m_heads[out.bucket].first = out.next;
    if (out.next != none)
        m_vertices[out.next].prev = out.prev;
    out.prev = out.next = none;
}

u16 search::vertex_of(const ucover::manager& covers, const ucover::cover& item) const
{
    // The cover's position in the manager's array is its index here, so the cover must lie in that
    // array; run() and expand() check this before they get here.
    const index_entry& e = m_index[&item - covers.covers.data()];
    return e.stamp == m_stamp ? e.vertex : none;
}

u16 search::add_vertex(const ucover::manager& covers, ucover::cover* item, u32 cost, u16 parent,
                       const ucover::link* via)
{
    // With the table full the cover is left out, and the search goes on with those it has.
    if (m_vertex_count == max_vertices)
        return none;
    const u16 v = u16(m_vertex_count++);
    m_vertices[v] = {item, via, cost, parent, none, none, 0, false};
    m_index[item - covers.covers.data()] = {m_stamp, v};
    enter(v);
    return v;
}

bool search::rate(u16 v, const cover_graph_query& q)
{
    const vertex& at = m_vertices[v];
    const float d = squared_distance(at.item->position, q.reference);
    // Costs of 1000 and up include at least one held link, since a path over at most 512 covers
    // cannot reach that in single steps. Costs up to 3 lie too close to the start to end the
    // search.
    const bool real_path = at.cost > 3 && at.cost < bucket_span;
    if (d <= m_near) {
        m_candidate = at.item;
        m_near = d;
        // A perch 8 m from the reference gives d = 64: at cost 5 it ends the search, at cost 2 or
        // 1003 it only becomes the candidate.
        return real_path && d < good_enough;
    }
    if (d < m_far && real_path) {
        m_candidate = at.item;
        m_far = d;
    }
    return false;
}

void search::expand(ucover::manager& covers, u16 v, const cover_graph_query& q)
{
    ucover::cover* from = m_vertices[v].item;
    const u32 g = m_vertices[v].cost;
    const bool group_rules = q.allowed && q.forbidden;
    // The links of one cover lie side by side in the sorted table, so the walk ends at the first
    // link that starts elsewhere.
    for (ucover::link* l = covers.find_link(*from); l != covers.links.end() && l->from.object_nolink().get() == from;
         ++l) {
        if (l->cost > max_link_cost)
            continue;
        // A link to a cover the manager dropped reads empty: skipped.
        ucover::cover* to = l->to.object().get();
        // A pointer outside the manager's array would index past the end of m_index.
        if (!to || to < covers.covers.data() || to >= covers.covers.data() + covers.covers.size())
            continue;
        if (group_rules && (!passes_groups(*from, *q.allowed, *q.forbidden) ||
                            !passes_groups(*to, *q.allowed, *q.forbidden)))
            continue;
        // From cost 3 a free step gives 4, and one with a held cover at either end gives 1004. The
        // penalty is added once, even when both ends are held.
        u32 cost = add_saturated(g, 1);
        if (occupied(*from, q.self, q.now) || occupied(*to, q.self, q.now))
            cost = add_saturated(cost, held_penalty);
        const u16 known = vertex_of(covers, *to);
        if (known == none) {
            (void)add_vertex(covers, to, cost, v, l);
            continue;
        }
        vertex& other = m_vertices[known];
        // On equal cost the path found first stays.
        if (other.closed || other.cost <= cost)
            continue;
        // Unlinked before the cost changes, as enter() places it by the new cost and overwrites
        // the bucket and neighbours that leave() needs.
        leave(known);
        other.cost = cost;
        other.parent = v;
        other.via = l;
        enter(known);
    }
}

ucover::cover* search::run(ucover::manager& covers, const cover_graph_query& q)
{
    const u32 count = covers.covers.size();
    ucover::cover* start = const_cast<ucover::cover*>(q.start);
    if (!start || start < covers.covers.data() || start >= covers.covers.data() + count)
        return nullptr;
    // Zeroed for each search, so every entry reads as unknown until add_vertex stamps it.
    m_index = static_cast<index_entry*>(memory().main_zeroed(sizeof(index_entry) * (count + 1), "harpy cover search"));
    if (!m_index)
        return nullptr;
    // Stamp 0 is what the zeroed table reads: never a search's own.
    if (++m_stamp == 0)
        m_stamp = 1;
    m_vertex_count = 0;
    // Starts past the last bucket; entering the start at cost 0 pulls it down to bucket 0.
    m_lowest = buckets;
    m_candidate = nullptr;
    m_near = m_far = FLT_MAX;
    (void)add_vertex(covers, start, 0, none, nullptr);
    u32 expanded = 0;
    for (;;) {
        // The count runs from the start of the search, so a candidate found after the limit has
        // passed ends the search on the next round.
        if (m_candidate && expanded >= expansions_after_candidate)
            break;
        const u16 v = pop_lowest();
        if (v == none)
            break;
        vertex& at = m_vertices[v];
        const ucover::cover_type* type = covers.type_of(*at.item);
        // The start is not rated, even when it is a perch itself. A perch that does not end the
        // search is expanded like any other cover.
        if (at.item != start && type && type->type == perch_type && rate(v, q))
            break;
        at.closed = true;
        expand(covers, v, q);
        ++expanded;
    }
    (void)memory().main_realloc(m_index, 0, 0, "harpy cover search");
    // Each way out of the loop leads here, so the table has been given back before the result is
    // returned.
    m_index = nullptr;
    return m_candidate;
}

} // namespace

u32 bucket_of(u32 cost)
{
    if (cost >= bucket_span)
        return buckets - 1;
    // Cost 1 falls in bucket 4 and cost 500 in bucket 2048; cost 999 gives 4091, below the shared
    // last bucket 4095.
    return u32(u64(cost) * buckets / bucket_span);
}

bool passes_groups(const ucover::cover& item, const group_bits& allowed, const group_bits& forbidden)
{
    // An empty allowed set lets every cover through this test; with any bit set, a cover without
    // groups fails.
    if (allowed.count() != 0 && !in_set(allowed, item.group0) && !in_set(allowed, item.group1))
        return false;
    return !in_set(forbidden, item.group0) && !in_set(forbidden, item.group1);
}

bool occupied(const ucover::cover& item, const uobject* self, u32 now)
{
    const ucover::cover::lock_view lock = item.lock_state();
    // One's own hold counts as free even before next_lock. The second test keeps a null self from
    // matching a cover without a holder.
    if (lock.holder == self && lock.holder)
        return false;
    // Without a holder, a next_lock of 1000 still blocks at 999 and is free at 1000.
    return lock.holder != nullptr || now < lock.next_lock;
}

bool linked(ucover::manager& covers, const ucover::cover& from, const ucover::cover& to)
{
    if (&from == &to)
        return true;
    // Covers are not removed when taken, only head moves on, so the array also serves as the list
    // of those seen.
    const ucover::cover* queue[max_vertices];
    u32 head = 0, tail = 0;
    queue[tail++] = &from;
    while (head < tail) {
        const ucover::cover* at = queue[head++];
        for (ucover::link* l = covers.find_link(*at); l != covers.links.end() && l->from.object_nolink().get() == at;
             ++l) {
            const ucover::cover* next = l->cost > max_link_cost ? nullptr : l->to.object().get();
            if (!next)
                continue;
            // Tested before the room check, so the target is found even when the queue is full.
            if (next == &to)
                return true;
            bool seen = false;
            for (u32 i = 0; i < tail && !seen; ++i)
                seen = queue[i] == next;
            if (!seen && tail < max_vertices)
                queue[tail++] = next;
        }
    }
    return false;
}

ucover::cover* find_perch(ucover::manager& covers, const cover_graph_query& query)
{
    // Static because its tables are large, and because the stamps must carry on from one search to
    // the next.
    static thread_local search storage;
    return storage.run(covers, query);
}

} // namespace harpy_search
