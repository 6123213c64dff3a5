/*
 * Finds a sense manager's owner through its memory, and keeps event handlers in one list per id.
 * The three registry methods take the same spin lock, and notifier() hands out the shared
 * instance.
 */
#include "ai/memory/feel_manager.h"

#include "ai/memory/memory_managers.h"

uobject* feel_manager::owner() const
{
    return m_memory ? m_memory->owner() : nullptr;
}

bool event_notifier::subscribe(int id, const handler& h)
{
    threading::scoped_lock hold(m_lock);
    for (entry& e : m_entries)
        if (e.id == id)
            return grown(e.handlers.push_back(h), "event handlers");
    if (!grown(m_entries.push_back(entry{id, {}}), "event entries"))
        return false;
    // If this push fails, the new entry stays with an empty list and a later subscribe reuses it.
    return grown(m_entries.back().handlers.push_back(h), "event handlers");
}

void event_notifier::unsubscribe(int id, const handler& h)
{
    threading::scoped_lock hold(m_lock);
    for (entry& e : m_entries) {
        if (e.id != id)
            continue;
        for (u32 i = 0; i < e.handlers.size(); ++i)
            if (e.handlers[i] == h) {
                // One match is removed per call, so a handler subscribed twice needs two calls.
                // The return also ends the loop whose indexes the erase has shifted.
                e.handlers.erase(i);
                return;
            }
    }
}

u32 event_notifier::subscribers(int id) const
{
    threading::scoped_lock hold(m_lock);
    for (const entry& e : m_entries)
        if (e.id == id)
            return e.handlers.size();
    return 0;
}

event_notifier& notifier()
{
    static event_notifier instance;
    return instance;
}
