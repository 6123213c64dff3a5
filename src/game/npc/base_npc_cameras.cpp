#include "game/npc/base_npc_cameras.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/object_math.h"
#include "game/cameras/ccamera_first_eye.h"
#include "core/math/matrix4.h"
#include "objects/base/attachment.h"
#include "objects/base/base_npc.h"
#include "objects/base/human.h"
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
    if (m_camera_height_fixed != 0)
        return m_camera_height_fixed;
    m_body.physics_body();
    return eye_height(m_body);
}

void base_npc_cameras::camera_height_fix(bool fix)
{
    if (!fix) {
        m_camera_height_fixed = 0;
        return;
    }
    if (m_camera_height_fixed == 0) {
        m_body.physics_body();
        m_camera_height_fixed = eye_height(m_body);
    }
}

float base_npc_cameras::eye_height(const base_npc& body)
{
    _aabb3 box;
    body.physics_box(box);
    return (box.max.y - box.min.y) * body.npc_params().camera_height_factor;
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

// ---- the attached view ----

namespace {

constexpr float half_pi = 1.57079632679f;
constexpr _matrix identity_offset = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

void attach_to(ccamera_base& camera, const gtl::weak_ptr<uobject>& target, u16 attp, const _matrix& offset,
               bool use_rotation, float use_rotation_speed)
{
    camera._att_entity = target;
    camera._att_attp_id = attp;
    camera._att_offset = offset;
    camera._use_rotation_target = use_rotation ? 1.0f : 0.0f;
    camera._use_rotation_speed = use_rotation_speed;
}

void detach(ccamera_base& camera)
{
    camera._att_entity = {};
    camera._att_attp_id = 0xFFFF;
    camera._att_offset = identity_offset;
}

} // namespace

void base_npc_cameras::blend_from_here(float rate)
{
    m_from_position = position;
    m_from_direction = direction;
    m_from_normal = normal;
    const u32 now = engine.timing().engine_time();
    m_blend.start = now;
    // Above 1000 per second (or no rate) the frame is there at once.
    const double ms = rate > 1000.0f || rate <= 0.0f ? 0.0 : std::min(1000.0 / double(rate), double(0xFFFFFFFFu - now));
    m_blend.finish = now + u32(ms);
}

void base_npc_cameras::call_at_blend_end(const serializable_callback& callback)
{
    if (!callback.empty())
        engine.timing().queue().add(callback, m_blend.finish);
}

bool base_npc_cameras::cam_set_attach(const gtl::weak_ptr<uobject>& target, u16 attp, const _matrix* offset,
                                      float accrue, bool use_rotation, float use_rotation_speed,
                                      const serializable_callback& on_end, bool exclusive, const vs::block* block,
                                      float rotation_coef)
{
    uobject* object = target.get();
    ccamera_base* active = camera(m_active);
    if (!object || !object->is_alive() || attp == 0xFFFF || !active)
        return false;
    m_attach_exclusive = exclusive;
    m_attach_block = block;
    _matrix at = identity_offset;
    _matrix point;
    if (offset)
        at = *offset;
    else if (attp_world_matrix(object, attp, point))
        at = matrix4::mul(m_body.xform, matrix4::inverse(point));
    attach_to(*active, target, attp, at, use_rotation, use_rotation_speed);
    const bool locked_active = m_active == locked;
    if (!locked_active && m_cameras[locked])
        attach_to(*m_cameras[locked], target, attp, at, use_rotation, use_rotation_speed);
    blend_from_here(accrue);
    m_on_attach_end = on_end;
    m_rotation_coef = rotation_coef;
    call_at_blend_end(on_end);
    return locked_active;
}

void base_npc_cameras::cam_unset_attach(float falloff, bool keep_rot, const serializable_callback& on_end,
                                        const vs::block* block)
{
    (void)block;
    m_attach_block = nullptr;
    m_attach_exclusive = false;
    ccamera_base* active = camera(m_active);
    if (!active)
        return;
    if (keep_rot) {
        const _vec3<float> d = active->_direction;
        float yaw = 0, pitch = 0;
        if (d.x == 0 && d.z == 0)
            pitch = d.y > 0 ? -half_pi : d.y < 0 ? half_pi : 0.0f;
        else {
            yaw = std::atan2(d.x, d.z);
            pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
        }
        m_body.head_angles(pitch, yaw, m_body.head.z);
        const uobject* holder = m_body.parent.get();
        if (human* body = m_body.dcast_human(); body && (!holder || !holder->is_alive()))
            body->body_angles.y = yaw;
    }
    const uobject* attached = active->_att_entity.get();
    if (!attached || !attached->is_alive()) {
        rlog("![G]call cam_unset_attach without call cam_set_attach");
        if (!on_end.empty())
            on_end();
        return;
    }
    if (m_active != locked && m_cameras[locked])
        detach(*m_cameras[locked]);
    detach(*active);
    blend_from_here(falloff);
    m_on_detach_end = on_end;
    call_at_blend_end(on_end);
}

float base_npc_cameras::cam_change_attach(bool use_rotation, float use_rotation_speed)
{
    ccamera_base* active = camera(m_active);
    for (ccamera_base* each : {active, m_active != locked ? camera(locked) : nullptr})
        if (each) {
            each->_use_rotation_target = use_rotation ? 1.0f : 0.0f;
            each->_use_rotation_speed = use_rotation_speed;
        }
    return use_rotation_speed;
}

void base_npc_cameras::remove_on_end_callback()
{
    timer_queue& queue = engine.timing().queue();
    if (!m_on_attach_end.empty())
        queue.remove(m_on_attach_end);
    if (!m_on_detach_end.empty())
        queue.remove(m_on_detach_end);
}
