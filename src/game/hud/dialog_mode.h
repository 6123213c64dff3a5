#pragma once
// The HUD's modal choice dialog, which a level holds while scripts and the
// console may ask the player to choose.
//
// Only the two calls the console makes are declared here yet; the HUD fills
// in the dialog itself. Main thread.

#include "core/strings/str_shared.h"
#include "vEdiroz/services/locale.h"

class dialog_mode {
public:
    // Closes a dialog already shown, lets the dialog's input receiver take
    // the input, shows the dialog with the icon set ("default_icons") and
    // the two texts, and hides the subtitles.
    virtual void activate(const str_shared& icons, bool flag, const locale& text1,
                          const locale& text2, bool flag2, bool flag3) = 0;
    // Shows the subtitles again; when a dialog is shown, releases its input
    // receiver and closes it.
    virtual void deactivate() = 0;

protected:
    ~dialog_mode() = default;
};
