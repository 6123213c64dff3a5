/*
 * Keeps a list of a page's controls that it does not own and moves, shows, layers and rotates them
 * together. A member's home is its stored position plus the group's. Activation may stack the
 * button members into a column and start a slide, which on_frame then advances by the menu clock
 * until the visible members are home. The list and each member's back pointer change together in
 * add_control, remove_control and clear, and the list's order matters to layers and indices.
 */
#include "menu/controls/ui_group_control.h"

#include <chrono>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/containers/shell_sort.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "menu/ui_menu.h"
#include "uRender/front/server.h"

namespace umainmenu {

namespace {

// The origin: the menus' first look at the clock.
std::chrono::steady_clock::duration since_origin()
{
    // Set once, on the first call, and before the second reading of the clock, so the difference
    // is never negative.
    static const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - origin;
}

} // namespace

float menu_clock_seconds()
{
    return std::chrono::duration<float>(since_origin()).count();
}

u32 menu_clock_ms()
{
    // The u32 wraps after about 49.7 days; unsigned differences between two readings stay right
    // across the wrap.
    return u32(std::chrono::duration_cast<std::chrono::milliseconds>(since_origin()).count());
}

ui_group_control::~ui_group_control()
{
    clear();
}

void ui_group_control::clear()
{
    // Members can outlive the group, so their back pointers are cleared before the list goes.
    for (ui_control* member : m_members)
        member->m_group = nullptr;
    m_members.clear(true);
}

void ui_group_control::load(u_archive& archive)
{
    ui_control::load(archive);
    particles_select = archive.r_bool(0, "particles_select");
    markers = archive.r_bool(0, "markers");
    mover = archive.r_bool(0, "mover");
    interval = archive.r_fp32(0, "interval");
    auto_layout = archive.r_bool(0, "auto_layout");
    rotation = archive.r_s32(0, "rotation");
    mover_speed = archive.r_fp32(0, "mover_speed");
    mover_start = archive.r_fp32(0, "mover_start");
    disabled_marker_color = archive.r_color_u32(0, "disabled_marker_color");
    normal_marker_color = archive.r_color_u32(0, "normal_marker_color");
    selected_marker_color = archive.r_color_u32(0, "selected_marker_color");
    highlight_marker_color = archive.r_color_u32(0, "highlight_marker_color");
    background_color = archive.r_color_u32(0, "background_color");
    dont_draw_grid = archive.r_bool(0, "dont_draw_grid");
    draw_enumeration = archive.r_bool(0, "draw_enumeration");
    // Loading drops a slide in progress and puts the members already listed at their homes for the
    // newly read position.
    moving = false;
    place_members_home();
}

void ui_group_control::save(u_archive& archive) const
{
    ui_control::save(archive);
    archive.w_bool(0, "particles_select", "bool", particles_select);
    archive.w_bool(0, "markers", "bool", markers);
    archive.w_bool(0, "mover", "bool", mover);
    archive.w_fp32(0, "interval", "fp32", interval);
    archive.w_bool(0, "auto_layout", "bool", auto_layout);
    archive.w_s32(0, "rotation", "s32", rotation);
    archive.w_fp32(0, "mover_speed", "fp32", mover_speed);
    archive.w_fp32(0, "mover_start", "fp32", mover_start);
    archive.w_color_u32(0, "disabled_marker_color", "color, u32", disabled_marker_color);
    archive.w_color_u32(0, "normal_marker_color", "color, u32", normal_marker_color);
    archive.w_color_u32(0, "selected_marker_color", "color, u32", selected_marker_color);
    archive.w_color_u32(0, "highlight_marker_color", "color, u32", highlight_marker_color);
    archive.w_color_u32(0, "background_color", "color, u32", background_color);
    archive.w_bool(0, "dont_draw_grid", "bool", dont_draw_grid);
    archive.w_bool(0, "draw_enumeration", "bool", draw_enumeration);
}

float ui_group_control::home_x(const ui_control* member) const
{
    return member->stored_pos().x + position().x;
}

void ui_group_control::place_members_home()
{
    const _vec2<float> at = position();
    for (ui_control* member : m_members) {
        const _vec2<float> stored = member->stored_pos();
        member->position(stored.x + at.x, stored.y + at.y);
    }
}

// ---- activation, the column and the slide ----------------------------------------------------

bool ui_group_control::on_activate()
{
    if (!ui_control::on_activate())
        return false;
    if (m_members.empty())
        return true;
    if (auto_layout)
        arrange_controls();
    if (mover) {
        move_time = 0;
        moving = true;
    }
    return true;
}

void ui_group_control::arrange_controls()
{
    if (!own_visible())
        return;
    // This sorts the member list itself, so indices obtained earlier no longer hold. Members with
    // equal tab indices have no order to rely on.
    _shell_sort(m_members.data(), m_members.size(),
                [](const ui_control* a, const ui_control* b) { return a->tab_index() < b->tab_index(); });
    const float x = position().x;
    float y = position().y;
    for (ui_control* member : m_members) {
        // Members skipped here keep their position and leave no gap in the column.
        if (!member->dcast_ui_button() || !member->visible() || !member->test_flags(flag_group_row))
            continue;
        const float overspace = member->get_overspace().y;
        member->position(x, y + overspace);
        // From y 100 with interval 30 and overspaces 0, 10, 0 the members land at 100, 140 and
        // 170.
        y += overspace + interval;
    }
}

void ui_group_control::start_movement()
{
    mover = moving = true;
    move_time = menu_clock_seconds();
    for (ui_control* member : m_members)
        if (member->visible()) {
            const _vec2<float> at = member->position();
            // The offset is added to the current position, so a second call before the slide ends
            // shifts the members again. With home at 340 and mover_start -400 a member starts at
            // -60, and at speed 800 needs half a second.
            member->position(at.x + mover_start, at.y);
        }
}

void ui_group_control::on_frame()
{
    if (is_moving())
        step_slide(menu_clock_seconds());
}

void ui_group_control::step_slide(float now)
{
    if (!is_moving())
        return;
    // Scaling by elapsed time keeps the slide's speed independent of the frame rate.
    const float step = (now - move_time) * mover_speed;
    move_time = now;
    // A speed of 0 (or not a number) would never bring a member standing
    // right of home back, and the page would wait on the slide for good:
    // such a slide puts everyone home at once.
    const bool snap = !(mover_speed != 0) || !std::isfinite(step);
    // Hidden members neither move nor hold up the end of the slide.
    bool still_moving = false;
    for (ui_control* member : m_members) {
        if (!member->visible())
            continue;
        const _vec2<float> at = member->position();
        const float home = home_x(member);
        float x = at.x + step;
        // The sign of the speed tells which side of home counts as past it. At 330 with home 340,
        // a step of 16 gives 346, which is pulled back to 340.
        const bool arrived = snap || (mover_speed > 0 ? x > home : x < home);
        if (arrived)
            x = home;
        else
            still_moving = true;
        // Only x changes, so the heights given by arrange_controls survive the slide.
        member->position(x, at.y);
    }
    if (still_moving)
        return;
    moving = false;
    move_time = 0;
    rlog("Move group control [%d] is finished", int(tab_index()));
}

// ---- visibility, layers, transform ---------------------------------------------------------------

void ui_group_control::visible(bool on)
{
    ui_control::visible(on);
    // Each member's own flag is overwritten: showing the group also shows a member that had been
    // hidden by itself.
    for (ui_control* member : m_members)
        member->visible(on);
}

void ui_group_control::layer(u8 value)
{
    ui_control::layer(value);
    // Members stack upward in list order, the first on the group's own layer. The sum wraps at
    // 256: from 250, the member at index 7 gets layer 1.
    for (u32 i = 0; i < m_members.size(); ++i)
        m_members[i]->layer(u8((u32(value) + i) & 0xFF));
}

void ui_group_control::build_transform(_matrix& out)
{
    _matrix page;
    if (menu())
        menu()->build_transform(page);
    else
        g_render->get_2d_matrix(page);
    if (rotation == 0) {
        out = page;
        return;
    }
    const _vec2<float> p = position();
    // The rotation is in whole degrees. For 90 degrees about (100, 50) the translation below is
    // (150, -50), which leaves that point where it was.
    const float a = float(double(rotation) * 3.1415927 / 180.0);
    const float c = std::cos(a), s = std::sin(a);
    // T(-p) R(a) T(p) for row vectors, in closed form: the rotation rows
    // and the translation p - p R.
    const _matrix turn = {{c, s, 0, 0},
                          {-s, c, 0, 0},
                          {0, 0, 1, 0},
                          {p.x - (p.x * c - p.y * s), p.y - (p.x * s + p.y * c), 0, 1}};
    // With row vectors the left factor acts first: the turn happens in design units, then the
    // page's transform applies.
    out = matrix4::mul(turn, page);
}

void ui_group_control::apply_transform()
{
    _matrix transform;
    build_transform(transform);
    if (g_render)
        g_render->switch_to_2d(&transform);
}

// ---- members ------------------------------------------------------------------------------------

u32 ui_group_control::get_control_idx(const ui_control* control) const
{
    if (!control)
        return 0xFFFFFFFF;
    for (u32 i = 0; i < m_members.size(); ++i)
        if (m_members[i] == control)
            return i;
    return 0xFFFFFFFF;
}

ui_control* ui_group_control::get_control(u32 index, bool clamp) const
{
    if (m_members.empty())
        return nullptr;
    if (index < m_members.size())
        return m_members[index];
    // With clamp, an index past the end gives the last member: index 7 of three returns the third.
    return clamp ? m_members.back() : nullptr;
}

void ui_group_control::add_control(ui_control* control)
{
    // A group listed in itself would recurse without end in visible and layer.
    if (!control || control == this)
        return;
    for (const ui_control* member : m_members)
        if (member == control)
            return;
    // The list grows before the old group is touched, so a failed growth leaves the control where
    // it was.
    if (!grown(m_members.push_back(control), "menu group members"))
        return;
    // The old group must let go while m_group still names it; its remove_control clears that
    // pointer, and the next step sets the new one.
    if (control->m_group && control->m_group != this)
        control->m_group->remove_control(control);
    control->m_group = this;
}

void ui_group_control::remove_control(ui_control* control)
{
    for (u32 i = 0; i < m_members.size(); ++i)
        if (m_members[i] == control) {
            // The last member fills the hole, so removal does not keep the list's order and the
            // moved member's index changes.
            m_members[i] = m_members.back();
            m_members.pop_back();
            if (control->m_group == this)
                control->m_group = nullptr;
            return;
        }
}

} // namespace umainmenu
