#pragma once
// The button (type 3): a label (ui_label.h) coloured from the control's colour scheme by state (enabled,
// focused, disabled). A press (the "menu_ok" action, a return key, the
// pad's A, or the left mouse button over it) sets the page's dialog result
// and calls the control handler its record names with its argument text.
//
// The button's shortcut glyph, group bar, underline and ordinal number are
// not drawn here; their fields are read and written so that records keep
// them.
//
// Threads: as every control (ui_control.h).

#include "menu/controls/ui_label.h"
#include "menu/ui_text_set.h"

namespace umainmenu {

class ui_button : public ui_label {
public:
    static constexpr control_type type_number = 3;
    // Bits of the control's flags and the page's menu_flags it reads.
    static constexpr u32 page_flag_draw_empty = 0x40000;
    static constexpr u32 page_flag_no_use_press = 0x10000;

    explicit ui_button(ui_menu* page);
    ~ui_button() override;

    control_type type() const override { return type_number; }
    ui_button* dcast_ui_button() override { return this; }

    // The base record, the label's ("font_color", "font_name", "font_size"
    // u16 lines of a 768-line screen, "caption"), then the button's
    // ("sound", "dialog_result", "draw_shortcut", the shortcut's three
    // colours and three sizes, "background_flags", "on_click",
    // "on_click_args", "context_action").
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    void after_load() override;
    bool on_activate() override;
    // The scheme's "button_selected" (focused), "button_enabled" or
    // "button_disabled" becomes the colour; without a scheme it stays.
    void apply_colors() override;
    bool allow_focus() const override { return visible() && enabled(); }
    bool r_on_key_press(int action, int key, int modifiers, int extra) override;
    void draw(float alpha) override;

    u32 dialog_result() const { return m_dialog_result; }
    bool draw_shortcut() const { return m_draw_shortcut; }
    void draw_shortcut(bool on) { m_draw_shortcut = on; }
    const str_shared& on_click() const { return m_on_click; }
    // The page's shortcut this button answers (1 accept, 2 back, 3 to 6).
    u32 context_action() const { return m_context_action; }

private:
    void draw_caption(float alpha);

    str_shared m_sound;
    u32 m_dialog_result = 0;
    bool m_draw_shortcut = false;
    // Sizes in lines of a 768-line screen.
    ui_text_set m_shortcut;
    u8 m_background_flags = 0;
    str_shared m_on_click;
    str_shared m_on_click_args;
    u32 m_context_action = 0;
};

// The binding button (type 8): a button that, pressed, takes the next key
// as an action's binding. While it waits for that key it holds the input
// (the page moves no focus). Its record and its binding join with the
// options' key bindings; until then the factory makes none.
class ui_bind_button final : public ui_button {
public:
    static constexpr control_type type_number = 8;

    explicit ui_bind_button(ui_menu* page) : ui_button(page) {}

    control_type type() const override { return type_number; }
    ui_bind_button* dcast_ui_bind_button() override { return this; }
    bool input_captured() override { return capturing; }

    bool capturing = false;
};

// The respawn timer's button (type 33): a button whose caption counts down
// to the respawn. Its record and its count join with the respawn screen;
// until then the factory makes none.
class ui_timer_button final : public ui_button {
public:
    static constexpr control_type type_number = 33;

    explicit ui_timer_button(ui_menu* page) : ui_button(page) {}

    control_type type() const override { return type_number; }
    ui_timer_button* dcast_ui_timer_button() override { return this; }
};

} // namespace umainmenu
