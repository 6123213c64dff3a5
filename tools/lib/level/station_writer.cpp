#include "level/station_writer.h"

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

void write_station_level_part(u_archive& out, const station_level_record& record)
{
    out.w_str(0, "locator_forward", "stringz", str_shared(record.locator_forward.c_str()));
    out.w_bool(0, "locator_reverse", "bool", record.locator_reverse);
}

void write_station_state_part(u_archive& out, const station_state_record& r)
{
    out.w_u32(0, "_state", "u32", r.state);
    out.w_bool(0, "_in_use", "bool", r.in_use);
    out.w_entity_link(0, "_player", "entity_link", r.player);
    out.w_entity_link(0, "_hands", "entity_link", r.hands);
    out.w_entity_link(0, "_npc", "entity_link", r.npc);
}

void write_stand_level_part(u_archive& out, const station_level_record& record, float yaw)
{
    write_station_level_part(out, record);
    out.w_fp32(0, "yaw", "fp32", yaw);
}

void write_ladder_level_part(u_archive& out, const ladder_level_record& r)
{
    out.w_fp32(0, "threshold_offset", "fp32", r.threshold_offset);
    out.w_u8(0, "detach_side", "u8", r.detach_side);
    out.w_fp32(0, "detach_distance", "fp32", r.detach_distance);
    out.w_fp32(0, "detach_speed", "fp32", r.detach_speed);
    out.w_bool(0, "enabled", "bool", r.enabled);
    out.w_bool(0, "custom_movement", "bool", r.custom_movement);
    out.w_bool(0, "custom_civil_mode", "bool", r.custom_civil_mode);
    out.w_angle(0, "up_angle", "angle, fp32", r.up_angle);
    out.w_angle(0, "down_angle", "angle, fp32", r.down_angle);
}

void write_ladder_state_part(u_archive& out, const ladder_state_record& r)
{
    out.w_u16(0, "_player", "u16", r.player);
    out.w_fp32(0, "_player_height_last", "fp32", r.player_height_last);
    out.w_fp32(0, "_threshold_offset", "fp32", r.threshold_offset);
    out.w_bool(0, "_linked_top", "bool", r.linked_top);
    out.w_fp32(0, "_automove_dt", "fp32", r.automove_dt);
    out.w_u8(0, "_def_link_state", "u8", r.def_link_state);
    out.w_vec3f(0, "_bb_min", "vec3f", r.bb_min);
    out.w_vec3f(0, "_bb_max", "vec3f", r.bb_max);
    out.w_bool(0, "_bb_set", "bool", r.bb_set);
    out.w_u8(0, "_detach_side", "u8", r.detach_side);
    out.w_fp32(0, "_detach_distance", "fp32", r.detach_distance);
    out.w_fp32(0, "_detach_speed", "fp32", r.detach_speed);
    out.w_bool(0, "_enabled", "bool", r.enabled);
    out.w_u8(0, "_automove_complete", "u8", r.automove_complete);
}

} // namespace vfx
