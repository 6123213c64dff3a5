/*
 * Keeps the table of players and makes object copies that the machines of a game agree on. The
 * finders translate between objects, entity ids and table slots; several of them reduce, outside a
 * network game, to the level's player in slot 0. Property writes pass through prop_target, which
 * refuses clients. A clone starts in send_clone or send_ui_clone, waits as a queued event and
 * becomes objects in apply_clone or apply_ui_clone. Its ids are reserved beforehand, so an event
 * that makes nothing has to hand them back. net_world::installed() may be null and is tested
 * before use.
 */
#include "network/net_core.h"

#include <algorithm>
#include <utility>

#include "animation/ik/ik_world.h"
#include "core/log/log.h"
#include "network/net_console.h"
#include "vEdiroz/engine/cengine.h"

net_core* unet = nullptr;
net_server* net_server::s_instance = nullptr;

namespace {

// A network client (its own player index above 0) locks no feet with the
// limb IK.
bool network_client()
{
    return unet && unet->local_player_index() > 0;
}
// The comma expression installs the hook during static initialisation; the bool exists to give
// that assignment a place to run.
const bool s_network_client_installed = (uskeleton::g_network_client = &network_client, true);

} // namespace

gtl::weak_ptr<uobject> net_player::entity(int slot)
{
    if (!unet || slot < 0)
        return {};
    return unet->player_entity(u32(slot));
}

// Index 1 is the newest entry: with history {5, 7} and id 9 the result is {7, 9}. Pushing the same
// id twice in a row changes nothing, so the older entry is not lost to a repeat.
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

// A dead object yields no_entity, the same value a slot without a body holds. Callers that search
// the table therefore test alive() first, or a dead object would match such an empty slot.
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

// Returns 0xFFFFFFFF for not found, so callers can test the result against players.size() alone.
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

// Also matches the two remembered ids, so an object the player has since left still leads to its
// slot. The lowest matching slot wins, even if a later one holds the id as its current body.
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
    // The stored pointer is returned when it is alive, or when there is no id to search by.
    // Otherwise the id is looked up in the world on each call; the method is const and does not
    // store what it finds.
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
    // A player's own name goes before the world's name for the object, which serves objects that
    // no player holds.
    for (const net_player& player : players)
        if (player.entity_id == id)
            return player.name();
    const net_world* world = net_world::installed();
    return world ? world->object_name(object) : str_shared();
}

// ---- properties ------------------------------------------------------------------------------

net_player* net_core::prop_target(const gtl::weak_ptr<uobject>& object)
{
    // The null result on a client turns the net_prop functions into no-ops there. Outside a
    // network game the object is ignored and slot 0 is used. The pointer leads into players, so it
    // must be used before the table can grow.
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
    // Visits just the ids already in each list, so prop() does not lengthen the list being walked.
    // Going through prop() also means the change hook runs only where the value differs from the
    // default.
    for (net_player& player : players)
        for (u32 id = 0; id < player.props.size(); ++id)
            if (s32 def = 0; world->prop_persistent(id, def))
                (void)player.prop(id, def, 0);
}

u32 net_core::server_time() const
{
    const u32 now = engine.timing().engine_time();
    // Slot 0 reads its own clock, and so does a machine that has not had a stamp yet.
    if (local_player_index() == 0 || !m_stamped)
        return now;
    // Continues the last stamp by the local time since it arrived: stamp 5000 received at 800 and
    // read at 950 gives 5150, if the drift limit is at least 150. The unsigned difference stays
    // right when the local clock wraps. The limit stops the estimate from running on when stamps
    // cease.
    return m_server_stamp + std::min(now - m_stamp_arrival, server_time_drift_max);
}

// local_now has to come from the engine clock, because server_time subtracts it from
// engine_time().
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

// notify_player_step calls through the listed pointers, so a trigger has to be removed before it
// is destroyed.
void net_core::remove_state_trigger(const iplayer_state_trigger* trigger)
{
    m_state_triggers.erase_fast_every(trigger);
}

void net_core::notify_player_step(u32 slot, player_step step)
{
    if (local_player_index() != 0)
        return;
    // Holds the slot for the length of the callbacks, and is -1 outside them. The loop below
    // indexes and rereads the size, so a trigger added by a callback does not invalidate it.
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
        // A slot past the table still reports the disconnect, with an empty object.
        trigger.on_disconnect(slot < players.size() ? players[slot].object : gtl::weak_ptr<uobject>());
        break;
    }
}

// ---- clones ---------------------------------------------------------------------------------

bool net_core::spawn_player(u32 given, u32& slot)
{
    // A slot within the table is used as given and made ready if it was not. The old id goes into
    // the history before it is cleared, since push_entity_id ignores no_entity. A value past the
    // table falls through to the search.
    if (given < players.size()) {
        net_player& player = players[given];
        if (player.state() != net_player::ready) {
            player.push_entity_id();
            player.entity_id = net_player::no_entity;
            player.object = gtl::weak_ptr<uobject>();
            player.state(net_player::ready);
        }
        slot = given;
        return true;
    }
    // Takes the first ready slot. Slot 0 needs no peer, while a higher slot without one is passed
    // over.
    for (u32 each = 0; each < players.size(); ++each)
        if ((each == 0 || players[each].peer) && players[each].state() == net_player::ready) {
            slot = each;
            return true;
        }
    return false;
}

// Turns prepared items into one queued event. The list is emptied only once the event has been
// queued; on an early return it stays filled, so its reserved ids are still the caller's to deal
// with.
void net_core::send_clone(const gtl::weak_ptr<uobject>& source, u_vector<net_clone_item>& items,
                          const gtl::weak_ptr<uobject>& place, const gtl::weak_ptr<ucover::cover>& cover,
                          const gtl::weak_ptr<uobject>& holder, int clone_flag, const clone_origin& origin)
{
    (void)source;
    if (is_client() || items.empty())
        return;
    if (items.size() > max_clone_items) {
        rlog("! net: a clone of %u items is more than one clone event carries, not made", items.size());
        return;
    }
    u32 slot = clone_origin::no_player;
    if (origin.spawn && !spawn_player(origin.player, slot))
        return;
    const net_world* world = net_world::installed();
    net_events::clone_head head;
    head.place = entity_id_of(place);
    head.cover = world ? world->cover_index(cover) : net_events::no_entity;
    head.parent = entity_id_of(holder);
    // apply_clone reads the slot for spawn events only, so the value written for other clones
    // selects no player.
    head.slot = u8(origin.spawn ? slot : 31);
    head.team = origin.team;
    head.clone_flag = clone_flag != 0;
    head.block = net_events::vs_block_info::serialize(origin.block);
    head.has_block = head.block.entity() != net_events::no_entity;
    u_vector<net_events::clone_item> wire;
    // Reserving the full size up front is what allows the push_back results below to be ignored.
    if (!grown(wire.reserve(items.size()), "clone event items"))
        return;
    for (const net_clone_item& item : items)
        (void)wire.push_back({item.source_id, item.clone_id, item.parent_clone_id});
    net_event event = net_events::make_clone(session, origin.spawn != 0, head, wire.data(), wire.size());
    if (event.empty()) {
        rlog("! net: no memory for a clone event of %u items", items.size());
        return;
    }
    if (origin.spawn) {
        // The last item is the root of the copy, and its id becomes the player's body. back() is
        // valid because an empty list was refused at the top.
        const u16 root = items.back().clone_id;
        player_play(slot, root);
        if (origin.team && origin.team != players[slot].team())
            change_team(slot, net_player::eteam(origin.team & 3), false);
    }
    // Single play has nobody to keep in step: its copies come at the next
    // serial step.
    queue_direct(std::move(event), net_events::kind_clone, state() ? event_delay_ms : 0);
    // The event now carries the ids. Left in the list, they could be given back by the caller
    // while the event still counts on them.
    items.clear();
}

namespace {

// The entity registry reads the engine's clone marker while it makes the
// objects of a network game's clone event (1) or ui clone event (2): their
// script state is not copied from the source. Single play's copies keep
// the state they always had.
class clone_marker {
public:
    // The destructor resets the marker on every way out of the scope. It writes 0 and not the
    // former value, so two markers must not be nested.
    explicit clone_marker(u8 kind) { engine.cloning = engine.network_mode != 0 ? kind : 0; }
    ~clone_marker() { engine.cloning = 0; }
    clone_marker(const clone_marker&) = delete;
    clone_marker& operator=(const clone_marker&) = delete;
};

// A network game's clone claims ids the host freed this frame; single play
// collects once a frame before its serial step.
void collect_garbage(net_world& world)
{
    if (engine.network_mode != 0)
        world.collect_garbage();
}

bool make_clones(net_world& world, const net_events::clone_head& head, u_vector<net_clone_item>& items,
                 u_vector<gtl::weak_ptr<uobject>>& sources, u_vector<gtl::weak_ptr<uobject>>& clones)
{
    // Lives until the return, so it covers the whole serial_clone call.
    clone_marker marker(1);
    return world.serial_clone(world.find_entity(items.back().source_id), world.find_entity(head.place),
                              world.find_cover(head.cover), items, sources, clones, head.clone_flag);
}

} // namespace

// Rebuilds the item list from the event, makes the copies, then updates the player for a spawn and
// tells the block. Player and block are touched only after the copies succeeded.
void net_core::apply_clone(const net_event& event)
{
    const u32 count = net_events::clone_count(event);
    if (count == 0)
        return;
    net_world* world = net_world::installed();
    if (world) {
        // Deferred work and collection come before the copies are made, so that ids they free can
        // be claimed below.
        world->perform_deferred();
        collect_garbage(*world);
    }
    const net_events::clone_head head = net_events::read_clone_head(event);
    u_vector<net_clone_item> items;
    if (!grown(items.reserve(count), "clone items"))
        return;
    for (u32 i = 0; i < count; ++i) {
        const net_events::clone_item item = net_events::clone_item_at(event, i);
        (void)items.push_back(net_clone_item{item.source, item.created, item.parent});
    }
    // Read before make_clones, which takes the list by non-const reference.
    const u16 root = items.back().clone_id;
    u_vector<gtl::weak_ptr<uobject>> sources, clones;
    if (!world || !make_clones(*world, head, items, sources, clones)) {
        net_clone_unprepare(items);
        return;
    }
    if (event.type() == net_events::spawn_clone) {
        rlog("[net] pid==%d, eid==%d", s32(head.slot), s32(root));
        // The slot comes from the event and may lie past this machine's table, so growing must
        // succeed before players is indexed.
        if (grow_players(head.slot)) {
            // On slot 0's machine send_clone has already called player_play with this id, so it is
            // repeated there only if the slot is ready again. Other machines learn of the spawn
            // here.
            if (local_slot != 0 || players[head.slot].state() == net_player::ready)
                player_play(head.slot, root);
            if (head.team && head.team != players[head.slot].team())
                change_team(head.slot, net_player::eteam(head.team), false);
            net_player& player = players[head.slot];
            // Replaces this single bit with the event's value and keeps the other flags.
            player.flags = (player.flags & ~net_player::spawn_flag_bit) | (head.spawn_flag ? net_player::spawn_flag_bit : 0);
        }
    }
    // Looked up after the copies: making them may have taken the block.
    vs::iaction_clone* block = head.has_block ? head.block.deserialize().clone : nullptr;
    if (block && !sources.empty() && !clones.empty())
        block->net_clone(sources[0], clones[0]);
}

void net_core::send_ui_clone(u32 sub_class, u32 data_id, const gtl::weak_ptr<uobject>& entity)
{
    net_world* world = net_world::installed();
    if (is_client() || !world)
        return;
    const u32 count = world->ui_clone_count(sub_class, data_id);
    if (count == 0)
        return;
    // This bound also keeps the reservation loop inside the fixed ids array.
    if (count > net_events::max_ui_clone_ids) {
        rlog("! net: the weapon data %u of sub-class %u makes %u objects, more than a ui clone carries; not made",
             data_id, sub_class, count);
        return;
    }
    u16 ids[net_events::max_ui_clone_ids];
    u32 taken = 0;
    // Stops at the first failed reservation without counting it, so taken is exactly the number of
    // ids to give back. If the second of three fails, taken is 1 and only ids[0] is released.
    while (taken < count && (ids[taken] = world->reserve_entity_id()) != net_events::no_entity)
        ++taken;
    net_event event = taken == count ? net_events::make_ui_clone(session, data_id, entity_id_of(entity),
                                                                 u8(sub_class), ids, count)
                                     : net_event();
    // An empty event stands for both failures, too few ids and a failed build, so one branch
    // releases the ids for either.
    if (event.empty()) {
        rlog("! net: no ids or memory for a ui clone of the weapon data %u", data_id);
        while (taken > 0)
            world->release_entity_id(ids[--taken]);
        return;
    }
    queue_direct(std::move(event), net_events::kind_ui_clone, state() ? event_delay_ms : 0);
}

void net_core::ui_clone_unprepare(const net_event& event)
{
    net_world* world = net_world::installed();
    // Only slot 0's machine gives ids back, as it is the one that reserved them.
    if (local_slot != 0 || !world)
        return;
    const u32 count = net_events::ui_clone_id_count(event);
    // The ids start at byte 10 and take two bytes each, so the third is read at byte 14.
    for (u32 i = 0; i < count; ++i)
        world->release_entity_id(event.u16_at(10 + 2 * i));
}

void net_core::apply_ui_clone(const net_event& event)
{
    net_world* world = net_world::installed();
    if (!world)
        return;
    world->perform_deferred();
    collect_garbage(*world);
    const u32 count = net_events::ui_clone_id_count(event);
    u16 ids[net_events::max_ui_clone_ids];
    for (u32 i = 0; i < count; ++i)
        ids[i] = event.u16_at(10 + 2 * i);
    bool made = false;
    {
        // The inner scope resets the marker before any ids are released below.
        clone_marker marker(2);
        // The data id is read at byte 2, the entity id at byte 6 and the sub-class from the low
        // three bits of byte 8. These offsets have to match what make_ui_clone writes.
        made = world->ui_clone(event.data()[8] & 7, net_events::get_u32(event.data() + 2), ids, count, event.u16_at(6));
    }
    if (!made)
        ui_clone_unprepare(event);
}

u32 net_core::clones_queued() { return pending({net_events::kind_clone}); }

u32 net_core::pending(std::initializer_list<s32> kinds)
{
    threading::scoped_lock<threading::spin_lock> hold(m_event_lock);
    u32 count = 0;
    // Entries already applied can still be in the list, so the kind alone is not enough to count
    // one as pending.
    for (const timed_event& entry : events)
        count += std::find(kinds.begin(), kinds.end(), entry.kind) != kinds.end() && !applied(entry) ? 1 : 0;
    return count;
}

void net_core::clear_events()
{
    // The host's clones and ui clones not made yet give their reserved ids
    // back.
    u_vector<net_clone_item> reserved;
    u_vector<net_event> ui_clones;
    {
        // Scan and clear share one hold of the lock, so no event can be queued between them and be
        // cleared without its ids being collected.
        threading::scoped_lock<threading::spin_lock> hold(m_event_lock);
        for (timed_event& entry : events) {
            // Ids of applied events may belong to objects by now and must not be released.
            if (local_slot != 0 || applied(entry) || entry.event.empty())
                continue;
            if (entry.kind == net_events::kind_ui_clone)
                (void)grown(ui_clones.push_back(std::move(entry.event)), "ui clones");
            if (entry.kind != net_events::kind_clone)
                continue;
            for (u32 i = 0; i < net_events::clone_count(entry.event); ++i) {
                const net_events::clone_item item = net_events::clone_item_at(entry.event, i);
                if (!grown(reserved.push_back(net_clone_item{item.source, item.created, item.parent}), "clone ids"))
                    break;
            }
        }
        events.clear();
        client_events.clear();
    }
    // The ids are given back after the lock is dropped, so the registry is not called while the
    // event queue is held.
    net_clone_unprepare(reserved);
    for (const net_event& event : ui_clones)
        ui_clone_unprepare(event);
}
