#pragma once
// A HUD that does nothing, for tests that need the game to have one: the
// game's HUD manager, every answer of which is neutral. A test derives
// from it and overrides what it watches.

#include "game/hud/chud_manager.h"

namespace support {

using null_hud = chud_manager;

} // namespace support
