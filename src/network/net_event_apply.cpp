// Applying the game events of the queue, on every machine in the same
// order once their time has come. What an event names is looked up again
// here: an object, player or source that went meanwhile makes the event
// do nothing, and it is still consumed.

#include <algorithm>
#include <cmath>

#include "core/fs/compression.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_capture.h"
#include "network/net_event_local.h"
#include "network/net_input.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"

using namespace net_event_world;

namespace {

// Gives the unit vector pointing from the first point to the second: (0, 0, 0) to (3, 0, 4) has
// length 5 and gives (0.6, 0, 0.8).
_vec3<float> unit_from(const _vec3<float>& from, const _vec3<float>& to)
{
    const _vec3<float> d{to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negated comparison so that a NaN length, like a zero one, ends in the zero
    // vector instead of a division.
    if (!(length > 0.0f))
        return {0, 0, 0};
    return {d.x / length, d.y / length, d.z / length};
}

// A level-wide signal (no graph), or one for the graph of an object.
void apply_signal(const net_event& event)
{
    net_world* w = world();
    if (!w)
        return;
    const u16 graph = event.u16_at(8);
    // Word 8 carries two things: 0x8003 is graph 3 with the flag set, 0x0003 the same graph with
    // it clear.
    w->signal(net_events::get_u32(event.data() + 2), event.u16_at(6), graph & 0x7FFF, graph >> 15);
}

void apply_destroy(const net_event& event)
{
    net_world* w = world();
    if (!w)
        return;
    // Deferred work comes before the lookups, so the ids are resolved against the world as that
    // work leaves it.
    w->perform_deferred();
    const u32 count = net_events::destroy_count(event);
    for (u32 i = 0; i < count; ++i)
        if (const gtl::weak_ptr<uobject> object = entity(event.u16_at(5 + 2 * i)); exists(object))
            w->destroy_net(object);
}

void apply_use(const net_event& event)
{
    net_world* w = world();
    if (!w)
        return;
    w->perform_deferred();
    // The low four bits are the mode and the high four the value: 0x3A is mode 10 with value 3.
    const u8 byte = event.data()[6];
    const u32 mode = byte & 0xF;
    const gtl::weak_ptr<uobject> user = entity(event.u16_at(2));
    const gtl::weak_ptr<uobject> used = entity(event.u16_at(4));
    // An explosion may lack a living user, and modes 9 and 10 below may lack a used object; other
    // modes need both ends alive.
    if (mode != net_core::use_explode && !exists(user))
        return;
    if (mode != 9 && mode != 10 && !exists(used))
        return;
    if (mode <= net_core::use_begin_take && !w->is_player(user))
        return;
    // Four bits can hold modes up to 15, so 12 to 15 can arrive and are dropped here.
    if (mode >= 12)
        return;
    w->apply_use(user, used, mode, u8(byte >> 4));
}

void apply_throw(const net_event& event)
{
    net_world* w = world();
    if (!w)
        return;
    w->perform_deferred();
    const net_events::throw_record r = net_events::read_throw(event);
    const gtl::weak_ptr<uobject> thrower = entity(r.thrower);
    const gtl::weak_ptr<uobject> thrown = entity(r.thrown);
    // The order matters: can_be_thrown is asked only once both objects are known to be alive.
    if (!exists(thrower) || !exists(thrown) || !w->can_be_thrown(thrown, thrower, r.flags))
        return;
    // The wire's 16-bit "no id" is widened to the 32-bit one; a plain cast would turn it into the
    // ordinary number 65535.
    const u32 id = r.id == 0xFFFF ? 0xFFFFFFFFu : r.id;
    w->net_throw(thrown, thrower, {r.position[0], r.position[1], r.position[2]},
                 {r.velocity[0], r.velocity[1], r.velocity[2]}, id, r.flags,
                 compression::decompress::half2float(r.half));
}

void apply_loot(const net_event& event)
{
    net_world* w = world();
    if (!w)
        return;
    w->perform_deferred();
    const gtl::weak_ptr<uobject> looter = entity(event.u16_at(2));
    const gtl::weak_ptr<uobject> looted = entity(event.u16_at(4));
    // The source stays null when the looter or the looted object is gone, or when the looted
    // object has no loot source. In those cases the packed counts are not even read.
    loot_source* source = exists(looter) && exists(looted) ? w->loot_source_of(looted) : nullptr;
    if (source)
        source->net_loot(looter, net_loot::unpack_counts(net_events::get_u64(event.data() + 6)));
}

// A flag capture: the capturing object enters (bit 26 clear) or leaves
// the zone of the capture trigger.
void apply_ctf(const net_event& event)
{
    net_world* w = world();
    if (!w)
        return;
    w->perform_deferred();
    const gtl::weak_ptr<uobject> object = entity(event.u16_at(2));
    if (!exists(object))
        return;
    const net_events::vs_block_info trigger = net_events::vs_block_info::read(event.data() + 4);
    // Bit 26 is one of the reference's free bits, so it does not disturb the lookup: 0x04020005 is
    // entity 5, graph 2, leaving; 0x00020005 is the same trigger, entering.
    if (vs::inet_ctf* ctf = trigger.deserialize().ctf)
        ctf->eval_state(object, (trigger.entity_graph >> 26) & 1);
}

void apply_hq(const net_event& event)
{
    net_world* w = world();
    if (!w)
        return;
    w->perform_deferred();
    if (vs::inet_hq* hq = net_events::vs_block_info::read(event.data() + 2).deserialize().hq)
        hq->ev_captured();
}

// A script input trigger takes the code, the value and the second byte; a
// menu event trigger the code alone.
void apply_input(const net_event& event)
{
    // No world check is needed first: without a world deserialize returns empty targets and
    // neither branch runs.
    const net_block_targets block = net_events::vs_block_info::read(event.data() + 2).deserialize();
    const u16 codes = event.u16_at(8);
    // The second byte lies at offset 8 and the code at 9, so the little-endian word 0x1C05 gives
    // code 28 and second byte 5.
    const int code = codes >> 8;
    if (block.input)
        block.input->net_handle(code, event.data()[10], codes & 0xFF);
    else if (block.menu_event)
        block.menu_event->net_handle(code);
}

} // namespace

// ---- script block references ----------------------------------------------------------------

net_events::vs_block_info net_events::vs_block_info::serialize(const vs::block* block)
{
    const net_world* w = world();
    u16 owner = no_entity, graph = 0, index = 0xFFFF;
    // The graph index has ten bits in the reference; a larger one would spill into the free bits
    // and name another graph. The default returned instead is all ones, which deserialize refuses.
    if (!w || !block || !w->block_reference(block, owner, graph, index) || owner == no_entity || graph > 0x3FF)
        return {};
    return {u32(owner) | (u32(graph) << 16), index};
}

net_block_targets net_events::vs_block_info::deserialize() const
{
    const net_world* w = world();
    if (!w || entity() == no_entity || block == 0xFFFF)
        return {};
    // graph() masks off the free bits, so a reference still resolves after an event has stored a
    // flag in them.
    return w->find_block(entity(), u16(graph()), block);
}

// ---- hits ------------------------------------------------------------------------------------

gtl::weak_ptr<uobject> net_core::unpack_who(const net_events::hit_payload& p) const
{
    return initiator_of(entity(p.initiator()), p.slot());
}

// Settles who is credited with a hit. A living body of the player in `slot` wins over a different
// or missing initiator; otherwise the initiator passed in comes back, possibly dead or empty, so
// callers must test it with exists.
gtl::weak_ptr<uobject> net_core::initiator_of(const gtl::weak_ptr<uobject>& initiator, u32 slot) const
{
    // The slot comes from five wire bits, so it is compared with the player count before it is
    // used as an index.
    if (slot < players.size()) {
        const gtl::weak_ptr<uobject> body = player_entity(slot);
        if (exists(body) && (!exists(initiator) || id_of(body) != id_of(initiator)))
            return body;
    }
    return initiator;
}

// Rebuilds the hit records from the payload. True means that a world is installed and the target
// is alive, which the callers rely on; on false the hit records must not be used. `second` is
// meaningful only when has_second is set.
bool net_core::unpack_hit(gtl::weak_ptr<uobject>& target, hit_info& hit, hit_info& second,
                          const net_events::hit_payload& p, bool forced, bool& has_second) const
{
    net_world* w = world();
    target = entity(p.target());
    if (!w || !exists(target))
        return false;
    const gtl::weak_ptr<uobject> initiator = unpack_who(p);
    // A live-only hit counts only while its initiator is still living when the event is applied,
    // not merely when it was sent.
    if (p.live_only() && !(exists(initiator) && w->is_living(initiator)))
        return false;
    hit = hit_info{};
    hit.initiator = initiator;
    hit.power = net_events::fraction_value(p.power(), 65535);
    hit.impulse = net_events::fraction_value(p.impulse(), 1023);
    _vec3<float> from{0, 0, 0}, to{0, 0, 0};
    _vec3<float> direction{0, 1, 0};
    // The default direction (0, 1, 0) remains only if the initiator is gone or a position is
    // unavailable. Two equal positions replace it with the zero vector.
    if (exists(initiator) && w->position(initiator, from) && w->position(target, to))
        direction = unit_from(from, to);
    hit.direction = compression::compress::normal(direction);
    hit.second_direction = compression::compress::normal({0, 1, 0});
    // The seven-bit "no bone" value 127 becomes the record's 16-bit one. The hit type below is
    // widened likewise, from 63 to all ones.
    hit.bone = p.bone() == net_events::no_bone ? 0xFFFF : u16(p.bone());
    hit.weapon_class = w->weapon_class(p.weapon());
    hit.type = p.hit_type() == 63 ? 0xFFFFFFFFu : p.hit_type();
    // Word bit 46 goes to flag bit 0, bit 47 to bit 6 and live-only to bit 9, so the three
    // together give 0x241. hit_info::forced is set on any hit from the network; the `forced`
    // argument adds final_hit.
    hit.flags = u16(((p.word >> 46) & 1) | (((p.word >> 47) & 1) << 6) | (p.live_only() ? 1u << 9 : 0) |
                    (forced ? hit_info::final_hit : 0) | hit_info::forced);
    // Copied once the shared fields are filled, so that the two records differ only in their bone.
    second = hit;
    has_second = p.second_bone() != net_events::no_bone;
    if (has_second) {
        second.bone = u16(p.second_bone());
        // Two bones share one hit: a power of 40 becomes 20 on each record, keeping the total
        // unchanged.
        for (hit_info* each : {&hit, &second})
            each->power *= 0.5f, each->impulse *= 0.5f;
    }
    return true;
}

namespace {

// Both records of a hit, the second when it names a second bone.
void deliver_hit(net_world& w, const gtl::weak_ptr<uobject>& target, hit_info& hit, hit_info& second,
                 bool has_second)
{
    w.hit(target, hit);
    // The first record may have ended the target, so it is looked at again before the second
    // lands.
    if (has_second && exists(target))
        w.hit(target, second);
}

void apply_hit(const net_core& core, const net_event& event)
{
    gtl::weak_ptr<uobject> target;
    hit_info hit, second;
    bool has_second = false;
    const bool forced = event.type() == net_events::forced_hit;
    // world() can be dereferenced here because unpack_hit returns true only with a world
    // installed.
    if (core.unpack_hit(target, hit, second, net_events::hit_payload::read(event), forced, has_second))
        deliver_hit(*world(), target, hit, second, has_second);
}

// An explosion's hit comes from the explosion's centre, not from its
// initiator.
void apply_expl(const net_core& core, const net_event& event)
{
    gtl::weak_ptr<uobject> target;
    hit_info hit, second;
    bool has_second = false;
    const bool forced = event.type() == net_events::forced_expl;
    if (!core.unpack_hit(target, hit, second, net_events::hit_payload::read(event), forced, has_second))
        return;
    // The explosion's own floats follow the 14 bytes of header and hit payload: position at 14, 18
    // and 22, size at 26.
    const float x = net_events::get_f32(event.data() + 14), y = net_events::get_f32(event.data() + 18),
                z = net_events::get_f32(event.data() + 22), size = net_events::get_f32(event.data() + 26);
    // Floats from the wire: a position or size that is no number hits
    // nothing.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(size))
        return;
    net_world* w = world();
    _vec3<float> to{0, 0, 0};
    const _vec3<float> center{x, y, z};
    // Replaces the direction unpack_hit took from the initiator. Without a target position it is
    // the packed zero vector.
    const u16 direction =
        compression::compress::normal(w->position(target, to) ? unit_from(center, to) : _vec3<float>{0, 0, 0});
    for (hit_info* each : {&hit, &second}) {
        each->explosion_center = center;
        // The radius is kept in hundredths: 2.5 becomes 250, a negative size 0, and anything from
        // 655.35 up stays at 65535. A NaN would pass through clamp, hence the finite test above.
        each->explosion_radius = u16(std::clamp(size * 100.0f, 0.0f, 65535.0f));
        each->direction = direction;
    }
    deliver_hit(*w, target, hit, second, has_second);
}

} // namespace

// ---- the queue walk --------------------------------------------------------------------------

void net_core::update_queues()
{
    // A level still loading (a joiner's quick load) takes no events yet.
    // Without a world the core cannot tell: the walk runs (a level's own
    // tests drive it so).
    if (const net_world* w = world(); w && !w->level_running())
        return;
    // Read once for the whole walk, so an event queued meanwhile with a later time waits for the
    // next call.
    const u32 now = engine.timing().engine_time();
    for (;;) {
        net_event due;
        s32 kind = 0;
        {
            // The lock covers only the taking. Applying runs outside it, since that may queue new
            // events and queue_direct takes the same lock.
            threading::scoped_lock<threading::spin_lock> hold(m_event_lock);
            if (!take_due(now, due, kind))
                break;
        }
        // An empty event here was due but belonged to another session: it is consumed without
        // being applied, and the walk goes on.
        if (!due.empty())
            apply_event(due, kind);
    }
}

// Takes the next due event; the caller holds m_event_lock. With local progress the log stays whole
// and only the progress moves on; without it the front entry is removed.
bool net_core::take_due(u32 now, net_event& due, s32& kind)
{
    const u16 progress = local_progress();
    const u32 at = progress != 0xFFFF ? find_eid(progress) : 0;
    // Unsigned difference: the engine clock may wrap.
    if (at >= events.size() || s32(now - events[at].apply_time) < 0)
        return false;
    timed_event& entry = events[at];
    kind = entry.kind;
    const bool current = entry.event.session() == session;
    if (progress != 0xFFFF) {
        players[u32(local_slot)].next_event = next_id(entry.id);
        // A copy: the log keeps its bytes for the clients not sent them.
        if (current)
            due = net_event(entry.event.data(), entry.event.bytes());
        return true;
    }
    if (current)
        due = std::move(entry.event);
    events.erase(0u);
    return true;
}

// Binary search for the first entry not older than `id`, or events.size() if there is none. It
// needs the queue in id order: with 10, 11, 12 held, 11 gives 1 and the coming id 13 gives 3.
u32 net_core::find_eid(u16 id) const
{
    u32 low = 0, high = events.size();
    while (low < high) {
        const u32 middle = low + (high - low) / 2;
        if (event_id_less(events[middle].id, id))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void net_core::cleanup_events()
{
    threading::scoped_lock<threading::spin_lock> hold(m_event_lock);
    u16 oldest = 0xFFFF, newest = 0xFFFF;
    calc_mws(oldest, newest);
    // Without an oldest needed id nothing may be dropped.
    if (oldest == 0xFFFF)
        return;
    u32 gone = 0;
    while (gone < events.size() && event_id_less(events[gone].id, oldest))
        ++gone;
    if (gone == 0)
        return;
    // Moves front to back so no entry is overwritten before it has moved: with 2 of 5 gone,
    // entries 2 to 4 land on 0 to 2 and the size becomes 3. The entry with id `oldest` itself
    // stays.
    for (u32 i = gone; i < events.size(); ++i)
        events[i - gone] = std::move(events[i]);
    (void)events.resize(events.size() - gone);
}

// Dispatches on the queue's kind, not the wire type: plain and forced hits share a kind and are
// told apart later from the header. An unlisted kind does nothing.
void net_core::apply_event(const net_event& event, s32 kind)
{
    switch (kind) {
    case net_events::kind_signal: apply_signal(event); break;
    case net_events::kind_hit: apply_hit(*this, event); break;
    case net_events::kind_expl: apply_expl(*this, event); break;
    case net_events::kind_clone: apply_clone(event); break;
    case net_events::kind_ui_clone: apply_ui_clone(event); break;
    case net_events::kind_destroy: apply_destroy(event); break;
    case net_events::kind_use: apply_use(event); break;
    case net_events::kind_throw: apply_throw(event); break;
    case net_events::kind_ctf: apply_ctf(event); break;
    case net_events::kind_hq: apply_hq(event); break;
    case net_events::kind_input: apply_input(event); break;
    case net_events::kind_chat: apply_chat(event); break;
    case net_events::kind_loot: apply_loot(event); break;
    default: break;
    }
}

void net_core::apply_chat(const net_event& event)
{
    net_world* w = world();
    // Byte 2 packs the slot in its low five bits and the mode above them: 0x43 is slot 3, mode 2.
    const u32 sender = event.data()[2] & 0x1F;
    const u32 mode = event.data()[2] >> 5;
    if (!w || sender >= players.size() || !exists(player_entity(sender)))
        return;
    // Without a valid local slot there is no own team to compare with, so the line is not shown.
    if (local_slot < 0 || u32(local_slot) >= players.size())
        return;
    const bool team_mate = players[sender].team() == players[u32(local_slot)].team();
    // A team line is shown only to the sender's team; a mode that is neither of the two is
    // dropped.
    if (mode != chat_all && !(mode == chat_team && team_mate))
        return;
    char text[net_events::max_chat_text + 1];
    (void)net_events::chat_text(event, text);
    (void)w->show_chat(players[sender].name(), text);
}
