#include "vEdiroz/game/igame_hud.h"

u32 igame_hud::flags = 0;
