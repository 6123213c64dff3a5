#include "vEdiroz/engine/timer_queue.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace {

// Temporary callbacks write nothing at all, so counting them would leave
// the reader one callback short: only these kinds are saved.
bool saveable(const serializable_callback& callback)
{
    const serializable_callback_type kind = callback.kind();
    return kind != serializable_callback::kind_plain && kind <= serializable_callback::kind_block_unrestored;
}

} // namespace

void timer_queue::add(const serializable_callback& callback, u32 due)
{
    if (callback.empty()) {
        rlog("! timer_queue: an empty callback was not queued");
        return;
    }
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    insert(callback, due);
}

void timer_queue::insert(const serializable_callback& callback, u32 due, bool older)
{
    // The first entry that runs before the new one: due earlier, or due at
    // the same time and queued before it.
    u32 low = 0;
    u32 high = m_entries.size();
    while (low < high) {
        const u32 middle = (low + high) / 2;
        const u32 other = m_entries[middle].due;
        if (other > due || (older && other == due))
            low = middle + 1;
        else
            high = middle;
    }
    if (!m_entries.insert(low, entry{due, callback}))
        rlog("! timer_queue: no room for a timer due at %u", due);
}

void timer_queue::execute(u32 now)
{
    for (;;) {
        serializable_callback callback;
        {
            threading::scoped_lock<threading::spin_lock> hold(m_lock);
            if (m_entries.empty() || m_entries.back().due >= now)
                return;
            callback = m_entries.back().callback;
            m_entries.pop_back();
        }
        callback();
    }
}

void timer_queue::gettime(const serializable_callback& callback, u_vector<u32>& out)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    for (const entry& each : m_entries)
        if (each.callback == callback && !grown(out.push_back(each.due), "timer due times"))
            break;
}

bool timer_queue::remove(const serializable_callback& callback)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    bool removed = false;
    for (u32 i = m_entries.size(); i-- > 0;) {
        if (m_entries[i].callback == callback) {
            m_entries.erase(i);
            removed = true;
        }
    }
    return removed;
}

void timer_queue::clear()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    m_entries.clear();
}

u32 timer_queue::size()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return m_entries.size();
}

void timer_queue::save_active(u_archive& archive, u32 now)
{
    u32 count = 0;
    for (const entry& each : m_entries)
        count += saveable(each.callback) ? 1 : 0;
    archive.w_u32(0, "size", "u32", count);
    if (count == 0)
        return;
    archive.w_u32(0, "queue", "u32", count);
    for (const entry& each : m_entries) {
        if (!saveable(each.callback))
            continue;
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
        insert(callback, now + remaining, true);
    }
    if (archive.failed()) {
        rlog("! timer_queue: damaged saved timers, no timers loaded");
        clear();
    }
}
