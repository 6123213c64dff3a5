/*
 * Builds a camera's view frame (position, forward and up) and keeps its angles within limits.
 * update() runs do_update(), which turns the angles and an optional offset into the frame or
 * blends it toward an attached object, then stores the result as the last frame, the base of a
 * later blend. set_limits() can fade new ranges in over time; update_pitch() and update_yaw() hand
 * the blended ranges to update_angle(), which spends part of a pending turn on each call. params
 * must be set before the limits are used, since it supplies default ranges and the switches that
 * turn limiting on.
 */
#include "game/cameras/ccamera_base.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/archive/u_archive.h"
#include "core/math/object_math.h"
#include "objects/base/attachment.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr float two_pi = 2 * std::numbers::pi_v<float>;
constexpr float pi = std::numbers::pi_v<float>;
// An angle this close to a bound counts as lying on it, so that rounding does not put a view
// resting there outside.
constexpr float near_bound = 1e-5f;
constexpr u16 no_point = 0xFFFF;

u32 now_ms() { return engine.timing().engine_time(); }

float frame_share() { return std::clamp(engine.timing().delta(), 0.0f, 1.0f); }

// v into [-pi, pi). An angle already there is kept to the bit: the turns'
// fraction of a small negative angle loses most of its bits (-2.5e-7 came
// back as -4.8e-7), and a view at rest must not creep frame by frame.
float wrap(float v)
{
    if (v >= -pi && v < pi)
        return v;
    // 4 is 0.637 of a turn, comes back as w = 4 and ends as -2.283; -4 is lifted by a full turn to
    // 2.283.
    float f = v / two_pi - std::trunc(v / two_pi);
    if (f < 0)
        f += 1;
    const float w = two_pi * f;
    return w - pi >= 0 ? w - two_pi : w;
}

float wrapped_difference(float a, float b)
{
    // Two wrapped angles can still differ by almost a full turn, so the difference is wrapped once
    // more: 3 and -3 give 6, then -0.283.
    float d = wrap(a) - wrap(b);
    if (d - pi >= 0)
        d -= two_pi;
    if (d + pi < 0)
        d += two_pi;
    return d;
}

// A range of (0, 0) means no limit, so it cannot be used to lock an angle at 0.
bool limits_range(const _vec2<float>& range) { return range.x != 0 || range.y != 0; }

_vec2<float> mix(const _vec2<float>& a, const _vec2<float>& b, float t)
{
    return {(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y};
}

_vec3<float> xyz(const _vector& v) { return {v.x, v.y, v.z}; }

_vec3<float> normalized_mix(const _vec3<float>& from, const _vec3<float>& to, float t)
{
    const _vector v = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t, 0};
    return xyz(object_math::unit_row(v));
}

// The up and forward rows of the offset rotation Z·X·Y (the turns about
// z, x and y): the rows of Z carried through X, then Y.
struct offset_rows {
    _vec3<float> j, k;
};

offset_rows offset_rotation(const _vec3<float>& r)
{
    const float cx = std::cos(r.x), sx = std::sin(r.x);
    const float cy = std::cos(r.y), sy = std::sin(r.y);
    const float cz = std::cos(r.z), sz = std::sin(r.z);
    const _matrix y = {{cy, 0, sy, 0}, {0, 1, 0, 0}, {-sy, 0, cy, 0}, {0, 0, 0, 1}};
    // The turn about z leaves the forward row alone, so r.z enters the up row only. A zero offset
    // gives (0, 1, 0) and (0, 0, 1).
    return {transform_direction(_vec3<float>{-sz, cz * cx, cz * sx}, y),
            transform_direction(_vec3<float>{0, -sx, cx}, y)};
}

} // namespace

_matrix camera_rotation(const _vec3<float>& angles)
{
    _matrix m = urender::identity();
    m.set_angles_xyz_preserve_pos_scale(angles.x, angles.y, angles.z);
    return m;
}

view_heading heading_of(const _vec3<float>& d)
{
    // The first angle runs from +z toward +x, the second is positive downward, and d need not have
    // unit length: (1, -1, 0) gives pi/2 and pi/4.
    if (d.x != 0 || d.z != 0)
        return {std::atan2(d.x, d.z), std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z))};
    if (d.y > 0)
        return {0, -pi / 2};
    if (d.y < 0)
        return {0, pi / 2};
    return {};
}

// ---- class data ----

void ccamera_base::static_params::load(u_archive& in, u16)
{
    lim_yaw = in.r_vec2f(0, "lim_yaw");
    lim_pitch = in.r_vec2f(0, "lim_pitch");
    lim_roll = in.r_vec2f(0, "lim_roll");
    // The switches are derived from the ranges and save() does not write them, so they have to be
    // set again after the ranges are read.
    yaw_limited = limits_range(lim_yaw);
    pitch_limited = limits_range(lim_pitch);
    roll_limited = limits_range(lim_roll);
    first_eye = in.r_bool(0, "first_eye");
    limit_factor = in.r_fp32(0, "limit_factor");
}

void ccamera_base::static_params::save(u_archive& out) const
{
    out.w_vec2f(0, "lim_yaw", "vec2f", lim_yaw);
    out.w_vec2f(0, "lim_pitch", "vec2f", lim_pitch);
    out.w_vec2f(0, "lim_roll", "vec2f", lim_roll);
    out.w_bool(0, "first_eye", "bool", first_eye);
    out.w_fp32(0, "limit_factor", "fp32", limit_factor);
}

void ccamera_base::limits::load(u_archive& in)
{
    yaw = in.r_vec2f(0, "yaw");
    soft_yaw = in.r_vec2f(0, "soft_yaw");
    pitch = in.r_vec2f(0, "pitch");
    soft_pitch = in.r_vec2f(0, "soft_pitch");
    factor = in.r_fp32(0, "factor");
}

void ccamera_base::limits::save(u_archive& out) const
{
    out.w_vec2f(0, "yaw", "vec2f", yaw);
    out.w_vec2f(0, "soft_yaw", "vec2f", soft_yaw);
    out.w_vec2f(0, "pitch", "vec2f", pitch);
    out.w_vec2f(0, "soft_pitch", "vec2f", soft_pitch);
    out.w_fp32(0, "factor", "fp32", factor);
}

// ---- life ----

ccamera_base::ccamera_base(const gtl::weak_ptr<uobject>& owner_object) : owner(owner_object) {}

ccamera_base::~ccamera_base() = default;

void ccamera_base::on_load_static_data()
{
    // Hard and soft ranges start out equal, so there is no slowing band until set_limits() makes
    // the soft range narrower.
    limits_from = {};
    limits_to.pitch = limits_to.soft_pitch = params->lim_pitch;
    limits_to.yaw = limits_to.soft_yaw = params->lim_yaw;
    limits_to.factor = params->limit_factor;
    limits_blend = {};
}

void ccamera_base::on_activate(ccamera_base& previous, int take_attachment)
{
    // The current frame is taken over in every case, the attachment only on request; otherwise
    // this camera keeps the attachment fields it had. The last frame is not copied.
    assign(previous);
    if (!take_attachment)
        return;
    _att_offset = previous._att_offset;
    _att_entity = previous._att_entity;
    _att_attp_id = previous._att_attp_id;
    _use_rotation = previous._use_rotation;
    _use_rotation_target = previous._use_rotation_target;
    _use_rotation_speed = previous._use_rotation_speed;
}

void ccamera_base::assign(const ccamera_base& other)
{
    _position = other._position;
    _direction = other._direction;
    _normal = other._normal;
}

void ccamera_base::reset_attached()
{
    _att_entity = {};
    _att_attp_id = 0xFFFF;
    _att_offset = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    _use_rotation_target = 0;
    _use_rotation_speed = -1;
}

void ccamera_base::set_frame(const _matrix& rotation)
{
    _direction = xyz(rotation.k);
    _normal = xyz(rotation.j);
}

// ---- the view frame ----

void ccamera_base::update(_vec3<float>& angles, const _vec3<float>& position, const _vec3<float>& rotation_offset)
{
    do_update(angles, position, rotation_offset);
    _last_p = _position;
    _last_d = _direction;
    _last_n = _normal;
}

void ccamera_base::do_update(_vec3<float>& angles, const _vec3<float>& position,
                             const _vec3<float>& rotation_offset)
{
    const float offset2 = rotation_offset.x * rotation_offset.x + rotation_offset.y * rotation_offset.y +
                          rotation_offset.z * rotation_offset.z;
    const _matrix rotation = camera_rotation(angles);
    _vec3<float> view_k = xyz(rotation.k), view_j = xyz(rotation.j);
    if (offset2 >= 0.001f) {
        const offset_rows offset = offset_rotation(rotation_offset);
        // The offset rows are carried through the view rotation, so the offset turns about the
        // camera's own axes and not the world's.
        view_k = transform_direction(offset.k, rotation);
        view_j = transform_direction(offset.j, rotation);
    }
    uobject* attached = _att_entity.get();
    if (!attached) {
        _direction = view_k;
        _normal = view_j;
        _position = position;
        return;
    }
    // With a target other than 0 the blend starts from the last frame's result, so a weight of 0.5
    // halves the remaining way at every update and the view eases onto the object. With target 0
    // it starts from the given angles, and the object lets go as the weight falls.
    const bool free_base = std::fabs(_use_rotation_target) < 1e-7f;
    const _vec3<float> base_k = free_base ? view_k : _last_d;
    const _vec3<float> base_j = free_base ? view_j : _last_n;
    _matrix world;
    calc_att_matrix(world, nullptr, attached->xform, attached->scale_allowed(), attached->skeleton(), _att_attp_id,
                    urender::to_43T(_att_offset), nullptr, nullptr);
    const float remaining = _use_rotation_target - _use_rotation;
    if (std::fabs(remaining) >= 1e-7f) {
        // The step is capped at what remains, so the weight does not run past its target: from 0
        // to 1 with speed 2 and a frame share of 0.3 it moves 0.6, then 0.4.
        const float move = std::min(frame_share() * _use_rotation_speed, std::fabs(remaining));
        _use_rotation += remaining > 0 ? move : -move;
    }
    _direction = normalized_mix(base_k, xyz(world.k), _use_rotation);
    _normal = normalized_mix(base_j, xyz(world.j), _use_rotation);
    // Only the directions are blended; the position comes whole from the attachment and the
    // position argument goes unused.
    _position = xyz(world.c);
}

// ---- limits ----

ccamera_base::limits ccamera_base::blended_limits() const
{
    const float t = limits_blend.ratio(now_ms());
    limits out;
    out.pitch = mix(limits_from.pitch, limits_to.pitch, t);
    out.yaw = mix(limits_from.yaw, limits_to.yaw, t);
    out.soft_pitch = mix(limits_from.soft_pitch, limits_to.soft_pitch, t);
    out.soft_yaw = mix(limits_from.soft_yaw, limits_to.soft_yaw, t);
    out.factor = (1 - t) * limits_from.factor + t * limits_to.factor;
    return out;
}

void ccamera_base::set_limits(const _vec2<float>& yaw, const _vec2<float>& soft_yaw, const _vec2<float>& pitch,
                              const _vec2<float>& soft_pitch, float factor, float seconds)
{
    if (seconds < 0.001f) {
        limits_from = {};
        limits_blend = {};
    } else {
        // Taken before limits_blend and limits_to change, so a call during a blend goes on from
        // the bounds in force: a bound halfway from 1 to 2 restarts at 1.5 and does not jump.
        limits_from = blended_limits();
        limits_blend.start = now_ms();
        limits_blend.finish = limits_blend.start + u32(seconds * 1000);
    }
    limits_to.yaw = yaw;
    limits_to.soft_yaw = soft_yaw;
    limits_to.pitch = pitch;
    limits_to.soft_pitch = soft_pitch;
    limits_to.factor = factor >= 0 ? factor : params->limit_factor;
}

void ccamera_base::update_pitch(float& angle, float& pending, float reference, float fraction)
{
    const limits now = blended_limits();
    // The class data decide whether pitch is limited at all: with lim_pitch at (0, 0), ranges
    // given to set_limits() have no effect here. Yaw follows the same rule.
    update_angle(angle, pending, reference, fraction, params->pitch_limited, now.pitch, now.factor > 0,
                 now.soft_pitch, 1);
}

void ccamera_base::update_yaw(float& angle, float& pending, float reference, float fraction)
{
    const limits now = blended_limits();
    update_angle(angle, pending, reference, fraction, params->yaw_limited, now.yaw, now.factor > 0, now.soft_yaw,
                 1);
}

void ccamera_base::update_roll(float& angle, float& pending, float reference, float fraction)
{
    const limits now = blended_limits();
    // Roll takes its range straight from the class data, outside the blend, and the zero soft
    // range makes update_angle() drop the soft limit.
    update_angle(angle, pending, reference, fraction, params->roll_limited, params->lim_roll, now.factor > 0, {0, 0},
                 1);
}

void ccamera_base::update_angle(float& angle, float& pending, float reference, float fraction, bool hard_limited,
                                const _vec2<float>& hard, bool soft_limited, const _vec2<float>& soft, float scale)
{
    float step = fraction * scale;
    // Limits are relative to the reference, so the angle is measured from it the short way round
    // and the reference is added back at the end.
    const float rel = wrap(angle - reference);
    float result = 0;
    if (!hard_limited) {
        result = rel + step * pending;
    } else {
        if (soft_limited && soft.x * soft.x + soft.y * soft.y < 0.001f)
            soft_limited = false;
        const float low = hard.x, high = hard.y;
        const bool below = rel < low && std::fabs(rel - low) > near_bound;
        const bool above = rel > high && std::fabs(rel - high) > near_bound;
        const bool in_soft = (rel >= soft.x || std::fabs(rel - soft.x) <= near_bound) &&
                             (rel <= soft.y || std::fabs(rel - soft.y) <= near_bound);
        if (below || above) {
            // Outside the range only a turn back toward it is let through; a turn further out is
            // dropped together with its pending rest.
            if (!((below && pending > 0) || (above && pending < 0))) {
                pending = 0;
                step = 0;
            }
        } else if (soft_limited && !in_soft) {
            const float t = limits_blend.ratio(now_ms());
            const float factor = (1 - t) * limits_from.factor + t * limits_to.factor;
            const float low_band = wrapped_difference(low, soft.x);
            const float high_band = wrapped_difference(high, soft.y);
            // Half the sum of the two band widths, which is the width itself when they match. A
            // hard range of -1 to 1 and a soft one of -0.6 to 0.6 give e = 0.4. At rel = -0.8 the
            // distances to the bounds are a = 0.2 and b = 1.8, so with factor 2 a further downward
            // turn has its step cut by (0.2 / 0.4)^2 to a quarter. A turn back inward keeps its
            // full step.
            const float e = std::fabs(low_band - high_band) / 2;
            const float a = std::fabs(wrapped_difference(low_band, wrapped_difference(rel, soft.x)));
            const float b = std::fabs(wrapped_difference(high_band, wrapped_difference(rel, soft.y)));
            if (b > a && pending < 0)
                step *= float(std::pow(double(a / e), double(factor)));
            else if (a > b && pending > 0)
                step *= float(std::pow(double(b / e), double(factor)));
        }
        const float moved = rel + step * pending;
        // std::clamp needs ordered bounds, hence min and max for a range stored high end first.
        const float clamped = std::clamp(moved, std::min(low, high), std::max(low, high));
        // With a soft limit an overshoot is drawn back gradually: moved = 1.2, a bound of 1 and a
        // frame share of 0.1 give 1.18. Without one it is cut to the bound at once.
        if (soft_limited) {
            // Pulled toward the range by the frame's share; an angle inside
            // it stays as it is to the bit (weighing it against itself
            // rounds, and a view at rest crept a bit a frame).
            result = moved + (clamped - moved) * frame_share();
        } else {
            result = clamped;
        }
    }
    angle = result + reference;
    // The pending turn shrinks by fraction even where the step was slowed: 0.4 with fraction 0.25
    // moves the angle by 0.1 at full step and leaves 0.3. The clamp keeps a fraction above 1 from
    // reversing the turn, and a tiny rest is zeroed so that the view settles.
    pending *= std::clamp(1 - fraction, 0.0f, 1.0f);
    if (std::fabs(pending) < 1e-5f)
        pending = 0;
}

// ---- saved state ----

void ccamera_base::save_active(u_archive& out) const
{
    out.w_vec3f(0, "_position", "vec3f", _position);
    out.w_vec3f(0, "_direction", "vec3f", _direction);
    out.w_vec3f(0, "_normal", "vec3f", _normal);
    out.w_vec3f(0, "_last_p", "vec3f", _last_p);
    out.w_vec3f(0, "_last_d", "vec3f", _last_d);
    out.w_vec3f(0, "_last_n", "vec3f", _last_n);
    out.w_pose(0, "_att_offset", "pose, matrix", _att_offset);
    const uobject* attached = _att_entity.get();
    // An entity that is gone is written as 0xFFFF with no attachment point after it, so
    // load_active() comes back detached.
    out.w_u16(0, "_att_entity", "u16", attached ? attached->id : no_point);
    if (attached)
        save_attp(out, "_att_attp_id", _att_attp_id, _att_entity);
    out.w_fp32(0, "_use_rotation", "fp32", _use_rotation);
    out.w_fp32(0, "_use_rotation_target", "fp32", _use_rotation_target);
    out.w_fp32(0, "_use_rotation_speed", "fp32", _use_rotation_speed);
    const u32 now = now_ms();
    limits_blend.save(out, now);
    limits_to.save(out);
    // The old limits matter only while the blend runs. load_active() repeats this test to know
    // whether they were written, so the two conditions must change together.
    if (now <= limits_blend.finish && limits_blend.ratio(now) < 0.99999f)
        limits_from.save(out);
}

void ccamera_base::load_active(u_archive& in, u16)
{
    _position = in.r_vec3f(0, "_position");
    _direction = in.r_vec3f(0, "_direction");
    _normal = in.r_vec3f(0, "_normal");
    _last_p = in.r_vec3f(0, "_last_p");
    _last_d = in.r_vec3f(0, "_last_d");
    _last_n = in.r_vec3f(0, "_last_n");
    _att_offset = in.r_pose(0, "_att_offset");
    const u16 attached_id = in.r_u16(0, "_att_entity");
    _att_entity = attached_id == no_point ? gtl::weak_ptr<uobject>() : a_find_entity(attached_id);
    _att_attp_id = attached_id == no_point ? no_point : load_attp(in, "_att_attp_id", _att_entity);
    _use_rotation = in.r_fp32(0, "_use_rotation");
    _use_rotation_target = in.r_fp32(0, "_use_rotation_target");
    _use_rotation_speed = in.r_fp32(0, "_use_rotation_speed");
    const u32 now = now_ms();
    // The blend has to be read before the test below, which depends on its times.
    limits_blend.load(in, now);
    limits_to.load(in);
    if (now <= limits_blend.finish && limits_blend.ratio(now) < 0.99999f)
        limits_from.load(in);
    else
        limits_from = {};
}
