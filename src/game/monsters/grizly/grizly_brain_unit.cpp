/*
 * Answers running into a player with a scripted movement; a removed or other enemy gives false.
 */
#include "game/monsters/grizly/grizly_brain_unit.h"

#include "objects/base/uobject.h"

bool grizly_brain_unit::on_movement_hit_enemy(const gtl::weak_ptr<uobject>& other)
{
    uobject* enemy = other.get();
    return enemy && enemy->dcast_cplayer() && apply_scripted_movement(other, {0, 0, 0});
}
