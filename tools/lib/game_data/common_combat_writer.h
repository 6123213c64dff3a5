#pragma once
// The human brain's open-combat records: the "common" sub-section of its
// "common_combat" level data (twelve parameters in file order) and the
// common combat task's active record after the scripted task's (deadlines
// as the time left: 0 unset, 0xFFFFFFFF past; "_moving_dir" only in state
// 2; the grenade source as a cover id, 0xFFFF none).
//
//   vfx::write_common_combat_params(out, {.radius_far = 12});
//
// Tools code: plain values in, bytes out.

#include "core/types.h"

class u_archive;

namespace vfx {

struct common_combat_params {
    float radius_near = 3, radius_far = 10;
    u32 timeout = 2000, update_interval = 3000;
    float crouch_probability = 0.3f, kneel_probability = 0.4f, cover_probability = 0.2f;
    bool kneel_after_corner = false;
    u32 timeout_goto_target = 8000, time_in_cover = 10000;
    float valid_cover_weight = 0.5f;
    u32 kneel_interval = 3000;
};

struct common_combat_active {
    u32 crouch_left = 0;
    u32 moving_dir_state = 0;
    float moving_dir[3] = {0, 0, 1};
    u8 next_movement = 255;
    u32 kneel_attack_left = 0, in_cover_left = 0;
    bool cover_mode = false;
    u32 update_left = 0;
    bool ignore_cover_on_update = false;
    float kneel_yaw = 0;
    u16 grenade_source = 0xFFFF;
    u32 pure_cover_combat_left = 0;
};

void write_common_combat_params(u_archive& out, const common_combat_params& params);
// Only the task's own fields: the caller writes the scripted task's first.
void write_common_combat_active(u_archive& out, const common_combat_active& active);

} // namespace vfx
