#pragma once
// Writers of the session's packets as they travel (the type byte, then
// the payload the network core's own writers give), one for every type
// from 2 to 13, and of the records the packet-dispatch fuzz target reads:
// {role, peer slot, u16 length, packet}. Tests and the fuzz seeds build
// their packets with them.

#include <string>
#include <vector>

#include "core/types.h"
#include "network/net_packets.h"

namespace vfx::net {

using bytes = std::vector<u8>;

bytes slot_packet(u16 slot, u16 entity, u16 word);
bytes map_packet(const std::string& map);
bytes peer_address_packet(u32 slot, u32 address, u16 port);
bytes peer_gone_packet(u32 slot);
bytes prop_set_packet(u8 slot, const net_packets::client_cfg_prop& map);
bytes player_prop_packet(u16 slot, u16 id, s32 value);
bytes team_prop_packet(u16 team, u16 id, s32 value);
bytes team_packet(u32 team);
bytes name_packet(const std::string& name, u32 slot);
bytes client_props_packet(const net_packets::client_cfg_prop& map);
bytes ready_packet(u8 slot, bool clear_team);
bytes team_choice_packet(u16 slot, s32 team);

// The fuzz record's roles: which core receives it, and as what event.
enum class role : u8 { host_receive = 0, client_receive = 1, host_connect = 2, host_disconnect = 3 };
// Appends one record {role, peer slot, u16 length, packet} to `out`.
void add_record(bytes& out, role who, u8 peer_slot, const bytes& packet);

} // namespace vfx::net
