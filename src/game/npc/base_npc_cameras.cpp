#include "game/npc/base_npc_cameras.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/object_math.h"
#include "game/cameras/ccamera_first_eye.h"
#include "core/math/matrix4.h"
#include "objects/base/attachment.h"
#include "objects/base/base_npc.h"
#include "objects/base/human.h"
#include "vEdiroz/console/variables.h"
#include "ai/brain/base_brain_unit.h"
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

// Moves `from` the share t of the way to `to`.
void approach(_vec3<float>& from, const _vec3<float>& to, float t)
{
    from = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
}

float distance_squared(const _vec3<float>& a, const _vec3<float>& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The set's console variables.
float cam_anim_xz_factor = 0;
float cam_anim_y_factor = 0;
float cam_anim_box_factor = 0.03f;
float sick_camera = 0;
float sit_down_speed = 5;
int cam_show = 0;

constexpr float turn_half = std::numbers::pi_v<float>;
constexpr float instant_speed = 1000.0f;
// From this rotation_coef up the frame turns with the camera at once.
constexpr float turn_at_once = 0.99999988f;
// The squared distance at which a blend counts as arrived.
constexpr float arrived = 0.001f;
constexpr _matrix identity_offset = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// A blend faster than 1000 per second is there at once; the largest float
// is how callers ask for it.
float start_amount(float speed) { return speed > instant_speed ? 1.0f : 0.0f; }

// Calls a stored end callback once: the field is cleared before the call,
// which may store a new one.
void fire(serializable_callback& field)
{
    if (field.empty())
        return;
    const serializable_callback copy = field;
    field = serializable_callback();
    copy();
}

bool live(const gtl::weak_ptr<uobject>& target)
{
    const uobject* object = target.get();
    return object && object->is_alive();
}

_vec3<float> xyz(const _vector& v) { return {v.x, v.y, v.z}; }

// The body's frame may turn with the view, pitch and roll included (the
// player's orientation step sets it from the head's angles); looking up or
// down would swing the eye round the feet (0.75 m above them at 63 degrees
// up) and throws, use and reach rays with it. The eye stands at the head:
// the point is put into the upright frame of the same yaw, position and
// scale, and the view turns about it. An upright body is its own upright
// frame.
_vec3<float> upright_point(const _matrix& body, const _vec3<float>& local_point)
{
    const _vec3<float> scale = object_math::axis_lengths(body);
    if (scale.x <= 0 || scale.y <= 0 || scale.z <= 0)
        return xyz(object_math::transform_point(body, local_point.x, local_point.y, local_point.z, 1));
    // The yaw of the forward axis; looking straight up or down, of the
    // right axis, which stays level under pitch.
    const bool vertical = std::hypot(body.k.x, body.k.z) < 1e-4f * scale.z;
    const float yaw = vertical ? std::atan2(-body.i.z, body.i.x) : std::atan2(body.k.x, body.k.z);
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    const _vec3<float> i = {cy * scale.x, 0, -sy * scale.x}, k = {sy * scale.z, 0, cy * scale.z};
    return {body.c.x + local_point.x * i.x + local_point.z * k.x, body.c.y + local_point.y * scale.y,
            body.c.z + local_point.x * i.z + local_point.z * k.z};
}

// An angle quantised to 65536 steps a turn, in [-pi, pi).
float quantised(float angle)
{
    const s64 steps = s64(angle * 65536.0f / (2 * turn_half));
    float q = float(u32(steps) & 0xFFFFu) * (2 * turn_half / 65536.0f);
    if (q >= turn_half)
        q -= 2 * turn_half;
    return q;
}

float wrapped_difference(float a, float b)
{
    float d = quantised(a) - quantised(b);
    if (d >= turn_half)
        d -= 2 * turn_half;
    else if (d < -turn_half)
        d += 2 * turn_half;
    return d;
}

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

std::unique_ptr<ccamera_base> base_npc_cameras::make_camera(u32 kind, const gtl::weak_ptr<uobject>& owner)
{
    switch (kind) {
    case first_eye:
    case locked:
        return std::make_unique<ccamera_first_eye>(owner);
    case look:
        return std::make_unique<ccamera_look>(owner);
    case free_look:
        return std::make_unique<ccamera_look_free>(owner);
    case station:
        return std::make_unique<ccamera_station>(owner);
    default:
        return std::make_unique<ccamera_base>(owner);
    }
}

base_npc_cameras::base_npc_cameras(base_npc& body) : m_body(body) {}

base_npc_cameras::~base_npc_cameras()
{
    if (m_body.active_camera == camera(m_active))
        m_body.active_camera = nullptr;
    for (std::unique_ptr<ccamera_base>& slot : m_cameras) {
        std::unique_ptr<ccamera_base> going = std::move(slot);
        going.reset();
    }
}

void base_npc_cameras::register_settings()
{
    using uconsole::cmd_float;
    constexpr u8 plain = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;
    static cmd_float xz("cam_anim_xz_factor", plain, &cam_anim_xz_factor, 0, 2);
    static cmd_float y("cam_anim_y_factor", plain, &cam_anim_y_factor, 0, 1);
    static cmd_float box("cam_anim_box_factor", plain, &cam_anim_box_factor, 0, 1);
    static cmd_float sick("sick_camera", plain, &sick_camera, 0, 1);
    static cmd_float sit("sit_down_speed", plain, &sit_down_speed, 1, 10);
    static uconsole::cmd_integer show("cam_show", plain, &cam_show, 0, 1);
}

void base_npc_cameras::cam_init(const base_npc_camera_data& data)
{
    if (m_cameras[m_active])
        return;
    const gtl::weak_ptr<uobject> owner(&m_body);
    for (u32 kind = 0; kind < kind_count; ++kind)
        m_cameras[kind] = make_camera(kind, owner);
    m_station = static_cast<ccamera_station*>(m_cameras[station].get());
    m_cameras[first_eye]->params = &data.first_eye_cam;
    m_cameras[ladder]->params = &data.ladder_cam;
    m_cameras[look]->params = &data.look_cam;
    m_cameras[free_look]->params = &data.free_cam;
    m_cameras[station]->params = &data.station_cam;
    m_cameras[locked]->params = &data.locked_cam;
    for (const std::unique_ptr<ccamera_base>& each : m_cameras)
        each->on_load_static_data();
    m_body.active_camera = m_cameras[m_active].get();
    m_prev_cam_height = camera_height();
    m_attach_exclusive = false;
    m_attach_block = nullptr;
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
    const float v = sick_camera * sit_down_speed;
    const float kxz = std::clamp(cam_anim_xz_factor * (1 - v), 0.0f, 1.0f);
    const float ky = std::clamp((1 - v) * cam_anim_y_factor, 0.0f, 1.0f);
    _vec3<float> head = {0, 0, 0};
    _matrix bone;
    if ((kxz != 0 || ky != 0) && attp_world_matrix(&m_body, m_body.bone_head, bone))
        head = xyz(matrix4::mul(bone, matrix4::inverse(m_body.xform)).c);
    _vec3<float> e = {head.x * kxz, head.y * ky + (1 - ky) * camera_height(), head.z * kxz};
    if (e.y != m_prev_cam_height)
        m_prev_cam_height += (e.y - m_prev_cam_height) * std::clamp(cam_anim_box_factor * sit_down_speed, 0.0f, 1.0f);
    e.y = m_prev_cam_height;
    return e;
}

void base_npc_cameras::cam_set(u32 which, float blend_speed, int flag)
{
    if (which >= kind_count || !m_cameras[which]) {
        rlog("!G base_npc: no camera %u to switch to", which);
        return;
    }
    ccamera_base& old = *m_cameras[m_active];
    ccamera_base& next = *m_cameras[which];
    m_active = which;
    m_body.active_camera = &next;
    old.on_deactivate();
    next.on_activate(old, flag);
    detach(old);
    amount = start_amount(blend_speed);
    speed = blend_speed;
    rotation_coef = 1;
}

bool base_npc_cameras::cam_update(float dt)
{
    ccamera_base* active = camera(m_active);
    if (!active)
        return false;
    // A speed of infinity times a frame of 0 is not a number: a blend that
    // has arrived does not grow, and a grown one is capped.
    const float grown = amount < 1 ? amount + speed * dt : 1.0f;
    amount = grown >= 0 ? grown : 0.0f;
    if (!(grown <= 1)) {
        amount = 1;
        speed = 0;
    }
    const float turn = rotation_coef < turn_at_once ? rotation_coef * dt : 1.0f;
    const _vec3<float> eye = upright_point(m_body.xform, eye_point());
    _vec3<float> angles = m_body.head;
    _vec3<float> offset = {0, 0, 0};
    update_cameras(eye, angles, offset);
    m_body.head_angles(angles.x, angles.y, angles.z);
    const float frame = engine.timing().delta();
    const _vec3<float> seen = m_cameras[first_eye]->_direction;
    cur_cam_velocity = std::fabs(frame) < 1e-7f ? 0.0f : std::sqrt(distance_squared(seen, m_prev_cam_dir)) / frame;
    m_prev_cam_dir = seen;
    follow_active(*active, turn);
    check_blend_end(*active);
    turn_head_animation(angles, offset);
    return true;
}

// A dead body's view from its "first_eye" camera lies on its head, 0.2 m
// in front of the head bone, turned with it; otherwise the cameras take
// the head's angles at the eye, the active one after the first eye.
void base_npc_cameras::update_cameras(const _vec3<float>& eye, _vec3<float>& angles, _vec3<float>& offset)
{
    ccamera_base& active = *m_cameras[m_active];
    _matrix head;
    if (m_body.health <= 0 && active.params && active.params->first_eye &&
        attp_world_matrix(&m_body, m_body.bone_head, head)) {
        const _vec3<float> at = {head.c.x + head.k.x * 0.2f, head.c.y + head.k.y * 0.2f, head.c.z + head.k.z * 0.2f};
        _matrix::get_angles_xyz(angles.x, angles.y, angles.z, head.i, head.j, head.k);
        active.update(angles, at, offset);
        return;
    }
    if (m_active == first_eye) {
        angles.z = 0;
        active.update(angles, eye, offset);
        return;
    }
    m_cameras[first_eye]->update(angles, eye, offset);
    active.update(angles, eye, offset);
}

void base_npc_cameras::follow_active(const ccamera_base& active, float turn)
{
    approach(position, active._position, amount);
    approach(direction, active._direction, turn * amount);
    approach(normal, active._normal, turn * amount);
}

// The view has reached its attachment, or is back from it. A target that
// died or was removed while the view was on its way will never be
// reached: the attachment is let go and its end is reported once.
void base_npc_cameras::check_blend_end(ccamera_base& active)
{
    const bool target_live = live(active._att_entity);
    if (!target_live && active._att_attp_id != 0xFFFF) {
        detach(active);
        if (!m_attached)
            fire(m_on_attach_end);
    }
    if (distance_squared(position, active._position) >= arrived)
        return;
    if (target_live && !m_attached) {
        m_attached = true;
        fire(m_on_attach_end);
    } else if (!target_live && m_attached) {
        m_attached = false;
        fire(m_on_detach_end);
    }
}

// The head animation turns by the view's angles over the body's, each
// quantised as the network sends it.
void base_npc_cameras::turn_head_animation(const _vec3<float>& angles, const _vec3<float>& offset)
{
    base_brain_unit* brain = m_body.base_brains();
    if (!brain)
        return;
    const _vec3<float>& body = m_body.body_angles;
    brain->animation.head_angles(wrapped_difference(angles.y + offset.y, body.y),
                                 wrapped_difference(angles.x + offset.x, body.x),
                                 wrapped_difference(angles.z + offset.z, body.z));
}

void base_npc_cameras::cam_set_driver(const _vec2<float>& yaw, const _vec2<float>& pitch, float factor)
{
    cam_set(station, std::numeric_limits<float>::max(), 0);
    if (ccamera_base* seat = camera(station))
        seat->set_limits(yaw, {0, 0}, pitch, {0, 0}, factor, -1);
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

bool base_npc_cameras::cam_set_attach(const gtl::weak_ptr<uobject>& target, u16 attp, const _matrix* offset,
                                      float accrue, bool use_rotation, float use_rotation_speed,
                                      const serializable_callback& on_end, bool exclusive, const vs::block* block,
                                      float coef)
{
    ccamera_base* active = camera(m_active);
    if (!live(target) || attp == 0xFFFF || !active)
        return false;
    m_attach_exclusive = exclusive;
    m_attach_block = block;
    _matrix at = identity_offset;
    _matrix point;
    if (offset)
        at = *offset;
    else if (attp_world_matrix(target.get(), attp, point))
        at = matrix4::mul(m_body.xform, matrix4::inverse(point));
    attach_to(*active, target, attp, at, use_rotation, use_rotation_speed);
    const bool locked_active = m_active == locked;
    if (!locked_active && m_cameras[locked])
        attach_to(*m_cameras[locked], target, attp, at, use_rotation, use_rotation_speed);
    amount = start_amount(accrue);
    speed = accrue;
    m_attached = false;
    m_on_attach_end = on_end;
    rotation_coef = coef;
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
        const view_heading view = heading_of(active->_direction);
        m_body.head_angles(view.pitch, view.yaw, m_body.head.z);
        if (!live(m_body.parent))
            m_body.set_body_angles(m_body.body_angles.x, view.yaw, m_body.body_angles.z);
    }
    if (!live(active->_att_entity)) {
        rlog("![G]call cam_unset_attach without call cam_set_attach");
        if (!on_end.empty())
            on_end();
        return;
    }
    if (m_active != locked && m_cameras[locked])
        detach(*m_cameras[locked]);
    detach(*active);
    amount = start_amount(falloff);
    speed = falloff;
    m_on_detach_end = on_end;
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

// A script takes its callbacks back when its block goes: kept, they would
// still be called when the blend ends, into a block that asked not to be.
void base_npc_cameras::remove_on_end_callback()
{
    timer_queue& queue = engine.timing().queue();
    if (!m_on_attach_end.empty())
        queue.remove(m_on_attach_end);
    if (!m_on_detach_end.empty())
        queue.remove(m_on_detach_end);
    m_on_attach_end = serializable_callback();
    m_on_detach_end = serializable_callback();
}

// ---- save ----

namespace {

_vec4<float> four(const _vec3<float>& v) { return {v.x, v.y, v.z, 0}; }
_vec3<float> three(const _vec4<float>& v) { return {v.x, v.y, v.z}; }

// A saved blend is a share: anything else (not a number included) is
// taken as arrived.
float saved_share(float value) { return value >= 0 && value <= 1 ? value : 1.0f; }

} // namespace

void base_npc_cameras::save_active(u_archive& out) const
{
    out.w_vec4f(0, "_position", "vec4f", four(position));
    out.w_vec4f(0, "_direction", "vec4f", four(direction));
    out.w_vec4f(0, "_normal", "vec4f", four(normal));
    out.w_fp32(0, "_amount", "fp32", amount);
    out.w_fp32(0, "_speed", "fp32", speed);
    out.w_bool(0, "_attached", "bool", m_attached);
    out.w_u8(0, "_cam_active", "u8", u8(m_active));
    out.w_fp32(0, "_cur_cam_velocity", "fp32", cur_cam_velocity);
    out.w_fp32(0, "_camera_height_fixed", "fp32", m_camera_height_fixed);
    out.w_s32(0, "_third_person_view", "s32", m_body.third_person_view);
    out.w_vec3f(0, "_prev_cam_dir", "vec3f", m_prev_cam_dir);
    out.w_fp32(0, "_prev_cam_height", "fp32", m_prev_cam_height);
    out.w_bool(0, "_attach_exclusive", "bool", m_attach_exclusive);
    const gtl::weak_ptr<uobject> owner(&m_body);
    for (u32 kind = 0; kind < kind_count; ++kind)
        if (m_cameras[kind])
            m_cameras[kind]->save_active(out);
        else
            make_camera(kind, owner)->save_active(out);
}

void base_npc_cameras::load_active(u_archive& in, u16 version)
{
    position = three(in.r_vec4f(0, "_position"));
    direction = three(in.r_vec4f(0, "_direction"));
    normal = three(in.r_vec4f(0, "_normal"));
    amount = saved_share(in.r_fp32(0, "_amount"));
    speed = in.r_fp32(0, "_speed");
    m_attached = in.r_bool(0, "_attached");
    const u8 kind = in.r_u8(0, "_cam_active");
    if (kind < kind_count && m_cameras[kind]) {
        m_active = kind;
        m_body.active_camera = m_cameras[kind].get();
    } else
        rlog("! base_npc: saved camera %u is not one of the set's: the active one stays", kind);
    cur_cam_velocity = in.r_fp32(0, "_cur_cam_velocity");
    m_camera_height_fixed = in.r_fp32(0, "_camera_height_fixed");
    m_body.third_person_view = in.r_s32(0, "_third_person_view");
    m_prev_cam_dir = in.r_vec3f(0, "_prev_cam_dir");
    m_prev_cam_height = in.r_fp32(0, "_prev_cam_height");
    m_attach_exclusive = in.r_bool(0, "_attach_exclusive");
    m_attach_block = nullptr;
    const gtl::weak_ptr<uobject> owner(&m_body);
    for (u32 kind = 0; kind < kind_count; ++kind) {
        if (m_cameras[kind]) {
            m_cameras[kind]->load_active(in, version);
            continue;
        }
        // The records lie one after another: one the set has no camera
        // for is read into a stand-in and dropped.
        rlog("! base_npc: the save holds camera %u, which the set has not made: its record is skipped", kind);
        make_camera(kind, owner)->load_active(in, version);
    }
}
