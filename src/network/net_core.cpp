#include "network/net_core.h"

#include <algorithm>
#include <utility>

#include "animation/ik/ik_world.h"
#include "core/log/log.h"
#include "network/net_console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

net_core* unet = nullptr;
net_server* net_server::s_instance = nullptr;

namespace {

// A network client (its own player index above 0) locks no feet with the
// limb IK.
bool network_client()
{
    return unet && unet->local_player_index() > 0;
}
const bool s_network_client_installed = (uskeleton::g_network_client = &network_client, true);

} // namespace

gtl::weak_ptr<uobject> net_player::entity(int slot)
{
    if (!unet || slot < 0)
        return {};
    return unet->player_entity(u32(slot));
}

void net_player::push_entity_id()
{
    if (entity_id == no_entity || entity_id == entity_id_history[1])
        return;
    entity_id_history[0] = entity_id_history[1];
    entity_id_history[1] = entity_id;
}

bool net_core::friendly_fire()
{
    return net_console::friendly_fire();
}

// ---- finders ---------------------------------------------------------------------------------

namespace {

bool alive(const gtl::weak_ptr<uobject>& object)
{
    const net_world* world = net_world::installed();
    return world && world->alive(object);
}

u16 entity_id_of(const gtl::weak_ptr<uobject>& object)
{
    const net_world* world = net_world::installed();
    return world && world->alive(object) ? world->entity_id(object) : net_player::no_entity;
}

gtl::weak_ptr<uobject> level_player()
{
    const net_world* world = net_world::installed();
    return world ? world->level_player() : gtl::weak_ptr<uobject>();
}

// Without a world no object is known, so none is the level's player.
bool is_level_player(const gtl::weak_ptr<uobject>& object)
{
    const net_world* world = net_world::installed();
    return world && world->is_level_player(object);
}

} // namespace

u32 net_core::find_player_idx(const gtl::weak_ptr<uobject>& object) const
{
    if (!alive(object))
        return 0xFFFFFFFF;
    if (!network_game())
        return find_player(object) ? 0 : 0xFFFFFFFF;
    const u16 id = entity_id_of(object);
    for (u32 slot = 0; slot < players.size(); ++slot)
        if (players[slot].entity_id == id)
            return slot;
    return 0xFFFFFFFF;
}

u32 net_core::find_player_idx_history(const gtl::weak_ptr<uobject>& object) const
{
    if (!alive(object))
        return 0xFFFFFFFF;
    const u16 id = entity_id_of(object);
    for (u32 slot = 0; slot < players.size(); ++slot) {
        const net_player& player = players[slot];
        if (player.entity_id == id || player.entity_id_history[0] == id || player.entity_id_history[1] == id)
            return slot;
    }
    return 0xFFFFFFFF;
}

const net_player* net_core::find_player(const gtl::weak_ptr<uobject>& object) const
{
    if (players.empty())
        return nullptr;
    if (network_game()) {
        if (!alive(object))
            return nullptr;
        const u16 id = entity_id_of(object);
        for (const net_player& player : players)
            if (player.entity_id == id)
                return &player;
        return nullptr;
    }
    return is_level_player(object) ? &players[0] : nullptr;
}

const net_player* net_core::find_player_history(const gtl::weak_ptr<uobject>& object) const
{
    const u32 slot = find_player_idx_history(object);
    return slot < players.size() ? &players[slot] : nullptr;
}

gtl::weak_ptr<uobject> net_core::player_entity(u32 slot) const
{
    if (slot >= players.size())
        return {};
    if (!network_game())
        return slot == 0 ? level_player() : gtl::weak_ptr<uobject>();
    const net_player& player = players[slot];
    if (alive(player.object) || player.entity_id == net_player::no_entity)
        return player.object;
    const net_world* world = net_world::installed();
    return world ? world->find_entity(player.entity_id) : gtl::weak_ptr<uobject>();
}

str_shared net_core::player_nick(const gtl::weak_ptr<uobject>& object) const
{
    if (!alive(object))
        return str_shared();
    const u16 id = entity_id_of(object);
    for (const net_player& player : players)
        if (player.entity_id == id)
            return player.name();
    const net_world* world = net_world::installed();
    return world ? world->object_name(object) : str_shared();
}

// ---- properties ------------------------------------------------------------------------------

net_player* net_core::prop_target(const gtl::weak_ptr<uobject>& object)
{
    if (is_client())
        return nullptr;
    if (!network_game()) {
        // Single play's record comes with the first value it is given.
        if (players.empty() && !grown(players.push_back(net_player{}), "player table"))
            return nullptr;
        return &players[0];
    }
    const u32 slot = find_player_idx(object);
    return slot < players.size() ? &players[slot] : nullptr;
}

void net_core::net_prop(const gtl::weak_ptr<uobject>& object, u32 property, int value)
{
    if (net_player* player = prop_target(object))
        (void)player->prop(property, value, 0);
}

void net_core::net_prop_change(const gtl::weak_ptr<uobject>& object, u32 property, int delta)
{
    if (net_player* player = prop_target(object))
        (void)player->prop_change(property, delta);
}

void net_core::net_prop_bit(const gtl::weak_ptr<uobject>& object, u32 property, u32 bit, bool value)
{
    if (net_player* player = prop_target(object))
        (void)(value ? player->prop_bit_set(property, bit) : player->prop_bit_clear(property, bit));
}

void net_core::net_props_apply_def()
{
    const net_world* world = net_world::installed();
    if (!world)
        return;
    for (net_player& player : players)
        for (u32 id = 0; id < player.props.size(); ++id)
            if (s32 def = 0; world->prop_persistent(id, def))
                (void)player.prop(id, def, 0);
}

u32 net_core::server_time() const
{
    const u32 now = engine.timing().engine_time();
    if (local_player_index() == 0 || !m_stamped)
        return now;
    return m_server_stamp + std::min(now - m_stamp_arrival, server_time_drift_max);
}

void net_core::server_time_stamp(u32 server_ms, u32 local_now)
{
    m_server_stamp = server_ms;
    m_stamp_arrival = local_now;
    m_stamped = true;
}

bool net_core::add_state_trigger(iplayer_state_trigger* trigger)
{
    return m_state_triggers.push_back(trigger);
}

void net_core::remove_state_trigger(const iplayer_state_trigger* trigger)
{
    m_state_triggers.erase_fast_every(trigger);
}

void net_core::notify_player_step(u32 slot, player_step step)
{
    if (local_player_index() != 0)
        return;
    m_notified_player = s32(slot);
    for (u32 i = 0; i < m_state_triggers.size(); ++i)
        tell_state_trigger(*m_state_triggers[i], slot, step);
    m_notified_player = -1;
}

void net_core::tell_state_trigger(iplayer_state_trigger& trigger, u32 slot, player_step step)
{
    switch (step) {
    case player_step::connect:
        trigger.on_connect();
        break;
    case player_step::map:
        trigger.on_map();
        break;
    case player_step::qload:
        trigger.on_qload();
        break;
    case player_step::ready:
        trigger.on_ready();
        break;
    case player_step::play:
        trigger.on_play();
        break;
    case player_step::disconnect:
        trigger.on_disconnect(slot < players.size() ? players[slot].object : gtl::weak_ptr<uobject>());
        break;
    }
}

void net_core::send_clone(const gtl::weak_ptr<uobject>& source, u_vector<net_clone_item>& items,
                          const gtl::weak_ptr<uobject>& place, const gtl::weak_ptr<ucover::cover>& cover,
                          const gtl::weak_ptr<uobject>& holder, int clone_flag, const clone_origin& origin)
{
    if (is_client())
        return;
    clone_event event{source, place, cover, holder, std::move(items), clone_flag, origin};
    threading::scoped_lock<threading::spin_lock> hold(m_clone_lock);
    if (!m_clones.push_back(std::move(event))) {
        rlog("! net: the clone queue is full, a clone of %u objects is dropped", event.items.size());
        net_clone_unprepare(event.items);
    }
}

void net_core::apply_clones()
{
    {
        threading::scoped_lock<threading::spin_lock> hold(m_clone_lock);
        std::swap(m_applying_clones, m_clones);
    }
    // Each event is taken under the lock, and its block read again after
    // the copies: a block told before, or the copying itself, may have
    // destroyed the block of a later event, which blanked it.
    for (u32 i = 0;; ++i) {
        clone_event event;
        {
            threading::scoped_lock<threading::spin_lock> hold(m_clone_lock);
            if (i >= m_applying_clones.size()) {
                m_applying_clones.clear();
                break;
            }
            event = std::move(m_applying_clones[i]);
        }
        if (!g_level) {
            net_clone_unprepare(event.items);
            continue;
        }
        u_vector<gtl::weak_ptr<uobject>> sources, clones;
        g_level->do_serial_clone(event.source, event.place, event.cover, event.items, sources, clones,
                                 event.clone_flag);
        vs::iaction_clone* block = nullptr;
        {
            threading::scoped_lock<threading::spin_lock> hold(m_clone_lock);
            block = m_applying_clones[i].origin.block;
        }
        if (block && !clones.empty())
            block->net_clone(event.source, clones[0]);
    }
}

void net_core::forget_clone_target(const vs::iaction_clone* block)
{
    if (!block)
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_clone_lock);
    for (u_vector<clone_event>* events : {&m_clones, &m_applying_clones})
        for (clone_event& event : *events)
            if (event.origin.block == block)
                event.origin.block = nullptr;
}

u32 net_core::clones_queued()
{
    threading::scoped_lock<threading::spin_lock> hold(m_clone_lock);
    return m_clones.size();
}

void net_core::clear_events()
{
    u_vector<clone_event> clones;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_clone_lock);
        std::swap(clones, m_clones);
    }
    for (const clone_event& clone : clones)
        net_clone_unprepare(clone.items);
    threading::scoped_lock<threading::spin_lock> hold(m_event_lock);
    events.clear();
    client_events.clear();
}
