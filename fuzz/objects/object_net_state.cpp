// Network object states come from peers unchecked: records {u32 age, u8
// length, bytes} imported into one plain object, one trip mine, whose
// record adds a yaw byte, one NPC body (eight bytes and the brain's two
// words) and one network human (the same record) (net_state_records.h).
#include <cstdint>

#include "game/npc/human/net_human.h"
#include "game/throwables/claymore/claymore.h"
#include "net_state_records.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_target.h"

FUZZ_TARGET(object_net_state)(const uint8_t* data, size_t size)
{
    fuzz_net::import_records<uobject_t<uobject, 1, 25>, uobject::network_params>(data, size);
    fuzz_net::import_records<uobject_t<claymore, 1, 0>, claymore::network_params>(data, size);
    fuzz_net::import_records<uobject_t<net_npc<base_npc>, 0, 25>, net_npc<base_npc>::network_params>(data, size);
    fuzz_net::import_records<uobject_t<net_human, 0, 25>, net_human::network_params>(data, size);
    return 0;
}
