#include "game/hud/igame_hud.h"

u32 igame_hud::flags = 0;
