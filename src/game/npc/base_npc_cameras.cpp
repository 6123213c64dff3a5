#include "game/npc/base_npc_cameras.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/object_math.h"
#include "game/cameras/ccamera_first_eye.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

const char* const section_names[base_npc_cameras::kind_count] = {
    "actor_firsteye_cam", "actor_ladder_cam",  "actor_look_cam",
    "actor_free_cam",     "actor_station_cam", "actor_locked_cam",
};

template <class Params>
void load_section(u_archive& in, const char* name, Params& params, u16 version)
{
    u_archive_ptr section = in.do_r_section(0, name);
    if (!section) {
        rlog("!G base_npc: no camera section \"%s\"", name);
        return;
    }
    params.load(*section, version);
}

template <class Params>
void save_section(u_archive& out, const char* name, const Params& params)
{
    params.save(*out.do_w_section(0, name, "section"));
}

_vec3<float> lerp(const _vec3<float>& a, const _vec3<float>& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// A direction between two unit vectors; the later one where they cancel.
_vec3<float> lerp_unit(const _vec3<float>& a, const _vec3<float>& b, float t)
{
    const _vec3<float> v = lerp(a, b, t);
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-6f ? _vec3<float>{v.x / length, v.y / length, v.z / length} : b;
}

// The share of the way the smoothed eye height moves to the camera height
// in one update: the eye-height smoothing step 0.03 times the sit-down
// speed 5.
constexpr float eye_height_step = 0.03f * 5;

} // namespace

// ---- class data ----

void base_npc_camera_data::load(u_archive& in, u16 version)
{
    load_section(in, section_names[base_npc_cameras::first_eye], first_eye_cam, version);
    load_section(in, section_names[base_npc_cameras::ladder], ladder_cam, version);
    load_section(in, section_names[base_npc_cameras::look], look_cam, version);
    load_section(in, section_names[base_npc_cameras::free_look], free_cam, version);
    load_section(in, section_names[base_npc_cameras::station], station_cam, version);
    load_section(in, section_names[base_npc_cameras::locked], locked_cam, version);
}

void base_npc_camera_data::save(u_archive& out) const
{
    save_section(out, section_names[base_npc_cameras::first_eye], first_eye_cam);
    save_section(out, section_names[base_npc_cameras::ladder], ladder_cam);
    save_section(out, section_names[base_npc_cameras::look], look_cam);
    save_section(out, section_names[base_npc_cameras::free_look], free_cam);
    save_section(out, section_names[base_npc_cameras::station], station_cam);
    save_section(out, section_names[base_npc_cameras::locked], locked_cam);
}

// ---- the set ----

base_npc_cameras::base_npc_cameras(base_npc& body) : m_body(body) {}

base_npc_cameras::~base_npc_cameras()
{
    if (m_body.active_camera == camera(m_active))
        m_body.active_camera = nullptr;
}

void base_npc_cameras::cam_init(const base_npc_camera_data& data)
{
    const gtl::weak_ptr<uobject> owner(&m_body);
    m_cameras[first_eye] = std::make_unique<ccamera_first_eye>(owner);
    m_cameras[ladder] = std::make_unique<ccamera_base>(owner);
    m_cameras[look] = std::make_unique<ccamera_look>(owner);
    m_cameras[free_look] = std::make_unique<ccamera_look_free>(owner);
    auto seat = std::make_unique<ccamera_station>(owner);
    m_station = seat.get();
    m_cameras[station] = std::move(seat);
    m_cameras[locked] = std::make_unique<ccamera_first_eye>(owner);
    m_cameras[first_eye]->params = &data.first_eye_cam;
    m_cameras[ladder]->params = &data.ladder_cam;
    m_cameras[look]->params = &data.look_cam;
    m_cameras[free_look]->params = &data.free_cam;
    m_cameras[station]->params = &data.station_cam;
    m_cameras[locked]->params = &data.locked_cam;
    for (const std::unique_ptr<ccamera_base>& each : m_cameras)
        each->on_load_static_data();
    m_active = first_eye;
    m_blend = {};
    m_body.active_camera = m_cameras[first_eye].get();
    m_prev_cam_height = camera_height();
}

float base_npc_cameras::camera_height()
{
    m_body.physics_body();
    _aabb3 box;
    m_body.physics_box(box);
    return (box.max.y - box.min.y) * m_body.npc_params().camera_height_factor;
}

_vec3<float> base_npc_cameras::eye_point()
{
    const float height = camera_height();
    if (height != m_prev_cam_height)
        m_prev_cam_height += (height - m_prev_cam_height) * eye_height_step;
    const _vector eye = object_math::transform_point(m_body.xform, 0, m_prev_cam_height, 0, 1);
    return {eye.x, eye.y, eye.z};
}

void base_npc_cameras::cam_set(u32 which, int take_attachment, float blend_seconds)
{
    if (which >= kind_count || !m_cameras[which]) {
        rlog("!G base_npc: no camera %u to switch to", which);
        return;
    }
    ccamera_base& old = *m_cameras[m_active];
    ccamera_base& next = *m_cameras[which];
    old.on_deactivate();
    next.on_activate(old, take_attachment);
    old._att_entity = {};
    old._att_attp_id = 0xFFFF;
    old._att_offset = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    m_from_position = position;
    m_from_direction = direction;
    m_from_normal = normal;
    const u32 now = engine.timing().engine_time();
    m_blend.start = now;
    // A blend time beyond u32 milliseconds (an endless one) saturates
    // instead of converting out of range.
    const double blend_ms =
        blend_seconds >= 0.001f ? std::min(double(blend_seconds) * 1000.0, double(0xFFFFFFFFu - now)) : 0.0;
    m_blend.finish = now + u32(blend_ms);
    m_active = which;
    m_body.active_camera = &next;
}

void base_npc_cameras::cam_update(_vec3<float>& angles, const _vec3<float>& at, const _vec3<float>& rotation_offset)
{
    ccamera_base* active = camera(m_active);
    if (!active)
        return;
    active->update(angles, at, rotation_offset);
    const float t = m_blend.ratio(engine.timing().engine_time());
    position = lerp(m_from_position, active->_position, t);
    direction = lerp_unit(m_from_direction, active->_direction, t);
    normal = lerp_unit(m_from_normal, active->_normal, t);
}

void base_npc_cameras::cam_set_driver(const _vec2<float>& yaw, const _vec2<float>& soft_yaw,
                                      const _vec2<float>& pitch, const _vec2<float>& soft_pitch, float factor,
                                      float seconds)
{
    if (m_station)
        m_station->set_limits(yaw, soft_yaw, pitch, soft_pitch, factor, seconds);
}

void base_npc_cameras::cam_switch_side_factor_off()
{
    if (m_station)
        m_station->switch_side_factor_off();
}

void base_npc_cameras::cam_set_pivot(const _vec3<float>& hpivot, const _vec3<float>& vpivot, float hpivot_dist,
                                     float vpivot_dist)
{
    if (m_station)
        m_station->set_pivot(hpivot, vpivot, hpivot_dist, vpivot_dist);
}
