#pragma once
// The subtitle manager's pieces that meet inside this folder only.

#include "uRender/fonts/subtitle_manager.h"

namespace localization {
class stable;
}

namespace subtitle_manager {

// parse_text for the layout: plain words without their spaces, words of
// spaces alone dropped; whether a space comes between two units is the
// second one's glued flag.
void parse_words(text_units& units, const str_shared& text, const localization::stable* table);

// Moves the hint's fade one frame of `seconds` on; a hint whose fade-out
// has run out is cleared. The HUD's frame step, through update().
void step_hint(float seconds);

} // namespace subtitle_manager
