/*
 * Writes the level data and saved state of stations, stands and ladders as archive fields, taking
 * plain records as input. The level and state writers add their fields to an archive the caller
 * has open, while the ladder's static record is built as a complete byte buffer. Larger parts are
 * made from smaller ones: the stand extends the station's level part, and the station's state
 * embeds a block reference. Fields go out in call order, so reordering calls changes the record.
 */
#include "level/station_writer.h"

#include "core/archive/u_archive.h"
#include "animation/skeleton/variant.h"
#include "core/strings/str_shared.h"
#include "level/entity_list_writer.h"

namespace vfx {

void write_station_level_part(u_archive& out, const station_level_record& record)
{
    out.w_str(0, "locator_forward", "stringz", str_shared(record.locator_forward.c_str()));
    out.w_bool(0, "locator_reverse", "bool", record.locator_reverse);
}

// An absent reference is `has_data` = false and nothing more; the other members of `ref` are then
// ignored. A present one has four further fields.
void write_block_ref(u_archive& out, const saved_block_ref& ref)
{
    out.w_bool(0, "has_data", "bool", ref.present);
    if (!ref.present)
        return;
    out.w_u16(0, "entity", "u16", ref.entity);
    out.w_str(0, "name", "stringz", str_shared(ref.graph.c_str()));
    out.w_u16(0, "idx", "u16", ref.graph_index);
    out.w_u16(0, "block", "u16", ref.block);
}

void write_station_state_part(u_archive& out, const station_state_record& r)
{
    // The mixer's part is written from a default-constructed value, so nothing in `r` influences
    // it. It has to stay ahead of "_state".
    write_mixer_state(out, {});
    out.w_u32(0, "_state", "u32", r.state);
    write_block_ref(out, r.control);
    out.w_entity_link(0, "_player", "entity_link", r.player);
    out.w_entity_link(0, "_hands", "entity_link", r.hands);
    out.w_entity_link(0, "_npc", "entity_link", r.npc);
    // Packs three bools into one byte. With locator_reverse and refresh_user_pose set and in_use
    // clear, the result is 1 | 0 | 4 = 5.
    const u8 flags = u8((r.locator_reverse ? 1 : 0) | (r.in_use ? 2 : 0) | (r.refresh_user_pose ? 4 : 0));
    out.w_bool8_bits(0, "flags0", "bool8", flags);
    // ~0u means "use the real size". Any other param_count is written as given while the loop
    // below still follows `params`: a count of 5 with two values writes 5 and then two sections.
    out.w_u32(0, "_param_values", "u32", r.param_count != ~0u ? r.param_count : u32(r.params.size()));
    for (float value : r.params)
        if (u_archive_ptr section = out.do_w_section(0, "param", "section"))
            uskeleton::variant::number(value).save(*section);
}

void write_stand_level_part(u_archive& out, const station_level_record& record, float yaw)
{
    write_station_level_part(out, record);
    out.w_fp32(0, "yaw", "fp32", yaw);
}

bytes ladder_static_data_record(const static_params_fields& object, const ladder_static_record& record)
{
    // The lambda borrows both records by reference, so it must run while this call is still
    // active. The version goes in ahead of the object's fields.
    return archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", object.version);
        write_object_fields(out, object);
        out.w_fp32(0, "threshold", "fp32", record.threshold);
        out.w_fp32(0, "ladder_speed", "fp32", record.ladder_speed);
    });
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

// The state record is filled separately from the level record and has other defaults:
// detach_distance is 0.6 there but 0 here. A caller who wants both to agree must set the shared
// values in each. "_player" is a plain u16, not an entity link as in the station's state.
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
