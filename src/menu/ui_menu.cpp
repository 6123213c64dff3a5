#include "menu/ui_menu.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "menu/controls/control_factory.h"
#include "menu/controls/ui_control.h"
#include "menu/controls/ui_group_control.h"
#include "vEdiroz/input/input.h"

namespace umainmenu {

namespace {

bool by_layer(const ui_control* a, const ui_control* b)
{
    return a->layer() < b->layer();
}

bool by_tab_index(const ui_control* a, const ui_control* b)
{
    return a->tab_index() < b->tab_index();
}

bool focus_candidate(const ui_control* control)
{
    return control->allow_focus() && !control->test_flags(ui_control::flag_no_focus);
}

} // namespace

ui_menu::~ui_menu()
{
    // A page deleted while open (its manager's pages replaced) leaves the
    // input first, so no receiver is left pointing at it.
    if (m_open && g_input)
        g_input->release(this);
    destroy_controls();
}

void ui_menu::destroy_controls()
{
    m_active = nullptr;
    // Groups let their members go first, so that no member reaches a group
    // already destroyed.
    for (ui_control* control : m_controls)
        if (ui_group_control* group = control->dcast_ui_group_control())
            group->release_members();
    for (ui_control* control : m_controls)
        delete control;
    m_controls.clear();
}

void ui_menu::deactivated()
{
    menu_hide_listener* listener = m_hide_listener;
    m_hide_listener = nullptr;
    if (listener)
        listener->on_hide_menu();
}

// ---- the record ------------------------------------------------------------------------

void ui_menu::load(u_archive& archive)
{
    name = archive.r_str(0, "menu_name");
    on_activate = archive.r_str(0, "on_activate");
    on_deactivate = archive.r_str(0, "on_deactivate");
    on_confirm_close = archive.r_str(0, "on_confirm_close");
    page_type = archive.r_u8(0, "menu_type");
    menu_flags = archive.r_u32(0, "menu_flags");
    fade_in_time = archive.r_fp32(0, "fade_in_time");
    offset = archive.r_vec2f(0, "offset");
    force_on_activate = archive.r_bool(0, "force_on_activate");
    destroy_controls();
    load_controls(this, m_controls, archive);
    for (ui_control* control : m_controls)
        control->after_load();
    if (archive.failed())
        rlog("! menu page '%s': its record is damaged; %u controls were read", name_text(),
             unsigned(m_controls.size()));
}

void ui_menu::save(u_archive& archive) const
{
    archive.w_str(0, "menu_name", "stringz", name);
    archive.w_str(0, "on_activate", "stringz", on_activate);
    archive.w_str(0, "on_deactivate", "stringz", on_deactivate);
    archive.w_str(0, "on_confirm_close", "stringz", on_confirm_close);
    archive.w_u8(0, "menu_type", "u8", page_type);
    archive.w_u32(0, "menu_flags", "u32", menu_flags);
    archive.w_fp32(0, "fade_in_time", "fp32", fade_in_time);
    archive.w_vec2f(0, "offset", "vec2f", offset);
    archive.w_bool(0, "force_on_activate", "bool", force_on_activate);
    save_controls(m_controls, archive);
}

// ---- the controls ------------------------------------------------------------------------

ui_control* ui_menu::get_control_by_name(const str_shared& control)
{
    for (ui_control* candidate : m_controls)
        if (candidate->name() == control)
            return candidate;
    return nullptr;
}

bool ui_menu::adopt_control(ui_control* control)
{
    if (grown(m_controls.push_back(control), "menu controls"))
        return true;
    delete control;
    return false;
}

void ui_menu::sort_controls()
{
    shell_sort(m_controls.data(), m_controls.size(), by_layer);
}

bool ui_menu::is_2d_menu() const
{
    return (menu_flags & flag_flat) != 0 || page_type == 1 || page_type == 3;
}

// ---- focus ------------------------------------------------------------------------------

void ui_menu::set_active_control(ui_control* control, bool by_mouse)
{
    if (control == m_active)
        return;
    if (ui_control* old = m_active) {
        old->on_leave();
        old->focused(false);
    }
    m_active = control;
    if (control) {
        control->focused(true);
        control->on_enter(by_mouse);
    }
}

u_vector<ui_control*> ui_menu::layer_order() const
{
    u_vector<ui_control*> order;
    if (grown(order.assign(m_controls.begin(), m_controls.end()), "menu layer order"))
        shell_sort(order.data(), order.size(), by_layer);
    return order;
}

ui_control* ui_menu::initial_focus() const
{
    const u_vector<ui_control*> order = layer_order();
    ui_control* chosen = nullptr;
    for (ui_control* control : order)
        if (control->test_flags(ui_control::flag_default_focus) && focus_candidate(control))
            chosen = control;
    if (chosen)
        return chosen;
    const u_vector<ui_control*> tabs = focus_order();
    return tabs.empty() ? nullptr : tabs[0];
}

u_vector<ui_control*> ui_menu::focus_order() const
{
    u_vector<ui_control*> order;
    for (ui_control* control : m_controls)
        if (focus_candidate(control) && !grown(order.push_back(control), "menu focus order"))
            break;
    shell_sort(order.data(), order.size(), by_tab_index);
    return order;
}

void ui_menu::next_control(bool force)
{
    if (m_active && m_active->input_captured() && !force)
        return;
    const u_vector<ui_control*> order = focus_order();
    if (order.empty())
        return;
    u32 at = 0;
    while (at < order.size() && order[at] != m_active)
        ++at;
    if (at == order.size())
        set_active_control(order[0], false);
    else if (at + 1 < order.size())
        set_active_control(order[at + 1], false);
}

void ui_menu::prev_control(bool wrap, bool force)
{
    (void)wrap;
    if (m_active && m_active->input_captured() && !force)
        return;
    const u_vector<ui_control*> order = focus_order();
    if (order.empty())
        return;
    if (!m_active) {
        set_active_control(order[order.size() - 1], false);
        return;
    }
    u32 at = 0;
    while (at < order.size() && order[at]->tab_index() != m_active->tab_index())
        ++at;
    if (at > 0 && at < order.size())
        set_active_control(order[at - 1], false);
}

ui_control* ui_menu::hover_control()
{
    const u_vector<ui_control*> order = layer_order();
    for (ui_control* control : order) {
        if (!control->allow_focus() || !control->pick())
            continue;
        const bool held = m_active && m_active->input_captured();
        if (!control->test_flags(ui_control::flag_no_focus) && !held)
            set_active_control(control, true);
        return control;
    }
    return nullptr;
}

} // namespace umainmenu
