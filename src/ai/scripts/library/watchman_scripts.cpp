// The watchman's scripts: holding aloof, chasing, its roar, calling
// reinforcements, fear, avoiding and its state scripts.
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Runs its parts in the order they are added, then is done. Damage is not among the interrupts, so
// a hit alone does not end the walk; a new or dead enemy or a changed group role does.
const ai_script* gen_scr_watchman_hold_aloof()
{
    return build_once(scr_watchman_hold_aloof, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        // Stored before the walk begins, so the position recorded is the one the watchman is about
        // to leave.
        script.parts.add(part_store_lastposition, 0);
        script.parts.add(part_hold_aloof, 0);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_group_role_changed});
    });
}

// A run towards the enemy that is meant to be cut short: either kind of attack becoming possible,
// or the enemy being too close, ends it before the path does. Heavy damage interrupts it, light
// damage does not.
const ai_script* gen_scr_watchman_chase_enemy()
{
    return build_once(scr_watchman_chase_enemy, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        // From here on a part that fails, such as the path search below when it finds no way,
        // leads to scr_standoff.
        script.parts.add(part_set_fail_scr, scr_standoff);
        // The tolerance has to be in place before the path is requested, and the path before
        // part_run_path can follow it.
        script.parts.add(part_set_tolerance_distance, 20000);
        script.parts.add(part_get_chase_path_to_enemy, 38000);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_enemy_unreachable,
                                     precond_too_close_to_attack, precond_can_range_attack, precond_can_melee_attack,
                                     precond_heavy_damage, precond_cannot_attack, precond_group_state_changed});
    });
}

// The watchman turns to the enemy first and roars only once the turn is over. Both kinds of damage
// break the roar off.
const ai_script* gen_scr_watchman_roar()
{
    return build_once(scr_watchman_roar, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_combat_face);
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_target_action, actions()->roar);
        script.parts.add(part_wait_for_action_finish, actions()->roar);
        // State 1 is set after the roar has finished, so a roar cut short by damage does not reach
        // it and the state stays as it was.
        script.parts.add(part_set_state, 1);
        script.parts.add(part_target_action, actions()->idle);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

// The variant that opens with a jump. Unlike the two below, it names no fail script and sets no
// state before its end. All three play the same two actions in the same order and finish in state
// 666, so code reading the state sees the same result from each; keep them in step.
const ai_script* gen_scr_get_reinforcements0()
{
    return build_once(scr_get_reinforcements0, [](ai_script& script) {
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_target_action, actions()->jump);
        script.parts.add(part_wait_for_action_finish, actions()->jump);
        script.parts.add(part_set_action, actions()->get_reinforcements0);
        script.parts.add(part_set_action, actions()->get_reinforcements);
        script.parts.add(part_set_state, 666);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

// State 2 marks the call as under way and 666 marks it as made. The watchman jumps back and waits
// for the jump to end before it turns to the enemy.
const ai_script* gen_scr_get_reinforcements()
{
    return build_once(scr_get_reinforcements, [](ai_script& script) {
        // State 2 is set early, so a failure further down would leave it standing;
        // scr_watchman_default puts the state back to 0.
        script.parts.add(part_set_fail_scr, scr_watchman_default);
        script.parts.add(part_set_state, 2);
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_target_action, actions()->jumpback);
        script.parts.add(part_wait_for_action_finish, actions()->jumpback);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_set_action, actions()->get_reinforcements0);
        script.parts.add(part_set_action, actions()->get_reinforcements);
        script.parts.add(part_set_state, 666);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

// The same call as gen_scr_get_reinforcements without the jump back: it stops, turns and calls
// from where it stands.
const ai_script* gen_scr_get_reinforcements2()
{
    return build_once(scr_get_reinforcements2, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_watchman_default);
        script.parts.add(part_set_state, 2);
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_set_action, actions()->get_reinforcements0);
        script.parts.add(part_set_action, actions()->get_reinforcements);
        script.parts.add(part_set_state, 666);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

// No interrupts are set here, so damage does not cut the fear short as it does the roar or the
// calls. State 3 is set first, and the fail script returns it to 0 if a later part fails.
const ai_script* gen_scr_watchman_fear()
{
    return build_once(scr_watchman_fear, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_watchman_default);
        script.parts.add(part_set_state, 3);
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_target_action, actions()->jumpback);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_target_action, actions()->fear);
        script.parts.add(part_wait_for_action_finish, actions()->fear);
    });
}

// The reset that the fear script and two of the reinforcement scripts fall back to. Its single
// part cannot depend on a path, a turn or an enemy, which suits a last resort.
const ai_script* gen_scr_watchman_default()
{
    return build_once(scr_watchman_default, [](ai_script& script) {
        script.parts.add(part_set_state, 0);
    });
}

// Once begun, the action plays to its end unless precond_overpower comes up; damage and enemy
// changes are not in its list.
const ai_script* gen_scr_watchman_avoid()
{
    return build_once(scr_watchman_avoid, [](ai_script& script) {
        script.parts.add(part_target_action, actions()->avoid);
        script.parts.add(part_wait_for_action_finish, actions()->avoid);
        set_all(script._interrupts, {precond_overpower});
    });
}

// Has no wait part: the idle action is targeted and the script is through. The list is the broad
// one, so attack chances, damage and enemy changes can all end it.
const ai_script* gen_scr_watchman_idle()
{
    return build_once(scr_watchman_idle, [](ai_script& script) {
        script.parts.add(part_target_action, actions()->idle);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_dead, precond_can_range_attack, precond_can_melee_attack,
                 precond_light_damage, precond_heavy_damage, precond_idle_interrupt});
    });
}

} // namespace ai::library
