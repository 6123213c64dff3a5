/*
 * Binds a player to a scheme by name and searches the copied items in order, so the first equal
 * name wins.
 */
#include "sound/player/sound_player.h"

#include "core/log/log.h"
#include "sound/sound_manager.h"

void sound_player::assign_schema(const str_shared& name)
{
    unload();
    m_scheme = g_sound->find_scheme(name);
    const scheme_handle* scheme = m_scheme.get();
    // By now m_scheme already holds the failed lookup's result.
    if (!scheme) {
        rlog("~[GP] Can't find sound scheme: %s", name.c_str());
        return;
    }
    m_items = scheme->items();
}

usound::scheme_item* sound_player::find_sound(const str_shared& name) const
{
    for (const scheme_item_ref& item : m_items)
        if (item->name() == name)
            return item.get();
    return nullptr;
}
