// Idle and alert scripts: standing, walking and wandering idle, facing
// and standing alert, and investigating a threat.
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Stands for five seconds (5000 ms), then waits on part_wait_pvs before the script can end. The
// wide interrupt list lets sounds, smells, sights and damage end the stand early.
const ai_script* gen_scr_idle_stand()
{
    return build_once(scr_idle_stand, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait, 5000);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts, {precond_smell, precond_hear_threat, precond_hear_combat,
                                     precond_hear_bullet_impact, precond_threat_appear, precond_hear_player,
                                     precond_enemy_appear, precond_light_damage, precond_heavy_damage, precond_give_way,
                                     precond_provoked, precond_idle_interrupt, precond_look_target_changed});
    });
}

// Adds no part that looks for a path, so one has to be set before this script starts. Hearing a
// threat or a player does not interrupt it, while both break scr_idle_stand.
const ai_script* gen_scr_idle_walk()
{
    return build_once(scr_idle_walk, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_walk_path, 9999);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts,
                {precond_smell, precond_hear_combat, precond_hear_bullet_impact, precond_see_enemy,
                 precond_enemy_appear, precond_light_damage, precond_heavy_damage, precond_provoked});
    });
}

const ai_script* gen_scr_idle_wander()
{
    return build_once(scr_idle_wander, [](ai_script& script) {
        // Has to precede the path request, since it sets the search time that the request works
        // under.
        script.parts.add(part_set_route_search_time, 5000);
        script.parts.add(part_get_path_to_random_node, 15000);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts, {precond_hear_threat, precond_hear_combat, precond_threat_appear, precond_see_enemy,
                                     precond_enemy_appear, precond_light_damage, precond_heavy_damage, precond_give_way,
                                     precond_idle_interrupt});
    });
}

// Fills no interrupt list, so the wake sound and the turn are played through. The idle action is
// set twice: before the sound, and again after the turn.
const ai_script* gen_scr_wake_angry()
{
    return build_once(scr_wake_angry, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_sound_wake, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
        script.parts.add(part_target_action, actions()->idle);
    });
}

// A single turn to the ideal direction. Unlike the alert stands it has no timed wait, so it ends
// once the turn is done and the idle action is set.
const ai_script* gen_scr_alert_face()
{
    return build_once(scr_alert_face, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
        script.parts.add(part_target_action, actions()->idle);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_light_damage, precond_heavy_damage, precond_provoked});
    });
}

// Turns towards a threat in two steps: first to the position saved from it, then, half a second
// later, to a reasonable direction. If a part fails, for instance because there is no threat to
// store, scr_alert_nothreat takes over.
const ai_script* gen_scr_alert_face_threat()
{
    return build_once(scr_alert_face_threat, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_alert_nothreat);
        script.parts.add(part_wait_random, 1000);
        // Must come before part_face_saveposition, which turns to the position stored here.
        // Without it the monster would turn to whatever was saved earlier.
        script.parts.add(part_store_threat_reactorigin_in_saveposition, 0);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_saveposition, 0);
        script.parts.add(part_set_face_alert_action, actions()->idle);
        script.parts.add(part_wait, 500);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_reasonable, 0);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_light_damage, precond_heavy_damage, precond_provoked});
    });
}

// Fall-back of scr_alert_face_threat. It stores and faces nothing, so it does not need the threat
// that was lacking; a threat that appears during its five seconds interrupts it.
const ai_script* gen_scr_alert_nothreat()
{
    return build_once(scr_alert_nothreat, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait, 5000);
        set_all(script._interrupts, {precond_threat_appear, precond_enemy_appear, precond_light_damage,
                                     precond_heavy_damage, precond_provoked});
    });
}

namespace {

// The alert stand, long or short (`wait` ms), facing a reasonable way.
void add_alert_stand(ai_script& script, u32 wait)
{
    script.parts.add(part_stop_moving, 0);
    script.parts.add(part_wait_for_turning, 0);
    script.parts.add(part_face_reasonable, 0);
    script.parts.add(part_target_action, actions()->idle);
    script.parts.add(part_wait, wait);
    set_all(script._interrupts, {precond_smell, precond_see_enemy, precond_enemy_appear, precond_light_damage,
                                 precond_heavy_damage, precond_give_way, precond_provoked, precond_idle_interrupt});
}

} // namespace

// 20000 ms gives a stand of 20 seconds, against one second for the short form.
const ai_script* gen_scr_alert_stand()
{
    return build_once(scr_alert_stand, [](ai_script& script) { add_alert_stand(script, 20000); });
}

const ai_script* gen_scr_alert_stand_short()
{
    return build_once(scr_alert_stand_short, [](ai_script& script) { add_alert_stand(script, 1000); });
}

// The wait has no end, and precond_give_way is the one condition listed. Damage and the sight of
// an enemy are left out on purpose of the list's narrow scope, so adding them would let combat
// events break the stand.
const ai_script* gen_scr_alert_nocombat()
{
    return build_once(scr_alert_nocombat, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_indefinite, 0);
        set_all(script._interrupts, {precond_give_way});
    });
}

// Like scr_idle_walk it walks a path that must already be set, but it does not stop first. Being
// able to attack, at range or in melee, also ends the walk.
const ai_script* gen_scr_alert_walk()
{
    return build_once(scr_alert_walk, [](ai_script& script) {
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts,
                {precond_hear_threat, precond_see_enemy, precond_enemy_appear, precond_enemy_dead,
                 precond_can_range_attack, precond_can_melee_attack, precond_light_damage, precond_heavy_damage});
    });
}

// Walks to the threat with aim state 3 and drops it to 0 on leaving. It names no fail script and
// no next one, unlike scr_approach, which takes much the same walk.
const ai_script* gen_scr_investigate_threat()
{
    return build_once(scr_investigate_threat, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_get_path_to_threat);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
        script.parts.add(part_aim_state, 3);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_move_to_threat_checked, 0);
        script.parts.add(part_stop_moving, 0);
        // Registered on exit and not as the last part, so the aim state is put back even when an
        // interrupt ends the walk halfway.
        script.parts.add_on_exit(part_aim_state, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_light_damage, precond_heavy_damage});
    });
}

// Approach that ends in looking round: scr_lookaround after arrival, scr_lookaround_failover if a
// part fails, such as the path search. The aim state goes from 3 during the walk to 2 on exit,
// then to 0 with the first part of either follow-up.
const ai_script* gen_scr_approach()
{
    return build_once(scr_approach, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_lookaround_failover);
        script.parts.add(part_wait, 200, 500);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_get_path_to_threat, 2003);
        script.parts.add(part_wait_for_turning, 0);
        // The turn comes after the path request and before the walk, so the monster faces its way
        // before it sets off.
        script.parts.add(part_face_ideal, 0);
        script.parts.add(part_aim_state, 3);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_move_to_threat_checked, 0);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_set_scr, scr_lookaround);
        script.parts.add_on_exit(part_aim_state, 2);
        set_all(script._interrupts, {precond_enemy_appear, precond_light_damage, precond_heavy_damage});
    });
}

namespace {

// The look round of scr_lookaround and its fall-back: aim down, stop and
// check about.
void add_lookaround(ai_script& script)
{
    script.parts.add(part_aim_state, 0);
    script.parts.add(part_stop_moving, 0);
    script.parts.add(part_wait_for_turning, 0);
    script.parts.add(part_set_action, actions()->alert_check);
}

} // namespace

// Used after a finished approach. The wait has no end, so an enemy or damage has to break it.
const ai_script* gen_scr_lookaround()
{
    return build_once(scr_lookaround, [](ai_script& script) {
        add_lookaround(script);
        script.parts.add(part_wait_indefinite, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_light_damage, precond_heavy_damage});
    });
}

// Used when the approach failed. The wait ends after ten seconds (10000 ms), so this script can
// finish without any interrupt.
const ai_script* gen_scr_lookaround_failover()
{
    return build_once(scr_lookaround_failover, [](ai_script& script) {
        add_lookaround(script);
        script.parts.add(part_wait, 10000);
        set_all(script._interrupts, {precond_enemy_appear, precond_light_damage, precond_heavy_damage});
    });
}

} // namespace ai::library
