#pragma once
// Writers of the saved states of a body's cameras, in the form the
// cameras read them back. So far the shot effector's: "f_angle_vert",
// "f_angle_vert_frac", "f_angle_horz", "f_angle_horz_step",
// "f_last_delta_vert", "f_last_delta_horz" (fp32), "m_last_seed" (s32),
// "flags0" (u8: bit 0 active, 1 single shoot, 2 last delta ready), then the
// camera effector's "old_h", "old_v" (fp32).

#include "content_writers.h"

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

} // namespace vfx
