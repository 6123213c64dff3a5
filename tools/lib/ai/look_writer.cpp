/*
 * Turns plain field structs into the look manager's saved record, one typed and named archive
 * write per field. write_look_manager lays out the whole record and hands its three interest lists
 * to write_interests, which puts a count before the entries. Fields with no member in the structs
 * go out as constants. The sequence of calls is the layout, so moving a write changes the record.
 */
#include "ai/look_writer.h"

#include "core/archive/u_archive.h"

namespace look_state {

namespace {

void write_interest(u_archive& out, const interest_fields& i)
{
    out.w_vec4f(0, "pos", "vec4f", {i.pos[0], i.pos[1], i.pos[2], i.pos[3]});
    out.w_u8(0, "type", "u8", 0);
    out.w_u16(0, "target", "u16", i.target);
    out.w_u32(0, "start_time", "u32", i.start_age);
    out.w_u32(0, "end_time", "u32", i.end_age);
    out.w_fp32(0, "interest", "fp32", i.interest);
    out.w_fp32(0, "ramp", "fp32", i.ramp);
    out.w_fp32(0, "speed_coef", "fp32", i.speed_coef);
    out.w_fp32(0, "eyes_speed_coef", "fp32", i.eyes_speed_coef);
    out.w_bool(0, "look_at_target", "bool", i.look_at_target);
    out.w_bool(0, "enabled", "bool", i.enabled);
    out.w_u32(0, "enable_time", "u32", i.enable_time);
    out.w_fp32(0, "look_probability", "fp32", i.look_probability);
    out.w_fp32(0, "max_angle", "fp32", i.max_angle);
}

} // namespace

void write_interests(u_archive& out, const std::vector<interest_fields>& items, u32 count)
{
    // An explicit count is written unchecked against the list: two items with count 5 announce 5
    // entries and supply 2. 0xFFFFFFFF selects the real size, so that number itself cannot be
    // announced.
    out.w_u32(0, "items", "u32", count == 0xFFFFFFFF ? u32(items.size()) : count);
    for (const interest_fields& each : items)
        write_interest(out, each);
}

void write_look_manager(u_archive& out, const manager_fields& m)
{
    out.w_vec4f(0, "_viewtarget", "vec4f", {0, 1.5f, 6, 1});
    write_interests(out, m.tactical);
    write_interests(out, m.random);
    out.w_u32(0, "_light_update", "u32", 300);
    out.w_u32(0, "_heavy_update", "u32", 0);
    write_interests(out, m.synthetic, m.synthetic_count);
    out.w_u16(0, "_look_target", "u16", m.look_target);
    out.w_vec2f(0, "_goal_head", "vec2f", {m.goal_head[0], m.goal_head[1]});
    out.w_vec2f(0, "_goal_aim", "vec2f", {0, 0});
    out.w_vec2f(0, "_goal_aim_corr", "vec2f", {0, 0});
    out.w_fp32(0, "_goal_speed_coef", "fp32", 0.5f);
    out.w_fp32(0, "_eyes_speed_coef", "fp32", 1.0f);
    out.w_u8(0, "_aim_mode", "u8", m.aim_mode);
    out.w_u32(0, "_look_target_idx", "u32", m.look_target_index);
    out.w_u8(0, "_tactical_mode", "u8", m.tactical_mode);
    out.w_bool8_bits(0, "flags", "bool8", m.flags);
    out.w_fp32(0, "_interest_none._speed", "fp32", -1);
    // Mode 3 alone has these two trailing fields. With the default mode 2 the record ends at the
    // speed above.
    if (m.aim_mode == 3) {
        out.w_u32(0, "_ignore_angle_timeout", "u32", m.ignore_angle_timeout);
        out.w_u32(0, "_ignore_angle_timer", "u32", m.ignore_angle_timer);
    }
}

} // namespace look_state
