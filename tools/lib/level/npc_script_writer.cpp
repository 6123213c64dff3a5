#include "level/npc_script_writer.h"

#include "core/archive/u_archive.h"

namespace vfx {

script_block goto_target_block(const goto_target_record& record)
{
    return {"actions/goto_target", [record](u_archive& out) {
                out.w_fp32(0, "target_range", "fp32", record.target_range);
                out.w_fp32(0, "not_going_range", "fp32", record.not_going_range);
                out.w_u8(0, record.version0 ? "movement_type" : "goto_movement_type", "u8", record.movement_type);
                out.w_u8(0, "arrival_type", "u8", record.arrival_type);
                out.w_bool8_bits(0, "flags", "bool8", record.flags);
            }};
}

script_block fallback_block(u32 min_radius, u32 max_radius)
{
    return {"actions/fallback", [=](u_archive& out) {
                out.w_u32(0, "min_radius", "u32", min_radius);
                out.w_u32(0, "max_radius", "u32", max_radius);
            }};
}

script_block play_path_block(u16 start_point, bool start_from_nearest)
{
    return {"actions/play path", [=](u_archive& out) {
                out.w_entity_link(0, "start_point", "entity_link", start_point);
                out.w_bool(0, "start_from_nearest", "bool", start_from_nearest);
            }};
}

script_block check_movement_block(float dist, float angle, bool check_npc)
{
    return {"actions/npc/check_movement", [=](u_archive& out) {
                out.w_fp32(0, "dist", "fp32", dist);
                out.w_angle(0, "angle", "angle, fp32", angle);
                out.w_bool(0, "check_npc", "bool", check_npc);
            }};
}

} // namespace vfx
