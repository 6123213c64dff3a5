#pragma once
// The subtitle manager's pieces that meet inside this folder only.

namespace subtitle_manager {

// Moves the hint's fade one frame of `seconds` on; a hint whose fade-out
// has run out is cleared. The HUD's frame step, through update().
void step_hint(float seconds);

} // namespace subtitle_manager
