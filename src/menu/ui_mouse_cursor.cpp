/*
 * Draws a mouse cursor, converts a pixel to a camera ray and converts stick movement to key
 * presses. ray_from_mouse supplies the screen size and ray_through_viewport does the work, filling
 * a view from the engine camera for mouse_vs_screen. The stick half keeps one latch per axis
 * between calls, independent of the cursor.
 */
#include "menu/ui_mouse_cursor.h"

#include <cmath>

#include "menu/mouse_vs_screen.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/services/xbox_state.h"

void ui_mouse_cursor::load(u_archive& archive) { picture.load(archive); }

void ui_mouse_cursor::save(u_archive& archive) const { picture.save(archive); }

void ui_mouse_cursor::draw(float opacity)
{
    if (xbox_state::instance && xbox_state::instance->gamepad_mode())
        return;
    if (!g_game || !g_game->hud)
        return;
    const _vec2<float> at = g_game->hud->get_cursor_pos_i();
    picture.rect.x = at.x;
    picture.rect.y = at.y;
    picture.draw(opacity, nullptr, -1.0f);
}

bool ui_mouse_cursor::ray_from_mouse(_vec3<float>& origin, _vec3<float>& direction, const _vec2<float>& pixel)
{
    return ray_through_viewport(origin, direction, pixel, ui_item::screen_width(), ui_item::screen_height());
}

bool ui_mouse_cursor::ray_through_viewport(_vec3<float>& origin, _vec3<float>& direction, const _vec2<float>& pixel,
                                           float width, float height)
{
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0))
        return false;
    const engine_camera& camera = engine.camera();
    const intersection::screen_view view = {
        {camera.position.x, camera.position.y, camera.position.z},
        {camera.direction.x, camera.direction.y, camera.direction.z},
        {camera.up.x, camera.up.y, camera.up.z},
        width,
        height,
        camera.fov,
        r_near_plane,
    };
    intersection::mouse_vs_screen(origin, direction, {int(pixel.x), int(pixel.y)}, view);
    return true;
}

void ui_gamepad_analog_event::r_on_pad(float x, float y, float, float, float, float)
{
    // Releases come before presses. With readings 0.6, 0.5, 0.7 the axis presses once, since
    // exactly 0.5 neither releases nor presses.
    if (m_latch_x && std::fabs(x) < push_threshold)
        m_latch_x = 0;
    if (m_latch_y && std::fabs(y) < push_threshold)
        m_latch_y = 0;
    if (std::fabs(x) > push_threshold && !m_latch_x) {
        r_on_key_press(0, x < 0 ? dpad_left : dpad_right, 0, 0);
        // Set after the handler returns, so a reset() made inside it does not clear this axis.
        m_latch_x = 1;
    }
    if (std::fabs(y) > push_threshold && !m_latch_y) {
        r_on_key_press(0, y < 0 ? dpad_down : dpad_up, 0, 0);
        m_latch_y = 1;
    }
}
