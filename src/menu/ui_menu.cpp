/*
 * Reads and writes a page's record, owns its controls and moves the focus among them. Loading
 * destroys the old controls, reads the new ones and then lets each finish in after_load. m_active
 * holds the focus and m_hot the control last hovered or focused; neither owns its control, so both
 * are cleared before the controls are deleted. The layer and tab orders used for focus are sorted
 * copies, and only sort_controls rearranges the list itself.
 */
#include "menu/ui_menu.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "menu/controls/control_factory.h"
#include "menu/controls/ui_control.h"
#include "menu/controls/ui_group_control.h"
#include "menu/menu_manager.h"
#include "vEdiroz/input/input.h"

namespace umainmenu {

namespace {

// Strictly less, as the sort needs: equal layers compare false both ways, and a Shell sort may
// leave them in either order.
bool by_layer(const ui_control* a, const ui_control* b)
{
    return a->layer() < b->layer();
}

bool by_tab_index(const ui_control* a, const ui_control* b)
{
    return a->tab_index() < b->tab_index();
}

// Whether the keyboard walk and the first focus may land on the control. One with flag_no_focus is
// left out here, yet hover_control can still make it hot.
bool focus_candidate(const ui_control* control)
{
    return control->allow_focus() && !control->test_flags(ui_control::flag_no_focus);
}

} // namespace

const char* menu_type_name(u8 type)
{
    // Indexed by the type value itself, so the order must follow the type_ constants: 3 gives
    // "hint", and 8 or more gives null.
    static const char* const names[menu_type_count] = {"menu",           "confirmation", "notification",
                                                       "hint",           "menu_nv",      "menu_load_game",
                                                       "message",        "customize"};
    return type < menu_type_count ? names[type] : nullptr;
}

ui_menu::~ui_menu()
{
    // A page destroyed while open (its manager's pages replaced, the level
    // unloading) leaves the input and the pause first, so no receiver is
    // left pointing at it and no pause outlives it.
    release_input();
    set_pause(false);
    destroy_controls();
}

void ui_menu::clear_controls()
{
    destroy_controls();
}

void ui_menu::destroy_controls()
{
    m_active = nullptr;
    m_hot = nullptr;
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
    // Forgotten before the call, so a listener that registers again from on_hide_menu stays
    // registered, and a nested call finds null and notifies nobody twice.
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
    on_confirm_close_name = archive.r_str(0, "on_confirm_close");
    page_type = archive.r_u8(0, "menu_type");
    menu_flags = archive.r_u32(0, "menu_flags");
    fade_in_time = archive.r_fp32(0, "fade_in_time");
    // A fade of NaN, infinity or below 0 would never end (or divide by
    // nothing): none.
    if (!(fade_in_time >= 0) || !std::isfinite(fade_in_time))
        fade_in_time = 0;
    offset = archive.r_vec2f(0, "offset");
    force_on_activate = archive.r_bool(0, "force_on_activate");
    destroy_controls();
    load_controls(this, m_controls, archive);
    // A second pass, so that all the controls read are in the list before the first after_load
    // runs and one can look up another whatever their order in the record.
    for (ui_control* control : m_controls)
        control->after_load();
    m_visible = false;
    // The number is kept as read, so save writes the same one back.
    if (page_type >= menu_type_count)
        rlog("! menu page '%s': unknown menu_type %u; the page is skipped", name_text(), unsigned(page_type));
    if (archive.failed())
        rlog("! menu page '%s': its record is damaged; %u controls were read", name_text(),
             unsigned(m_controls.size()));
}

// Writes the fields in the order load reads them. A fade that load replaced with 0 is written as
// 0, not as it stood in the record.
void ui_menu::save(u_archive& archive) const
{
    archive.w_str(0, "menu_name", "stringz", name);
    archive.w_str(0, "on_activate", "stringz", on_activate);
    archive.w_str(0, "on_deactivate", "stringz", on_deactivate);
    archive.w_str(0, "on_confirm_close", "stringz", on_confirm_close_name);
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

// Ownership passes with the call whatever the answer, so after false the caller's pointer must not
// be used.
bool ui_menu::adopt_control(ui_control* control)
{
    if (grown(m_controls.push_back(control), "menu controls"))
        return true;
    delete control;
    return false;
}

// Changes everything that goes by list order: which control hover_control finds first, which of
// two equal names is found, the indexes, and the order save writes.
void ui_menu::sort_controls()
{
    shell_sort(m_controls.data(), m_controls.size(), by_layer);
}

bool ui_menu::is_2d_menu() const
{
    return (menu_flags & flag_flat) != 0 || page_type == 1 || page_type == 3;
}

u32 ui_menu::get_control_index(const ui_control* control) const
{
    for (u32 i = 0; i < m_controls.size(); ++i)
        if (m_controls[i] == control)
            return i;
    return 0xFFFFFFFF;
}

bool ui_menu::is_mover_active() const
{
    for (ui_control* control : m_controls)
        if (const ui_group_control* group = control->dcast_ui_group_control())
            if (group->is_moving())
                return true;
    return false;
}

void ui_menu::refresh_options()
{
    for (ui_control* control : m_controls)
        if (check_platform_control(control) && control->dcast_ui_option())
            control->refresh();
}

void ui_menu::update_controls(u32 value)
{
    for (ui_control* control : m_controls)
        control->update(value);
}

// ---- focus ------------------------------------------------------------------------------

void ui_menu::set_active_control(ui_control* control, bool forced)
{
    // The old control hears of the loss while m_active still names it, and the new one is told
    // after m_active has moved. A refusal returns before anything has changed.
    if (ui_control* old = m_active) {
        if (old->input_captured() && !forced)
            return;
        old->on_leave();
        old->focused(false);
    }
    m_active = control;
    // Taking the focus away with null leaves the hot control as it was.
    if (control) {
        control->focused(true);
        control->on_enter(forced);
        m_hot = control;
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
    // No break, so a later match replaces an earlier one: with default-focus controls on layers 1,
    // 3 and 5, the one on 5 is chosen.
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
    // If the list cannot grow, the loop stops and the candidates gathered so far are still sorted
    // and returned, so the focus walks among fewer controls.
    for (ui_control* control : m_controls)
        if (focus_candidate(control) && !grown(order.push_back(control), "menu focus order"))
            break;
    shell_sort(order.data(), order.size(), by_tab_index);
    return order;
}

void ui_menu::next_control(bool forced)
{
    const u_vector<ui_control*> order = focus_order();
    if (order.empty())
        return;
    if (!m_active) {
        set_active_control(order[0], forced);
        return;
    }
    // Looks for the focused control itself, not its tab index, so controls with equal indexes are
    // each visited. If it is no longer a candidate, the search ends at order.size() and the focus
    // stays where it is.
    u32 at = 0;
    while (at < order.size() && order[at] != m_active)
        ++at;
    if (at + 1 < order.size())
        set_active_control(order[at + 1], forced);
}

void ui_menu::prev_control(bool forced)
{
    const u_vector<ui_control*> order = focus_order();
    if (order.empty())
        return;
    if (!m_active) {
        set_active_control(order[order.size() - 1], forced);
        return;
    }
    // By tab index: among equal indexes the one before the first of them.
    u32 at = 0;
    // With tab indexes 1, 2, 2, 3 and the focus on the second 2, the search stops at position 1
    // and the focus goes to position 0. When no candidate has the index, nothing moves.
    while (at < order.size() && order[at]->tab_index() != m_active->tab_index())
        ++at;
    if (at > 0 && at < order.size())
        set_active_control(order[at - 1], forced);
}

ui_control* ui_menu::hover_control()
{
    // Found afresh on each call: with the cursor over no control the hot one becomes null, while
    // the focus stays where it was.
    m_hot = nullptr;
    for (ui_control* control : m_controls)
        if (control->allow_focus() && control->pick()) {
            m_hot = control;
            break;
        }
    // A focused control that has captured the input keeps the focus, though the control under the
    // cursor still becomes hot and is returned.
    const bool held = m_active && m_active->input_captured();
    if (m_hot && !m_hot->test_flags(ui_control::flag_no_focus) && !held) {
        if (m_active) {
            m_active->on_leave();
            m_active->focused(false);
        }
        m_active = m_hot;
        m_hot->focused(true);
        m_hot->on_enter(false);
    }
    return m_hot;
}

} // namespace umainmenu
