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
// The eighteen tables share one init spin lock of their own. Members stay in
// list order one after another: the AI look manager walks attps() from
// loc_look_at_me_0 up to (not including) loc_look_at_me_5.

#include "core/strings/name_tables.h"

// 302 names.
#define VEDIROZ_NAMES_ACTIONS(X) \
    X(n0, "0") \
    X(idle, "idle") \
    X(hide_idle, "hide_idle") \
    X(idle_gun, "idle_gun") \
    X(reset, "reset") \
    X(transition, "transition") \
    X(do_not_disturb, "do_not_disturb") \
    X(hide, "hide") \
    X(show, "show") \
    X(snarl, "snarl") \
    X(jumpback, "jumpback") \
    X(crouch_idle, "crouch_idle") \
    X(crouch_move, "crouch_move") \
    X(crouch_idle_gun, "crouch_idle_gun") \
    X(crouch_move_gun, "crouch_move_gun") \
    X(all_enemy, "all_enemy") \
    X(alert_nervous, "alert_nervous") \
    X(alert_lookout, "alert_lookout") \
    X(alert_check, "alert_check") \
    X(freegun_nervous, "freegun_nervous") \
    X(melee_attack, "melee_attack") \
    X(range_attack, "range_attack") \
    X(range_attack_crouch, "range_attack_crouch") \
    X(attack, "attack") \
    X(attack_center, "attack_center") \
    X(special_attack, "special_attack") \
    X(special_attack_goto_angry, "special_attack_goto_angry") \
    X(special_attack_angry, "special_attack_angry") \
    X(special_attack_goto_free_left, "special_attack_goto_free_left") \
    X(special_attack_goto_free_right, "special_attack_goto_free_right") \
    X(special_attack_goto_free_back_left, "special_attack_goto_free_back_left") \
    X(special_attack_goto_free_back_right, "special_attack_goto_free_back_right") \
    X(special_attack_alerted, "special_attack_alerted") \
    X(special_attack_approach, "special_attack_approach") \
    X(special_attack_hiding, "special_attack_hiding") \
    X(rustle, "rustle") \
    X(rustle_danger, "rustle_danger") \
    X(stretch, "stretch") \
    X(swing, "swing") \
    X(burn, "burn") \
    X(throw_grenade, "throw_grenade") \
    X(hide_from_grenade, "hide_from_grenade") \
    X(melee_attack0, "melee_attack0") \
    X(melee_attack1, "melee_attack1") \
    X(melee_attack2, "melee_attack2") \
    X(melee_attack3, "melee_attack3") \
    X(melee_attack4, "melee_attack4") \
    X(melee_attack5, "melee_attack5") \
    X(melee_attack_0, "melee_attack_0") \
    X(melee_attack_1, "melee_attack_1") \
    X(melee_attack_face_0, "melee_attack_face_0") \
    X(melee_attack_back_0, "melee_attack_back_0") \
    X(drop_weapon, "drop_weapon") \
    X(arm, "arm") \
    X(disarm, "disarm") \
    X(strafe_left, "strafe_left") \
    X(strafe_right, "strafe_right") \
    X(move, "move") \
    X(move_gun, "move_gun") \
    X(move_crouch, "move_crouch") \
    X(move_crouch_aim, "move_crouch_aim") \
    X(move_protected, "move_protected") \
    X(gesture, "gesture") \
    X(monster_leap_strike, "monster_leap_strike") \
    X(monster_land_right, "monster_land_right") \
    X(monster_land_left, "monster_land_left") \
    X(cover, "cover") \
    X(cover_stand, "cover_stand") \
    X(cover_sit, "cover_sit") \
    X(cover_crouch, "cover_crouch") \
    X(cover_pistol_crouch, "cover_pistol_crouch") \
    X(cover_smg1_crouch, "cover_smg1_crouch") \
    X(reload_smg1_crouch, "reload_smg1_crouch") \
    X(idle_sit_left, "idle_sit_left") \
    X(idle_sit_right, "idle_sit_right") \
    X(idle_stand_left, "idle_stand_left") \
    X(idle_stand_right, "idle_stand_right") \
    X(idle_up_left, "idle_up_left") \
    X(idle_up_right, "idle_up_right") \
    X(idle_force_sit_left, "idle_force_sit_left") \
    X(idle_force_sit_right, "idle_force_sit_right") \
    X(idle_force_stand_left, "idle_force_stand_left") \
    X(idle_force_stand_right, "idle_force_stand_right") \
    X(idle_force_up_left, "idle_force_up_left") \
    X(idle_force_up_right, "idle_force_up_right") \
    X(reload_sit_left, "reload_sit_left") \
    X(reload_sit_right, "reload_sit_right") \
    X(reload_stand_left, "reload_stand_left") \
    X(reload_stand_right, "reload_stand_right") \
    X(reload_up_left, "reload_up_left") \
    X(reload_up_right, "reload_up_right") \
    X(lookout_sit_left, "lookout_sit_left") \
    X(lookout_sit_right, "lookout_sit_right") \
    X(lookout_stand_left, "lookout_stand_left") \
    X(lookout_stand_right, "lookout_stand_right") \
    X(lookout_up_left, "lookout_up_left") \
    X(lookout_up_right, "lookout_up_right") \
    X(attack_sit_left, "attack_sit_left") \
    X(attack_sit_right, "attack_sit_right") \
    X(attack_stand_left, "attack_stand_left") \
    X(attack_stand_right, "attack_stand_right") \
    X(attack_up_left, "attack_up_left") \
    X(attack_up_right, "attack_up_right") \
    X(throw_sit_left, "throw_sit_left") \
    X(throw_sit_right, "throw_sit_right") \
    X(throw_stand_left, "throw_stand_left") \
    X(throw_stand_right, "throw_stand_right") \
    X(throw_up_left, "throw_up_left") \
    X(throw_up_right, "throw_up_right") \
    X(cower, "cower") \
    X(duck_dodge, "duck_dodge") \
    X(script_custom_move, "script_custom_move") \
    X(fly, "fly") \
    X(weapon_change_1_2, "weapon_change_1_2") \
    X(weapon_change_2_1, "weapon_change_2_1") \
    X(howl, "howl") \
    X(turn, "turn") \
    X(wounded_turn, "wounded_turn") \
    X(wounded_static_turn, "wounded_static_turn") \
    X(wounded_lie_turn, "wounded_lie_turn") \
    X(gesture_turn_right90, "gesture_turn_right90") \
    X(gesture_turn_left90, "gesture_turn_left90") \
    X(gesture_turn_right45, "gesture_turn_right45") \
    X(gesture_turn_left45, "gesture_turn_left45") \
    X(gesture_turn_right, "gesture_turn_right") \
    X(gesture_turn_left, "gesture_turn_left") \
    X(delta_flinch_head, "delta_flinch_head") \
    X(flinch_head, "flinch_head") \
    X(delta_flinch_stomach, "delta_flinch_stomach") \
    X(flinch_stomach, "flinch_stomach") \
    X(delta_flinch_leftarm, "delta_flinch_leftarm") \
    X(flinch_leftarm, "flinch_leftarm") \
    X(delta_flinch_rightarm, "delta_flinch_rightarm") \
    X(flinch_rightarm, "flinch_rightarm") \
    X(delta_flinch_leftleg, "delta_flinch_leftleg") \
    X(flinch_leftleg, "flinch_leftleg") \
    X(delta_flinch_rightleg, "delta_flinch_rightleg") \
    X(flinch_rightleg, "flinch_rightleg") \
    X(delta_flinch_chest, "delta_flinch_chest") \
    X(flinch_chest, "flinch_chest") \
    X(delta_big_flinch, "delta_big_flinch") \
    X(big_flinch, "big_flinch") \
    X(delta_small_flinch, "delta_small_flinch") \
    X(small_flinch, "small_flinch") \
    X(long_crit, "long_crit") \
    X(flinch_physics, "flinch_physics") \
    X(hturn, "hturn") \
    X(arrow, "arrow") \
    X(line, "line") \
    X(arrow_splash, "arrow_splash") \
    X(helsing_arrow, "helsing_arrow") \
    X(gatling_barrel, "gatling_barrel") \
    X(gatling_arrow, "gatling_arrow") \
    X(attack_delta, "attack_delta") \
    X(drezina_pump, "drezina_pump") \
    X(drezina_pump_ne_gonka, "drezina_pump_ne_gonka") \
    X(player, "player") \
    X(player_shoot, "player_shoot") \
    X(player_reload, "player_reload") \
    X(player_drop_heap, "player_drop_heap") \
    X(player_macheta_attack, "player_macheta_attack") \
    X(player_grenade_attack, "player_grenade_attack") \
    X(hour, "hour") \
    X(min, "min") \
    X(sec, "sec") \
    X(timer, "timer") \
    X(lookout, "lookout") \
    X(lair, "lair") \
    X(retreat, "retreat") \
    X(fall, "fall") \
    X(upper_body, "upper_body") \
    X(static_reload, "static_reload") \
    X(static_idle, "static_idle") \
    X(static_attack, "static_attack") \
    X(wounded_static_reload, "wounded_static_reload") \
    X(wounded_static_idle, "wounded_static_idle") \
    X(wounded_static_attack, "wounded_static_attack") \
    X(wounded_sit_reload, "wounded_sit_reload") \
    X(wounded_sit_idle, "wounded_sit_idle") \
    X(wounded_sit_attack, "wounded_sit_attack") \
    X(wounded_lie_reload, "wounded_lie_reload") \
    X(wounded_lie_idle, "wounded_lie_idle") \
    X(wounded_lie_attack, "wounded_lie_attack") \
    X(cc_kneel_attack, "cc_kneel_attack") \
    X(cc_taran, "cc_taran") \
    X(cc_taran_finish, "cc_taran_finish") \
    X(cc_throw_grenade, "cc_throw_grenade") \
    X(look_around, "look_around") \
    X(look_around_onfail, "look_around_onfail") \
    X(scary_nervous_alert, "scary_nervous_alert") \
    X(scary_nervous_uber_alert, "scary_nervous_uber_alert") \
    X(scary, "scary") \
    X(scary_simple, "scary_simple") \
    X(scary_alert, "scary_alert") \
    X(scary_lookout, "scary_lookout") \
    X(die, "die") \
    X(die_hard_upper_body, "die_hard_upper_body") \
    X(die_hard_lower_body, "die_hard_lower_body") \
    X(die_headshoot, "die_headshoot") \
    X(die_grenade, "die_grenade") \
    X(die_howl, "die_howl") \
    X(die_running, "die_running") \
    X(die_walking, "die_walking") \
    X(die_cover, "die_cover") \
    X(die_fromfire, "die_fromfire") \
    X(die_in_jump, "die_in_jump") \
    X(die_out_of_aimap, "die_out_of_aimap") \
    X(die_on_ground, "die_on_ground") \
    X(die_wounded_lie, "die_wounded_lie") \
    X(die_wounded_lie_timeout, "die_wounded_lie_timeout") \
    X(die_wounded_lie_near_enemy, "die_wounded_lie_near_enemy") \
    X(die_ragdoll, "die_ragdoll") \
    X(die_wounded, "die_wounded") \
    X(die_wounded_timeout, "die_wounded_timeout") \
    X(die_wounded_near_enemy, "die_wounded_near_enemy") \
    X(die_crouch, "die_crouch") \
    X(wounded_idle, "wounded_idle") \
    X(swim_to_idle_death, "swim_to_idle_death") \
    X(swim_to_idle_death2, "swim_to_idle_death2") \
    X(swim_death_idle, "swim_death_idle") \
    X(surface_sputum_death, "surface_sputum_death") \
    X(normal_death, "normal_death") \
    X(death_side, "death_side") \
    X(death_fwd, "death_fwd") \
    X(death_bwd, "death_bwd") \
    X(death_onplace, "death_onplace") \
    X(death_sprint, "death_sprint") \
    X(attack_sprint, "attack_sprint") \
    X(closedhissing, "closedhissing") \
    X(hissing, "hissing") \
    X(wisle, "wisle") \
    X(water_sputum, "water_sputum") \
    X(surface_sputum, "surface_sputum") \
    X(ball_death_idle, "ball_death_idle") \
    X(sputum_crit_death_idle, "sputum_crit_death_idle") \
    X(coast_wisle, "coast_wisle") \
    X(coast_fall_in_water, "coast_fall_in_water") \
    X(coast_goto_ground, "coast_goto_ground") \
    X(coast_attack, "coast_attack") \
    X(coast_sputum, "coast_sputum") \
    X(destroyall, "destroyall") \
    X(light_alert_nervous_free, "light_alert_nervous_free") \
    X(light_alert_nervous_freegun, "light_alert_nervous_freegun") \
    X(arahind_blinded, "arahind_blinded") \
    X(arahind_critical, "arahind_critical") \
    X(arahind_already_critical, "arahind_already_critical") \
    X(arahind_critical_hit, "arahind_critical_hit") \
    X(arahind_die_cover, "arahind_die_cover") \
    X(arahind_die_crit, "arahind_die_crit") \
    X(arahind_standup, "arahind_standup") \
    X(arahind_die_moving, "arahind_die_moving") \
    X(overpower, "overpower") \
    X(overpower_short, "overpower_short") \
    X(overpower_medium, "overpower_medium") \
    X(overpower_long, "overpower_long") \
    X(overpower_jump, "overpower_jump") \
    X(overpower2, "overpower2") \
    X(melee_attack_nx, "melee_attack_nx") \
    X(lookout_nx, "lookout_nx") \
    X(range_attack_nx, "range_attack_nx") \
    X(roar, "roar") \
    X(roar_nx, "roar_nx") \
    X(ground_big_flinch, "ground_big_flinch") \
    X(ground_range_attack, "ground_range_attack") \
    X(ground_roar, "ground_roar") \
    X(ground, "ground") \
    X(walls_x, "walls_x") \
    X(walls_nx, "walls_nx") \
    X(ceil, "ceil") \
    X(c2c_5, "c2c_5") \
    X(c2c_7, "c2c_7") \
    X(c2c_14, "c2c_14") \
    X(c2c_15, "c2c_15") \
    X(c2c_15j, "c2c_15j") \
    X(c2c_16, "c2c_16") \
    X(c2c_23, "c2c_23") \
    X(c2c_29, "c2c_29") \
    X(c2c_29d, "c2c_29d") \
    X(c2c_30, "c2c_30") \
    X(c2c_30d, "c2c_30d") \
    X(c2c_37, "c2c_37") \
    X(c2c_42, "c2c_42") \
    X(c2c_45, "c2c_45") \
    X(c2c_45j, "c2c_45j") \
    X(c2c_48, "c2c_48") \
    X(c2c_52, "c2c_52") \
    X(c2c_57, "c2c_57") \
    X(sleep, "sleep") \
    X(fear, "fear") \
    X(get_reinforcements0, "get_reinforcements0") \
    X(get_reinforcements, "get_reinforcements") \
    X(jump, "jump") \
    X(avoid, "avoid") \
    X(big_flinch_ex_jump, "big_flinch_ex_jump") \
    X(melee_close, "melee_close") \
    X(big_flinch_ex, "big_flinch_ex") \
    X(big_flinch_exlplison, "big_flinch_exlplison") \
    X(cca_ambush_cover, "cca_ambush_cover") \
    X(cca_dodging, "cca_dodging") \
    X(cca_somersault, "cca_somersault") \
    X(cca_ambush, "cca_ambush") \
    X(flag, "flag")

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

// 42 names.
#define VEDIROZ_NAMES_SOUNDS(X) \
    X(idle, "idle") \
    X(lost_enemy, "lost_enemy") \
    X(found_enemy, "found_enemy") \
    X(fear, "fear") \
    X(alert, "alert") \
    X(collide_pain, "collide_pain") \
    X(friendly_pain, "friendly_pain") \
    X(pain, "pain") \
    X(critical, "critical") \
    X(death, "death") \
    X(silent_death, "silent_death") \
    X(death_final, "death_final") \
    X(attack, "attack") \
    X(movement, "movement") \
    X(breath_0, "breath_0") \
    X(breath_1, "breath_1") \
    X(breath_2, "breath_2") \
    X(breath_3, "breath_3") \
    X(breath_4, "breath_4") \
    X(free_to_alert, "free_to_alert") \
    X(danger_to_alert, "danger_to_alert") \
    X(alert_to_free, "alert_to_free") \
    X(alert_to_danger, "alert_to_danger") \
    X(alert_continue, "alert_continue") \
    X(alert_d1_0, "alert_d1_0") \
    X(alert_d1_1, "alert_d1_1") \
    X(alert_d1_2, "alert_d1_2") \
    X(alert_d5_0, "alert_d5_0") \
    X(alert_d5_1, "alert_d5_1") \
    X(alert_d5_2, "alert_d5_2") \
    X(hit, "hit") \
    X(collide_hit, "collide_hit") \
    X(friendly_hit, "friendly_hit") \
    X(sc_idle, "sc_idle") \
    X(sc_attack, "sc_attack") \
    X(sc_reload, "sc_reload") \
    X(eSndSlowmoOut, "eSndSlowmoOut") \
    X(eSndSlowmoIn, "eSndSlowmoIn") \
    X(eSndDie, "eSndDie") \
    X(gmSndDressed, "gmSndDressed") \
    X(gmSndRemoved, "gmSndRemoved") \
    X(gmSndTakenOff, "gmSndTakenOff")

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

// Animation actions that bodies, monsters, the player, weapons and animated
// objects ask their animation to perform.
VEDIROZ_NAME_TABLE(actions, VEDIROZ_NAMES_ACTIONS);
// Animation parameters set on, or read from, an object's animation.
VEDIROZ_NAME_TABLE(params, VEDIROZ_NAMES_PARAMS);
// The poses of an NPC at a cover.
VEDIROZ_NAME_TABLE(cover_pose, VEDIROZ_NAMES_COVER_POSE);
// Time tags in motions that bodies and brains react to.
VEDIROZ_NAME_TABLE(events, VEDIROZ_NAMES_EVENTS);
// Animation signals received by bodies, brains and the player.
VEDIROZ_NAME_TABLE(signals, VEDIROZ_NAMES_SIGNALS);
// An NPC's sounds.
VEDIROZ_NAME_TABLE(sounds, VEDIROZ_NAMES_SOUNDS);
// The HUD's sounds.
VEDIROZ_NAME_TABLE(hud_sounds, VEDIROZ_NAMES_HUD_SOUNDS);
// Camera tracks played as camera effects.
VEDIROZ_NAME_TABLE(camera_track, VEDIROZ_NAMES_CAMERA_TRACK);
// The bone parts (parts of the body) a motion is played on.
VEDIROZ_NAME_TABLE(boneparts, VEDIROZ_NAMES_BONEPARTS);
// The values of an NPC's patrol state.
VEDIROZ_NAME_TABLE(body_states, VEDIROZ_NAMES_BODY_STATES);
VEDIROZ_NAME_TABLE(anim_states, VEDIROZ_NAMES_ANIM_STATES);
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
