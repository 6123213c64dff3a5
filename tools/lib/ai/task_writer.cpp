/*
 * Writes saved AI task and brain records field by field, and separately fills a script with parts.
 * The writers put values into the archive straight from the given structs, so the order of the
 * calls is the layout and must stay in step with the loaders. Records nest by prefix: the
 * selector's starts with the scripted task's, and the AI brain's starts with the plain brain's.
 * The follow, lead and search writers emit only their own fields, so a caller writes the
 * selector's record first.
 */
#include "ai/task_writer.h"

#include "ai/ai_state_writer.h"
#include "ai/look_writer.h"
#include "ai/scripts/ai_script.h"
#include "animation/skeleton/ground_pos.h"
#include "core/archive/u_archive.h"

namespace ai_state {

// Stops at the first refused part, and the parts added before it stay in `script`. An empty list
// succeeds and adds nothing.
bool build_script(ai_script& script, std::initializer_list<script_part> parts)
{
    for (const script_part& each : parts) {
        const ai::parts code = ai::parts(each.code);
        // `has_value` alone picks the overload, so a value of 0 is still passed on:
        // {ai::part_set_fail_scr, 0, exit_part} adds the part with the value 0.
        ai_script_part* part = each.has_value ? script.parts.add(code, each.value) : script.parts.add(code);
        if (!part)
            return false;
        // The two flags are separate bits: 2 sets only `_on_exit`, 3 sets both, and 0 clears both
        // on the new part.
        part->_on_enter = (each.flags & enter_part) != 0;
        part->_on_exit = (each.flags & exit_part) != 0;
    }
    return true;
}

void write_scripted_task(u_archive& out, const task_fields& f)
{
    out.w_u32(0, "_part_stage", "u32", f.part_stage);
    out.w_bool(0, "has_script", "bool", f.has_script);
    // Without a script the record is shorter: `src` and `id` are left out, whatever `f` holds in
    // them.
    if (f.has_script) {
        out.w_u8(0, "src", "u8", f.src);
        out.w_u32(0, "id", "u32", f.id);
    }
    out.w_u32(0, "_part_idx", "u32", f.part_idx);
    // Two empty callbacks (type 0).
    out.w_u8(0, "type", "u8", 0);
    // Both callbacks carry the same field name, so only their place in the sequence tells them
    // apart.
    out.w_u8(0, "type", "u8", 0);
    out.w_u8(0, "_partstatus", "u8", f.partstatus);
    // The age goes out as given, with no conversion here, though the field is named a time.
    out.w_u32(0, "_cur_part_started_time", "u32", f.started_age);
    out.w_bool(0, "_locked", "bool", f.locked);
}

void write_brain_fields(u_archive& out, const look_state::manager_fields& look)
{
    // One zeroed array serves both lists; the count of 5 in the calls must not exceed its length.
    const u32 clear[5] = {0, 0, 0, 0, 0};
    out.w_flags32(0, "_mem", "flags32", 0);
    out.w_u32_words(0, "_preconds", "u32_array", clear, 5);
    out.w_u32_words(0, "_mem_preconds", "u32_array", clear, 5);
    out.w_u16(0, "_prv_enemy", "u16", 0xFFFF);
    out.w_u16(0, "_enemy", "u16", 0xFFFF);
    driver_fields idle;
    // Only the goal type is set by hand; the rest of the driver keeps the defaults of
    // `driver_fields`.
    idle.path.goaltype = 0;
    write_driver(out, idle);
    look_state::write_look_manager(out, look);
    out.w_bool(0, "valid", "bool", false);
}

void write_ai_brain_fields(u_archive& out)
{
    // Uses the default `look`, so a caller here cannot choose the look manager's state.
    write_brain_fields(out);
    // The flag is true, so the origin below counts as a real saved position rather than as none.
    out.w_bool(0, "_save_position_valid", "bool", true);
    out.w_vec3f(0, "_save_position", "vec3f", {0, 0, 0});
    save_ground_pos(out, ground::pos::invalid());
    out.w_u32(0, "_melee_attacks", "u32", 0);
}

void write_selector_task(u_archive& out, const task_fields& fields, u32 cur_id, u32 dest_id, u32 fail_id)
{
    // This part varies in length with `has_script`; the three ids follow it directly either way.
    write_scripted_task(out, fields);
    out.w_u32(0, "_cur_scr_id", "u32", cur_id);
    out.w_u32(0, "_dest_scr_id", "u32", dest_id);
    out.w_u32(0, "_fail_scr_id", "u32", fail_id);
}

void write_follow_task(u_archive& out, const follow_fields& fields)
{
    // The names pair with `fields.bands` by index, so both must keep one order: with the defaults,
    // index 2 writes "near_distance_min" as 1.
    static const char* const band_names[6] = {"follow_distance_min", "follow_distance_max", "near_distance_min",
                                              "near_distance_max",   "far_distance_min",    "far_distance_max"};
    // With `no_block` false nothing marks the gap, so the caller's own reference must be written
    // before this call.
    if (fields.no_block)
        out.w_bool(0, "has_data", "bool", false);
    for (u32 i = 0; i < 6; ++i)
        out.w_fp32(0, band_names[i], "fp32", fields.bands[i]);
    out.w_u32(0, "_leader_visible", "u32", fields.leader_visible);
    out.w_u32(0, "_leader_near", "u32", fields.leader_near);
    out.w_u32(0, "_next_dist_update", "u32", fields.next_dist_update);
    out.w_bool(0, "_goto_waitpoint", "bool", fields.goto_waitpoint);
    out.w_bool(0, "_resume_following", "bool", fields.resume_following);
    out.w_bool(0, "_first_facing", "bool", fields.first_facing);
    out.w_vec3f(0, "_pos", "vec3f", {fields.mark[0], fields.mark[1], fields.mark[2]});
    out.w_fp32(0, "_tolerance", "fp32", fields.tolerance);
}

void write_lead_task(u_archive& out, const lead_fields& fields)
{
    // Three min and max pairs, then a single distance: index 6 is "success_distance", 8 by
    // default.
    static const char* const names[7] = {"wait_distance_min",     "wait_distance_max",     "lead_distance_min",
                                          "lead_distance_max",     "retrieve_distance_min", "retrieve_distance_max",
                                          "success_distance"};
    if (fields.no_block)
        out.w_bool(0, "has_data", "bool", false);
    for (u32 i = 0; i < 7; ++i)
        out.w_fp32(0, names[i], "fp32", fields.distances[i]);
    out.w_u32(0, "_next_lead_idle", "u32", fields.next_lead_idle);
    out.w_u32(0, "_lost_timer", "u32", fields.lost_timer);
    out.w_u32(0, "_lost_los_timer", "u32", fields.lost_los_timer);
    out.w_fp32(0, "_goal_yaw", "fp32", fields.goal_yaw);
    out.w_bool(0, "_goto_waitpoint", "bool", fields.goto_waitpoint);
    out.w_bool(0, "_resume_leading", "bool", fields.resume_leading);
}

void write_search_task(u_archive& out, const search_fields& fields)
{
    out.w_u16(0, "_cover_beg", "u16", fields.cover_beg);
    out.w_u16(0, "_cover_end", "u16", fields.cover_end);
    out.w_u32(0, "_in_black_list", "u32", fields.in_black_list);
    out.w_u32(0, "_update_search_time", "u32", fields.update_search_time);
    // The array's order is fixed by these three lines: by default 30000, 5000 and 3000 go out in
    // turn.
    out.w_u32(0, "_timeout_go_search", "u32", fields.timeouts[0]);
    out.w_u32(0, "_timeout_nervous_alert", "u32", fields.timeouts[1]);
    out.w_u32(0, "_timeout_nervous_alert_uber", "u32", fields.timeouts[2]);
    out.w_u32(0, "_time_threat_detected", "u32", fields.time_threat_detected);
    out.w_u32(0, "_num_runs", "u32", fields.num_runs);
    out.w_bool(0, "_path_calculated", "bool", fields.path_calculated);
    out.w_u32(0, "_time_last_deactivate", "u32", fields.time_last_deactivate);
    out.w_fp32(0, "_cur_search_speed", "fp32", fields.cur_search_speed);
}

} // namespace ai_state
