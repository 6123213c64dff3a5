#pragma once
// The text input (type 32): a one-line field whose caption is the text
// typed; it holds the keyboard while it is being typed into, and draws the
// field's outline, thicker while it has the focus.
//
// Here is the kind's identity, its focus and capture answers and its
// outline; its record, its editing and its caret join with the profile and
// nickname pages that use it; until then the factory makes none
// (control_factory.h).
//
// Threads: as every control (ui_control.h).

#include "menu/controls/ui_label.h"

namespace umainmenu {

// An outline in pixels: the corner, the size, the colour and the line width.
struct outline_rect {
    float x = 0, y = 0, width = 0, height = 0;
    u32 colour = 0;
    float line_width = 0;
};

class ui_text_input : public ui_label {
public:
    static constexpr control_type type_number = 32;
    // Line widths of the outline with and without the focus.
    static constexpr float focused_line = 3;
    static constexpr float plain_line = 1;

    explicit ui_text_input(ui_menu* page) : ui_label(page) {}

    control_type type() const override { return type_number; }
    ui_text_input* dcast_ui_text_input() override { return this; }
    bool allow_focus() const override { return visible() && enabled(); }
    bool input_captured() override { return captured; }

    // The field's outline at `alpha` (0 to 1) by the control's screen
    // alignment: from the position, a fifth of the font's pixel height out
    // on both sides, the size high.
    outline_rect frame_outline(float alpha);
    // Draws frame_outline(alpha).
    void draw_frame(float alpha);

    // The outline's colour; its alpha is the one drawn at.
    u32 normal_color = 0xFFFFFFFF;
    u32 selected_color = 0xFFFFFFFF;
    u32 disabled_color = 0xFFFFFFFF;
    bool captured = false;
};

} // namespace umainmenu
