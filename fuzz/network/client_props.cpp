// A client's persistent properties (packet 11) reach the host from any
// machine: the input is its payload, a count and the {id, value} pairs,
// sent by the player of slot 1; a count that does not match the length, or
// an id past the game's table, is refused before anything is read.
#include <cstdint>
#include <vector>

#include "network/net_fuzz_session.h"
#include "fuzz_target.h"

FUZZ_TARGET(client_props)(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF)
        return 0;
    net_fuzz::session cores;
    cores.deliver(cores.host, 1, 1, nullptr, 0);
    std::vector<uint8_t> packet{net_packets::client_props};
    packet.insert(packet.end(), data, data + size);
    cores.deliver(cores.host, 3, 1, packet.data(), u32(packet.size()));
    return 0;
}
