// The cover manager's searches: covers near a point through the position
// key table, the whole-level search that locks its best, the common
// candidate test, the random choice of a group, the link tables' lookups
// and the distance estimates.

#include <algorithm>
#include <cmath>

#include "ai/cover/cover_evaluator.h"
#include "ai/cover/cover_local.h"
#include "ai/cover/ucover.h"
#include "animation/skeleton/ground_pos.h"
#include "core/containers/shell_sort.h"
#include "core/math/urandom.h"
#include "core/threading/mutex.h"
#include "objects/base/uobject.h"

namespace ucover {

namespace {

float distance_squared(const _vector& a, const _vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// `reach` is the radius already squared, which spares a square root per entry; a cover exactly on
// the sphere counts as inside.
template <class Entry>
bool within(const Entry& e, const _vector& p, float reach)
{
    const float x = e.x - p.x, y = e.y - p.y, z = e.z - p.z;
    return x * x + y * y + z * z <= reach;
}

float key_of(const _vector& p)
{
    return manager::position_key(p.x, p.y, p.z);
}

// Coordinates become whole thousandths, cut toward zero: x = 1.2345 gives 1234. Height is dropped
// and ground_cell stands in for it.
ground::pos ground_of(const cover& item)
{
    return {s32(item.position.x * 1000.0f), s32(item.position.z * 1000.0f), item.ground_cell};
}

} // namespace

// ---- the position key table ---------------------------------------------------------------

void manager::update_cover_ptrs()
{
    // Pairs with the release store below: a thread that reads true here also sees the finished
    // table, without touching the word.
    if (m_positions_valid.load(std::memory_order_acquire))
        return;
    for (;;) {
        // The word is 0 when free and -1 while a thread builds. A failed exchange overwrites
        // `expected`, so it is set to 0 again for every try; otherwise the next try could match a
        // word held at -1.
        s32 expected = 0;
        if (m_positions_word.compare_exchange_weak(expected, -1, std::memory_order_acquire))
            break;
        threading::spin_pause();
    }
    // Tested again because another thread may have built the table while this one was spinning. A
    // relaxed read is enough, as taking the word already orders it after that thread's work.
    if (!m_positions_valid.load(std::memory_order_relaxed)) {
        m_positions.clear();
        (void)m_positions.reserve(covers.size());
        // The bounds start inverted so the first cover sets both. With no covers they stay
        // inverted, which makes find_cover_near_point return before it searches.
        m_positions_low_y = 3.4028235e38f;
        m_positions_high_y = -3.4028235e38f;
        for (cover& each : covers) {
            const _vector& at = each.position;
            (void)m_positions.push_back({key_of(at), at.x, at.y, at.z, &each});
            m_positions_low_y = std::min(m_positions_low_y, at.y);
            m_positions_high_y = std::max(m_positions_high_y, at.y);
        }
        std::sort(m_positions.begin(), m_positions.end(),
                  [](const position_entry& a, const position_entry& b) { return a.key < b.key; });
        // Set after the sort, since readers that see true go straight to a binary search.
        m_positions_valid.store(true, std::memory_order_release);
    }
    m_positions_word.store(0, std::memory_order_release);
}

// Gives the first entry whose key is not below the point's, or the last entry when all keys are
// below it. That is a neighbour in key order, not necessarily the nearest cover. With an empty
// table the result is null and `index` is left untouched.
cover* manager::find_cover_ptr(const _vector& point, u32& index)
{
    update_cover_ptrs();
    if (m_positions.empty())
        return nullptr;
    const float key = key_of(point);
    const position_entry* at = std::lower_bound(m_positions.begin(), m_positions.end(), key,
                                                [](const position_entry& e, float k) { return e.key < k; });
    index = at == m_positions.end() ? m_positions.size() - 1 : u32(at - m_positions.begin());
    return m_positions[index].item;
}

// ---- the candidate test -----------------------------------------------------------------------

bool manager::may_take(const cover& item, const uobject* npc, u32 now)
{
    const cover::lock_view lock = item.lock_state();
    if (lock.holder)
        return lock.holder == npc;
    return now >= lock.next_lock;
}

// Null makes may_take treat covers the npc itself holds as taken.
const uobject* manager::lock_owner_of(uobject* npc, const cover_search_params& params) const
{
    return (params.flags & cover_search_params::no_lock_owner) ? nullptr : npc;
}

// Adapter for callers that keep a weak pointer: `best` is replaced just when this cover won, so an
// empty pointer passed in stays empty otherwise.
bool manager::process_cover(cover& item, gtl::weak_ptr<cover>& best, float& best_rate, uobject* npc,
                            const uobject* lock_owner, const _vector& point, rate_delegate rate, int shape_type,
                            const cover_search_params& params)
{
    cover* chosen = nullptr;
    const bool stop = process_candidate(item, chosen, best_rate, npc, lock_owner, point, rate, shape_type, params);
    if (chosen)
        best = gtl::weak_ptr<cover>(chosen);
    return stop;
}

// Tests one cover and, if it beats best_rate, stores it as the new best. The result is true just
// when the cover was accepted and the rating asked to stop; a stop raised for a cover that is then
// refused is dropped.
bool manager::process_candidate(cover& item, cover*& best, float& best_rate, uobject* npc, const uobject* lock_owner,
                                const _vector& point, rate_delegate rate, int shape_type,
                                const cover_search_params& params)
{
    const cover_type* type = type_of(item);
    if ((params.flags & cover_search_params::same_shape) && (!type || type->shape != shape_type))
        return false;
    if (params.cover_type != cover_search_params::any && (!type || type->type != params.cover_type))
        return false;
    if ((params.flags & cover_search_params::lock_rules) && !may_take(item, lock_owner, now_ms()))
        return false;
    // With pe_cover_type set, the cover handed back is the one at the far end of the link, while
    // the rating, the distance and the filter still judge `item`.
    cover* reached = nullptr;
    if (params.pe_cover_type != cover_search_params::any) {
        reached = follow_pe_link(item, npc, params.pe_cover_type).get();
        if (!reached)
            return false;
    }
    if ((params.flags & cover_search_params::ask_npc) &&
        !npc->accessible(item, (params.flags & cover_search_params::ask_npc_flag) ? 1 : 0))
        return false;
    const _vector v = {item.position.x - point.x, item.position.y - point.y, item.position.z - point.z, 0};
    const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A cover exactly at the point gets a zero direction instead of a division by zero.
    const float inv = d > 0 ? 1.0f / d : 0.0f;
    const _vector dir = {v.x * inv, v.y * inv, v.z * inv, 0};
    // The rating starts from the best so far and must exceed it, so on equal rates the cover
    // visited first stays.
    float candidate = best_rate;
    int stop = 0;
    if (!rate(&item, dir, d, candidate, stop) || best_rate >= candidate)
        return false;
    // The first link the npc can follow decides: its far cover must be accessible too. With no
    // such link the cover passes this test.
    if (params.cover_type == cover_search_params::linked_type) {
        const link* step = follow_link(item, npc, 0);
        const cover* to = step ? step->to.object_nolink().get() : nullptr;
        if (to && !npc->accessible(ground_of(*to), ground_of(*to)))
            return false;
    }
    if (params.filter && !params.filter(&item))
        return false;
    // Raised after the last test, so a refused cover does not set a higher bar for those that
    // follow.
    best_rate = candidate;
    best = params.pe_cover_type != cover_search_params::any ? reached : &item;
    return stop != 0;
}

// ---- the searches -----------------------------------------------------------------------------

void manager::find_cover_near_point(gtl::weak_ptr<cover>& out, uobject* npc, const _vector& point, float radius,
                                    rate_delegate rate, const cover_search_params& params)
{
    out.reset();
    if (!npc)
        return;
    const uobject* owner = lock_owner_of(npc, params);
    const int shape = npc->pathfind_shape_type();
    float best = worst_rate;
    cover* chosen = nullptr;
    update_cover_ptrs();
    // The window of keys of the cube about the point, its height cut to the
    // covers' own: the same covers lie in it, with fewer others.
    const float bottom = std::max(point.y - radius, m_positions_low_y);
    const float top = std::min(point.y + radius, m_positions_high_y);
    // True when the sphere lies wholly above or below the covers: with covers between heights 0
    // and 10, a point at 20 and radius 5 give bottom 15 and top 10.
    if (bottom > top)
        return;
    // The keys of two opposite corners bound the window, which relies on position_key growing with
    // each coordinate. Covers outside the sphere can have keys in the window too, hence the
    // distance test in the loop.
    const float low = manager::position_key(point.x - radius, bottom, point.z - radius);
    const float high = manager::position_key(point.x + radius, top, point.z + radius);
    const float reach = radius * radius;
    const position_entry* at = std::lower_bound(m_positions.begin(), m_positions.end(), low,
                                                [](const position_entry& e, float k) { return e.key < k; });
    for (; at != m_positions.end() && at->key < high; ++at)
        if (within(*at, point, reach) &&
            process_candidate(*at->item, chosen, best, npc, owner, point, rate, shape, params))
            break;
    if (chosen)
        out = gtl::weak_ptr<cover>(chosen);
}

// Runs two independent searches in one walk of the table. There is no key window here: the walk
// goes outward from the point's key, and ends early once both searches have stopped.
void manager::find_cover_near_point2(gtl::weak_ptr<cover>& out_a, gtl::weak_ptr<cover>& out_b, uobject* npc,
                                     const _vector& point, float radius, rate_delegate rate_a, rate_delegate rate_b,
                                     const cover_search_params& params_a, const cover_search_params& params_b)
{
    out_a.reset();
    out_b.reset();
    if (!npc)
        return;
    const uobject* owner_a = lock_owner_of(npc, params_a);
    const uobject* owner_b = lock_owner_of(npc, params_b);
    const int shape = npc->pathfind_shape_type();
    float best_a = worst_rate, best_b = worst_rate;
    cover *chosen_a = nullptr, *chosen_b = nullptr;
    bool done_a = false, done_b = false;
    update_cover_ptrs();
    const float reach = radius * radius;
    // A search that has stopped keeps its choice and is skipped, while the other goes on. Both may
    // choose the same cover.
    const auto visit = [&](const position_entry& entry) {
        if (!within(entry, point, reach))
            return;
        if (!done_a)
            done_a = process_candidate(*entry.item, chosen_a, best_a, npc, owner_a, point, rate_a, shape, params_a);
        if (!done_b)
            done_b = process_candidate(*entry.item, chosen_b, best_b, npc, owner_b, point, rate_b, shape, params_b);
    };
    // Starting one key unit above the point puts entries just over its key into the downward walk,
    // which runs first. The order matters because equal rates keep the earlier cover.
    const float key = key_of(point) + 1.0f;
    const u32 start = u32(std::lower_bound(m_positions.begin(), m_positions.end(), key,
                                           [](const position_entry& e, float k) { return e.key < k; }) -
                          m_positions.begin());
    // The index is tested before it is lowered, so the unsigned value does not wrap inside the
    // body: start 3 visits 2, 1, 0, and start 0 visits nothing. The second loop then takes 3 and
    // up.
    for (u32 i = start; i-- > 0 && !(done_a && done_b);)
        visit(m_positions[i]);
    for (u32 i = start; i < m_positions.size() && !(done_a && done_b); ++i)
        visit(m_positions[i]);
    if (chosen_a)
        out_a = gtl::weak_ptr<cover>(chosen_a);
    if (chosen_b)
        out_b = gtl::weak_ptr<cover>(chosen_b);
}

// Moves the locker to each better cover as it is met, instead of locking one at the end. The
// result is the stop flag of the last cover examined, not whether a cover was found; callers learn
// that from the locker. If no cover qualifies, the locker's earlier hold stays.
bool manager::find_cover(cover_locker& locker, const gtl::weak_ptr<uobject>& owner, uobject* npc, const _vector& point,
                         rate_delegate rate, const cover_search_params& params)
{
    if (!npc)
        return false;
    const int shape = npc->pathfind_shape_type();
    const uobject* lock_owner = lock_owner_of(npc, params);
    // Without lock_rules the locker just remembers the cover and leaves its lock alone.
    const bool really = (params.flags & cover_search_params::lock_rules) != 0;
    float best = worst_rate;
    bool stopped = false;
    for (cover& each : covers) {
        // Fresh for each cover, so a non-empty pointer means this cover beat the best.
        gtl::weak_ptr<cover> found;
        stopped = process_cover(each, found, best, npc, lock_owner, point, rate, shape, params);
        if (!found.get())
            continue;
        // The previous hold must go first, because the locker refuses a second cover while it has
        // a live one. A delay of 0 is passed for the cover given up.
        locker.unlock(0);
        if (locker.lock(found, owner, 0, really) && stopped)
            break;
    }
    return stopped;
}

// Picks at random among the group's covers of this type that the npc may take, in one pass and
// without a list. The cover is returned unlocked.
cover* manager::choose_cover(const uobject* npc, u8 group_index, u8 type_class)
{
    if (!npc || group_index == cover::no_group || covers.empty())
        return nullptr;
    const u32 now = now_ms();
    cover* taken = nullptr;
    u32 seen = 0;
    for (cover& each : covers) {
        const cover_type* type = type_of(each);
        if (each.group0 != group_index || !type || type->type != type_class || !may_take(each, npc, now))
            continue;
        // The k-th suitable cover replaces the choice with a chance of 1 in k, which leaves all
        // equally likely. Of three, the first is taken at once, then survives with 1/2 and 2/3,
        // giving 1/3. The count must rise before the draw, or the first would divide by zero.
        ++seen;
        if (urandom::game.draw() % seen == 0)
            taken = &each;
    }
    return taken;
}

// ---- the link tables --------------------------------------------------------------------------

void manager::sort_links_held()
{
    for (link& each : links) {
        (void)each.from.try_link();
        (void)each.to.try_link();
    }
    // A link whose from-cover does not resolve sorts last; the searches read
    // the resolved references without resolving them again.
    const auto place = [](const link& l) {
        const cover* from = l.from.object_nolink().get();
        return from ? reinterpret_cast<uintptr_t>(from) : ~uintptr_t(0);
    };
    _shell_sort(links.data(), links.size(), [&](const link& a, const link& b) { return place(a) < place(b); });
    links_sorted = true;
}

void manager::validate_links()
{
    // The flag is read under the lock, so a second thread waits for a running sort instead of
    // searching a half-sorted table.
    threading::owner_spin_lock::holder held(m_links_lock);
    if (!links_sorted)
        sort_links_held();
}

// Resolves both ends once. The table is not reordered here, yet find_pe_link's binary search
// relies on its order.
void manager::validate_pe_links()
{
    threading::owner_spin_lock::holder held(m_links_lock);
    if (pe_links_resolved)
        return;
    for (pe_link& each : pe_links) {
        (void)each.from.try_link();
        (void)each.to.try_link();
    }
    pe_links_resolved = true;
}

namespace {

// Binary search for the first entry whose from-cover is `from`. Returns table.end(), not null,
// when there is none.
template <class T>
T* first_leaving(u_vector<T>& table, const cover& from)
{
    const auto place = [](const T& l) {
        const cover* c = l.from.object_nolink().get();
        return c ? reinterpret_cast<uintptr_t>(c) : ~uintptr_t(0);
    };
    const uintptr_t key = reinterpret_cast<uintptr_t>(&from);
    T* at = std::lower_bound(table.begin(), table.end(), key, [&](const T& l, uintptr_t k) { return place(l) < k; });
    return at != table.end() && place(*at) == key ? at : table.end();
}

// Scans the run of entries that share first's from-cover, so it depends on that run being
// contiguous. A `first` equal to end() simply returns end().
template <class T>
T* between(u_vector<T>& table, T* first, const cover& to)
{
    for (T* at = first; at != table.end() && at->from.object_nolink().get() == first->from.object_nolink().get(); ++at)
        if (at->to.object_nolink().get() == &to)
            return at;
    return table.end();
}

} // namespace

link* manager::find_link(const cover& from)
{
    validate_links();
    return first_leaving(links, from);
}

link* manager::find_link(const cover& from, const cover& to)
{
    link* first = find_link(from);
    return first == links.end() ? first : between(links, first, to);
}

pe_link* manager::find_pe_link(const cover& from)
{
    validate_pe_links();
    return first_leaving(pe_links, from);
}

pe_link* manager::find_pe_link(const cover& from, const cover& to)
{
    pe_link* first = find_pe_link(from);
    return first == pe_links.end() ? first : between(pe_links, first, to);
}

// Passes the link through if its far cover resolves and the npc may take it now; otherwise null.
link* manager::follow_link(link* step, const uobject* npc)
{
    if (!step)
        return nullptr;
    const cover* to = step->to.object_nolink().get();
    return to && may_take(*to, npc, now_ms()) ? step : nullptr;
}

// Takes the first suitable link in table order. A mask of 0 accepts every type; otherwise one
// shared bit is enough, so mask 2 accepts type 3 and refuses 4. Unlike find_link, failure is null
// and not links.end().
link* manager::follow_link(const cover& from, const uobject* npc, u8 mask)
{
    for (link* at = find_link(from); at != links.end() && at->from.object_nolink().get() == &from; ++at)
        if ((mask == 0 || (at->lnk_type & mask) != 0) && follow_link(at, npc))
            return at;
    return nullptr;
}

// Returns the first far cover of the wanted type that the npc may take, or an empty pointer. The
// time is read once so that all candidates are judged at the same moment.
gtl::weak_ptr<cover> manager::follow_pe_link(const cover& from, const uobject* npc, s32 type_class)
{
    const u32 now = now_ms();
    for (pe_link* at = find_pe_link(from); at != pe_links.end() && at->from.object_nolink().get() == &from; ++at) {
        const gtl::weak_ptr<cover> to = at->to.object_nolink();
        const cover* target = to.get();
        const cover_type* type = target ? type_of(*target) : nullptr;
        if (type && type->type == type_class && may_take(*target, npc, now))
            return to;
    }
    return {};
}

// ---- human combat covers and distances ----------------------------------------------------------

float manager::find_human_combat_cover(gtl::weak_ptr<cover>& out, const human_combat_cover*& record,
                                       human_combat_cover_evaluator& evaluator, void* argument)
{
    out.reset();
    record = nullptr;
    evaluator.initialize();
    float best = worst_rate;
    for (const human_combat_cover& each : hccs) {
        if (each.cover_id == cover::no_id)
            continue;
        // An evaluator that turns invalid ends the search, but the best found up to then is kept.
        if (!evaluator.valid())
            break;
        cover* item = find(each.cover_id).get();
        if (!item || !evaluator.accessible(*item))
            continue;
        float rate = best;
        if (evaluator.evaluate(*item, each, argument, rate, nullptr, 0) && rate > best) {
            out = gtl::weak_ptr<cover>(item);
            record = &each;
            best = rate;
        }
    }
    evaluator.finalize(out.get());
    return best;
}

// `estimated` is the straight distance scaled by a coefficient stored per pair of indices. It
// stays equal to the straight one where the table has no usable code, and both are -1 if either
// cover has no ground cell.
bool manager::est_distance(const cover& a, u32 index_a, const cover& b, u32 index_b, float& straight,
                           float& estimated) const
{
    straight = estimated = std::sqrt(distance_squared(a.position, b.position));
    if (index_a == index_b)
        return true;
    if (a.ground_cell == -1 || b.ground_cell == -1) {
        straight = estimated = -1.0f;
        return true;
    }
    // Ordering the indices makes a,b and b,a share one entry. Pairs are numbered as a triangle:
    // (0,1) is 0, (0,2) is 1, (1,2) is 2. Indices 2 and 5 give 2 + 5 * 4 / 2 = 12.
    const u64 low = std::min(index_a, index_b), high = std::max(index_a, index_b);
    const u64 pair = low + high * (high - 1) / 2;
    // A table shorter than the pairs (a damaged level) estimates nothing.
    if (pair / 2 >= pe_dist_infos.size())
        return true;
    // Two codes share a byte, the even pair in the low half: pair 12 is the low half of byte 6,
    // pair 13 the high half.
    const u8 byte = pe_dist_infos[u32(pair / 2)];
    const u8 code = (pair & 1) ? byte >> 4 : byte & 0x0F;
    // Codes count from 1, so code 1 reads coefficient 0, and code 0 means no coefficient.
    if (code != 0 && code <= pe_dist_coefs.size())
        estimated = straight * pe_dist_coefs[code - 1u];
    return true;
}

// The indices come from the records' addresses, so both must be elements of hccs itself; a copy
// would give a meaningless index.
bool manager::est_distance(const human_combat_cover& a, const human_combat_cover& b, float& straight,
                           float& estimated)
{
    const cover* ca = find(a.cover_id).get();
    const cover* cb = find(b.cover_id).get();
    if (!ca || !cb) {
        straight = estimated = -1.0f;
        return true;
    }
    return est_distance(*ca, u32(&a - hccs.data()), *cb, u32(&b - hccs.data()), straight, estimated);
}

// ---- ranking by links -------------------------------------------------------------------------

namespace {

// Lies between the -1 of an entry still waiting for its target and the ranks from 1 up, so one
// comparison tells them apart.
constexpr float unranked = -0.001f;

// The entry whose cover is `target`, or null.
cover_entry* entry_of(u_vector<cover_entry>& entries, const cover* target)
{
    for (cover_entry& e : entries)
        if (e.item == target)
            return &e;
    return nullptr;
}

} // namespace

// Ranks each entry one above the entry its link leads to, then sorts ascending, so link targets
// come before the covers that lead to them. For A to B to C, listed in that order and unranked, C
// gets 1 in the first pass, B 2 in the second and A 3 in the third, giving C, B, A. Entries left
// at -1 by a cycle sort first.
void manager::sort_by_links(u_vector<cover_entry>& entries)
{
    validate_links();
    // Each pass must change an entry: on a cycle of unranked entries no
    // pass does, and those entries stay unranked.
    for (bool changed = true; changed;) {
        changed = false;
        for (cover_entry& e : entries) {
            // Entries that arrive already ranked keep their rank and link, so callers must pass in
            // a negative rank for those to be worked out.
            if (e.rank > unranked || !e.item)
                continue;
            const link* chosen = nullptr;
            // Stays 1 when no usable link leads to another listed entry, which makes this entry
            // the end of a chain.
            float rank = 1.0f;
            for (link* at = find_link(*e.item); at != links.end() && at->from.object_nolink().get() == e.item; ++at) {
                const link_inner_pair* inner = link_inner_type(at->lnk_type);
                if (at->move_action.size() == 0 || !inner || !(inner->mask & 1))
                    continue;
                const cover_entry* target = entry_of(entries, at->to.object_nolink().get());
                if (!target || target == &e)
                    continue;
                chosen = at;
                // The first usable link settles the matter even if its target has no rank yet; the
                // entry then waits at -1 for a later pass.
                rank = target->rank > unranked ? target->rank + 1.0f : -1.0f;
                break;
            }
            if (e.link != chosen || e.rank != rank)
                changed = true;
            e.link = chosen;
            e.rank = rank;
        }
    }
    _shell_sort(entries.data(), entries.size(),
               [](const cover_entry& a, const cover_entry& b) { return a.rank < b.rank; });
}

// ---- listeners ---------------------------------------------------------------------------------

void manager::on_pass_cover(const gtl::weak_ptr<cover>& item, const link* step, const gtl::weak_ptr<uobject>& npc)
{
    (void)step;
    // The size is read again each round and entries are reached by index, so a listener added
    // during a call is visited too.
    for (u32 i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->on_pass_cover(item, npc);
}

} // namespace ucover
