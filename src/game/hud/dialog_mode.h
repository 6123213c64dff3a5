#pragma once
// The HUD's modal choice dialog, which a level holds while scripts and the
// console may ask the player to choose.
//
// The level owns one (the HUD's hud_dialog_mode, prompts/hud_dialog_mode.h);
// the console's "dialog_mode" and the dialog script block open and close it.
// The block hears the answers as the dialog's listener. Main thread (input)
// and game thread (scripts), never at once.

#include "core/strings/str_shared.h"
#include "vEdiroz/services/locale.h"

// Who asked the question: the dialog script block. It sets itself when it
// opens the dialog and clears itself (set_listener(nullptr)) when it closes
// it or goes; the dialog never calls a listener after it was closed.
class dialog_listener {
public:
    virtual void on_yes_answer() = 0;
    virtual void on_no_answer() = 0;
    virtual void on_finish() = 0;

protected:
    ~dialog_listener() = default;
};

class dialog_mode {
public:
    // Whether the HUD's dialog shows. A dialog that shows nothing answers
    // false.
    virtual bool is_active() const { return false; }
    // Closes a dialog already shown, lets the dialog's input receiver take
    // the input, shows the dialog with the icon set ("default_icons") and
    // the two texts, and hides the subtitles.
    virtual void activate(const str_shared& icons, bool flag, const locale& text1,
                          const locale& text2, bool flag2, bool flag3) = 0;
    // Shows the subtitles again; when a dialog is shown, releases its input
    // receiver and closes it.
    virtual void deactivate() = 0;
    // A notice without answers ("no_icons"); closable: the yes key ends it
    // with the listener's on_finish.
    virtual void activate_no_choice(bool, bool) {}
    virtual void set_listener(dialog_listener*) {}

protected:
    ~dialog_mode() = default;
};
