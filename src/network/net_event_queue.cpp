// The game event queues of the network core: ids and their order, the
// timing rule, the receiving steps and a type-1 packet's way in and out.

#include <algorithm>
#include <utility>

#include "core/fs/storage.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_event_reader.h"
#include "vEdiroz/engine/cengine.h"

// Orders ids that wrap round, with `counter` as the next id to be given out. Ids above it are left
// from before the wrap and so are older than those below: with counter 3, 65000 comes before 2.
bool net_core::event_id_less(u16 a, u16 b, u16 counter)
{
    // The counter itself stands for the newest position, so it precedes nothing, and by the next
    // test any other id precedes it. A reader that is fully caught up therefore finds no entry
    // left.
    if (a == b || a == counter)
        return false;
    if (b == counter)
        return true;
    if ((a < counter) == (b < counter))
        return a < b;
    return a > counter;
}

namespace {

u32 now_engine_ms() { return engine.timing().engine_time(); }

// Unsigned difference: the engine clock may wrap.
bool later(u32 a, u32 b) { return s32(a - b) > 0; }

} // namespace

// Queues an event that came by packet. It does not lock: process_events, which leads here, already
// holds m_event_lock.
void net_core::queue_event(net_event&& event, s32 kind, u32 delay)
{
    if (event.empty())
        return;
    const u32 aged = delay + event.age();
    // The time already spent travelling is taken off the delay: at 10000 with delay 40 and age 20,
    // the event applies at 9940 + event_delay_ms.
    u32 apply_time = now_engine_ms() - aged + event_delay_ms;
    // last_event_time moves only at the end of a packet, so events of a new packet land after the
    // previous packet's last one, while events within a packet may share a time.
    if (!later(apply_time, last_event_time))
        apply_time = last_event_time + 1;
    // A client also keeps its times from running backwards within the queue, as take_due looks at
    // one entry at a time.
    if (is_client() && !events.empty() && later(events.back().apply_time, apply_time))
        apply_time = events.back().apply_time;
    // Saturates before narrowing: an aged value of 60 is stored as 93, but 250 gives 255, where a
    // bare cast of 283 would wrap to 27.
    event.age(u8(std::min<u32>(aged + 33, 255)));
    timed_event entry{next_event_id, kind, apply_time, std::move(event)};
    entry.keep_target();
    if (!events.push_back(std::move(entry))) {
        rlog("! net: the event queue is full, an event of kind %d is dropped", kind);
        return;
    }
    // The host's own record follows what it has applied: a record that
    // has no progress yet (a core that never connected, as a test's)
    // starts at the first entry it queues.
    if (local_slot == 0 && !players.empty() && players[0].next_event == 0xFFFF)
        players[0].next_event = next_event_id;
    // Advanced only after the push succeeded, so a dropped event leaves no gap in the ids.
    next_event_id = next_id(next_event_id);
}

// Unlike queue_event this takes m_event_lock itself, starts the event at age 0 and uses exactly
// now plus the delay, without event_delay_ms or the packet ordering.
void net_core::queue_direct(net_event&& event, s32 kind, u32 delay_ms)
{
    if (event.empty())
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_event_lock);
    event.age(0);
    const u32 apply_time = now_engine_ms() + delay_ms;
    timed_event entry{next_event_id, kind, apply_time, std::move(event)};
    entry.keep_target();
    if (!events.push_back(std::move(entry))) {
        rlog("! net: the event queue is full, an event of kind %d is dropped", kind);
        return;
    }
    if (local_slot == 0 && !players.empty() && players[0].next_event == 0xFFFF)
        players[0].next_event = next_event_id;
    next_event_id = next_id(next_event_id);
}

void net_core::send_client_event(net_event&& event)
{
    if (host == offline_host || event.empty())
        return;
    // Nothing goes out before the host's peer is there: a client that
    // never reaches it keeps no more than this.
    if (client_events.size() >= outgoing_limit) {
        rlog("! net: %u events wait for the host, an event is dropped", client_events.size());
        return;
    }
    // Id, kind and time are placeholders: send_events reads only the event's bytes from this
    // queue.
    if (!client_events.push_back(timed_event{0xFFFF, 0, 0, std::move(event)}))
        rlog("! net: the outgoing event queue is full, an event is dropped");
}

// ---- receiving -------------------------------------------------------------------------------

void net_core::receive_event(net_event&& event, u32 delay)
{
    const u8 type = event.type();
    const s32 kind = net_events::kind_of(type);
    // Only slot 0, the host, runs the checks below; any other machine queues what it receives as
    // it is. Type and kind are read beforehand because the event is moved away.
    if (local_slot != 0)
        return queue_event(std::move(event), kind, delay);
    bool accept = true;
    switch (type) {
    case net_events::hit:
    case net_events::forced_hit:
    case net_events::expl:
    case net_events::forced_expl: accept = check_hit(event); break;
    case net_events::destroy: accept = check_destroy(event); break;
    case net_events::use: accept = check_use(event); break;
    case net_events::thrw: accept = check_throw(event); break;
    case net_events::loot: accept = check_loot(event); break;
    case net_events::chat: accept = check_chat(event); break;
    default: break;
    }
    if (accept)
        queue_event(std::move(event), kind, delay);
}

namespace {

// The types only the host makes.
bool host_only(u8 type)
{
    switch (type) {
    case net_events::signal:
    case net_events::clone:
    case net_events::spawn_clone:
    case net_events::ui_clone:
    case net_events::destroy:
    case net_events::ctf:
    case net_events::hq: return true;
    default: return false;
    }
}

} // namespace

void net_core::process_events(const u8* data, u32 length, u32 delay, s32 sender, u32 address, u16 port)
{
    u_vector<net_event> read;
    // Parsed before the lock is taken. Events read ahead of a fault are still queued below.
    const net_events::read_result result = net_events::read_events(data, length, read);
    if (result.fault)
        rlog("! net: events from %X:%d: %s at byte %u, the rest of the packet is dropped", address, s32(port),
             result.fault, result.fault_at);
    if (result.dropped)
        rlog("! net: events from %X:%d: %u clone(s) naming no new id dropped", address, s32(port), result.dropped);
    const bool at_host = local_slot == 0;
    // Held over the whole batch, so its events get ids in sequence and update_queues cannot take
    // one in between.
    threading::scoped_lock<threading::spin_lock> hold(m_event_lock);
    for (net_event& event : read) {
        const u8 type = event.type();
        if (at_host && host_only(type)) {
            rlog("! net: events from %X:%d: type %u is the host's own, dropped", address, s32(port), u32(type));
            continue;
        }
        // The slot inside a chat event must be the one the packet came from: byte 0x43 names slot
        // 3 and is dropped if sender is 5.
        if (at_host && type == net_events::chat && s32(event.data()[2] & 0x1F) != sender) {
            rlog("! net: events from %X:%d: a chat line of another slot, dropped", address, s32(port));
            continue;
        }
        const s32 kind = net_events::kind_of(type);
        // These kinds skip receive_event. At the host they have already been dropped as host_only,
        // so this branch serves the other machines.
        if (kind == net_events::kind_signal || kind == net_events::kind_clone || kind == net_events::kind_ui_clone)
            queue_event(std::move(event), kind, delay);
        else
            receive_event(std::move(event), delay);
    }
    // Sets the floor for the next packet's apply times; it has to wait until the loop ends, or it
    // would push this packet's own events apart.
    if (!events.empty())
        last_event_time = events.back().apply_time;
}

// ---- sending ---------------------------------------------------------------------------------

namespace {

bool append(u_vector32<u8>& out, const net_event& event)
{
    const u32 size = event.size();
    // Room for the whole event is reserved first, so on failure `out` is unchanged and no partial
    // event is sent.
    if (!out.reserve(out.size() + size))
        return false;
    for (u32 i = 0; i < size; ++i)
        (void)out.push_back(event.data()[i]);
    return true;
}

} // namespace

void net_core::send_events()
{
    if (!state())
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_event_lock);
    if (is_client()) {
        // players[0] is the host's record; until it has a peer the events stay queued.
        if (client_events.empty() || players.empty() || !players[0].peer)
            return;
        u_vector32<u8> bytes;
        for (const timed_event& entry : client_events)
            if (!append(bytes, entry.event))
                break;
        client_events.clear();
        send_packet(players[0].peer, net_packets::events, bytes.data(), bytes.size(), 0);
        return;
    }
    // Slot 0 is the host itself and needs no packet.
    for (u32 slot = 1; slot < players.size(); ++slot) {
        net_player& player = players[slot];
        if (!player.peer || player.next_event == 0xFFFF)
            continue;
        u_vector32<u8> bytes;
        u16 last = 0xFFFF;
        for (u32 i = find_eid(player.next_event); i < events.size(); ++i) {
            if (!append(bytes, events[i].event))
                break;
            // Remembers the last event that really fitted, so that after a failed append the rest
            // goes out on a later call.
            last = events[i].id;
        }
        if (last == 0xFFFF)
            continue;
        send_packet(player.peer, net_packets::events, bytes.data(), bytes.size(), 0);
        // With 10, 11, 12 in the log and next_event 11, the packet holds 11 and 12 and the
        // player's progress becomes the id after 12.
        player.next_event = next_id(last);
    }
}
