/*
 * Keeps a listener's back pointer and its list's entries in step: add, remove and both destructors
 * update the two sides, so either may go first. Removal inside a walk leaves an empty entry that
 * squeeze closes later. The gold-spend helper stands apart from this.
 */
#include "objects/vs/player_triggers.h"

#include "core/log/log.h"

namespace vs {

linked_listener::~linked_listener()
{
    leave();
}

void linked_listener::leave()
{
    if (m_list)
        m_list->remove(this);
}

listener_list_base::~listener_list_base()
{
    for (linked_listener* listener : m_items)
        if (listener)
            listener->m_list = nullptr;
}

bool listener_list_base::add(linked_listener* listener)
{
    if (!listener || listener->m_list == this)
        return listener != nullptr;
    // Appended before the old list is left, so a failed append leaves the listener linked where it
    // was.
    if (!m_items.push_back(listener)) {
        rlog("!G player: a script trigger list is full (%u); the trigger is not told", u32(m_items.size()));
        return false;
    }
    if (listener->m_list)
        listener->m_list->remove(listener);
    listener->m_list = this;
    return true;
}

bool listener_list_base::remove(linked_listener* listener)
{
    if (!contains(listener))
        return false;
    listener->m_list = nullptr;
    for (u32 i = 0; i < m_items.size(); ++i) {
        if (m_items[i] != listener)
            continue;
        // Inside a walk the entry is only emptied, so that the walk's
        // positions stay where they were.
        if (m_walking != 0) {
            m_items[i] = nullptr;
            ++m_holes;
        } else {
            m_items.erase_fast(i);
        }
        break;
    }
    return true;
}

void listener_list_base::squeeze()
{
    u32 kept = 0;
    // {A, null, C} becomes {A, C}: kept never passes i, so no unread entry is overwritten.
    for (u32 i = 0; i < m_items.size(); ++i)
        if (m_items[i])
            m_items[kept++] = m_items[i];
    (void)m_items.resize(kept);
    m_holes = 0;
}

// An amount of 30 of kind 4 gives {0, -30, 0, 0}; the smallest amount gives INT32_MAX, as its
// negation would overflow.
itrigger_gold_spend::money_spend itrigger_gold_spend::money_spend::of(s32 amount, u8 kind)
{
    money_spend spend;
    int place = -1;
    switch (kind) {
    case 1: place = 0; break;
    case 4: place = 1; break;
    case 2: place = 2; break;
    case 8: place = 3; break;
    default: break;
    }
    // Minus the amount, kept in range for the smallest amount.
    if (place >= 0)
        spend.values[place] = amount == INT32_MIN ? INT32_MAX : -amount;
    return spend;
}

} // namespace vs
