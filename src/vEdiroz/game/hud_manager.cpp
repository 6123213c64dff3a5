/*
 * Defines the global HUD manager pointer, null until other code assigns it.
 */
#include "vEdiroz/game/hud_manager.h"

chudmanager* g_hud_manager = nullptr;
