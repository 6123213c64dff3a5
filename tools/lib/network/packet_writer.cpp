/*
 * Puts a type byte in front of payloads produced by the core's own writers, so the layout of each
 * payload stays defined in one place. Each public function only pairs a type with a writer and
 * hands both to one shared template, which runs the writer at once. The last function instead
 * frames a finished packet for a stream of records.
 */
#include "network/packet_writer.h"

namespace vfx::net {

namespace {

// The type byte, then what the core's writer appended.
template <class Write>
bytes packet(u8 type, Write write)
{
    // The writer fills a separate buffer, so when it reports failure anything it had already
    // appended is dropped and the caller receives the type byte alone, not an empty vector.
    u_vector32<u8> payload;
    bytes out{type};
    if (!write(payload))
        return out;
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace

bytes slot_packet(u16 slot, u16 entity, u16 word)
{
    return packet(net_packets::slot, [&](u_vector32<u8>& p) { return net_packets::write_slot(p, slot, entity, word); });
}

bytes map_packet(const std::string& map)
{
    return packet(net_packets::map, [&](u_vector32<u8>& p) { return net_packets::write_text(p, map.c_str()); });
}

bytes peer_address_packet(u32 slot, u32 address, u16 port)
{
    return packet(net_packets::peer_address,
                  [&](u_vector32<u8>& p) { return net_packets::write_peer_address(p, slot, address, port); });
}

bytes peer_gone_packet(u32 slot)
{
    // Shares its type byte with the peer address packet; only the payload tells the two apart.
    return packet(net_packets::peer_address, [&](u_vector32<u8>& p) { return net_packets::write_peer_gone(p, slot); });
}

bytes prop_set_packet(u8 slot, const net_packets::client_cfg_prop& map)
{
    return packet(net_packets::prop_set, [&](u_vector32<u8>& p) { return net_packets::write_prop_set(p, slot, map); });
}

bytes player_prop_packet(u16 slot, u16 id, s32 value)
{
    return packet(net_packets::player_prop,
                  [&](u_vector32<u8>& p) { return net_packets::write_prop_change(p, slot, id, value); });
}

bytes team_prop_packet(u16 team, u16 id, s32 value)
{
    // Same payload writer as for a player's property, with the team in the slot's place, so the
    // type byte alone says which is meant.
    return packet(net_packets::team_prop,
                  [&](u_vector32<u8>& p) { return net_packets::write_prop_change(p, team, id, value); });
}

bytes team_packet(u32 team)
{
    return packet(net_packets::team, [&](u_vector32<u8>& p) { return net_packets::write_u32(p, team); });
}

bytes name_packet(const std::string& name, u32 slot)
{
    return packet(net_packets::name, [&](u_vector32<u8>& p) { return net_packets::write_name(p, name.c_str(), slot); });
}

bytes client_props_packet(const net_packets::client_cfg_prop& map)
{
    return packet(net_packets::client_props, [&](u_vector32<u8>& p) { return net_packets::write_cfg(p, map); });
}

bytes ready_packet(u8 slot, bool clear_team)
{
    return packet(net_packets::ready, [&](u_vector32<u8>& p) { return net_packets::write_ready(p, slot, clear_team); });
}

bytes team_choice_packet(u16 slot, s32 team)
{
    return packet(net_packets::team_choice,
                  [&](u_vector32<u8>& p) { return net_packets::write_team_choice(p, slot, team); });
}

void add_record(bytes& out, role who, u8 peer_slot, const bytes& packet)
{
    out.push_back(u8(who));
    out.push_back(peer_slot);
    // The length goes low byte first: 300 bytes are stored as 44, then 1. Two bytes carry it, so a
    // packet must not exceed 65535 bytes for the length to match what follows.
    out.push_back(u8(packet.size()));
    out.push_back(u8(packet.size() >> 8));
    out.insert(out.end(), packet.begin(), packet.end());
}

} // namespace vfx::net
