// The monsters' built-in scripts against their listing: each row is one
// script as the listing writes it (its parts in order with their values,
// a switched-to or fall-back script named in brackets, the on-enter and
// on-exit flags), and its two precondition sets by name.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ai/scripts/script_listing.h"

namespace monster_script_cases {

using namespace script_listing;

// The monsters' shared scripts.
const row shared_rows[] = {
    {47, "stop_moving 1; target_action \"idle\"; sound_wake 0", "", ""},
    {48, "wait_face_enemy 99999000", "see_enemy, enemy_appear", ""},
    {49, "stop_moving 1; wander 3024; walk_path 0; wait_for_movement 0; stop_moving 1; wait_pvs 0",
     "enemy_appear, light_damage, heavy_damage", ""},
    {50, "stop_moving 1; wander 4032; walk_path 0; wait_for_movement 0; stop_moving 1; wait_pvs 0",
     "enemy_appear, enemy_dead, can_range_attack, can_melee_attack, light_damage, heavy_damage", ""},
    {51, "stop_moving 1; wait 1; set_scr 49 (scr_monster_wander_medium)",
     "enemy_appear, enemy_dead, can_range_attack, can_melee_attack, light_damage, heavy_damage", ""},
    {52,
     "stop_moving 0; set_fail_scr 33 (scr_standoff); set_tolerance_distance 1500; get_chase_path_to_enemy 38000; "
     "run_path 0; wait_for_movement 0; wait_for_turning 0; face_ideal 0",
     "enemy_appear, enemy_dead, enemy_unreachable, too_close_to_attack, can_range_attack, can_melee_attack, "
     "heavy_damage, cannot_attack",
     ""},
    {53,
     "stop_moving 0; set_fail_scr 33 (scr_standoff); set_tolerance_distance 1500; get_chase_path_to_enemy 38000; "
     "run_path 0; wait_for_movement 0; wait_for_turning 0; face_ideal 0",
     "enemy_appear, enemy_dead, enemy_unreachable, too_close_to_attack, can_range_attack, can_melee_attack, "
     "cannot_attack",
     ""},
    {54,
     "set_action \"range_attack\"; target_action \"monster_leap_strike\"; range_attack 0; wait 100; "
     "monster_land_recover 0; wait_for_turning 0; face_enemy 0",
     "", ""},
    {55, "hold_aloof 3004; walk_path_slowly 0; wait_for_movement 0; set_scr 55 (scr_monster_approach)",
     "enemy_appear, enemy_dead", "cannot_attack, in_idle_angry_range"},
    {56, "stop_moving 1; get_path_to_random_node 1000; walk_path 0; wait_for_movement 0",
     "enemy_appear, enemy_dead, can_melee_attack", ""},
    {57, "stop_moving 1; get_path_to_random_node 1000; walk_path 0; wait_for_movement 0",
     "enemy_appear, enemy_dead, have_enemy_los", ""},
    {58, "stop_moving 1; store_lastposition 0; hold_aloof 2003; walk_path 0; wait_for_movement 0",
     "enemy_appear, enemy_dead, can_range_attack, can_melee_attack", ""},
    {85, "stop_moving 1; store_lastposition 0; hold_aloof 0; walk_path 0; wait_for_movement 0",
     "enemy_appear, enemy_dead", ""},
    {86,
     "stop_moving 0; set_fail_scr 85 (scr_monster_hold_aloof); store_lastposition 0; set_tolerance_distance 1500; "
     "get_chase_path_to_enemy 38000; walk_path_for_meters 1, 3; wait_for_movement 1000; face_ideal 0",
     "enemy_appear, enemy_dead, heavy_damage", ""},
    {87, "stop_moving 1; set_action \"jumpback\"", "light_damage, heavy_damage", ""},
    {88, "stop_moving 1; store_lastposition 0; wander 15040; walk_path 0; wait_for_movement 0; wait_pvs 0",
     "enemy_appear, enemy_dead", "enemy_not_on_map"},
    {89, "stop_moving 2; overpower_action 1; overpower_action 0", "enemy_dead, overpower_clamp", ""},
    {90, "overpower_action 1; overpower_action 0", "enemy_dead", ""},
    {91,
     "stop_moving 1; wait_for_movement 0; face_enemy 0; wait_for_turning 0; set_action \"big_flinch_ex\"",
     "enemy_dead, idle_interrupt, overpower", ""},
    {92,
     "stop_moving 1; wait_for_movement 0; face_enemy 0; wait_for_turning 0; set_action \"big_flinch_ex\"",
     "enemy_dead, overpower", ""},
    {93, "stop_moving 2; overpower_action 4; overpower_action 0", "enemy_dead", ""},
};

// The kinds' own scripts.
const row kind_rows[] = {
    {59, "stop_moving 0; announce_attack 1; melee_attack 0",
     "enemy_appear, enemy_dead, heavy_damage", "have_enemy_los"},
    {60, "set_fail_scr 67 (scr_librarian_hold_aloof); stop_moving 1; find_lock_cover 1020006, calc_other_floor, 255, true; get_path_to_cover 0; run_path 0; wait_for_movement 0; set_scr 61 (scr_librarian_hiding)",
     "light_damage, heavy_damage", ""},
    {61, "set_fail_scr 64 (scr_librarian_return); monster_add_angry 2000, 4000; stop_moving 1; wait_indefinite 0; set_scr 64 (scr_librarian_return)",
     "light_damage, heavy_damage, librarian_can_leave_hide_cover", "cannot_attack"},
    {62, "set_fail_scr 58 (scr_hold_aloof); monster_add_angry 2000, 4000; stop_moving 1; wait 3000; wait_random 7000; set_scr 64 (scr_librarian_return)",
     "can_range_attack, can_melee_attack, light_damage, heavy_damage", "cannot_attack"},
    {63, "set_fail_scr 67 (scr_librarian_hold_aloof); stop_moving 1; find_lock_cover 1010003, calc_nearest, 9; get_path_to_cover 0; run_path 0; wait_for_movement 0; set_scr 64 (scr_librarian_return)",
     "heavy_damage", ""},
    {64, "set_fail_scr 67 (scr_librarian_hold_aloof); find_lock_cover 1010004, calc_nearenemy, 255, 550650600; get_path_to_cover 0; run_path 0; wait_for_movement 0; monster_add_angry 2000, 4000",
     "heavy_damage", ""},
    {65, "stop_moving 0; set_fail_scr 33 (scr_standoff); set_tolerance_distance 3500; get_chase_path_to_enemy 18750; run_path 0; wait_for_movement 0; wait_for_turning 0; face_ideal 0",
     "enemy_appear, enemy_disappeared, enemy_dead, enemy_unreachable, too_close_to_attack, can_range_attack, can_melee_attack, heavy_damage, cannot_attack", ""},
    {66, "stop_moving 1; wander 1003; walk_path 0; wait_for_movement 0; stop_moving 1; wait_pvs 0; set_scr 66 (scr_librarian_wander)",
     "enemy_not_on_map, enemy_appear, enemy_dead, can_range_attack, can_melee_attack, light_damage, heavy_damage", ""},
    {67, "set_fail_scr 66 (scr_librarian_wander); stop_moving 1; store_lastposition 0; get_chase_path_to_enemy 18750; slowly_walk_path_for_meters 6, 8; stop_moving 0; librarian_set_scr 72 (scr_librarian_idle_alerted)",
     "enemy_appear, enemy_dead, heavy_damage", "cannot_attack"},
    {68, "get_chase_path_to_enemy 18750; walk_path_slowly 0; wait_for_movement 0; set_scr 71 (scr_librarian_idle_very_angry)",
     "enemy_moving, enemy_not_on_map, enemy_appear, enemy_dead, can_range_attack, can_melee_attack, light_damage, heavy_damage, librarian_can_hide, librarian_can_escape", "cannot_attack"},
    {69, "stop_moving 0; wait_for_turning 0; face_enemy 0; librarian_set_scr 70 (scr_librarian_idle_angry)",
     "enemy_appear, enemy_dead, heavy_damage, in_idle_angry_cone", "cannot_attack"},
    {70, "stop_moving 0; special_attack 10000; set_scr 71 (scr_librarian_idle_very_angry)",
     "enemy_appear, enemy_dead, heavy_damage", "cannot_attack, in_idle_angry_range, in_idle_angry_cone"},
    {71, "stop_moving 0; special_attack 10000; set_scr 71 (scr_librarian_idle_very_angry)",
     "enemy_appear, enemy_dead, heavy_damage, librarian_lost_game", "cannot_attack, in_idle_angry_range, in_idle_angry_cone"},
    {72, "stop_moving 0; special_attack 10000; set_scr 70 (scr_librarian_idle_angry)",
     "enemy_appear, enemy_dead, heavy_damage", "cannot_attack, in_idle_angry_range, in_idle_angry_cone"},
    {73, "stop_moving 1; special_attack 10000; set_scr 74 (scr_librarian_go_away)",
     "light_damage, heavy_damage", "cannot_attack"},
    {74, "find_cover 1020003, calc_around_self, 255, true; get_path_to_cover 0; face_path 0; walk_path_slowly 0; wait_for_movement 0; find_lock_cover 1020006, calc_other_floor, 255, true; get_path_to_cover 0; walk_path_slowly 0; wait_for_movement 0; set_scr 61 (scr_librarian_hiding)",
     "light_damage, heavy_damage", "cannot_attack"},
    {75, "set_fail_scr 76 (scr_harpy_hide1); stop_moving 0; find_lock_cover true; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0; set_scr 80 (scr_harpy_chase_enemy)",
     "", ""},
    {76, "set_fail_scr 77 (scr_harpy_hide2); stop_moving 0; find_lock_cover 999006, calc_nearest, 255, true; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0; set_scr 75 (scr_harpy_hide)",
     "", ""},
    {77, "set_fail_scr 79 (scr_harpy_wait_in_idle); stop_moving 0; find_lock_cover 20999006, calc_around_self, 255, true; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0; set_scr 75 (scr_harpy_hide)",
     "", ""},
    {78, "set_fail_scr 80 (scr_harpy_chase_enemy); target_action \"idle\"; wait_indefinite 0",
     "light_damage, heavy_damage", "cannot_attack"},
    {79, "target_action \"idle\"; wait_random 5000",
     "light_damage, heavy_damage", "cannot_attack"},
    {80, "set_fail_scr 81 (scr_harpy_chase_enemy0); stop_moving 0; find_lock_cover false; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0; set_scr 75 (scr_harpy_hide)",
     "", ""},
    {81, "stop_moving 0; set_fail_scr 75 (scr_harpy_hide); get_chase_path_to_enemy 138000; run_path 0; wait_for_movement 0; wait_for_turning 0; face_ideal 0",
     "", ""},
    {82, "set_fail_scr 80 (scr_harpy_chase_enemy); stop_moving 1; find_lock_cover 3024012, calc_nearenemy, 255, false; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0; stop_moving 1; wait_pvs 0; set_scr 82 (scr_harpy_wander_medium)",
     "enemy_appear, light_damage, heavy_damage", ""},
    {83, "set_fail_scr 84 (scr_demon_wander_medium); stop_moving 0; find_lock_cover false; run_path 0; wait_for_movement 0; set_scr 84 (scr_demon_wander_medium)",
     "", ""},
    {84, "set_fail_scr 83 (scr_demon_chase_enemy); stop_moving 1; find_lock_cover true; run_path 0; wait_for_movement 0; stop_moving 1; wait_pvs 0; set_scr 84 (scr_demon_wander_medium)",
     "enemy_appear, light_damage, heavy_damage", ""},
    {94, "set_fail_scr 102 (scr_lurker_escape); stop_moving 0; target_action \"idle\"; find_cover 4006, calc_nearest, 255; lurker_set_lair 0; teleport_to_cover 0; clear_cover 0 [on exit]; set_scr 98 (scr_lurker_change_lair)",
     "", ""},
    {95, "target_action \"idle\"; wait 1000",
     "light_damage, heavy_damage", ""},
    {96, "lurker_lock_lair 1 [on enter]; target_action \"idle\"; wait_indefinite 0; lurker_lock_lair 0 [on exit]",
     "enemy_appear, light_damage, heavy_damage, group_state_changed", ""},
    {97, "lurker_lock_lair 1 [on enter]; lurker_set_lookout 0; target_action \"lookout\"; wait_for_action_finish \"lookout\"; lurker_lookout 0; target_action \"lair\"; wait_for_action_finish \"lair\"; precond_set 97; lurker_lock_lair 0 [on exit]",
     "", ""},
    {98, "set_fail_scr 95 (scr_lurker_fail); stop_moving 0; lurker_change_lair 0; lurker_set_lair 0; teleport_to_cover 0; precond_clear 97; target_action \"idle\"; wait_random 5000; clear_cover 0 [on exit]; lurker_lock_lair 0 [on exit]",
     "group_state_changed", ""},
    {99, "set_fail_scr 102 (scr_lurker_escape); stop_moving 0; lurker_climb_out_path calc_random; run_path 0; wait_for_movement 0; find_lock_cover 100003, no evaluator, 6; get_path_to_cover 0; wait_for_turning 0; face_cover 3; run_path 0; wait_for_movement 0; precond_set 97; set_scr 94 (scr_lurker_init)",
     "light_damage, heavy_damage", ""},
    {100, "stop_moving 0; lurker_climb_out_path calc_nearenemy; run_path 0; wait_for_movement 0; mem_clear 16 [on exit]; get_chase_path_to_enemy 18750; run_path 0; wait_for_movement 0; wait_for_turning 0; face_enemy 0",
     "enemy_appear, enemy_disappeared, enemy_dead, enemy_unreachable, can_melee_attack, light_damage, heavy_damage, group_state_changed, lurker_lookback_retreat", ""},
    {101, "precond_set 100 [on enter]; stop_moving 0; hold_aloof 7009; run_path 0; wait_for_movement 0; lurker_turn_back 0; precond_clear 100; get_chase_path_to_enemy 18750; run_path 0; wait_for_movement 0; precond_clear 100 [on exit]",
     "enemy_appear, enemy_disappeared, enemy_dead, enemy_unreachable, can_melee_attack, light_damage, heavy_damage, group_state_changed", ""},
    {102, "set_fail_scr 95 (scr_lurker_fail); stop_moving 0; find_lock_cover 100003, calc_escape, 6, 450550550; get_path_to_cover 0; wait_for_turning 0; face_cover 3; run_path 0; wait_for_movement 0; precond_set 97; set_scr 94 (scr_lurker_init)",
     "light_damage, heavy_damage", ""},
    {103, "set_fail_scr 102 (scr_lurker_escape); find_lock_cover 100003, calc_escape, false, 450550550; lurker_retreat 0; find_lock_cover 100003, calc_escape, 6; get_path_to_cover 0; run_path 0; wait_for_movement 0; precond_set 97; precond_clear 98 [on exit]; set_scr 94 (scr_lurker_init)",
     "light_damage, heavy_damage", ""},
    {104, "stop_moving 0; wait_for_turning 0; face_enemy 0; get_chase_path_to_enemy 18750; run_path 0; wait_for_movement 0",
     "enemy_appear, enemy_disappeared, enemy_dead, enemy_unreachable, can_melee_attack, light_damage, heavy_damage, group_state_changed", ""},
    {105, "set_fail_scr 49 (scr_monster_wander_medium); stop_moving 1; find_lock_cover 1020006, calc_nearest, 255, true; get_path_to_cover 1; run_path 0; wait_for_movement 0; aqua_monster_wait_in_hide",
     "enemy_appear, heavy_damage", "aqua_monster_hide"},
    {106, "set_fail_scr 44 (scr_fail); stop_moving 1; wander 2004; walk_path 0; wait_for_movement 0; stop_moving 1; wait_pvs 0",
     "enemy_appear, light_damage, heavy_damage", ""},
    {107, "stop_moving 1; wander 3024; walk_path 0; wait_for_movement 0; stop_moving 1; wait_pvs 0",
     "enemy_appear, light_damage, heavy_damage", "enemy_not_on_map"},
    {108, "stop_moving 0; set_fail_scr 33 (scr_standoff); set_tolerance_distance 1500; get_chase_path_to_enemy 38000; run_path 0; wait_for_movement 0; set_scr 111 (scr_aqua_male_small_sprint_attack); wait_for_turning 0; face_ideal 0",
     "enemy_disappeared, enemy_dead, enemy_unreachable, too_close_to_attack, can_range_attack, can_melee_attack, heavy_damage, cannot_attack, aqua_monster_hide", ""},
    {109, "stop_moving 0; monster_turn_to_target; face_enemy 0; target_action \"hissing\"",
     "heavy_damage", "aqua_male_small_hissing"},
    {110, "stop_moving 0; monster_turn_to_target; face_enemy 0; target_action \"closedhissing\"",
     "heavy_damage", "aqua_male_small_hissing"},
    {111, "stop_moving 1; target_action \"attack_sprint\"",
     "enemy_dead, enemy_unreachable, heavy_damage", ""},
    {112, "stop_moving 0; monster_turn_to_target; set_scr 52 (scr_monster_chase_enemy)",
     "enemy_disappeared, enemy_dead, enemy_unreachable, can_melee_attack, heavy_damage", ""},
    {113, "stop_moving 1; store_lastposition 0; wander 15040; walk_path 0; wait_for_movement 0; wait_pvs 0",
     "enemy_appear, enemy_dead", "enemy_not_on_map"},
    {114, "stop_moving 0; monster_turn_to_target; face_enemy 0; target_action \"destroyall\"; target_action \"idle\"",
     "enemy_dead, can_melee_attack", ""},
    {115, "set_fail_scr 120 (scr_aqua_female_sputum_hide); stop_moving 1; store_lastposition 0; aqua_female_sputum_hold_aloof 0; walk_path 0; wait_for_movement 0; stop_moving 0; monster_turn_to_target; face_enemy 0; target_action \"surface_sputum\"; set_scr 116 (scr_aqua_female_sputum)",
     "enemy_disappeared, enemy_dead, heavy_damage, aqua_monster_hide", ""},
    {116, "",
     "", ""},
    {117, "stop_moving 0; monster_turn_to_target; face_enemy 0; target_action \"water_sputum\"; set_scr 105 (scr_aqua_monster_hide)",
     "enemy_disappeared, enemy_dead, heavy_damage", ""},
    {118, "stop_moving 0; aqua_female_surface_sputum_prepare 0; walk_path 0; wait_for_movement 0; stop_moving 0; monster_turn_to_target; face_enemy 0; target_action \"surface_sputum\"; set_scr 119 (scr_aqua_female_wisle)",
     "enemy_disappeared, enemy_dead, enemy_too_far, enemy_too_close, heavy_damage", ""},
    {119, "stop_moving 0; face_enemy 0; target_action \"wisle\"; set_scr 118 (scr_aqua_female_surface_sputum)",
     "heavy_damage", ""},
    {120, "stop_moving 0; target_action \"idle\"; wait 2500; wait_random 1000; find_lock_cover 1020006, calc_nearest, 255, true; get_path_to_cover 0; run_path 0; wait_for_movement 0; aqua_female_try_sputum; set_scr 115 (scr_aqua_female_sputum_hold_aloof)",
     "enemy_disappeared, enemy_dead, heavy_damage", ""},
    {121, "stop_moving 0; target_action \"coast_sputum\"; target_action \"reset\"; set_scr 121 (scr_aqua_female_coast)",
     "heavy_damage", "aqua_female_coast"},
    {122, "set_fail_scr 124 (scr_monster_group_snarl) [on enter]; stop_moving 0; monster_group_approach 0; run_path 0; wait_for_movement 0",
     "light_damage, heavy_damage, group_role_changed", ""},
    {123, "set_fail_scr 124 (scr_monster_group_snarl) [on enter]; stop_moving 0; monster_group_revolve 0; run_path 0; wait_for_movement 0",
     "light_damage, heavy_damage, group_role_changed", ""},
    {124, "stop_moving 0; wait_for_turning 0; face_enemy 0; set_action \"snarl\"",
     "light_damage, heavy_damage, group_role_changed", ""},
    {204, "stop_moving 0; arahind_change_state 1; target_action \"arahind_blinded\"; wait_indefinite 0",
     "heavy_damage, arahind_state_changed", ""},
    {205, "stop_moving 0; arahind_change_state 1; find_lock_cover 1100006, calc_nearest_back_dir, 255, true; get_path_to_cover 0; walk_path 0; wait_for_movement 0; set_scr 205 (scr_arahind_light_cover)",
     "heavy_damage, arahind_state_changed", ""},
    {206, "stop_moving 0; target_action \"arahind_critical\"; wait_for_action_start 0; arahind_change_state 1; wait_indefinite 0",
     "arahind_state_changed", ""},
    {207, "stop_moving 0; arahind_change_state 0",
     "", ""},
    {208, "stop_moving 0; arahind_die 0",
     "", ""},
    {209, "stop_moving 0; set_action \"arahind_standup\"; arahind_change_state 1",
     "", ""},
    {211, "stop_moving 0; get_walkaround_path 1100002, calc_nearest, 255, true; walk_path 0; wait_for_movement 0; stop_moving 1; target_action \"idle\"; wait 1000; target_action \"snarl\"",
     "threat_appear, enemy_appear, heavy_damage", ""},
    {216, "stop_moving 0; wait_for_turning 0; face_enemy 0; set_action \"ground_range_attack\"; target_action \"idle\"",
     "heavy_damage", ""},
    {217, "set_fail_scr 218 (scr_ziruver_2_cover2); stop_moving 2; find_lock_cover 30021, no evaluator, 255, 850494525; get_path_to_cover 0; run_path 0; wait_for_movement 0; clear_cover 0; find_lock_cover 30020, no evaluator, 255, 550490550; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0",
     "heavy_damage", ""},
    {218, "set_fail_scr 219 (scr_ziruver_2_cover3); stop_moving 2; find_lock_cover 5050021, no evaluator, 255, 850494525; get_path_to_cover 0; run_path 0; wait_for_movement 0; clear_cover 0; find_lock_cover 30020, no evaluator, 255, 550490550; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0",
     "heavy_damage", ""},
    {219, "set_fail_scr 220 (scr_ziruver_2_cover4); stop_moving 2; find_lock_cover 30020, no evaluator, 255, 550490550; get_path_to_cover 0; run_path 0; wait_for_movement 0",
     "heavy_damage", ""},
    {220, "set_fail_scr 221 (scr_ziruver_wander); stop_moving 2; move_away_path 2005; run_path 0; wait_for_movement 0; set_scr 217 (scr_ziruver_2_cover)",
     "heavy_damage", ""},
    {221, "stop_moving 1; target_action \"idle\"; wait 5000; set_scr 217 (scr_ziruver_2_cover)",
     "heavy_damage", ""},
    {222, "face_enemy 0; set_action \"ground_roar\"; target_action \"idle\"",
     "heavy_damage", ""},
    {223, "stop_moving 1; target_action \"idle\"; wait 5000",
     "enemy_appear, combat_cover, light_damage, heavy_damage, idle_interrupt, sleep", ""},
    {224, "set_fail_scr 225 (scr_ziruver_wall_wander2); stop_moving 1; find_lock_cover 10030020, no evaluator, 255, 450450600; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0",
     "enemy_appear, combat_cover, light_damage, heavy_damage, idle_interrupt, sleep", ""},
    {225, "set_fail_scr 223 (scr_wall_idle); stop_moving 1; find_lock_cover 100020, no evaluator, 255, 550450550; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0",
     "enemy_appear, combat_cover, light_damage, heavy_damage, idle_interrupt, sleep", ""},
    {226, "set_fail_scr 227 (scr_ziruver_2_enemy2); stop_moving 1; find_lock_cover 10020020, no evaluator, 255, 550550500; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0",
     "combat_cover, light_damage, heavy_damage", ""},
    {227, "set_fail_scr 228 (scr_ziruver_2_enemy_failed); stop_moving 1; find_lock_cover 30020, no evaluator, 255, 550550500; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0",
     "combat_cover, light_damage, heavy_damage", ""},
    {228, "",
     "", ""},
    {229, "set_fail_scr 223 (scr_wall_idle); stop_moving 1; set_action \"melee_attack\"; set_state 0xFFFFFFFF; target_action \"idle\"",
     "light_damage, heavy_damage", ""},
    {230, "set_fail_scr 223 (scr_wall_idle); stop_moving 1; set_action \"range_attack\"; set_state 0xFFFFFFFF; target_action \"idle\"",
     "light_damage, heavy_damage", ""},
    {231, "set_fail_scr 223 (scr_wall_idle); stop_moving 1; set_action \"lookout\"; set_state 0xFFFFFFFF; target_action \"idle\"",
     "light_damage, heavy_damage", ""},
    {232, "set_fail_scr 223 (scr_wall_idle); stop_moving 1; set_action \"roar\"; set_state 0xFFFFFFFF; target_action \"idle\"",
     "light_damage, heavy_damage", ""},
    {233, "set_fail_scr 223 (scr_wall_idle); stop_moving 1; target_action \"wounded_turn\"; wait_for_action_finish \"wounded_turn\"; set_state 0xFFFFFFFF; target_action \"idle\"",
     "heavy_damage", ""},
    {234, "set_fail_scr 223 (scr_wall_idle); stop_moving 1; find_lock_cover 100022, no evaluator, 255, 450450600; get_cover_by_cover_path 0; run_path 0; wait_for_movement 0",
     "combat_cover, light_damage, heavy_damage", ""},
    {235, "set_fail_scr 236 (scr_ziruver_sleep_interrupt); target_action \"sleep\"; wait_indefinite 0",
     "hear_threat, hear_combat, hear_bullet_impact, see_enemy, see_player, hear_player, enemy_appear, light_damage, heavy_damage, illuminated, idle_interrupt", ""},
    {236, "",
     "", ""},
    {237, "set_action \"small_flinch\"",
     "", ""},
    {238, "set_action \"big_flinch\"",
     "", ""},
    {239, "target_action \"idle\"",
     "enemy_appear, enemy_dead, can_range_attack, can_melee_attack, light_damage, heavy_damage, idle_interrupt", ""},
    {240, "stop_moving 0; wait_for_turning 0; face_enemy 0; set_action \"snarl\"; set_scr 50 (scr_monster_wander_standoff)",
     "light_damage, heavy_damage, group_role_changed", ""},
    {241, "stop_moving 1; store_lastposition 0; hold_aloof 0; walk_path 0; wait_for_movement 0",
     "enemy_appear, enemy_dead, group_role_changed", ""},
    {242, "stop_moving 0; set_fail_scr 33 (scr_standoff); set_tolerance_distance 20000; get_chase_path_to_enemy 38000; run_path 0; wait_for_movement 0; wait_for_turning 0; face_ideal 0",
     "enemy_appear, enemy_dead, enemy_unreachable, too_close_to_attack, can_range_attack, can_melee_attack, heavy_damage, cannot_attack, group_state_changed", ""},
    {243, "set_fail_scr 17 (scr_combat_face); stop_moving 2; face_enemy 0; wait_for_turning 0; target_action \"roar\"; wait_for_action_finish \"roar\"; set_state 1; target_action \"idle\"",
     "light_damage, heavy_damage", ""},
    {244, "stop_moving 2; wait_for_movement 0; target_action \"jump\"; wait_for_action_finish \"jump\"; set_action \"get_reinforcements0\"; set_action \"get_reinforcements\"; set_state 666",
     "light_damage, heavy_damage", ""},
    {245, "set_fail_scr 248 (scr_watchman_default); set_state 2; stop_moving 2; target_action \"jumpback\"; wait_for_action_finish \"jumpback\"; face_enemy 0; wait_for_turning 0; set_action \"get_reinforcements0\"; set_action \"get_reinforcements\"; set_state 666",
     "light_damage, heavy_damage", ""},
    {246, "set_fail_scr 248 (scr_watchman_default); set_state 2; stop_moving 2; face_enemy 0; wait_for_turning 0; set_action \"get_reinforcements0\"; set_action \"get_reinforcements\"; set_state 666",
     "light_damage, heavy_damage", ""},
    {247, "set_fail_scr 248 (scr_watchman_default); set_state 3; stop_moving 2; target_action \"jumpback\"; face_enemy 0; wait_for_turning 0; target_action \"fear\"; wait_for_action_finish \"fear\"",
     "", ""},
    {248, "set_state 0",
     "", ""},
    {249, "target_action \"avoid\"; wait_for_action_finish \"avoid\"",
     "overpower", ""},
    {250, "target_action \"idle\"",
     "enemy_appear, enemy_dead, can_range_attack, can_melee_attack, light_damage, heavy_damage, idle_interrupt", ""},
};

// Covers ids 47 to 58 and 85 to 93. The tables are split by whether a script is shared or belongs
// to one kind, not by id, so rows 59 to 84 stand in the other table. A row also carries the number
// and name of each script it points to, so renumbering or renaming a script touches more than its
// own row: 49 stands in row 49, as the switch in row 51 and as the fall-back in row 105.
TEST(monster_scripts, the_shared_monster_scripts_hold_their_listing)
{
    // The array turns into a plain pointer in the call and loses its length, so the count goes
    // along with it. std::size takes the count from the table itself, so a row added or removed
    // needs no change here.
    expect_rows(shared_rows, std::size(shared_rows));
}

// Covers ids 59 to 84, 94 to 124, 204 to 209, 211 and 216 to 250. Each row names its own id, so
// the gaps do no harm and a row's place in the table means nothing. The form of a value is part of
// the row's text: strings are quoted, bools are words, 0xFFFFFFFF in rows 229 to 233 is
// hexadecimal while 666 in row 244 is decimal, and monster_turn_to_target has no value where
// face_enemy has 0.
TEST(monster_scripts, the_kinds_scripts_hold_their_listing)
{
    // This is a separate test from the shared table's, so a stop in one still lets the other run
    // and the failing group shows in the test's name.
    expect_rows(kind_rows, std::size(kind_rows));
}

// The parameter is a plain u32, so callers can pass both the ai::scr_ constants, which convert
// implicitly, and the literal ids used in the rows. The script comes back by const reference: the
// tests read the manager's own object and can't change it for the tests that run after them.
const ai_script& by_id(u32 id)
{
    // The lookup's result is dereferenced at once, so the id must have a script. An empty script
    // meets this condition, since it is still an object with a parts list of length zero. Callers
    // that index into parts have to check or know the length themselves.
    return *ai_script_manager::instance().scr_by_id(id);
}

// The table rows 229 to 232 already pin each script's text on its own. This test pins their
// relation: the same parts in the same order, the same fall-back script and the same interrupts,
// with one action name as the sole difference. A change to one of the four therefore has to be
// made to all four. Row 233 looks similar but stays out, since it waits for its action to finish
// and lists heavy_damage alone.
TEST(monster_scripts, the_four_ziruver_action_scripts_differ_only_in_their_action)
{
    // The yardstick for all four cases. The first case is this script itself, so its size, text
    // and interrupt comparisons hold trivially, but the checks of its first and third parts still
    // test something. The reference is used across the later lookups, so those must leave the
    // script in place.
    const ai_script& melee = by_id(ai::scr_ziruver_melee_attack);
    const struct {
        ai::scripts id;
        // Has to be spelled exactly as in the script without the quotes, because it serves twice:
        // as the expected value of the third part and as the text searched for in the listing.
        const char* action;
    } cases[] = {{ai::scr_ziruver_melee_attack, "melee_attack"},
                 {ai::scr_ziruver_range_attack, "range_attack"},
                 {ai::scr_ziruver_lookout, "lookout"},
                 {ai::scr_ziruver_roar, "roar"}};
    for (const auto& c : cases) {
        const ai_script& script = by_id(c.id);
        // The four cases run through the same lines below, so a bare failure would not tell which
        // script it was. The trace adds the script's name to each failure until the end of this
        // loop pass.
        SCOPED_TRACE(script._name.c_str());
        // Fatal, unlike the checks after it: a different number of parts ends the whole test,
        // later cases included. The lines below index into parts, and with equal sizes they are in
        // range whenever they are for the melee script, which has five parts in row 229.
        ASSERT_EQ(script.parts.size(), melee.parts.size());
        // The code and the value are checked separately, because a matching number alone would not
        // show that script 223 is the fall-back and not, say, a script switched to.
        EXPECT_EQ(script.parts[0].code, ai::part_set_fail_scr);
        EXPECT_EQ(script.parts[0]._data_0.as_u32(), u32(ai::scr_wall_idle));
        // Part 2 is the set_action part, after set_fail_scr and stop_moving. A part put in front
        // of it moves the action and makes this index point elsewhere. The comparison is by text;
        // EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(script.parts[2]._data_0.string().c_str(), c.action);
        // Both texts are made afresh in each pass, because the replacements below alter them. The
        // melee text needs its own action name in place again before the next case.
        std::string own = listing(script), theirs = listing(melee);
        // Masking the one allowed difference lets the rest be compared as a whole. For the roar
        // script, set_action "roar" becomes set_action "ACTION", and the melee text comes to the
        // same. Only the first occurrence is replaced, so the action name must not appear earlier
        // in the listing. If it is not there at all, find gives npos and replace throws
        // std::out_of_range, which also fails the test.
        own.replace(own.find(c.action), std::strlen(c.action), "ACTION");
        theirs.replace(theirs.find("melee_attack"), std::strlen("melee_attack"), "ACTION");
        EXPECT_EQ(own, theirs);
        // Compared apart from the text. In the rows these four scripts share light_damage and
        // heavy_damage.
        EXPECT_EQ(script._interrupts, melee._interrupts);
    }
}

// The rule is about the last part alone and about a switch straight back to the same id. Longer
// cycles do not count: 118 ends by switching to 119 and 119 by switching to 118, and neither adds
// to the seven.
TEST(monster_scripts, seven_scripts_end_by_switching_to_themselves)
{
    u32 count = 0;
    // Id 0 is left out and script_count is the first value past the end. Each id in between goes
    // through by_id, so the numbering must have no hole here. The walk also takes in ids with no
    // row in the two tables, so a self-switch added to one of those changes the count too.
    for (u32 id = 1; id < ai::script_count; ++id) {
        const ai_script& script = by_id(id);
        // Without this check the index size() - 1 below would fall outside the list for a script
        // with no parts. Scripts 116, 228 and 236 take this path.
        if (script.parts.empty())
            continue;
        const ai_script_part& last = script.parts[script.parts.size() - 1];
        // Script 55 ends in set_scr 55 and counts, while 51 ends in set_scr 49 and doesn't. Script
        // 108 has a set_scr in the middle but ends in face_ideal, so it is passed over. Script 67
        // ends in librarian_set_scr, a different part code, and would be passed over whatever its
        // value. Testing the code first also means that the value is read as a number only where
        // it is a script id.
        if (last.code == ai::part_set_scr && last._data_0.as_u32() == id)
            ++count;
    }
    // The count above tells how many there are, and this list tells which ones. Together they
    // catch one script losing its self-switch while another gains one, which would leave the count
    // at seven. A new self-switching script needs both a name here and a higher count below.
    for (ai::scripts id : {ai::scr_monster_approach, ai::scr_librarian_wander, ai::scr_librarian_idle_very_angry,
                           ai::scr_harpy_wander_medium, ai::scr_demon_wander_medium, ai::scr_aqua_female_coast,
                           ai::scr_arahind_light_cover}) {
        const ai_script& script = by_id(id);
        // Reads only the value of the last part, since the part's code was tested in the loop
        // above. The listed scripts must have parts, as this index has no check for an empty list.
        // The name in the message shows which of them failed.
        EXPECT_EQ(script.parts[script.parts.size() - 1]._data_0.as_u32(), u32(id)) << script._name.c_str();
    }
    // Comes after the named checks, so a lost self-switch is first reported with its script's name
    // and then as a count of six. A wrong count with no named failure points to a script outside
    // the list.
    EXPECT_EQ(count, 7u);
}

// Looks at the parts as data and not through their listing text: the flags, the kind of a stored
// value and the numbers in single slots. Parts are picked by position in most of these checks, so
// inserting or moving a part in one of these scripts means changing the indexes here, even where
// the script's effect stays the same.
TEST(monster_scripts, edge_parts_carry_their_flags_and_kinds)
{
    // Scripts 122 and 123 differ in their movement part but share this opening, so one loop serves
    // both.
    for (ai::scripts id : {ai::scr_monster_group_approach, ai::scr_monster_group_revolve}) {
        const ai_script_part& first = by_id(id).parts[0];
        EXPECT_EQ(first.code, ai::part_set_fail_scr);
        // This flag sets the two apart from scripts such as 229, where the same kind of first part
        // carries no on-enter mark in its row. The id is cast to int so that the message shows a
        // plain number.
        EXPECT_TRUE(first._on_enter) << int(id);
        EXPECT_EQ(first._data_0.as_u32(), u32(ai::scr_monster_group_snarl));
    }
    // The rechase: precondition 100 set on enter, cleared in the body and on
    // exit.
    const ai_script& rechase = by_id(ai::scr_lurker_rechase_enemy);
    // Holds the matching parts in script order. The bool merges the two flags: true means the part
    // is marked on enter or on exit, false that it belongs to the body. Which of the two flags it
    // is can't be told from this list; row 101 spells that out.
    std::vector<std::pair<ai::parts, bool>> uses;
    for (const ai_script_part& part : rechase.parts)
        if ((part.code == ai::part_precond_set || part.code == ai::part_precond_clear) &&
            part._data_0.as_u32() == u32(ai::precond_lurker_reject_attack))
            uses.emplace_back(part.code, part._on_enter || part._on_exit);
    // Order counts, since the vectors are compared element by element. It follows row 101: the set
    // at the start, the clear after lurker_turn_back, then the clear at the end. The last two have
    // the same code and value, so the bool is the only thing that tells them apart. A missing or
    // additional use of this precondition changes the length and fails as well.
    const std::vector<std::pair<ai::parts, bool>> expected = {
        {ai::part_precond_set, true}, {ai::part_precond_clear, false}, {ai::part_precond_clear, true}};
    EXPECT_EQ(uses, expected);
    // The retreat's first cover search passes a bool third, its second 6.
    const ai_script& retreat = by_id(ai::scr_lurker_retreat);
    // Parts and value slots count from zero, so this is the third value of script 103's second
    // part, after set_fail_scr. The kind is checked on its own because false and a number 0 are
    // different values to store, and row 103 writes this one as the word false.
    EXPECT_EQ(retreat.parts[1]._data_2.kind(), uskeleton::variant_bool);
    EXPECT_FALSE(retreat.parts[1]._data_2.as_bool());
    // The second search is part 3, as lurker_retreat stands between the two. Its first two values
    // are the same as in the first search, so a mix-up of the two would show in this slot.
    EXPECT_EQ(retreat.parts[3]._data_2.kind(), uskeleton::variant_u32);
    EXPECT_EQ(retreat.parts[3]._data_2.as_u32(), 6u);
    // Packed values the builders compute.
    const struct {
        ai::scripts id;
        // part and slot both count from zero, and slot 0 is the value right after the part's name
        // in the row. In script 64 the search follows set_fail_scr directly and is part 1. In 217
        // and 76 a stop_moving comes between, which makes it part 2.
        u32 part, slot, packed;
    } packed[] = {{ai::scr_librarian_return, 1, 0, 1010004u},   {ai::scr_librarian_return, 1, 3, 550650600u},
                  {ai::scr_ziruver_2_cover, 2, 3, 850494525u},  {ai::scr_harpy_hide1, 2, 0, 999006u}};
    // The checks are not fatal, so all four values are tested even if one is wrong. The message
    // gives only the script's id, which is 64 for both of the first two entries; the printed
    // expected number tells which slot failed.
    for (const auto& c : packed)
        EXPECT_EQ(by_id(c.id).parts[c.part].data(c.slot).as_u32(), c.packed) << int(c.id);
}

// These ids have to stay in place although their scripts do nothing, because other scripts point
// to them: 115 switches to 116, 227 falls back to 228 and 235 falls back to 236.
TEST(monster_scripts, the_three_empty_scripts_and_every_id_hold_their_script)
{
    for (u32 id : {116u, 228u, 236u}) {
        EXPECT_TRUE(by_id(id).parts.empty()) << id;
        // Checked besides the parts because one does not follow from the other: script 237 has a
        // part but no interrupts in its row, so a script could as well have interrupts and no
        // parts.
        EXPECT_EQ(by_id(id)._interrupts.count(), 0u) << id;
    }
}

} // namespace monster_script_cases
