// A page's life on the stack: activation and deactivation with their
// handlers, the pause and the input, the keys that close it, its frame and
// its drawing.

#include <cstdio>

#include "core/log/log.h"
#include "menu/controls/ui_control.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/input/input.h"

namespace umainmenu {

namespace {

// A page of the stack goes above the receivers of priority 0 (the
// level's, the console's); an overlay takes its place among them.
constexpr u32 stack_input_priority = 1;
constexpr u32 overlay_input_priority = 0;
constexpr u32 default_wait_ms = 500;
constexpr u32 long_wait_ms = 2000;

} // namespace

bool ui_menu::is_return_key(int key)
{
    return key == int(uinput::key_return) || key == int(uinput::key_numpad_enter);
}

str_shared ui_menu::pause_reason() const
{
    char reason[256];
    std::snprintf(reason, sizeof reason, "ui_menu [%s]", name_text());
    return str_shared(reason);
}

void ui_menu::run_menu_handler(const str_shared& handler)
{
    if (!m_manager || handler.size() == 0)
        return;
    if (const menu_handler* hook = m_manager->find_menu_handler(handler))
        (*hook)(this);
}

bool ui_menu::confirm_close()
{
    if (!m_manager || on_confirm_close.size() == 0)
        return true;
    const confirm_handler* hook = m_manager->find_confirm_handler(on_confirm_close);
    return !hook || (*hook)(this);
}

void ui_menu::activate(bool special, ui_menu* over, const gtl::weak_ptr<uobject>& object, bool as_overlay)
{
    (void)special;
    rlog("Activate menu [%s]", name_text());
    world_object = object;
    overlay = as_overlay;
    sort_controls();
    for (ui_control* control : m_controls)
        if (!control->dcast_ui_group_control())
            (void)control->on_activate();
    run_menu_handler(on_activate);
    for (ui_control* control : m_controls)
        if (control->dcast_ui_group_control())
            (void)control->on_activate();
    if (m_manager && !as_overlay) {
        if (over != m_manager->active_menu())
            m_manager->active_menu(over);
        m_manager->activate(this);
    }
    if (g_input)
        g_input->capture(this, as_overlay ? overlay_input_priority : stack_input_priority);
    close_result = 0;
    m_open = true;
    m_wait_start = 0xFFFFFFFF;
    m_controls_ready = false;
    if (pauses()) {
        if (g_input)
            g_input->set_vibration_camera(0, 0);
        engine.push_pause(pause_reason());
    }
    set_active_control(initial_focus(), false);
}

void ui_menu::deactivate(bool force, bool special)
{
    (void)special;
    if (!m_open)
        return;
    if (!force && !confirm_close())
        return;
    if (message_answer)
        *message_answer = close_result == 1;
    m_open = false;
    if (g_input)
        g_input->release(this);
    if (m_manager && !overlay)
        m_manager->deactivate(this);
    if (pauses())
        engine.pop_pause(pause_reason());
    set_active_control(nullptr, false);
    for (ui_control* control : m_controls)
        control->on_deactivate();
    run_menu_handler(on_deactivate);
    message_answer = nullptr;
    parent = nullptr;
    child = nullptr;
    deactivated();
}

// ---- input ----------------------------------------------------------------------------------

void ui_menu::r_on_key_press(int action, int key, int shift_state, int resent)
{
    if (m_active && m_active->r_on_key_press(action, key, shift_state, resent))
        return;
    const bool closes = message_flag ? is_return_key(key) : key == int(uinput::key_escape);
    if (closes)
        deactivate(false, false);
}

void ui_menu::r_on_key_release(int action, int key, int shift_state, int resent)
{
    if (m_active)
        (void)m_active->r_on_key_release(action, key, shift_state, resent);
}

void ui_menu::r_on_key_hold(int action, int key, int shift_state)
{
    if (m_active)
        (void)m_active->r_on_key_hold(action, key, shift_state);
}

void ui_menu::r_on_mouse_move(float dx, float dy, int wheel, int shift_state)
{
    (void)hover_control();
    if (m_active)
        (void)m_active->r_on_mouse_move(dx, dy, shift_state, wheel);
}

void ui_menu::r_on_pad(float move_x, float move_y, float look_x, float look_y, float left_trigger,
                       float right_trigger)
{
    if (m_active)
        (void)m_active->r_on_pad(move_x, move_y, look_x, look_y, left_trigger, right_trigger);
}

// ---- the frame and drawing ---------------------------------------------------------------------

void ui_menu::on_frame()
{
    for (ui_control* control : m_controls)
        control->on_frame();
}

bool ui_menu::controls_ready(u32 now_ms)
{
    if (m_controls_ready)
        return true;
    bool ready = true;
    for (ui_control* control : m_controls)
        if (control->visible() && !control->ready()) {
            control->force_load();
            ready = false;
        }
    if (!ready) {
        if (m_wait_start == 0xFFFFFFFF)
            m_wait_start = now_ms;
        const u32 wait = (menu_flags & (flag_flat | flag_long_wait)) ? long_wait_ms : default_wait_ms;
        ready = now_ms - m_wait_start >= wait;
    }
    m_controls_ready = ready;
    return ready;
}

bool ui_menu::render(float alpha, u32 now_ms)
{
    if (!controls_ready(now_ms))
        return false;
    for (ui_control* control : layer_order())
        if (control->visible())
            control->draw(alpha);
    return true;
}

} // namespace umainmenu
