#pragma once
// net_packets: the wire form of the session's packets.
//
// Every message is one ENet packet: byte 0 the type, then the payload,
// little-endian. This header holds the type table (ENet flags, channel),
// the client's send restrictions, the accept constant, the check every
// received payload passes before it is read, and the writers of the
// payloads the core sends (the test tools write their fixtures with them).
//
// Threads: pure functions and constants; any thread.

#include "core/containers/u_vector.h"
#include "core/types.h"

namespace net_packets {

enum type : u8 {
    snapshot = 0,
    events = 1,
    slot = 2,
    map = 3,
    quick_save = 4,
    peer_address = 5,
    prop_set = 6,
    player_prop = 7,
    team_prop = 8,
    team = 9,
    name = 10,
    client_props = 11,
    ready = 12,
    team_choice = 13,
    type_count = 14
};

// ENet flags by type: 1 reliable, 4 the caller's bytes are not copied.
inline constexpr u32 flags[type_count] = {0, 1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1};
inline constexpr u8 channel[type_count] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1};
// How many packets of a type a client sends in one batch, the newest
// first: -1 any, 0 none.
inline constexpr s8 cs_restrictions[16] = {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 1, 1, -1, -1, 0};
// The connect data that both sides send; another value is refused.
inline constexpr u32 accept_constant = 0x56455a31;
// Slots are carried in 5 bits: 31 is no player, so 0..30 are usable.
inline constexpr u32 slot_limit = 31;
inline constexpr u32 team_count = 3;
// Packet 12: the slot in bits 0-4, the clear-team request in bit 5.
inline constexpr u8 ready_slot_mask = 0x1F;
inline constexpr u8 ready_clear_team = 0x20;

// Why a payload (the bytes after the type byte) cannot be read as its
// type says, or null when it can. `at_host`: the receiver is the host.
// `prop_count`: the ids the game's property table defines.
const char* payload_fault(u8 type, const u8* payload, u32 length, bool at_host, u32 prop_count);

// Little-endian reads of a checked payload.
inline u16 read_u16(const u8* at) { return u16(at[0] | (at[1] << 8)); }
inline u32 read_u32(const u8* at) { return u32(at[0]) | (u32(at[1]) << 8) | (u32(at[2]) << 16) | (u32(at[3]) << 24); }

// A sorted map of property id to value: count, then {id, value} pairs.
struct prop_pair {
    u32 id;
    s32 value;
};
using client_cfg_prop = u_vector<prop_pair>;
// Stores the value of the id, keeping the ids sorted.
bool cfg_set(client_cfg_prop& map, u32 id, s32 value);

// The payload writers (the type byte not included). Each appends to
// `out`; false when it cannot grow.
bool write_slot(u_vector32<u8>& out, u16 slot, u16 entity, u16 word);
bool write_text(u_vector32<u8>& out, const char* text);
bool write_peer_address(u_vector32<u8>& out, u32 slot, u32 address, u16 port);
bool write_peer_gone(u_vector32<u8>& out, u32 slot);
bool write_cfg(u_vector32<u8>& out, const client_cfg_prop& map);
bool write_prop_set(u_vector32<u8>& out, u8 slot, const client_cfg_prop& map);
bool write_prop_change(u_vector32<u8>& out, u16 index, u16 id, s32 value);
bool write_u32(u_vector32<u8>& out, u32 value);
bool write_name(u_vector32<u8>& out, const char* name, u32 slot);
bool write_ready(u_vector32<u8>& out, u8 slot, bool clear_team);
bool write_team_choice(u_vector32<u8>& out, u16 slot, s32 team);

} // namespace net_packets
