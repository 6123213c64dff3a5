#pragma once
// Writers of game events as they travel in packet type 1: one sample event
// of each of the sixteen types, an event's bytes, and a packet of events
// back to back. Tests, the event fuzz seeds and the benchmarks build their
// events with them.

#include <vector>

#include "network/net_event.h"
#include "network/packet_writer.h"

namespace vfx::net {

// The bytes of an event, exactly its size.
bytes event_bytes(const net_event& event);
// One event of `type` (0..15) in `session`, naming the objects 100 (the
// actor) and 101 (the one acted on); variable types with `count` items
// (cut to what the type's field holds), chat with `count` characters.
bytes sample_event(u8 type, u8 session, u32 count = 2);
// The type byte 1, then the events in order.
bytes events_packet(const std::vector<bytes>& events);
// The payload alone (what net_core::process_events reads).
bytes events_payload(const std::vector<bytes>& events);

} // namespace vfx::net
