#pragma once
// trade_confirm_dialog: the modal question a weapon bar asks before a
// deal: a panel with a text built from a format string and the deal's
// values, a confirm button and (with "flags" 0) a cancel button. While
// open it holds the input; the answer goes to the bar's
// trade_dialog_handler, which decides when to close it. The dialog neither
// closes itself nor remembers the answer.
//
// Threads: the game thread (activation by the bars) and the main thread
// (input, drawing), never at once: the bars draw it while it is shown.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "menu/controls/ui_button.h"
#include "menu/controls/ui_hint.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/input/receiver.h"
#include "vEdiroz/services/locale.h"

class u_archive;

// The answer interface of a dialog's owner.
class trade_dialog_handler {
public:
    static constexpr u8 answer_confirm = 1;
    static constexpr u8 answer_cancel = 2;

    virtual void handle_dialog(u8 answer) = 0;

protected:
    ~trade_dialog_handler() = default;
};

class trade_confirm_dialog : public uinput::receiver {
public:
    // "flags": both buttons; one button answering cancel; one answering
    // confirm.
    static constexpr u8 two_buttons = 0, cancel_only = 1, confirm_only = 2;
    // Buffers, terminator included.
    static constexpr u32 text_size = 1024, name_size = 128, old_size = 64;

    trade_confirm_dialog();
    ~trade_confirm_dialog() override;

    void r_on_key_press(int action, int key, int shift, int repeat) override;
    void r_on_key_release(int, int, int, int) override {}
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float dx, float dy, int wheel, int shift) override;
    void r_on_pad(float, float, float, float, float, float) override {}
    void r_on_release() override {}

    void load(u_archive& archive);
    void save(u_archive& archive) const;
    void draw();
    void update() {}
    // Builds the text, captures the input and resets the buttons.
    void activate(u32 value, const locale& current, const locale& offered, u32 second, const locale& old,
                  trade_dialog_handler* handler);
    void deactivate();

    // The text activate builds (the buffers of 1024, 128 and 64 characters
    // are the caller's): the format text with its trade-in text, then the
    // nine placeholders replaced in order.
    static void build_text(wchar_t* out, const wchar_t* format, const wchar_t* trade_in, u32 value, u32 second,
                           const wchar_t* current, const wchar_t* offered, const wchar_t* old);
    // The answer of a key (0: none), by "flags" and the buttons' focus.
    u8 answer_for(int key) const;

    u8 flags = two_buttons;
    str_shared format_string, trade_in, trade_in_plus;
    umainmenu::ui_button confirm_button{nullptr};
    umainmenu::ui_button cancel_button{nullptr};
    ui_item background;
    umainmenu::ui_hint caption1;
    _vec2<float> panel_position{0, 0}, panel_size{0, 0};

private:
    trade_dialog_handler* m_handler = nullptr;
    bool m_captured = false;
};
