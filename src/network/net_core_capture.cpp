// The network core's capture events and team properties (net_capture.h).

#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_event_local.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The trigger's reference; none for a trigger that no machine could find.
bool reference(const vs::block* trigger, net_events::vs_block_info& out)
{
    // out is filled even when the answer is false, so callers use it only after true.
    out = net_events::vs_block_info::serialize(trigger);
    return out.entity() != net_events::no_entity;
}

} // namespace

void net_core::send_ctf(const gtl::weak_ptr<uobject>& object, const vs::block* trigger, bool leave)
{
    net_events::vs_block_info block;
    // The host test comes first, so a client's call neither serializes the trigger nor sends
    // anything.
    if (is_host() && reference(trigger, block))
        route(net_events::make_ctf(session, net_event_world::id_of(object), block, leave));
}

void net_core::send_hq(const vs::block* trigger)
{
    net_events::vs_block_info block;
    if (is_host() && reference(trigger, block))
        route(net_events::make_hq(session, block));
}

u32 net_core::captures_queued() { return pending({net_events::kind_ctf, net_events::kind_hq}); }

net_team* net_core::team_target(u8 team, u32 property)
{
    // Null tells the callers to change nothing. The range check on team has to come before teams
    // is indexed below.
    if (!is_host() || engine.network_mode == 0 || property == no_property || team >= net_packets::team_count)
        return nullptr;
    // The record gets its own index on each access, before a caller changes a property through it.
    teams[team].index = team;
    return &teams[team];
}

bool net_core::team_prop_bit(u8 team, u32 property, u32 bit, bool value)
{
    net_team* record = team_target(team, property);
    if (!record || bit >= 32)
        return false;
    (void)(value ? record->prop_bit_set(property, bit) : record->prop_bit_clear(property, bit));
    // True means that the target and the bit were valid, not that the bit changed: the record's
    // own result is dropped.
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
    // Reading needs neither the host nor a network mode; a team out of range reads as 0.
    return team < net_packets::team_count ? u32(teams[team].prop(property)) : 0;
}
