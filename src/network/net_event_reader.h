#pragma once
// read_events: a type-1 packet (the bytes after its type byte) taken apart
// into its game events, back to back, each exactly its size.
//
// Nothing in the packet is taken on trust: a fixed type must fit whole; a
// variable type must fit its head, and then the rest its counts name. A
// destroy count above 127 cannot be written (7 bits), but one naming ids
// past the packet can; a chat length of 0, past the packet, or a text
// without its zero byte end the packet too. The first such event ends the
// reading, with the reason; the events read before it are kept. A clone
// whose item names 0xFFFF as its new id is dropped alone (its size is
// known) and counted. A header whose type is above 15 carries no body and
// is skipped.
//
// Threads: a plain function on the caller's thread.

#include "core/containers/u_vector.h"
#include "network/net_event.h"

namespace net_events {

struct read_result {
    u32 read = 0;
    u32 dropped = 0;
    // Why the packet ended early, or null when it was read to its end.
    const char* fault = nullptr;
    // The byte offset of the event that ended it.
    u32 fault_at = 0;
};

read_result read_events(const u8* data, u32 length, u_vector<net_event>& out);

// Why the whole event at `bytes` (`left` bytes there, at least its head)
// cannot be taken, or null.
const char* event_fault(const u8* bytes, u32 size, u32 left);

} // namespace net_events
