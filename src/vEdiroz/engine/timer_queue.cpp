/*
 * Keeps timers as a binary heap ordered by due time, runs those whose time has passed, and writes
 * and restores them with a save. Beside the heap, an open-addressed hash table counts the waiting
 * entries of each callback, so that gettime and remove can give up early without scanning the
 * heap. Heap and table change together under m_lock: insert raises the count for the entry it
 * pushes, while execute and remove take it away again. Saves hold the time left rather than the
 * due time, and loading adds it to the new clock.
 */
#include "vEdiroz/engine/timer_queue.h"

#include <algorithm>
#include <utility>

#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace {

// Temporary callbacks write nothing at all, so counting them would leave
// the reader one callback short: only these kinds are saved.
bool saveable(const serializable_callback& callback)
{
    // Kinds 4 to 7 carry the temporary mark and fail the upper bound. Kind 3 passes although it
    // loads empty, because it still writes a record that the count must cover.
    const serializable_callback_type kind = callback.kind();
    return kind != serializable_callback::kind_plain && kind <= serializable_callback::kind_block_unrestored;
}

// The heap's comparison: std's heaps keep the greatest at the root, so the
// entry that runs first must compare greatest.
struct runs_later {
    template <class E>
    bool operator()(const E& a, const E& b) const
    {
        // Equal due times fall back on the order number, lower first, so timers added for the same
        // time run in the order of their adding.
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
};

} // namespace

// ---- callback counts ----

u32 timer_queue::callback_counts::home(const serializable_callback& callback) const
{
    const u64 target = reinterpret_cast<u64>(callback.target());
    const u64 function = reinterpret_cast<u64>(callback.function());
    const u64 mixed = (target ^ (function << 32 | function >> 32)) * 0x9E3779B97F4A7C15ull;
    // The mask stands in for a remainder, which needs the power-of-two size that grow keeps.
    return u32(mixed >> 32) & (m_slots.size() - 1);
}

// Answers the callback's slot, or the free slot where it would go. The table must not be empty,
// and the probe ends only because increment keeps at least three quarters of the slots free.
u32 timer_queue::callback_counts::find(const serializable_callback& callback) const
{
    const u32 mask = m_slots.size() - 1;
    u32 index = home(callback);
    while (m_slots[index].count != 0 && !(m_slots[index].callback == callback))
        index = (index + 1) & mask;
    return index;
}

u32 timer_queue::callback_counts::count(const serializable_callback& callback) const
{
    return m_used == 0 ? 0 : m_slots[find(callback)].count;
}

// Slots are placed anew because each home depends on the table's size. On failure the old table is
// put back, so the counts stay valid.
bool timer_queue::callback_counts::grow()
{
    u_vector32<slot> old = std::move(m_slots);
    const u32 size = old.empty() ? 16 : old.size() * 2;
    if (!m_slots.resize(size)) {
        m_slots = std::move(old);
        return false;
    }
    for (const slot& each : old)
        if (each.count != 0)
            m_slots[find(each.callback)] = each;
    return true;
}

bool timer_queue::callback_counts::increment(const serializable_callback& callback)
{
    u32 index = m_slots.empty() ? 0 : find(callback);
    if (!m_slots.empty() && m_slots[index].count != 0) {
        ++m_slots[index].count;
        return true;
    }
    // 16 slots take four different callbacks; the fifth gives 20 > 16 and doubles the table. An
    // empty table also grows here, 4 > 0.
    if ((m_used + 1) * 4 > m_slots.size()) {
        if (!grow())
            return false;
        // The index found before growing belongs to the old table.
        index = find(callback);
    }
    m_slots[index] = slot{callback, 1};
    ++m_used;
    return true;
}

// The callback must have a count: at zero the decrement would wrap.
void timer_queue::callback_counts::decrement(const serializable_callback& callback)
{
    const u32 index = find(callback);
    if (--m_slots[index].count == 0)
        erase_slot(index);
}

void timer_queue::callback_counts::erase(const serializable_callback& callback)
{
    if (m_used == 0)
        return;
    const u32 index = find(callback);
    if (m_slots[index].count != 0)
        erase_slot(index);
}

void timer_queue::callback_counts::erase_slot(u32 index)
{
    // Moves back every later slot of the run that may sit no earlier than
    // its home, so that no lookup meets a hole before its callback.
    const u32 mask = m_slots.size() - 1;
    m_slots[index].count = 0;
    --m_used;
    for (u32 next = (index + 1) & mask; m_slots[next].count != 0; next = (next + 1) & mask) {
        // With 16 slots, a hole at 15 and an entry at 1 whose home is 14, the distances are 3 and
        // 2, so it moves; with home 0 it is 1 and 2, and it stays.
        const u32 wanted = home(m_slots[next].callback);
        // The slot may fill the hole when its home is not in (hole, next].
        if (((next - wanted) & mask) >= ((next - index) & mask)) {
            m_slots[index] = m_slots[next];
            m_slots[next].count = 0;
            index = next;
        }
    }
}

void timer_queue::callback_counts::clear()
{
    m_slots.release();
    m_used = 0;
}

// ---- the queue ----

void timer_queue::add(const serializable_callback& callback, u32 due)
{
    if (callback.empty()) {
        rlog("! timer_queue: an empty callback was not queued");
        return;
    }
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    insert(callback, due);
}

// The caller holds m_lock. Counting comes first, so a refused push has only the count to undo.
void timer_queue::insert(const serializable_callback& callback, u32 due, bool older)
{
    if (!m_counts.increment(callback)) {
        rlog("! timer_queue: no room for a timer due at %u", due);
        return;
    }
    if (!m_entries.push_back(entry{due, older ? --m_oldest : ++m_newest, callback})) {
        m_counts.decrement(callback);
        rlog("! timer_queue: no room for a timer due at %u", due);
        return;
    }
    std::push_heap(m_entries.begin(), m_entries.end(), runs_later{});
}

void timer_queue::execute(u32 now)
{
    for (;;) {
        serializable_callback callback;
        {
            threading::scoped_lock<threading::spin_lock> hold(m_lock);
            // A timer due at 500 waits at now = 500 and runs at 501.
            if (m_entries.empty() || m_entries.front().due >= now)
                return;
            std::pop_heap(m_entries.begin(), m_entries.end(), runs_later{});
            callback = m_entries.back().callback;
            m_entries.pop_back();
            m_counts.decrement(callback);
        }
        // Called with the lock released, so the callback may itself add or remove timers. The loop
        // then looks at the root afresh.
        callback();
    }
}

void timer_queue::sort_latest_first(u_vector<entry>& list)
{
    std::sort(list.begin(), list.end(), runs_later{});
}

void timer_queue::gettime(const serializable_callback& callback, u_vector<u32>& out)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    if (m_counts.count(callback) == 0)
        return;
    u_vector<entry> found;
    for (const entry& each : m_entries)
        if (each.callback == callback && !grown(found.push_back(each), "timer due times"))
            break;
    sort_latest_first(found);
    for (const entry& each : found)
        if (!grown(out.push_back(each.due), "timer due times"))
            break;
}

// Drops every entry of the callback, however many times it was added.
bool timer_queue::remove(const serializable_callback& callback)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    if (m_counts.count(callback) == 0)
        return false;
    m_counts.erase(callback);
    u32 kept = 0;
    for (u32 i = 0; i < m_entries.size(); ++i)
        if (!(m_entries[i].callback == callback))
            m_entries[kept++] = m_entries[i];
    (void)m_entries.resize(kept);  // shrinking is never refused
    // Closing the gaps breaks the heap order, so it is built again.
    std::make_heap(m_entries.begin(), m_entries.end(), runs_later{});
    return true;
}

void timer_queue::clear()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    m_entries.clear();
    m_counts.clear();
    m_newest = middle_order;
    m_oldest = middle_order;
}

u32 timer_queue::size()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return m_entries.size();
}

void timer_queue::save_active(u_archive& archive, u32 now)
{
    u_vector<entry> saved;
    for (const entry& each : m_entries)
        if (saveable(each.callback) && !grown(saved.push_back(each), "saved timers"))
            break;
    sort_latest_first(saved);
    archive.w_u32(0, "size", "u32", saved.size());
    // Without timers "queue" is not written, and load_active stops at the same point.
    if (saved.empty())
        return;
    archive.w_u32(0, "queue", "u32", saved.size());
    for (const entry& each : saved) {
        // An overdue timer wraps: due 900 at now 1000 gives -100 modulo 2^32, and loading at 5000
        // makes it 4900, still overdue.
        archive.w_u32(0, "time", "u32", each.due - now);
        serializable_callback::serialize(archive, "cb", &each.callback);
    }
}

void timer_queue::load_active(u_archive& archive, u32 now)
{
    clear();
    const u32 count = archive.r_u32(0, "size");
    if (count == 0)
        return;
    // Checked before reserving, so a damaged count cannot ask for a huge block; the 64-bit product
    // cannot overflow.
    if (count > u_vector<entry>::max_count || u64(count) * saved_entry_min_bytes > u64(archive.unread())) {
        rlog("! timer_queue: saved count %u does not fit the save, no timers loaded", count);
        return;
    }
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        m_entries.reserve(count);
    }
    archive.r_u32(0, "queue");
    for (u32 i = 0; i < count; ++i) {
        const u32 remaining = archive.r_u32(0, "time");
        serializable_callback callback;
        serializable_callback::deserialize(archive, "cb", &callback);
        if (callback.empty())
            continue;
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        // Records come latest first, so each takes a lower order than the one before. Of A and B
        // due together, A added first, B is read first and A second, and A again runs first.
        insert(callback, now + remaining, true);
    }
    if (archive.failed()) {
        rlog("! timer_queue: damaged saved timers, no timers loaded");
        clear();
    }
}
