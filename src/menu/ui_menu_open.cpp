// A page's life on the stack: activation and deactivation with their
// handlers, the pause and the input, the waits, its frame (slide-in,
// refresh countdown, its object's death) and its drawing (dimming by a
// child, fade-in, groups' transforms, the wait icon).

#include <cmath>
#include <cstdio>

#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "menu/controls/ui_control.h"
#include "menu/controls/ui_group_control.h"
#include "menu/controls/ui_icon.h"
#include "menu/menu_events.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace umainmenu {

namespace {

constexpr u32 default_wait_ms = 500;
constexpr u32 long_wait_ms = 2000;
constexpr float slide_seconds = 0.3f;
constexpr float slide_from_x = -2.0f;
constexpr s32 refresh_frames = 4;
// What the level hears when a page of an object is opened or closed over
// a dialog page.
constexpr int object_page_event = 16;

bool hides_menus()
{
    igame_hud* hud = g_game ? g_game->hud : nullptr;
    return (hud && hud->is_need_hide_menu()) || (console() && console()->visible());
}

void tell_level_object_page()
{
    if (g_level)
        g_level->on_menu_event(emenu_events(object_page_event), {});
}

// Both readers stay null until they are installed. on_frame then skips the placement, and a page
// on an object is judged by object_alive alone.
object_transform_reader s_object_transform = nullptr;
object_corners_reader s_object_corners = nullptr;

constexpr float design_width = 1024;
constexpr float design_height = 768;

float dot3(const _vector& a, const _vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The axis scaled to `length`; null for an axis without length.
_vector scaled_axis(const _vector& axis, float length)
{
    const float norm = std::sqrt(dot3(axis, axis));
    // Written as a negated comparison so that a NaN length also gives the null axis instead of
    // spreading through the division.
    if (!(norm > 1e-12f) || !std::isfinite(norm))
        return {0, 0, 0, 0};
    const float k = length / norm;
    return {axis.x * k, axis.y * k, axis.z * k, 0};
}

} // namespace

void install_object_transform_reader(object_transform_reader reader)
{
    s_object_transform = reader;
}

void install_object_corners_reader(object_corners_reader reader)
{
    s_object_corners = reader;
}

// Distance along `direction` from the eye to the page's plane. With the plane 5 units ahead, n =
// (0, 0, 1) gives (5 - 0) / 1 = 5, and a reversed normal gives -5 / -1 = 5, so the side the page
// faces does not matter.
float page_plane_depth(const _matrix& up_left, const _vector& eye, const _vector& direction)
{
    const _vector n = scaled_axis(up_left.k, 1);
    const float facing = dot3(n, direction);
    // A view nearly parallel to the plane has no usable crossing and would divide by almost zero,
    // so it answers 0. NaN ends here too.
    if (!(std::fabs(facing) >= 1e-7f))
        return 0;
    return (dot3(n, up_left.c) - dot3(n, eye)) / facing;
}

_matrix page_world_placement(const page_corners& corners)
{
    const _vector unit_right = scaled_axis(corners.up_left.i, 1);
    // The page's y runs downwards while the corner's j axis points up, hence the length of -1.
    const _vector unit_down = scaled_axis(corners.up_left.j, -1);
    const _vector span = {corners.bottom_right.c.x - corners.up_left.c.x, corners.bottom_right.c.y - corners.up_left.c.y,
                          corners.bottom_right.c.z - corners.up_left.c.z, 0};
    _matrix placement;
    // Each axis is as long as one design unit in the world. If the corners lie 2 units apart along
    // the right axis, i has length 2 / 1024, so x = 1024 lands on the right edge.
    placement.i = scaled_axis(unit_right, dot3(span, unit_right) / design_width);
    placement.j = scaled_axis(unit_down, dot3(span, unit_down) / design_height);
    placement.k = scaled_axis(corners.up_left.k, 1);
    placement.c = {corners.up_left.c.x, corners.up_left.c.y, corners.up_left.c.z, 1};
    return placement;
}

bool ui_menu::is_return_key(int key)
{
    // Clearing bit 0x80 lets the numpad enter match as well: 156 & ~0x80 is 28, the code of
    // return.
    return (key & ~0x80) == int(uinput::key_return);
}

bool ui_menu::kind_dims_parent() const
{
    return page_type == type_confirmation || page_type == type_notification || page_type == type_message;
}

str_shared ui_menu::pause_reason() const
{
    char reason[256];
    std::snprintf(reason, sizeof reason, "ui_menu [%s]", name_text());
    // The pause is pushed and popped by this text, so the page's name must not change while it
    // holds a pause. Names too long for the buffer are cut, in the same way both times.
    return str_shared(reason);
}

void ui_menu::run_menu_handler(const str_shared& handler)
{
    if (!m_manager || handler.size() == 0)
        return;
    if (const menu_handler* hook = m_manager->find_menu_handler(handler))
        (*hook)(this);
}

bool ui_menu::on_confirm_close()
{
    if (!m_manager || on_confirm_close_name.size() == 0)
        return true;
    const confirm_handler* hook = m_manager->find_confirm_handler(on_confirm_close_name);
    // A page closes freely unless a registered handler says no; a missing manager, name or handler
    // counts as consent.
    return !hook || (*hook)(this);
}

bool ui_menu::object_alive() const
{
    // The weak reference may outlive its object. The shared part then remains but its object
    // pointer reads null, so both are tested.
    const auto* part = world_object.shared_part();
    return part && part->object.load(std::memory_order_acquire) != nullptr;
}

void ui_menu::set_pause(bool on)
{
    // m_paused makes repeated calls harmless to the balance: the engine gets one push and one pop
    // for each pause of this page.
    if (!pauses() || on == m_paused)
        return;
    m_paused = on;
    if (on) {
        engine.push_pause(pause_reason());
        return;
    }
    engine.pop_pause(pause_reason());
    // Another page or system may still hold a pause, so vibration returns only when the last one
    // is gone.
    if (!engine.timing().paused() && g_input)
        g_input->activate_vibration();
}

void ui_menu::release_input()
{
    if (m_captured && g_input)
        g_input->release(this);
    m_captured = false;
}

// ---- opening -----------------------------------------------------------------------------

void ui_menu::on_activate_controls()
{
    sort_controls();
    // Plain controls are activated before the page's handler and groups after it, so a group
    // starts from whatever the handler has set up. The first focus comes last, once all are
    // active.
    for (ui_control* control : m_controls)
        if (!control->dcast_ui_group_control())
            (void)control->on_activate();
    run_menu_handler(on_activate);
    for (ui_control* control : m_controls)
        if (control->dcast_ui_group_control())
            (void)control->on_activate();
    if (ui_control* first = initial_focus())
        set_active_control(first, true);
}

// A display page is shown without joining the manager's stack, capturing input or pausing the
// engine. deactivate_special undoes just this part.
void ui_menu::activate_special()
{
    dialog_result = 0;
    parent = child = nullptr;
    m_visible = true;
    on_activate_controls();
    m_stick_clock = menu_clock_ms();
    ++m_activation_count;
}

void ui_menu::activate(bool special, ui_menu* over, const gtl::weak_ptr<uobject>& object, bool as_display)
{
    (void)special;
    // Only a page with flag_long_wait can open when there is no level.
    if ((menu_flags & flag_long_wait) == 0 && !g_level)
        return;
    if (!as_display) {
        ui_menu* top = m_manager ? m_manager->active_menu() : nullptr;
        if (top == this)
            return;
        const auto* part = object.shared_part();
        // A page of a live object does not open over a confirmation, notification or message page.
        // The level is told instead, and this page's state is left untouched.
        if (part && part->object.load(std::memory_order_acquire) && top && top->kind_dims_parent()) {
            tell_level_object_page();
            return;
        }
    }
    display_only = as_display;
    world_object = object;
    // This records that an object was given, not that it is alive. on_frame needs the difference
    // to notice a death and close the page.
    m_has_object = object.shared_part() != nullptr;
    if (display_only) {
        activate_special();
        return;
    }
    rlog("Activate menu [%s]", name_text());
    m_input_enabled = true;
    m_refresh_countdown = -1;
    dialog_result = 0;
    child = nullptr;
    parent = over;
    on_activate_controls();
    if (m_manager) {
        // The manager's active page is first set to the intended parent, so that this page is
        // activated on top of it.
        if (over != m_manager->active_menu())
            m_manager->active_menu(over);
        m_manager->activate(this);
    }
    if (g_input && !m_captured) {
        g_input->capture(this, page_type == type_hint || page_type == type_message ? 1 : 0);
        m_captured = true;
    }
    m_stick_clock = menu_clock_ms();
    m_activation_time = menu_clock_seconds();
    // The offset depends on the activation time, parent and object, so all three must be set
    // before this line. A sliding page starts at x = -2.
    m_slide = slide_offset_at(m_activation_time);
    ++m_activation_count;
    m_visible = true;
    m_ready_wait = 0;
    if (pauses() && g_input)
        g_input->deactivate_vibration();
    set_pause(true);
}

// ---- closing ------------------------------------------------------------------------------

void ui_menu::on_deactivate_controls()
{
    for (ui_control* control : m_controls)
        control->on_deactivate();
    run_menu_handler(on_deactivate);
}

void ui_menu::deactivate_special()
{
    m_visible = false;
    // The flag is cleared before the handlers run, so a handler that calls deactivate again
    // returns at once.
    on_deactivate_controls();
    parent = child = nullptr;
}

void ui_menu::refresh_after_child()
{
    if (m_manager)
        m_manager->refresh_options();
    update_controls(1);
    // The options are refreshed now and once more by on_frame when the countdown from 4 reaches 0,
    // on the fourth frame.
    m_refresh_countdown = refresh_frames;
}

void ui_menu::on_child_deactivate(bool close_too)
{
    child = nullptr;
    if (close_too)
        deactivate(false, false);
    else
        refresh_after_child();
}

void ui_menu::deactivate(bool force, bool special)
{
    (void)special;
    if (!m_visible)
        return;
    // The page's handler can refuse an ordinary close, but a forced one does not ask it.
    if (!force && !on_confirm_close())
        return;
    if ((menu_flags & flag_long_wait) == 0 && !parent && object_alive())
        tell_level_object_page();
    message_ok = ok_handler();
    if (display_only) {
        deactivate_special();
        return;
    }
    rlog("Deactivate menu [%s]", name_text());
    // From here a nested deactivate of this page does nothing, which keeps the calls to the child,
    // parent and handlers below from closing it twice.
    m_visible = false;
    if (force && child)
        child->deactivate(true, false);
    else if (!force && parent) {
        // The link is cut before the parent refreshes, so the parent no longer treats this page as
        // its open child.
        parent->child = nullptr;
        parent->refresh_after_child();
    }
    // The answer is written before the handlers run and before the pointer is cleared below. Only
    // a dialog_result of 1 counts as yes.
    if (message_answer)
        *message_answer = dialog_result == 1;
    release_input();
    if (m_manager)
        m_manager->deactivate(this);
    set_pause(false);
    set_active_control(nullptr, true);
    on_deactivate_controls();
    m_waiting = false;
    m_wait_callback = wait_handler();
    m_input_enabled = true;
    message_answer = nullptr;
    parent = nullptr;
    child = nullptr;
    deactivated();
}

void ui_menu::close_for_dead_object()
{
    rlog("menu page '%s': its object is gone; the page closes", name_text());
    m_has_object = false;
    // The close is forced, so the confirm handler cannot keep a page open on an object that no
    // longer exists.
    deactivate(true, false);
}

// ---- waits --------------------------------------------------------------------------------

void ui_menu::wait_begin()
{
    m_waiting = true;
    m_input_enabled = false;
}

void ui_menu::wait_event(const wait_handler& callback)
{
    m_wait_callback = callback;
    wait_begin();
}

void ui_menu::on_wait_event(bool ok, const str_shared& text)
{
    // The handler is copied and the member cleared before the call, so one wait cannot run the
    // same handler twice.
    const wait_handler callback = m_wait_callback;
    m_wait_callback = wait_handler();
    if (callback)
        callback(this, ok, text);
    wait_end();
}

void ui_menu::wait_end()
{
    m_waiting = false;
    m_input_enabled = true;
}

bool ui_menu::check_fade_in_end() const
{
    // A fade time under 0.001 means no fade. Otherwise key presses, pad input and releases that
    // test this stay held back until the time has passed.
    return fade_in_time < 0.001f || menu_clock_seconds() - m_activation_time > fade_in_time;
}

// ---- the frame ------------------------------------------------------------------------------

_vec3<float> ui_menu::slide_offset_at(float now) const
{
    // Only a top-level page without a live object slides; hints and messages appear in place.
    const bool slides = !object_alive() && !parent && page_type != type_hint && page_type != type_message;
    const float t = now - m_activation_time;
    if (!slides || !(t <= slide_seconds))
        return {0, 0, 0};
    // The offset shrinks linearly to zero over 0.3 s: halfway, at t = 0.15, x is -2 * (1 - 0.5) =
    // -1. A negative t is held at the starting place.
    return {slide_from_x * (1 - std::max(t, 0.0f) / slide_seconds), 0, 0};
}

void ui_menu::on_frame()
{
    if (!m_visible)
        return;
    // The object's place is read once, under its lock; an object that dies
    // meanwhile closes the page rather than leave it on a stale place.
    _matrix placed;
    const bool placed_now = m_has_object && s_object_transform && s_object_transform(world_object, placed);
    if (m_has_object && (!object_alive() || (s_object_transform && !placed_now))) {
        close_for_dead_object();
        return;
    }
    if (child && child != this)
        child->on_frame();
    if (m_refresh_countdown != -1) {
        --m_refresh_countdown;
        // The countdown rests at -1. After the refresh it is 0, and the next frame takes it back
        // to rest.
        if (m_refresh_countdown == 0)
            refresh_options();
        else if (m_refresh_countdown < 0)
            m_refresh_countdown = -1;
    }
    for (ui_control* control : m_controls)
        control->on_frame();
    // What the drawing reads is written under the render lock.
    if (m_manager)
        m_manager->lock_render();
    m_slide = slide_offset_at(menu_clock_seconds());
    if (placed_now) {
        // The place goes into pending fields under the lock; render copies them to the ones that
        // get_depth and world_screen_matrix read.
        m_pending = placed;
        m_pending_has_corners = s_object_corners && s_object_corners(world_object, m_pending_corners);
    }
    for (ui_control* control : m_controls)
        if (control->dcast_ui_group_control())
            control->on_frame();
    if (m_manager)
        m_manager->unlock_render();
}

// ---- drawing ----------------------------------------------------------------------------------

float ui_menu::draw_alpha(float now) const
{
    float alpha = 1;
    if ((menu_flags & flag_long_wait) == 0 && hides_menus())
        alpha = 0.5f;
    // An open child overrides the 0.5 set above: the page is dimmed under a message, confirmation
    // or notification and hidden under other pages.
    if (child)
        alpha = child->kind_dims_parent() ? 0.5f : 0.0f;
    float fade = 1;
    const float since = now - m_activation_time;
    if (fade_in_time > 0.001f && since < fade_in_time)
        fade = std::max(since, 0.0f) / fade_in_time;
    return alpha * fade;
}

bool ui_menu::controls_waiting()
{
    if ((menu_flags & flag_wait_ready) == 0)
        return false;
    bool loading = false;
    for (ui_control* control : m_controls)
        if (control->visible() && !control->ready()) {
            // The loop does not stop at the first control that is not ready, so the visible ones
            // are all asked to load in the same frame.
            control->force_load();
            loading = true;
        }
    const s32 limit = (menu_flags & (flag_long_wait | flag_flat)) ? s32(long_wait_ms) : s32(default_wait_ms);
    // The wait has a limit, after which the page draws with whatever is ready. At 16 ms a frame
    // and a limit of 500, 32 frames wait (512 ms) and the next one draws. activate resets the sum.
    if (!loading || m_ready_wait >= limit)
        return false;
    m_ready_wait += s32(engine.timing().delta_ms());
    return true;
}

void ui_menu::draw_controls(float alpha)
{
    for (ui_control* control : m_controls) {
        if (!control->visible() || (child && control->test_flags(ui_control::flag_no_focus)))
            continue;
        ui_group_control* group = control->group();
        if (group)
            group->apply_transform();
        control->draw(alpha);
        // The page's own matrix is put back after a group, so the next control is not drawn with
        // the group's transform.
        if (group && g_render)
            g_render->switch_to_2d(&m_render_matrix);
    }
}

void ui_menu::render(const _matrix& m)
{
    if (!m_visible)
        return;
    m_render_matrix = m;
    if (menu_flags & flag_slide_offset) {
        m_render_matrix.c.x += m_slide.x;
        m_render_matrix.c.y += m_slide.y;
        m_render_matrix.c.z += m_slide.z;
    }
    transform = m_render_matrix;
    if (g_render)
        g_render->switch_to_2d(&m_render_matrix);
    const float alpha = draw_alpha(menu_clock_seconds());
    update_controls(0);
    const bool waits = controls_waiting();
    if (!waits && alpha > 0) {
        draw_controls(alpha);
    } else if (menu_flags & flag_flat) {
        // While the controls wait or the page is fully transparent, a flat page still shows its
        // ready icons of layer 0 at full strength.
        for (ui_control* control : m_controls)
            if (control->dcast_ui_icon() && control->layer() == 0 && control->ready())
                control->draw(1);
    }
    if (m_waiting)
        render_wait_icon();
    if (g_render)
        g_render->switch_to_2d(nullptr);
    if (object_alive()) {
        // With the object dead the last values stay as they were, so the readers below test
        // object_alive themselves.
        m_world = m_pending;
        m_corners = m_pending_corners;
        m_has_corners = m_pending_has_corners;
    }
}

void ui_menu::render_wait_icon()
{
    if (m_manager)
        m_manager->draw_wait_circle();
}

float ui_menu::get_depth() const
{
    // -1 marks a page with no place in the world, which differs from the 0 that page_plane_depth
    // gives for a page seen edge-on.
    if (is_2d_menu() || !m_has_corners || !object_alive())
        return -1.0f;
    const engine_camera& camera = engine.camera();
    return page_plane_depth(m_corners.up_left, camera.position, camera.direction);
}

bool ui_menu::world_screen_matrix(const _matrix& view_projection, _matrix& out) const
{
    if (is_2d_menu() || !m_has_corners || !object_alive())
        return false;
    // The placement takes page coordinates of 1024 by 768 into the world, and the view projection
    // takes them on to the screen. `out` is left untouched when the result is false.
    out = matrix4::mul(page_world_placement(m_corners), view_projection);
    return true;
}

} // namespace umainmenu
