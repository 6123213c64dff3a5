/*
 * Places a camera behind a position by casting a ray backwards along the view and easing toward
 * the distance the ray allows. Actions change the orbit offsets and the wanted distance, and the
 * next do_update turns them into a frame. The smoothed distance carries over from one update to
 * the next, so it is saved along with the wanted one. The free variant shares the actions and
 * offsets but casts no ray: it only turns around the heading captured at activation.
 */
#include "game/cameras/ccamera_look.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/archive/u_archive.h"
#include "objects/base/uobject.h"
#include "physics/world/ray_front.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

// The share of the old distance a look camera keeps each update.
float c_cam_slide_inert = 0.25f;

namespace {

constexpr float half_turn = std::numbers::pi_v<float>;
// What the way back from the position may hit: both form kinds.
constexpr u32 look_ray_options = 0x60000;
constexpr u32 look_ray_kind = 4;
// The ray reaches this many near-plane distances past the zoom.
constexpr float near_plane_slack = 6;

} // namespace

// ---- class data ----

void ccamera_look::static_params::load(u_archive& in, u16 version)
{
    ccamera_base::static_params::load(in, version);
    lim_zoom = in.r_vec2f(0, "lim_zoom");
    zoom_speed = in.r_fp32(0, "zoom_speed");
}

void ccamera_look::static_params::save(u_archive& out) const
{
    ccamera_base::static_params::save(out);
    out.w_vec2f(0, "lim_zoom", "vec2f", lim_zoom);
    out.w_fp32(0, "zoom_speed", "fp32", zoom_speed);
}

// ---- ccamera_look ----

void ccamera_look::on_load_static_data()
{
    ccamera_base::on_load_static_data();
    const _vec2<float> zoom = look_params().lim_zoom;
    // Limits of 1 and 4 give (2 + 4) * 0.333, about 2.
    _dist = (2 * zoom.x + zoom.y) * 0.333f;
    // Starting from 0, the camera slides out from the position over the first updates.
    _prev_dist = 0;
    yaw_offset = pitch_offset = 0;
}

void ccamera_look::load_active(u_archive& in, u16 version)
{
    ccamera_base::load_active(in, version);
    _prev_dist = in.r_fp32(0, "_prev_dist");
    _dist = in.r_fp32(0, "_dist");
}

void ccamera_look::save_active(u_archive& out) const
{
    ccamera_base::save_active(out);
    out.w_fp32(0, "_prev_dist", "fp32", _prev_dist);
    out.w_fp32(0, "_dist", "fp32", _dist);
}

void ccamera_look::action(int kind, float a, float)
{
    const float dt = engine.timing().delta();
    const static_params& p = look_params();
    switch (kind) {
    case action_left: yaw_offset += 2 * dt; break;
    case action_right: yaw_offset -= 2 * dt; break;
    case action_up: pitch_offset += 2 * dt; break;
    case action_down: pitch_offset -= 2 * dt; break;
    // A nonzero amount is a distance as it stands, not scaled by the frame time.
    case action_zoom_in: _dist -= a != 0 ? a : p.zoom_speed * dt; break;
    case action_zoom_out: _dist += a != 0 ? a : p.zoom_speed * dt; break;
    case action_respawn: yaw_offset = pitch_offset = 0; break;
    default: break;
    }
    // Wraps to the nearest turn, so 3.2 becomes about -3.08 and the orbit can go round without
    // end, while pitch stops at a quarter turn.
    yaw_offset = std::remainder(yaw_offset, 2 * half_turn);
    pitch_offset = std::clamp(pitch_offset, -half_turn / 2, half_turn / 2);
    _dist = std::min(_dist, p.lim_zoom.y);
    _dist = std::max(_dist, p.lim_zoom.x);
}

void ccamera_look::do_update(_vec3<float>& angles, const _vec3<float>& position, const _vec3<float>&)
{
    _position = position;
    // The frame has to be set before the ray is built, because the ray runs against the new
    // _direction.
    set_frame(camera_rotation({angles.x + pitch_offset, angles.y + yaw_offset, angles.z}));

    const float slack = near_plane_slack * r_near_plane;
    uspatial::ray_defs ray;
    ray.origin = position;
    ray.dir = {-_direction.x, -_direction.y, -_direction.z};
    ray.range = _dist + slack;
    ray.options = look_ray_options;
    ray.query_flags = look_ray_kind;
    uspatial::rq_result hit;
    // With no hit the full ray length stands, and taking the slack off again below leaves exactly
    // _dist.
    const float range = uspatial::ray_pick(ray, nullptr, hit, owner) ? hit.distance : ray.range;

    const float s = c_cam_slide_inert;
    // If the old distance is 4 and the ray now allows 2, this gives 4 * 0.25 + 2 * 0.75 = 2.5,
    // then 2.125 on the next update.
    _prev_dist = _prev_dist * s + (range - slack) * (1 - s);
    const float back = _prev_dist + r_near_plane;
    _position = {position.x - _direction.x * back, position.y - _direction.y * back,
                 position.z - _direction.z * back};
}

// ---- ccamera_look_free ----

void ccamera_look_free::on_activate(ccamera_base& previous, int take_attachment)
{
    ccamera_base::on_activate(previous, take_attachment);
    const view_heading heading = heading_of(previous._direction);
    activation_yaw = heading.yaw;
    activation_pitch = heading.pitch;
}

void ccamera_look_free::do_update(_vec3<float>&, const _vec3<float>&, const _vec3<float>&)
{
    // Roll is dropped, which matches heading_of: with both offsets 0 the view looks exactly along
    // the previous camera's direction.
    set_frame(camera_rotation({activation_pitch - pitch_offset, activation_yaw - yaw_offset, 0}));
}
