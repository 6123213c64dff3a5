#include "game/world/ladder.h"

#include "objects/base/cplayer.h"

bool ladder::player_to_ladder(cplayer& player)
{
    player.ladder = gtl::weak_ptr<uobject>(this);
    return true;
}
