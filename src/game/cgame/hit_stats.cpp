/*
 * Collects damage per attacker and wears it down again, with the hit list searched linearly on
 * each hit.
 */
#include "game/cgame/hit_stats.h"

#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"

void hit_stats::add(const gtl::weak_ptr<uobject>& object, float damage)
{
    const u32 now = engine.timing().engine_time();
    for (hit_stat& entry : m_stats) {
        if (entry.object == object) {
            entry.value += damage;
            entry.time = now;
            return;
        }
    }
    if (m_stats.push_back({object, damage, now}))
        return;
    if (!m_stats.empty())
        m_stats[m_stats.size() - 1] = {object, damage, now};
}

void hit_stats::update(float dt, float rate)
{
    const float decay = dt * rate;
    // After an erase the next entry has moved into place i, so i advances just for entries that
    // stay.
    for (u32 i = 0; i < m_stats.size();) {
        hit_stat& entry = m_stats[i];
        entry.value -= decay;
        if (entry.value > 0 && entry.object.get())
            ++i;
        else
            m_stats.erase(i);
    }
}
