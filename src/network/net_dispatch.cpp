// The dispatcher: the main thread's handling of what the input step took,
// with the acceptance of new connections, the choice of their slot and the
// exchange of peer addresses.

#include <enet/enet.h>

#include <cstring>
#include <utility>

#include "core/log/log.h"
#include "network/net_console.h"
#include "network/net_core.h"
#include "network/net_packets.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The storage is counted by reference, so a broadcast can put this one payload into the queue
// records of several peers.
gtl::intrusive_ptr<vfs::istorage> storage_of(const u_vector32<u8>& bytes)
{
    gtl::intrusive_ptr<vfs::istorage> payload(new vfs::istorage());
    payload->w(bytes.data(), bytes.size());
    return payload;
}

// How many property ids the game's table defines.
u32 prop_table_size()
{
    const net_world* world = net_world::installed();
    return world ? world->prop_count() : 0;
}

} // namespace

// Makes slot a valid index by appending default players: with 1 entry and slot 3 it appends three.
// After false, slot must not be used as an index, though entries appended before the failure stay.
bool net_core::grow_players(u32 slot)
{
    if (slot >= net_packets::slot_limit)
        return false;
    while (players.size() <= slot)
        if (!grown(players.push_back(net_player{}), "player table"))
            return false;
    return true;
}

s32 net_core::slot_of_peer(net_player::net_peer peer) const
{
    // Slots without a connection hold a null peer, so a null argument would otherwise match the
    // first of them.
    if (!peer)
        return -1;
    for (u32 slot = 0; slot < players.size(); ++slot)
        if (players[slot].peer == peer)
            return s32(slot);
    return -1;
}

s32 net_core::slot_of_sender(const enet_event& record) const
{
    if (const s32 slot = slot_of_peer(record.peer); slot >= 0)
        return slot;
    // A client's peer to another client is the one it opened; the other's
    // packets come over the one that client opened, from the same address.
    for (u32 slot = 0; slot < players.size(); ++slot) {
        const ENetPeer* peer = players[slot].peer;
        if (peer && peer->address.host == record.address && peer->address.port == record.port)
            return s32(slot);
    }
    return -1;
}

// Returns a slot for a newcomer, but does not make sure that it exists: the caller has to pass it
// to grow_players. Slot 0 is the host's, so the search starts at 1.
u32 net_core::choose_slot()
{
    for (u32 slot = 1; slot < players.size(); ++slot) {
        net_player& player = players[slot];
        if (player.state() == net_player::free)
            return slot;
        // A player who left keeps the slot while its entity lives; after that the slot is emptied
        // before it is given out again.
        if (player.state() == net_player::left && !player_entity_alive(slot)) {
            player_empty(slot);
            return slot;
        }
    }
    // No slot can be reused, so this is the index just past the end: 4 taken entries give 4. An
    // empty table gives 1, and growing to it creates slot 0 as well.
    return players.empty() ? 1 : players.size();
}

// Logs a refused packet at most once a second for each pair of peer and type, so a stream of bad
// packets cannot flood the log.
void net_core::refuse(const enet_event& record, u8 type, const char* reason)
{
    const s32 now = now_ms();
    for (refusal& each : m_refusals)
        if (each.peer == record.peer && each.type == type) {
            // A silent refusal leaves at_ms alone, so a steady stream still shows up: after a line
            // at 5000, one at 5400 is skipped and one at 6000 is logged.
            if (now - each.at_ms < 1000)
                return;
            each.at_ms = now;
            rlog("! net: packet %u from %X:%d: %s", u32(type), record.address, s32(record.port), reason);
            return;
        }
    (void)m_refusals.push_back(refusal{record.peer, type, now});
    rlog("! net: packet %u from %X:%d: %s", u32(type), record.address, s32(record.port), reason);
}

void net_core::update_input()
{
    u_vector<enet_event> taken;
    {
        // The lock covers only the swap. Handlers called from dispatch queue packets and take
        // queue_lock themselves, so it has to be free by then.
        threading::scoped_lock<threading::spin_lock> hold(queue_lock);
        if (input_queue.empty())
            return;
        std::swap(taken, input_queue);
    }
    for (enet_event& record : taken)
        dispatch(record);
}

void net_core::dispatch(enet_event& record)
{
    switch (record.kind) {
    case ENET_EVENT_TYPE_CONNECT:
        // Only the host gives out slots. On a client this event just reports that a connection it
        // takes part in is up.
        if (local_slot == 0)
            dispatch_connect(record);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        dispatch_disconnect(record);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        // dispatch_receive reads the type from byte 0 and subtracts 1 from the size, so an empty
        // payload must stop here.
        if (record.payload && record.payload->size() > 0)
            dispatch_receive(record);
        break;
    default:
        break;
    }
}

void net_core::dispatch_connect(const enet_event& record)
{
    rlog("[net] incoming connection to %X:%d", record.address, s32(record.port));
    const u32 slot = choose_slot();
    if (!grow_players(slot)) {
        rlog("! net: no free slot for %X:%d, disconnecting", record.address, s32(record.port));
        // ENet is also called from the network steps on the pool, so the main thread takes
        // enet_lock around its own ENet calls.
        threading::scoped_lock<threading::mutex> hold(enet_lock);
        enet_peer_disconnect_now(record.peer, 0);
        return;
    }
    // The others get the slot's property set while the newcomer's peer is not yet stored.
    u_vector32<u8> empty_set;
    if (net_packets::write_prop_set(empty_set, u8(slot), net_packets::client_cfg_prop()))
        broadcast_packet(net_packets::prop_set, storage_of(empty_set), net_packets::channel[net_packets::prop_set],
                         slot);
    // The peer has to be in the table before exchange_addresses, which reads it back without a
    // null test.
    players[slot].peer = record.peer;
    relevant_new_pid(slot);
    player_connect(slot);
    exchange_addresses(slot);
}

void net_core::exchange_addresses(u32 slot)
{
    const ENetPeer* newcomer = players[slot].peer;
    // The first pass tells the newcomer about the other clients. With 4 entries it visits 3, 2 and
    // 1; slot 0 is left out because each client already has its connection to the host.
    for (u32 other = players.size(); other-- > 1;) {
        const ENetPeer* peer = players[other].peer;
        if (other == slot || !peer)
            continue;
        u_vector32<u8> where;
        if (net_packets::write_peer_address(where, other, peer->address.host, peer->address.port))
            send_packet(players[slot].peer, net_packets::peer_address, where.data(), where.size(), 0);
    }
    // The second pass tells the other clients where the newcomer is, so both sides open a
    // connection of their own.
    for (u32 other = players.size(); other-- > 1;) {
        if (other == slot || !players[other].peer)
            continue;
        u_vector32<u8> where;
        if (net_packets::write_peer_address(where, slot, newcomer->address.host, newcomer->address.port))
            send_packet(players[other].peer, net_packets::peer_address, where.data(), where.size(), 0);
    }
}

void net_core::dispatch_disconnect(const enet_event& record)
{
    if (local_slot != 0) {
        // A client gives up only when it loses slot 0, the host; a lost link to another client
        // changes nothing here.
        if (!players.empty() && players[0].peer == record.peer && record.peer)
            on_error();
        return;
    }
    for (u32 slot = 1; slot < players.size(); ++slot) {
        if (players[slot].peer != record.peer || !record.peer)
            continue;
        rlog("[net] disconnect %X:%d", record.address, s32(record.port));
        player_disconnect(slot);
        relevant_drop_pid(slot);
        u_vector32<u8> gone;
        // This goes out under the same type as an address. receive_peer_address tells the two
        // apart by length, taking less than 10 bytes as a departure.
        if (net_packets::write_peer_gone(gone, slot))
            broadcast_packet(net_packets::peer_address, storage_of(gone), 0, slot);
        return;
    }
}

void net_core::dispatch_receive(const enet_event& record)
{
    const u8* bytes = record.payload->begin();
    const u8 type = bytes[0];
    const u8* payload = bytes + 1;
    // The length leaves out the type byte, so a packet with nothing but its type has length 0.
    const u32 length = u32(record.payload->size()) - 1;
    if (type >= net_packets::type_count)
        return;
    const bool at_host = local_slot == 0;
    // The handlers below read at fixed offsets, so the payload is checked for its type before any
    // of them runs.
    if (const char* fault = net_packets::payload_fault(type, payload, length, at_host, prop_table_size()))
        return refuse(record, type, fault);
    const s32 sender = slot_of_sender(record);
    // Below 1 covers both -1, an unknown peer, and 0, the host's own slot.
    if (at_host && sender < 1)
        return refuse(record, type, "a peer that is no player");
    // A name is the one type that a client takes from someone other than the host.
    if (!at_host && type != net_packets::name && sender != 0)
        return refuse(record, type, "not from the host");
    switch (type) {
    case net_packets::slot:
        return receive_slot(payload);
    case net_packets::map:
        if (local_slot >= 0 && u32(local_slot) < players.size())
            player_map(u32(local_slot), reinterpret_cast<const char*>(payload));
        return;
    case net_packets::peer_address:
        return receive_peer_address(payload, length);
    case net_packets::snapshot:
        // A round trip of 0xFFFF is passed on as no delay; 120 ms is passed on as 60.
        if (const char* fault = receive_snapshot(payload, length, record.rtt == 0xFFFF ? 0 : record.rtt / 2u, sender))
            refuse(record, type, fault);
        return;
    case net_packets::quick_save:
        return receive_qsave(payload, length, record.rtt == 0xFFFF ? 0 : record.rtt / 2u);
    case net_packets::events:
        // Half the round trip: the packet's way here.
        return process_events(payload, length, record.rtt == 0xFFFF ? 0 : record.rtt / 2u, sender, record.address,
                              record.port);
    default:
        if (!receive_player_packet(u32(sender), type, payload, length))
            refuse(record, type, "names a slot other than the sender's");
        return;
    }
}

// Takes the slot, entity and state that the host packed in send_slot_packet. It may come more than
// once: if the state already matches, the connect or play step is skipped, but difficulty and
// network mode are still taken over.
void net_core::receive_slot(const u8* payload)
{
    const u32 slot = net_packets::read_u16(payload);
    const u16 entity = net_packets::read_u16(payload + 2);
    const u16 word = net_packets::read_u16(payload + 4);
    if (!grow_players(slot))
        return;
    local_slot = s32(slot);
    relevant_new_pid(slot);
    net_player& local = players[slot];
    if (local.state() == net_player::free || local.state() != (word & 7)) {
        // Without an entity the player is only connected; with one it goes straight into play.
        if (entity == net_player::no_entity)
            player_connect(slot);
        else
            player_play(slot, entity);
        net_name(net_console::name());
        restore_persistent();
    }
    difficulty_from_host((word >> 5) & 0xF);
    engine.network_mode = (word >> 9) & 0xF;
}

void net_core::receive_peer_address(const u8* payload, u32 length)
{
    const u32 slot = net_packets::read_u32(payload);
    // The host's connection and this machine's own slot must not be replaced or closed by an
    // address packet.
    if (s32(slot) == local_slot || slot == 0)
        return;
    if (length < 10) {
        if (slot < players.size() && players[slot].peer) {
            threading::scoped_lock<threading::mutex> hold(enet_lock);
            enet_peer_disconnect_now(players[slot].peer, 0);
            players[slot].peer = nullptr;
        }
        return;
    }
    ENetAddress address{};
    // ENet keeps the host address in network byte order, so its four bytes are copied as they are;
    // the port is a number in the machine's own order.
    std::memcpy(&address.host, payload + 4, 4);
    address.port = net_packets::read_u16(payload + 8);
    ENetPeer* peer = nullptr;
    {
        threading::scoped_lock<threading::mutex> hold(enet_lock);
        // This only starts the connection. The constant goes along as the connect data, which a
        // host compares in its input step.
        peer = enet_host_connect(host, &address, 4, net_packets::accept_constant);
    }
    if (!peer || !grow_players(slot))
        return;
    players[slot].peer = peer;
}

void net_core::send_slot_packet(u32 slot)
{
    if (slot == 0 || slot >= players.size() || !players[slot].peer)
        return;
    const net_player& player = players[slot];
    // Bits 0 to 4 hold the state field, 5 to 8 the difficulty and 9 to 12 the network mode. State
    // 3, difficulty 2 and mode 1 give 3 + 64 + 512 = 579, and receive_slot must shift by the same
    // amounts.
    const u16 word = u16(((player.flags >> net_player::state_shift) & 0x1F) | ((u32(net_difficulty()) & 0xF) << 5) |
                         ((u32(engine.network_mode) & 0xF) << 9));
    u_vector32<u8> bytes;
    if (net_packets::write_slot(bytes, u16(slot), player.entity_id, word))
        send_packet(player.peer, net_packets::slot, bytes.data(), bytes.size(), 0);
}

void net_core::difficulty_from_host(u32 difficulty)
{
    console()->execute("g_game_difficulty %u", difficulty);
}
