// The path search of as::state: when a request names transitions that
// cannot start from the current block, a chain of the state's transitions
// that leads there.
//
// The search runs backwards, level by level, from the named transitions
// (level 1) toward transitions that can start from the current block,
// through the transition graph the script stores with the state: the
// transitions that can run just before transition t are those leading into
// the block t starts from ("pure_from" of t, then "trans_graph" of that
// block). Each transition costs its weight; the cheapest chains are kept,
// ties to the first found, and chains of equal cost but different lengths
// are aligned so that either may fire first. The result is one path node
// per transition: the level at which it fires, the levels firing it
// advances, its cost and, for first steps, the block it starts from.
//
// Costs are signed bytes. Their sums saturate at 126 and -128 (127 stays
// "no cost known"): an expensive chain never wraps round to a cheap one.
// Every transition index taken from "pure_from" and "trans_graph" is
// bounded by the lists here, beside the checks made at load.
//
// A search runs on the thread that steps its runner, for every request that
// needs a path. What it reads of each transition that does not depend on
// the current block (pins, casts, weight) is taken by the state whenever
// its transition list is made and only read by searches, on any thread;
// what does (whether it leads into or starts from the current block) is
// taken once at a search's start. The working lists are kept by the thread
// from one search to the next, so that a search allocates nothing once
// they have grown to the largest state searched; stamps per level stand for
// clearing the table the choice keys by block, and the marks of the blocks
// gone through are cleared a byte per entry. The thread keeps a spare path too, which
// a runner searches into and swaps with its request's (spare_path): the
// path's storage is reused the same way.

#include <cstring>

#include "animation/graph/states/as_state.h"
#include "animation/graph/transitions/as_transition.h"
#include "core/log/log.h"

namespace as {

namespace {

constexpr u16 no_parent = 0xFFFF;
constexpr s8 no_cost = 127;

s8 add_costs(s8 a, s8 b)
{
    const int sum = int(a) + int(b);
    return s8(sum > 126 ? 126 : (sum < -128 ? -128 : sum));
}

// The path emptied and counted to n nodes, left for the caller to write
// (null when refused: more than a path holds, or no room).
state::path_node* unset_nodes(state_runtime_data::path_type& path, u32 n)
{
    path.clear();
    if (n > 0xFFFF || !path.reserve_uninit(n))
        return nullptr;
    return path.extend_unset(n);
}

} // namespace

namespace {

using path_facts = state::path_facts;
using path_keys = state::path_keys;

// Whether the transition leads into block b: its target is b, or a plain
// redirector standing for b, or it chooses b.
bool leads_into(const path_facts& facts, const block_data* b)
{
    if (facts.chooser)
        return facts.chooser->block_exists(b);
    if (!facts.target || !b)
        return false;
    return facts.target == b || (facts.forwarder && facts.forwarder->is_target(b));
}

} // namespace

void state::take_path_facts()
{
    m_path_plain = false;
    m_path_sums_fit = false;
    m_path_facts.clear();
    if (!m_path_facts.resize(m_transitions.size())) {
        m_path_facts.clear();  // searches then find nothing: the list and its facts differ
        return;
    }
    for (u32 i = 0; i < m_transitions.size(); ++i) {
        transition* item = trans_at(i);
        path_facts& facts = m_path_facts[i];
        block_data* target = item->to_pin.block;
        redirector* plain = target ? target->dcast_redirector() : nullptr;
        facts.from = item->from_pin.block;
        facts.target = target;
        facts.target_redirector = plain;
        facts.forwarder = plain && !target->dcast_state() ? plain : nullptr;
        facts.chooser = item->dcast_base_chooser();
        facts.weight = item->weight;
    }
    if (!take_path_edges() || !take_path_keys()) {
        m_path_facts.clear();
        return;
    }
    m_path_plain = true;
    for (const path_facts& facts : m_path_facts)
        m_path_plain = m_path_plain && !facts.chooser && !facts.target_redirector;
    int gains = 0, losses = 0;
    for (const path_facts& facts : m_path_facts)
        (facts.weight > 0 ? gains : losses) += facts.weight;
    m_path_sums_fit = gains <= 126 && losses >= -128;
}

// The lists expand_levels reads, from the transition graph and "pure_from".
bool state::take_path_edges()
{
    m_path_edges.clear();
    m_path_expand.clear();
    const u32 count = m_path_facts.size(), blocks = m_trans_graph.size();
    u_vector<u32> edge_begin;
    if (!m_path_expand.resize(count) || !edge_begin.reserve(blocks + 1))
        return false;
    for (const trans_graph& entry : m_trans_graph) {
        (void)edge_begin.push_back(m_path_edges.size());  // room reserved
        for (u32 e : entry.trans_idx)
            if (e < count && !m_path_edges.push_back({m_path_facts[e].from, u16(e), m_path_facts[e].weight}))
                return false;
    }
    (void)edge_begin.push_back(m_path_edges.size());
    // An edge names its block's entries by 16-bit positions.
    if (m_path_edges.size() > 0xFFFF) {
        rlog("! path search: %u transition graph entries, more than %u", m_path_edges.size(), 0xFFFFu);
        return false;
    }
    for (u32 t = 0; t < count; ++t) {
        const u32 from = t < m_pure_from.size() ? m_pure_from[t] : block_data::no_index;
        if (from < blocks)
            m_path_expand[t] = {from, edge_begin[from], edge_begin[from + 1]};
    }
    for (path_edge& edge : m_path_edges) {
        edge.begin = u16(m_path_expand[edge.index].begin);  // below the list's count
        edge.end = u16(m_path_expand[edge.index].end);
    }
    return true;
}

bool state::take_path_keys()
{
    const u32 count = m_path_facts.size(), blocks = m_blocks.size();
    m_path_keys.clear();
    m_path_slots = 0;
    m_path_narrow = false;
    if (!m_path_keys.resize(count))
        return false;
    for (u32 i = 0; i < count; ++i) {
        const path_facts& facts = m_path_facts[i];
        path_keys& keys = m_path_keys[i];
        const u32 from = block_idx(facts.from), target = block_idx(facts.target);
        keys.from = from < blocks ? from : blocks;
        if (facts.chooser || (facts.target && (facts.forwarder || target >= blocks)))
            keys.into = path_keys::leads_wide;
        else if (facts.target)
            keys.into = target;
    }
    m_path_slots = blocks + 1;
    m_path_narrow = true;
    for (const path_keys& keys : m_path_keys)
        m_path_narrow = m_path_narrow && keys.into != path_keys::leads_wide;
    return true;
}

// One slot per block of the table choose_chains keys by block: the first
// node of a level (its position in the open list) among the transitions
// whose one target is that block, in the high half, and the stamp of the
// level it was filled for in the low half (the slot holds while that is
// the level's). One word, so that reading a slot just filled is one load
// of one store.
using into_slot = u64;

// A block queued to be gone through: its entries in the transition graph,
// edges[begin] to edges[end - 1], and the cost of the chain of the node
// that queued it, which each of them adds to.
struct queued_block {
    u16 begin;
    u16 end;
    s8 after;
};

constexpr into_slot fill_slot(u32 stamp, u32 at) { return u64(at) << 32 | stamp; }
constexpr u32 slot_stamp(into_slot slot) { return u32(slot); }
constexpr u32 slot_at(into_slot slot) { return u32(slot >> 32); }

// The working lists of a search, kept per thread (no search starts inside
// another); each is cleared, never freed, at the start of a search.
struct path_scratch {
    // One per transition: whether it can start from the current block,
    // taken at the start when that asks more than a compare.
    u_vector<u8> starts_here;
    // Every transition given a level, in the order given, so by level: the
    // nodes of level l (from 1) begin at open[level_begin[l - 1]].
    u_vector16<u16> open;
    u_vector16<u16> level_begin;
    // Per transition, the cheapest chain through it: the node one level
    // deeper it follows, and the chain's cost.
    u_vector<u16> parent;
    u_vector<s8> best;
    // Per level, the cost of its cheapest chain (its dearer nodes are not
    // on the path), and whether a node of that cost starts here.
    u_vector<s16> level_cheapest;
    u_vector<u8> level_reached;
    // The open positions of the last level chosen whose nodes have a
    // chain, in open order: the deeper level of the next choice.
    u_vector<u32> chained;
    // The block-keyed table (a slot per block) and the stamp of the level
    // it was last filled for; the deeper level's choosers, forwarders
    // (which lead into several blocks) and transitions into a block that is
    // not the state's, by open position.
    u_vector<into_slot> into;
    u32 stamp = 0;
    u_vector<u32> wide;
    // Per block, kept at the position of its first entry in the state's
    // transition graph (blocks without entries are never gone through),
    // whether the search queued it to be gone through: once gone through,
    // none of the transitions leading into it is free again in that
    // search. Cleared at the start of each search, a byte per entry, which
    // spares the expansion a stamp to compare with.
    u_vector<u8> expanded;
    // The blocks queued to be gone through (see expand_levels): at most one
    // per block.
    u_vector<queued_block> queue;
    // The path the thread's next search fills (spare_path).
    state_runtime_data::path_type spare;
};

namespace {

thread_local path_scratch t_scratch;

} // namespace

state_runtime_data::path_type& state::spare_path()
{
    return t_scratch.spare;
}

struct path_search {
    path_search(const block_data* from, state_runtime_data::path_type& nodes, const u_vector<path_facts>& list)
        : current(from), path(nodes), facts(list), starts_here(t_scratch.starts_here), open(t_scratch.open),
          level_begin(t_scratch.level_begin), parent(t_scratch.parent), best(t_scratch.best),
          level_cheapest(t_scratch.level_cheapest), level_reached(t_scratch.level_reached),
          chained(t_scratch.chained), into(t_scratch.into),
          stamp(t_scratch.stamp), wide(t_scratch.wide), expanded(t_scratch.expanded), queue(t_scratch.queue)
    {
        open.clear();
        level_begin.clear();
    }

    const block_data* current;
    state_runtime_data::path_type& path;
    const u_vector<path_facts>& facts;
    u_vector<u8>& starts_here;
    u_vector16<u16>& open;
    u_vector16<u16>& level_begin;
    u_vector<u16>& parent;
    u_vector<s8>& best;
    u_vector<s16>& level_cheapest;
    u_vector<u8>& level_reached;
    u_vector<u32>& chained;
    u_vector<into_slot>& into;
    u32& stamp;
    u_vector<u32>& wide;
    u_vector<u8>& expanded;
    u_vector<queued_block>& queue;
    // No transition chooses or leads into a redirector and the current
    // block stands for no other: a transition starts here when its "from"
    // is unset or the current block.
    bool plain = false;
    // No chain's cost can saturate: see m_path_sums_fit.
    bool sums_fit = false;
    bool found = false;
    s8 cheapest_seed = no_cost;
    bool seeded = false;

    // The part of the open list given level l when it was given.
    u32 begin_of(u32 l) const { return l >= 1 && l <= level_begin.size() ? level_begin[l - 1] : open.size(); }
    u32 end_of(u32 l) const { return l < level_begin.size() ? level_begin[l] : open.size(); }
    bool reached(u32 index) const { return path[index].reached_from != nullptr; }
    // A transition is free (may still be given a level) while its level is
    // 0: init_path gives the unusable ones another.
    bool is_free(u32 index) const { return index < path.size() && path[index].level == 0; }
    bool starts_from_here(u32 index) const
    {
        return plain ? !facts[index].from || facts[index].from == current : starts_here[index] != 0;
    }
    bool live(u32 index) const { return path[index].level != 0; }
    void remove(u32 index) { path[index].level = 0; }
    // Room for every transition in each list, so that no push fails or
    // grows during the search.
    // And no block gone through yet, of `blocks` blocks with `entries`
    // entries.
    // `blocks` counts the transition graph's blocks, `entries` its entries
    // and `keyed` the slots of the table the choice keys by block
    // (m_path_slots).
    bool make_room(u32 count, u32 blocks, u32 entries, u32 keyed)
    {
        if (!starts_here.resize(count) || !open.reserve(count) || !level_begin.reserve(count) ||
            !wide.resize(count) || !chained.reserve(count) || (into.size() < keyed && !into.resize(keyed)))
            return false;
        if ((entries > expanded.size() && !expanded.resize(entries)) ||
            (blocks > queue.size() && !queue.resize(blocks)))
            return false;
        // The scratch is empty until a graph with entries is searched.
        if (entries != 0)
            memset(expanded.data(), 0, entries);
        return true;
    }
    // The stamp after `last` for the table: every slot is empty again.
    // The caller keeps it in `stamp` once done with it.
    u32 next_stamp(u32 last)
    {
        if (last + 1 != 0)
            return last + 1;
        for (into_slot& slot : into)
            slot = 0;
        return 1;
    }
};

bool state::check_reached(const block_data* current, const state_runtime_data::path_type& path,
                          const u_vector16<u16>& list, s8 weight)
{
    for (u16 index : list)
        if (index < path.size() && path[index].weight == weight && path[index].reached_from == current)
            return true;
    return false;
}

// Transitions into the current block (or into a block it stands for) are
// never part of a path.
void state::init_path(path_search& search) const
{
    const u32 count = m_transitions.size();
    path_node* path = unset_nodes(search.path, count);
    if (search.path.size() != count || m_path_facts.size() != count ||
        m_path_keys.size() != count ||
        !search.make_room(count, m_trans_graph.size(), m_path_edges.size(), m_path_slots)) {
        search.path.clear();
        return;
    }
    const block_data* current = search.current;
    const redirector* forwarder = current ? const_cast<block_data*>(current)->dcast_redirector() : nullptr;
    const path_facts* facts = m_path_facts.data();
    u8* starts_here = search.starts_here.data();
    search.plain = m_path_plain && !forwarder;
    search.sums_fit = m_path_sums_fit;
    constexpr path_node fresh{};
    path_node there{};
    there.level = state_runtime_data::request_data::already_there;
    if (search.plain) {
        // What the loop below finds when no transition chooses or leads
        // into a redirector and the current block stands for no other.
        for (u32 i = 0; i < count; ++i) {
            path[i] = fresh;
            if (current && facts[i].target == current)
                path[i].level = there.level;
        }
        return;
    }
    for (u32 i = 0; i < count; ++i) {
        const path_facts& item = facts[i];
        const block_data* target = item.target;
        // The transition's check_to, from what is known of it: a chooser's
        // sources, else its target or what a redirector target stands for.
        const bool leads_to_current =
            item.chooser ? item.chooser->block_exists(current)
                         : target && (target == current ||
                                      (item.target_redirector && item.target_redirector->is_target(current)));
        const bool into_current =
            current && (leads_to_current || (target && forwarder && forwarder->is_target(target)));
        path[i] = into_current ? there : fresh;
        // The transition's check_from.
        starts_here[i] = !item.from || item.from == current || (forwarder && forwarder->is_target(item.from));
    }
}

void state::seed(path_search& search, u32 index) const
{
    if (!search.is_free(index))
        return;
    if (search.level_begin.empty())
        (void)search.level_begin.push_back(0);
    path_node& node = search.path[index];
    node.level = 1;
    node.weight = search.facts[index].weight;
    (void)search.open.push_back(u16(index));
    if (search.starts_from_here(index)) {
        node.reached_from = search.current;
        search.found = true;
    }
    if (!search.seeded || node.weight < search.cheapest_seed)
        search.cheapest_seed = node.weight;
    search.seeded = true;
}

state::search_result state::find_named_path(const block_data* current, const str_shared& name,
                                            state_runtime_data::path_type& path, u16& level) const
{
    path_search search(current, path, m_path_facts);
    init_path(search);
    if (path.size() != m_transitions.size())
        return search_result::no_seed;
    u32 first, end;
    named_run(name, first, end);
    for (u32 i = first; i < end; ++i)
        seed(search, i);
    if (search.open.empty())
        return search_result::no_seed;
    // The cheapest seed starts here: no chain can be cheaper.
    if (search.found && check_reached(current, path, search.open, search.cheapest_seed)) {
        for (u16 index : search.open)
            if (!search.reached(index) || path[index].weight > search.cheapest_seed)
                search.remove(index);
        level = 1;
        return search_result::found;
    }
    return run_search(search, level);
}

state::search_result state::find_transit_path(const block_data* current, const str_shared& name,
                                              state_runtime_data::path_type& path, u16& level) const
{
    if (m_trans_graph.empty() || name.size() == 0)
        return search_result::no_seed;
    path_search search(current, path, m_path_facts);
    bool initialised = false;
    for (u32 b = 0; b < m_blocks.size(); ++b) {
        const block_data* child = m_blocks[b];
        if (child == current || !child->can_request(nullptr, name, 0))
            continue;
        if (!initialised) {
            init_path(search);
            if (path.size() != m_transitions.size())
                return search_result::no_seed;
            initialised = true;
        }
        if (b < m_trans_graph.size())
            for (u32 index : m_trans_graph[b].trans_idx)
                seed(search, index);
    }
    if (search.open.empty())
        return search_result::no_seed;
    if (search.found) {
        level = 1;
        return search_result::found;
    }
    return run_search(search, level);
}

// Level after level, the transitions that can run before the unreached
// ones of the last level (those leading into the blocks they start from),
// appended to the open list, until a level adds none or its cheapest node
// starts here. Each block is gone through once, when the first unreached
// node starting from it is given a level: the same blocks in the same
// order as going through the last level's nodes in open order.
// `deepest` is the last level given and `cheapest` that level's smallest
// cost; true when a node of that cost starts here. `Plain` is the search's
// plain; `Saturate` is false when no chain's cost can saturate, so that
// costs add as they are.
template <bool Plain, bool Saturate>
bool state::expand_levels(path_search& search, u16& deepest, s8& cheapest) const
{
    // Plain copies: the nodes' costs are bytes, whose stores the compiler
    // would otherwise take to change anything it reads through the search.
    // The open list has room for every transition (make_room), each given a
    // level once; every edge's transition is one of the path's nodes
    // (init_path checked the lists' sizes).
    path_node* path = search.path.data();
    u16* open = search.open.data();
    u16* level_begin = search.level_begin.data();
    const u8* starts_here = search.starts_here.data();
    const block_data* current = search.current;
    const path_expansion* expand = m_path_expand.data();
    const path_edge* edges = m_path_edges.data();
    u8* expanded = search.expanded.data();
    u16 level = deepest;
    u32 levels = search.level_begin.size(), added = search.open.size();
    // The blocks the next level comes from, in open order: per block, the
    // first unreached node starting from it queues it. Each block is queued
    // once, so that its entries are gone through once; one without entries
    // would add nothing and is not queued.
    queued_block* queue = search.queue.data();
    u32 queued = 0;
    for (u32 i = search.begin_of(level); i < added; ++i) {
        const u16 t = open[i];
        const path_expansion& from = expand[t];
        if (!path[t].reached_from && from.begin != from.end && !expanded[from.begin]) {
            expanded[from.begin] = 1;
            queue[queued++] = {u16(from.begin), u16(from.end), path[t].weight};
        }
    }
    bool found = search.found, success = false;
    s8 last_cost = cheapest;
    // Ends of the open list and the queue as they are written.
    u16* open_end = open + added;
    queued_block* queue_end = queue + queued;
    const queued_block* queue_at = queue;
    while (level < 0xFFFE && !success) {
        const u16 new_level = u16(level + 1);
        u16* const frontier_end = open_end;
        const queued_block* const level_queue_end = queue_end;
        // The level's cheapest cost, and the cheapest of its nodes that
        // start here (1000 while there is none).
        s8 level_cost = no_cost;
        int reached_cost = 1000;
        for (; queue_at != level_queue_end; ++queue_at) {
            const queued_block from = *queue_at;
            const s8 after = from.after;
            const path_edge* const entries_end = edges + from.end;
            for (const path_edge* edge = edges + from.begin; edge != entries_end; ++edge) {
                const u16 e = edge->index;
                path_node& node = path[e];
                if (node.level != 0)
                    continue;
                node.level = new_level;
                *open_end++ = e;
                const s8 cost = Saturate ? add_costs(edge->weight, after) : s8(edge->weight + after);
                node.weight = cost;
                level_cost = cost < level_cost ? cost : level_cost;
                if (Plain ? !edge->from || edge->from == current : starts_here[e] != 0) {
                    node.reached_from = current;
                    reached_cost = cost < reached_cost ? cost : reached_cost;
                } else if (edge->begin != edge->end && !expanded[edge->begin]) {
                    expanded[edge->begin] = 1;
                    *queue_end++ = {edge->begin, edge->end, cost};
                }
            }
        }
        if (open_end == frontier_end)
            break;
        level_begin[levels++] = u16(frontier_end - open);  // room for a level per transition (make_room)
        level = new_level;
        last_cost = level_cost;
        found = found || reached_cost != 1000;
        success = reached_cost == level_cost;
    }
    // Within the room made: they count what was written.
    (void)search.open.resize(u32(open_end - open));
    (void)search.level_begin.resize(levels);
    deepest = level;
    cheapest = last_cost;
    search.found = found;
    return success;
}

state::search_result state::run_search(path_search& search, u16& level) const
{
    u16 deepest = 1;
    s8 cheapest = no_cost;
    const bool success = !search.plain    ? expand_levels<false, true>(search, deepest, cheapest)
                         : search.sums_fit ? expand_levels<true, false>(search, deepest, cheapest)
                                           : expand_levels<true, true>(search, deepest, cheapest);
    if (!success)
        cheapest = no_cost;
    if (!search.found)
        return search_result::unreached;
    prune_last_level(search, deepest, cheapest);
    const u32 count = search.path.size();
    // Each node's best and parent are written (or the node removed) by its
    // own level's choice before anything reads them.
    if (!search.parent.resize(count) || !search.best.resize(count) ||
        !search.level_cheapest.resize(u32(deepest) + 1) || !search.level_reached.resize(u32(deepest) + 1))
        return search_result::unreached;
    if (m_path_narrow)
        choose_chains<false>(search, deepest);
    else
        choose_chains<true>(search, deepest);
    return align_chains(search, deepest, level) ? search_result::found : search_result::unreached;
}

// Removed nodes stay in the open list with level 0, so that the open
// positions kept while choosing still hold.
void state::prune_last_level(path_search& search, u16 deepest, s8 cheapest) const
{
    for (u32 i = search.begin_of(deepest); i < search.open.size(); ++i) {
        const u16 index = search.open[i];
        if (!search.reached(index) || search.path[index].weight > cheapest)
            search.remove(index);
    }
}

// Level by level from `deepest` up, per node, the cheapest chain through
// it: its own cost when it starts from the current block, else that of the
// cheapest node one level deeper leading into the block it starts from
// (ties to the first). Nodes with no such chain are removed. Each level's
// cheapest is kept in level_cheapest, and its nodes with a chain in
// `chained`; the next level up keys those once by target block, so that
// each node finds its candidates without a pass over the deeper level,
// removes those dearer than their level's cheapest instead, and asks the
// few that lead into several blocks one by one.
template <bool Wide>
void state::choose_chains(path_search& search, u16 deepest) const
{
    // Plain pointers: nothing here grows or shrinks a list.
    s8* best = search.best.data();
    u16* parent = search.parent.data();
    path_node* path = search.path.data();
    const u16* open = search.open.data();
    const path_facts* facts = search.facts.data();
    into_slot* into = search.into.data();
    u32* chained = search.chained.data();
    u32* wide = search.wide.data();
    s16* level_cheapest = search.level_cheapest.data();
    u8* level_reached = search.level_reached.data();
    const path_keys* keys = m_path_keys.data();
    // Level l's part of the open list: open[level_begin[l - 1]] up to the
    // next level's begin, or the end of the list for the deepest level.
    const u16* level_begin = search.level_begin.data();
    const u32 levels = search.level_begin.size(), open_end = search.open.size();
    constexpr u32 unchosen = 0xFFFFFFFF;
    u32 chains = 0;
    int deeper_cheapest = 1000;
    u32 stamp = search.stamp;
    for (u16 at = deepest; at >= 1; --at) {
        stamp = search.next_stamp(stamp);
        u32 wides = 0;
        for (u32 c = 0; c < chains; ++c) {
            const u32 j = chained[c];
            const u16 q = open[j];
            if (best[q] > deeper_cheapest) {
                path[q].level = 0;
                continue;
            }
            const u32 slot = keys[q].into;
            if (Wide && slot == path_keys::leads_wide)
                wide[wides++] = j;
            else if (slot != path_keys::leads_nowhere && slot_stamp(into[slot]) != stamp)
                into[slot] = fill_slot(stamp, j);  // the first leading there: all that are left cost the same
        }
        chains = 0;
        int cheapest = 1000, reached_cheapest = 1000;
        const u32 end = at < levels ? level_begin[at] : open_end;
        for (u32 i = at <= levels ? level_begin[at - 1] : open_end; i < end; ++i) {
            const u16 p = open[i];
            if (path[p].level != at)
                continue;
            if (path[p].reached_from) {
                best[p] = path[p].weight;
                reached_cheapest = best[p] < reached_cheapest ? best[p] : reached_cheapest;
                chained[chains++] = i;
                continue;
            }
            // The deeper node p follows: the first leading where it starts
            // (each costs deeper_cheapest).
            const into_slot slot = into[keys[p].from];
            u32 chosen = slot_stamp(slot) == stamp ? slot_at(slot) : unchosen;
            for (u32 w = 0; Wide && w < wides && wide[w] < chosen; ++w)
                if (leads_into(facts[open[wide[w]]], facts[p].from)) {
                    chosen = wide[w];
                    break;
                }
            if (chosen == unchosen) {
                path[p].level = 0;
                continue;
            }
            parent[p] = open[chosen];
            best[p] = s8(deeper_cheapest);
            cheapest = deeper_cheapest;
            chained[chains++] = i;
        }
        level_reached[at] = reached_cheapest <= cheapest && reached_cheapest != 1000;
        deeper_cheapest = reached_cheapest < cheapest ? reached_cheapest : cheapest;
        level_cheapest[at] = s16(deeper_cheapest);
    }
    search.stamp = stamp;
    (void)search.chained.resize(chains);  // within the room made: it counts what was written
}

// The level of the path's first step: the deepest of the cheapest chains
// that start from the current block; chains of equal cost but other lengths
// are made to start at that level too. First level 1's nodes dearer than
// its cheapest are removed, as the deeper levels' were while choosing.
bool state::align_chains(path_search& search, u16 deepest, u16& level) const
{
    const s16* level_cheapest = search.level_cheapest.data();
    const u8* level_reached = search.level_reached.data();
    for (u32 i : search.chained)
        if (search.best[search.open[i]] > level_cheapest[1])
            search.remove(search.open[i]);
    // The levels in open order: the first to hold the cheapest of all,
    // then the deepest of equal cost.
    int cheapest = 1000;
    u16 first_level = 0;
    bool align = false;
    for (u16 at = 1; at <= deepest; ++at) {
        if (!level_reached[at])
            continue;
        if (level_cheapest[at] < cheapest) {
            cheapest = level_cheapest[at];
            first_level = at;
        } else if (level_cheapest[at] == cheapest) {
            first_level = at;
            align = true;
        }
    }
    level = 0;
    if (first_level == 0)
        return false;
    if (align)
        align_to(search, first_level);
    level = first_level;
    return true;
}

void state::align_to(path_search& search, u16 first_level) const
{
    bool waiting = true;
    bool moved = true;
    while (waiting && moved) {
        waiting = moved = false;
        for (u32 i = search.open.size(); i-- > 0;) {
            const u16 p = search.open[i];
            path_node& node = search.path[p];
            if (!search.live(p) || node.level_hop != 0)
                continue;
            if (search.reached(p)) {
                if (node.level > first_level) {
                    search.remove(p);
                } else {
                    node.level_hop = u8(first_level - node.level + 1);
                    node.level = first_level;
                }
                moved = true;
                continue;
            }
            const u16 up = search.parent[p];
            const path_node* before = up == no_parent ? nullptr : &search.path[up];
            if (!before || (before->level_hop == 0 && before->level == 0) ||
                (before->level_hop != 0 && before->level <= before->level_hop)) {
                search.remove(p);
                moved = true;
            } else if (before->level_hop != 0) {
                const u16 start = u16(before->level - before->level_hop);
                node.level_hop = u8(start - node.level + 1);
                node.level = start;
                moved = true;
            } else {
                waiting = true;
            }
        }
    }
}

} // namespace as
