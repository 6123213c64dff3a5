/*
 * Passes the inventory owner's notifications on to the player when the holder's body is a
 * player's. Each override looks the player up afresh through player(), so nothing is cached, and a
 * null result means the notice is dropped or a default answer is given. The HUD is reached
 * separately, through the global game object.
 */
#include "game/npc/npc_items/human_inventory_owner.h"

#include "game/hud/chudmanager.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

chudmanager* game_hud_manager() { return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr; }

} // namespace

cplayer* human_inventory_owner::player() const { return holder() ? holder()->dcast_cplayer() : nullptr; }

void human_inventory_owner::show_weapon()
{
    // The HUD's displays are the level's player's.
    chudmanager* hud = game_hud_manager();
    // A player body that is not the level's current player leaves the HUD alone.
    if (cplayer* body = player(); body && hud && g_level && g_level->player() == body)
        hud->show_weapon();
}

void human_inventory_owner::notify_weapon_taking(u32 slot)
{
    if (cplayer* body = player())
        body->notify_weapon_taking(slot);
}

void human_inventory_owner::notify_busy(int busy)
{
    if (cplayer* body = player())
        body->notify_busy(busy);
}

bool human_inventory_owner::is_hud_disabled() const
{
    const chudmanager* hud = player() ? game_hud_manager() : nullptr;
    // A non-zero counter means disabled; an NPC, or a game without a HUD, reads as not disabled.
    return hud && hud->hud_disabled() != 0;
}

bool human_inventory_owner::need_inventory_update() const
{
    const cplayer* body = player();
    return body ? body->need_inventory_update() : inventory_owner::need_inventory_update();
}

void human_inventory_owner::on_slot_changed(u32 old_slot, u32 new_slot, inventory_item* old_item,
                                            inventory_item* new_item)
{
    if (cplayer* body = player())
        body->on_slot_changed(old_slot, new_slot, old_item, new_item);
}

void human_inventory_owner::on_item_activate()
{
    if (cplayer* body = player())
        body->on_item_activate();
}
