#pragma once
// A group of controls on a page (type 19): it lists the controls that name
// it in their "group_name" (their page owns them), places them relative to
// its own position, stacks its visible buttons of flag 0x40 into a column
// ("interval" apart, by tab index), slides its members home horizontally
// ("mover_speed", "mover_start"), turns its contents about its position
// ("rotation", degrees), shows and hides them together and hands them
// consecutive layers. It draws nothing itself. The focused member of a
// group draws the group's bar ("background_color") behind itself.
//
// Threads: as every control (ui_control.h). The slide (on_frame,
// start_movement) writes member positions in the game half while the main
// thread draws them: its page runs it under the menu manager's render
// lock (ui_menu::on_frame), so a frame draws members at their old or their
// new places, never half written.

#include "core/containers/u_vector.h"
#include "menu/controls/ui_control.h"

namespace umainmenu {

class ui_group_control final : public ui_control {
public:
    static constexpr control_type type_number = 19;

    explicit ui_group_control(ui_menu* page) : ui_control(page) {}
    ~ui_group_control() override;

    control_type type() const override { return type_number; }
    ui_group_control* dcast_ui_group_control() override { return this; }

    // The base record, then "particles_select", "markers", "mover",
    // "interval", "auto_layout", "rotation" (s32), "mover_speed",
    // "mover_start", the four marker colours, "background_color",
    // "dont_draw_grid", "draw_enumeration". Loading stops a slide and puts
    // every member at its stored place plus the group's.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    bool ready() override { return true; }
    // The base's activation; then, with members, the column (auto_layout)
    // and a slide armed (mover) whose first step brings them home.
    bool on_activate() override;
    // One step of the slide on the menus' clock.
    void on_frame() override;
    // The group's own flag, then every member's, in member order.
    void visible(bool on) override;
    using ui_control::visible;
    // The group's layer n, member i the layer (n + i) mod 256.
    void layer(u8 value) override;
    using ui_control::layer;
    // T(-p) R(rotation) T(p) times the page's transform, p the group's
    // position; the page's own transform with rotation 0.
    void build_transform(_matrix& out) override;

    // The column: members sorted by tab index (Shell sort, not stable),
    // then each visible button with flag 0x40 at (x, y) of the group,
    // y growing by its overspace plus `interval`. Nothing while the
    // group's own flag is off.
    void arrange_controls();
    // A slide from now: every visible member moved right by mover_start.
    void start_movement();
    // One slide step at `now` seconds (on_frame's, with the clock given).
    void step_slide(float now);
    // Hands build_transform to the renderer's 2D transform (main thread,
    // while the page draws a member).
    void apply_transform();
    // The member's index, or 0xFFFFFFFF for null or a control not listed.
    u32 get_control_idx(const ui_control* control) const;
    // The member at `index`; past the end the last one with `clamp`, else
    // null; null without members.
    ui_control* get_control(u32 index, bool clamp) const;
    // Every member leaves the group and the list's storage goes.
    void clear();
    bool is_moving() const { return mover && moving; }

    // Appends the control unless it is listed already; it then belongs to
    // this group.
    void add_control(ui_control* control);
    // The last member takes the control's place; nothing when it is not a
    // member.
    void remove_control(ui_control* control);
    const u_vector<ui_control*>& members() const { return m_members; }
    // Every member leaves the group (the page tears down).
    void release_members() { clear(); }
    // The group's own flag, whatever its platform bits and its own group.
    bool own_visible() const { return visible_flag(); }

    // Stored with the page; nothing at run time reads them.
    bool particles_select = false;
    bool markers = false;
    bool dont_draw_grid = false;
    u32 normal_marker_color = 0, selected_marker_color = 0, highlight_marker_color = 0, disabled_marker_color = 0;

    bool mover = false;
    bool moving = false;
    float interval = 0;
    float mover_speed = 0;
    float mover_start = 0;
    // The menus' clock at the last slide step, seconds; 0: none yet.
    float move_time = 0;
    s32 rotation = 0;
    bool draw_enumeration = false;
    bool auto_layout = true;
    u32 background_color = 0;

private:
    void place_members_home();
    // The member's home x: its stored x plus the group's.
    float home_x(const ui_control* member) const;

    u_vector<ui_control*> m_members;
};

// The menus' clock: a monotonic clock since the menus first read it, in
// seconds and in milliseconds (the same clock; the slide, the fades and the
// stick all read it). Any thread.
float menu_clock_seconds();
u32 menu_clock_ms();

} // namespace umainmenu
