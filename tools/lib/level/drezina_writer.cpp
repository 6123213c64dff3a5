/*
 * Writes the static, level and saved-state data of a rail vehicle that is also a station. Each
 * function emits fields in a fixed sequence with optional tails, so the order of the calls is the
 * format itself, and moving one shifts whatever follows it. The saved state is the longest: the
 * station's part, the movement target, the accelerations, the motion numbers, and last a tail that
 * depends on the kind of vehicle. Callbacks are written as empty throughout.
 */
#include "level/drezina_writer.h"

#include "level/station_writer.h"

#include "formats/static_data_writer.h"

namespace vfx {

namespace {

// An empty saved callback: its type 0.
void write_no_callback(u_archive& out, const char* name) { out.w_u8(0, name, "u8", 0); }

// The approach settings are constants, paired by index with their names (speed_max gets 1, dist
// 0); only the target part comes from the record. An inactive movement ends at its active flag, so
// target, path, direction and owner are absent rather than zero.
void write_goto(u_archive& out, const drezina_state_record& r)
{
    const char* const numbers[] = {"accel", "decel", "speed_min", "speed_max", "dist"};
    const float values[] = {1, 1, 0, 1, 0};
    for (u32 i = 0; i < 5; ++i)
        out.w_fp32(0, numbers[i], "fp32", values[i]);
    out.w_bool(0, "smooth_approach", "bool", true);
    for (const char* name : {"on_finished", "on_approached", "on_acceling", "on_deceling"})
        write_no_callback(out, name);
    out.w_bool(0, "active", "bool", r.goto_active);
    if (!r.goto_active)
        return;
    out.w_u16(0, "target", "u16", r.goto_target);
    out.w_fp32(0, "pathlast", "fp32", r.goto_path_last);
    out.w_u8(0, "acceldir", "u8", u8(r.goto_accel_dir));
    write_block_ref(out, r.goto_owner);
}

void write_accels(u_archive& out, const drezina_state_record& r)
{
    // A count of ~0u means the real number of entries. Any other value is written as given while
    // the loop still writes the real entries: a count of 5 with two entries gives 5 followed by
    // two.
    out.w_u32(0, "accels", "u32", r.accel_count != ~0u ? r.accel_count : u32(r.accels.size()));
    for (const drezina_accel_record& each : r.accels) {
        out.w_fp32(0, "accel", "fp32", each.accel);
        out.w_u32(0, "remove_time_u32", "u32", each.remove_time);
        out.w_fp32(0, "speed_dir", "fp32", each.speed_dir);
        out.w_fp32(0, "speed_target", "fp32", each.speed_target);
        write_block_ref(out, each.block);
    }
}

// The tail of a hand-driven vehicle. Just the pump, the brake flag, the counts and the channels
// come from the record; the rest is written at fixed resting values.
void write_hand_part(u_archive& out, const drezina_state_record& r)
{
    out.w_fp32(0, "_pump", "fp32", r.pump);
    for (const char* name : {"_pump_x", "_raskochegar", "_raskochegar_x"})
        out.w_fp32(0, name, "fp32", 0);
    out.w_u32(0, "_pump_channel", "u32", 0xFFFFFFFF);
    out.w_s32(0, "_pump_cmd_last", "s32", 0);
    out.w_fp32(0, "_npc_speed", "fp32", 0);
    out.w_bool(0, "_vs_brake", "bool", r.vs_brake);
    write_no_callback(out, "_vs_brake_cb");
    out.w_u32(0, "_state_npc", "u32", 0);
    out.w_u32(0, "_state_npc_seq", "u32", 0xFFFFFFFF);
    // Defaults to 0 because no parameter values follow it; a count set in the record changes this
    // number alone.
    out.w_u32(0, "_param_values", "u32", r.param_count != ~0u ? r.param_count : 0);
    // Same rule as the accelerations: ~0u stands for the list's real size, and the loop below goes
    // by the list whatever count was written.
    out.w_u32(0, "_channels", "u32", r.channel_count != ~0u ? r.channel_count : u32(r.channels.size()));
    for (u32 channel : r.channels) {
        out.w_u32(0, "channel", "u32", channel);
        out.w_u32(0, "seq_idx", "u32", 0);
        write_no_callback(out, "cb");
    }
}

} // namespace

// The entity's default fields come first, then the slope flag that both kinds have. Without hand
// the data stops there, and the flag itself is not written, so a reader has to know the kind from
// elsewhere.
void write_drezina_params(u_archive& out, const drezina_static_record& r)
{
    write_entity_fields(out, {});
    out.w_bool(0, "slope_enabled", "bool", r.slope_enabled);
    if (!r.hand)
        return;
    out.w_bool(0, "pump_mouse", "bool", r.pump_mouse);
    out.w_bool(0, "pump_keyboard", "bool", r.pump_keyboard);
    out.w_fp32(0, "click_power_max", "fp32", r.click_power_max);
    out.w_bool(0, "left_right_pump", "bool", r.left_right_pump);
}

bytes drezina_static_data(const drezina_static_record& record, bool tagged)
{
    return archive_bytes(tagged ? 0x01 : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", record.version);
        write_object_fields(out, {.caption = "drezina", .collideable = true, .usage_distance = record.usage_distance});
        write_drezina_params(out, record);
    });
}

void write_drezina_level_part(u_archive& out, const drezina_level_record& record)
{
    out.w_str(0, "locator_forward", "stringz", str_shared(record.locator_forward.c_str()));
    out.w_bool(0, "locator_reverse", "bool", record.locator_reverse);
}

void write_drezina_state_part(u_archive& out, const drezina_state_record& r, drezina_kind kind)
{
    write_station_state_part(out, {.state = r.station_state, .in_use = r.in_use, .player = r.player, .hands = r.hands, .npc = r.npc});
    write_goto(out, r);
    write_accels(out, r);
    out.w_vec4f(0, "_last_pos", "vec4f", {r.last_pos[0], r.last_pos[1], r.last_pos[2], r.last_pos[3]});
    out.w_vec4f(0, "_lin_vel", "vec4f", {r.lin_vel[0], r.lin_vel[1], r.lin_vel[2], r.lin_vel[3]});
    // Paired by index with r.numbers, so the record must fill it in this order: numbers[0] is
    // "_accel", numbers[5] is "_speed" and numbers[9] is "_slope_cooldown". A name added here
    // needs the loop's bound and the record's array to grow with it.
    const char* const numbers[] = {"_accel",     "_last_height", "_slope",      "_slope_sign",
                                   "_track_pos", "_speed",       "_speed_last", "_slope_threshold",
                                   "_slope_min_time", "_slope_cooldown"};
    for (u32 i = 0; i < 10; ++i)
        out.w_fp32(0, numbers[i], "fp32", r.numbers[i]);
    out.w_s32(0, "_last_tuk_start_zone", "s32", r.tuk_start_zone);
    out.w_s32(0, "_last_tuk_end_zone", "s32", r.tuk_end_zone);
    out.w_bool8_bits(0, "flags0", "bool8", r.flags0);
    out.w_u32(0, "channel", "u32", r.channel);
    out.w_u16(0, "part_id", "u16", r.part_id);
    write_block_ref(out, r.motion_source);
    // The kind picks the tail but is not written: a hand vehicle gets the pump and channel part,
    // any other just its two acceleration flags. The caller must pass the kind that the reader
    // will assume.
    if (kind == drezina_kind::hand) {
        write_hand_part(out, r);
    } else {
        out.w_bool(0, "_accel_fwd", "bool", r.accel_fwd);
        out.w_bool(0, "_accel_bwd", "bool", r.accel_bwd);
    }
}

} // namespace vfx
