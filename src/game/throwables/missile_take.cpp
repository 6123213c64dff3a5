// Taking a landed missile: it merges into the stack of its kind that the
// taker carries, or moves into the inventory as the stack itself.

#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/throwables/missile_weapon.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace {

chudmanager* game_hud() { return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr; }

} // namespace

bool missile_weapon::before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet)
{
    (void)a, (void)b;
    cplayer* player = taker ? taker->dcast_cplayer() : nullptr;
    inventory* carried = player ? player->player_inventory() : nullptr;
    if (!carried)
        return true;
    float factor = 0;
    if (g_level && taker == g_level->player() && !get_missile_loot(player, factor))
        return true;
    const u32 held = count < 0 ? 0 : u32(count);
    const u32 taken = info.amount < held ? info.amount : held;
    if (!quiet) {
        if (taken == 0)
            return true;
        if (chudmanager* hud = game_hud())
            hud->on_missile_taken(gtl::weak_ptr<uobject>(taker), m_owner.dcast_inventory_item(), missile_slot(),
                                  taken);
    }
    // The taker holds this missile already (an item is held while it is a
    // child of the taker's body): it is no stack to pour itself into.
    inventory_item* self = m_owner.dcast_inventory_item();
    inventory_item* stack = carried->get_item(missile_slot(), 1);
    if (stack && stack == self)
        stack = carried->same(self);
    if (!stack) {
        count = s32(taken);
        return false;
    }
    if (info.amount == 0)
        return true;
    stack->units(stack->units() + taken);
    count = 0;
    if (self)
        self->consumed_mark(true);
    return true;
}
