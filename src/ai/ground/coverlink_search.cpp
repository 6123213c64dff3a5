// The two graph searches over the navigation mesh's extras: the cheapest
// chain of cover links between two covers, and whether one connected region
// reaches another over the level's connections. Both are Dijkstra searches
// over a fixed vertex store and a bucketed open list that live in the call.

#include <algorithm>
#include <cmath>
#include <memory>

#include "ai/cover/ucover.h"
#include "ai/ground/ground_graph.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"

namespace ground {

namespace {

// The open list: 4,096 buckets over costs 0 to 1,000 (the dearer ones share
// the last), each a list sorted by cost; the vertex store holds at most
// Capacity vertices, and an id index maps an id to its vertex.
template <u32 Capacity>
class search {
public:
    // A bucket spans 1000 / 4096 of cost, about 0.244: cost 2.5 gives 2.5 * 4096 / 1000 = 10.24
    // and lands in bucket 10.
    static constexpr u32 buckets = 4096;
    static constexpr s32 none = -1;

    // parent, next and prev are positions in the store, not ids. next and prev count only while
    // the vertex is open; parent and edge stay after it closes, because the path is read back
    // through them.
    struct vertex {
        float cost;
        s32 parent;
        s32 next;
        s32 prev;
        u32 bucket;
        u32 id;
        bool open;
        const void* edge;
    };

    // `index` holds an entry per id, every one `none`.
    // Only the bucket bits are cleared: a bucket's head and tail are valid
    // while its bit is set.
    explicit search(s32* index, u32 ids) : m_index(index), m_ids(ids) {}

    void open_start(u32 id) { (void)add(id, 0.0f, none, nullptr); }

    // The cheapest open vertex, closed; none when the list is empty.
    s32 take()
    {
        // No open vertex lies below m_lowest, so the scan starts there and the mask hides the
        // lower bits of the first word. With m_lowest 70 it begins at word 1 and ignores bits 0 to
        // 5.
        for (u32 word = m_lowest / 64; word < buckets / 64; ++word) {
            const u64 bits = m_filled[word] & (~u64(0) << (word == m_lowest / 64 ? m_lowest % 64 : 0));
            if (bits == 0)
                continue;
            m_lowest = word * 64 + u32(__builtin_ctzll(bits));
            const s32 first = m_heads[m_lowest];
            unlink(first);
            m_store[first].open = false;
            return first;
        }
        m_lowest = buckets;
        return none;
    }

    // The edge from `from` reaches `id` at `cost`.
    void reach(s32 from, u32 id, float cost, const void* edge)
    {
        if (id >= m_ids)
            return;
        const s32 at = m_index[id];
        if (at == none) {
            // A full store drops only ids not met before; vertices already in it can still get a
            // cheaper way. A failed search with full set therefore does not prove that no way
            // exists.
            if (m_used < Capacity)
                (void)add(id, cost, from, edge);
            else
                full = true;
            return;
        }
        vertex& v = m_store[at];
        // A closed vertex is never reopened, which is right only while no edge cost is negative.
        // On equal cost the first way found stays.
        if (!v.open || cost >= v.cost)
            return;
        // unlink has to come first: it finds the list through v.bucket, which insert overwrites
        // with the bucket of the new cost.
        unlink(at);
        v.cost = cost, v.parent = from, v.edge = edge;
        insert(at);
    }

    const vertex& operator[](s32 at) const { return m_store[at]; }
    // The store filled and a vertex was dropped.
    bool full = false;

private:
    static u32 bucket_of(float cost)
    {
        if (cost >= 1000.0f)
            return buckets - 1;
        if (cost <= 0.0f)
            return 0;
        return u32(cost * float(buckets) / 1000.0f);
    }

    s32 add(u32 id, float cost, s32 parent, const void* edge)
    {
        const s32 at = s32(m_used++);
        m_store[at] = {cost, parent, none, none, 0, id, true, edge};
        m_index[id] = at;
        insert(at);
        return at;
    }

    // Before the first vertex of the bucket that costs more: after the last
    // one that costs no more, found from the bucket's tail (new costs of a
    // search mostly come last; the dearest bucket holds every cost above
    // 1,000).
    void insert(s32 at)
    {
        vertex& v = m_store[at];
        v.bucket = bucket_of(v.cost);
        u64& word = m_filled[v.bucket / 64];
        const u64 bit = u64(1) << (v.bucket % 64);
        // A clear bit means that the head and tail hold old or never written values, so they are
        // reset before the list is read.
        if (!(word & bit)) {
            word |= bit;
            m_heads[v.bucket] = m_tails[v.bucket] = none;
        }
        // In bucket 20 with costs 5.0 and 5.1, a new 5.05 steps back over 5.1 and goes in after
        // 5.0. Equal costs keep their order of arrival.
        s32 after = m_tails[v.bucket];
        while (after != none && m_store[after].cost > v.cost)
            after = m_store[after].prev;
        v.prev = after;
        v.next = after == none ? m_heads[v.bucket] : m_store[after].next;
        (after == none ? m_heads[v.bucket] : m_store[after].next) = at;
        (v.next == none ? m_tails[v.bucket] : m_store[v.next].prev) = at;
        if (v.bucket < m_lowest)
            m_lowest = v.bucket;
    }

    void unlink(s32 at)
    {
        const vertex& v = m_store[at];
        (v.prev == none ? m_heads[v.bucket] : m_store[v.prev].next) = v.next;
        (v.next == none ? m_tails[v.bucket] : m_store[v.next].prev) = v.prev;
        // Clearing the bit of an emptied bucket lets take skip it and makes the next insert reset
        // its ends.
        if (m_heads[v.bucket] == none)
            m_filled[v.bucket / 64] &= ~(u64(1) << (v.bucket % 64));
    }

    vertex m_store[Capacity];
    s32 m_heads[buckets];
    s32 m_tails[buckets];
    u64 m_filled[buckets / 64] = {};
    u32 m_lowest = 0;
    u32 m_used = 0;
    s32* m_index;
    u32 m_ids;
};

using cover_search = search<graph::coverlink_vertices>;
using region_search = search<graph::region_vertices>;

// A cover of at most two groups passes the allowed and forbidden sets.
bool groups_pass(const ucover::cover& item, const graph::group_bits& allowed, const graph::group_bits& forbidden)
{
    const u8 g0 = item.group0, g1 = item.group1;
    const auto in = [&](const graph::group_bits& set, u8 g) { return g != ucover::cover::no_group && set.test(g); };
    // An empty allowed set asks for nothing; otherwise one of the two groups must be in it. One
    // forbidden group is enough to refuse: group0 3 and group1 7 fail with allowed {3} and
    // forbidden {7}.
    const bool allowed_one = in(allowed, g0) || in(allowed, g1) || allowed.count() == 0;
    return allowed_one && !in(forbidden, g0) && !in(forbidden, g1);
}

bool occupied_by_other(const ucover::cover& item, const uobject* npc, u32 now)
{
    // Holder and next_lock come from one read under the lock word, so they belong together. A live
    // holder alone decides; the relock delay counts only for a cover without one.
    const ucover::cover::lock_view lock = item.lock_state();
    return lock.holder ? lock.holder != npc : now < lock.next_lock;
}

float distance_squared(const _vector& a, const _vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The arguments of one path search, bundled for the link tests. It refers to the caller's objects,
// so it must not outlive the call. now is read once, so that every link is judged at the same
// time.
struct link_query {
    const _vector& reference;
    const uobject* npc;
    const graph::group_bits* allowed;
    const graph::group_bits* forbidden;
    graph::cover_pair_filter filter;
    int motion_required;
    u8 types;
    graph::link_cost cost;
    u32 now;
};

// The cost of taking the link after the chain so far, or a negative value
// for a link the query does not admit.
float link_step(const link_query& q, const ucover::link& step, const ucover::cover& from, const ucover::cover& to,
                const ucover::cover* before)
{
    // A types mask of 0 admits no link, and a stored cost of 1,000,000 or more closes the link
    // before the cost callback is asked.
    if ((step.lnk_type & q.types) == 0 || step.cost > 999999u)
        return -1.0f;
    if (q.motion_required != 0 && step.move_action.size() == 0 && step.move_action_add.size() == 0)
        return -1.0f;
    // The group sets count only as a pair: with one of them null, neither is tested.
    if (q.allowed && q.forbidden &&
        (!groups_pass(from, *q.allowed, *q.forbidden) || !groups_pass(to, *q.allowed, *q.forbidden)))
        return -1.0f;
    if (q.filter && q.filter(&from, &to) == 0)
        return -1.0f;
    float edge = float(step.cost);
    if (q.cost) {
        edge = q.cost(&from, &to, before, step.cost);
        if (edge < 0)
            return -1.0f;
    }
    // A cover held by another or still closed is made dear, not forbidden, so a chain can pass
    // through it when other ways cost more or do not exist. The 1000 replaces the distance term.
    if (q.npc && (occupied_by_other(from, q.npc, q.now) || occupied_by_other(to, q.npc, q.now)))
        return edge + 1000.0f;
    // A link of cost 3 whose nearer end lies 10 from the reference costs 3 + 0.01 * 10 = 3.1, so
    // between links of equal cost the one nearer to the reference wins.
    const float nearer = std::min(distance_squared(q.reference, from.position), distance_squared(q.reference, to.position));
    return edge + 0.01f * std::sqrt(nearer);
}

void expand_cover(cover_search& s, s32 at, const link_query& q)
{
    ucover::manager& covers = *ucover_manager;
    ucover::cover& from = covers.covers[s[at].id];
    const s32 parent = s[at].parent;
    // This vertex is already closed, so its parent is final; before is null at the start of the
    // chain.
    const ucover::cover* before = parent != cover_search::none ? &covers.covers[s[parent].id] : nullptr;
    // The loop ends at the first link that leaves another cover, so the links of one cover must
    // stand side by side in the table.
    for (ucover::link* step = covers.find_link(from);
         step != covers.links.end() && step->from.object_nolink().get() == &from; ++step) {
        const ucover::cover* to = step->to.object_nolink().get();
        if (!to)
            continue;
        const float extra = link_step(q, *step, from, *to, before);
        if (extra >= 0)
            s.reach(at, u32(to - covers.covers.data()), s[at].cost + extra, step);
    }
}

void count_full(bool full, std::atomic<u32>& counter)
{
    if (full)
        counter.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

// On success out lists the links from the goal back to the start, the last step first; on failure
// it is untouched. The same cover at both ends gives true and an empty list. The pointers lead
// into the manager's link table and hold only until that table changes.
bool graph::find_coverlink_path(const _vector& reference, const gtl::weak_ptr<ucover::cover>& from_ref,
                                const gtl::weak_ptr<ucover::cover>& to_ref, u_vector<const ucover::link*>* out,
                                const uobject* npc, const group_bits* allowed, const group_bits* forbidden,
                                cover_pair_filter filter, int motion_required, u8 types, link_cost cost) const
{
    ucover::manager& covers = *ucover_manager;
    const ucover::cover* from = from_ref.get();
    const ucover::cover* to = to_ref.get();
    const u32 count = covers.covers.size();
    // Search ids are positions in the cover table, so both covers must lie in it. A pointer below
    // the table gives a negative difference, which becomes a huge u32 and fails too.
    if (!from || !to || u32(from - covers.covers.data()) >= count || u32(to - covers.covers.data()) >= count)
        return false;
    covers.validate_links();
    const u32 goal = u32(to - covers.covers.data());
    const std::unique_ptr<s32[]> index(new s32[count + 1]);
    for (u32 i = 0; i <= count; ++i)
        index[i] = cover_search::none;
    cover_search store(index.get(), count);
    cover_search* s = &store;
    const link_query q{reference, npc, allowed, forbidden, filter, motion_required, types, cost,
                       engine.timing().engine_time()};
    s->open_start(u32(from - covers.covers.data()));
    for (s32 at = s->take(); at != cover_search::none; at = s->take()) {
        // The goal is tested when taken, not when reached: while it is open, a cheaper chain to it
        // may still turn up.
        if ((*s)[at].id != goal) {
            expand_cover(*s, at, q);
            continue;
        }
        if (out) {
            out->clear();
            for (s32 v = at; (*s)[v].edge; v = (*s)[v].parent)
                (void)out->push_back(static_cast<const ucover::link*>((*s)[v].edge));
        }
        return true;
    }
    count_full(s->full, m_full_searches);
    return false;
}

// ---- the connection search ---------------------------------------------------------------------

namespace accessibility {

// The edge test of the connection search for one caller's body.
class acc_manager {
public:
    acc_manager(u32 shape_type, const graph::obstacle_bits& obstacles, const graph::group_bits* allowed,
                const graph::group_bits* forbidden, graph::cover_pair_filter filter)
        : m_shape_type(shape_type), m_obstacles(obstacles), m_allowed(allowed), m_forbidden(forbidden),
          m_filter(filter)
    {
    }

    bool is_accessible_iterator(const uai::connection* c) const
    {
        // An obstacle_id other than -1 decides alone; shape type, groups and filter are not asked.
        // A set obstacle bit closes the connection, and ids below -1 leave it open.
        if (c->obstacle_id != -1)
            return c->obstacle_id < 0 || !m_obstacles.test(u32(c->obstacle_id));
        if (c->shape_type != m_shape_type)
            return false;
        const bool groups = m_allowed && m_forbidden;
        // With neither a group pair nor a filter the pe link is not looked up, so a connection
        // without a valid cover_link passes here, though it would be refused below.
        if (!groups && !m_filter)
            return true;
        ucover::manager& covers = *ucover_manager;
        if (c->cover_link < 0 || u32(c->cover_link) >= covers.pe_links.size())
            return false;
        const ucover::pe_link& path = covers.pe_links[u32(c->cover_link)];
        const ucover::cover* from = path.from.object_nolink().get();
        const ucover::cover* to = path.to.object_nolink().get();
        if (!from || !to)
            return false;
        if (groups && (!groups_pass(*from, *m_allowed, *m_forbidden) || !groups_pass(*to, *m_allowed, *m_forbidden)))
            return false;
        return !m_filter || m_filter(from, to) != 0;
    }

private:
    u32 m_shape_type;
    const graph::obstacle_bits& m_obstacles;
    const graph::group_bits* m_allowed;
    const graph::group_bits* m_forbidden;
    graph::cover_pair_filter m_filter;
};

} // namespace accessibility

// Each connection costs 1, so regions are taken in order of their number of steps from the start,
// and the search ends when to_region is taken or nothing is left open.
bool graph::accessible(int from_region, int to_region, nav::iCollisionContext* cc, const obstacle_bits* obstacles,
                       const group_bits* allowed, const group_bits* forbidden, nav::iShape* shape, u32 shape_type,
                       u32 inner_shape_type, cover_pair_filter filter) const
{
    (void)cc, (void)shape;
    // Tested before equality, so -1 to -1 is not accessible.
    if (from_region == -1 || to_region == -1)
        return false;
    if (from_region == to_region)
        return true;
    if (m_connections.empty() || !obstacles)
        return false;
    const auto in_table = [](int region) { return region >= 0 && region < int(region_ids); };
    if (!in_table(from_region) || !in_table(to_region)) {
        // exchange returns the old value, so the line is logged once even when several threads get
        // here together.
        if (!m_region_id_told.exchange(true, std::memory_order_relaxed))
            rlog("!G ground: region %d past the connection search's %u regions counts as not accessible",
                 in_table(from_region) ? to_region : from_region, region_ids);
        return false;
    }
    ucover_manager->validate_pe_links();
    const accessibility::acc_manager edges(shape_type, *obstacles, allowed, forbidden, filter);
    // The index and the store lie on the calling thread's stack, which must have room for both.
    s32 index[region_ids];
    for (s32& entry : index)
        entry = region_search::none;
    region_search store(index, region_ids);
    region_search* s = &store;
    s->open_start(u32(from_region));
    const auto before = [](const uai::connection& c, std::pair<s32, u32> key) {
        return c.from_region < key.first || (c.from_region == key.first && c.inner_shape_type < key.second);
    };
    for (s32 at = s->take(); at != region_search::none; at = s->take()) {
        const s32 region = s32((*s)[at].id);
        if (region == to_region)
            return true;
        // The binary search needs m_connections sorted by from_region, then by inner_shape_type;
        // the loop walks the one run that matches both.
        auto c = std::lower_bound(m_connections.begin(), m_connections.end(),
                                  std::pair<s32, u32>{region, inner_shape_type}, before);
        for (; c != m_connections.end() && c->from_region == region && c->inner_shape_type == inner_shape_type; ++c)
            if (in_table(c->to_region) && edges.is_accessible_iterator(&*c))
                s->reach(at, u32(c->to_region), (*s)[at].cost + 1.0f, &*c);
    }
    // Reached only when the goal was not found, so a search that dropped vertices but still
    // succeeded is not counted.
    count_full(s->full, m_full_searches);
    return false;
}

} // namespace ground
