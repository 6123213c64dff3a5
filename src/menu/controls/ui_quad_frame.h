#pragma once
// The filled rectangle (type 22): the control's box filled in its centre
// colour, outlined one pixel wide in its lines colour when "draw_lines" is
// set; both at the page's alpha. A panel behind other controls.
//
// Threads: as every control (ui_control.h).

#include "menu/controls/ui_control.h"

namespace umainmenu {

class ui_quad_frame : public ui_control {
public:
    static constexpr control_type type_number = 22;

    explicit ui_quad_frame(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
    ui_quad_frame* dcast_ui_quad_frame() override { return this; }

    // The base record, then "lines_color", "center_color" ("vec4i"),
    // "line_width" fp32 (kept for the bar that reads it; the outline is one
    // pixel), "draw_lines" bool.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    void draw(float alpha) override;

    u32 lines_color = 0;
    u32 center_color = 0;
    float line_width = 0;
    bool draw_lines = false;
};

} // namespace umainmenu
