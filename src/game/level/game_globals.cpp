/*
 * Defines the global game and level pointers and the default immediate save.
 */
#include "game/level/igame.h"
#include "game/level/igame_level.h"
#include "vEdiroz/services/save_content.h"

igame* g_game = nullptr;
igame_level* g_level = nullptr;

void igame::push_pending_wi(save_content_wi* item, int)
{
    item->save(false);
}
