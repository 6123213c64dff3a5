// Type-0 packets come from any machine on the network. The input is a
// series of records {role, sender slot, u16 length, payload}: role 0 hands
// the payload to a host core as a client's snapshot, role 1 to a client
// core as the host's. The world holds objects of three net types; every
// length and the player records are checked against the bytes there, the
// table never passes 31 slots and an import never reads past its record.
#include <cstdint>

#include "fuzz_check.h"
#include "network/event_world.h"
#include "network/net_core.h"
#include "vEdiroz/engine/cengine.h"
#include "fuzz_target.h"

namespace {

class snapshot_host final : public net_core {
public:
    snapshot_host()
    {
        host = offline_host;
        local_slot = 0;
        session = 1;
        (void)players.resize(3);
        for (u32 slot = 0; slot < 3; ++slot)
            players[slot].entity_id = u16(100 + slot);
    }
    ~snapshot_host() override { host = nullptr; }
};

class snapshot_client final : public net_core {
public:
    snapshot_client()
    {
        local_slot = 2;
        session = 1;
        (void)players.resize(3);
    }
    bool is_client() const override { return true; }
};

} // namespace

FUZZ_TARGET(snapshot)(const uint8_t* data, size_t size)
{
    vfx::net::event_world world;
    for (u16 id = 100; id < 106; ++id) {
        world.add(id, {float(id), 0, 0}, id < 103);
        world.net_types[id] = id % 3;
    }
    world.export_size[105] = 200;
    world.controlled = 102;
    engine.network_mode = 1;
    snapshot_host host;
    snapshot_client client;
    size_t at = 0;
    while (at + 4 <= size) {
        const u8 role = data[at];
        const u8 sender = data[at + 1];
        const u32 length = u32(data[at + 2]) | (u32(data[at + 3]) << 8);
        at += 4;
        if (length > size - at)
            break;
        const uint8_t* payload = data + at;
        at += length;
        if (role % 2 == 0)
            (void)host.receive_snapshot(payload, length, sender, sender % 4);
        else
            (void)client.receive_snapshot(payload, length, sender, 0);
        check(client.players.size() <= 31 && host.players.size() == 3);
        for (const vfx::net::event_world::import_record& record : world.imports)
            check(record.bytes <= 255);
        world.imports.clear();
    }
    engine.network_mode = 0;
    return 0;
}
