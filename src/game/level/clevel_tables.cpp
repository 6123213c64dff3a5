/*
 * Forwards table loading and unloading to the level's tables, without ammo tokens when no game
 * exists.
 */
#include "game/level/clevel.h"

#include "vEdiroz/game/igame.h"

void clevel::load_type_tables()
{
    tables.load_type_tables(g_game ? g_game->ammo_type_tokens() : nullptr);
}

void clevel::load_weapon_tables()
{
    tables.load_weapon_tables();
}

void clevel::unload_type_tables()
{
    tables.unload();
}
