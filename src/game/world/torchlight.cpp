#include "game/world/torchlight.h"

#include "objects/base/cplayer.h"

bool torchlight::is_players_torch() const
{
    return is_player_torch(this, nullptr);
}

bool is_player_torch(const torchlight* torch, gtl::weak_ptr<uobject>* out)
{
    const uobject* self = torch;
    for (uobject* up = torch ? torch->parent.get() : nullptr; up; up = up->parent.get()) {
        const cplayer* player = up->dcast_cplayer();
        if (player && player->links[cplayer::torch].object.get() == self) {
            if (out)
                *out = gtl::weak_ptr<uobject>(up);
            return true;
        }
    }
    if (out)
        *out = gtl::weak_ptr<uobject>();
    return false;
}
