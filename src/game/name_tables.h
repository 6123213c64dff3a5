/*
 * Keeps each group of names as one macro list that is expanded twice, here to declare its table
 * and in the .cpp to define it, so a name is added in a single place. Each entry pairs a C++
 * member with its text. The two can differ: `default_` stands for "default", which is a keyword,
 * and many members of strings() drop a leading "$" that the text has. Some texts occur in several
 * tables, such as "grenade" in events() and hud_sounds(), so choose the table by use. Every list
 * line but the last needs its trailing backslash.
 */
#pragma once
// The game's name tables: animation actions, animation parameters, motion
// events, animation signals, sounds, attachment points and the other names
// that the player, weapons, HUD, NPC bodies, monsters, AI and world objects
// use by name in code that runs every frame.
//
// Built exactly as the engine's tables (core/strings/name_tables.h, which
// explains the mechanism): one process-wide table per accessor, docked with
// string type 0 on its first call from any thread, read afterwards without a
// lock. A signal is recognised by a pointer comparison:
//
//     if (signal == signals()->entering_cover) ...
//
// The sixteen tables here share one init spin lock of their own. The
// animation actions and the NPC sounds, which the AI's built-in scripts
// name, live below the AI in objects/base/npc_name_tables.h; this header
// includes them, so the game reads all eighteen from here. Members stay in
// list order one after another: the AI look manager walks attps() from
// loc_look_at_me_0 up to (not including) loc_look_at_me_5.

#include "core/strings/name_tables.h"
#include "objects/base/npc_name_tables.h"

// 125 names.
#define VEDIROZ_NAMES_PARAMS(X) \
    X(move_yaw, "move_yaw") \
    X(move_speed, "move_speed") \
    X(swim_speed, "swim_speed") \
    X(sprinting, "sprinting") \
    X(mode, "mode") \
    X(hunter, "hunter") \
    X(hide, "hide") \
    X(crit_type, "crit_type") \
    X(turn_yaw, "turn_yaw") \
    X(dist_to_enemy, "dist_to_enemy") \
    X(enemy_dist_static, "enemy_dist_static") \
    X(enemy_dist_dynamic, "enemy_dist_dynamic") \
    X(mental_state, "mental_state") \
    X(prev_mental_state, "prev_mental_state") \
    X(next_mental_state, "next_mental_state") \
    X(body_state, "body_state") \
    X(freegun_mode, "freegun_mode") \
    X(animated_gunmode, "animated_gunmode") \
    X(enemy_yaw, "enemy_yaw") \
    X(enemy_yaw_dynamic, "enemy_yaw_dynamic") \
    X(ang_speed, "ang_speed") \
    X(lin_accel, "lin_accel") \
    X(player_aim, "player_aim") \
    X(player_weapon, "player_weapon") \
    X(angry, "angry") \
    X(sputum, "sputum") \
    X(cover_to_enemy_yaw, "cover_to_enemy_yaw") \
    X(cover_to_enemy_pitch, "cover_to_enemy_pitch") \
    X(me_to_cover_yaw, "me_to_cover_yaw") \
    X(cover_travel_dist, "cover_travel_dist") \
    X(cover_to_me_dist, "cover_to_me_dist") \
    X(cover_to_me_dist_entering, "cover_to_me_dist_entering") \
    X(cover_pose, "cover_pose") \
    X(cover_to_path_yaw, "cover_to_path_yaw") \
    X(hit_speed, "hit_speed") \
    X(hit_power, "hit_power") \
    X(hit_yaw, "hit_yaw") \
    X(hit_damage_type, "hit_damage_type") \
    X(rotation_speed, "rotation_speed") \
    X(body_yaw, "body_yaw") \
    X(spine_yaw, "spine_yaw") \
    X(neck_trans, "neck_trans") \
    X(head_yaw, "head_yaw") \
    X(head_pitch, "head_pitch") \
    X(head_roll, "head_roll") \
    X(move_yaw_deg, "move_yaw_deg") \
    X(body_yaw_deg, "body_yaw_deg") \
    X(step_move_speed, "step_move_speed") \
    X(cur_move_yaw_deg, "cur_move_yaw_deg") \
    X(cur_body_yaw_deg, "cur_body_yaw_deg") \
    X(gesture, "gesture") \
    X(bite_distance, "bite_distance") \
    X(default_pos, "default_pos") \
    X(default_rot, "default_rot") \
    X(default_attp, "default_attp") \
    X(cover, "cover") \
    X(cover_lair, "cover_lair") \
    X(cover_lookout, "cover_lookout") \
    X(anim_lair, "anim_lair") \
    X(anim_lookout, "anim_lookout") \
    X(crouch, "crouch") \
    X(inside_cover, "inside_cover") \
    X(combat_pose, "combat_pose") \
    X(eye_yaw, "eye_yaw") \
    X(eye_pitch, "eye_pitch") \
    X(aim_yaw, "aim_yaw") \
    X(aim_pitch, "aim_pitch") \
    X(look_yaw, "look_yaw") \
    X(look_pitch, "look_pitch") \
    X(kulemet_yaw, "kulemet_yaw") \
    X(kulemet_pitch, "kulemet_pitch") \
    X(kulemet_firing, "kulemet_firing") \
    X(temperature, "temperature") \
    X(drezina_speed, "drezina_speed") \
    X(raskochegar, "raskochegar") \
    X(hud_turn, "hud_turn") \
    X(pressure, "pressure") \
    X(gatling_rpm, "gatling_rpm") \
    X(medved_line, "medved_line") \
    X(optika, "optika") \
    X(lazer, "lazer") \
    X(hour, "hour") \
    X(min, "min") \
    X(sec, "sec") \
    X(timer, "timer") \
    X(pumping, "pumping") \
    X(voltage, "voltage") \
    X(pointer, "pointer") \
    X(attack_dist, "attack_dist") \
    X(attack_yaw, "attack_yaw") \
    X(passive, "passive") \
    X(success, "success") \
    X(retreat_yaw, "retreat_yaw") \
    X(stand_mode, "stand_mode") \
    X(look_over, "look_over") \
    X(dist_to_obj, "dist_to_obj") \
    X(yaw_to_obj, "yaw_to_obj") \
    X(pitch_to_obj, "pitch_to_obj") \
    X(motions_id, "motions_id") \
    X(motions_ex_id, "motions_ex_id") \
    X(cover_fire_back, "cover_fire_back") \
    X(turn_on_place, "turn_on_place") \
    X(turn_close, "turn_close") \
    X(fall_left, "fall_left") \
    X(fall_right, "fall_right") \
    X(cc_lean, "cc_lean") \
    X(cc_kneel_yaw, "cc_kneel_yaw") \
    X(custom_delta, "custom_delta") \
    X(scary_yaw, "scary_yaw") \
    X(wounded, "wounded") \
    X(uber_alert_delta, "uber_alert_delta") \
    X(wait, "wait") \
    X(vs_action_angle, "vs_action_angle") \
    X(move_type, "move_type") \
    X(match_step, "match_step") \
    X(wall_dir, "wall_dir") \
    X(dist, "dist") \
    X(state, "state") \
    X(step, "step") \
    X(dist_to_grnd, "dist_to_grnd") \
    X(weapon_type, "weapon_type") \
    X(combat_type, "combat_type") \
    X(combat_action, "combat_action") \
    X(lock_movement, "lock_movement") \
    X(capture, "capture")

// 12 names.
#define VEDIROZ_NAMES_COVER_POSE(X) \
    X(inside_sit_left, "inside_sit_left") \
    X(inside_sit_right, "inside_sit_right") \
    X(inside_stand_left, "inside_stand_left") \
    X(inside_stand_right, "inside_stand_right") \
    X(inside_up_left, "inside_up_left") \
    X(inside_up_right, "inside_up_right") \
    X(outside_sit_left, "outside_sit_left") \
    X(outside_sit_right, "outside_sit_right") \
    X(outside_stand_left, "outside_stand_left") \
    X(outside_stand_right, "outside_stand_right") \
    X(outside_up_left, "outside_up_left") \
    X(outside_up_right, "outside_up_right")

// 37 names.
#define VEDIROZ_NAMES_EVENTS(X) \
    X(shoot, "shoot") \
    X(grenade, "grenade") \
    X(prepare_grenade, "prepare_grenade") \
    X(reload_finished, "reload_finished") \
    X(die_drop_weapon, "die_drop_weapon") \
    X(suffocation_end, "suffocation_end") \
    X(health_set, "health_set") \
    X(aim_begin, "aim_begin") \
    X(aim_end, "aim_end") \
    X(aim_head, "aim_head") \
    X(fire_begin, "fire_begin") \
    X(fire_end, "fire_end") \
    X(wpn_change_to_heavy, "wpn_change_to_heavy") \
    X(wpn_change_to_light, "wpn_change_to_light") \
    X(start_crit_mouth_ground, "start_crit_mouth_ground") \
    X(sputum_water_begin, "sputum_water_begin") \
    X(sputum_water_end, "sputum_water_end") \
    X(sputum_begin, "sputum_begin") \
    X(sputum_end, "sputum_end") \
    X(sputum_coast_begin, "sputum_coast_begin") \
    X(sputum_coast_end, "sputum_coast_end") \
    X(sputum, "sputum") \
    X(shoot_stage_1, "shoot_stage_1") \
    X(shoot_stage_2, "shoot_stage_2") \
    X(shoot_stage_3, "shoot_stage_3") \
    X(jump_avoid, "jump_avoid") \
    X(jump_new_avoid, "jump_new_avoid") \
    X(jump_crit_on, "jump_crit_on") \
    X(jump_crit_off, "jump_crit_off") \
    X(summon_wath, "summon_wath") \
    X(water_emerge, "water_emerge") \
    X(water_submerge, "water_submerge") \
    X(ice_crack, "ice_crack") \
    X(long_crit_start, "long_crit_start") \
    X(single_crit_start, "single_crit_start") \
    X(heavy_crit_start, "heavy_crit_start") \
    X(ready_to_fall, "ready_to_fall")

// 60 names.
#define VEDIROZ_NAMES_SIGNALS(X) \
    X(entering_cover, "entering_cover") \
    X(entering_cover_completed, "entering_cover_completed") \
    X(exiting_cover, "exiting_cover") \
    X(exiting_cover_completed, "exiting_cover_completed") \
    X(melee_attack_starting, "melee_attack_starting") \
    X(melee_attack_started, "melee_attack_started") \
    X(jump_start_begin, "jump_start_begin") \
    X(jump_idle_begin, "jump_idle_begin") \
    X(jump_landing_begin, "jump_landing_begin") \
    X(jump_landing_end, "jump_landing_end") \
    X(idle2walk_l, "idle2walk_l") \
    X(walk2walk_l, "walk2walk_l") \
    X(walk2idle_l, "walk2idle_l") \
    X(idle2walk_r, "idle2walk_r") \
    X(walk2walk_r, "walk2walk_r") \
    X(walk2idle_r, "walk2idle_r") \
    X(idle2walk, "idle2walk") \
    X(walk2idle, "walk2idle") \
    X(idle2turn, "idle2turn") \
    X(turn2idle, "turn2idle") \
    X(turn2walk, "turn2walk") \
    X(walk2turn, "walk2turn") \
    X(step_based_start, "step_based_start") \
    X(step_based_stop, "step_based_stop") \
    X(climb_crit_finished, "climb_crit_finished") \
    X(climb_fall_in_water, "climb_fall_in_water") \
    X(climb_crit_failed, "climb_crit_failed") \
    X(water_crit_failed, "water_crit_failed") \
    X(water_swim_failed, "water_swim_failed") \
    X(water_crit_finished, "water_crit_finished") \
    X(water_sputum_crit_finished, "water_sputum_crit_finished") \
    X(surface_sputum_crit_finished, "surface_sputum_crit_finished") \
    X(coast_sputum_crit_finished, "coast_sputum_crit_finished") \
    X(evade_started, "evade_started") \
    X(evade_finished, "evade_finished") \
    X(overpower_fallen, "overpower_fallen") \
    X(overpower_rise, "overpower_rise") \
    X(turn_completed, "turn_completed") \
    X(ground, "ground") \
    X(walls_x, "walls_x") \
    X(walls_nx, "walls_nx") \
    X(ceil, "ceil") \
    X(begin, "begin") \
    X(end, "end") \
    X(avoid, "avoid") \
    X(crit_start, "crit_start") \
    X(crit_stop, "crit_stop") \
    X(jump_crit_stop, "jump_crit_stop") \
    X(die_started, "die_started") \
    X(die_finished, "die_finished") \
    X(kneel_attack_begin, "kneel_attack_begin") \
    X(kneel_attack_end, "kneel_attack_end") \
    X(wounded_lie_start, "wounded_lie_start") \
    X(wounded_lie, "wounded_lie") \
    X(wounded_die, "wounded_die") \
    X(combat_action_started, "combat_action_started") \
    X(combat_action_ex_started, "combat_action_ex_started") \
    X(combat_action_finished, "combat_action_finished") \
    X(combat_action_failed, "combat_action_failed") \
    X(weapon_change, "weapon_change")

// 16 names.
#define VEDIROZ_NAMES_HUD_SOUNDS(X) \
    X(default_, "default") \
    X(take_object, "take_object") \
    X(change_weapon, "change_weapon") \
    X(take_ammo_default, "take_ammo_default") \
    X(take_ammo_money, "take_ammo_money") \
    X(filter, "filter") \
    X(grenade, "grenade") \
    X(knife, "knife") \
    X(medkit, "medkit") \
    X(arrow, "arrow") \
    X(lamp_on, "lamp_on") \
    X(lamp_off, "lamp_off") \
    X(hit, "hit") \
    X(attach_hit, "attach_hit") \
    X(friend_hit, "friend_hit") \
    X(cant_use, "cant_use")

// 8 names.
#define VEDIROZ_NAMES_CAMERA_TRACK(X) \
    X(uboyhicheg_hit, "uboyhicheg_hit") \
    X(medkit_idle, "medkit_idle") \
    X(charger_track, "charger_track") \
    X(slowmo_effect, "slowmo_effect") \
    X(hud_item_time_track, "hud_item_time_track") \
    X(hit_mark, "hit_mark") \
    X(on_shot, "on_shot") \
    X(on_explosion, "on_explosion")

// 6 names.
#define VEDIROZ_NAMES_BONEPARTS(X) \
    X(default_, "default") \
    X(head, "head") \
    X(torso, "torso") \
    X(legs, "legs") \
    X(custom_delta, "custom_delta") \
    X(swim_delta, "swim_delta")

// 2 names.
#define VEDIROZ_NAMES_BODY_STATES(X) \
    X(stand, "stand") \
    X(crouch, "crouch")

// 3 names.
#define VEDIROZ_NAMES_ANIM_STATES(X) \
    X(danger, "danger") \
    X(alert, "alert") \
    X(free, "free")

// 5 names.
#define VEDIROZ_NAMES_MOVEMENT_TYPES(X) \
    X(sprint, "sprint") \
    X(run, "run") \
    X(run_slowly, "run_slowly") \
    X(walk, "walk") \
    X(walk_slowly, "walk_slowly")

// 19 names.
#define VEDIROZ_NAMES_ATTPS(X) \
    X(loc_forward, "loc_forward") \
    X(loc_wpn_rifle, "loc_wpn_rifle") \
    X(loc_head, "loc_head") \
    X(loc_eye_left, "loc_eye_left") \
    X(loc_eye_right, "loc_eye_right") \
    X(loc_eyes, "loc_eyes") \
    X(loc_left_page_0, "loc_left_page_0") \
    X(loc_left_page_1, "loc_left_page_1") \
    X(loc_right_page_0, "loc_right_page_0") \
    X(loc_right_page_1, "loc_right_page_1") \
    X(loc_look_at_me_0, "loc_look_at_me_0") \
    X(loc_look_at_me_1, "loc_look_at_me_1") \
    X(loc_look_at_me_2, "loc_look_at_me_2") \
    X(loc_look_at_me_3, "loc_look_at_me_3") \
    X(loc_look_at_me_4, "loc_look_at_me_4") \
    X(loc_look_at_me_5, "loc_look_at_me_5") \
    X(loc_text, "loc_text") \
    X(loc_laser, "loc_laser") \
    X(loc_device, "loc_device")

// 23 names.
#define VEDIROZ_NAMES_STRINGS(X) \
    X(press_start_button_to_continue, "$press_start_button_to_continue") \
    X(press_a_button_to_continue, "$press_a_button_to_continue") \
    X(press_any_key_to_continue, "$press_any_key_to_continue") \
    X(creating_game_data, "$creating_game_data") \
    X(loading, "$loading") \
    X(loading_progress, "$loading_progress") \
    X(xone_streaming, "xone_streaming") \
    X(ps_streaming, "ps_streaming") \
    X(xone_return, "xone_return") \
    X(boss, "$boss") \
    X(point, "$point") \
    X(video_skip_hint, "video_skip_hint") \
    X(custom_menu_buy_xbox, "$custom_menu_buy_xbox") \
    X(custom_menu_buy, "$custom_menu_buy") \
    X(custom_menu_sell_xbox, "$custom_menu_sell_xbox") \
    X(custom_menu_sell, "$custom_menu_sell") \
    X(players_count_label, "$players_count_label") \
    X(alive_count_label, "$alive_count_label") \
    X(spectators_count_label, "$spectators_count_label") \
    X(slash_kill_death, "$slash_kill_death") \
    X(exchange_accept, "$exchange_accept") \
    X(exchange_cancel, "$exchange_cancel") \
    X(spectators, "$spectators")

// 4 names.
#define VEDIROZ_NAMES_MATERIALS(X) \
    X(macheta, "macheta") \
    X(melee, "melee") \
    X(knife, "knife") \
    X(volt, "volt")

// 90 names.
#define VEDIROZ_NAMES_SEQS(X) \
    X(free_stand_idle_0, "free_stand_idle_0") \
    X(free_stand_turn_left_0, "free_stand_turn_left_0") \
    X(free_stand_turn_right_0, "free_stand_turn_right_0") \
    X(free_stand_walk, "free_stand_walk") \
    X(free_stand_run, "free_stand_run") \
    X(danger_stand_stand, "danger_stand_stand") \
    X(danger_stand_walk, "danger_stand_walk") \
    X(danger_stand_run, "danger_stand_run") \
    X(arrow, "arrow") \
    X(macheta_attack_hand_0, "macheta_attack_hand_0") \
    X(macheta_attack_hand_1, "macheta_attack_hand_1") \
    X(macheta_attack_hand_2, "macheta_attack_hand_2") \
    X(head_idle_0, "head_idle_0") \
    X(nemelnik_wait_1, "nemelnik_wait_1") \
    X(zatvor, "zatvor") \
    X(danger_stand_in_cover_up_right_0, "danger_stand_in_cover_up_right_0") \
    X(danger_stand_in_cover_strafe_right_0, "danger_stand_in_cover_strafe_right_0") \
    X(danger_crouch_in_cover_up_right_0, "danger_crouch_in_cover_up_right_0") \
    X(danger_crouch_in_cover_strafe_right_0, "danger_crouch_in_cover_strafe_right_0") \
    X(danger_stand_in_cover_up_left_0, "danger_stand_in_cover_up_left_0") \
    X(danger_stand_in_cover_strafe_left_0, "danger_stand_in_cover_strafe_left_0") \
    X(danger_crouch_in_cover_up_left_0, "danger_crouch_in_cover_up_left_0") \
    X(danger_crouch_in_cover_strafe_left_0, "danger_crouch_in_cover_strafe_left_0") \
    X(danger_stand_to_cover_sit_left_0, "danger_stand_to_cover_sit_left_0") \
    X(danger_stand_to_cover_sit_right_0, "danger_stand_to_cover_sit_right_0") \
    X(danger_stand_to_cover_stand_left_0, "danger_stand_to_cover_stand_left_0") \
    X(danger_stand_to_cover_stand_right_0, "danger_stand_to_cover_stand_right_0") \
    X(danger_cover_sit_left_idle_0, "danger_cover_sit_left_idle_0") \
    X(danger_cover_sit_right_idle_0, "danger_cover_sit_right_idle_0") \
    X(danger_cover_stand_left_idle_0, "danger_cover_stand_left_idle_0") \
    X(danger_cover_stand_right_idle_0, "danger_cover_stand_right_idle_0") \
    X(danger_cover_sit_left_idle_z, "danger_cover_sit_left_idle_z") \
    X(danger_cover_sit_right_idle_z, "danger_cover_sit_right_idle_z") \
    X(danger_cover_stand_left_idle_z, "danger_cover_stand_left_idle_z") \
    X(danger_cover_stand_right_idle_z, "danger_cover_stand_right_idle_z") \
    X(danger_cover_sit_left_idle_aim_0, "danger_cover_sit_left_idle_aim_0") \
    X(danger_cover_sit_right_idle_aim_0, "danger_cover_sit_right_idle_aim_0") \
    X(danger_cover_stand_left_idle_aim_0, "danger_cover_stand_left_idle_aim_0") \
    X(danger_cover_stand_right_idle_aim_0, "danger_cover_stand_right_idle_aim_0") \
    X(danger_cover_sit_left_idle_aim_z, "danger_cover_sit_left_idle_aim_z") \
    X(danger_cover_sit_right_idle_aim_z, "danger_cover_sit_right_idle_aim_z") \
    X(danger_cover_stand_left_idle_aim_z, "danger_cover_stand_left_idle_aim_z") \
    X(danger_cover_stand_right_idle_aim_z, "danger_cover_stand_right_idle_aim_z") \
    X(danger_cover_sit_left_idle_attack_0, "danger_cover_sit_left_idle_attack_0") \
    X(danger_cover_sit_right_idle_attack_0, "danger_cover_sit_right_idle_attack_0") \
    X(danger_cover_stand_left_idle_attack_0, "danger_cover_stand_left_idle_attack_0") \
    X(danger_cover_stand_right_idle_attack_0, "danger_cover_stand_right_idle_attack_0") \
    X(danger_cover_sit_left_idle_attack_z, "danger_cover_sit_left_idle_attack_z") \
    X(danger_cover_sit_right_idle_attack_z, "danger_cover_sit_right_idle_attack_z") \
    X(danger_cover_stand_left_idle_attack_z, "danger_cover_stand_left_idle_attack_z") \
    X(danger_cover_stand_right_idle_attack_z, "danger_cover_stand_right_idle_attack_z") \
    X(danger_cover_sit_left_loock_in_0, "danger_cover_sit_left_loock_in_0") \
    X(danger_cover_sit_right_loock_in_0, "danger_cover_sit_right_loock_in_0") \
    X(danger_cover_stand_left_loock_in_0, "danger_cover_stand_left_loock_in_0") \
    X(danger_cover_stand_right_loock_in_0, "danger_cover_stand_right_loock_in_0") \
    X(danger_cover_sit_left_loock_idle_0, "danger_cover_sit_left_loock_idle_0") \
    X(danger_cover_sit_right_loock_idle_0, "danger_cover_sit_right_loock_idle_0") \
    X(danger_cover_stand_left_loock_idle_0, "danger_cover_stand_left_loock_idle_0") \
    X(danger_cover_stand_right_loock_idle_0, "danger_cover_stand_right_loock_idle_0") \
    X(danger_cover_sit_left_loock_out_0, "danger_cover_sit_left_loock_out_0") \
    X(danger_cover_sit_right_loock_out_0, "danger_cover_sit_right_loock_out_0") \
    X(danger_cover_stand_left_loock_out_0, "danger_cover_stand_left_loock_out_0") \
    X(danger_cover_stand_right_loock_out_0, "danger_cover_stand_right_loock_out_0") \
    X(danger_cover_sit_left_attack_in_0, "danger_cover_sit_left_attack_in_0") \
    X(danger_cover_sit_right_attack_in_0, "danger_cover_sit_right_attack_in_0") \
    X(danger_cover_stand_left_attack_in_0, "danger_cover_stand_left_attack_in_0") \
    X(danger_cover_stand_right_attack_in_0, "danger_cover_stand_right_attack_in_0") \
    X(danger_cover_sit_left_attack_idle_0, "danger_cover_sit_left_attack_idle_0") \
    X(danger_cover_sit_right_attack_idle_0, "danger_cover_sit_right_attack_idle_0") \
    X(danger_cover_stand_left_attack_idle_0, "danger_cover_stand_left_attack_idle_0") \
    X(danger_cover_stand_right_attack_idle_0, "danger_cover_stand_right_attack_idle_0") \
    X(danger_cover_sit_left_attack_shoot_0, "danger_cover_sit_left_attack_shoot_0") \
    X(danger_cover_sit_right_attack_shoot_0, "danger_cover_sit_right_attack_shoot_0") \
    X(danger_cover_stand_left_attack_shoot_0, "danger_cover_stand_left_attack_shoot_0") \
    X(danger_cover_stand_right_attack_shoot_0, "danger_cover_stand_right_attack_shoot_0") \
    X(danger_cover_sit_left_attack_out_0, "danger_cover_sit_left_attack_out_0") \
    X(danger_cover_sit_right_attack_out_0, "danger_cover_sit_right_attack_out_0") \
    X(danger_cover_stand_left_attack_out_0, "danger_cover_stand_left_attack_out_0") \
    X(danger_cover_stand_right_attack_out_0, "danger_cover_stand_right_attack_out_0") \
    X(danger_cover_sit_left_reload_0, "danger_cover_sit_left_reload_0") \
    X(danger_cover_sit_right_reload_0, "danger_cover_sit_right_reload_0") \
    X(danger_cover_stand_left_reload_0, "danger_cover_stand_left_reload_0") \
    X(danger_cover_stand_right_reload_0, "danger_cover_stand_right_reload_0") \
    X(danger_cover_sit_left_to_stand_0, "danger_cover_sit_left_to_stand_0") \
    X(danger_cover_sit_right_to_stand_0, "danger_cover_sit_right_to_stand_0") \
    X(danger_cover_stand_left_to_stand_0, "danger_cover_stand_left_to_stand_0") \
    X(danger_cover_stand_right_to_stand_0, "danger_cover_stand_right_to_stand_0") \
    X(common_combat_reload, "common_combat_reload") \
    X(common_combat_idle, "common_combat_idle") \
    X(common_combat_attack, "common_combat_attack")

// 3 names.
#define VEDIROZ_NAMES_FONTS(X) \
    X(regular, "regular") \
    X(arial, "arial") \
    X(menu, "menu")

// 2 names.
#define VEDIROZ_NAMES_USE_ACTIONS(X) \
    X(attached_loot, "attached_loot") \
    X(attached_loot_npc, "attached_loot_npc")

// Animation parameters set on, or read from, an object's animation.
VEDIROZ_NAME_TABLE(params, VEDIROZ_NAMES_PARAMS);
// The poses of an NPC at a cover.
VEDIROZ_NAME_TABLE(cover_pose, VEDIROZ_NAMES_COVER_POSE);
// Time tags in motions that bodies and brains react to.
VEDIROZ_NAME_TABLE(events, VEDIROZ_NAMES_EVENTS);
// Animation signals received by bodies, brains and the player.
VEDIROZ_NAME_TABLE(signals, VEDIROZ_NAMES_SIGNALS);
// The HUD's sounds.
VEDIROZ_NAME_TABLE(hud_sounds, VEDIROZ_NAMES_HUD_SOUNDS);
// Camera tracks played as camera effects.
VEDIROZ_NAME_TABLE(camera_track, VEDIROZ_NAMES_CAMERA_TRACK);
// The bone parts (parts of the body) a motion is played on.
VEDIROZ_NAME_TABLE(boneparts, VEDIROZ_NAMES_BONEPARTS);
// The values of an NPC's patrol state.
VEDIROZ_NAME_TABLE(body_states, VEDIROZ_NAMES_BODY_STATES);
// Holds danger, alert and free, in that member order. They are names and not graded numbers, so
// code can test them for equality but cannot ask whether one state is above another. Two of the
// words also begin entries of seqs(), such as "danger_stand_walk" and "free_stand_run", but those
// are separate whole names: nothing in these lists ties a sequence to a state, and no listed
// sequence begins with "alert".
VEDIROZ_NAME_TABLE(anim_states, VEDIROZ_NAMES_ANIM_STATES);
// Each pace is a whole name of its own: "run" does not match "run_slowly", nor "walk"
// "walk_slowly", when names are compared as docked strings. Code that wants both paces of a kind
// has to test both members. Member and text are the same in all five entries; changing only the
// text would leave code that uses the member compiling while it looks for a different name. A name
// added at the end of the list leaves the order of the present five as it is.
VEDIROZ_NAME_TABLE(movement_types, VEDIROZ_NAMES_MOVEMENT_TYPES);
// Attachment points (locators) of models.
VEDIROZ_NAME_TABLE(attps, VEDIROZ_NAMES_ATTPS);
// Keys of localized texts of the loading screen, the video player and the
// trade dialog.
VEDIROZ_NAME_TABLE(strings, VEDIROZ_NAMES_STRINGS);
// Hit materials of melee weapons.
VEDIROZ_NAME_TABLE(materials, VEDIROZ_NAMES_MATERIALS);
// Motion sequences.
VEDIROZ_NAME_TABLE(seqs, VEDIROZ_NAMES_SEQS);
// The HUD's fonts.
VEDIROZ_NAME_TABLE(fonts, VEDIROZ_NAMES_FONTS);
// Use actions the player can perform on an object.
VEDIROZ_NAME_TABLE(use_actions, VEDIROZ_NAMES_USE_ACTIONS);
