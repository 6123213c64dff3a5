#pragma once
// Scripts of given parts, built through the engine's own builder
// (ai_script_parts), and the saved active data of the script-running
// tasks, as their loaders read them: the tests' fixtures and the seeds of
// the task state fuzz target.
//
//   ai_script script;
//   ai_state::build_script(script, {{ai::part_wait, 200}, {ai::part_set_fail_scr, 0, exit_part}});

#include <initializer_list>

#include "ai/look_writer.h"
#include "core/types.h"

class ai_script;
class u_archive;

namespace ai_state {

// One part: its code, its first value as a u32 (none when `has_value` is
// false) and its flags.
struct script_part {
    u32 code = 0;
    u32 value = 0;
    u8 flags = 0;
    bool has_value = true;
};
constexpr u8 enter_part = 1;
constexpr u8 exit_part = 2;

// Appends the parts to `script` in order; false when one was refused.
bool build_script(ai_script& script, std::initializer_list<script_part> parts);

// A scripted task's active data. The reference: `src` 1 a built-in script
// (`id`), 2 one of the owner's own, 0 none (has_script false writes only
// the flag). Times are the stored values (ages: 0xFFFFFFFF never,
// 0xFFFFFFFE the time 0).
struct task_fields {
    u32 part_stage = 0;
    bool has_script = true;
    u8 src = 1;
    u32 id = 1;
    u32 part_idx = 0;
    u8 partstatus = 1;
    u32 started_age = 10;
    bool locked = false;
};
void write_scripted_task(u_archive& out, const task_fields& fields);
// A brain's own records after its "_cur_task": "_mem" (no flag), then
// "_preconds" and "_mem_preconds", five words each (a u32 count, then the
// words), clear;
// no enemy ("_prv_enemy", "_enemy" 0xFFFF); a driver without a goal or
// motors; the look manager `look` (empty lists by default); no memory
// ("valid" false).
void write_brain_fields(u_archive& out, const look_state::manager_fields& look = {});
// An AI brain's (the humans', the monsters', the player's): the brain's own
// records, then its saved position (at the origin), no saved node and no
// melee records ("_melee_attacks" 0).
void write_ai_brain_fields(u_archive& out);
// A scripted task's record, then a script selector's three ids.
void write_selector_task(u_archive& out, const task_fields& fields, u32 cur_id, u32 dest_id, u32 fail_id);

// The follow task's own records after its selector's: no block
// ("_action_follow" without data; left out with `no_block` false, for a
// caller that writes a block's reference itself), the six bands (follow,
// near, far; min then max), the three deadlines as stored (time left; 0
// unset, 0xFFFFFFFF passed), the three switches and the mark.
struct follow_fields {
    bool no_block = true;
    float bands[6] = {3, 5, 1, 2, 8, 10};
    u32 leader_visible = 0, leader_near = 0, next_dist_update = 0;
    bool goto_waitpoint = false, resume_following = false, first_facing = false;
    float mark[3] = {0, 0, 0};
    float tolerance = -1;
};
void write_follow_task(u_archive& out, const follow_fields& fields);

// The lead task's own records after its selector's: no block
// ("_action_lead" without data; left out with `no_block` false), the
// seven drawn distances (wait, lead, retrieve; min then max; success), the
// three deadlines as stored (time left; 0 unset, 0xFFFFFFFF passed), the
// arrival yaw and the two switches.
struct lead_fields {
    bool no_block = true;
    float distances[7] = {0, 0, 6, 6, 8, 8, 8};
    u32 next_lead_idle = 0, lost_timer = 0, lost_los_timer = 0;
    float goal_yaw = -1;
    bool goto_waitpoint = false, resume_leading = false;
};
void write_lead_task(u_archive& out, const lead_fields& fields);

// The search task's own records after its selector's: the two cover ids
// (0xFFFF none), the black-list timer and the search-update age as stored,
// the three timeouts, the threat time, the runs, whether a path was found,
// the last stop and the speed limit.
struct search_fields {
    u16 cover_beg = 0xFFFF, cover_end = 0xFFFF;
    u32 in_black_list = 0, update_search_time = 0xFFFFFFFF;
    u32 timeouts[3] = {30000, 5000, 3000};
    u32 time_threat_detected = 0, num_runs = 0;
    bool path_calculated = false;
    u32 time_last_deactivate = 0;
    float cur_search_speed = 1.0f;
};
void write_search_task(u_archive& out, const search_fields& fields);

} // namespace ai_state
