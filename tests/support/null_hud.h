#pragma once
// A HUD for tests that need the game to have one: the game's HUD manager,
// made without its configuration (no _construct), whose widgets answer
// neutrally. A test derives from it and overrides what it watches.

#include "game/hud/chudmanager.h"

namespace support {

using null_hud = chudmanager;

} // namespace support
