// Bringing a magazine weapon's installed attachments in line with its
// attachment flags: the flags change, a check 64 ms later keeps what the
// level still has templates for and destroys the rest, and every kind of
// the record's spawner list that is missing is cloned from the level's
// template of its key. Each step is a saved call target, so a timer or
// frame callback pending in a saved game finds it again.

#include "game/level/level_params.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

u32 static_key(const uobject& object)
{
    return object.params ? object.params->info.static_id : 0xFFFFFFFFu;
}

} // namespace

uobject* weapon_magazined::level_template(u32 key)
{
    if (!g_level || !g_level->params)
        return nullptr;
    for (u_link& link : g_level->params->items)
        if (uobject* item = link.object().get(); item && static_key(*item) == key)
            return item;
    return nullptr;
}

bool weapon_magazined::has_installed(u32 key) const
{
    for (const object_ref& installed : installed_items)
        if (const uobject* item = installed.get(); item && static_key(*item) == key)
            return true;
    return false;
}

void weapon_magazined::set_attaches(u64 flags)
{
    attachments = flags;
    update_trade_sets();
    update_weapon_items();
}

void weapon_magazined::update_trade_sets()
{
    (void)magazined_cancel(call_e_check_weapon_items);
    magazined_call_later(call_e_check_weapon_items, check_items_delay);
}

void weapon_magazined::update_weapon_items()
{
    for (u32 i = 0; i < installed_count(); ++i) {
        weapon_item* item = installed_item(i);
        if (!item)
            continue;
        // Pending before the attach: its own add_child at the point takes
        // the key out again once the item has arrived.
        set_item_processing(*item, true);
        if (!item->update_visibility())
            set_item_processed(*item, true);
    }
}

void weapon_magazined::e_check_weapon_items()
{
    // Backwards: a destroy that detaches at once fills the gap from the end.
    for (u32 i = installed_count(); i-- > 0;) {
        weapon_item* item = installed_item(i);
        if (!item)
            continue;
        if (level_template(static_key(*item)) && item->try_activate(true))
            continue;
        set_item_processing(*item, false);
        const object_ref doomed = installed_items[i];
        if (g_entities)
            g_entities->e_destroy(doomed, 0);
    }
    reclone_weapon_items();
}

void weapon_magazined::reclone_weapon_items()
{
    for (const auto& spawner : firearm_record().weapon_items_spawner) {
        const u32 key = spawner.att_sdata_key;
        if (has_installed(key))
            continue;
        uobject* found = level_template(key);
        weapon_item* prototype = found ? found->dcast_weapon_item() : nullptr;
        if (!prototype) {
            rlog("# please save your level!");
            return;
        }
        // Pending before the request, in case the copy arrives at once.
        set_item_processing(*prototype, true);
        if (!prototype->update_visibility(this))
            set_item_processed(*prototype, true);
    }
}

void weapon_magazined::e_destroy_weapon_items()
{
    if (g_entities)
        for (u32 i = installed_count(); i-- > 0;) {
            const object_ref doomed = installed_items[i];
            g_entities->e_destroy(doomed, 0);
        }
    if (!g_game)
        return;
    const serializable_callback check = magazined_callback(call_e_check_weapon_items);
    if (!g_game->frame_callbacks.exist(check))
        g_game->frame_callbacks.add(check);
}

void weapon_magazined::call_attacher_spawner()
{
    if (!g_game)
        return;
    const serializable_callback spawner = magazined_callback(call_on_attacher_spawner);
    g_game->frame_callbacks.remove(spawner);
    g_game->frame_callbacks.add(spawner);
}
