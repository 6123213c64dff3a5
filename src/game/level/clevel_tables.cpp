#include "game/level/clevel.h"

void clevel::load_type_tables() {}

void clevel::load_weapon_tables() {}

void clevel::unload_type_tables() {}
