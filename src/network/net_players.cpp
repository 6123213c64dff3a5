// The players' connection states with their listener notifications, and
// the replicated properties of players and teams: the change hooks, the
// persistent values of the local user and packets 6 to 13.

#include <cstring>
#include <utility>

#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_packets.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

bool alive_object(const gtl::weak_ptr<uobject>& object)
{
    // Without an installed world no object counts as alive, so the callers need no world check of
    // their own.
    const net_world* world = net_world::installed();
    return world && world->alive(object);
}

void send_bytes(net_core& core, net_player::net_peer peer, u32 type, const u_vector32<u8>& bytes)
{
    core.send_packet(peer, type, bytes.data(), bytes.size(), net_packets::channel[type]);
}

// The profile's map of the local user's persistent values; null without
// the profile state.
u_map<u32, s32>* profile_map()
{
    return xbox_state::instance ? &xbox_state::instance->net_properties() : nullptr;
}

} // namespace

bool net_core::player_entity_alive(u32 slot) const
{
    return slot < players.size() && alive_object(player_entity(slot));
}

// ---- connection states ---------------------------------------------------------------------------

void net_core::player_connect(u32 slot)
{
    net_player& player = players[slot];
    player.state(net_player::connected);
    // The host counts the connections made on this slot, wrapping from 255 to 0. A client has no
    // count of its own and writes 0xFF.
    player.counter(local_slot == 0 ? u8(player.counter() + 1) : 0xFF);
    player.object = gtl::weak_ptr<uobject>();
    player.entity_id = net_player::no_entity;
    player.entity_id_history[0] = player.entity_id_history[1] = net_player::no_entity;
    player.next_event = 0xFFFF;
    player.map_name = str_shared();
    // The reset above runs on both sides; from here on only the host acts, sending the slot packet
    // and telling its listeners.
    if (local_slot != 0)
        return;
    send_slot_packet(slot);
    notify_player_step(slot, player_step::connect);
}

void net_core::player_map(u32 slot, const char* map)
{
    net_player& player = players[slot];
    // Sending a map to a player clears the host's ready mark, which the next accepted ready packet
    // sets again in receive_player_packet.
    if (local_slot == 0)
        ready_sent = 0;
    player.state(net_player::map_sent);
    player.next_event = 0xFFFF;
    player.map_name = str_shared(map);
    // On a client this call means the host has named a map, so the world loads it. No packet goes
    // out and no listener is told.
    if (local_slot != 0) {
        if (net_world* world = net_world::installed())
            world->load_map(map);
        return;
    }
    u_vector32<u8> bytes;
    if (net_packets::write_text(bytes, map))
        send_bytes(*this, player.peer, net_packets::map, bytes);
    notify_player_step(slot, player_step::map);
}

void net_core::player_server_ready(u32 slot, bool clear_team, bool notify)
{
    net_player& player = players[slot];
    // This must run before entity_id is reset on the next line, since it is the current id that
    // moves into the history.
    player.push_entity_id();
    player.entity_id = net_player::no_entity;
    player.object = gtl::weak_ptr<uobject>();
    if (clear_team)
        player.team(net_player::team_none);
    player.state(net_player::ready);
    // Until a quick save hands a joiner the host's progress, a ready
    // player takes the game events from there on.
    if (local_slot == 0 && player.peer && player.next_event == 0xFFFF)
        player.next_event = host_event_progress();
    // The caller can silence the listeners with `notify`; the state change itself happens either
    // way.
    if (local_slot == 0 && notify)
        notify_player_step(slot, player_step::ready);
}

void net_core::player_play(u32 slot, u16 entity)
{
    net_player& player = players[slot];
    // The outgoing entity is saved in the history first. The cached object is then emptied,
    // because it belonged to the old id.
    player.push_entity_id();
    player.entity_id = entity;
    player.object = gtl::weak_ptr<uobject>();
    player.state(net_player::playing);
    if (local_slot != 0)
        return;
    send_slot_packet(slot);
    notify_player_step(slot, player_step::play);
}

void net_core::player_disconnect(u32 slot)
{
    // Listeners are told first, while the record still holds the player's name, peer, properties
    // and team, all of which are cleared below.
    notify_player_step(slot, player_step::disconnect);
    net_player& player = players[slot];
    player.next_event = 0xFFFF;
    player.peer = nullptr;
    player.name(str_shared());
    player.props_clear();
    change_team(slot, net_player::team_none, false);
    // The slot ends as left, not free; on the host player_empty makes that last step.
    player.state(net_player::left);
}

void net_core::player_send_qsave(u32 slot, const gtl::intrusive_ptr<vfs::istorage>& qsave)
{
    net_player& player = players[slot];
    if (local_slot == 0) {
        const net_world* world = net_world::installed();
        // These early returns leave the state at map_sent, so update_players tries again on its
        // next step instead of taking the player for served.
        if (!world || !world->level_running())
            return;
        if (player.peer) {
            if (!qsave || qsave->size() <= 0)
                return;
            send_packet(player.peer, net_packets::quick_save, qsave, net_packets::channel[net_packets::quick_save]);
            // The save carries the game's progress so far, so the player's events continue from
            // the host's present point. player_server_ready later finds this value set and leaves
            // it alone.
            player.next_event = host_event_progress();
        }
    }
    player.state(net_player::qsave_sent);
    if (local_slot == 0)
        notify_player_step(slot, player_step::qload);
}

void net_core::player_empty(u32 slot)
{
    if (local_slot == 0)
        players[slot].state(net_player::free);
}

void net_core::player_clear(u32 slot)
{
    // The team is left through change_team first, so that the size listeners hear of it.
    // Overwriting the record alone would change the team counts silently.
    change_team(slot, net_player::team_none, false);
    players[slot] = net_player{};
}

void net_core::send_ready(const gtl::weak_ptr<uobject>& object, bool clear_team)
{
    if (local_slot != 0 || !network_game())
        return;
    for (u32 slot = 0; slot < players.size(); ++slot)
        if (alive_object(players[slot].object) && players[slot].object == object) {
            player_server_ready(slot, clear_team, true);
            return;
        }
}

void net_core::update_local_origin()
{
    const net_world* world = net_world::installed();
    _vec3<float> view;
    // The view is copied only when view_position reports success; otherwise the last origin stays,
    // as `view` has no value of its own.
    if (world && local_slot >= 0 && u32(local_slot) < players.size() && world->view_position(view))
        players[u32(local_slot)].origin = view;
}

void net_core::update_local_body()
{
    net_world* world = net_world::installed();
    if (!world || !world->has_entities() || local_slot < 0 || u32(local_slot) >= players.size() ||
        players[u32(local_slot)].state() != net_player::playing)
        return;
    const gtl::weak_ptr<uobject> body = player_entity(u32(local_slot));
    if (player_entity_alive(u32(local_slot)) && world->is_living(body))
        world->play_local_body(body);
}

void net_core::update_players()
{
    // Both local updates run on clients too, so they come before the host check.
    update_local_body();
    update_local_origin();
    if (local_slot != 0)
        return;
    const net_world* world = net_world::installed();
    const str_shared map = world ? world->level_map() : str_shared();
    // With no map name there is nothing to send, so connected players wait in their state until a
    // level has one.
    if (map.size() == 0)
        return;
    // One quick save per step, shared by every player that takes one now.
    gtl::intrusive_ptr<vfs::istorage> qsave;
    // Kept apart from the pointer, so that a create_qsave that gave nothing is not repeated for
    // the next player in the same step.
    bool qsave_made = false;
    for (u32 slot = 1; slot < players.size(); ++slot)
        for (net_player::estate before = net_player::free; players[slot].peer && players[slot].state() != before;) {
            before = players[slot].state();
            if (before == net_player::connected) {
                player_map(slot, map.c_str());
            } else if (before == net_player::map_sent) {
                if (!qsave_made)
                    qsave = create_qsave(), qsave_made = true;
                player_send_qsave(slot, qsave);
            }
        }
}

// ---- properties -------------------------------------------------------------------------------------

void net_player::on_prop_changed(u32 id, s32 old_value, s32 new_value, int quiet)
{
    // Properties can change while no core exists; the change then stays in the record alone.
    if (unet)
        unet->net_prop_changed(*this, id, old_value, new_value, quiet);
}

void net_team::on_prop_changed(u32 id, s32 old_value, s32 new_value, int quiet)
{
    (void)quiet;
    if (unet)
        unet->team_prop_changed(index, id, old_value, new_value);
}

u32 net_core::slot_of(const net_player& player) const
{
    // The index comes from the record's address, so the player must be an element of the table
    // itself. A copy of a record has no slot, and an index outside the table gives 0xFFFFFFFF.
    const u32 slot = u32(&player - players.data());
    return slot < players.size() ? slot : 0xFFFFFFFF;
}

void net_core::net_prop_changed(net_player& player, u32 id, s32 old_value, s32 new_value, int quiet)
{
    const u32 slot = slot_of(player);
    // The second test matters when local_slot is -1: 0xFFFFFFFF cast to s32 is also -1 and would
    // pass for the local player.
    if (s32(slot) == local_slot && slot != 0xFFFFFFFF)
        props_save(id, new_value);
    // `quiet` holds back only this packet. The persistent value above and the triggers below are
    // served for quiet changes too.
    if (!quiet && local_slot == 0 && state())
        send_prop_changed(net_packets::player_prop, slot, id, new_value);
    if (id >= m_player_prop_triggers.size())
        return;
    // The loop walks a copy, so a trigger may register or unregister from inside on_changed. One
    // removed during the round is still called in it, so it must live until the round ends.
    const u_vector<itrigger_net_prop*> told = m_player_prop_triggers[id];
    for (itrigger_net_prop* trigger : told)
        trigger->on_changed(&player, old_value, new_value);
}

void net_core::team_prop_changed(u8 team, u32 id, s32 old_value, s32 new_value)
{
    // Unlike the player hook, this one takes no quiet argument: on a running host a team change
    // reported here goes out to the clients.
    if (local_slot == 0 && state())
        send_prop_changed(net_packets::team_prop, team, id, new_value);
    if (id >= m_team_prop_triggers.size())
        return;
    const u_vector<itrigger_team_prop*> told = m_team_prop_triggers[id];
    for (itrigger_team_prop* trigger : told)
        trigger->on_changed(team, old_value, new_value);
}

void net_core::send_prop_changed(u32 type, u32 index, u32 id, s32 value)
{
    u_vector32<u8> bytes;
    // The index and the id are cut to 16 bits for the wire. receive_player_packet reads them at
    // bytes 0 and 2, and the value at byte 4.
    if (!net_packets::write_prop_change(bytes, u16(index), u16(id), value))
        return;
    // A client has one connection, the host's in slot 0. The host goes through the slots from 1,
    // as slot 0 is its own.
    if (is_client()) {
        if (!players.empty())
            send_bytes(*this, players[0].peer, type, bytes);
        return;
    }
    for (u32 slot = 1; slot < players.size(); ++slot)
        send_bytes(*this, players[slot].peer, type, bytes);
}

void net_core::props_save(u32 id, s32 value)
{
    const net_world* world = net_world::installed();
    s32 def = 0;
    u_map<u32, s32>* map = profile_map();
    // Only properties the world marks persistent are kept. `def` is there because the call hands
    // back a default, which isn't needed here.
    if (!world || !map || !world->prop_persistent(id, def))
        return;
    world->prop_value_check(id, value);
    map->get(id) = value;
    // Before load state 5 the value is still put in the profile map, but no config is written.
    if (!g_level || g_level->load_state() < 5)
        return;
    const s32 frame = s32(engine.frame());
    // Several properties may change in one frame; remembering the frame number keeps it to one
    // config_save command.
    if (frame == config_save_frame)
        return;
    config_save_frame = frame;
    console()->execute("config_save");
}

void net_core::restore_persistent()
{
    const net_world* world = net_world::installed();
    if (!world || local_slot < 0 || u32(local_slot) >= players.size())
        return;
    net_player& local = players[u32(local_slot)];
    u_map<u32, s32> saved;
    // The swap empties the profile map, so ids that are no longer persistent drop out of it. It
    // also keeps the saved values apart from the map, which props_save writes to while the loop
    // sets properties.
    if (u_map<u32, s32>* map = profile_map())
        std::swap(saved, *map);
    for (u32 id = 0; id < world->prop_count(); ++id) {
        s32 value = 0;
        if (!world->prop_persistent(id, value))
            continue;
        // `value` holds the default from prop_persistent until a saved one replaces it. A default
        // of 10 with 25 saved gives 25; with nothing saved it stays 10.
        if (const auto* kept = saved.find(id); kept != saved.end())
            value = kept->second;
        world->prop_value_check(id, value);
        (void)local.prop(id, value, 0);
        // Written directly as well, so that the map gets its entry even if setting the property
        // reported no change.
        if (u_map<u32, s32>* map = profile_map())
            map->get(id) = value;
    }
    send_client_props();
}

void net_core::send_client_props()
{
    if (!is_client() || players.empty())
        return;
    net_packets::client_cfg_prop map;
    // cfg_set keeps the ids sorted, which the receiver needs: apply_cfg takes the last id for the
    // highest.
    if (u_map<u32, s32>* profile = profile_map())
        for (const auto& pair : *profile)
            (void)net_packets::cfg_set(map, pair.first, pair.second);
    u_vector32<u8> bytes;
    if (net_packets::write_cfg(bytes, map))
        send_bytes(*this, players[0].peer, net_packets::client_props, bytes);
}

// ---- teams ----------------------------------------------------------------------------------------

void net_core::change_team(u32 slot, net_player::eteam team, bool echo)
{
    net_player& player = players[slot];
    const net_player::eteam old = player.team();
    // Choosing the present team again ends here, with no packet and no call to the listeners.
    if (old == team)
        return;
    // The new team must be stored first: team_changed reads it from the record and counts the
    // table as it stands after the move.
    player.team(team);
    team_changed(slot, old, echo);
}

void net_core::team_changed(u32 slot, net_player::eteam old, bool echo)
{
    const net_player& player = players[slot];
    const net_player::eteam now = player.team();
    // Only a client's change of its own team with `echo` set goes to the host. Changes that came
    // from the host pass false, or they would be sent straight back.
    if (echo && is_client() && s32(slot) == local_slot) {
        u_vector32<u8> bytes;
        if (net_packets::write_team_choice(bytes, u16(slot), s32(now)))
            send_bytes(*this, players[0].peer, net_packets::team_choice, bytes);
    }
    u32 counts[net_packets::team_count] = {};
    // The whole table is counted, so records without a player count under team_none.
    for (const net_player& each : players)
        ++counts[each.team() % net_packets::team_count];
    const u_vector<iteam_size_listener*> told = m_team_size_listeners;
    for (iteam_size_listener* listener : told) {
        // The counts already include the move, so the earlier sizes are worked back from them.
        // When one of three red players joins a single green one, listeners get red 3 to 2, then
        // green 1 to 2.
        listener->on_team_size(old, counts[old] + 1, counts[old]);
        listener->on_team_size(now, counts[now] - 1, counts[now]);
    }
    // The host tells the moved player its team, also when that player asked for it. The value goes
    // out as four little-endian bytes, and the receiver reads the team from the first.
    if (local_slot == 0 && slot != 0) {
        u_vector32<u8> bytes;
        if (net_packets::write_u32(bytes, now))
            send_bytes(*this, player.peer, net_packets::team, bytes);
    }
}

// ---- packets 6 to 13 ------------------------------------------------------------------------------

namespace {

// Grows the record's lists to the last id of a checked map and sets each
// pair quietly.
void apply_cfg(net_player& player, const u8* at, u32 count)
{
    // Without this return, count - 1 would wrap and the last id would be read far outside the
    // payload. For count 3 that id is at byte 20; ids 2, 5 and 9 grow the lists to 10.
    if (count == 0)
        return;
    (void)player.props_grow(net_packets::read_u32(at + 4 + (count - 1) * 8) + 1);
    for (u32 i = 0; i < count; ++i)
        (void)player.prop(net_packets::read_u32(at + 4 + i * 8), s32(net_packets::read_u32(at + 8 + i * 8)), 1);
}

} // namespace

bool net_core::receive_player_packet(u32 sender, u8 type, const u8* payload, u32 length)
{
    (void)length;
    // The offsets below rest on payload_fault having passed the payload, as no length is checked
    // here. False is returned when a client's packet names a slot other than the sender's.
    switch (type) {
    case net_packets::prop_set: {
        const u32 slot = payload[0];
        if (!grow_players(slot))
            return true;
        const u32 count = net_packets::read_u32(payload + 1);
        // An empty map means the player has no properties left. It needs its own branch, because
        // apply_cfg does nothing for a count of 0.
        if (count == 0)
            players[slot].props_clear();
        else
            apply_cfg(players[slot], payload + 1, count);
        return true;
    }
    case net_packets::player_prop: {
        const u32 slot = net_packets::read_u16(payload);
        if (grow_players(slot))
            (void)players[slot].prop(net_packets::read_u16(payload + 2), s32(net_packets::read_u32(payload + 4)), 0);
        return true;
    }
    case net_packets::team_prop:
        (void)teams[net_packets::read_u16(payload)].prop(net_packets::read_u16(payload + 2),
                                                         s32(net_packets::read_u32(payload + 4)), 0);
        return true;
    case net_packets::team:
        if (local_slot >= 0 && u32(local_slot) < players.size())
            change_team(u32(local_slot), net_player::eteam(payload[0]), false);
        return true;
    case net_packets::name: {
        const char* text = reinterpret_cast<const char*>(payload);
        // The slot follows the text's closing zero: after "Ann" it starts at byte 4.
        const u32 slot = net_packets::read_u32(payload + std::strlen(text) + 1);
        if (slot != sender)
            return false;
        players[slot].name(str_shared(text));
        return true;
    }
    case net_packets::client_props: {
        const u32 count = net_packets::read_u32(payload);
        net_packets::client_cfg_prop map;
        for (u32 i = 0; i < count; ++i)
            (void)net_packets::cfg_set(map, net_packets::read_u32(payload + 4 + i * 8),
                                       s32(net_packets::read_u32(payload + 8 + i * 8)));
        // The values are set quietly, so they don't go out one by one; the whole map then goes to
        // the other clients in one prop_set packet. An empty map is not passed on.
        apply_cfg(players[sender], payload, count);
        if (count)
            send_props_pack(sender, map);
        return true;
    }
    case net_packets::ready:
        // One byte holds both parts: 0x25 is slot 5 with the clear-team request.
        if ((payload[0] & net_packets::ready_slot_mask) != sender)
            return false;
        player_server_ready(sender, (payload[0] & net_packets::ready_clear_team) != 0, true);
        ready_sent = 1;
        stats_restart();
        return true;
    case net_packets::team_choice:
        if (net_packets::read_u16(payload) != sender)
            return false;
        // On the host `echo` has no effect; the sender gets its answer through the team packet
        // that team_changed sends.
        change_team(sender, net_player::eteam(net_packets::read_u32(payload + 4)), true);
        return true;
    default:
        return true;
    }
}

void net_core::send_props_pack(u32 slot, const net_packets::client_cfg_prop& map)
{
    u_vector32<u8> bytes;
    if (!net_packets::write_prop_set(bytes, u8(slot), map))
        return;
    for (u32 other = 1; other < players.size(); ++other)
        if (other != slot)
            send_bytes(*this, players[other].peer, net_packets::prop_set, bytes);
}

// ---- subscribers ------------------------------------------------------------------------------------

namespace {

// A subscriber's entry in the table of its prop_id, which grows to hold it.
template <class Trigger>
void subscribe(u_vector<u_vector<Trigger*>>& table, Trigger* trigger)
{
    const u32 id = trigger->prop_id();
    // An id outside the property range is turned away without a message, and such a trigger is
    // never called.
    if (id == net_core::no_property || id >= name_props::property_limit)
        return;
    // Empty lists are added up to the id: a table of 3 grows to 6 for id 5. If one can't be added,
    // the trigger stays unsubscribed. Nothing checks for duplicates, so a trigger registered twice
    // is called twice per change.
    while (table.size() <= id)
        if (!grown(table.push_back({}), "property triggers"))
            return;
    (void)grown(table[id].push_back(trigger), "property triggers");
}

template <class Trigger>
void unsubscribe(u_vector<u_vector<Trigger*>>& table, Trigger* trigger)
{
    // The id is asked for again, so prop_id must give the same answer as at registration;
    // otherwise the pointer stays in the old list. Unregister before the trigger is destroyed, as
    // the table holds plain pointers.
    const u32 id = trigger->prop_id();
    if (id < table.size())
        table[id].erase_fast_every(trigger);
}

} // namespace

void net_core::trigger_net_prop_register(itrigger_net_prop* trigger)
{
    subscribe(m_player_prop_triggers, trigger);
}

void net_core::trigger_net_prop_unregister(itrigger_net_prop* trigger)
{
    unsubscribe(m_player_prop_triggers, trigger);
}

void net_core::trigger_team_prop_register(itrigger_team_prop* trigger)
{
    subscribe(m_team_prop_triggers, trigger);
}

void net_core::trigger_team_prop_unregister(itrigger_team_prop* trigger)
{
    unsubscribe(m_team_prop_triggers, trigger);
}

bool net_core::add_team_size_listener(iteam_size_listener* listener)
{
    // False means the listener was not added and will hear nothing. The list doesn't own it, so it
    // must be removed before it is destroyed.
    return m_team_size_listeners.push_back(listener);
}

void net_core::remove_team_size_listener(const iteam_size_listener* listener)
{
    m_team_size_listeners.erase_fast_every(listener);
}
