// What the player tells the HUD manager of its pick-ups. Game thread.

#include "game/hud/chudmanager.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/igame.h"

void cplayer::hud_on_ammo_taken(const inventory_item* carried, u32 count)
{
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (hud)
        hud->on_ammo_taken(gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), carried, count, false);
}
