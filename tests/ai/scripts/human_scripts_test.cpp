// The generic and human built-in scripts against their listing: each row is
// one script, its id and name, its parts in order with their values and
// flags (script_listing.h's notation) and its two precondition sets by name.
#include <gtest/gtest.h>

#include <iterator>

#include "ai/scripts/library/script_builder.h"
#include "ai/scripts/script_listing.h"

namespace human_script_cases {

using namespace script_listing;

// One expected script, written as an aggregate so that a row in the table is a plain brace list in
// field order. Four of the five fields have the same type, const char*, so a row with interrupts
// and negative swapped still compiles, and a mistake of that kind only shows when the tests run.
// The pointers refer to string literals, which live as long as the program, so a row owns nothing
// and can be passed around by reference freely. The enclosing namespace keeps this type apart from
// a named_row that another test file may define.
struct named_row {
    // The number by which the script manager finds the script. It also turns up inside the parts
    // text of other rows: row 6 holds "set_fail_scr 7 (scr_alert_nothreat)", so giving a script a
    // new number means editing its own row and the rows whose parts point at it.
    u32 id;
    // Compared character by character with the name stored in the script, so case and underscores
    // count. As with the id, a renamed script must also be changed in the parentheses of the rows
    // that name it; scr_cover_idle, for one, is spelled out in rows 166, 168, 170, 171, 174 and
    // 176.
    const char* name;
    // The parts in running order, separated by a semicolon and a space. A part is its name
    // followed by its values, with a comma between two values, as in "wait 300, 500";
    // "get_path_to_threat" in row 12 carries none, while the same part in row 13 carries 2003.
    // Text values stand in escaped quotes, and a part that names a script shows the number first
    // and then the name in parentheses. The order matters: row 21 puts set_fail_scr ahead of
    // get_chase_path_to_enemy, and listing them the other way round would describe a different
    // script.
    const char* parts;
    // Condition names separated by a comma and a space. A condition missing here is as much a
    // mismatch as one too many, so a change to a script's set in the library has to be copied into
    // its row.
    const char* interrupts;
    // Same notation as interrupts but a separate set, and one condition may stand in either field
    // from row to row. Scripts 157 and 158 have identical parts and differ here: have_enemy_los is
    // an interrupt of 157 and a negative entry of 158. Likewise long_crit is an interrupt in row
    // 25 and negative in row 26. Moving a name between the two fields therefore changes what the
    // row demands.
    const char* negative;
};

// Rows mostly climb by id but need not: 203 stands between 196 and 197. Ids may also be absent,
// such as 47 to 124, so row 27 can name script 58 without a row for it. The compiler joins
// neighbouring literals with nothing between them, so a text broken over two lines must keep its
// space on one side, as "stop_moving " and "0; wait_for_turning" do in row 6. The "[on exit]" mark
// belongs to the one part before it and is not tied to the last place: row 194 has it on
// aim_state, with combat_action still to follow.
const named_row rows[] = {
    {1, "scr_idle_stand", "stop_moving 0; target_action \"idle\"; wait 5000; wait_pvs 0",
     "smell, hear_threat, hear_combat, hear_bullet_impact, threat_appear, hear_player, enemy_appear, light_damage, "
     "heavy_damage, give_way, provoked, idle_interrupt, look_target_changed",
     ""},
    {2, "scr_idle_walk", "stop_moving 1; walk_path 9999; wait_for_movement 0; wait_pvs 0",
     "smell, hear_combat, hear_bullet_impact, see_enemy, enemy_appear, light_damage, heavy_damage, provoked", ""},
    {3, "scr_idle_wander",
     "set_route_search_time 5000; get_path_to_random_node 15000; walk_path 0; wait_for_movement 0; wait_pvs 0",
     "hear_threat, hear_combat, threat_appear, see_enemy, enemy_appear, light_damage, heavy_damage, give_way, "
     "idle_interrupt",
     ""},
    {4, "scr_wake_angry",
     "stop_moving 0; target_action \"idle\"; sound_wake 0; wait_for_turning 0; face_ideal 0; target_action \"idle\"",
     "", ""},
    {5, "scr_alert_face", "stop_moving 0; wait_for_turning 0; face_ideal 0; target_action \"idle\"",
     "enemy_appear, light_damage, heavy_damage, provoked", ""},
    {6, "scr_alert_face_threat",
     "set_fail_scr 7 (scr_alert_nothreat); wait_random 1000; store_threat_reactorigin_in_saveposition 0; stop_moving "
     "0; wait_for_turning 0; face_saveposition 0; set_face_alert_action \"idle\"; wait 500; wait_for_turning 0; "
     "face_reasonable 0",
     "enemy_appear, light_damage, heavy_damage, provoked", ""},
    {7, "scr_alert_nothreat", "stop_moving 0; target_action \"idle\"; wait 5000",
     "threat_appear, enemy_appear, light_damage, heavy_damage, provoked", ""},
    {8, "scr_alert_stand", "stop_moving 0; wait_for_turning 0; face_reasonable 0; target_action \"idle\"; wait 20000",
     "smell, see_enemy, enemy_appear, light_damage, heavy_damage, give_way, provoked, idle_interrupt", ""},
    {9, "scr_alert_stand_short",
     "stop_moving 0; wait_for_turning 0; face_reasonable 0; target_action \"idle\"; wait 1000",
     "smell, see_enemy, enemy_appear, light_damage, heavy_damage, give_way, provoked, idle_interrupt", ""},
    {10, "scr_alert_nocombat", "stop_moving 0; target_action \"idle\"; wait_indefinite 0", "give_way", ""},
    {11, "scr_alert_walk", "walk_path 0; wait_for_movement 0; wait_pvs 0",
     "hear_threat, see_enemy, enemy_appear, enemy_dead, can_range_attack, can_melee_attack, light_damage, heavy_damage",
     ""},
    {12, "scr_investigate_threat",
     "stop_moving 0; get_path_to_threat; wait_for_turning 0; face_ideal 0; aim_state 3; walk_path 0; "
     "move_to_threat_checked 0; stop_moving 0; aim_state 0 [on exit]",
     "enemy_appear, light_damage, heavy_damage", ""},
    {13, "scr_approach",
     "set_fail_scr 15 (scr_lookaround_failover); wait 200, 500; stop_moving 0; get_path_to_threat 2003; "
     "wait_for_turning 0; face_ideal 0; aim_state 3; walk_path 0; move_to_threat_checked 0; stop_moving 0; set_scr 14 "
     "(scr_lookaround); aim_state 2 [on exit]",
     "enemy_appear, light_damage, heavy_damage", ""},
    {14, "scr_lookaround",
     "aim_state 0; stop_moving 0; wait_for_turning 0; set_action \"alert_check\"; wait_indefinite 0",
     "enemy_appear, light_damage, heavy_damage", ""},
    {15, "scr_lookaround_failover",
     "aim_state 0; stop_moving 0; wait_for_turning 0; set_action \"alert_check\"; wait 10000",
     "enemy_appear, light_damage, heavy_damage", ""},
    {16, "scr_combat_face_wait",
     "stop_moving 0; target_action \"idle\"; wait_for_turning 0; face_enemy 0; wait 300, 500",
     "enemy_appear, can_melee_attack, light_damage, heavy_damage", ""},
    {17, "scr_combat_face", "stop_moving 0; target_action \"idle\"; wait_for_turning 0; face_enemy 0",
     "enemy_appear, enemy_dead, can_range_attack, can_melee_attack, light_damage, heavy_damage", ""},
    {18, "scr_fear_face", "stop_moving 0; target_action \"idle\"; wait_for_turning 0; face_enemy 0",
     "see_enemy, enemy_appear, enemy_dead", ""},
    {19, "scr_combat_stand", "stop_moving 0; target_action \"idle\"; wait_indefinite 0",
     "see_enemy, enemy_appear, enemy_dead, can_range_attack, can_melee_attack, light_damage, heavy_damage, "
     "idle_interrupt",
     ""},
    {20, "scr_combat_walk", "walk_path 0; wait_for_movement 0; wait_pvs 0",
     "hear_threat, enemy_appear, enemy_dead, can_range_attack, can_melee_attack, light_damage, heavy_damage", ""},
    {21, "scr_chase_enemy",
     "stop_moving 0; set_fail_scr 33 (scr_standoff); get_chase_path_to_enemy 18750; run_path 0; wait_for_movement 0; "
     "wait_for_turning 0; face_enemy 0",
     "enemy_appear, enemy_disappeared, enemy_dead, enemy_unreachable, too_close_to_attack, can_range_attack, "
     "can_melee_attack",
     ""},
    {22, "scr_target_face", "stop_moving 0; target_action \"idle\"; wait_for_turning 0; face_target 0",
     "enemy_appear, enemy_dead, can_range_attack, can_melee_attack", ""},
    {23, "scr_target_chase", "stop_moving 0; get_path_to_target 0; run_path 0; wait_for_movement 0",
     "hear_threat, enemy_appear, enemy_disappeared, enemy_dead, enemy_unreachable, too_close_to_attack, "
     "can_range_attack, can_melee_attack",
     ""},
    {24, "scr_small_flinch", "stop_moving 0; small_flinch 0", "", ""},
    {25, "scr_big_flinch", "stop_moving 0; big_flinch 0", "flinch_interrupt, long_crit", "heavy_damage"},
    {26, "scr_long_crit", "stop_moving 0; big_flinch 0", "", "long_crit"},
    {27, "scr_back_away_from_enemy",
     "set_fail_scr 58 (scr_hold_aloof); stop_moving 0; hold_aloof 0; run_path 0; wait_for_movement 0",
     "enemy_appear, can_range_attack, can_melee_attack", ""},
    {28, "scr_melee_attack", "melee_jump_back 1; stop_moving 0; announce_attack 1; melee_attack 0; melee_jump_back 0",
     "", ""},
    {29, "scr_melee_attack_wait", "wait 2000", "", ""},
    {30, "scr_range_attack", "stop_moving 0; wait_for_turning 0; face_enemy 0; announce_attack 1; range_attack 0",
     "enemy_appear, enemy_dead, weapon_blocked_by_friend, weapon_sight_occluded, no_ammo, light_damage, heavy_damage",
     "have_enemy_los"},
    {31, "scr_range_attack_wait", "stop_moving 0; target_action \"idle\"; wait 1000",
     "too_close_to_attack, too_far_to_attack, can_range_attack, can_melee_attack", ""},
    {32, "scr_special_attack", "stop_moving 0; wait_for_turning 0; face_enemy 0; special_attack 0",
     "hear_threat, enemy_appear, enemy_dead, no_ammo, light_damage, heavy_damage", "have_enemy_los"},
    {33, "scr_standoff", "stop_moving 0; target_action \"idle\"; wait_face_enemy 2000",
     "hear_threat, enemy_appear, enemy_dead, can_range_attack, can_melee_attack", ""},
    {34, "scr_arm_weapon", "stop_moving 0; wait_for_turning 0; face_ideal 0; set_action \"arm\"", "", ""},
    {35, "scr_disarm_weapon", "stop_moving 0; wait_for_turning 0; face_ideal 0; set_action \"disarm\"", "", ""},
    {36, "scr_ambush", "stop_moving 0; target_action \"idle\"; wait_indefinite 0",
     "enemy_appear, light_damage, heavy_damage, provoked", ""},
    {37, "scr_wait_for_speak_finish", "wait 100",
     "smell, hear_threat, hear_combat, hear_bullet_impact, threat_appear, enemy_appear, light_damage, heavy_damage, "
     "give_way, provoked",
     ""},
    {38, "scr_move_away",
     "stop_moving 1; set_fail_scr 39 (scr_move_away_fail); move_away_path 2003; run_path 0; wait_for_movement 0; "
     "set_scr 40 (scr_move_away_end)",
     "", ""},
    {39, "scr_move_away_fail", "stop_moving 0", "", ""},
    {40, "scr_move_away_end", "stop_moving 0; wait_for_turning 0; face_reasonable 0",
     "smell, hear_threat, hear_combat, hear_bullet_impact, hear_world, threat_appear, see_enemy, hear_player, "
     "enemy_appear, light_damage, heavy_damage, provoked, idle_interrupt",
     ""},
    {41, "scr_patrol_walk",
     "set_route_search_time 5000; get_path_to_random_node 15000; walk_path 0; wait_for_movement 0",
     "smell, hear_threat, hear_combat, threat_appear, see_enemy, hear_player, enemy_appear, can_range_attack, "
     "can_melee_attack, light_damage, heavy_damage, give_way, provoked",
     ""},
    {42, "scr_combat_patrol",
     "set_fail_scr 17 (scr_combat_face); set_route_search_time 5000; get_path_to_random_node 15000; walk_path 0; "
     "wait_for_movement 0",
     "enemy_appear, can_range_attack, can_melee_attack, light_damage, heavy_damage, give_way",
     "monster_local_melee_obstruction"},
    {43, "scr_run_random", "set_route_search_time 1000; get_path_to_random_node 30000; run_path 0; wait_for_movement 0",
     "", ""},
    {44, "scr_fail",
     "set_fail_scr 45 (scr_fail_nostop); stop_moving 0; set_target_action \"idle\"; wait 2000; wait_pvs 0",
     "can_range_attack, can_melee_attack, give_way", ""},
    {45, "scr_fail_nostop", "set_target_action \"idle\"; wait 2000; wait_pvs 0",
     "can_range_attack, can_melee_attack, give_way", ""},
    {46, "scr_fail_nowait", "stop_moving 0; cc_wait 50", "heavy_damage", ""},
    {125, "scr_play_howl", "stop_moving 1; set_action \"howl\"; howl_end 0 [on exit]", "heavy_damage", ""},
    {126, "scr_play_path",
     "set_fail_scr 128 (scr_play_path_fail); stop_moving 0; find_patrol_start 0; get_patrol_path 0; patrol_follow_path "
     "0; wait_for_movement 0; face_path 0; stop_moving 2; patrol_path_completed 1",
     "heavy_damage", ""},
    {127, "scr_play_path_continue",
     "set_fail_scr 128 (scr_play_path_fail); find_patrol_start 0; get_patrol_path 0; patrol_follow_path 0; "
     "wait_for_movement 0; face_path 0; stop_moving 2; patrol_path_completed 1",
     "heavy_damage", ""},
    {128, "scr_play_path_fail",
     "set_fail_scr 128 (scr_play_path_fail); stop_moving 0; patrol_fail_callback 0; wait 1000", "", ""},
    {129, "scr_soft_stop_play_path", "stop_moving 0; wait_for_movement 0; patrol_path_completed 1", "", ""},
    {130, "scr_search_play_path",
     "stop_moving 0; wait_for_turning 0; face_group_threat 0; danger_activity 5; get_search_path 0; follow_search_path "
     "0; wait_for_movement 0; stop_moving 1; target_action \"alert_nervous\"; search_wait 0; search_wait 1; set_scr "
     "133 (scr_search_wait)",
     "heavy_damage", ""},
    {131, "scr_search_follow",
     "stop_moving 0; wait_for_turning 0; follow_get_path_to_leader 0; follow_move_to_leader 0", "heavy_damage", ""},
    {132, "scr_search_move_to_leader",
     "stop_moving 0; wait_for_turning 0; follow_get_path_to_waitpoint 0; run_path 0; wait_for_movement 0",
     "heavy_damage", ""},
    {133, "scr_search_wait", "stop_moving 0; target_action \"alert_nervous\"; wait 2000",
     "heavy_damage, idle_interrupt", ""},
    {134, "scr_search_walkaround",
     "stop_moving 0; get_walkaround_path 0; follow_search_path 0; wait_for_movement 0; stop_moving 1; target_action "
     "\"alert_nervous\"; search_wait 0; search_wait 1",
     "heavy_damage", ""},
    {135, "scr_lead_player",
     "stop_moving 1; set_fail_scr 136 (scr_lead_player_fail); get_path_to_lead_goal 0; lead_walk_path 0; "
     "wait_for_movement 0; stop_moving 0",
     "lead_follower_lagging, lead_follower_lost", ""},
    {136, "scr_lead_player_fail", "stop_moving 0; set_action \"idle\"; lead_retrieve_wait 0",
     "lead_follower_moved_from_mark", ""},
    {137, "scr_lead_pause",
     "stop_moving 1; set_action \"idle\"; wait_for_turning 0; lead_face_follower 0; wait 5000; wait_random 5000; "
     "set_scr 138 (scr_lead_retrieve)",
     "lead_follower_very_close, lead_follower_moving_towards_me, lead_follower_not_lagging, lead_follower_lost", ""},
    {138, "scr_lead_retrieve",
     "stop_moving 1; lead_get_path_to_follower 0; lead_move_to_range 0; stop_moving 0; set_scr 140 "
     "(scr_lead_retrieve_wait)",
     "hear_combat, enemy_appear, lead_follower_very_close, lead_follower_moving_towards_me", ""},
    {139, "scr_lead_retrieve_force",
     "stop_moving 1; lead_get_path_to_follower 0; lead_walk_path 0; stop_moving 0; set_scr 140 "
     "(scr_lead_retrieve_wait)",
     "hear_combat, enemy_appear, lead_follower_very_close, lead_follower_moving_towards_me", ""},
    {140, "scr_lead_retrieve_wait", "set_action \"idle\"; lead_retrieve_wait 0",
     "hear_combat, enemy_appear, lead_follower_very_close, lead_follower_moving_towards_me, lead_follower_lagging, "
     "lead_follower_moved_from_mark, lead_follower_lost",
     ""},
    {141, "scr_lead_succeed", "stop_moving 1; lead_succeed 0", "", ""},
    {142, "scr_lead_soft_stop", "stop_moving 0; wait_for_movement 0; stop_leading 1", "", ""},
    {143, "scr_lead_await_success",
     "stop_moving 1; lead_face_goal 0; wait_for_turning 0; face_ideal 0; lead_arrive 0; wait_indefinite 0",
     "lead_follower_lagging, lead_success, lead_follower_lost", ""},
    {144, "scr_lead_wait_for_follower",
     "stop_moving 1; lead_get_path_to_waitpoint 0; lead_walk_path 0; wait_for_movement 0; stop_moving 0; wait 500; "
     "lead_signal_wait 0",
     "lead_follower_very_close", ""},
    {145, "scr_lead_wait_for_follower_idle",
     "stop_moving 0; wait 500; wait_for_turning 0; lead_face_follower 0; set_action \"idle\"; wait 2000",
     "lead_follower_very_close", ""},
    {146, "scr_lead_wait", "wait 1000", "", ""},
    {147, "scr_lead_speak_then_lead", "stop_moving 0; set_scr 135 (scr_lead_player)",
     "lead_follower_lagging, lead_follower_lost", ""},
    {148, "scr_follow",
     "stop_moving 1; follow_get_path_to_leader 0; follow_move_to_leader 0; wait_for_movement 0; set_scr 22 "
     "(scr_target_face)",
     "provoked", ""},
    {149, "scr_follow_wait",
     "stop_moving 1; set_fail_scr 150 (scr_follow_wait_fail); set_tolerance_distance 4; follow_get_path_to_waitpoint "
     "0; follow_mark 0; run_path 0; wait_for_movement 0; stop_moving 0; follow_arrive_at_waitpoint 0",
     "provoked, follow_leader_moved_from_mark", ""},
    {150, "scr_follow_wait_fail", "follow_delay 1000", "", ""},
    {151, "scr_follow_idle_stand",
     "stop_moving 0; target_action \"idle\"; follow_delay 2500; wait 2500; follow_face_leader 0; target_action "
     "\"idle\"; follow_delay 3000; wait 3000",
     "smell, provoked, idle_interrupt, follow_leader_moved_from_mark, follow_delay_expired, follow_waitpoint_found",
     ""},
    {152, "scr_follow_face_leader",
     "target_action \"idle\"; follow_face_leader 0; target_action \"idle\"; set_scr 151 (scr_follow_idle_stand)",
     "provoked", ""},
    {153, "scr_follow_soft_stop", "stop_moving 0; wait_for_movement 0; follow_completed 0", "", ""},
    {154, "scr_follow_move_away_fail", "stop_moving 0; follow_face_leader 0; follow_delay 2000", "", ""},
    {155, "scr_follow_move_away_end",
     "set_fail_scr 154 (scr_follow_move_away_fail); stop_moving 0; follow_face_leader 0; follow_delay 2000", "", ""},
    {156, "scr_follow_get_close",
     "stop_moving 1; follow_get_path_to_leader 0; follow_move_to_leader 1; wait_for_movement 0; set_scr 22 "
     "(scr_target_face)",
     "provoked, follow_leader_moved_from_mark", ""},
    {157, "scr_static_idle",
     "face_none 0; stop_moving 0; wait_for_movement 0; play_sound \"sc_idle\"; danger_activity 6; set_target_action "
     "\"static_idle\"; static_idle 0",
     "enemy_appear, have_enemy_los, not_facing_attack, combat_need_return, combat_need_turn, heavy_damage, "
     "player_pushing, give_way",
     ""},
    {158, "scr_static_idle_noammo",
     "face_none 0; stop_moving 0; wait_for_movement 0; play_sound \"sc_idle\"; danger_activity 6; set_target_action "
     "\"static_idle\"; static_idle 0",
     "enemy_appear, not_facing_attack, combat_need_return, combat_need_turn, heavy_damage, player_pushing, give_way",
     "have_enemy_los"},
    {159, "scr_static_attack",
     "stop_moving 0; danger_activity 7; set_target_action \"static_idle\"; static_attack 0; weapon_idle 0 [on exit]",
     "enemy_dead, combat_need_return, no_ammo, heavy_damage, player_pushing, give_way", "have_enemy_los"},
    {160, "scr_static_reload",
     "face_none 1; stop_moving 0; play_sound \"sc_reload\"; danger_activity 15; static_reload 0; weapon_reload 0; "
     "set_scr 157 (scr_static_idle); face_none 0 [on exit]",
     "heavy_damage", ""},
    {161, "scr_static_reload_delta",
     "stop_moving 0; play_sound \"sc_reload\"; danger_activity 15; static_reload 0; weapon_reload 0; set_scr 157 "
     "(scr_static_idle)",
     "heavy_damage", ""},
    {162, "scr_static_return",
     "face_none 0; stop_moving 0; static_find_return_path 0; run_path 0; static_attack 0; wait_for_movement 0; "
     "weapon_idle 0 [on exit]",
     "no_ammo, heavy_damage", ""},
    {163, "scr_static_turn", "wait_for_turning 0; face_ideal 0", "have_enemy_los, heavy_damage", "combat_need_turn"},
    {164, "scr_combat_goto_cover",
     "set_fail_scr 167 (scr_combat_change_cover); stop_moving 1; danger_activity 8; find_lock_combat_cover 0; "
     "get_path_to_cover 0; run_path 0; wait_for_movement 0; stop_moving 1; wait 1; invalidate_hc_pose 0; mem_set 64",
     "heavy_damage", ""},
    {165, "scr_combat_walkto_cover",
     "set_fail_scr 167 (scr_combat_change_cover); stop_moving 1; danger_activity 8; find_lock_combat_cover 0; "
     "get_path_to_cover 0; walk_path 0; wait_for_movement 0; stop_moving 1; wait 1; invalidate_hc_pose 0; mem_set 64",
     "heavy_damage", ""},
    {166, "scr_combat_change_cover_ex",
     "set_fail_scr 167 (scr_combat_change_cover); get_path_to_cover 0; run_path 0; wait_for_movement 0; stop_moving 1; "
     "mem_set 64; set_scr 172 (scr_cover_idle)",
     "heavy_damage", ""},
    {167, "scr_combat_change_cover",
     "set_fail_scr 164 (scr_combat_goto_cover); stop_moving 1; wait 50; set_scr 164 (scr_combat_goto_cover)",
     "heavy_damage", ""},
    {168, "scr_cover_goto_cover",
     "stop_moving 1; get_path_to_cover 0; run_path 0; wait_for_movement 0; stop_moving 1; mem_set 64; set_scr 172 "
     "(scr_cover_idle)",
     "heavy_damage", ""},
    {169, "scr_cover_enter_cover", "stop_moving 1; cover_action 0; set_scr 180 (scr_cover_attack)",
     "combat_common, heavy_damage", ""},
    {170, "scr_cover_exit_cover",
     "set_fail_scr 180 (scr_cover_attack); get_path_to_cover 0; danger_activity 9; store_lastposition 0; "
     "run_path_for_meters 0, 3; exit_cover 0; wait_for_movement 0; set_scr 172 (scr_cover_idle)",
     "heavy_damage", ""},
    {171, "scr_cover_exit",
     "set_fail_scr 180 (scr_cover_attack); get_path_to_random_node 3000; store_lastposition 0; run_path_for_meters 0, "
     "3; exit_cover 0; wait_for_movement 0; set_scr 172 (scr_cover_idle)",
     "heavy_damage", ""},
    {172, "scr_cover_idle", "set_fail_scr 174 (scr_cover_idle_woc); stop_moving 0; cover_action 0",
     "combat_common, heavy_damage, cover_changed", ""},
    {173, "scr_cover_idle_force",
     "set_fail_scr 174 (scr_cover_idle_woc); stop_moving 0; cover_action 5; mem_clear 128 [on exit]", "", ""},
    {174, "scr_cover_idle_woc", "set_fail_scr 172 (scr_cover_idle); wait 200; set_scr 172 (scr_cover_idle)",
     "heavy_damage", ""},
    {175, "scr_cover_wait_for_exit", "stop_moving 0; cover_action 0; wait 500", "heavy_damage", ""},
    {176, "scr_cover_wait", "stop_moving 0; cover_action 0; wait 3000, 5000; set_scr 172 (scr_cover_idle)",
     "low_ammo, heavy_damage, cover_changed", ""},
    {177, "scr_cover_lookout",
     "danger_activity 10; cover_action 2; wait 3000, 5000; invalidate_hc_pose 0; set_scr 176 (scr_cover_wait)",
     "see_enemy, combat_common, low_ammo, heavy_damage, cover_changed, cover_cannot_attack_enemy, "
     "cover_pose_cannot_attack_enemy",
     ""},
    {178, "scr_cover_reload", "stop_moving 1; danger_activity 15; cover_action 1; weapon_reload 0; wait 1",
     "heavy_damage, cover_changed_due_danger", ""},
    {179, "scr_cover_enter_cover_reload", "stop_moving 1; danger_activity 15; cover_action 1; weapon_reload 0",
     "combat_common, heavy_damage", ""},
    {180, "scr_cover_attack", "cover_action 3; attack_wait 5000, 10000; invalidate_hc_pose 0; weapon_idle 0 [on exit]",
     "combat_common, no_ammo, heavy_damage, cover_changed, cover_cannot_attack_enemy, cover_pose_cannot_attack_enemy, "
     "cover_changed_due_danger",
     ""},
    {181, "scr_cover_ambush", "set_action \"cca_ambush_cover\"; exit_cover 0; wait_for_movement 0", "", ""},
    {182, "scr_cover_throw_grenade", "notify_grenade_thrown 0; stop_moving 1; danger_activity 22; cover_action 4", "",
     ""},
    {183, "scr_cover_hide_from_grenade",
     "stop_moving 1; danger_activity 21; cover_action 0; wait 0xFFFFFFFF; invalidate_hc_pose 0", "", ""},
    {184, "scr_cc_move_around",
     "set_fail_scr 187 (scr_cc_goto_last_pos_wait); stop_moving 0; aim_state 1; get_path_to_enemy 0; cc_move_path 0; "
     "wait_for_movement 0; target_action \"idle\"; set_scr 193 (scr_cc_face_enemy)",
     "heavy_damage, cc_enemy_vis, cc_dodging, cc_somersault, cc_can_throw_grenade", ""},
    {185, "scr_cc_move_around_ex",
     "set_fail_scr 184 (scr_cc_move_around); stop_moving 0; store_lastposition 0; aim_state 1; get_path_to_enemy_lkp "
     "0; walk_path_for_meters 1, 4; wait_for_movement 0; target_action \"idle\"; set_scr 193 (scr_cc_face_enemy)",
     "heavy_damage, cc_enemy_vis, cc_dodging, cc_somersault, cc_can_throw_grenade", ""},
    {186, "scr_cc_goto_last_pos",
     "set_fail_scr 46 (scr_fail_nowait); stop_moving 0; cc_wait 0xFFFFFFFF; get_path_to_target 0; move_path 2; "
     "wait_for_movement 0",
     "see_enemy_strict, heavy_damage, cc_lp_blocked, cc_enemy_data_changed, cc_dodging, cc_somersault, "
     "cc_can_throw_grenade",
     ""},
    {187, "scr_cc_goto_last_pos_wait",
     "set_fail_scr 44 (scr_fail); stop_moving 0; cc_wait 0xFFFFFFFF; get_path_to_target 0; move_path 2; "
     "wait_for_movement 0",
     "heavy_damage, cc_lp_blocked, cc_enemy_data_changed, cc_dodging, cc_somersault, cc_can_throw_grenade", ""},
    {188, "scr_cc_look_around",
     "stop_moving 0; target_action \"idle\"; wait_for_action_start 0; face_enemy 0; target_action \"look_around\"; "
     "wait 3000, 5000; cc_disable 60000; wait 50000",
     "see_enemy_strict, enemy_appear, light_damage, heavy_damage, cc_dodging, cc_somersault", ""},
    {189, "scr_cc_look_around_onfail",
     "stop_moving 0; aim_state 0; target_action \"idle\"; wait_for_action_start 0; face_enemy 0; target_action "
     "\"look_around_onfail\"; wait 60000; aim_state 1 [on exit]",
     "see_enemy_strict, enemy_appear, light_damage, heavy_damage, cc_dodging, cc_somersault", ""},
    {190, "scr_cc_look_around_ex",
     "stop_moving 0; target_action \"idle\"; wait_for_action_start 0; target_action \"look_around\"; wait 1000, 2500; "
     "target_action \"look_around_onfail\"; wait 1000, 2500",
     "see_enemy_strict, enemy_appear, light_damage, heavy_damage, cc_dodging, cc_somersault", ""},
    {191, "scr_cc_kneel_attack",
     "stop_moving 1; aim_state 1; wait_for_turning 0; face_enemy 0; cc_set_kneel_yaw 0; set_action "
     "\"cc_kneel_attack\"; cc_wait 10000",
     "heavy_damage, cc_dodging, cc_somersault, cc_can_throw_grenade", "cc_enemy_vis"},
    {192, "scr_cc_taran", "stop_moving 0; cc_taran \"cc_taran\"; set_action \"cc_taran_finish\"", "", ""},
    {193, "scr_cc_face_enemy",
     "stop_moving 0; aim_state 1; target_action \"idle\"; wait_for_action_start 0; face_enemy 0; cc_wait 1500",
     "heavy_damage, cc_dodging, cc_somersault, cc_can_throw_grenade", ""},
    {194, "scr_cc_dodging", "stop_moving 0; store_lastposition 0; aim_state 1 [on exit]; combat_action \"cca_dodging\"",
     "heavy_damage", ""},
    {195, "scr_cc_somersault", "stop_moving 0; aim_state 1 [on exit]; combat_action \"cca_somersault\"", "", ""},
    {196, "scr_cc_ambush", "stop_moving 0; aim_state 1 [on exit]; combat_action \"cca_ambush\"", "", ""},
    {203, "scr_cc_throw_grenade",
     "notify_grenade_thrown 0; stop_moving 1; danger_activity 22; wait_for_turning 0; face_enemy 0; set_action "
     "\"cc_throw_grenade\"",
     "", ""},
    {197, "scr_wounded_idle", "stop_moving 0; target_action \"wounded_idle\"; wait_indefinite 0",
     "heavy_damage, cover_changed", ""},
    {198, "scr_scary_uber_in",
     "stop_moving 0; scary_danger_activity 0; scary_set_yaw 0; scary_set_action \"scary\"; scary_end 0", "heavy_damage",
     ""},
    {199, "scr_scary_uber_out",
     "stop_moving 0; scary_danger_activity 0; scary_set_yaw 0; scary_set_action \"scary_simple\"; scary_end 0 [on "
     "exit]",
     "heavy_damage", ""},
    {200, "scr_scary_alert",
     "stop_moving 0; scary_danger_activity 0; scary_set_yaw 0; scary_set_action \"scary_alert\"; scary_end 0 [on exit]",
     "heavy_damage", ""},
    {201, "scr_scary_lookaround", "stop_moving 0; scary_set_action \"scary_lookout\", 1; scary_lookup_end 0 [on exit]",
     "enemy_appear, light_damage, heavy_damage", ""},
    {202, "scr_scary_danger",
     "stop_moving 0; danger_activity 12; target_action \"idle\"; wait_for_action_start 0; wait_for_turning 0; "
     "scary_face_enemy 0; target_action \"idle\"; scary_wait 0; scary_danger_end 0 [on exit]",
     "light_damage, heavy_damage", ""},
    {210, "scr_free_face_object",
     "stop_moving 0; wait_for_turning 0; target_action \"idle\"; wait 300, 500; enable_turn_on_place 1; "
     "wait_for_turning 0; face_look_target 0; enable_turn_on_place 0 [on exit]",
     "smell, hear_threat, hear_combat, hear_bullet_impact, threat_appear, hear_player, enemy_appear, light_damage, "
     "heavy_damage, give_way, provoked, idle_interrupt",
     ""},
    {212, "scr_human_walkaround",
     "stop_moving 0; get_walkaround_path 1100002, calc_nearest, 255, true; walk_path 0; wait_for_movement 0; "
     "stop_moving 1; target_action \"scary_nervous_uber_alert\"; wait 1500",
     "threat_appear, enemy_appear, heavy_damage", ""},
    {213, "scr_overpower", "stop_moving 2; set_action \"overpower\"; overpower_action 1",
     "overpower_clamp, overpower_interrupt", ""},
    {214, "scr_overpower_clamp", "overpower_action \"overpower\"; target_action \"idle\"; overpower_action 1",
     "overpower_interrupt", ""},
    {215, "scr_too_close_in_melee", "target_action \"melee_close\"; wait_for_action_finish \"melee_close\"", "", ""},
};

// Works from the listing towards the library, so it covers just the ids that have a row; a script
// without one is touched only by the range test at the end. The table goes to expect_rows as a
// whole, and the names then get a pass of their own. For row 6 that pass looks up script 6 and
// expects "scr_alert_face_threat".
TEST(human_scripts, each_listed_script_holds_its_name_parts_and_sets)
{
    // The count is taken from the array itself, so a row added to or removed from the table is
    // picked up with no number to adjust here.
    expect_rows(rows, std::size(rows));
    // Holds the stored name against the listed one. EXPECT_STREQ compares the characters, where a
    // plain comparison of the two const char* values would compare addresses and fail even for
    // equal names. It is also non-fatal, so one wrong name does not hide the ones after it, and
    // the id streamed at the end tells which row failed. Each listed id must resolve to a script,
    // as the result is dereferenced in the same expression.
    for (const named_row& r : rows)
        EXPECT_STREQ(ai_script_manager::instance().scr_by_id(r.id)->_name.c_str(), r.name) << r.id;
}

// A builder hands out a pointer to a script that outlives the call, so calling it again must
// neither create a second script nor append the parts once more to the first. Pointer equality
// covers the first danger and the part counts cover the second; neither check is enough alone.
TEST(human_scripts, a_second_call_of_a_builder_returns_the_script_unchanged)
{
    // This need not be the first call in the process, since the script may already have been built
    // by the time this test runs. The checks below do not depend on that: they hold whether this
    // call does the building or finds it done.
    const ai_script* first = ai::library::gen_scr_idle_stand();
    // Keeps the second result in its own variable so that the two addresses can be compared.
    const ai_script* again = ai::library::gen_scr_idle_stand();
    // Compares addresses, not contents. A builder that returned a fresh but equal script on each
    // call would fail here, and code that identifies a script by its pointer would then see two
    // different ones.
    EXPECT_EQ(first, again);
    // Needed because both pointers refer to one object, so the equality above would still hold if
    // the second call had altered it. The four parts are those of row 1: stop_moving,
    // target_action, wait and wait_pvs. Had the second call added them again, the size would be 8.
    // Adding a part to this script means changing this number as well as the row.
    EXPECT_EQ(again->parts.size(), 4u);
    // Repeats the check on a longer script whose parts include references to other scripts. Row
    // 184 gives the eight: set_fail_scr, stop_moving, aim_state, get_path_to_enemy, cc_move_path,
    // wait_for_movement, target_action and set_scr.
    EXPECT_EQ(ai::library::gen_scr_cc_move_around()->parts.size(), 8u);
    // The same line again on purpose: the repeated call is the thing under test. If a call
    // appended the parts to an already filled script, this size would be larger than the one just
    // checked, 16 instead of 8 for one extra round.
    EXPECT_EQ(ai::library::gen_scr_cc_move_around()->parts.size(), 8u);
    // Ties the two ways of reaching a script together: looking it up in the manager by its id
    // constant and calling its builder must give the very same object. If the manager kept a copy,
    // the listing test would be checking the copy while callers of the builder used something
    // else. It also catches an id constant that is paired with the wrong builder.
    EXPECT_EQ(ai_script_manager::instance().scr_by_id(ai::scr_cc_move_around), ai::library::gen_scr_cc_move_around());
}

// Walks the library instead of the listing, so it also reaches scripts that have no row above. It
// is a range check only: it reads the number a part holds and does not look up the script behind
// it. That the number is the intended one is checked for listed scripts alone, through the id and
// name in their parts text.
TEST(human_scripts, every_named_script_id_lies_in_the_library)
{
    // Counts the script references found over the whole walk, so that the last check can tell a
    // real pass from one where nothing was examined.
    u32 named = 0;
    // Starts at 1, which agrees with the lower bound demanded of the references below, and stops
    // before script_count, so that constant has to stay one above the highest id to be visited.
    for (u32 id = 1; id < ai::script_count; ++id) {
        // Binds a reference to the manager's own script, so no part list is copied. This relies on
        // each id in the loop's range resolving to a script.
        const ai_script& script = *ai_script_manager::instance().scr_by_id(id);
        for (const ai_script_part& part : script.parts) {
            // Leaves only the parts whose first value is a script id. In the listing those are
            // set_scr and set_fail_scr. The other parts keep times, modes or text in the same
            // place, and the bounds below would reject many of them: in script 1, "stop_moving 0"
            // would break the lower bound and "wait 5000" the upper one.
            if (!names_script(part.code))
                continue;
            // Counted ahead of the two checks, so a reference with a bad value still counts as
            // found and the total does not depend on whether the values are right.
            ++named;
            // Catches a reference left at 0, which is no id that the loop visits. The message
            // carries the name of the script that holds the part, because the bad number alone
            // would not say where to look.
            EXPECT_GE(part._data_0.as_u32(), 1u) << script._name.c_str();
            // The limit is a literal and does not follow script_count, so it has to be raised by
            // hand if a script that others refer to gets an id above 250. The highest id in the
            // listing is 215. Both bounds are non-fatal, so the walk goes on and reports other bad
            // references in the same run.
            EXPECT_LE(part._data_0.as_u32(), 250u) << script._name.c_str();
        }
    }
    // Without this the test would pass with nothing checked if names_script matched no part, since
    // the bounds would never run. The rows above hold 49 such references, 26 in set_fail_scr and
    // 23 in set_scr, so passing also needs at least 12 from scripts outside the listing. The
    // comparison is strict: 60 fails and 61 passes. Removing references from the library may call
    // for a lower figure here.
    EXPECT_GT(named, 60u);
}

} // namespace human_script_cases
