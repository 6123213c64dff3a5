#pragma once
// The HUD's question widget: a background, an answer panel for mouse and
// keyboard ("pc") and one for the gamepad ("xbox"), and a list of named
// icon profiles, each icons and labels with a confirm and a cancel label.
//
// The HUD manager owns one and loads it from "ui.ui_dialog_mode"; the
// dialog mode (dialog_mode.h) shows and hides it; the manager draws it in
// its game-UI pass after the widgets, while it is active or fading.
//
// Threads: activation and deactivation run where input and scripts run
// (main and game threads, never at once: the scripts run while the main
// thread waits); draw runs on the main thread.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "menu/ui_caption.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/services/locale.h"

class u_archive;

class cui_dialog {
public:
    struct dialog_profile {
        str_shared name;
        u_vector<umainmenu::ui_caption> labels;
        u_vector<ui_item> icons;
        umainmenu::ui_caption confirm_label;
        umainmenu::ui_caption cancel_label;
        _vec4<float> exchange_hint{0, 0, 0, 0};

        // "name", "icons", "labels", "confirm_label", "cancel_label",
        // "exchange_hint"; the lists are emptied first, and a count the data
        // cannot hold is refused with a "!" line, keeping the records read.
        void load(u_archive& archive);
        void save(u_archive& archive) const;
        // Icons, labels, the confirm label when it has a caption, the cancel
        // label when it has one and `hide_cancel` is clear.
        void draw(u32 unused, float opacity, bool hide_cancel) const;
    };

    // "alpha_rise_factor", "background_profile", "xbox_profile",
    // "pc_profile", "profiles"; clears the in-dialog-mode and closable flags
    // first.
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    void activate(const str_shared& profile, const locale& yes_text, const locale& no_text, bool show_shells);
    void activate_no_choice(const str_shared& profile, bool show_shells);
    void deactivate();
    // Drops the profile list, then deactivate().
    void unload();
    // While active or still fading out: the background, the answer panel
    // of the input in use, and the profiles of the current name.
    void draw(bool first, bool second);

    // The input manager is in gamepad mode: the "xbox" panel shows, and the
    // dialog's input answers only to the pad's keys.
    static bool gamepad_in_use();

    bool active() const { return m_active; }
    bool no_choice() const { return m_no_choice; }
    bool wants_shells() const { return m_show_shells; }
    bool visible() const { return m_active || m_opacity >= 0.001f; }
    float opacity() const { return m_opacity; }
    const str_shared& current_profile() const { return m_current; }

    bool in_dialog_mode = false;
    bool closable_no_choice = false;
    bool closable_choice = false;

    u_vector<dialog_profile> profiles;
    dialog_profile background_profile, pc_profile, xbox_profile;
    float alpha_rise_factor = 1;

private:
    str_shared m_current{"no_icons"};
    locale m_hint;
    float m_opacity = 0;
    bool m_show_shells = false;
    bool m_hint_shown = false;
    bool m_active = false;
    bool m_no_choice = false;
};
