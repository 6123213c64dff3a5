/*
 * Checks packet payloads before they are read, and writes them. payload_fault picks a layout by
 * type and returns the reason for a refusal, or null. The writers append little-endian fields to a
 * byte buffer and must produce the layouts it accepts. A writer that returns false may already
 * have appended its earlier fields, so the caller should not send that buffer.
 */
#include "network/net_packets.h"

#include <cstring>

namespace net_packets {

namespace {

// A zero-terminated text that starts the payload: its length with the
// zero, or 0 when the payload holds no zero.
u32 text_size(const u8* payload, u32 length)
{
    const void* zero = length ? std::memchr(payload, 0, length) : nullptr;
    return zero ? u32(static_cast<const u8*>(zero) - payload) + 1 : 0;
}

// count × 8 + 4 bytes from `at`, every id inside the table.
const char* cfg_fault(const u8* at, u32 length, u32 prop_count)
{
    if (length < 4)
        return "too short for its count";
    const u64 count = read_u32(at);
    // Counted in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and match a
    // payload of 4 bytes. The match also keeps the loop below inside the payload.
    if (count * 8 + 4 != length)
        return "count does not match its length";
    for (u64 i = 0; i < count; ++i)
        if (read_u32(at + 4 + i * 8) >= prop_count)
            return "property id past the table";
    return nullptr;
}

bool only_from_host(u8 kind)
{
    return kind >= slot && kind <= name && kind != name;
}

bool only_to_host(u8 kind)
{
    return kind == client_props || kind == ready || kind == team_choice;
}

} // namespace

const char* payload_fault(u8 kind, const u8* payload, u32 length, bool at_host, u32 prop_count)
{
    // Type and direction are settled before any payload byte is read; each case then tests the
    // length before it reads a field.
    if (kind >= type_count)
        return "unknown type";
    if (at_host && only_from_host(kind))
        return "a host's packet sent to the host";
    if (!at_host && only_to_host(kind))
        return "a client's packet sent to a client";
    switch (kind) {
    case slot:
        if (length != 8)
            return "not 8 bytes";
        return read_u16(payload) >= slot_limit ? "slot out of range" : nullptr;
    case map:
        // The lengths agree only when the first zero is the last byte, so text with bytes after
        // its end is refused. The test of length catches an empty payload, where both are 0.
        return text_size(payload, length) == length && length ? nullptr : "not one zero-terminated text";
    case peer_address:
        // The short form is what write_peer_gone produces, the long one adds the address and port
        // of write_peer_address.
        if (length != 4 && length != 10)
            return "not 4 or 10 bytes";
        return read_u32(payload) >= slot_limit ? "slot out of range" : nullptr;
    case prop_set:
        if (length < 1)
            return "empty";
        if (payload[0] >= slot_limit)
            return "slot out of range";
        return cfg_fault(payload + 1, length - 1, prop_count);
    case player_prop:
    case team_prop:
    case team_choice:
        if (length != 8)
            return "not 8 bytes";
        // The first word is a team for team_prop and a player slot for the other two types, so the
        // limit depends on the type.
        if (read_u16(payload) >= (kind == team_prop ? team_count : slot_limit))
            return kind == team_prop ? "team out of range" : "slot out of range";
        if (kind != team_choice && read_u16(payload + 2) >= prop_count)
            return "property id past the table";
        if (kind == team_choice && read_u32(payload + 4) >= team_count)
            return "team out of range";
        return nullptr;
    case team:
        if (length != 4)
            return "not 4 bytes";
        return (read_u32(payload) & 0xFF) >= team_count ? "team out of range" : nullptr;
    case name: {
        const u32 text = text_size(payload, length);
        // The name "bob" takes 4 bytes with its zero, so the payload must be 8 long, with the slot
        // at byte 4.
        if (!text || text + 4 != length)
            return "not a zero-terminated name and a slot";
        return read_u32(payload + text) >= slot_limit ? "slot out of range" : nullptr;
    }
    case client_props:
        return cfg_fault(payload, length, prop_count);
    case ready:
        if (length != 1)
            return "not 1 byte";
        return (payload[0] & ready_slot_mask) >= slot_limit ? "slot out of range" : nullptr;
    case events:
        // Read event by event (net_event_reader.h), each checked there.
        return length < 2 ? "no event" : nullptr;
    case snapshot:
        // Read record by record (net_core::receive_snapshot).
        return length < 13 ? "shorter than its head" : nullptr;
    case quick_save:
        // Checked whole by its reader, which leaves the session on a fault
        // (net_core::qsave_fault).
        return nullptr;
    default:
        return "no reader for this type";
    }
}

bool cfg_set(client_cfg_prop& map, u32 id, s32 value)
{
    // Keeps the map in ascending id order without repeats: `at` stops at the first id not below
    // the new one, which is either the entry to overwrite or the place to insert. False comes only
    // from a failed insert.
    u32 at = 0;
    while (at < map.size() && map[at].id < id)
        ++at;
    if (at < map.size() && map[at].id == id) {
        map[at].value = value;
        return true;
    }
    return map.insert(at, prop_pair{id, value});
}

namespace {

bool put(u_vector32<u8>& out, const void* data, u32 size)
{
    // The old size is where the new bytes go, so it is taken before the resize. The data pointer
    // is fetched after it, since growing may move the buffer.
    const u32 at = out.size();
    if (!out.resize(at + size))
        return false;
    if (size)
        std::memcpy(out.data() + at, data, size);
    return true;
}

bool put_u16(u_vector32<u8>& out, u16 value)
{
    const u8 bytes[2] = {u8(value), u8(value >> 8)};
    return put(out, bytes, 2);
}

} // namespace

bool write_u32(u_vector32<u8>& out, u32 value)
{
    const u8 bytes[4] = {u8(value), u8(value >> 8), u8(value >> 16), u8(value >> 24)};
    return put(out, bytes, 4);
}

bool write_slot(u_vector32<u8>& out, u16 slot_index, u16 entity, u16 word)
{
    // The last zero word fills the payload to the 8 bytes payload_fault asks for.
    return put_u16(out, slot_index) && put_u16(out, entity) && put_u16(out, word) && put_u16(out, 0);
}

bool write_text(u_vector32<u8>& out, const char* text)
{
    return put(out, text, u32(std::strlen(text)) + 1);
}

bool write_peer_address(u_vector32<u8>& out, u32 slot_index, u32 address, u16 port)
{
    // The address as ENet holds it, network order, its bytes as they lie.
    return write_u32(out, slot_index) && put(out, &address, 4) && put_u16(out, port);
}

bool write_peer_gone(u_vector32<u8>& out, u32 slot_index)
{
    return write_u32(out, slot_index);
}

bool write_cfg(u_vector32<u8>& out, const client_cfg_prop& map)
{
    if (!write_u32(out, map.size()))
        return false;
    // Each pair takes 8 bytes after the 4-byte count, the size cfg_fault works out.
    for (const prop_pair& pair : map)
        if (!write_u32(out, pair.id) || !write_u32(out, u32(pair.value)))
            return false;
    return true;
}

bool write_prop_set(u_vector32<u8>& out, u8 slot_index, const client_cfg_prop& map)
{
    return put(out, &slot_index, 1) && write_cfg(out, map);
}

bool write_prop_change(u_vector32<u8>& out, u16 index, u16 id, s32 value)
{
    return put_u16(out, index) && put_u16(out, id) && write_u32(out, u32(value));
}

bool write_name(u_vector32<u8>& out, const char* text, u32 slot_index)
{
    return write_text(out, text) && write_u32(out, slot_index);
}

bool write_ready(u_vector32<u8>& out, u8 slot_index, bool clear_team)
{
    // The mask keeps a large slot index out of the bits above the slot.
    const u8 byte = u8((slot_index & ready_slot_mask) | (clear_team ? ready_clear_team : 0));
    return put(out, &byte, 1);
}

bool write_team_choice(u_vector32<u8>& out, u16 slot_index, s32 new_team)
{
    // The zero word puts the team at byte 4, where payload_fault reads it.
    return put_u16(out, slot_index) && put_u16(out, 0) && write_u32(out, u32(new_team));
}

} // namespace net_packets
