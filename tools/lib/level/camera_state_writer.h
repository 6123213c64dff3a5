#pragma once
// Writers of the saved states of a body's cameras, in the form the
// cameras read them back.
//
// The shot effector's: "f_angle_vert",
// "f_angle_vert_frac", "f_angle_horz", "f_angle_horz_step",
// "f_last_delta_vert", "f_last_delta_horz" (fp32), "m_last_seed" (s32),
// "flags0" (u8: bit 0 active, 1 single shoot, 2 last delta ready), then the
// camera effector's "old_h", "old_v" (fp32).
//
// The camera base's: "_position", "_direction", "_normal", "_last_p",
// "_last_d", "_last_n" (vec3f), "_att_offset" (pose), "_att_entity" (u16
// object id, 0xFFFF none), only with an object "_att_attp_id" (u32 CRC of
// the point's name, 0xFFFFFFFF none), "_use_rotation",
// "_use_rotation_target", "_use_rotation_speed" (fp32), "blend_start",
// "blend_finish" (u32 ages: 0xFFFFFFFF never, 0xFFFFFFFE the moment 0), the
// target limits and, while the blend runs, the limits it started from
// ("yaw", "soft_yaw", "pitch", "soft_pitch" vec2f, "factor" fp32).
//
// The first-eye camera's is the camera base's. The look cameras' (look and
// free look) is the base's, then "_prev_dist" and "_dist" (fp32). The
// station camera's is the base's, then "_last_yaw" (fp32), "_side_factor"
// (bool), "_hpivot", "_vpivot" (vec3f), "_hpivot_dist", "_vpivot_dist"
// (fp32).
//
// The player's camera target: "target" (u16 entity id, 0xFFFF none: then
// nothing more), "flags" (bool8: bit 0 the inertia values follow, bit 1
// a locking callback follows), the callback's "type" (u8; the writer
// writes empty callbacks, type 0), "attp_id" (u16), "blend_start",
// "blend_finish" (u32 ages), then with bit 0 "inertion", "noinput_angle"
// (fp32) and "noinput_delay" (u32).

#include "formats/content_writers.h"
#include "core/math/matrix.h"

namespace vfx {

struct shot_effector_state {
    float angle_vert = 0;
    float angle_vert_frac = 1;
    float angle_horz = 0;
    float angle_horz_step = 0;
    float last_delta_vert = 0;
    float last_delta_horz = 0;
    s32 last_seed = 0;
    u8 flags0 = 0;
    float old_h = 0;
    float old_v = 0;
};

void write_shot_effector_state(u_archive& out, const shot_effector_state& state);
bytes shot_effector_state_bytes(const shot_effector_state& state, u8 options);

struct camera_limits_state {
    _vec2<float> yaw = {0, 0};
    _vec2<float> soft_yaw = {0, 0};
    _vec2<float> pitch = {0, 0};
    _vec2<float> soft_pitch = {0, 0};
    float factor = 0;
};

struct camera_base_state {
    _vec3<float> position = {0, 0, 0};
    _vec3<float> direction = {0, 0, 1};
    _vec3<float> normal = {0, 1, 0};
    _vec3<float> last_p = {0, 0, 0};
    _vec3<float> last_d = {0, 0, 1};
    _vec3<float> last_n = {0, 1, 0};
    _matrix att_offset = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    u16 att_entity = 0xFFFF;
    u32 att_attp_crc = 0xFFFFFFFF;
    float use_rotation = 0;
    float use_rotation_target = 0;
    float use_rotation_speed = 0;
    u32 blend_start_age = 0xFFFFFFFE;
    u32 blend_finish_age = 0xFFFFFFFE;
    camera_limits_state limits_to;
    // Written only when set; the camera reads it while its blend runs.
    bool with_limits_from = false;
    camera_limits_state limits_from;
};

void write_camera_base_state(u_archive& out, const camera_base_state& state);
bytes camera_base_state_bytes(const camera_base_state& state, u8 options);

struct look_camera_state {
    camera_base_state base;
    float prev_dist = 0;
    float dist = 0;
};

void write_look_camera_state(u_archive& out, const look_camera_state& state);

struct station_camera_state {
    camera_base_state base;
    float last_yaw = 0;
    bool side_factor = false;
    _vec3<float> hpivot = {0, 0, 0};
    _vec3<float> vpivot = {0, 0, 0};
    float hpivot_dist = 0;
    float vpivot_dist = 0;
};

void write_station_camera_state(u_archive& out, const station_camera_state& state);

struct player_camera_target_state {
    u16 target = 0xFFFF;
    u8 flags = 0;
    u16 attp_id = 0xFFFF;
    u32 blend_start_age = 0xFFFFFFFE;
    u32 blend_finish_age = 0xFFFFFFFE;
    float inertion = 0;
    float noinput_angle = 0;
    u32 noinput_delay = 0;
};
void write_player_camera_target(u_archive& out, const player_camera_target_state& state);
bytes player_camera_target_bytes(const player_camera_target_state& state, u8 options);

// A body's camera set as its save holds it: the set's own fields, then the
// six cameras' records (first eye, ladder, look, free look, station,
// locked).
struct camera_set_state {
    _vec3<float> position = {0, 0, 0};
    _vec3<float> direction = {0, 0, 1};
    _vec3<float> normal = {0, 1, 0};
    float amount = 1;
    float speed = 0;
    bool attached = false;
    u8 cam_active = 0;
    float cur_cam_velocity = 0;
    float camera_height_fixed = 0;
    s32 third_person_view = 0;
    _vec3<float> prev_cam_dir = {0, 0, 1};
    float prev_cam_height = 0;
    bool attach_exclusive = false;
    camera_base_state first_eye, ladder;
    look_camera_state look, free_look;
    station_camera_state station;
    camera_base_state locked;
};

void write_camera_set_state(u_archive& out, const camera_set_state& state);

// What a script asks of a body's view, for the fuzzing of the set: attach
// to a target (0 none, 1 a live object, 2 one removed since) at a point
// and a blend speed, then let it go at another, keeping the rotation or
// not.
struct camera_attach_request {
    u8 target = 1;
    u16 attp = 1;
    float accrue = 2;
    float falloff = 2;
    bool keep_rot = false;
};

void write_camera_attach_request(u_archive& out, const camera_attach_request& request);

} // namespace vfx
