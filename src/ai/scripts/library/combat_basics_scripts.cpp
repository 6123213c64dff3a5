// Combat basics: facing and chasing, flinches, attacks and the standoff,
// arming, moving away, patrols and the failure fallbacks.
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Builds NPC scripts for basic combat as ordered lists of parts, with sets of conditions that may
// cut them short. A generator hands its script id and a filling lambda to build_once and returns
// the resulting pointer. Parts go in as they are meant to be carried out, so stopping and path
// requests come before the steps that depend on them. Scripts refer to one another by id:
// part_set_fail_scr names the fallback and part_set_scr names a successor. Action ids are read
// from actions() inside the lambdas, so that table must be ready when a script is built.
const ai_script* gen_scr_combat_face_wait()
{
    return build_once(scr_combat_face_wait, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        // The closing wait is what sets this apart from scr_combat_face. The interrupt list is
        // shorter too: a dead enemy or a chance for a ranged attack does not end the pause.
        script.parts.add(part_wait, 300, 500);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_can_melee_attack, precond_light_damage, precond_heavy_damage});
    });
}

const ai_script* gen_scr_combat_face()
{
    return build_once(scr_combat_face, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        // Waits out a turn already in progress before the next part asks for a new facing.
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_can_range_attack,
                                     precond_can_melee_attack, precond_light_damage, precond_heavy_damage});
    });
}

// Takes the same four steps as scr_combat_face but answers to other events. Seeing the enemy ends
// it, while damage and attack chances are left out, so a frightened NPC is not pulled out of it by
// an opening to strike.
const ai_script* gen_scr_fear_face()
{
    return build_once(scr_fear_face, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        set_all(script._interrupts, {precond_see_enemy, precond_enemy_appear, precond_enemy_dead});
    });
}

const ai_script* gen_scr_combat_stand()
{
    return build_once(scr_combat_stand, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        // This wait has no end of its own, so the script relies on the interrupts below to get
        // out. A condition dropped from that list can no longer wake the NPC from here.
        script.parts.add(part_wait_indefinite, 0);
        set_all(script._interrupts,
                {precond_see_enemy, precond_enemy_appear, precond_enemy_dead, precond_can_range_attack,
                 precond_can_melee_attack, precond_light_damage, precond_heavy_damage, precond_idle_interrupt});
    });
}

const ai_script* gen_scr_combat_walk()
{
    return build_once(scr_combat_walk, [](ai_script& script) {
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts,
                {precond_hear_threat, precond_enemy_appear, precond_enemy_dead, precond_can_range_attack,
                 precond_can_melee_attack, precond_light_damage, precond_heavy_damage});
    });
}

// Runs to the enemy and turns to it on arrival. If no route is found, control passes to
// scr_standoff, which idles facing the enemy instead of asking for the same path again.
const ai_script* gen_scr_chase_enemy()
{
    return build_once(scr_chase_enemy, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        // Must stay ahead of the path request, since that is the step whose failure it is there to
        // catch.
        script.parts.add(part_set_fail_scr, scr_standoff);
        script.parts.add(part_get_chase_path_to_enemy, 18750);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        // Covers both success and loss of purpose: an attack becoming possible ends the run early,
        // and so does an enemy that dies, disappears or cannot be reached.
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_disappeared, precond_enemy_dead, precond_enemy_unreachable,
                 precond_too_close_to_attack, precond_can_range_attack, precond_can_melee_attack});
    });
}

// Mirrors scr_combat_face with the target in place of the enemy. Light and heavy damage are not in
// its list, so a hit alone does not break the turn.
const ai_script* gen_scr_target_face()
{
    return build_once(scr_target_face, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_target, 0);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_dead, precond_can_range_attack, precond_can_melee_attack});
    });
}

// Differs from scr_chase_enemy in three ways: it heads for the target, it names no fail script,
// and it has no turn at the end. Its interrupts are those of the enemy chase plus
// precond_hear_threat.
const ai_script* gen_scr_target_chase()
{
    return build_once(scr_target_chase, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_get_path_to_target, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_hear_threat, precond_enemy_appear, precond_enemy_disappeared,
                                     precond_enemy_dead, precond_enemy_unreachable, precond_too_close_to_attack,
                                     precond_can_range_attack, precond_can_melee_attack});
    });
}

// Lists no interrupts, so the flinch is not cut short by a condition named here.
const ai_script* gen_scr_small_flinch()
{
    return build_once(scr_small_flinch, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_small_flinch, 0);
    });
}

const ai_script* gen_scr_big_flinch()
{
    return build_once(scr_big_flinch, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_big_flinch, 0);
        set_all(script._interrupts, {precond_flinch_interrupt, precond_long_crit});
        // Heavy damage is kept in the negated set, apart from the ordinary interrupts. Moved into
        // _interrupts, the very hit that calls for a big flinch could also end it.
        set_all(script._neg_interrupts, {precond_heavy_damage});
    });
}

// Plays the same flinch part as scr_big_flinch. That script can be broken by precond_long_crit;
// here the condition sits in the negated set, so its presence does not work against the reaction
// it belongs to.
const ai_script* gen_scr_long_crit()
{
    return build_once(scr_long_crit, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_big_flinch, 0);
        set_all(script._neg_interrupts, {precond_long_crit});
    });
}

// Retreats along a path prepared by part_hold_aloof, which therefore has to precede part_run_path.
// The fail script is named before anything else, so it also covers a failure to stop.
const ai_script* gen_scr_back_away_from_enemy()
{
    return build_once(scr_back_away_from_enemy, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_hold_aloof);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_hold_aloof, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_can_range_attack, precond_can_melee_attack});
    });
}

// The attack is framed by two jump-back parts that differ only in their argument, 1 before and 0
// after. They are separate steps, and swapping the arguments would change both ends of the attack.
// No interrupts are listed, so the sequence is not broken between strike and retreat by a
// condition set here.
const ai_script* gen_scr_melee_attack()
{
    return build_once(scr_melee_attack, [](ai_script& script) {
        script.parts.add(part_melee_jump_back, 1);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_announce_attack, 1);
        script.parts.add(part_melee_attack, 0);
        script.parts.add(part_melee_jump_back, 0);
    });
}

// A plain pause of 2000 with no interrupts. Unlike scr_range_attack_wait, a new chance to attack
// does not shorten it.
const ai_script* gen_scr_melee_attack_wait()
{
    return build_once(scr_melee_attack_wait, [](ai_script& script) { script.parts.add(part_wait, 2000); });
}

const ai_script* gen_scr_range_attack()
{
    return build_once(scr_range_attack, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        // Announced only after the NPC has turned, directly before the shot.
        script.parts.add(part_announce_attack, 1);
        script.parts.add(part_range_attack, 0);
        // A friend in the way, a blocked sight or an empty weapon ends the attack, so another
        // script can be chosen instead of going on with a shot that cannot be made.
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_dead, precond_weapon_blocked_by_friend,
                 precond_weapon_sight_occluded, precond_no_ammo, precond_light_damage, precond_heavy_damage});
        // Line of sight is the state this attack depends on, so it belongs in the negated set.
        // Among the ordinary interrupts, plainly seeing the enemy would end the attack.
        set_all(script._neg_interrupts, {precond_have_enemy_los});
    });
}

const ai_script* gen_scr_range_attack_wait()
{
    return build_once(scr_range_attack_wait, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait, 1000);
        // Being too close or too far ends the pause as well as a fresh attack chance, so the NPC
        // can reposition before the 1000 has run out.
        set_all(script._interrupts, {precond_too_close_to_attack, precond_too_far_to_attack, precond_can_range_attack,
                                     precond_can_melee_attack});
    });
}

// Follows scr_range_attack without the announcement. It does not list a blocking friend or an
// occluded sight, but it does react to a heard threat.
const ai_script* gen_scr_special_attack()
{
    return build_once(scr_special_attack, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_special_attack, 0);
        set_all(script._interrupts, {precond_hear_threat, precond_enemy_appear, precond_enemy_dead, precond_no_ammo,
                                     precond_light_damage, precond_heavy_damage});
        set_all(script._neg_interrupts, {precond_have_enemy_los});
    });
}

// Serves as the fallback of scr_chase_enemy. It makes no path request, so it cannot fail for the
// reason that brought the NPC here.
const ai_script* gen_scr_standoff()
{
    return build_once(scr_standoff, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_face_enemy, 2000);
        set_all(script._interrupts, {precond_hear_threat, precond_enemy_appear, precond_enemy_dead,
                                     precond_can_range_attack, precond_can_melee_attack});
    });
}

// Shares its steps with scr_disarm_weapon except for the final action, so a change to the turning
// steps usually belongs in both. Neither lists interrupts, which keeps a weapon change from being
// left halfway by a condition.
const ai_script* gen_scr_arm_weapon()
{
    return build_once(scr_arm_weapon, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
        script.parts.add(part_set_action, actions()->arm);
    });
}

const ai_script* gen_scr_disarm_weapon()
{
    return build_once(scr_disarm_weapon, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
        script.parts.add(part_set_action, actions()->disarm);
    });
}

// Has the same three parts as scr_combat_stand but a much narrower way out. Attack chances and the
// mere sight of an enemy are left out, so they do not give the ambush away; a new enemy, damage or
// provocation does end it.
const ai_script* gen_scr_ambush()
{
    return build_once(scr_ambush, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_indefinite, 0);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_light_damage, precond_heavy_damage, precond_provoked});
    });
}

const ai_script* gen_scr_wait_for_speak_finish()
{
    return build_once(scr_wait_for_speak_finish, [](ai_script& script) {
        // Nothing here tests whether speech is over; the script only supplies a short pause that
        // many events can break.
        script.parts.add(part_wait, 100);
        set_all(script._interrupts, {precond_smell, precond_hear_threat, precond_hear_combat,
                                     precond_hear_bullet_impact, precond_threat_appear, precond_enemy_appear,
                                     precond_light_damage, precond_heavy_damage, precond_give_way, precond_provoked});
    });
}

// Moves the NPC off its spot and then hands over to scr_move_away_end. It lists no interrupts
// itself; the broad list in the end script is where the NPC starts reacting again.
const ai_script* gen_scr_move_away()
{
    return build_once(scr_move_away, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_set_fail_scr, scr_move_away_fail);
        script.parts.add(part_move_away_path, 2003);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        // Reached only when the movement has finished. If the path cannot be found,
        // scr_move_away_fail runs instead and merely stops the NPC.
        script.parts.add(part_set_scr, scr_move_away_end);
    });
}

const ai_script* gen_scr_move_away_fail()
{
    return build_once(scr_move_away_fail, [](ai_script& script) { script.parts.add(part_stop_moving, 0); });
}

const ai_script* gen_scr_move_away_end()
{
    return build_once(scr_move_away_end, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_reasonable, 0);
        set_all(script._interrupts, {precond_smell, precond_hear_threat, precond_hear_combat,
                                     precond_hear_bullet_impact, precond_hear_world, precond_threat_appear,
                                     precond_see_enemy, precond_hear_player, precond_enemy_appear, precond_light_damage,
                                     precond_heavy_damage, precond_provoked, precond_idle_interrupt});
    });
}

const ai_script* gen_scr_patrol_walk()
{
    return build_once(scr_patrol_walk, [](ai_script& script) {
        // The search time has to be set before the path is requested, or the request would run
        // without it.
        script.parts.add(part_set_route_search_time, 5000);
        script.parts.add(part_get_path_to_random_node, 15000);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts,
                {precond_smell, precond_hear_threat, precond_hear_combat, precond_threat_appear, precond_see_enemy,
                 precond_hear_player, precond_enemy_appear, precond_can_range_attack, precond_can_melee_attack,
                 precond_light_damage, precond_heavy_damage, precond_give_way, precond_provoked});
    });
}

const ai_script* gen_scr_combat_patrol()
{
    return build_once(scr_combat_patrol, [](ai_script& script) {
        // If no patrol route is found, the NPC turns to the enemy through scr_combat_face.
        // scr_patrol_walk has the same route steps but names no fallback.
        script.parts.add(part_set_fail_scr, scr_combat_face);
        script.parts.add(part_set_route_search_time, 5000);
        script.parts.add(part_get_path_to_random_node, 15000);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        // These are all taken from the longer list of scr_patrol_walk. Smells, sounds and
        // provocation are dropped, so they do not disturb a patrol made during combat.
        set_all(script._interrupts, {precond_enemy_appear, precond_can_range_attack, precond_can_melee_attack,
                                     precond_light_damage, precond_heavy_damage, precond_give_way});
        set_all(script._neg_interrupts, {precond_monster_local_melee_obstruction});
    });
}

// Passes a smaller search time than the patrols, 1000 against 5000, and a larger path argument,
// 30000 against 15000. With no interrupts, the run is not ended by a condition listed here.
const ai_script* gen_scr_run_random()
{
    return build_once(scr_run_random, [](ai_script& script) {
        script.parts.add(part_set_route_search_time, 1000);
        script.parts.add(part_get_path_to_random_node, 30000);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
    });
}

const ai_script* gen_scr_fail()
{
    return build_once(scr_fail, [](ai_script& script) {
        // Set before the stop on purpose: if stopping itself fails, scr_fail_nostop takes over,
        // which has the same idle and waits without that step. Pointing back to this script could
        // repeat the same failure forever.
        script.parts.add(part_set_fail_scr, scr_fail_nostop);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_set_target_action, actions()->idle);
        script.parts.add(part_wait, 2000);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts, {precond_can_range_attack, precond_can_melee_attack, precond_give_way});
    });
}

const ai_script* gen_scr_fail_nostop()
{
    return build_once(scr_fail_nostop, [](ai_script& script) {
        script.parts.add(part_set_target_action, actions()->idle);
        script.parts.add(part_wait, 2000);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts, {precond_can_range_attack, precond_can_melee_attack, precond_give_way});
    });
}

// The quick fallback, used by scr_cc_goto_last_pos. It pauses for 50 where scr_fail waits 2000,
// and only heavy damage is listed to cut it short.
const ai_script* gen_scr_fail_nowait()
{
    return build_once(scr_fail_nowait, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_cc_wait, 50);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

} // namespace ai::library
