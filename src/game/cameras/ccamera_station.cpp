/*
 * Limits the view of a seat and moves the camera around pivots. update_yaw leaves the yaw relative
 * to the reference in _last_yaw, and update_pitch reads it to narrow the pitch range, so a pitch
 * update that runs before the yaw update works with the yaw of the previous one. do_update lets
 * the base build the frame, then process_pivots replaces the position from the resulting
 * direction. The pivots stay in force until they are set again or the camera is deactivated.
 */
#include "game/cameras/ccamera_station.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/archive/u_archive.h"
#include "objects/base/uobject.h"

namespace {

constexpr float station_pi = std::numbers::pi_v<float>;
// Distances smaller than this, of either sign, count as no pivot.
constexpr float pivot_off = 1e-7f;

} // namespace

float yaw_in_steps(float angle)
{
    const double steps = std::trunc(double(angle) * 65536.0 / (2.0 * std::numbers::pi));
    // An infinite or NaN angle becomes step 0. fmod keeps the sign of its input, so a negative
    // remainder gets a full turn added below.
    double q = std::isfinite(steps) ? std::fmod(steps, 65536.0) : 0;
    if (q < 0)
        q += 65536;
    const float yaw = float(q) * 2 * station_pi / 65536;
    // The upper half turn maps to negative angles: 3/2 pi is step 49152 and comes back as -pi/2.
    return yaw >= station_pi ? yaw - 2 * station_pi : yaw;
}

void ccamera_station::static_params::load(u_archive& in, u16 version)
{
    ccamera_base::static_params::load(in, version);
    limit_pitch_factor = in.r_fp32(0, "limit_pitch_factor");
    limit_pitch_min_ratio = in.r_fp32(0, "limit_pitch_min_ratio");
}

void ccamera_station::static_params::save(u_archive& out) const
{
    ccamera_base::static_params::save(out);
    out.w_fp32(0, "limit_pitch_factor", "fp32", limit_pitch_factor);
    out.w_fp32(0, "limit_pitch_min_ratio", "fp32", limit_pitch_min_ratio);
}

void ccamera_station::on_load_static_data()
{
    ccamera_base::on_load_static_data();
    // A yaw of 0 leaves the pitch range at full width until update_yaw stores a new one.
    _last_yaw = 0;
}

void ccamera_station::load_active(u_archive& in, u16 version)
{
    ccamera_base::load_active(in, version);
    _last_yaw = in.r_fp32(0, "_last_yaw");
    _side_factor = in.r_bool(0, "_side_factor");
    _hpivot = in.r_vec3f(0, "_hpivot");
    _vpivot = in.r_vec3f(0, "_vpivot");
    _hpivot_dist = in.r_fp32(0, "_hpivot_dist");
    _vpivot_dist = in.r_fp32(0, "_vpivot_dist");
}

void ccamera_station::save_active(u_archive& out) const
{
    ccamera_base::save_active(out);
    out.w_fp32(0, "_last_yaw", "fp32", _last_yaw);
    out.w_bool(0, "_side_factor", "bool", _side_factor);
    out.w_vec3f(0, "_hpivot", "vec3f", _hpivot);
    out.w_vec3f(0, "_vpivot", "vec3f", _vpivot);
    out.w_fp32(0, "_hpivot_dist", "fp32", _hpivot_dist);
    out.w_fp32(0, "_vpivot_dist", "fp32", _vpivot_dist);
}

void ccamera_station::on_activate(ccamera_base& previous, int take_attachment)
{
    ccamera_base::on_activate(previous, take_attachment);
    _side_factor = true;
}

void ccamera_station::on_deactivate()
{
    // Zero distances are enough to disable both pivots; the points themselves may stay stale.
    _hpivot_dist = _vpivot_dist = 0;
}

void ccamera_station::update_pitch(float& angle, float& pending, float reference, float fraction)
{
    const limits now = blended_limits();
    _vec2<float> hard = now.pitch;
    const float widest_yaw = std::max(std::fabs(now.yaw.x), std::fabs(now.yaw.y));
    float scale = 1;
    // A yaw range of 0 would make the division below meaningless, so the pitch range then stays
    // whole.
    if (widest_yaw > 0 && _side_factor) {
        // The cap keeps k from falling below limit_pitch_min_ratio. With a widest yaw of 1, a last
        // yaw of 0.5, a minimum ratio of 0.2 and a factor of 1, k is 0.5: a range of -0.6 to 0.6
        // shrinks to -0.3 to 0.3 and the scale is 0.25.
        const float r = std::min(std::fabs(_last_yaw) / widest_yaw, 1 - station_params().limit_pitch_min_ratio);
        const float k = 1 - r;
        const float narrow = std::pow(k, station_params().limit_pitch_factor);
        hard = {hard.x * narrow, hard.y * narrow};
        scale = k * k;
    }
    update_angle(angle, pending, reference, fraction, params->pitch_limited, hard, true, now.soft_pitch, scale);
}

void ccamera_station::update_yaw(float& angle, float& pending, float reference, float fraction)
{
    const limits now = blended_limits();
    update_angle(angle, pending, reference, fraction, params->yaw_limited, now.yaw, true, now.soft_yaw, 1);
    // Taken after the step, so the stored yaw already includes this update's motion.
    _last_yaw = yaw_in_steps(angle - reference);
}

void ccamera_station::do_update(_vec3<float>& angles, const _vec3<float>& position,
                                const _vec3<float>& rotation_offset)
{
    // The base must run first: process_pivots reads the new _direction and overwrites parts of the
    // new _position.
    ccamera_base::do_update(angles, position, rotation_offset);
    process_pivots();
}

void ccamera_station::set_pivot(const _vec3<float>& hpivot, const _vec3<float>& vpivot, float hpivot_dist,
                                float vpivot_dist)
{
    _hpivot = hpivot;
    _vpivot = vpivot;
    _hpivot_dist = hpivot_dist;
    _vpivot_dist = vpivot_dist;
}

void ccamera_station::process_pivots()
{
    const bool horizontal = std::fabs(_hpivot_dist) >= pivot_off;
    const bool vertical = std::fabs(_vpivot_dist) >= pivot_off;
    if (!horizontal && !vertical)
        return;
    const _vec3<float> d = _direction;
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    // Looking straight up or down has no horizontal heading; the zero vector avoids dividing by 0
    // and puts the camera right on the horizontal pivot's x and z.
    const _vec3<float> h = length > 0 ? _vec3<float>{d.x / length, 0, d.z / length} : _vec3<float>{0, 0, 0};
    // The owner's distance from the pivot is the radius; a camera whose
    // owner is gone has none and keeps its place.
    const uobject* body = owner.get();
    if (horizontal && body) {
        // _hpivot_dist only switches this pivot on. An owner 3 away in x and 4 in z gives a radius
        // of 5, and a view along +z puts the camera 5 behind the pivot in z.
        const float dx = body->xform.c.x - _hpivot.x, dz = body->xform.c.z - _hpivot.z;
        const float r = std::sqrt(dx * dx + dz * dz);
        _position.x = _hpivot.x - h.x * r;
        _position.z = _hpivot.z - h.z * r;
    }
    // The sum in brackets is the horizontal length of the direction: a level view gives the pivot
    // height plus _vpivot_dist, a view straight down the pivot height plus 1.
    if (vertical)
        _position.y = _vpivot.y + _vpivot_dist * (d.x * h.x + d.z * h.z) - d.y;
}
