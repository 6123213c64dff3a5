#include "game/level/igame.h"
#include "game/level/igame_level.h"

igame* g_game = nullptr;
igame_level* g_level = nullptr;
