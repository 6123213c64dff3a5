/*
 * Turns plain camera state structs into archive fields, one write call per field in a fixed order.
 * Larger records are built by calling the writers of smaller ones on the same archive, so a change
 * to the base camera's record changes all six cameras in the set. Some fields go out only under a
 * condition, which makes record lengths vary. The functions returning bytes run the same writers
 * inside archive_bytes.
 */
#include "level/camera_state_writer.h"

#include "core/archive/u_archive.h"

namespace vfx {

// No field here is conditional, and flags0 goes out as given: its bits are not checked against the
// deltas, so the caller keeps the two in agreement.
void write_shot_effector_state(u_archive& out, const shot_effector_state& s)
{
    out.w_fp32(0, "f_angle_vert", "fp32", s.angle_vert);
    out.w_fp32(0, "f_angle_vert_frac", "fp32", s.angle_vert_frac);
    out.w_fp32(0, "f_angle_horz", "fp32", s.angle_horz);
    out.w_fp32(0, "f_angle_horz_step", "fp32", s.angle_horz_step);
    out.w_fp32(0, "f_last_delta_vert", "fp32", s.last_delta_vert);
    out.w_fp32(0, "f_last_delta_horz", "fp32", s.last_delta_horz);
    out.w_s32(0, "m_last_seed", "s32", s.last_seed);
    out.w_u8(0, "flags0", "u8", s.flags0);
    out.w_fp32(0, "old_h", "fp32", s.old_h);
    out.w_fp32(0, "old_v", "fp32", s.old_v);
}

bytes shot_effector_state_bytes(const shot_effector_state& state, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_shot_effector_state(out, state); });
}

namespace {

// Target and starting limits use identical field names, so only their order in the record tells
// them apart.
void write_limits(u_archive& out, const camera_limits_state& l)
{
    out.w_vec2f(0, "yaw", "vec2f", l.yaw);
    out.w_vec2f(0, "soft_yaw", "vec2f", l.soft_yaw);
    out.w_vec2f(0, "pitch", "vec2f", l.pitch);
    out.w_vec2f(0, "soft_pitch", "vec2f", l.soft_pitch);
    out.w_fp32(0, "factor", "fp32", l.factor);
}

} // namespace

void write_camera_base_state(u_archive& out, const camera_base_state& s)
{
    out.w_vec3f(0, "_position", "vec3f", s.position);
    out.w_vec3f(0, "_direction", "vec3f", s.direction);
    out.w_vec3f(0, "_normal", "vec3f", s.normal);
    out.w_vec3f(0, "_last_p", "vec3f", s.last_p);
    out.w_vec3f(0, "_last_d", "vec3f", s.last_d);
    out.w_vec3f(0, "_last_n", "vec3f", s.last_n);
    out.w_pose(0, "_att_offset", "pose, matrix", s.att_offset);
    out.w_u16(0, "_att_entity", "u16", s.att_entity);
    // Without an object the point's CRC is dropped even if one is set; with object 12 it is
    // written even when it is 0xFFFFFFFF.
    if (s.att_entity != 0xFFFF)
        out.w_u32(0, "_att_attp_id", "u32", s.att_attp_crc);
    out.w_fp32(0, "_use_rotation", "fp32", s.use_rotation);
    out.w_fp32(0, "_use_rotation_target", "fp32", s.use_rotation_target);
    out.w_fp32(0, "_use_rotation_speed", "fp32", s.use_rotation_speed);
    out.w_u32(0, "blend_start", "u32", s.blend_start_age);
    out.w_u32(0, "blend_finish", "u32", s.blend_finish_age);
    write_limits(out, s.limits_to);
    // The flag itself is not archived, so it must be true exactly when the ages describe a running
    // blend, or the record does not match what the camera reads.
    if (s.with_limits_from)
        write_limits(out, s.limits_from);
}

bytes camera_base_state_bytes(const camera_base_state& state, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_camera_base_state(out, state); });
}

void write_look_camera_state(u_archive& out, const look_camera_state& s)
{
    // The base record varies in length, so the two distances after it have no fixed offset.
    write_camera_base_state(out, s.base);
    out.w_fp32(0, "_prev_dist", "fp32", s.prev_dist);
    out.w_fp32(0, "_dist", "fp32", s.dist);
}

void write_station_camera_state(u_archive& out, const station_camera_state& s)
{
    write_camera_base_state(out, s.base);
    out.w_fp32(0, "_last_yaw", "fp32", s.last_yaw);
    out.w_bool(0, "_side_factor", "bool", s.side_factor);
    out.w_vec3f(0, "_hpivot", "vec3f", s.hpivot);
    out.w_vec3f(0, "_vpivot", "vec3f", s.vpivot);
    out.w_fp32(0, "_hpivot_dist", "fp32", s.hpivot_dist);
    out.w_fp32(0, "_vpivot_dist", "fp32", s.vpivot_dist);
}

void write_player_camera_target(u_archive& out, const player_camera_target_state& s)
{
    out.w_u16(0, "target", "u16", s.target);
    // Without a target the other members are ignored, flags included.
    if (s.target == 0xFFFF)
        return;
    out.w_bool8_bits(0, "flags", "bool8", s.flags);
    // Flags 3 puts the type here and the inertia values at the end, flags 2 only the type, flags 1
    // only the inertia values.
    if (s.flags & 0x2)
        out.w_u8(0, "type", "u8", 0);
    out.w_u16(0, "attp_id", "u16", s.attp_id);
    out.w_u32(0, "blend_start", "u32", s.blend_start_age);
    out.w_u32(0, "blend_finish", "u32", s.blend_finish_age);
    if (s.flags & 0x1) {
        out.w_fp32(0, "inertion", "fp32", s.inertion);
        out.w_fp32(0, "noinput_angle", "fp32", s.noinput_angle);
        out.w_u32(0, "noinput_delay", "u32", s.noinput_delay);
    }
}

bytes player_camera_target_bytes(const player_camera_target_state& state, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_player_camera_target(out, state); });
}

namespace {

// Widens a vector with a fourth component of 0 for fields stored as vec4f: {1, 2, 3} becomes {1,
// 2, 3, 0}.
_vec4<float> four(const _vec3<float>& v) { return {v.x, v.y, v.z, 0}; }

} // namespace

void write_camera_set_state(u_archive& out, const camera_set_state& s)
{
    out.w_vec4f(0, "_position", "vec4f", four(s.position));
    out.w_vec4f(0, "_direction", "vec4f", four(s.direction));
    out.w_vec4f(0, "_normal", "vec4f", four(s.normal));
    out.w_fp32(0, "_amount", "fp32", s.amount);
    out.w_fp32(0, "_speed", "fp32", s.speed);
    out.w_bool(0, "_attached", "bool", s.attached);
    out.w_u8(0, "_cam_active", "u8", s.cam_active);
    out.w_fp32(0, "_cur_cam_velocity", "fp32", s.cur_cam_velocity);
    out.w_fp32(0, "_camera_height_fixed", "fp32", s.camera_height_fixed);
    out.w_s32(0, "_third_person_view", "s32", s.third_person_view);
    // Stays three floats wide, unlike the vectors at the top of the record.
    out.w_vec3f(0, "_prev_cam_dir", "vec3f", s.prev_cam_dir);
    out.w_fp32(0, "_prev_cam_height", "fp32", s.prev_cam_height);
    out.w_bool(0, "_attach_exclusive", "bool", s.attach_exclusive);
    // All six cameras are written whatever cam_active holds, and no marker is written between
    // them, so their order must match the reader's.
    write_camera_base_state(out, s.first_eye);
    write_camera_base_state(out, s.ladder);
    write_look_camera_state(out, s.look);
    write_look_camera_state(out, s.free_look);
    write_station_camera_state(out, s.station);
    write_camera_base_state(out, s.locked);
}

void write_camera_attach_request(u_archive& out, const camera_attach_request& r)
{
    // All five fields are written for every target, so a request with target 0 still carries a
    // point and both speeds.
    out.w_u8(0, "target", "u8", r.target);
    out.w_u16(0, "attp", "u16", r.attp);
    out.w_fp32(0, "accrue", "fp32", r.accrue);
    out.w_fp32(0, "falloff", "fp32", r.falloff);
    out.w_bool(0, "keep_rot", "bool", r.keep_rot);
}

} // namespace vfx
