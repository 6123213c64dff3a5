// The senders of game events and the host's checks: a sender builds the
// event and hands it to the host's receiving step (on the host and
// offline) or to the outgoing queue (a client); the host's check accepts,
// rejects or merges it into a pending one.

#include <algorithm>

#include "core/fs/compression.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_event_local.h"
#include "physics/world/hit_info.h"

using namespace net_event_world;

namespace {

// The level's locally controlled object, or the user when it is that, or
// no user and no player.
bool local_actor(const gtl::weak_ptr<uobject>& user)
{
    // Without a world there is no player to compare with, so only a call that names no living user
    // passes.
    net_world* w = world();
    if (!w)
        return !exists(user);
    const gtl::weak_ptr<uobject> player = w->level_player();
    if (!exists(user))
        return !exists(player);
    return id_of(user) == id_of(player);
}

// A hit record's bit 9: the hit counts only while its initiator lives.
constexpr u16 live_only_flag = 1u << 9;

} // namespace

void net_core::route(net_event&& event)
{
    // An empty event has no bytes to send and is dropped before the lock is taken. Slot 0 hands
    // its event straight to the receiving step, with 0 as the sender; any other slot queues it for
    // sending.
    if (event.empty())
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_event_lock);
    if (local_slot == 0)
        receive_event(std::move(event), 0);
    else
        send_client_event(std::move(event));
}

// ---- hits ------------------------------------------------------------------------------------

namespace {

// The object when it lives, else null.
const gtl::weak_ptr<uobject>* live(const gtl::weak_ptr<uobject>& object)
{
    return exists(object) ? &object : nullptr;
}
// Never of a temporary: the result points at the argument.
const gtl::weak_ptr<uobject>* live(gtl::weak_ptr<uobject>&&) = delete;

// The entity id of an object known live, or none.
u16 id_of_live(const gtl::weak_ptr<uobject>* object)
{
    return object ? world()->entity_id(*object) : net_events::no_entity;
}

} // namespace

net_events::hit_payload net_core::pack_hit(const gtl::weak_ptr<uobject>& target, const hit_info& hit, bool forced,
                                           bool explosion) const
{
    // The pointers borrow the caller's own references, which outlive this call.
    return pack_hit(hit_parties{live(target), live(hit.initiator)}, hit, forced, explosion);
}

// Fills two words. The 64-bit one holds the initiator in bits 0-15, target 16-31, bone 32-38,
// second bone 39-45, two flags at 46 and 47, weapon 48-53 and type 58-63. The 32-bit one holds
// power in bits 0-15, impulse 16-25, slot 26-30 and the live-only flag at 31. The second bone
// starts as none; only a merge fills it (bones_merge).
net_events::hit_payload net_core::pack_hit(const hit_parties& own, const hit_info& hit, bool forced,
                                           bool explosion) const
{
    net_events::hit_payload p;
    const u16 initiator = id_of_live(own.initiator);
    // Both the value for no match and the cap for higher indexes, since the slot has five bits
    // below the live-only flag.
    u32 slot = 31;
    for (u32 i = 0; i < players.size() && initiator != net_events::no_entity; ++i) {
        const net_player& player = players[i];
        // The two earlier ids count as well, so a hit packed under an id the player had before
        // still finds its slot.
        if (player.entity_id == initiator || player.entity_id_history[0] == initiator ||
            player.entity_id_history[1] == initiator) {
            slot = std::min<u32>(i, 31);
            break;
        }
    }
    const net_world* w = world();
    // The all-ones values for no bone and no type get their own codes before the masks. Other
    // values keep only their low bits: bone 130 would pack as 2.
    const u32 bone = hit.bone == 0xFFFF ? net_events::no_bone : hit.bone & 0x7F;
    const u32 type = hit.type == 0xFFFFFFFFu ? 63 : hit.type & 0x3F;
    const u32 weapon = w ? w->weapon_index(hit.weapon_class) & 0x3F : 0;
    p.word = u64(initiator) | (u64(id_of_live(own.target)) << 16) | (u64(bone) << 32) |
             (u64(net_events::no_bone) << 39) | (u64(hit.flags & 1) << 46) | (u64((hit.flags >> 6) & 1) << 47) |
             (u64(weapon) << 48) | (u64(type) << 58);
    // A forced hit carries no power, and an impulse only when it is an explosion. The scales 65535
    // and 1023 are the largest values the 16-bit and 10-bit fields hold.
    const u32 power = forced ? 0 : net_events::fraction_q(hit.power, 65535);
    const u32 impulse = forced && !explosion ? 0 : net_events::fraction_q(hit.impulse, 1023);
    const bool live_only = !forced && !explosion && (hit.flags & live_only_flag) != 0;
    p.power_word = power | (impulse << 16) | (slot << 26) | (live_only ? 1u << 31 : 0);
    return p;
}

int net_core::send_hit(const gtl::weak_ptr<uobject>& target, const hit_info& h, int forced)
{
    return send_local_hit(target, h, forced, h.has(hit_info::explosion));
}

int net_core::send_expl(const gtl::weak_ptr<uobject>& target, const hit_info& h, int forced)
{
    return send_local_hit(target, h, forced, true);
}

// The sender's objects go to the check as they are: a received hit's
// check finds the same objects by the ids they were packed under.
int net_core::send_local_hit(const gtl::weak_ptr<uobject>& target, const hit_info& h, int forced, bool explosion)
{
    hit_parties own{live(target), live(h.initiator)};
    // Packed before the initiator is swapped below, so the event carries the id of the initiator
    // the caller named, while the check sees the slot's body.
    const net_events::hit_payload p = pack_hit(own, h, forced != 0, explosion);
    // A player's initiator may stand for the slot's body (initiator_of).
    gtl::weak_ptr<uobject> body;
    if (p.slot() < players.size()) {
        body = initiator_of(own.initiator ? *own.initiator : gtl::weak_ptr<uobject>(), p.slot());
        // Points into `body`, which is declared outside this branch because it must live until
        // send_checked_hit returns.
        own.initiator = live(body);
    }
    net_event event;
    if (explosion) {
        const float center[3] = {h.explosion_center.x, h.explosion_center.y, h.explosion_center.z};
        // The radius is divided by 100 for the event: 250 becomes 2.5.
        event = net_events::make_expl(session, forced != 0, p, center, float(h.explosion_radius) / 100.0f);
    } else {
        event = net_events::make_hit(session, forced != 0, p);
    }
    send_checked_hit(std::move(event), own);
    return 1;
}

void net_core::calc_mws(u16& oldest, u16& newest) const
{
    // 0xFFFF marks a player without a next event and is skipped. With next events 12, 0xFFFF and
    // 15 the result is 12 and 15; when no player has one, both stay 0xFFFF, which callers must
    // test before comparing ids.
    oldest = newest = 0xFFFF;
    for (const net_player& player : players) {
        const u16 id = player.next_event;
        if (id == 0xFFFF)
            continue;
        if (oldest == 0xFFFF || event_id_less(id, oldest))
            oldest = id;
        if (newest == 0xFFFF || event_id_less(newest, id))
            newest = id;
    }
}

bool net_core::check_hit(net_event& event, u_vector<timed_event>& queue)
{
    const net_events::hit_payload p = net_events::hit_payload::read(event);
    // Named locals, because live() returns pointers to its arguments and the parties are used
    // through the whole check.
    const gtl::weak_ptr<uobject> target = entity(p.target()), initiator = unpack_who(p);
    return check_hit(event, queue, hit_parties{live(target), live(initiator)});
}

// True tells the caller to queue the event. False means it was refused, or that its effect already
// went into an entry of `queue`. The merge comes last because it writes to the queue, and a hit
// refused by an earlier test must leave no trace there. The caller holds m_event_lock when `queue`
// is one of the shared queues, as send_checked_hit does.
bool net_core::check_hit(net_event& event, u_vector<timed_event>& queue, const hit_parties& parties)
{
    net_world* w = world();
    const net_events::hit_payload p = net_events::hit_payload::read(event);
    if (!w || !parties.target)
        return false;
    const gtl::weak_ptr<uobject>& target = *parties.target;
    const bool forced = event.type() == net_events::forced_hit || event.type() == net_events::forced_expl;
    // Forced hits are exempt from this floor because pack_hit gives them a power of 0.
    if (!forced && net_events::fraction_value(p.power(), 65535) < 0.001f)
        return false;
    if (!forced && p.sub_type() == 2 && !w->is_player(target))
        return false;
    if (!w->hits_travel(target, p.bone(), p.second_bone()))
        return false;
    // With no living initiator there is no friendship to test, and the hit is accepted without
    // trying a merge.
    if (!parties.initiator)
        return true;
    const gtl::weak_ptr<uobject>& initiator = *parties.initiator;
    // Between friends only a player's hit on a player can pass, and only with friendly fire on.
    // This returns before the merge, so such a hit gets its own entry.
    if (w->friends(target, initiator))
        return w->is_player(target) && w->is_player(initiator) && friendly_fire();
    u16 oldest = 0xFFFF, newest_sent = 0xFFFF;
    calc_mws(oldest, newest_sent);
    // No player has a next event, so merge_hit would have no bound for the entries it may still
    // change.
    if (newest_sent == 0xFFFF)
        return true;
    return !merge_hit(event, queue, newest_sent);
}

namespace {

// The bone rule of a merge; may fill the pending hit's second bone.
bool bones_merge(net_events::hit_payload& pending, const net_events::hit_payload& hit)
{
    // A pending hit on bone 5 alone takes in one on bone 9 by making 9 its second bone; a later
    // hit on bone 12 alone then finds both places filled and is refused. A hit that names two
    // bones needs exactly the same pair.
    const u32 b1 = hit.bone(), b2 = hit.second_bone(), p1 = pending.bone(), p2 = pending.second_bone();
    constexpr u32 none = net_events::no_bone;
    if (p1 == none)
        return b1 == none;
    if (b1 != none && b2 != none)
        return b1 == p1 && b2 == p2;
    if (b2 != none)
        return false;
    if (b1 == p1)
        return true;
    // A hit without any bone also ends here and merges, since storing none as the second bone
    // changes nothing.
    if (p2 == none) {
        pending.second_bone(b1);
        return true;
    }
    return false;
}

} // namespace

// True means an entry took the event in and the caller must not queue it. A forced hit may change
// several entries on its way: each pending live-only hit whose initiator is the forced hit's
// target loses its own target, and the search goes on.
bool net_core::merge_hit(net_event& event, u_vector<timed_event>& queue, u16 newest_sent)
{
    const net_events::hit_payload hit = net_events::hit_payload::read(event);
    const bool forced = event.type() == net_events::forced_hit || event.type() == net_events::forced_expl;
    for (timed_event& entry : queue) {
        // The pending target first (kept beside the entry): most entries
        // stop there. An unforced hit has nothing to do with another
        // target's entry.
        if (entry.kind != net_events::kind_hit || (!forced && entry.hit_target != hit.target()))
            continue;
        // An entry may be changed only while no player's next event has passed it. With
        // newest_sent at 40, entry 39 is left as it is, while 40 and later ones are open to
        // merging.
        if (entry.id == 0xFFFF || entry.event.session() != event.session() || event_id_less(entry.id, newest_sent))
            continue;
        net_events::hit_payload pending = net_events::hit_payload::read(entry.event);
        if (forced && pending.initiator() == hit.target() && pending.live_only()) {
            pending.target(net_events::no_entity);
            pending.write(entry.event);
            // Follows the write, so that the target kept beside the entry, which the test at the
            // top of the loop reads, matches the changed event.
            entry.keep_target();
            continue;
        }
        // Still needed for forced hits, which pass the first test whatever the entry's target.
        if (pending.target() != hit.target())
            continue;
        // A pending forced hit on the same target swallows the new one, whatever its initiator or
        // bones.
        if (entry.event.type() == net_events::forced_hit)
            return true;
        // The initiators are compared first because bones_merge may alter `pending` when it
        // agrees.
        if (pending.initiator() != hit.initiator() || !bones_merge(pending, hit))
            continue;
        if (forced) {
            pending.power(0), pending.impulse(0);
            // Replaces the five type bits and keeps the upper three of the entry's first byte.
            entry.event.data()[0] = u8((entry.event.data()[0] & ~0x1F) | net_events::forced_hit);
        } else {
            // The sums stop at the field's maximum: 40000 and 30000 give 65535, where 16 bits
            // alone would wrap to 4464.
            pending.power(std::min<u32>(pending.power() + hit.power(), 65535));
            pending.impulse(std::min<u32>(pending.impulse() + hit.impulse(), 1023));
        }
        // `pending` is a decoded copy, so neither the sums nor a new second bone reach the entry
        // without this write.
        pending.write(entry.event);
        return true;
    }
    return false;
}

void net_core::send_checked_hit(net_event&& event, const hit_parties& parties)
{
    if (event.empty())
        return;
    // Held over both the check and the queueing, so the entries that merge_hit reads and changes
    // stay put meanwhile. A client merges into its own outgoing queue, the host into the queue of
    // all events.
    threading::scoped_lock<threading::spin_lock> hold(m_event_lock);
    if (local_slot != 0) {
        if (check_hit(event, client_events, parties))
            send_client_event(std::move(event));
        return;
    }
    // Read before the event is moved, as the order in which call arguments are evaluated is not
    // fixed.
    const s32 kind = net_events::kind_of(event.type());
    if (check_hit(event, events, parties))
        queue_event(std::move(event), kind, 0);
}

// ---- destroys --------------------------------------------------------------------------------

void net_core::send_destroy(const gtl::weak_ptr<uobject>& object, const str_shared& name, bool soft)
{
    (void)name;
    net_world* w = world();
    // Only the host of a network game announces destroys, and the object must still exist for its
    // family ids to be collected.
    if (is_client() || !network_game() || !w || !exists(object))
        return;
    u16 ids[net_events::max_destroy_ids];
    const u32 count = w->family_ids(object, ids, net_events::max_destroy_ids);
    if (count == 0)
        return;
    route(net_events::make_destroy(session, id_of(object), soft, ids, count));
}

namespace {

// Sorted ascending, repeats dropped.
u32 sorted_ids(const net_event& event, u16* out)
{
    // The ids start at byte 5, two bytes each. Ids 7, 3, 7 come out as 3, 7 with a count of 2.
    // `out` must have room for max_destroy_ids.
    const u32 count = net_events::destroy_count(event);
    for (u32 i = 0; i < count; ++i)
        out[i] = event.u16_at(5 + 2 * i);
    std::sort(out, out + count);
    return u32(std::unique(out, out + count) - out);
}

} // namespace

bool net_core::merge_destroy(timed_event& pending, const net_event& event)
{
    u16 a[net_events::max_destroy_ids], b[net_events::max_destroy_ids];
    const u32 na = sorted_ids(pending.event, a), nb = sorted_ids(event, b);
    // Past the 7-bit count the two stay apart.
    if (na + nb > net_events::max_destroy_ids)
        return false;
    u16 merged[2 * net_events::max_destroy_ids];
    // std::merge needs both inputs sorted and keeps an id found in both twice: 3, 7 and 7, 9 give
    // 3, 7, 7, 9. The count is therefore exactly na + nb, the sum tested above; a later sorted_ids
    // drops the repeat.
    const u32 count = u32(std::merge(a, a + na, b, b + nb, merged) - merged);
    net_event replaced = net_events::make_destroy(pending.event.session(), pending.event.u16_at(2),
                                                  net_events::destroy_soft(pending.event), merged, count);
    if (replaced.empty())
        return false;
    // The first byte and the age come from the pending event, so the rebuilt one takes its place
    // with only the id list changed.
    replaced.data()[0] = pending.event.data()[0];
    replaced.age(pending.event.age());
    pending.event = std::move(replaced);
    return true;
}

bool net_core::check_destroy(net_event& event)
{
    u16 oldest = 0xFFFF, newest_sent = 0xFFFF;
    calc_mws(oldest, newest_sent);
    for (timed_event& entry : events) {
        // A clone met before a destroy that could take the ids ends the search, and the event is
        // queued on its own.
        if (entry.kind == net_events::kind_clone || entry.kind == net_events::kind_ui_clone)
            return true;
        if (entry.kind != net_events::kind_destroy || entry.id == 0xFFFF || newest_sent == 0xFFFF ||
            event_id_less(entry.id, newest_sent) || entry.event.session() != event.session() ||
            net_events::destroy_soft(entry.event) != net_events::destroy_soft(event))
            continue;
        // Only the first suitable entry is tried. When the ids do not fit there, merge_destroy
        // fails and the event gets its own entry.
        return !merge_destroy(entry, event);
    }
    return true;
}

// ---- uses, throws, loot, chat, input ---------------------------------------------------------

void net_core::send_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, euse_mode mode,
                        u8 extra)
{
    // These three modes come from the host alone. The others must come from this machine's own
    // actor, unless the host is the offline one.
    const bool host_mode = mode == use_explode || mode == use_arm || mode == use_disarm;
    if (host_mode && local_slot != 0)
        return;
    if (!host_mode && host != offline_host && !local_actor(user))
        return;
    route(net_events::make_use(session, id_of(user), id_of(used), u8(mode), extra));
}

bool net_core::check_use(const net_event& event) const
{
    net_world* w = world();
    const u32 mode = event.data()[6] & 0xF;
    const gtl::weak_ptr<uobject> user = entity(event.u16_at(2));
    const gtl::weak_ptr<uobject> used = entity(event.u16_at(4));
    // An explode needs no living user, and modes 9 and 10 need no living used object; in the
    // remaining cases both must exist.
    if ((mode != use_explode && !exists(user)) || (mode != 9 && mode != 10 && !exists(used)))
        return false;
    // Ending a use, and the modes from use_explode up, skip the test that a player may take the
    // object.
    if (mode == use_end || mode >= use_explode)
        return true;
    return w->is_player(user) && w->can_be_taken(used, user);
}

u32 net_core::send_throw(const gtl::weak_ptr<uobject>& thrower, const gtl::weak_ptr<uobject>& thrown,
                         const _vec3<float>& origin, const _vec3<float>& angles, u32 time, int f0, int f1, int f2,
                         int f3, int f4, float speed)
{
    if (host != offline_host && exists(thrower) && !local_actor(thrower))
        return 0;
    net_events::throw_record r;
    r.thrower = id_of(thrower);
    r.thrown = id_of(thrown);
    // Keeps the low 16 bits of the time: 70000 becomes 4464.
    r.id = u16(time);
    r.half = compression::compress::float2half(speed);
    const int flags[5] = {f0, f1, f2, f3, f4};
    // Each nonzero argument sets the bit of its place: f0 and f3 alone give 9.
    for (u32 i = 0; i < 5; ++i)
        r.flags |= u8(flags[i] != 0 ? 1u << i : 0u);
    r.position[0] = origin.x, r.position[1] = origin.y, r.position[2] = origin.z;
    // The angles travel in the record's velocity fields.
    r.velocity[0] = angles.x, r.velocity[1] = angles.y, r.velocity[2] = angles.z;
    route(net_events::make_throw(session, r));
    return 1;
}

bool net_core::check_throw(const net_event& event) const
{
    const net_events::throw_record r = net_events::read_throw(event);
    const gtl::weak_ptr<uobject> thrower = entity(r.thrower);
    const gtl::weak_ptr<uobject> thrown = entity(r.thrown);
    // Both objects must be live before the world is asked about the pair.
    return exists(thrower) && exists(thrown) && world()->can_be_thrown(thrown, thrower, r.flags);
}

void net_core::send_loot(const gtl::weak_ptr<uobject>& taker, const gtl::weak_ptr<uobject>& bundle,
                         const loot_info& loot)
{
    route(net_events::make_loot(session, id_of(taker), id_of(bundle), net_loot::pack_counts(loot)));
}

bool net_core::check_loot(net_event& event) const
{
    const gtl::weak_ptr<uobject> looter = entity(event.u16_at(2));
    const gtl::weak_ptr<uobject> looted = entity(event.u16_at(4));
    loot_source* source = exists(looted) ? world()->loot_source_of(looted) : nullptr;
    loot_info loot = net_loot::unpack_counts(net_events::get_u64(event.data() + 6));
    if (!net_loot::check(exists(looter), source, loot))
        return false;
    // The check may have lowered the counts, so they are packed back into the event, which then
    // carries the granted amounts rather than the requested ones.
    net_events::put_u64(event.data() + 6, net_loot::pack_counts(loot));
    return true;
}

void net_core::send_chat(const str_shared& text, echat_mode mode)
{
    if (local_slot < 0 || u32(local_slot) >= players.size() || !text.c_str() || !text.c_str()[0])
        return;
    // The slot sent here is what check_chat reads back as the sender, from the low five bits of
    // byte 2.
    route(net_events::make_chat(session, u8(local_slot), u8(mode), text.c_str()));
}

bool net_core::check_chat(const net_event& event) const
{
    const u32 sender = event.data()[2] & 0x1F;
    return sender < players.size() && exists(player_entity(sender));
}

void net_core::send_input(const net_events::vs_block_info& trigger, int code, int value, u32 second)
{
    // The second byte goes before the value, and all three are cut to eight bits: a value of -1
    // travels as 255.
    route(net_events::make_input(session, trigger, u8(code), u8(second), u8(value)));
}

// ---- signals ---------------------------------------------------------------------------------

void net_core::send_signal(u32 id, const str_shared& name, u16 entity, u16 graph_index, int scope)
{
    (void)name;
    if (is_client())
        return;
    queue_direct(net_events::make_signal(session, id, entity, graph_index, scope != 0), net_events::kind_signal);
}

u32 net_core::signals_queued() { return pending({net_events::kind_signal}); }
