/*
 * Applies recoil held as angles and carries it through saves. The angles are subtracted either
 * from a caller's pitch and yaw or, in process, from the heading of a direction vector, where a
 * positive vertical angle lifts the view. Loading and saving mirror each other field by field, and
 * the derived class runs the base's part before its own two values, so a change on one side needs
 * the same change on the other.
 */
#include "game/player/shot_effector.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "game/cameras/ccamera_base.h"

void cweapon_shot_effector::clear()
{
    active = false;
    angle_vert = 0;
    angle_horz = 0;
    last_seed = 0;
}

void cweapon_shot_effector::apply_last_angles(float* pitch, float* yaw) const
{
    *pitch -= last_delta_vert;
    *yaw -= last_delta_horz;
}

void cweapon_shot_effector::apply_delta_angles(float* pitch, float* yaw) const
{
    *pitch -= angle_vert;
    *yaw -= angle_horz;
}

void cweapon_shot_effector::load_active(u_archive& in, u16)
{
    angle_vert = in.r_fp32(0, "f_angle_vert");
    angle_vert_frac = in.r_fp32(0, "f_angle_vert_frac");
    angle_horz = in.r_fp32(0, "f_angle_horz");
    angle_horz_step = in.r_fp32(0, "f_angle_horz_step");
    last_delta_vert = in.r_fp32(0, "f_last_delta_vert");
    last_delta_horz = in.r_fp32(0, "f_last_delta_horz");
    last_seed = in.r_s32(0, "m_last_seed");
    const u8 flags = in.r_u8(0, "flags0");
    active = (flags & flag_active) != 0;
    single_shoot = (flags & flag_single_shoot) != 0;
    last_delta_ready = (flags & flag_last_delta_ready) != 0;
}

void cweapon_shot_effector::save_active(u_archive& out) const
{
    out.w_fp32(0, "f_angle_vert", "fp32", angle_vert);
    out.w_fp32(0, "f_angle_vert_frac", "fp32", angle_vert_frac);
    out.w_fp32(0, "f_angle_horz", "fp32", angle_horz);
    out.w_fp32(0, "f_angle_horz_step", "fp32", angle_horz_step);
    out.w_fp32(0, "f_last_delta_vert", "fp32", last_delta_vert);
    out.w_fp32(0, "f_last_delta_horz", "fp32", last_delta_horz);
    out.w_s32(0, "m_last_seed", "s32", last_seed);
    // The three switches share one byte: active with a ready last delta but no single-shot mode
    // gives 0x1 | 0x4 = 5, which load_active splits with the same masks.
    const u8 flags = (active ? flag_active : 0) | (single_shoot ? flag_single_shoot : 0) |
                     (last_delta_ready ? flag_last_delta_ready : 0);
    out.w_u8(0, "flags0", "u8", flags);
}

void ccamera_shot_effector::load_active(u_archive& in, u16 version)
{
    cweapon_shot_effector::load_active(in, version);
    old_h = in.r_fp32(0, "old_h");
    old_v = in.r_fp32(0, "old_v");
}

void ccamera_shot_effector::save_active(u_archive& out) const
{
    cweapon_shot_effector::save_active(out);
    out.w_fp32(0, "old_h", "fp32", old_h);
    out.w_fp32(0, "old_v", "fp32", old_v);
}

bool ccamera_shot_effector::process(int, _vec3<float>& d, int)
{
    if (!active)
        return true;
    float vertical = angle_vert, horizontal = angle_horz;
    // Single-shot mode turns by the last shot's deltas instead of the accumulated angles.
    if (single_shoot) {
        if (!last_delta_ready)
            return true;
        vertical = last_delta_vert;
        horizontal = last_delta_horz;
    }
    const view_heading now = heading_of(d);
    const float p = now.pitch - vertical, h = now.yaw - horizontal;
    // The vector is rebuilt from the angles alone, so its old length is lost. A turned pitch of
    // -0.1 with yaw 0 gives about (0, 0.1, 0.995).
    d = {std::sin(h) * std::cos(p), -std::sin(p), std::cos(h) * std::cos(p)};
    return true;
}
