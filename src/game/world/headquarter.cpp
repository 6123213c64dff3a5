/*
 * Moves a capture progress between 0 and 1: events set a direction and a clamped speed, advance
 * turns them into movement, and arriving at either end stops it and tells the listeners once. The
 * listeners are plain pointers that are not owned, so each must be removed before it is destroyed.
 */
#include "game/world/headquarter.h"

#include <algorithm>

bool headquarter::add_listener(listener* who)
{
    return is_listed(who) || m_listeners.push_back(who);
}

void headquarter::remove_listener(const listener* who)
{
    m_listeners.erase_fast_every(who);
}

float headquarter::boost(u32 class_id) const
{
    // The range test also catches no_class, 0xFFFFFFFF, which gets default_boost.
    return class_id < class_boosts.size() ? class_boosts[class_id] : default_boost;
}

void headquarter::vs_fwd(u32 class_id)
{
    m_forward = true;
    m_speed = std::clamp(boost(class_id), 0.0f, max_speed);
}

void headquarter::vs_bwd(u32 class_id)
{
    m_forward = false;
    m_speed = std::clamp(boost(class_id), 0.0f, max_speed);
}

void headquarter::vs_acc(u32 class_id)
{
    // At a speed of 9.95 a boost of 0.1 gives 10, not 10.05.
    m_speed = std::clamp(m_speed + boost(class_id), 0.0f, max_speed);
}

void headquarter::vs_decc(u32 class_id)
{
    m_speed = std::clamp(m_speed - boost(class_id), 0.0f, max_speed);
}

void headquarter::vs_pause()
{
    m_speed = 0.0f;
}

void headquarter::vs_captured()
{
    m_progress = 1.0f;
    m_speed = 0.0f;
    m_forward = true;
}

void headquarter::advance(float seconds)
{
    // The negated comparison also refuses a NaN, which would otherwise spoil the progress for
    // good.
    if (m_speed <= 0.0f || !(seconds > 0.0f))
        return;
    const float step = m_speed * seconds;
    if (m_forward) {
        if (m_progress >= 1.0f)
            return;
        m_progress = std::min(1.0f, m_progress + step);
        if (m_progress >= 1.0f) {
            // Cleared before the listeners are told, so that a speed one of them sets from inside
            // its call stays.
            m_speed = 0.0f;
            notify_captured();
        }
    } else {
        if (m_progress <= 0.0f)
            return;
        m_progress = std::max(0.0f, m_progress - step);
        if (m_progress <= 0.0f) {
            m_speed = 0.0f;
            notify_lost();
        }
    }
}

// Over a copy, so that a listener may join or leave from inside its call;
// one that left before its turn (it may be gone) is skipped.
template <class Call>
void headquarter::tell_listeners(Call call)
{
    const u_vector<listener*> told = m_listeners;
    for (listener* each : told)
        if (is_listed(each))
            call(*each);
}

bool headquarter::is_listed(const listener* who) const
{
    for (const listener* each : m_listeners)
        if (each == who)
            return true;
    return false;
}

void headquarter::notify_captured()
{
    tell_listeners([](listener& each) { each.on_captured(); });
}

void headquarter::notify_lost()
{
    tell_listeners([](listener& each) { each.on_lost(); });
}
