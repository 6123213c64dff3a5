#pragma once
// A caption's display text kept between frames: looking a key up (its
// gamepad variants first) every frame for every label costs more than
// drawing it. The text is looked up again when the current string table,
// its language or the input device (gamepad or not) changes, or when the
// caption is replaced (reset).
//
// Main thread, as the drawing of the control that holds it.

#include "core/strings/str_shared.h"
#include "vEdiroz/services/locale.h"

namespace umainmenu {

class caption_text {
public:
    const str_shared& of(const locale& caption);
    void reset() { m_valid = false; }

private:
    str_shared m_text;
    const void* m_table = nullptr;
    str_shared m_language;
    bool m_gamepad = false;
    bool m_valid = false;
};

} // namespace umainmenu
