/*
 * Writes two groups of combat values field by field into an archive the caller supplies. Neither
 * function opens or closes a record or writes a version, so the caller decides what surrounds
 * them. The sequence of calls is the sequence of fields, so reordering, adding or dropping one
 * changes the layout a reader has to follow.
 */
#include "game_data/common_combat_writer.h"

#include "core/archive/u_archive.h"

namespace vfx {

void write_common_combat_params(u_archive& out, const common_combat_params& params)
{
    out.w_fp32(0, "radius_near", "fp32", params.radius_near);
    out.w_fp32(0, "radius_far", "fp32", params.radius_far);
    out.w_u32(0, "timeout", "u32", params.timeout);
    out.w_u32(0, "update_interval", "u32", params.update_interval);
    out.w_fp32(0, "crouch_probability", "fp32", params.crouch_probability);
    out.w_fp32(0, "kneel_probability", "fp32", params.kneel_probability);
    out.w_fp32(0, "cover_probability", "fp32", params.cover_probability);
    out.w_bool(0, "kneel_after_corner", "bool", params.kneel_after_corner);
    out.w_u32(0, "timeout_goto_target", "u32", params.timeout_goto_target);
    out.w_u32(0, "time_in_cover", "u32", params.time_in_cover);
    out.w_fp32(0, "valid_cover_weight", "fp32", params.valid_cover_weight);
    out.w_u32(0, "kneel_interval", "u32", params.kneel_interval);
}

void write_common_combat_active(u_archive& out, const common_combat_active& active)
{
    out.w_u32(0, "_crouch_timer", "u32", active.crouch_left);
    out.w_u32(0, "_moving_dir_state", "u32", active.moving_dir_state);
    // The direction is left out entirely in the other states, not written as zeros, so the
    // record's length depends on the state. A reader must take the state first to know whether
    // three floats follow.
    if (active.moving_dir_state == 2)
        out.w_vec3f(0, "_moving_dir", "vec3f", {active.moving_dir[0], active.moving_dir[1], active.moving_dir[2]});
    out.w_u8(0, "_next_movement", "u8", active.next_movement);
    out.w_u32(0, "_kneel_attack_timer", "u32", active.kneel_attack_left);
    out.w_u32(0, "_in_cover_timer", "u32", active.in_cover_left);
    out.w_bool(0, "_cover_mode", "bool", active.cover_mode);
    out.w_u32(0, "_update_timer", "u32", active.update_left);
    out.w_bool(0, "_ignore_cover_on_update", "bool", active.ignore_cover_on_update);
    out.w_fp32(0, "_kneel_yaw", "fp32", active.kneel_yaw);
    out.w_u16(0, "_grenade_source", "u16", active.grenade_source);
    out.w_u32(0, "_pure_cover_combat_timer", "u32", active.pure_cover_combat_left);
}

} // namespace vfx
