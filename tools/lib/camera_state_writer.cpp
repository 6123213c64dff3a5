/*
 * Writes a shot effector's saved state to an archive in a fixed field order, or returns it as
 * bytes through the same writer.
 */
#include "camera_state_writer.h"

#include "core/archive/u_archive.h"

namespace vfx {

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
    // The lambda refers to `state` without copying it; `options` goes only to `archive_bytes` and
    // does not change which fields are written.
    return archive_bytes(options, [&](u_archive& out) { write_shot_effector_state(out, state); });
}

} // namespace vfx
