/*
 * Splits a packet's bytes into separate net_event objects in one walk from front to back. Each
 * event is sized in two steps: head_size tells from the type how many bytes must be present before
 * size_of may read the counts in them, and event_fault then judges the full size against the bytes
 * left. The first fault ends the walk and is returned in read_result.
 */
#include "network/net_event_reader.h"

namespace net_events {

namespace {

// An item without a new id, other than a group marker (all three ids
// 0xFFFF) between the runs of a serial clone.
bool clone_names_no_entity(const u8* bytes, u32 size)
{
    // Bit 1 of the word at byte 10 puts six more bytes before the items. A 30-byte event with the
    // bit set has two items, at 18 and 24.
    const u32 offset = (get_u16(bytes + 10) & 2) ? 18 : 12;
    for (u32 at = offset; at + 6 <= size; at += 6) {
        const bool marker = get_u16(bytes + at) == no_entity && get_u16(bytes + at + 2) == no_entity &&
                            get_u16(bytes + at + 4) == no_entity;
        if (get_u16(bytes + at + 2) == no_entity && !marker)
            return true;
    }
    return false;
}

} // namespace

const char* event_fault(const u8* bytes, u32 size, u32 left)
{
    const u8 event_type = bytes[0] & 0x1F;
    if (event_type == chat && bytes[3] == 0)
        return "a chat line of length 0";
    if (size > left) {
        switch (event_type) {
        case destroy: return "destroy ids past the packet";
        case chat: return "a chat line past the packet";
        case clone:
        case spawn_clone: return "clone items past the packet";
        case ui_clone: return "ui clone ids past the packet";
        default: return "an event cut short";
        }
    }
    // Reached only once size is known to fit in left, so the last byte can be read.
    if (event_type == chat && bytes[size - 1] != 0)
        return "a chat line without its end";
    return nullptr;
}

read_result read_events(const u8* data, u32 length, u_vector<net_event>& out)
{
    read_result result;
    u32 at = 0;
    while (at < length) {
        const u32 left = length - at;
        if (left < 2)
            return result.fault = "a header cut short", result.fault_at = at, result;
        const u8* bytes = data + at;
        const u32 head = head_size(bytes[0] & 0x1F);
        if (head == 0) {
            at += 2;
            continue;
        }
        if (head > left)
            return result.fault = "an event cut short", result.fault_at = at, result;
        const u32 size = size_of(bytes);
        if (const char* fault = event_fault(bytes, size, left))
            return result.fault = fault, result.fault_at = at, result;
        // Moved on before the drop test so that a dropped clone is stepped over; a later fault
        // must therefore subtract size again to name this event.
        at += size;
        const u8 event_type = bytes[0] & 0x1F;
        if ((event_type == clone || event_type == spawn_clone) && clone_names_no_entity(bytes, size)) {
            ++result.dropped;
            continue;
        }
        net_event event(bytes, size);
        if (event.empty() || !out.push_back(std::move(event)))
            return result.fault = "no memory for its events", result.fault_at = at - size, result;
        ++result.read;
    }
    return result;
}

} // namespace net_events
