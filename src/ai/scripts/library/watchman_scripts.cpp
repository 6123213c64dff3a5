// The watchman's scripts: holding aloof, chasing, its roar, calling
// reinforcements, fear, avoiding and its state scripts.
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

const ai_script* gen_scr_watchman_hold_aloof()
{
    static ai_script script(scr_watchman_hold_aloof);
    script.parts.add(part_stop_moving, 1);
    script.parts.add(part_store_lastposition, 0);
    script.parts.add(part_hold_aloof, 0);
    script.parts.add(part_walk_path, 0);
    script.parts.add(part_wait_for_movement, 0);
    set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_group_role_changed});
    return &script;
}

const ai_script* gen_scr_watchman_chase_enemy()
{
    static ai_script script(scr_watchman_chase_enemy);
    script.parts.add(part_stop_moving, 0);
    script.parts.add(part_set_fail_scr, scr_standoff);
    script.parts.add(part_set_tolerance_distance, 20000);
    script.parts.add(part_get_chase_path_to_enemy, 38000);
    script.parts.add(part_run_path, 0);
    script.parts.add(part_wait_for_movement, 0);
    script.parts.add(part_wait_for_turning, 0);
    script.parts.add(part_face_ideal, 0);
    set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_enemy_unreachable,
                                 precond_too_close_to_attack, precond_can_range_attack, precond_can_melee_attack,
                                 precond_heavy_damage, precond_cannot_attack, precond_group_state_changed});
    return &script;
}

const ai_script* gen_scr_watchman_roar()
{
    static ai_script script(scr_watchman_roar);
    script.parts.add(part_set_fail_scr, scr_combat_face);
    script.parts.add(part_stop_moving, 2);
    script.parts.add(part_face_enemy, 0);
    script.parts.add(part_wait_for_turning, 0);
    script.parts.add(part_target_action, actions()->roar);
    script.parts.add(part_wait_for_action_finish, actions()->roar);
    script.parts.add(part_set_state, 1);
    script.parts.add(part_target_action, actions()->idle);
    set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    return &script;
}

const ai_script* gen_scr_get_reinforcements0()
{
    static ai_script script(scr_get_reinforcements0);
    script.parts.add(part_stop_moving, 2);
    script.parts.add(part_wait_for_movement, 0);
    script.parts.add(part_target_action, actions()->jump);
    script.parts.add(part_wait_for_action_finish, actions()->jump);
    script.parts.add(part_set_action, actions()->get_reinforcements0);
    script.parts.add(part_set_action, actions()->get_reinforcements);
    script.parts.add(part_set_state, 666);
    set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    return &script;
}

const ai_script* gen_scr_get_reinforcements()
{
    static ai_script script(scr_get_reinforcements);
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
    return &script;
}

const ai_script* gen_scr_get_reinforcements2()
{
    static ai_script script(scr_get_reinforcements2);
    script.parts.add(part_set_fail_scr, scr_watchman_default);
    script.parts.add(part_set_state, 2);
    script.parts.add(part_stop_moving, 2);
    script.parts.add(part_face_enemy, 0);
    script.parts.add(part_wait_for_turning, 0);
    script.parts.add(part_set_action, actions()->get_reinforcements0);
    script.parts.add(part_set_action, actions()->get_reinforcements);
    script.parts.add(part_set_state, 666);
    set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    return &script;
}

const ai_script* gen_scr_watchman_fear()
{
    static ai_script script(scr_watchman_fear);
    script.parts.add(part_set_fail_scr, scr_watchman_default);
    script.parts.add(part_set_state, 3);
    script.parts.add(part_stop_moving, 2);
    script.parts.add(part_target_action, actions()->jumpback);
    script.parts.add(part_face_enemy, 0);
    script.parts.add(part_wait_for_turning, 0);
    script.parts.add(part_target_action, actions()->fear);
    script.parts.add(part_wait_for_action_finish, actions()->fear);
    return &script;
}

const ai_script* gen_scr_watchman_default()
{
    static ai_script script(scr_watchman_default);
    script.parts.add(part_set_state, 0);
    return &script;
}

const ai_script* gen_scr_watchman_avoid()
{
    static ai_script script(scr_watchman_avoid);
    script.parts.add(part_target_action, actions()->avoid);
    script.parts.add(part_wait_for_action_finish, actions()->avoid);
    set_all(script._interrupts, {precond_overpower});
    return &script;
}

const ai_script* gen_scr_watchman_idle()
{
    static ai_script script(scr_watchman_idle);
    script.parts.add(part_target_action, actions()->idle);
    set_all(script._interrupts,
            {precond_enemy_appear, precond_enemy_dead, precond_can_range_attack, precond_can_melee_attack,
             precond_light_damage, precond_heavy_damage, precond_idle_interrupt});
    return &script;
}

} // namespace ai::library
