#pragma once
// A group of controls on a page (type 19): it lists the controls that name
// it in their "group_name" (their page owns them), places them relative to
// its own position, and hides them while its own visible flag is off. The
// focused member of a group draws the group's bar ("background_color")
// behind itself; buttons with flag 0x40 take the group's row ("interval")
// as their background.
//
// Threads: as every control (ui_control.h).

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

    // The base record, then "interval" fp32, "background_color" u32 and
    // "draw_enumeration" bool.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // The group's transform is its page's.
    void build_transform(_matrix& out) override;

    // Appends the control unless it is listed already; it then belongs to
    // this group.
    void add_control(ui_control* control);
    // The last member takes the control's place; nothing when it is not a
    // member.
    void remove_control(ui_control* control);
    const u_vector<ui_control*>& members() const { return m_members; }
    // Every member leaves the group (the page tears down).
    void release_members();
    // The group's own flag, whatever its platform bits and its own group.
    bool own_visible() const { return visible_flag(); }

    float interval = 0;
    u32 background_color = 0;
    bool draw_enumeration = false;

private:
    u_vector<ui_control*> m_members;
};

} // namespace umainmenu
