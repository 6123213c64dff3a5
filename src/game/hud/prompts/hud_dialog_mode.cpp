/*
 * Runs a modal question by joining three parties: the HUD's question widget, the receiver that
 * takes the keys, and the listener that hears the answers. Opening sets up the receiver before the
 * widget; closing undoes them in the same order, and the widget's in_dialog_mode makes a second
 * close harmless. A key press travels from r_on_key_press through answer to the listener or, for a
 * notice, to bye. The pause reason is shared by the whole file, so the dialog holds at most one
 * pause at a time.
 */
#include "game/hud/prompts/hud_dialog_mode.h"

#include <algorithm>

#include "game/hud/chudmanager.h"
#include "game/hud/prompts/cui_dialog.h"
#include "game/level/input_actions.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Doubles as the flag: empty means the dialog holds no pause, otherwise it is the exact reason
// that must be popped.
str_shared s_pause_reason;

const str_shared& user_pause()
{
    static const str_shared reason("level_user_pause");
    return reason;
}

chudmanager* hud_manager()
{
    return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
}

u32 uptime_ms()
{
    return engine.timing().uptime_now();
}

} // namespace

void set_subtitle_visible(bool visible)
{
    subtitle_manager::subtitle_visible(visible ? 1 : 0, 0);
}

const str_shared& dialog_pause_reason()
{
    return s_pause_reason;
}

void release_dialog_pause()
{
    // Makes the call repeatable: closing, bye and the destructor all come here without knowing
    // whether a pause is held.
    if (s_pause_reason.size() == 0)
        return;
    engine.pop_pause(s_pause_reason, 0);
    s_pause_reason = str_shared();
}

cui_dialog* hud_dialog()
{
    chudmanager* hud = hud_manager();
    return hud ? &hud->dialog() : nullptr;
}

// ---- the input receiver ------------------------------------------------------------

void dialog_mode_input::activate(bool keep)
{
    // Remembered because deactivate must give back the input only if it was captured here.
    keep_input = keep;
    if (!keep_input)
        capture_state();
    if (chudmanager* hud = hud_manager())
        hud->ui_mode(chudmanager::ui_dialog);
}

void dialog_mode_input::deactivate()
{
    if (!keep_input)
        release_state();
    // Whoever asked hears nothing more of a closed dialog, and its pause
    // does not outlive it.
    listener = nullptr;
    release_dialog_pause();
    if (chudmanager* hud = hud_manager())
        hud->ui_mode(chudmanager::ui_game);
}

// A notice and a question have separate closable flags; when the one that applies is unset, the
// call leaves everything as it was.
void dialog_mode_input::bye()
{
    const cui_dialog* dialog = hud_dialog();
    if (!dialog || !(dialog->no_choice() ? dialog->closable_no_choice : dialog->closable_choice))
        return;
    if (chudmanager* hud = hud_manager())
        hud->ui_mode_restore();
    release_state();
    release_dialog_pause();
    // Forgotten before the call, so a listener that on_finish installs for a following dialog is
    // not wiped afterwards.
    dialog_listener* asked = std::exchange(listener, nullptr);
    if (asked)
        asked->on_finish();
}

void dialog_mode_input::answer(bool yes)
{
    const cui_dialog* dialog = hud_dialog();
    if (dialog && dialog->no_choice()) {
        // The only answer a notice takes: the yes key closes a closable one.
        if (yes)
            bye();
        return;
    }
    if (!listener)
        return;
    // An answer alone does not close the question; the listener stays set until deactivate or bye.
    yes ? listener->on_yes_answer() : listener->on_no_answer();
}

void dialog_mode_input::toggle_user_pause()
{
    if (s_pause_reason.size() != 0) {
        release_dialog_pause();
        return;
    }
    s_pause_reason = user_pause();
    engine.push_pause(s_pause_reason);
}

void dialog_mode_input::r_on_key_press(int action, int key, int, int)
{
    const u32 frame = engine.frame();
    // One press is accepted per engine frame. Presses refused by the pause test below return
    // before the stamp, so they do not use up the frame.
    if (frame == last_press_frame)
        return;
    // While paused only the way out of the pause passes.
    if (engine.timing().paused() && action != input_action::pause && key != int(uinput::key_escape))
        return;
    last_press_frame = frame;
    last_press_ms = uptime_ms();
    switch (u32(key)) {
    case uinput::key_escape:
    case uinput::key_pad_start:
        console()->execute("mainmenu");
        // Stops r_on_key_hold from running the command again while the key stays down; the release
        // clears it.
        held = true;
        return;
    case uinput::key_pad_a:
        answer(true);
        return;
    case uinput::key_pad_b:
        answer(false);
        return;
    default:
        break;
    }
    // With a gamepad in use only the fixed keys above count, and the bound actions are ignored.
    if (cui_dialog::gamepad_in_use())
        return;
    switch (action) {
    case input_action::wpn_fire:
        answer(true);
        break;
    case input_action::wpn_aim:
        answer(false);
        break;
    case input_action::pause:
        toggle_user_pause();
        break;
    case input_action::changemenumap:
        if (g_level)
            g_level->on_changemenumap();
        break;
    default:
        break;
    }
}

void dialog_mode_input::r_on_key_hold(int action, int key, int modifiers)
{
    // The unsigned difference stays right when the uptime counter wraps.
    if (held || uptime_ms() - last_press_ms < repeat_delay_ms)
        return;
    // Each repeat comes sooner than the one before.
    repeat_delay_ms = std::max(fastest_repeat_ms, repeat_delay_ms - repeat_step_ms);
    r_on_key_press(action, key, modifiers, 0);
}

void dialog_mode_input::r_on_key_release(int action, int key, int modifiers, int resent)
{
    // The next key held starts again from the slow first delay.
    repeat_delay_ms = first_repeat_ms;
    last_press_ms = uptime_ms();
    menu_input::r_on_key_release(action, key, modifiers, resent);
    held = false;
}

// ---- the dialog mode ---------------------------------------------------------------

hud_dialog_mode::~hud_dialog_mode()
{
    set_subtitle_visible(true);
    release_dialog_pause();
}

bool hud_dialog_mode::is_active() const
{
    const cui_dialog* dialog = hud_dialog();
    return dialog && dialog->active();
}

void hud_dialog_mode::activate(const str_shared& profile, bool closable, const locale& yes_text,
                               const locale& no_text, bool show_shells, bool keep_input)
{
    // Without the HUD's widget there is nothing to answer: the input stays
    // where it is (nothing could give it back).
    cui_dialog* dialog = hud_dialog();
    if (!dialog)
        return;
    // Must precede the receiver's activation, which overwrites the keep_input that the old
    // dialog's release depends on. It also drops the listener, so one meant for the new question
    // has to be set after this call.
    if (dialog->in_dialog_mode)
        deactivate();
    m_input.activate(keep_input);
    dialog->in_dialog_mode = true;
    dialog->activate(profile, yes_text, no_text, show_shells);
    dialog->closable_choice = closable;
    set_subtitle_visible(false);
}

void hud_dialog_mode::deactivate()
{
    // Done before the early return, so the subtitles come back even without a widget or an open
    // dialog.
    set_subtitle_visible(true);
    cui_dialog* dialog = hud_dialog();
    if (!dialog || !dialog->in_dialog_mode)
        return;
    m_input.deactivate();
    dialog->deactivate();
    dialog->in_dialog_mode = false;
}

void hud_dialog_mode::activate_no_choice(bool closable, bool show_shells)
{
    chudmanager* hud = hud_manager();
    if (!hud)
        return;
    hud->deactivate_all();
    cui_dialog* dialog = &hud->dialog();
    if (dialog->in_dialog_mode)
        deactivate();
    // A notice always captures the input, since it has no keep_input choice.
    m_input.activate(false);
    dialog->activate_no_choice(str_shared("no_icons"), show_shells);
    dialog->in_dialog_mode = true;
    dialog->closable_no_choice = closable;
}
