#pragma once
// The records of the NPC command blocks (after "posx" and "posy"):
//   goto_target_block   "actions/goto_target": "target_range",
//                       "not_going_range", the movement type ("movement_type"
//                       at graph version 0, else "goto_movement_type"),
//                       "arrival_type", "flags" (bit 0 lock the cover, bit 1
//                       turn first)
//   fallback_block      "actions/fallback": "min_radius", "max_radius"
//   play_path_block     "actions/play path": "start_point" (entity link),
//                       "start_from_nearest"
//   check_movement_block "actions/npc/check_movement": "dist", "angle",
//                       "check_npc"
//   open_fire_block     "actions/open fire": "target" (entity link), the
//                       four burst values, "flags0" (bit 0 weapon only,
//                       bit 1 ignore ammo)
//   one_shot_block      "actions/one shot": "flags0"
//   set_enemy_block     "actions/set enemy": "enemy", "point" (entity
//                       links), "threat", "lock"
//   dispersion_block    "actions/npc/dispersion": "amount"
//   hit_power_block     "actions/npc/hit_power": "power"
//   ammo_spend_block    "trigger/ammo spend": "active", "min_cnt", "max_cnt"
//   npc_reload_block    "actions/npc/reload": "if_need"
//   npc_state_trigger_block "triggers/npc mental state": "active", "player",
//                       "min_mental_state", "max_mental_state"
//   cover_path_block    "actions/play cover path" (or "... ex"):
//                       "fast_switch", "fast_callback", "take_last_cover"
//   follow_block        "actions/ai/follow": the follow order
//                       (write_follow_order)
//   lead_block          "actions/ai/lead": the lead order
//                       (write_lead_order)
//   plain_npc_block     a block of this family with no fields of its own
//                       (scripted fire, freegun, animated gunmode, throws)
//
// Tools code: plain values in, records out; single-threaded.

#include <string>

#include "core/types.h"
#include "level/script_writer.h"

namespace vfx {

struct goto_target_record {
    float target_range = -1.0f;
    float not_going_range = -1.0f;
    u8 movement_type = 255;
    u8 arrival_type = 255;
    u8 flags = 0;
    // The name of the movement field: version 0 graphs.
    bool version0 = false;
};
script_block goto_target_block(const goto_target_record& record);
script_block fallback_block(u32 min_radius, u32 max_radius);
script_block play_path_block(u16 start_point, bool start_from_nearest);
script_block check_movement_block(float dist, float angle, bool check_npc);

// The follow order: "leader", "wait_point" (entity links), "flags", the
// far, follow and near distance bands, the near delay band, then
// "max_distance". The defaults are a new block's.
struct follow_order_record {
    u16 leader = 0xFFFF, wait_point = 0xFFFF;
    u32 flags = 0xFFFFFFFF;
    float far_min = 8, far_max = 10;
    float follow_min = 3, follow_max = 5;
    float near_min = 1, near_max = 2;
    u32 near_delay_min = 5000, near_delay_max = 10000;
    float max_distance = 120;
};
void write_follow_order(u_archive& out, const follow_order_record& record);
script_block follow_block(const follow_order_record& record);
// The follow block's pins in their enumeration order, for links.
enum follow_pin : s16 {
    follow_activate, follow_deactivate, follow_soft_deactivate, follow_wait_for, follow_resume_following,
    follow_ignore_combat_on, follow_ignore_combat_off, follow_face_on, follow_face_off
};
enum follow_output : s16 {
    follow_target, follow_finish, follow_wait, follow_leader_near, follow_leader_far, follow_leader_ok,
    follow_leader
};

// The lead order: "follower", "goal_point", "next_point", "wait_point"
// (entity links), "flags", the wait, lead and retrieve distance bands,
// "success_distance", "max_distance". The defaults are a new block's.
struct lead_order_record {
    u16 follower = 0xFFFF, goal_point = 0xFFFF, next_point = 0xFFFF, wait_point = 0xFFFF;
    u32 flags = 10;
    float wait_min = 0, wait_max = 0;
    float lead_min = 5, lead_max = 7;
    float retrieve_min = 8, retrieve_max = 10;
    float success_distance = 8;
    float max_distance = 120;
};
void write_lead_order(u_archive& out, const lead_order_record& record);
script_block lead_block(const lead_order_record& record);
enum lead_pin : s16 {
    lead_activate, lead_deactivate, lead_soft_deactivate, lead_wait_for, lead_resume_leading,
    lead_ignore_combat_on, lead_ignore_combat_off
};
enum lead_output : s16 {
    lead_target, lead_finish, lead_wait, lead_succeed, lead_follower_lost, lead_follower_found, lead_follower
};

struct open_fire_record {
    u16 target = 0xFFFF;
    u32 min_queue_size = 0, max_queue_size = 0;
    u32 min_queue_interval = 0, max_queue_interval = 0;
    u8 flags0 = 0;
};
script_block open_fire_block(const open_fire_record& record);
script_block one_shot_block(u8 flags0);
struct set_enemy_record {
    u16 enemy = 0xFFFF, point = 0xFFFF;
    bool threat = false, lock = false;
};
script_block set_enemy_block(const set_enemy_record& record);
// Pins: "Event" 0, "target" 1, "Initiator" 2.
script_block npc_state_trigger_block(bool active, u8 min_state, u8 max_state);
// The zombie triggers: "player" (the killer filter), and the ameba
// kind's "suicide_signal". Pins: "Event" 0, "target" 1, "Initiator" 2.
script_block zombie_trigger_block(bool active, bool player);
// The arahind-state action: "state" (1 weak, 2 lie down), "state_timer"
// (ms lying). Pins: "arahind" 0, "finished" 1.
script_block arahind_state_block(u8 state, u32 state_timer);
// The arahind-state trigger: "_fake_light_multiplier", "_force_light".
script_block arahind_state_trigger_block(bool active, float fake_light_multiplier, bool force_light);
script_block ameba_zombie_trigger_block(bool active, bool player, bool suicide_signal);
script_block dispersion_block(float amount);
script_block hit_power_block(float power);
script_block ammo_spend_block(bool active, u32 min_cnt, u32 max_cnt);
script_block npc_reload_block(bool if_need);
struct cover_path_record {
    bool ex = false;
    bool fast_switch = false, fast_callback = false, take_last_cover = false;
};
script_block cover_path_block(const cover_path_record& record);
script_block plain_npc_block(const std::string& type);

// The combat-task, alert-search and precondition blocks (after "posx",
// "posy", the triggers' "active"):
//   make_scripted_block  "actions/make scripted": "make_scripted"
//   cover_combat_block   "actions/cover_combat": "make_cover_combat"
//   no_combat_block      "actions/no_combat": "make_no_combat"
//   cover_task_params_block "actions/cover_task_params": the six waits
//   precond_checker_block "triggers/ai/precond checker": "precond"
//                        (pins: "process" in 0; "target" 0, "matched" 1,
//                        "not_matched" 2)
//   cover_invalid_block  "triggers/ai/cover invalid": "active",
//                        "weight_delta"
//   alert_search_trigger_block "triggers/alert_search": "active" (pins:
//                        "Begin" 0, "End" 1, "target" 2)
// The others ("actions/alert search enable", "actions/common_combat",
// "actions/npc/wounded", "actions/npc/flinch_clear") are plain_npc_block
// and "triggers/wounded" a trigger_block.
script_block make_scripted_block(bool make_scripted);
script_block cover_combat_block(bool make_cover_combat);
script_block no_combat_block(bool make_no_combat);
struct cover_task_params_record {
    u32 enemy_seen_timeout = 5000, lookout_min = 500, lookout_max = 1000, aim_while_lookout_timeout = 1000,
        lookout_cooldown_min = 250, lookout_cooldown_max = 2000;
};
script_block cover_task_params_block(const cover_task_params_record& record);
script_block precond_checker_block(u32 precond);
script_block cover_invalid_block(bool active, float weight_delta);
script_block alert_search_trigger_block(bool active);

} // namespace vfx
