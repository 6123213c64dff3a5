// The network core's capture events and team properties (net_capture.h).

#include <utility>

#include "core/log/log.h"
#include "network/net_core.h"
#include "vEdiroz/engine/cengine.h"

void net_core::send_ctf(const gtl::weak_ptr<uobject>& object, vs::inet_ctf* block, bool leave)
{
    if (!block || !is_host())
        return;
    capture_event event;
    event.ctf = block;
    event.object = object;
    event.leave = leave;
    queue_capture(event);
}

void net_core::send_hq(vs::inet_hq* block)
{
    if (!block || !is_host())
        return;
    capture_event event;
    event.hq = block;
    queue_capture(event);
}

void net_core::queue_capture(const capture_event& event)
{
    threading::scoped_lock<threading::spin_lock> hold(m_capture_lock);
    if (!m_captures.push_back(event))
        rlog("! net: the capture event queue is full, an event is dropped");
}

void net_core::forget_capture_target(const void* block)
{
    const auto blank = [block](u_vector<capture_event>& events) {
        for (capture_event& event : events) {
            if (static_cast<const void*>(event.ctf) == block || static_cast<const void*>(event.hq) == block) {
                event.ctf = nullptr;
                event.hq = nullptr;
            }
        }
    };
    threading::scoped_lock<threading::spin_lock> hold(m_capture_lock);
    blank(m_captures);
    blank(m_applying);
}

void net_core::apply_captures()
{
    {
        threading::scoped_lock<threading::spin_lock> hold(m_capture_lock);
        std::swap(m_applying, m_captures);
    }
    // Each entry is read again under the lock: a block told before may
    // have destroyed a later one, which blanked its entries.
    for (u32 i = 0;; ++i) {
        capture_event event;
        {
            threading::scoped_lock<threading::spin_lock> hold(m_capture_lock);
            if (i >= m_applying.size()) {
                m_applying.clear();
                break;
            }
            event = m_applying[i];
        }
        if (event.ctf)
            event.ctf->eval_state(event.object, event.leave);
        else if (event.hq)
            event.hq->ev_captured();
    }
}

u32 net_core::captures_queued()
{
    threading::scoped_lock<threading::spin_lock> hold(m_capture_lock);
    return m_captures.size();
}

void net_core::team_prop_bit(u8 team, u32 property, u32 bit, bool value)
{
    if (!is_host() || engine.network_mode == 0 || property == no_property || team >= team_slots || bit >= 32)
        return;
    u_vector<team_property>& props = m_team_props[team];
    team_property* found = nullptr;
    for (team_property& each : props)
        if (each.id == property)
            found = &each;
    if (!found) {
        if (!props.push_back(team_property{property, 0})) {
            rlog("! net: no room for team %u's property %u", u32(team), property);
            return;
        }
        found = &props[props.size() - 1];
    }
    const u32 mask = 1u << bit;
    found->value = value ? (found->value | mask) : (found->value & ~mask);
}

u32 net_core::team_prop(u8 team, u32 property) const
{
    if (team >= team_slots)
        return 0;
    for (const team_property& each : m_team_props[team])
        if (each.id == property)
            return each.value;
    return 0;
}
