/*
 * Makes one fixed sample for each event type and joins events into payloads or packets. A type
 * picks a branch that calls the matching core maker, and event_bytes then copies the resulting
 * event out into a plain byte vector. Events are laid end to end with no count or separator, so a
 * reader has to find each event's end from the event itself.
 */
#include "network/event_writer.h"

#include <string>

namespace vfx::net {

namespace ev = net_events;

bytes event_bytes(const net_event& event)
{
    return event.empty() ? bytes() : bytes(event.data(), event.data() + event.size());
}

namespace {

constexpr u16 actor = 100;
constexpr u16 acted_on = 101;

ev::hit_payload sample_hit()
{
    ev::hit_payload p;
    // The ids fill bits 0 to 15 and 16 to 31, 3 starts at bit 32, the bone at bit 39, and 63 sets
    // the top six bits. The u64 casts come before the shifts because shifting a 32-bit value by 32
    // or more is undefined.
    p.word = u64(actor) | (u64(acted_on) << 16) | (u64(3) << 32) | (u64(ev::no_bone) << 39) | (u64(63) << 58);
    p.power_word = ev::fraction_q(50, 65535) | (ev::fraction_q(10, 1023) << 16) | (31u << 26);
    return p;
}

net_event sample(u8 type, u8 session, u32 count)
{
    const ev::vs_block_info block{actor, 0};
    switch (type) {
    case ev::signal: return ev::make_signal(session, 0x1234, actor, 0, false);
    case ev::hit:
    case ev::forced_hit: return ev::make_hit(session, type == ev::forced_hit, sample_hit());
    case ev::expl:
    case ev::forced_expl: return ev::make_expl(session, type == ev::forced_expl, sample_hit(), {1, 2, 3}, 2.5f);
    case ev::clone:
    case ev::spawn_clone: {
        // With a count of 3 the new ids are 300, 301 and 302; the first two items name 302 in
        // their last field and the final one names no entity. A count of 0 leaves the list empty
        // and the loop unentered.
        std::vector<ev::clone_item> items(std::min<u32>(count, 255));
        for (u32 i = 0; i < items.size(); ++i)
            items[i] = {acted_on, u16(300 + i), i + 1 < items.size() ? u16(300 + items.size() - 1) : ev::no_entity};
        ev::clone_head head;
        head.place = actor;
        head.slot = 1;
        head.has_block = type == ev::spawn_clone;
        head.block = block;
        return ev::make_clone(session, type == ev::spawn_clone, head, items.data(), u32(items.size()));
    }
    case ev::ui_clone: {
        // The count is cut to max_ui_clone_ids, so this array must hold at least that many ids.
        const u16 ids[3] = {400, 401, 402};
        return ev::make_ui_clone(session, 7, actor, 1, ids, std::min(count, ev::max_ui_clone_ids));
    }
    case ev::destroy: {
        std::vector<u16> ids(std::min(count, ev::max_destroy_ids));
        for (u32 i = 0; i < ids.size(); ++i)
            ids[i] = u16(acted_on + i);
        return ev::make_destroy(session, acted_on, false, ids.data(), u32(ids.size()));
    }
    case ev::use: return ev::make_use(session, actor, acted_on, 2, 0);
    case ev::thrw: {
        ev::throw_record r;
        r.thrower = actor, r.thrown = acted_on, r.flags = 5;
        r.position[1] = 1.5f, r.velocity[2] = 4.0f;
        return ev::make_throw(session, r);
    }
    case ev::ctf: return ev::make_ctf(session, actor, block, true);
    case ev::hq: return ev::make_hq(session, block);
    case ev::input: return ev::make_input(session, block, 3, 1, 9);
    case ev::chat: return ev::make_chat(session, 1, 2, std::string(count, 'a').c_str());
    // Any type without a case of its own ends here, so an unknown value still yields a loot event.
    default: return ev::make_loot(session, actor, acted_on, 0x1F);
    }
}

} // namespace

bytes sample_event(u8 type, u8 session, u32 count) { return event_bytes(sample(type, session, count)); }

bytes events_payload(const std::vector<bytes>& events)
{
    bytes out;
    for (const bytes& event : events)
        out.insert(out.end(), event.begin(), event.end());
    return out;
}

bytes events_packet(const std::vector<bytes>& events)
{
    // Braces store the type as the first byte; parentheses would take it as a length. Events of 5
    // and 9 bytes give a packet of 15.
    bytes out{net_packets::events};
    const bytes payload = events_payload(events);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace vfx::net
