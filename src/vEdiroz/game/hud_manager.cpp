#include "game/hud/hud_manager.h"

chudmanager* g_hud_manager = nullptr;
