// The player's book of ammunition given to it: substitution and the
// pending spawns a weapon's unload queues.

#include "objects/base/cplayer.h"

#include "core/log/log.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon_ammo.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

u32 cplayer::ammo_subj(u32 key) const
{
    const auto* found = ammo_subst.find(key);
    return found != ammo_subst.end() ? found->second : key;
}

void cplayer::ammo_spawn(u32 key, u32 count)
{
    if (pending_ammo.size() >= pending_ammo_max) {
        rlog("!G player: no room for %u rounds of %u, dropped", count, key);
        return;
    }
    if (!grown(pending_ammo.push_back({ammo_subj(key), count}), "player ammunition spawns"))
        return;
    // A request made while the list is worked off (a box's take that gives
    // ammunition again) waits its turn in the same run.
    if (spawning_ammo)
        return;
    spawning_ammo = true;
    while (!pending_ammo.empty()) {
        const ammo_spawn_rec next = pending_ammo[0];
        pending_ammo.erase(0);
        ::inventory* items = player_inventory();
        inventory_item* item = items && next.count > 0 ? items->get_item_sdata_key(s32(next.key), 0) : nullptr;
        if (!item)
            continue;
        if (item->dcast_arrow()) {
            if (g_level)
                g_level->add_serial_clone(object_ref(item->item_object()), object_ref(this), next.count, 0, 0);
        } else if (weapon_ammo* box = item->dcast_weapon_ammo()) {
            s32 rest = s32(std::min<u32>(next.count, 0x7FFFFFFF));
            (void)box->recharge_ammo(rest);
        }
    }
    spawning_ammo = false;
}
