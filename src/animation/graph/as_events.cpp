/*
 * Appending only marks the set stale, so sorting and compaction in place run once, when a reader
 * asks for them.
 */
#include "animation/graph/as_events.h"

#include <cmath>

#include "core/containers/shell_sort.h"

namespace as {

bool anim_event_set::add(const anim_event& event)
{
    m_valid = false;
    return m_events.push_back(event);
}

void anim_event_set::clear()
{
    m_events.clear();
    m_valid = true;
}

void anim_event_set::make_valid()
{
    if (m_valid)
        return;
    m_valid = true;
    _shell_sort(m_events.data(), m_events.size(), [](const anim_event& a, const anim_event& b) {
        return a.name < b.name || (a.name == b.name && a.progress < b.progress);
    });
    u32 kept = 0;
    for (u32 i = 0; i < m_events.size(); ++i) {
        // The comparison is with the last kept event: of progress 0.5, 0.5006 and 0.5012 under one
        // name, the second goes and the third stays, 0.0012 from the first.
        const bool repeat = kept > 0 && m_events[kept - 1].name == m_events[i].name &&
                            std::fabs(m_events[kept - 1].progress - m_events[i].progress) < 0.001f;
        if (repeat)
            continue;
        if (kept != i)
            m_events[kept] = m_events[i];
        ++kept;
    }
    (void)m_events.resize(kept);
}

const anim_event* anim_event_set::find(const str_shared& name) const
{
    // m_valid is not tested here, so on a stale set the match need not have the lowest progress.
    for (const anim_event& event : m_events)
        if (event.name == name)
            return &event;
    return nullptr;
}

} // namespace as
