#pragma once
// A host and a client core over real ENet hosts on loopback, with the
// table world of tools/lib/network, for the network readers' fuzz targets: the
// records are put into a core's input queue as the input step would and
// dispatched.

#include <enet/enet.h>

#include <cstdint>
#include <cstdlib>

#include "network/net_console.h"
#include "network/net_core.h"
#include "network/table_world.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"

namespace net_fuzz {

// Both cores' tables stay within the 31 usable slots and their property
// lists in step; anything else is a fault.
inline void check(const net_core& core)
{
    if (core.players.size() > 31 || core.local_slot > 30)
        std::abort();
    for (const net_player& player : core.players)
        if (player.props.size() != player.props_set.size() && !player.props_set.empty())
            std::abort();
}

class session {
public:
    session()
    {
        static vfx::net::table_world the_world;
        static const bool ready = (net_world::install(&the_world), net_console::register_commands(),
                                   console()->execute("net_port %u", u32(vfx::net::free_udp_port())), true);
        (void)ready;
        engine.network_mode = 1;
        unet = &host;
        host.connect(nullptr);
        unet = &client;
        client.connect("127.0.0.1");
    }
    ~session()
    {
        for (net_core* core : {&host, &client}) {
            unet = core;
            core->disconnect(0);
        }
        unet = nullptr;
        engine.network_mode = 0;
    }

    // One event into a core as the input step queues it: kind 1 connect, 2
    // disconnect, 3 receive of `packet`; the peer is the ENet host's peer
    // of the slot, the client's host for slot 0 on the client.
    void deliver(net_core& core, s32 kind, u8 slot, const uint8_t* packet, u32 size)
    {
        if (!core.host || core.host == net_core::offline_host)
            return;
        ENetPeer* peer = &core.host->peers[slot % core.host->peerCount];
        if (&core == &client && slot == 0 && !core.players.empty() && core.players[0].peer)
            peer = core.players[0].peer;
        net_core::enet_event record;
        record.kind = kind;
        record.peer = peer;
        record.address = peer->address.host;
        record.port = peer->address.port;
        record.rtt = 50;
        record.data = net_packets::accept_constant;
        if (kind == 3) {
            record.payload = new vfs::istorage();
            record.payload->w(packet, size);
        }
        unet = &core;
        if (core.input_queue.push_back(std::move(record)))
            core.update_input();
        core.update_net_output_mt();
        check(core);
    }

    net_core host;
    net_core client;
};

} // namespace net_fuzz
