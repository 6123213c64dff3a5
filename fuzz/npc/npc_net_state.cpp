// NPC bodies' network states come from the host unchecked: records {u32
// age, u8 length, bytes} imported into one plain body and one network
// human (net_state_records.h): the body's position halves and angle codes,
// then the brain's state word; each body's interpolator is then asked for
// the times around its snapshots.
#include <cstdint>

#include "game/npc/npc_kinds.h"
#include "game/npc/simple.h"
#include "net_state_records.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_target.h"

FUZZ_TARGET(npc_net_state)(const uint8_t* data, size_t size)
{
    fuzz_net::import_records<uobject_t<simple, 0, 25>, simple::network_params>(data, size);
    fuzz_net::import_records<uobject_t<net_human_kind, 0, 25>, net_human_kind::network_params>(data, size);
    return 0;
}
