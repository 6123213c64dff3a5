#include "menu/controls/ui_group_control.h"

#include "core/archive/u_archive.h"
#include "menu/ui_menu.h"
#include "uRender/front/server.h"

namespace umainmenu {

ui_group_control::~ui_group_control()
{
    release_members();
}

void ui_group_control::release_members()
{
    for (ui_control* member : m_members)
        member->m_group = nullptr;
    m_members.clear();
}

void ui_group_control::load(u_archive& archive)
{
    ui_control::load(archive);
    interval = archive.r_fp32(0, "interval");
    background_color = archive.r_u32(0, "background_color");
    draw_enumeration = archive.r_bool(0, "draw_enumeration");
}

void ui_group_control::save(u_archive& archive) const
{
    ui_control::save(archive);
    archive.w_fp32(0, "interval", "fp32", interval);
    archive.w_u32(0, "background_color", "u32", background_color);
    archive.w_bool(0, "draw_enumeration", "bool", draw_enumeration);
}

void ui_group_control::build_transform(_matrix& out)
{
    if (menu())
        menu()->build_transform(out);
    else
        g_render->get_2d_matrix(out);
}

void ui_group_control::add_control(ui_control* control)
{
    if (!control || control == this)
        return;
    for (const ui_control* member : m_members)
        if (member == control)
            return;
    if (!grown(m_members.push_back(control), "menu group members"))
        return;
    if (control->m_group && control->m_group != this)
        control->m_group->remove_control(control);
    control->m_group = this;
}

void ui_group_control::remove_control(ui_control* control)
{
    for (u32 i = 0; i < m_members.size(); ++i)
        if (m_members[i] == control) {
            m_members[i] = m_members.back();
            m_members.pop_back();
            if (control->m_group == this)
                control->m_group = nullptr;
            return;
        }
}

} // namespace umainmenu
