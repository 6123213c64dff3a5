// A player's network states come from peers unchecked: records {u32 age, u8
// length, bytes} imported into one registered player (net_state_records.h):
// the body's position and angle codes, the luminosity and health bytes, then
// the body's state word and the inventory byte.
#include <cstdint>

#include "game/player/player_new.h"
#include "net_state_records.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_target.h"

FUZZ_TARGET(player_net_state)(const uint8_t* data, size_t size)
{
    fuzz_net::import_records<uobject_t<player_new, 0, 25>, cplayer::network_params>(data, size);
    return 0;
}
