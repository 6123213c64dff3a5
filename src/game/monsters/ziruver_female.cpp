#include "game/monsters/ziruver_female.h"

#include "objects/base/cplayer.h"

void ziruver_female::on_hit_player(cplayer* player, const hit_info&)
{
    if (!player || !special.landing)
        return;
    special.landing = false;
    player->vs_actor_movement_set(special.factor, special.blend_ms, special.duration_ms, special.reset_blend_ms);
}
