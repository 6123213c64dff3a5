// Wounded and scary states, facing objects, the walk around and being
// overpowered.
#include "ai/brain/ai_tactical_manager.h"
#include "ai/scripts/ai_params.h"
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Builds the scripts for a character that is wounded, frightened, turning to an object, walking
// round an obstacle, overpowered or too close in melee. A builder hands build_once its id and a
// lambda, which queues the parts in order and, where needed, exit parts and interrupt conditions.
// The lambda runs on the first call only, so the action names are read from actions() just once,
// and that table must be ready by then. Later changes to the table do not choose a different name
// for a built script.
const ai_script* gen_scr_wounded_idle()
{
    return build_once(scr_wounded_idle, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->wounded_idle);
        // The last part waits without a limit, so the script relies on the two interrupts below to
        // end it.
        script.parts.add(part_wait_indefinite, 0);
        set_all(script._interrupts, {precond_heavy_damage, precond_cover_changed});
    });
}

const ai_script* gen_scr_scary_uber_in()
{
    return build_once(scr_scary_uber_in, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_scary_danger_activity, 0);
        script.parts.add(part_scary_set_yaw, 0);
        script.parts.add(part_scary_set_action, actions()->scary);
        // The ending is an ordinary last part here, reached in turn after the action is set;
        // scr_scary_uber_out and scr_scary_alert register the same part with add_on_exit instead.
        script.parts.add(part_scary_end, 0);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_scary_uber_out()
{
    return build_once(scr_scary_uber_out, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_scary_danger_activity, 0);
        script.parts.add(part_scary_set_yaw, 0);
        script.parts.add(part_scary_set_action, actions()->scary_simple);
        script.parts.add_on_exit(part_scary_end, 0);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_scary_alert()
{
    return build_once(scr_scary_alert, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_scary_danger_activity, 0);
        script.parts.add(part_scary_set_yaw, 0);
        script.parts.add(part_scary_set_action, actions()->scary_alert);
        script.parts.add_on_exit(part_scary_end, 0);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_scary_lookaround()
{
    return build_once(scr_scary_lookaround, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        // The four values are spelled out because this call also passes the number 1; the other
        // users of part_scary_set_action give it the action alone. The two empty values fill the
        // remaining places.
        script.parts.add(part_scary_set_action, value::string(actions()->scary_lookout), value::uint32(1), value(),
                         value());
        script.parts.add_on_exit(part_scary_lookup_end, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_light_damage, precond_heavy_damage});
    });
}

const ai_script* gen_scr_scary_danger()
{
    return build_once(scr_scary_danger, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_danger_activity, 12);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_for_action_start, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_scary_face_enemy, 0);
        // Idle is set a second time because part_scary_face_enemy comes between, so the wait that
        // follows starts from idle again.
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_scary_wait, 0);
        script.parts.add_on_exit(part_scary_danger_end, 0);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

const ai_script* gen_scr_free_face_object()
{
    return build_once(scr_free_face_object, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait, 300, 500);
        script.parts.add(part_enable_turn_on_place, 1);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_look_target, 0);
        // Pairs with the enabling part above: turning on the spot is switched off again on exit,
        // even when one of the many interrupts cuts the script short.
        script.parts.add_on_exit(part_enable_turn_on_place, 0);
        set_all(script._interrupts,
                {precond_smell, precond_hear_threat, precond_hear_combat, precond_hear_bullet_impact,
                 precond_threat_appear, precond_hear_player, precond_enemy_appear, precond_light_damage,
                 precond_heavy_damage, precond_give_way, precond_provoked, precond_idle_interrupt});
    });
}

void add_walkaround_walk(ai_script& script)
{
    script.parts.add(part_stop_moving, 0);
    // Three numbers are packed into one 32-bit value for the part's first place. The evaluator
    // goes in as a plain pointer to the tactical manager's shared object, so that object must live
    // as long as the script, which is static.
    script.parts.add(part_get_walkaround_path, value::uint32(combine_params(1.0f, 100.0f, 2u)),
                     evaluator(ai_tactical_manager::calc_nearest()), value::uint32(255), value::boolean(true));
    script.parts.add(part_walk_path, 0);
    script.parts.add(part_wait_for_movement, 0);
    script.parts.add(part_stop_moving, 1);
}

const ai_script* gen_scr_human_walkaround()
{
    return build_once(scr_human_walkaround, [](ai_script& script) {
        add_walkaround_walk(script);
        script.parts.add(part_target_action, actions()->scary_nervous_uber_alert);
        script.parts.add(part_wait, 1500);
        // The interrupts are set here and not in add_walkaround_walk, which only queues parts, so
        // each script using that walk chooses its own.
        set_all(script._interrupts, {precond_threat_appear, precond_enemy_appear, precond_heavy_damage});
    });
}

const ai_script* gen_scr_overpower()
{
    return build_once(scr_overpower, [](ai_script& script) {
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_set_action, actions()->overpower);
        script.parts.add(part_overpower_action, 1);
        // Heavy damage is absent, unlike in the scary scripts, so only the two overpower
        // conditions are listed to break this off.
        set_all(script._interrupts, {precond_overpower_clamp, precond_overpower_interrupt});
    });
}

const ai_script* gen_scr_overpower_clamp()
{
    return build_once(scr_overpower_clamp, [](ai_script& script) {
        script.parts.add(part_overpower_action, actions()->overpower);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_overpower_action, 1);
        // precond_overpower_clamp, which interrupts scr_overpower, is left out, so the clamp
        // condition cannot cut the clamp script itself short.
        set_all(script._interrupts, {precond_overpower_interrupt});
    });
}

const ai_script* gen_scr_too_close_in_melee()
{
    return build_once(scr_too_close_in_melee, [](ai_script& script) {
        script.parts.add(part_target_action, actions()->melee_close);
        // The wait names the same action as the part before it; change both together, or the
        // script waits for an action it did not ask for.
        script.parts.add(part_wait_for_action_finish, actions()->melee_close);
    });
}

} // namespace ai::library
