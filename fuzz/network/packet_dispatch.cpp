// Packets come from any machine on the network. The input is a series of
// records {role, peer slot, u16 length, packet} delivered to a host core
// (as a receive, a connect or a disconnect of that slot's peer) or to a
// client core (a receive): every payload is checked against its type's
// layout before it is read, and the tables stay within their limits.
#include <cstdint>

#include "network/net_fuzz_session.h"
#include "fuzz_target.h"

FUZZ_TARGET(packet_dispatch)(const uint8_t* data, size_t size)
{
    net_fuzz::session cores;
    size_t at = 0;
    while (at + 4 <= size) {
        const u8 role = data[at];
        const u8 slot = data[at + 1];
        const u32 length = u32(data[at + 2]) | (u32(data[at + 3]) << 8);
        at += 4;
        if (length > size - at)
            break;
        const uint8_t* packet = data + at;
        at += length;
        switch (role & 3) {
        case 0: cores.deliver(cores.host, 3, slot, packet, length); break;
        case 1: cores.deliver(cores.client, 3, slot, packet, length); break;
        case 2: cores.deliver(cores.host, 1, slot, nullptr, 0); break;
        default: cores.deliver(cores.host, 2, slot, nullptr, 0); break;
        }
    }
    return 0;
}
