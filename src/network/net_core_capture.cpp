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

net_team* net_core::team_target(u8 team, u32 property)
{
    if (!is_host() || engine.network_mode == 0 || property == no_property || team >= net_packets::team_count)
        return nullptr;
    teams[team].index = team;
    return &teams[team];
}

bool net_core::team_prop_bit(u8 team, u32 property, u32 bit, bool value)
{
    net_team* record = team_target(team, property);
    if (!record || bit >= 32)
        return false;
    (void)(value ? record->prop_bit_set(property, bit) : record->prop_bit_clear(property, bit));
    return true;
}

void net_core::team_prop(u8 team, u32 property, s32 value)
{
    if (net_team* record = team_target(team, property))
        (void)record->prop(property, value, 0);
}

void net_core::team_prop_change(u8 team, u32 property, s32 delta)
{
    if (net_team* record = team_target(team, property))
        (void)record->prop_change(property, delta);
}

u32 net_core::team_prop(u8 team, u32 property) const
{
    return team < net_packets::team_count ? u32(teams[team].prop(property)) : 0;
}
