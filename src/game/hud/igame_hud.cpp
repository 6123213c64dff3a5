#include "vEdiroz/game/igame_hud.h"

// Static storage for the shared flag word, with all bits clear.
std::atomic<u32> igame_hud::flags{0};
