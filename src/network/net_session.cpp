// The session's life: connect (offline, hosting, joining), the two forms
// of disconnect, the map hook and the end of a load.

#include <utility>

#include "core/log/log.h"
#include "core/math/urandom.h"
#include "network/net_console.h"
#include "network/net_core.h"
#include "vEdiroz/engine/cengine.h"

// Sets up and tears down the player table, the host and the local slot. The local slot is 0 for
// single play and hosting, and -1 from a join until the slot is known. A level change goes through
// disconnect with keep set, which resets the records but leaves the connections open; on_map then
// sends the map to the connected clients and steps the session number. When the load ends,
// loader_finished moves a local player in state qsave_sent on to ready.
bool net_core::network_game()
{
    return engine.network_mode != 0;
}

u8 net_core::next_session()
{
    // Runs 0 to 6 and back to 0; the 7 that connect sets also leads to 0. The number must fit the
    // three bits it has in a snapshot's header byte.
    session = session >= 6 ? 0 : u8(session + 1);
    return session;
}

void net_core::net_difficulty(u8 difficulty)
{
    // The exchange returns the old value, so setting the same difficulty again sends nothing; a
    // new one is stored even when there is no session.
    if (s_difficulty.exchange(difficulty, std::memory_order_relaxed) == difficulty)
        return;
    if (!unet || unet->local_slot != 0)
        return;
    unet->send_slot_packets();
    if (net_world* world = net_world::installed())
        world->apply_difficulty();
}

void net_core::net_survival_mode(bool on)
{
    if (s_survival_mode.exchange(on, std::memory_order_relaxed) == on)
        return;
    if (unet && unet->local_slot == 0)
        unet->send_slot_packets();
}

void net_core::send_slot_packets()
{
    for (u32 slot = 1; slot < players.size(); ++slot)
        send_slot_packet(slot);
}

void net_core::reset_teams()
{
    for (u8 i = 0; i < net_packets::team_count; ++i) {
        teams[i].index = i;
        teams[i].name(str_shared());
        teams[i].props_clear();
    }
}

void net_core::connect(const char* address)
{
    // A running session is not opened twice: only the persistent values are restored. A join still
    // waiting for its slot (-1) does not stop here and connects anew.
    if (host && local_slot != -1) {
        restore_persistent();
        return;
    }
    const s32 mode_before = engine.network_mode;
    if (address)
        engine.network_mode = 1;
    const bool network = address || engine.network_mode != 0;
    // Single play's record outlives its sessions (its values are the
    // game's difficulty and diary); a network session starts afresh.
    if (network || players.size() != 1) {
        players.clear();
        if (!grown(players.push_back(net_player{}), "player table"))
            return;
    }
    if (network && !open_host(address)) {
        // No session is left behind.
        engine.network_mode = mode_before;
        players.clear();
        return;
    }
    if (!network)
        host = offline_host;
    // Must come before net_name below, which returns at once while the local slot lies outside the
    // table.
    local_slot = 0;
    // No running session has 7, as the draw below and next_session stay within 0 to 6. A joiner
    // therefore drops the host's snapshots until receive_qsave gives it the real number.
    session = 7;
    reset_teams();
    if (address) {
        player_connect(0);
        ready_sent = 0;
        local_slot = -1;
        m_stamped = false;
        return;
    }
    net_player& local = players[0];
    net_name(net_console::name());
    restore_persistent();
    // The host applies the events from the next one made (single play too).
    local.next_event = next_event_id;
    local.push_entity_id();
    local.entity_id = net_player::no_entity;
    local.object = gtl::weak_ptr<uobject>();
    local.state(net_player::ready);
    session = u8(urandom::game.draw() % 7);
}

void net_core::disconnect(u32 keep)
{
    // A level ends but the session goes on: the host and the peers stay, while teams, properties
    // and player states start again.
    if (keep) {
        clear_events();
        // Copied before reset_teams clears them; the persistent ones are put back at the end of
        // this branch.
        const u_vector16<s32> team_values = teams[0].props;
        reset_teams();
        for (u32 slot = 0; slot < players.size(); ++slot) {
            net_player& player = players[slot];
            // Single play's values (the difficulty) outlive the level.
            if (host != offline_host || slot != 0)
                player.props_clear();
            if (local_slot != 0)
                continue;
            if (slot == 0) {
                player.push_entity_id();
                player.entity_id = net_player::no_entity;
                player.object = gtl::weak_ptr<uobject>();
                player.state(net_player::ready);
            } else if (player.peer && player.state() >= net_player::map_sent && player.state() <= net_player::playing) {
                // A client that was already sent a map, up to one in play, goes through the
                // connect step again for the next level; one in an earlier state is left as it is.
                player_connect(slot);
            }
        }
        restore_persistent();
        const net_world* world = net_world::installed();
        // Only persistent properties return. If the copy holds 4 values, id 2 gets its old value
        // and id 6 the table's default. Without a world the loop does not run.
        for (u32 id = 0; world && id < world->prop_count(); ++id)
            if (s32 def = 0; world->prop_persistent(id, def))
                (void)teams[0].prop(id, id < team_values.size() ? team_values[id] : def, 0);
        clear_events();
        return;
    }
    // Single play's record stays unless a network session ends.
    const bool network_session = host && host != offline_host;
    {
        threading::scoped_lock<threading::mutex> hold(enet_lock);
        engine.network_mode = 0;
    }
    update_input();
    {
        threading::scoped_lock<threading::spin_lock> queue(queue_lock);
        send_queue.clear();
    }
    clear_events();
    {
        // Closing the host and clearing both fields under one hold means that a thread taking
        // enet_lock finds either the whole session or none.
        threading::scoped_lock<threading::mutex> hold(enet_lock);
        close_host();
        host = nullptr;
        local_slot = -1;
    }
    // The records leave their teams first, so the team-size listeners hear
    // of it; the steps never read the table.
    if (network_session || players.size() != 1) {
        for (u32 slot = 0; slot < players.size(); ++slot)
            player_clear(slot);
        players.clear();
    }
    relevant_clear();
    m_refusals.clear();
    clear_events();
}

void net_core::on_map(const char* map)
{
    if (!host || local_slot != 0 || !map || !map[0])
        return;
    for (u32 slot = 1; slot < players.size(); ++slot)
        if (players[slot].state() == net_player::connected && players[slot].peer)
            player_map(slot, map);
    if (host != offline_host)
        update_net_output_mt();
    // From here on, snapshots that carry the old number are dropped by receive_snapshot, so state
    // from the last level does not reach the new one.
    next_session();
}

void net_core::loader_finished()
{
    if (local_slot < 0 || u32(local_slot) >= players.size())
        return;
    if (players[u32(local_slot)].state() != net_player::qsave_sent)
        return;
    if (local_slot != 0)
        send_ready();
    player_server_ready(u32(local_slot), false, true);
}

// The caller must have checked that the local slot is within the table, as loader_finished does.
// The state becomes ready even when the packet cannot be written.
void net_core::send_ready()
{
    players[u32(local_slot)].state(net_player::ready);
    u_vector32<u8> bytes;
    if (net_packets::write_ready(bytes, u8(local_slot), false) && !players.empty())
        send_packet(players[0].peer, net_packets::ready, bytes.data(), bytes.size(), 0);
    ready_sent = 1;
}

void net_core::on_error()
{
    if (net_world* world = net_world::installed())
        world->host_lost();
}

void net_core::net_name(const str_shared& name)
{
    if (local_slot < 0 || u32(local_slot) >= players.size())
        return;
    players[u32(local_slot)].name(name);
    u_vector32<u8> bytes;
    if (!net_packets::write_name(bytes, name.c_str(), u32(local_slot)))
        return;
    for (u32 slot = 0; slot < players.size(); ++slot)
        if (s32(slot) != local_slot)
            send_packet(players[slot].peer, net_packets::name, bytes.data(), bytes.size(), 0);
}
