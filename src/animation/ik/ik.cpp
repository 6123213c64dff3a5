/*
 * Keeps a body's latest ground and limb reports and turns them into a height correction and a
 * tilt. Reports overwrite one another, so the last chain reported sets the reach error.
 * update_height smooths a floor from the contact range, scales the gap to it by limb error and
 * body speed, and clamps the result around the owner's current height. Both corrections depend on
 * the contact stamp; without a recent one update_body_angles leaves the matrix alone.
 */
#include "animation/ik/ik.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton_owner.h"
#include "core/math/object_math.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

ik::settings ik::g_settings;

namespace {

constexpr u8 variable_flags = 0;
s32 s_dis = 0, s_smooth = 0, s_show_dbg = 0, s_contact_time = 200;

// The float variables point into g_settings, which update_height reads on each call, so a changed
// value acts from the next correction.
uconsole::cmd_float s_floor_smooth("ikt_floor_smooth", variable_flags, &ik::g_settings.floor_smooth, 0, 1);
uconsole::cmd_float s_up_speed("ikt_up_speed", variable_flags, &ik::g_settings.up_speed, 0, 10);
uconsole::cmd_float s_down_speed("ikt_down_speed", variable_flags, &ik::g_settings.down_speed, 0, 10);
uconsole::cmd_float s_clamp_height("ikt_clamp_height", variable_flags, &ik::g_settings.clamp_height, 0, 1);
uconsole::cmd_float s_slope_comp("ikt_slope_comp", variable_flags, &ik::g_settings.slope_comp, 0, 20);
uconsole::cmd_integer s_dis_var("ikt_dis", variable_flags, &s_dis, 0, 1);
uconsole::cmd_integer s_smooth_var("ikt_smooth", variable_flags, &s_smooth, 0, 1);
uconsole::cmd_integer s_show_dbg_var("ikt_show_dbg", variable_flags, &s_show_dbg, 0, 1);
uconsole::cmd_integer s_contact_time_var("ikt_contact_time", variable_flags, &s_contact_time, 0, 1000);

// The fastest correction: also that of a body which does not move in the
// step, whatever its limbs report.
constexpr float largest_speed = 10;

float speed_of(const _vec3<float>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

void ik::ik_ground_contact_info(float minimum, float maximum)
{
    m_contact_time = engine.timing().engine_time();
    m_contact_min = minimum;
    m_contact_max = maximum;
}

void ik::ik_ground_result_info(float distance, float)
{
    has_active_ik(1);
    m_result_distance = distance;
}

void ik::reset_ik_info()
{
    m_active = 0;
    m_contact_time = 0;
    m_contact_min = m_contact_max = 0;
    m_result_distance = 0;
    m_correction = 0;
    m_offset = 0;
    m_floor = m_owner ? m_owner->owner_xform().c.y : 0;
}

bool ik::recent_contact(u32 now) const
{
    // The stamp must also exceed the window itself, so the 0 left by a reset is no contact. At now
    // = 5000 a stamp of 4801 counts and 4800 does not.
    return m_contact_time > contact_window && m_contact_time > now - contact_window;
}

bool ik::update_height(float seconds, float& height)
{
    if (!m_owner || !m_owner->is_alive())
        return false;
    if (disable_ik_height_correction()) {
        m_offset = seconds * 0.5f * m_offset;
        m_floor = height;
        return false;
    }
    if (!recent_contact(engine.timing().engine_time())) {
        m_offset = seconds * 0.5f * m_offset;
        m_floor = height;
        height += m_offset;
        return m_active != 0;
    }
    const settings& s = g_settings;
    // With floor_smooth 0.6, contacts 0.1 and 0.3 and an old floor of 0 give 0.4 * 0.4 * 0.5 =
    // 0.08.
    m_floor = (1 - s.floor_smooth) * (m_contact_min + m_contact_max) * 0.5f + s.floor_smooth * m_floor;
    // Contacts up to 1 apart in height allow a gap of 1; at 1.5 apart the limit is 0.5, and from 2
    // on it is 0.
    const float limit = 1 - std::clamp(m_contact_max - m_contact_min - 1, 0.0f, 1.0f);
    const float d = std::clamp(m_floor - height, -limit, limit);
    const _vec3<float> v = m_owner->lin_vel();
    const float moved = speed_of(v) * seconds;
    // Zero when the limb's end was on its goal, so a moving body then gets no correction. A
    // distance of 0.1 gives 0.21, which over 0.04 moved makes k 5.25.
    const float reach = (m_result_distance + 1) * (m_result_distance + 1) - 1;
    // A body that does not move gets the fastest correction (0/0 otherwise).
    const float k = moved > 0 ? std::clamp(reach / moved, 0.0f, largest_speed) : largest_speed;
    m_correction = d * (d > 0 ? s.up_speed : s.down_speed) * k * 0.1f;
    const _vector n = brain_ground_normal();
    m_offset = brain_does_not_disturb() ? m_correction * seconds : m_correction * 0.5f;
    const float own = m_owner->owner_xform().c.y;
    height = std::clamp(height + m_offset, own - s.clamp_height, own + s.clamp_height);
    // Added after the clamp, so slope compensation can carry the height past clamp_height; a level
    // normal adds nothing.
    height += std::sqrt(v.x * v.x + v.z * v.z) * (1 - n.y) * s.slope_comp * seconds;
    return m_active != 0;
}

void ik::update_body_angles(const _matrix& before, _matrix& now, const _vector& scale)
{
    if (!m_owner || !recent_contact(engine.timing().engine_time()))
        return;
    const float step = engine.timing().delta();
    // A standing body still turns 5% of the way per update.
    const float f = std::clamp(speed_of(m_owner->lin_vel()) * step * 0.25f, 0.05f, 1.0f);
    const _vector& old_up = before.j;
    // unit_row leaves a zero row zero.
    _vector up = object_math::unit_row({old_up.x + f * (m_ground_normal.x - old_up.x),
                                        old_up.y + f * (m_ground_normal.y - old_up.y),
                                        old_up.z + f * (m_ground_normal.z - old_up.z), 0});
    _vector x = {now.i.x, now.i.y, now.i.z, 0};
    _vector z = object_math::unit_row(object_math::cross(x, up));
    if (!object_math::unit_axes(now)) {
        x = object_math::scaled(x, scale.x);
        up = object_math::scaled(up, scale.y);
        z = object_math::scaled(z, scale.z);
    }
    now.i = x;
    now.j = up;
    now.k = z;
}
