// Type-4 packets come from the host a joiner connects to, which may be
// anything on the network. The input is a series of records {u16 length,
// payload}, each handed to a joining client core over a test world that
// takes any game save. A packet is taken whole or not at all: the table
// never passes 31 slots, and a refused packet changes neither the session
// nor the player records.
#include <cstdint>

#include "fuzz_check.h"
#include "network/event_world.h"
#include "network/net_console.h"
#include "network/net_core.h"
#include "vEdiroz/engine/cengine.h"
#include "fuzz_target.h"

namespace {

class qsave_joiner final : public net_core {
public:
    qsave_joiner()
    {
        local_slot = 1;
        session = 7;
        (void)players.resize(2);
    }
    bool is_client() const override { return true; }
};

} // namespace

FUZZ_TARGET(qsave)(const uint8_t* data, size_t size)
{
    static const bool ready = (net_console::register_commands(), true);
    (void)ready;
    vfx::net::event_world world;
    engine.network_mode = 1;
    qsave_joiner joiner;
    size_t at = 0;
    while (at + 2 <= size) {
        const u32 length = u32(data[at]) | (u32(data[at + 1]) << 8);
        at += 2;
        if (length > size - at)
            break;
        const bool whole = net_core::qsave_fault(data + at, length) == nullptr;
        const u8 session = joiner.session;
        const u32 count = joiner.players.size();
        joiner.receive_qsave(data + at, length, 0);
        at += length;
        check(joiner.players.size() <= 31);
        if (!whole)
            check(joiner.session == session && joiner.players.size() == count);
    }
    engine.network_mode = 0;
    return 0;
}
