#pragma once
// The game's HUD.
//
// Only its flag word is declared here yet; the HUD fills in the rest. The
// game library's start-up sets bits 0 and 1 before any HUD exists, so the
// word is process-wide. Main thread.

#include "core/types.h"

class igame_hud {
public:
    static u32 flags;
};
