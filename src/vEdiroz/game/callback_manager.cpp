/*
 * Queues callbacks under a spin lock and runs them in batches outside it. A run copies the pending
 * entries to a second list and empties the first, so what callbacks add meanwhile waits for the
 * next run. Removals edit the pending list at once and, while a run is on, are also recorded for
 * the running thread, which applies them before its next entry. Each change of the pending list
 * republishes its size, which lets process return without locking when nothing waits.
 */
#include "vEdiroz/game/callback_manager.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"

using lock_guard = threading::scoped_lock<threading::spin_lock>;

void game_callback_manager::add(const serializable_callback& callback)
{
    // A copy first: `callback` may be an entry of this list, which the
    // growth moves.
    const serializable_callback copy = callback;
    lock_guard hold(m_lock);
    (void)m_pending.push_back(copy);
    count_changed();
}

bool game_callback_manager::exist(const serializable_callback& callback) const
{
    lock_guard hold(m_lock);
    for (const serializable_callback& entry : m_pending)
        if (entry == callback)
            return true;
    return false;
}

void game_callback_manager::remove(const serializable_callback& callback)
{
    // The removal holds a copy: `callback` may be an entry of this list,
    // which the removal moves.
    withdraw(removal{callback, nullptr});
}

void game_callback_manager::remove_target(const void* target)
{
    withdraw(removal{serializable_callback(), target});
}

void game_callback_manager::withdraw(const removal& which)
{
    lock_guard hold(m_lock);
    // The index stays put after an erase, because the last entry has moved into the gap and is
    // still untested. Removing A from A, B, A, C gives C, B, A and then C, B; the survivors can
    // therefore run in another order than they were added.
    for (u32 i = 0; i < m_pending.size();) {
        if (which.matches(m_pending[i]))
            m_pending.erase_fast(i);
        else
            ++i;
    }
    count_changed();
    if (!m_run_in_progress)
        return;
    if (!m_removed.push_back(which))
        rlog("! callback list: no memory to hold a removal back from the run in progress");
    // Bumped after the record is stored and with release order, so a run that sees the new value
    // through its acquire load finds the record once it takes the lock.
    m_removals.fetch_add(1, std::memory_order_release);
}

u32 game_callback_manager::append_erase(game_callback_manager& other)
{
    lock_guard hold(m_lock);
    const u32 moved = other.m_pending.size();
    if (moved == 0)
        return 0;
    // Both the limit and the room are settled before the first copy, so a refusal leaves both
    // lists whole: 40,000 pending plus 30,000 moved is over 65,535 and moves nothing.
    const u32 need = m_pending.size() + moved;
    if (need > 0xFFFF || !m_pending.inner_try_reserve<0, 0>(need))
        return 0;
    for (const serializable_callback& entry : other.m_pending)
        (void)m_pending.push_back(entry);
    other.m_pending.truncate(0);
    other.count_changed();
    count_changed();
    return moved;
}

u32 game_callback_manager::take_pending(u32& removals_seen)
{
    lock_guard hold(m_lock);
    // Read under the lock, which every removal bumps the counter under: a
    // removal after this point is seen by the run.
    removals_seen = m_removals.load(std::memory_order_relaxed);
    const u32 count = m_pending.size();
    if (m_running.capacity() < count)
        m_running.release();
    if (!m_running.assign(m_pending.begin(), m_pending.end()))
        return 0;
    m_pending.clear(m_pending.capacity() > inline_entries);
    count_changed();
    // Set under the same lock as the copy, so a removal either still finds its entry pending or
    // sees the run and records itself; none falls in between.
    m_run_in_progress = true;
    return count;
}

// Entries are blanked in place rather than erased, so the index and count held by process stay
// valid. Those before `from` have already been called.
void game_callback_manager::blank_removed(u32 from)
{
    lock_guard hold(m_lock);
    for (const removal& removed : m_removed)
        for (u32 i = from; i < m_running.size(); ++i)
            if (removed.matches(m_running[i]))
                m_running[i] = serializable_callback();
    m_removed.truncate(0);
}

void game_callback_manager::process()
{
    if (pending() == 0)
        return;
    u32 removals_seen = 0;
    const u32 count = take_pending(removals_seen);
    for (u32 i = 0; i < count; ++i) {
        const u32 removals = m_removals.load(std::memory_order_acquire);
        if (removals != removals_seen) {
            removals_seen = removals;
            blank_removed(i);
        }
        const serializable_callback entry = m_running[i];
        if (!entry.empty())
            entry();
    }
    // The flag drops and the leftover records go under one lock: a removal recorded during the
    // last callback has nothing left to blank.
    lock_guard hold(m_lock);
    m_run_in_progress = false;
    m_removed.release();
    m_running.release();
}

void game_callback_manager::clear()
{
    // A run in progress keeps the entries it has already taken.
    lock_guard hold(m_lock);
    m_pending.release();
    count_changed();
}

void game_callback_manager::save_active(u_archive& archive) const
{
    lock_guard hold(m_lock);
    // The count must match the records: temporary callbacks write none.
    u32 count = 0;
    for (const serializable_callback& entry : m_pending)
        count += entry.saved();
    archive.w_u32(0, "cb", "u32", count);
    for (const serializable_callback& entry : m_pending)
        serializable_callback::serialize(archive, "cb", &entry);
}

void game_callback_manager::load_active(u_archive& archive, u16)
{
    // The count is tested before any room is asked for: 500 callbacks with 120 bytes unread are
    // refused at once.
    const u32 count = archive.r_u32(0, "cb");
    // Every record takes one byte at least (its type).
    if (archive.failed() || count > 0xFFFF || count > u32(archive.unread())) {
        rlog("! callback list: %u saved callbacks do not fit the list or the data; the list loads empty", count);
        clear();
        return;
    }
    // Built aside without the lock, so the pending list is replaced only after every record was
    // read, and other threads wait just for the move.
    list loaded;
    if (!loaded.resize(count)) {
        rlog("! callback list: no memory for %u saved callbacks; the list loads empty", count);
        clear();
        return;
    }
    for (serializable_callback& entry : loaded)
        serializable_callback::deserialize(archive, "cb", &entry);
    if (archive.failed()) {
        rlog("! callback list: the saved callbacks are cut short; the list loads empty");
        clear();
        return;
    }
    lock_guard hold(m_lock);
    m_pending = std::move(loaded);
    count_changed();
}
