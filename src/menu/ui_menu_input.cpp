// A page's input: keys to the hovered and focused controls, the default
// close keys, the shortcuts of buttons by "context_action", the focus walk
// by keys and by the stick, what passes through to the level behind the
// page, and picking objects of the scene under the cursor.

#include <cmath>

#include "menu/controls/ui_button.h"
#include "menu/controls/ui_control.h"
#include "menu/menu_manager.h"
#include "menu/mouse_vs_screen.h"
#include "menu/ui_menu.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

#include <SDL.h>

namespace umainmenu {

namespace {

// Key codes and actions the page reads.
constexpr int key_escape = 1, key_tab = 15, key_q = 16, key_return = 28, key_numpad_enter = 156;
constexpr int key_up = 200, key_left = 203, key_right = 205, key_down = 208;
constexpr int key_mouse0 = 240, key_mouse1 = 241, key_kinect_back = 250;
constexpr int key_dpad_up = 257, key_dpad_down = 258, key_dpad_left = 259, key_dpad_right = 260;
constexpr int key_start = 261, key_a = 267, key_b = 268, key_x = 269, key_y = 270;
constexpr int action_forward = 1, action_back = 2, action_lstrafe = 3, action_rstrafe = 4, action_use = 35;
constexpr int action_console = 39, action_menu_multiplayer = 54, action_chat = 57, action_team_chat = 58;
constexpr int action_rui = 67, action_retranslate = 90;
constexpr float stick_dead_zone = 0.1f;
constexpr u32 stick_repeat_ms = 100;
// The stick clock takes this value once a tilt has been turned into a key press. stick_keys then
// sends nothing more until the stick is back inside the dead zone.
constexpr u32 stick_released = 0xFFFFFFFF;

igame_hud* hud()
{
    return g_game ? g_game->hud : nullptr;
}

// Keeps ui_item's reduced width off while a page on an object handles
// input (its cursor is the whole window's), and on again afterwards.
class full_width_input {
public:
    // The choice is stored, so the destructor restores the reduced width even if the page's object
    // dies while the input is handled, and on every early return of the caller.
    explicit full_width_input(bool on) : m_on(on)
    {
        if (m_on)
            ::ui_item::ef3_reduce_width(false);
    }
    ~full_width_input()
    {
        if (m_on)
            ::ui_item::ef3_reduce_width(true);
    }
    full_width_input(const full_width_input&) = delete;
    full_width_input& operator=(const full_width_input&) = delete;

private:
    bool m_on;
};

// The "context_action" a key asks of the buttons; 0 none.
u32 shortcut_action(int key, bool message_page)
{
    switch (key) {
    case key_return:
    case key_numpad_enter:
    case key_a:
        // On a message page the two answers trade places: return asks for 2 and escape for 1,
        // while on other pages return asks for 1 and escape for 2.
        return message_page ? 2 : 1;
    case key_escape:
    case key_kinect_back:
    case key_b:
        return message_page ? 1 : 2;
    case key_tab:
    case key_y:
        return 4;
    case key_q:
    case key_x:
        return 3;
    case key_left:
    case key_dpad_left:
        return 5;
    case key_right:
    case key_dpad_right:
        return 6;
    default:
        return 0;
    }
}

} // namespace

// ---- keys -------------------------------------------------------------------------------------

bool ui_menu::default_close_key(int key) const
{
    // Start is tested before the page's kind, so it closes message pages too, but only a page
    // without a parent. On a child page it reaches the lists below, which do not contain it.
    if (key == key_start && !parent)
        return true;
    // A message page closes on the confirming keys, and escape is left out; the other pages do the
    // reverse. key_mouse1 closes both kinds.
    if (message_flag)
        return key == key_return || key == key_numpad_enter || key == key_mouse1 || key == key_a;
    return key == key_escape || key == key_mouse1 || key == key_kinect_back || key == key_b;
}

bool ui_menu::allow_default_close() const
{
    if (menu_flags & (flag_no_use_press | flag_long_wait))
        return false;
    if (name == str_shared("leaderboard_signout"))
        return false;
    if (!(name == str_shared("message_menu")))
        return true;
    // A message page yields to the default keys only while at least one of these four buttons is
    // visible. With none shown, the keys cannot dismiss it.
    for (const char* button : {"btn_ok", "btn_cancel", "btn_yes", "btn_no"})
        if (ui_control* control = const_cast<ui_menu*>(this)->get_control_by_name(str_shared(button)))
            if (control->visible())
                return true;
    return false;
}

bool ui_menu::process_shortcuts(int key)
{
    const u32 wanted = shortcut_action(key, message_flag);
    if (wanted == 0)
        return false;
    // The first visible match in list order decides, even if its handler returns false. The key
    // then goes on to the later steps of r_on_key_press without trying another button.
    for (ui_control* control : m_controls) {
        ui_button* button = control->dcast_ui_button();
        // The button is given key_return as its key whatever key led here, so escape or q reaches
        // it in the same form as return.
        if (button && button->visible() && button->context_action() == wanted)
            return button->r_on_key_press(key, key_return, 0, 0);
    }
    return false;
}

void ui_menu::proceed_level_input(int action, int key, int shift_state)
{
    if ((menu_flags & flag_level_input) && g_level)
        g_level->r_on_key_press(action, key, shift_state, 0);
}

// Steps 13 and 14 of a key press: the focus walk. True when the key was
// taken.
bool ui_menu::navigate(int action, int key, int shift_state)
{
    // With a shift state set, these keys do not walk the focus, but the movement actions further
    // down still do.
    if (shift_state == 0) {
        switch (key) {
        case key_tab:
        case key_right:
        case key_down:
        case key_dpad_down:
        case key_dpad_right:
            next_control(true);
            return true;
        case key_up:
        case key_left:
        case key_dpad_up:
        case key_dpad_left:
            prev_control(true);
            return true;
        default:
            break;
        }
    }
    // The movement actions move the focus yet leave the result false, so the key goes on and the
    // level may hear it as well. An unshifted arrow that is also bound to action_forward moves the
    // focus once, because the switch has already returned.
    if (action == action_forward || action == action_lstrafe)
        prev_control(true);
    else if (action == action_back || action == action_rstrafe)
        next_control(true);
    return false;
}

void ui_menu::r_on_key_press(int action, int key, int shift_state, int resent)
{
    (void)resent;
    if (!m_input_enabled)
        return;
    const full_width_input full_width(object_alive());
    // The page and its controls work with the adapted key, while the level gets the key as it
    // arrived.
    const int adapted = subtitle_manager::adapt_key(key);
    if (adapted == key_mouse0)
        (void)select_entity();
    if (adapted == key_mouse0 && m_hot && m_hot != m_active) {
        // The control's handler may change m_hot, so the one that was clicked is kept for the
        // focus step after the call.
        ui_control* hot = m_hot;
        const bool handled = hot->r_on_key_press(action, key_mouse0, shift_state, 0);
        update_controls(6);
        if (!hot->test_flags(ui_control::flag_no_focus))
            set_active_control(hot, true);
        if (handled)
            return;
    }
    if (m_active) {
        const bool handled = m_active->r_on_key_press(action, adapted, shift_state, 0);
        update_controls(6);
        // A control's handler may have closed the page. Without the visibility test the later
        // steps would go on acting for a page that is no longer shown.
        if (handled || !m_visible)
            return;
    }
    // This comes before the test of the mover and the fade, so a page can be closed while it is
    // still fading in. The controls above have had the key first.
    if (default_close_key(adapted) && allow_default_close()) {
        deactivate(false, false);
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetRelativeMouseMode(SDL_TRUE);
        return;
    }
    // These two actions reach the level even without flag_level_input and during the fade-in. They
    // go no further in the page, even when there is no level to hear them.
    if ((menu_flags & flag_long_wait) == 0 && (action == action_console || action == action_menu_multiplayer)) {
        if (g_level)
            g_level->r_on_key_press(action, key, shift_state, 0);
        return;
    }
    // From here on a key waits for the page to settle: shortcuts, the focus walk and the level get
    // nothing while it moves or fades in.
    if (is_mover_active() || !m_visible || !check_fade_in_end())
        return;
    if (menu_flags & flag_no_navigation) {
        if (menu_flags & flag_level_input)
            proceed_level_input(action, key, shift_state);
        return;
    }
    if (process_shortcuts(adapted))
        return;
    // A hint closes on the use actions and swallows the other keys that get this far, so the level
    // behind it does not hear them.
    if (page_type == type_hint) {
        if (action == action_use || action == action_rui)
            deactivate(false, false);
        return;
    }
    if (navigate(action, adapted, shift_state))
        return;
    if (action == action_retranslate) {
        if (console())
            console()->execute_deferred("retranslate");
        return;
    }
    const bool chat = action == action_chat || action == action_team_chat;
    if (chat && !(menu_flags & flag_chat_to_level))
        return;
    // The confirming keys and the click end here even when no control handled them, so they are
    // not passed to the level behind the page.
    if (adapted == key_return || adapted == key_numpad_enter || adapted == key_mouse0)
        return;
    proceed_level_input(action, key, shift_state);
}

void ui_menu::r_on_key_release(int action, int key, int shift_state, int resent)
{
    (void)resent;
    if (!m_input_enabled || !check_fade_in_end())
        return;
    if (m_active)
        (void)m_active->r_on_key_release(action, subtitle_manager::adapt_key(key), shift_state, 0);
    if (!g_level)
        return;
    // The release of action_menu_multiplayer goes to the level without the flag, matching the
    // press, which r_on_key_press also sends there regardless of flag_level_input.
    if (action == action_menu_multiplayer || (menu_flags & flag_level_input))
        g_level->r_on_key_release(action, key, shift_state, 0);
}

void ui_menu::r_on_key_hold(int action, int key, int shift_state)
{
    if (m_input_enabled && m_active)
        (void)m_active->r_on_key_hold(action, subtitle_manager::adapt_key(key), shift_state);
}

// ---- the mouse --------------------------------------------------------------------------------

void ui_menu::r_on_mouse_move(float dx, float dy, int wheel, int shift_state)
{
    // The cursor is updated before the tests below, so it keeps following the mouse while the page
    // itself ignores input.
    if (igame_hud* shown = hud())
        shown->update_cursor_move();
    if (is_mover_active() || !m_visible || !m_input_enabled || (hud() && hud()->is_need_hide_menu()))
        return;
    const full_width_input full_width(object_alive());
    // The controls in the list all get the movement, not only the hovered one, and the hover is
    // worked out again afterwards.
    for (ui_control* control : m_controls)
        (void)control->r_on_mouse_move(dx, dy, shift_state, wheel);
    (void)hover_control();
    if (menu_flags & flag_pick_on_move)
        (void)select_entity();
}

// ---- the pad ------------------------------------------------------------------------------------

void ui_menu::stick_keys(float x, float y)
{
    // A running clock means the stick is armed for one step. activate starts it too, so a stick
    // already held when the page opens moves the focus only after 100 ms.
    if (m_stick_clock != stick_released) {
        if (menu_clock_ms() - m_stick_clock < stick_repeat_ms)
            return;
        if (std::fabs(x) > stick_dead_zone) {
            r_on_key_press(0, x < 0 ? key_dpad_left : key_dpad_right, 0, 0);
            m_stick_clock = stick_released;
        }
        // The axes are tested separately, so a diagonal tilt of x = 0.5, y = 0.5 sends right and
        // then up, within the same call.
        if (std::fabs(y) > stick_dead_zone) {
            r_on_key_press(0, y < 0 ? key_dpad_down : key_dpad_up, 0, 0);
            m_stick_clock = stick_released;
        }
        return;
    }
    // Both axes must be back under 0.1 before the clock starts again. Holding the stick therefore
    // gives one step, and the next needs a return to the centre and 100 ms.
    if (std::fabs(x) < stick_dead_zone && std::fabs(y) < stick_dead_zone)
        m_stick_clock = menu_clock_ms();
}

void ui_menu::r_on_pad(float move_x, float move_y, float look_x, float look_y, float left_trigger,
                       float right_trigger)
{
    if (!m_input_enabled || !check_fade_in_end())
        return;
    // The focused control sees the pad first; if it takes the input, the sticks do not walk the
    // focus.
    if (m_active && m_active->r_on_pad(move_x, move_y, look_x, look_y, left_trigger, right_trigger))
        return;
    const bool swapped = g_input && g_input->swap_left_right_thumbs();
    stick_keys(swapped ? look_x : move_x, swapped ? look_y : move_y);
}

// ---- picking --------------------------------------------------------------------------------------

bool ui_menu::select_entity()
{
    if ((menu_flags & flag_level_input) == 0)
        return false;
    gtl::weak_ptr<uobject> hit;
    if (!ray_entity(hit))
        return false;
    const bool same = hit.shared_part() == m_picked.shared_part();
    if (!same)
        m_picked = hit;
    if (g_level)
        g_level->on_menu_item_interest({}, hit, false);
    return same;
}

bool ui_menu::ray_entity(gtl::weak_ptr<uobject>& out)
{
    // The scene's ray query is not reached from the menus yet: nothing is
    // picked, and the pick answers no hit.
    (void)out;
    return false;
}

bool ui_menu::ray_from_mouse(_vec3<float>& origin, _vec3<float>& direction, const _vec2<float>& mouse) const
{
    const engine_camera& camera = engine.camera();
    const float width = ::ui_item::screen_width(), height = ::ui_item::screen_height();
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return false;
    // The negated comparisons also reject NaN, and the limit of 1e6 keeps the casts to int below
    // within range.
    if (!(camera.fov > 0) || !std::isfinite(camera.fov) || !(std::fabs(mouse.x) < 1e6f) || !(std::fabs(mouse.y) < 1e6f))
        return false;
    const intersection::screen_view view{{camera.position.x, camera.position.y, camera.position.z},
                                         {camera.direction.x, camera.direction.y, camera.direction.z},
                                         {camera.up.x, camera.up.y, camera.up.z},
                                         width,
                                         height,
                                         camera.fov,
                                         r_near_plane};
    _vec3<float> near_point;
    intersection::mouse_vs_screen(near_point, direction, {int(mouse.x), int(mouse.y)}, view);
    // The ray starts at the camera's position, not at the near-plane point, which is dropped. Both
    // outputs are written even when the final test returns false, so callers must check the
    // result.
    origin = view.position;
    return std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z);
}

} // namespace umainmenu
