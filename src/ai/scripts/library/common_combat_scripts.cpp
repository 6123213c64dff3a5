// Common combat in the open: moving round the enemy, going to its last
// position, looking round, kneeling to shoot, ramming, dodging, somersaults,
// ambushes and throwing grenades.
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Builds the scripts for open combat: closing in on the enemy, searching for it, evasive moves and
// special attacks. Movement scripts pass to scr_cc_face_enemy on success and to a simpler script
// on failure. For example, scr_cc_move_around_ex falls back to scr_cc_move_around, then to
// scr_cc_goto_last_pos_wait, then to scr_fail. Many lists share the dodge, somersault and grenade
// conditions, which let those moves break into other scripts. Scripts that change the aim state
// can register an exit part to set it again however they end.
const ai_script* gen_scr_cc_move_around()
{
    return build_once(scr_cc_move_around, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_cc_goto_last_pos_wait);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_aim_state, 1);
        script.parts.add(part_get_path_to_enemy, 0);
        script.parts.add(part_cc_move_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_target_action, actions()->idle);
        // Has to be last, because it switches scripts. Ending on its own leads to facing the
        // enemy, while an interrupt skips this step and leaves the choice open.
        script.parts.add(part_set_scr, scr_cc_face_enemy);
        set_all(script._interrupts, {precond_heavy_damage, precond_cc_enemy_vis, precond_cc_dodging,
                                     precond_cc_somersault, precond_cc_can_throw_grenade});
    });
}

const ai_script* gen_scr_cc_move_around_ex()
{
    return build_once(scr_cc_move_around_ex, [](ai_script& script) {
        // A failure to reach the last known position leads to the plain variant, which asks for a
        // path to the enemy itself.
        script.parts.add(part_set_fail_scr, scr_cc_move_around);
        script.parts.add(part_stop_moving, 0);
        // Stored after the stop and before any walking, so the walk cannot alter what is recorded.
        script.parts.add(part_store_lastposition, 0);
        script.parts.add(part_aim_state, 1);
        script.parts.add(part_get_path_to_enemy_lkp, 0);
        // Covers only a stretch of the path, unlike scr_cc_move_around, which follows its path
        // with part_cc_move_path.
        script.parts.add(part_walk_path_for_meters, 1, 4);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_set_scr, scr_cc_face_enemy);
        set_all(script._interrupts, {precond_heavy_damage, precond_cc_enemy_vis, precond_cc_dodging,
                                     precond_cc_somersault, precond_cc_can_throw_grenade});
    });
}

namespace {

// The way to the enemy's last seen place, after an unbounded wait for the signal.
void add_goto_last_pos(ai_script& script)
{
    script.parts.add(part_stop_moving, 0);
    // 0xFFFFFFFF is the largest 32-bit unsigned value, so the wait has no practical limit. Without
    // the signal, only an interrupt gets the NPC past this point.
    script.parts.add(part_cc_wait, 0xFFFFFFFFu);
    script.parts.add(part_get_path_to_target, 0);
    script.parts.add(part_move_path, 2);
    script.parts.add(part_wait_for_movement, 0);
}

} // namespace

const ai_script* gen_scr_cc_goto_last_pos()
{
    return build_once(scr_cc_goto_last_pos, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_fail_nowait);
        add_goto_last_pos(script);
        // Seeing the enemy ends this search, which is the main difference from the waiting
        // variant. That one omits precond_see_enemy_strict and falls back to scr_fail, with its
        // longer pause, rather than scr_fail_nowait.
        set_all(script._interrupts,
                {precond_see_enemy_strict, precond_heavy_damage, precond_cc_lp_blocked, precond_cc_enemy_data_changed,
                 precond_cc_dodging, precond_cc_somersault, precond_cc_can_throw_grenade});
    });
}

const ai_script* gen_scr_cc_goto_last_pos_wait()
{
    return build_once(scr_cc_goto_last_pos_wait, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_fail);
        add_goto_last_pos(script);
        set_all(script._interrupts, {precond_heavy_damage, precond_cc_lp_blocked, precond_cc_enemy_data_changed,
                                     precond_cc_dodging, precond_cc_somersault, precond_cc_can_throw_grenade});
    });
}

const ai_script* gen_scr_cc_look_around()
{
    return build_once(scr_cc_look_around, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        // Lets the idle action begin before the NPC turns and the look-around action replaces it.
        script.parts.add(part_wait_for_action_start, 0);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_target_action, actions()->look_around);
        script.parts.add(part_wait, 3000, 5000);
        // Comes after the first wait, so an enemy seen during the look-around ends the script
        // before this step takes effect.
        script.parts.add(part_cc_disable, 60000);
        script.parts.add(part_wait, 50000);
        set_all(script._interrupts, {precond_see_enemy_strict, precond_enemy_appear, precond_light_damage,
                                     precond_heavy_damage, precond_cc_dodging, precond_cc_somersault});
    });
}

const ai_script* gen_scr_cc_look_around_onfail()
{
    return build_once(scr_cc_look_around_onfail, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        // Lowers the aim state for the long search. The matching exit part sets it back to 1.
        script.parts.add(part_aim_state, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_for_action_start, 0);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_target_action, actions()->look_around_onfail);
        script.parts.add(part_wait, 60000);
        // Registered as an exit part rather than a last step. If an enemy appears during the wait
        // of 60000, the remaining steps are dropped, and a normal last step would leave the aim
        // state at 0.
        script.parts.add_on_exit(part_aim_state, 1);
        set_all(script._interrupts, {precond_see_enemy_strict, precond_enemy_appear, precond_light_damage,
                                     precond_heavy_damage, precond_cc_dodging, precond_cc_somersault});
    });
}

// Plays both look-around actions in turn, each with its own wait, and does not turn to the enemy
// first.
const ai_script* gen_scr_cc_look_around_ex()
{
    return build_once(scr_cc_look_around_ex, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_for_action_start, 0);
        script.parts.add(part_target_action, actions()->look_around);
        script.parts.add(part_wait, 1000, 2500);
        script.parts.add(part_target_action, actions()->look_around_onfail);
        script.parts.add(part_wait, 1000, 2500);
        set_all(script._interrupts, {precond_see_enemy_strict, precond_enemy_appear, precond_light_damage,
                                     precond_heavy_damage, precond_cc_dodging, precond_cc_somersault});
    });
}

const ai_script* gen_scr_cc_kneel_attack()
{
    return build_once(scr_cc_kneel_attack, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_aim_state, 1);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        // The yaw is set after the NPC has faced the enemy, so it matches the direction of the
        // shot, and before the kneeling action that uses it.
        script.parts.add(part_cc_set_kneel_yaw, 0);
        script.parts.add(part_set_action, actions()->cc_kneel_attack);
        script.parts.add(part_cc_wait, 10000);
        set_all(script._interrupts,
                {precond_heavy_damage, precond_cc_dodging, precond_cc_somersault, precond_cc_can_throw_grenade});
        // Enemy visibility is negated here, while the move-around scripts list it as an ordinary
        // interrupt. The same condition that ends the approach is what keeps this attack
        // worthwhile.
        set_all(script._neg_interrupts, {precond_cc_enemy_vis});
    });
}

const ai_script* gen_scr_cc_taran()
{
    return build_once(scr_cc_taran, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        // This part receives the ram action as its own argument, so it both starts and manages the
        // charge; the finishing action follows only once it is done.
        script.parts.add(part_cc_taran, actions()->cc_taran);
        script.parts.add(part_set_action, actions()->cc_taran_finish);
    });
}

// The common end point of both move-around scripts. It sets the aim state itself, so it does not
// depend on the script before it. Enemy visibility is not among its interrupts, since seeing the
// enemy would otherwise end the facing at once.
const ai_script* gen_scr_cc_face_enemy()
{
    return build_once(scr_cc_face_enemy, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_aim_state, 1);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_for_action_start, 0);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_cc_wait, 1500);
        set_all(script._interrupts,
                {precond_heavy_damage, precond_cc_dodging, precond_cc_somersault, precond_cc_can_throw_grenade});
    });
}

const ai_script* gen_scr_cc_dodging()
{
    return build_once(scr_cc_dodging, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_store_lastposition, 0);
        script.parts.add_on_exit(part_aim_state, 1);
        script.parts.add(part_combat_action, actions()->cca_dodging);
        // The dodge condition that breaks other scripts is absent here, so it cannot restart a
        // dodge already under way. Only heavy damage is listed.
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_cc_somersault()
{
    return build_once(scr_cc_somersault, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        // Restores the aim state after the roll, including when the combat action fails.
        script.parts.add_on_exit(part_aim_state, 1);
        script.parts.add(part_combat_action, actions()->cca_somersault);
    });
}

// Has the same shape as the somersault with another combat action: stop, act, and set the aim
// state on the way out.
const ai_script* gen_scr_cc_ambush()
{
    return build_once(scr_cc_ambush, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add_on_exit(part_aim_state, 1);
        script.parts.add(part_combat_action, actions()->cca_ambush);
    });
}

const ai_script* gen_scr_cc_throw_grenade()
{
    return build_once(scr_cc_throw_grenade, [](ai_script& script) {
        // Notification comes first, so it has already gone out even if a later step fails.
        script.parts.add(part_notify_grenade_thrown, 0);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_danger_activity, 22);
        script.parts.add(part_wait_for_turning, 0);
        // Facing has to be finished before the throw action, which is last and follows the
        // direction the NPC has taken.
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_set_action, actions()->cc_throw_grenade);
    });
}

} // namespace ai::library
