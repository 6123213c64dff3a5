// Type-1 packets come from any machine on the network. The input is a
// series of records {role, sender slot, u16 length, payload}: role 0 hands
// the payload to a host core as a client's packet, role 1 to a client core
// as the host's, role 2 lets the engine clock run past the events' times
// and applies them on both. Every count and length is checked against the
// bytes there; the queues hold only events whose size is their bytes.
#include <cstdint>

#include "fuzz_check.h"
#include "network/event_world.h"
#include "network/net_console.h"
#include "network/net_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "fuzz_target.h"

namespace {

// The engine time moved by hand, for the events' apply times.
class fuzz_clock final : public timing_host {
public:
    fuzz_clock() : m_previous(engine.timing().host())
    {
        engine.timing().set_host(this);
        engine.timing().initialize();
    }
    ~fuzz_clock()
    {
        engine.timing().set_host(&m_previous);
        engine.timing().initialize();
    }
    u64 counter() override { return m_now; }
    u64 frequency() override { return 1000; }
    void advance(u32 ms)
    {
        m_now += ms;
        engine.timing().update();
    }

private:
    timing_host& m_previous;
    u64 m_now = 1;
};

class host_core final : public net_core {
public:
    host_core()
    {
        host = offline_host;
        local_slot = 0;
        session = 1;
        (void)players.resize(3);
        players[1].entity_id = 100;
    }
    ~host_core() override { host = nullptr; }
};

class client_core final : public net_core {
public:
    client_core()
    {
        local_slot = 2;
        session = 1;
        (void)players.resize(3);
        players[1].entity_id = 100;
    }
    bool is_client() const override { return true; }
};

void check_queue(const net_core& core)
{
    for (const net_core::timed_event& entry : core.events) {
        check(!entry.event.empty());
        check(entry.event.size() == entry.event.bytes());
        check(entry.event.type() < net_events::type_count);
    }
}

} // namespace

FUZZ_TARGET(events)(const uint8_t* data, size_t size)
{
    static const bool ready = (net_console::register_commands(), true);
    (void)ready;
    fuzz_clock clock;
    vfx::net::event_world world;
    for (u16 id = 100; id < 104; ++id)
        world.add(id, {float(id), 0, 0}, id == 100);
    engine.network_mode = 1;
    host_core host;
    client_core client;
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
        switch (role % 3) {
        case 0: host.process_events(payload, length, sender, sender % 4, 0x0100007F, 4000); break;
        case 1: client.process_events(payload, length, sender, 0, 0x0100007F, 4000); break;
        default:
            clock.advance(200);
            host.update_queues();
            host.cleanup_events();
            client.update_queues();
            break;
        }
        check_queue(host);
        check_queue(client);
    }
    clock.advance(200);
    host.update_queues();
    host.cleanup_events();
    client.update_queues();
    engine.network_mode = 0;
    return 0;
}
