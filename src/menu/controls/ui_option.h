#pragma once
// The option controls: buttons that show and change a value of the game's
// options. ui_option is their base (a button to the data: type 3); the
// arrowed control (18, a base only) steps a value between two arrow icons;
// the list control (5) steps through a list of texts, the progress control
// (6) moves a bar of segments (39: the one the Qorn profile reads); the
// check control (4) toggles between its two icons.
//
// Here is what the kinds are: their numbers, their casts, the defaults of
// their parts and their operations' first answers. Their records and their
// drawing and input join with the options they edit; until then the
// factory makes none of them (control_factory.h).
//
// Threads: as every control (ui_control.h).

#include "menu/controls/ui_button.h"
#include "menu/controls/ui_icon.h"

namespace umainmenu {

class ui_option : public ui_button {
public:
    explicit ui_option(ui_menu* page) : ui_button(page) {}

    ui_option* dcast_ui_option() override { return this; }

    // Shows the option's value again: refresh().
    virtual void update() { refresh(); }
    using ui_control::update;
    // The shown value into the option, and the option's value back.
    virtual void apply() {}
    virtual void restore() {}
    virtual void on_value_changed() {}
    virtual void on_after_change() {}

    const str_shared& option() const { return m_option; }
    const str_shared& on_value_changed_handler() const { return m_on_value_changed; }

protected:
    // The option's name and the handler its change calls; none by default.
    str_shared m_option;
    str_shared m_on_value_changed;
};

// A value between a left and a right arrow (a base only: type 18).
class ui_arrowed_control : public ui_option {
public:
    static constexpr control_type type_number = 18;

    explicit ui_arrowed_control(ui_menu* page);

    control_type type() const override { return type_number; }
    ui_arrowed_control* dcast_ui_arrowed_control() override { return this; }

    // Both arrows' items, then the caption's font.
    void force_load() override;
    // The step's sound.
    virtual void play_fx() {}

    ui_icon left_arrow;
    ui_icon right_arrow;
    // Design units between the caption and the arrows, and the value's width.
    float indent = 0;
    float width = 100;
    u32 unsel_arrow_color = 0xFFFFFFFF;
    u32 sel_arrow_color = 0xFFFFFFFF;
};

// A value out of a list of texts (type 5).
class ui_list_control : public ui_arrowed_control {
public:
    static constexpr control_type type_number = 5;

    explicit ui_list_control(ui_menu* page) : ui_arrowed_control(page) {}

    control_type type() const override { return type_number; }
    ui_list_control* dcast_ui_list_control() override { return this; }
};

// A value on a bar of segments (type 6).
class ui_progress_control : public ui_arrowed_control {
public:
    static constexpr control_type type_number = 6;
    // A held key steps again this long after its press.
    static constexpr u32 hold_repeat_ms = 200;

    explicit ui_progress_control(ui_menu* page);

    control_type type() const override { return type_number; }
    ui_progress_control* dcast_ui_progress_control() override { return this; }

    ui_icon segment;
    float progress_height = 20;
    // Engine ms of the last key press (0: none).
    u32 last_press = 0;
    // The mouse pointer drags the bar.
    bool pointer = false;
};

// The progress control whose value the Qorn profile reads (type 39).
class ui_qorn_ui_progress_control final : public ui_progress_control {
public:
    static constexpr control_type type_number = 39;

    explicit ui_qorn_ui_progress_control(ui_menu* page) : ui_progress_control(page) {}

    control_type type() const override { return type_number; }
    // Itself; the base's cast of the same name stays null (no code asks it).
    virtual ui_qorn_ui_progress_control* qorn_progress() { return this; }
};

// On or off, shown by one of two icons (type 4).
class ui_check_control final : public ui_option {
public:
    static constexpr control_type type_number = 4;

    explicit ui_check_control(ui_menu* page);

    control_type type() const override { return type_number; }
    ui_check_control* dcast_ui_check_control() override { return this; }

    ui_icon checked_item;
    ui_icon unchecked_item;
    bool checked = false;
    float indent = 200;
};

} // namespace umainmenu
