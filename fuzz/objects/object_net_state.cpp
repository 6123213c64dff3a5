// Network object states come from peers unchecked: records {u32 age, u8
// length, bytes} imported into one plain object and into one trip mine,
// whose record adds a yaw byte (net_state_records.h).
#include <cstdint>

#include "game/throwables/claymore/claymore.h"
#include "net_state_records.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_target.h"

FUZZ_TARGET(object_net_state)(const uint8_t* data, size_t size)
{
    fuzz_net::import_records<uobject_t<uobject, 1, 25>, uobject::network_params>(data, size);
    fuzz_net::import_records<uobject_t<claymore, 1, 0>, claymore::network_params>(data, size);
    return 0;
}
