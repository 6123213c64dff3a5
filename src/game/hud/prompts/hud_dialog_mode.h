#pragma once
// The dialog mode: the game put into a modal yes/no question. It shows the
// HUD manager's question widget (cui_dialog.h), switches the HUD to its
// dialog mode (ui mode 2), hides the subtitles, and lets its input receiver
// take the player's keys: the yes and no keys become answers to the
// listener (dialog_mode.h), "pause" toggles the user pause, Escape and
// Start open the main menu. The level owns one, made and destroyed with it.
//
// The user pause the receiver pushed ("level_user_pause") is popped again
// however the dialog ends: closed, its widget unloaded for the next level
// (release_dialog_pause, which the HUD manager's reset_dialog_mode calls),
// or the level destroyed.
//
// Threads: the main thread (input) and the game thread (scripts, the
// console), never at once; no lock.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/cgame/menu_input.h"
#include "game/hud/dialog_mode.h"

class cui_dialog;

// The subtitles shown or hidden (the subtitle manager's visibility).
void set_subtitle_visible(bool visible);
// The pause reason the dialog's input pushed; empty when none is pushed.
const str_shared& dialog_pause_reason();
// Pops the dialog's user pause when one is pushed.
void release_dialog_pause();

class dialog_mode_input final : public menu_input {
public:
    static constexpr u32 first_repeat_ms = 200;
    static constexpr u32 repeat_step_ms = 10;
    static constexpr u32 fastest_repeat_ms = 10;

    // keep_input: the game keeps the input (no capture).
    void activate(bool keep_input);
    void deactivate();
    // Ends a closable dialog: the HUD's previous mode, the input given
    // back, the listener's on_finish (then the listener is forgotten).
    void bye();

    void r_on_key_press(int action, int key, int modifiers, int resent) override;
    void r_on_key_release(int action, int key, int modifiers, int resent) override;
    void r_on_key_hold(int action, int key, int modifiers) override;
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}

    // The engine frame of the last accepted press (none at first).
    u32 last_press_frame = ~0u;
    // Kept in whole milliseconds of the engine's uptime so that the steps
    // of the repeat stay exact.
    u32 repeat_delay_ms = first_repeat_ms;
    u32 last_press_ms = 0;
    bool held = false;
    bool keep_input = false;
    dialog_listener* listener = nullptr;

private:
    void answer(bool yes);
    void toggle_user_pause();
};

class hud_dialog_mode final : public dialog_mode {
public:
    // Shows the subtitles again and pops the dialog's user pause.
    ~hud_dialog_mode();

    bool is_active() const override;
    void activate(const str_shared& profile, bool closable, const locale& yes_text, const locale& no_text,
                  bool show_shells, bool keep_input) override;
    void deactivate() override;
    void activate_no_choice(bool closable, bool show_shells) override;
    void set_listener(dialog_listener* listener) override { m_input.listener = listener; }

    dialog_mode_input& input() { return m_input; }

private:
    dialog_mode_input m_input;
};

// The HUD manager's question widget; null without a HUD manager.
cui_dialog* hud_dialog();
