/*
 * Implements the base of the menu controls: the common record, group membership, state, and the
 * mapping between design space and the screen. load keeps only the group's name; after_load, which
 * needs the page's controls to exist, turns it into membership and shifts the position by the
 * group's. on_activate settles anew whether the control is enabled and shown. draw refreshes the
 * scale and the screen rectangle, while pick works in design space from the position and needs no
 * draw before it. The state setters end in apply_colors, where derived classes recolour
 * themselves.
 */
#include "menu/controls/ui_control.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/math/saturate.h"
#include "core/math/matrix4.h"
#include "menu/controls/ui_group_control.h"
#include "menu/ui_menu.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/services/xbox_state.h"
#include "vEdiroz/window/window.h"

namespace umainmenu {

bool gamepad_active()
{
    // Without an instance the answer is no gamepad.
    return xbox_state::instance && xbox_state::instance->gamepad_mode();
}

namespace {

// Row vector (x, y, z, 1) times the whole 4 x 4 matrix, divided by its w.
_vec3<float> project(const _matrix& m, float x, float y, float z)
{
    const float w = x * m.i.w + y * m.j.w + z * m.k.w + m.c.w;
    const _vec3<float> p = transform_point(_vec3<float>{x, y, z}, m);
    // Without perspective w is 1 and the division changes nothing. A w of 0 returns the undivided
    // point instead of dividing by zero.
    return w != 0 ? _vec3<float>{p.x / w, p.y / w, p.z / w} : p;
}

_vec2<float> hotspot_offset()
{
    return g_game && g_game->hud ? g_game->hud->get_hotspot_offset() : _vec2<float>{0, 0};
}

} // namespace

ui_control::ui_control(ui_menu* page) : m_menu(page) {}

ui_control::ui_control() = default;

ui_control::~ui_control()
{
    // The group must not keep a pointer to a destroyed member.
    leave_group();
}

void ui_control::leave_group()
{
    if (m_group)
        m_group->remove_control(this);
    // With the pointer cleared, a further call, such as the destructor's after init or load, does
    // nothing.
    m_group = nullptr;
}

// Resets the control to its defaults but keeps its name and group name. The page pointer goes too,
// so until it is set again load and save pass over "group_name" and after_load joins no group.
void ui_control::init()
{
    leave_group();
    const str_shared name = m_name, group_name = m_group_name;
    m_menu = nullptr;
    m_align_screen = 0;
    m_flags = 0;
    m_position = {0, 0};
    m_stored_position = {0, 0};
    m_size = {0, 0};
    m_command = str_shared();
    m_level_menu_event = 0;
    m_scale = {1, 1};
    m_screen_rect = {};
    m_style = 0;
    m_tab_index = default_tab_index;
    m_layer = 0;
    m_h_alignment = m_v_alignment = 0;
    m_color_scheme = default_color_scheme;
    m_enabled = m_visible = true;
    m_focused = false;
    m_name = name;
    m_group_name = group_name;
}

// ---- the record --------------------------------------------------------------------

void ui_control::load(u_archive& archive)
{
    m_name = archive.r_str(0, "name");
    m_tab_index = archive.r_u8(0, "tab_index");
    m_visible = archive.r_bool(0, "visible");
    m_flags = archive.r_u32(0, "flags");
    m_stored_position.x = archive.r_s32(0, "position_x");
    m_stored_position.y = archive.r_s32(0, "position_y");
    m_size.x = float(archive.r_s32(0, "size_x"));
    m_size.y = float(archive.r_s32(0, "size_y"));
    m_layer = archive.r_u8(0, "layer");
    m_h_alignment = archive.r_u8(0, "h_alignment");
    m_v_alignment = archive.r_u8(0, "v_alignment");
    m_style = archive.r_u32(0, "style");
    m_command = archive.r_str(0, "command");
    m_level_menu_event = archive.r_s32(0, "level_menu_event");
    m_color_scheme = archive.r_u8(0, "color_scheme");
    m_align_screen = archive.r_u8(0, "align_screen");
    // The position without the group's share, which after_load adds.
    m_position = {float(m_stored_position.x), float(m_stored_position.y)};
    // save tests the same condition for this field; the two must change together, or a record is
    // read differently from how it was written.
    if (m_menu && !dcast_ui_group_control()) {
        archive.r_debug_info_impl(0, "group_name", "choose");
        m_group_name = archive.r_str(0, "group_name");
    }
    // Membership comes back with after_load, once the page is complete.
    leave_group();
}

void ui_control::save(u_archive& archive) const
{
    archive.w_str(0, "name", "stringz", m_name);
    archive.w_u8(0, "tab_index", "u8", m_tab_index);
    archive.w_bool(0, "visible", "bool", m_visible);
    archive.w_u32(0, "flags", "u32", m_flags);
    archive.w_s32(0, "position_x", "s32", m_stored_position.x);
    archive.w_s32(0, "position_y", "s32", m_stored_position.y);
    // Sizes came in as integers and go back as their integer parts; as
    // floats the largest round up past what an s32 holds: saturated.
    archive.w_s32(0, "size_x", "s32", saturated_s32(m_size.x));
    archive.w_s32(0, "size_y", "s32", saturated_s32(m_size.y));
    archive.w_u8(0, "layer", "u8", m_layer);
    archive.w_u8(0, "h_alignment", "u8", m_h_alignment);
    archive.w_u8(0, "v_alignment", "u8", m_v_alignment);
    archive.w_u32(0, "style", "u32", m_style);
    archive.w_str(0, "command", "stringz", m_command);
    archive.w_s32(0, "level_menu_event", "s32", m_level_menu_event);
    archive.w_u8(0, "color_scheme", "u8", m_color_scheme);
    archive.w_u8(0, "align_screen", "u8", u8(m_align_screen));
    // Writes the name of the group the control is in now, not the one that was loaded: a loaded
    // name that matched no group is saved as empty.
    if (m_menu && !const_cast<ui_control*>(this)->dcast_ui_group_control())
        archive.w_str(0, "group_name", "choose", m_group ? m_group->name() : str_shared(""));
}

void ui_control::after_load()
{
    // An unknown name, or one that belongs to a control of another kind, leaves the control
    // without a group and reports nothing.
    if (m_group_name.size() != 0 && m_menu && !dcast_ui_group_control()) {
        ui_control* named = m_menu->get_control_by_name(m_group_name);
        if (ui_group_control* group = named ? named->dcast_ui_group_control() : nullptr)
            group->add_control(this);
    }
    // Starts again from the stored position, so that a second call does not add the group's offset
    // twice. Stored (10, 20) in a group at (100, 50) gives (110, 70).
    m_position = {float(m_stored_position.x), float(m_stored_position.y)};
    if (m_group) {
        const _vec2<float> at = static_cast<ui_control*>(m_group)->position();
        m_position = {m_position.x + at.x, m_position.y + at.y};
    }
}

void ui_control::reset_position()
{
    m_position = {float(m_stored_position.x), float(m_stored_position.y)};
    position(m_position);
}

// ---- life with the page ----------------------------------------------------------------

bool ui_control::on_activate()
{
    // Enabled first, so that a control disabled at an earlier activation for lack of a gamepad
    // gets a new chance.
    enabled(true);
    if (test_flags(flag_gamepad_only) && !gamepad_active())
        enabled(false);
    // False tells the derived on_activate to stop as well, as ui_button's does.
    if (!check_platform()) {
        visible(false);
        return false;
    }
    // For a control with this flag the mode decides alone: outside ranger mode it is shown even if
    // its record says invisible.
    if (test_flags(flag_hidden_in_ranger_mode) && g_game)
        visible(!g_game->is_ranger_mode_active());
    if (m_menu && !m_menu->world_object.expired() && test_flags(flag_hidden_with_object)) {
        visible(false);
        return false;
    }
    return true;
}

bool ui_control::visible() const
{
    // A hidden group hides its members without touching their own m_visible, which counts again
    // once the group is shown.
    if (m_group && !m_group->own_visible())
        return false;
    return check_platform() && m_visible;
}

void ui_control::enabled(bool on)
{
    // The state is set before apply_colors, which reads it to choose the colour; focused(bool)
    // keeps the same order.
    m_enabled = on;
    apply_colors();
}

void ui_control::focused(bool on)
{
    m_focused = on;
    apply_colors();
}

bool ui_control::check_platform() const
{
    // A control with no platform flag passes, and flag_platform_shown alone gives the same answer.
    if (!test_flags(flag_platform_shown | flag_platform_hidden | flag_platform_other))
        return true;
    if (test_flags(flag_platform_hidden) || test_flags(flag_platform_other))
        return false;
    return true;
}

bool check_platform_control(const ui_control* control)
{
    return control && control->check_platform();
}

// ---- the cursor ------------------------------------------------------------------------

_vec2<float> ui_control::get_cursor_pos() const
{
    _vec2<float> at = g_game && g_game->hud ? g_game->hud->get_cursor_pos_p() : _vec2<float>{0, 0};
    if (ui_item::ef3_reduce_width()) {
        // A third of the whole window (of the design width without one), not
        // of the reduced width the design space takes.
        const u32 width = engine.window().width();
        // A window 1920 wide moves the cursor left by 640. With a width of 0 the shift is 1024 /
        // 3, cut to 341 by the integer division.
        at.x -= float((width ? width : 1024u) / 3);
    }
    return at;
}

_vec2<float> ui_control::screen_to_client(_vec2<float> point)
{
    const _vec2<float> hotspot = hotspot_offset();
    // On a flat page, or without one, scaling the point is enough. Otherwise the page is a plane
    // in space, and the code below finds where the line of sight through the cursor meets it.
    if (!m_menu || m_menu->is_2d_menu()) {
        return {ui_item::screen_to_client_x(point.x, int(m_align_screen)) + hotspot.x,
                ui_item::screen_to_client_y(point.y, int(m_align_screen)) + hotspot.y};
    }
    _matrix m;
    build_transform(m);
    const _matrix mi = matrix4::inverse(m);
    // Three points of the page, the origin and one far out on each axis, are projected; the two
    // edges between them span the page's plane in projected space.
    const _vec3<float> a = project(m, 0, 0, 0), b = project(m, 2048, 0, 0), c = project(m, 0, 2048, 0);
    const _vec3<float> u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    // The cross product of the edges is the plane's normal. If the edges are parallel its length
    // is 0, and it stays unscaled to avoid a division by zero.
    _vec3<float> n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0)
        n = {n.x / length, n.y / length, n.z / length};
    // Every point p of the plane satisfies n * p = d, which gives the depth z once x and y are
    // known.
    const float d = n.x * a.x + n.y * a.y + n.z * a.z;
    // Pixels become the range -1 to 1, with y turned to point up: on a 1920 by 1080 screen the
    // point (1440, 270) becomes (0.5, 0.5).
    const float x = point.x / ui_item::screen_width() * 2 - 1;
    const float y = -(point.y / ui_item::screen_height() * 2 - 1);
    // A plane seen edge-on has almost no n.z to divide by; depth 0 is used then.
    const float z = std::fabs(n.z) >= 1e-7f ? (d - n.x * x - n.y * y) / n.z : 0.0f;
    // The inverse matrix takes the point on the plane back to design space, where pick compares it
    // with the position and size.
    const _vec3<float> p = project(mi, x, y, z);
    return {p.x + hotspot.x, p.y + hotspot.y};
}

void ui_control::build_transform(_matrix& out)
{
    // The nearest owner decides: the group if there is one, then the page, and the plain 2D matrix
    // only for a control that has neither.
    if (m_group)
        m_group->build_transform(out);
    else if (m_menu)
        m_menu->build_transform(out);
    else
        g_render->get_2d_matrix(out);
}

bool ui_control::pick()
{
    const _vec2<float> q = screen_to_client(get_cursor_pos());
    const _vec2<float> extent = size();
    // The box runs right and down from the position, whatever the alignments. Only the left edge
    // belongs to it: at (100, 40) with size (50, 20), x 100 hits and 150 misses, y 41 hits while
    // 40 and 60 miss.
    return m_position.x <= q.x && q.x < m_position.x + extent.x && m_position.y < q.y &&
           q.y < m_position.y + extent.y;
}

// ---- input: the base consumes nothing ----------------------------------------------------

bool ui_control::r_on_key_press(int, int, int, int)
{
    return false;
}

bool ui_control::r_on_key_release(int, int, int, int)
{
    return false;
}

bool ui_control::r_on_key_hold(int, int, int)
{
    return false;
}

bool ui_control::r_on_mouse_move(float, float, int, int)
{
    return false;
}

bool ui_control::r_on_pad(float, float, float, float, float, float)
{
    return false;
}

// ---- drawing ---------------------------------------------------------------------------

namespace {

// One axis of a control's screen rectangle from its anchor: alignment 0
// extends from the anchor, 1 ends at it, 2 centres on it; any other value
// leaves an empty span at the anchor.
void align_span(float& low, float& high, float length, u32 alignment)
{
    // For an anchor of 300 and a length of 100 the spans are 300 to 400 for alignment 0, 200 to
    // 300 for 1 and 250 to 350 for 2. In case 1 the anchor must be copied to high before low
    // moves.
    switch (alignment) {
    case 0:
        high = low + length;
        break;
    case 1:
        high = low;
        low = high - length;
        break;
    case 2:
        low -= length / 2;
        high = low + length;
        break;
    default:
        break;
    }
}

} // namespace

void ui_control::calculate_screen_rect()
{
    float left = ui_item::client_to_screen_x(m_position.x, int(m_align_screen));
    float top = ui_item::client_to_screen_y(m_position.y, int(m_align_screen));
    float right = left, bottom = top;
    const _vec2<float> extent = size();
    align_span(left, right, extent.x, m_h_alignment);
    align_span(top, bottom, extent.y, m_v_alignment);
    m_screen_rect = {left, top, right, bottom};
}

void ui_control::draw(float alpha)
{
    (void)alpha;
    // Taken anew at each draw, so that a changed screen size takes effect. Derived classes call
    // this draw before they use m_scale or the screen rectangle.
    m_scale = {ui_item::get_scalex(int(m_align_screen)), ui_item::get_scaley(int(m_align_screen))};
    calculate_screen_rect();
    draw_editor();
}

_vec4<float> ui_control::get_background_rect()
{
    const _vec2<float> extent = size();
    return {m_position.x, m_position.y, m_position.x + extent.x, m_position.y + extent.y};
}

void ui_control::draw_background(float alpha)
{
    // Only the focused member of a group gets a bar, in the group's colour.
    if (!m_group || !m_focused)
        return;
    const _vec4<float> r = get_background_rect();
    const _vec2<float> from = ui_item::client_to_screen({r.x, r.y}, int(m_align_screen));
    const _vec2<float> to = ui_item::client_to_screen({r.z, r.y}, int(m_align_screen));
    const u32 colour = m_group->background_color;
    // The colour's own alpha is scaled by the clamped fade and rounded: 255 at 0.5 is 127.5 and
    // becomes 128.
    const float faded = float(colour >> 24) * (alpha < 0 ? 0 : alpha > 1 ? 1 : alpha);
    const u32 drawn = u32(faded + 0.5f) << 24 | (colour & 0x00FFFFFFu);
    // The bar is one horizontal line along the rectangle's top y, made as thick as the rectangle
    // is high: a height of 30 at a y scale of 1.5 gives 45.
    ui_item::draw_line(from, to, drawn, m_scale.y * (r.w - r.y));
}

void ui_control::calculate_offset(const screen_rect& rect, const ui_control* reference, ui_control* target,
                                  _vec2<float>& out)
{
    // The target's position serves as its distance from the rectangle, and the reference's
    // alignments choose the side. For a rectangle from x 100 to 300 and a distance of 10,
    // alignment 1 gives 310, 2 gives the middle 200 without the distance, and 0 gives 90. The
    // target's own alignments are overwritten and stay so after the call; an unknown value leaves
    // that axis as it was.
    out = target->position();
    switch (reference->m_h_alignment) {
    case 1:
        target->m_h_alignment = 0;
        out.x = rect.right + out.x;
        break;
    case 2:
        target->m_h_alignment = 2;
        out.x = (rect.left + rect.right) / 2;
        break;
    case 0:
        target->m_h_alignment = 1;
        out.x = rect.left - out.x;
        break;
    default:
        break;
    }
    switch (reference->m_v_alignment) {
    case 1:
        target->m_v_alignment = 0;
        // Below the rectangle the target's height is added too: bottom 200, distance 10 and height
        // 40 give 250.
        out.y = rect.bottom + out.y + target->size().y;
        break;
    case 2:
        target->m_v_alignment = 2;
        out.y = (rect.top + rect.bottom) / 2;
        break;
    case 0:
        target->m_v_alignment = 1;
        out.y = rect.top - out.y;
        break;
    default:
        break;
    }
}

float unit_alpha(float alpha)
{
    // Written so that a NaN fails the comparison and becomes 0.
    return alpha > 0 ? std::min(alpha, 1.0f) : 0.0f;
}

u32 at_alpha(u32 colour, float alpha)
{
    // Replaces the colour's alpha instead of scaling it, and cuts the fraction off: 0.5 gives 127.
    // The clamp keeps the value within 0 to 255, so it fits the top byte.
    return u32(unit_alpha(alpha) * 255.0f) << 24 | (colour & 0x00FFFFFFu);
}

} // namespace umainmenu
