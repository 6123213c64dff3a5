#pragma once
// Frames: a border of textured pieces round the control's box that grows
// with it: four corners of their own size, top and bottom edges stretched
// across, left and right edges stretched down. The border alone
// (ui_frame, type 17, a base only) and the hint frame (type 13) with a
// stretched centre piece, the one pages hold.
//
// A frame answers not ready: a page that waits for its visible controls
// waits its full limit while a frame shows.
//
// Threads: as every control (ui_control.h).

#include "menu/controls/ui_control.h"
#include "vEdiroz/game/ui_item.h"

namespace umainmenu {

class ui_frame : public ui_control {
public:
    static constexpr control_type type_number = 17;
    // The pieces, in record order.
    enum piece : u32 {
        left_edge,
        right_edge,
        top_edge,
        bottom_edge,
        left_top,
        left_bottom,
        right_top,
        right_bottom,
        piece_count
    };

    explicit ui_frame(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
    ui_frame* dcast_ui_frame() override { return this; }

    // The base record, the eight pieces' item records each in a section
    // of its name ("border_left", "border_right", "border_line_down",
    // "border_line_up", "border_lu_corner", "border_ld_corner",
    // "border_ru_corner", "border_rd_corner"), "scale_mode" u8 and "color";
    // both are then applied to every piece. Saved the same way.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    bool ready() override { return false; }
    // The border in the frame's colour at `alpha`, then the base's steps.
    void draw(float alpha) override;

    // The border in `colour` (each piece's own replaced); nothing while the
    // control's own visible flag is off.
    virtual void draw(u32 colour);
    // Every piece's fit mode (m & 7).
    virtual void scale_mode(u8 mode);
    // Every piece's colour.
    virtual void color(u32 colour);
    // Whether the point (design units) lies strictly inside the box.
    virtual bool on_mouse_move(float x, float y, int modifiers);

    // The scale mode and colour fields back to 1 and 0.
    void init();
    u8 scale_mode() const { return m_scale_mode; }

    ::ui_item pieces[piece_count];

protected:
    // The box on screen: X, Y, W, H in pixels.
    ui_rect screen_box();
    // Places the pieces round the box (their own sizes kept).
    void lay_out(const ui_rect& box);

    u8 m_scale_mode = 1;
    u32 m_color = 0;
};

class ui_hint_frame final : public ui_frame {
public:
    static constexpr control_type type_number = 13;

    explicit ui_hint_frame(ui_menu* page) : ui_frame(page) {}

    control_type type() const override { return type_number; }
    ui_hint_frame* dcast_ui_hint_frame() override { return this; }

    // The frame's record, then the section "center".
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // The border and the centre in the centre's colour at `alpha`; the
    // base's steps are not run.
    void draw(float alpha) override;
    // The border and the centre in `colour`, the centre's own colour kept.
    void draw(u32 colour) override;
    using ui_frame::scale_mode;
    void scale_mode(u8 mode) override;
    void color(u32 colour) override;
    u32 color() const { return center.color; }

    ::ui_item center;
};

} // namespace umainmenu
