// A player's network states come from peers unchecked: records {u32 age, u8
// length, bytes} imported into one registered player (net_state_records.h):
// the body's position and angle codes, the luminosity and health bytes, then
// the body's state word and the inventory byte. Each byte is also read as
// the inventory byte by a controlled body's player inventory.
#include <cstdint>

#include "game/items/inventory_player.h"
#include "game/player/player_new.h"
#include "net_state_records.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_target.h"

FUZZ_TARGET(player_net_state)(const uint8_t* data, size_t size)
{
    fuzz_net::import_records<uobject_t<player_new, 0, 25>, cplayer::network_params>(data, size);
    gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> body(new uobject_t<player_new, 0, 25>);
    body->init_control();
    if (auto* items = static_cast<inventory_player*>(body->player_inventory()))
        for (size_t i = 0; i < size; ++i) {
            items->update_net_state(data[i]);
            u8 state = 0;
            items->save_network(state);
        }
    body->deinit_control();
    return 0;
}
