// The scripts of monster packs (approaching and circling the enemy on its
// orbit, the snarl), of the arahind's light states and the monster's walk
// around an obstacle.
#include "ai/brain/ai_tactical_manager.h"
#include "ai/scripts/ai_params.h"
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// The fail script goes in through add_on_enter, apart from the ordinary parts, so it is set ahead
// of the path request: a monster that gets no path falls back to scr_monster_group_snarl. The path
// part has to stay before part_run_path, which runs what it found.
const ai_script* gen_scr_monster_group_approach()
{
    return build_once(scr_monster_group_approach, [](ai_script& script) {
        script.parts.add_on_enter(part_set_fail_scr, scr_monster_group_snarl);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_monster_group_approach, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage, precond_group_role_changed});
    });
}

// Built like scr_monster_group_approach, with part_monster_group_revolve as the one part that
// differs. The two lists are written out separately, so a change to the shared steps or interrupts
// has to be made in both.
const ai_script* gen_scr_monster_group_revolve()
{
    return build_once(scr_monster_group_revolve, [](ai_script& script) {
        script.parts.add_on_enter(part_set_fail_scr, scr_monster_group_snarl);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_monster_group_revolve, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage, precond_group_role_changed});
    });
}

// Fall-back of both pack moves. It asks for no path and names no fail script, so a monster without
// a route ends up standing and snarling instead of trying another move at once. A changed group
// role still interrupts it, as it does the moves.
const ai_script* gen_scr_monster_group_snarl()
{
    return build_once(scr_monster_group_snarl, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        // The action is looked up while the script is being built, so the action table has to be
        // filled by then.
        script.parts.add(part_set_action, actions()->snarl);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage, precond_group_role_changed});
    });
}

const ai_script* gen_scr_arahind_light_blinded()
{
    return build_once(scr_arahind_light_blinded, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_arahind_change_state, 1);
        script.parts.add(part_target_action, actions()->arahind_blinded);
        // No part follows this wait, so the script is left through its interrupts: heavy damage or
        // a changed state.
        script.parts.add(part_wait_indefinite, 0);
        set_all(script._interrupts, {precond_heavy_damage, precond_arahind_state_changed});
    });
}

// Keeps moving from cover to cover: the last part sets this same script again, so a new cover is
// searched after each arrival until heavy damage or a state change breaks the loop.
const ai_script* gen_scr_arahind_light_cover()
{
    return build_once(scr_arahind_light_cover, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_arahind_change_state, 1);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(1.0f, 100.0f, 6u)),
                         evaluator(ai_tactical_manager::calc_nearest_back_dir()), value::uint32(255),
                         value::boolean(true));
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_arahind_light_cover);
        set_all(script._interrupts, {precond_heavy_damage, precond_arahind_state_changed});
    });
}

const ai_script* gen_scr_arahind_light_crit()
{
    return build_once(scr_arahind_light_crit, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->arahind_critical);
        // Holds the state change back until the critical action has started. In
        // scr_arahind_light_blinded the state changes first and the action follows.
        script.parts.add(part_wait_for_action_start, 0);
        script.parts.add(part_arahind_change_state, 1);
        script.parts.add(part_wait_indefinite, 0);
        // Heavy damage is left out, unlike in the blinded and cover scripts, so it does not cut
        // the critical action short.
        set_all(script._interrupts, {precond_arahind_state_changed});
    });
}

const ai_script* gen_scr_arahind_change_state()
{
    return build_once(scr_arahind_change_state, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_arahind_change_state, 0);
    });
}

// Fills no interrupt list, so no condition is named here that would break off the death once it
// has begun.
const ai_script* gen_scr_arahind_die()
{
    return build_once(scr_arahind_die, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_arahind_die, 0);
    });
}

const ai_script* gen_scr_arahind_standup()
{
    return build_once(scr_arahind_standup, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_set_action, actions()->arahind_standup);
        // Comes after the action is set, so the stand-up is already chosen when the state changes.
        script.parts.add(part_arahind_change_state, 1);
    });
}

const ai_script* gen_scr_monster_walkaround()
{
    return build_once(scr_monster_walkaround, [](ai_script& script) {
        // Has to come first: the walk's parts must stand ahead of the idle, the one-second wait
        // and the snarl that close the script.
        add_walkaround_walk(script);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait, 1000);
        script.parts.add(part_target_action, actions()->snarl);
        set_all(script._interrupts, {precond_threat_appear, precond_enemy_appear, precond_heavy_damage});
    });
}

} // namespace ai::library
