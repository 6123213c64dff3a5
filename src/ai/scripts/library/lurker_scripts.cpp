// The lurker's scripts: its lairs (taking, locking, changing, looking out),
// the chases out of a lair, escaping and retreating.
#include "ai/brain/ai_tactical_manager.h"
#include "ai/scripts/ai_params.h"
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Drives the lurker between covers that serve it as lairs. Running scripts raise
// precond_lurker_need_change_lair and go to scr_lurker_init, which takes a nearby cover as the
// lair and passes on to scr_lurker_change_lair, where the flag is cleared. Failures step down from
// the init to the escape and from there to scr_lurker_fail, a short idle wait. Enter and exit
// parts keep the lair lock and the flags balanced when a script is interrupted. The chases start
// either by climbing out of the lair or directly on the ground.
const ai_script* gen_scr_lurker_init()
{
    return build_once(scr_lurker_init, [](ai_script& script) {
        // Set first, so that a failed cover search already has somewhere to go. The escape leads
        // back to this script, so a lurker without a near cover runs to another one and then tries
        // again.
        script.parts.add(part_set_fail_scr, scr_lurker_escape);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        // The packed search numbers are 0, 4 and 6 here, while the runs to another lair use 0, 100
        // and 3. The order below depends on this search: the cover found here is made the lair,
        // and then the lurker is teleported to it.
        script.parts.add(part_find_cover, value::uint32(combine_params(0.0f, 4.0f, 6u)),
                         evaluator(ai_tactical_manager::calc_nearest()), value::uint32(255), value());
        script.parts.add(part_lurker_set_lair, 0);
        script.parts.add(part_teleport_to_cover, 0);
        // An exit part stands outside the main sequence: the cover is cleared when the script is
        // left, not at this point in the list.
        script.parts.add_on_exit(part_clear_cover, 0);
        script.parts.add(part_set_scr, scr_lurker_change_lair);
    });
}

// The end of the fail chain. It sets neither a fail script nor a next one, so it waits briefly and
// then lets a new choice be made.
const ai_script* gen_scr_lurker_fail()
{
    return build_once(scr_lurker_fail, [](ai_script& script) {
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait, 1000);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

// Waits in the lair without a time limit. Apart from the enemy and damage, a change of the group's
// state ends the wait.
const ai_script* gen_scr_lurker_hiding()
{
    return build_once(scr_lurker_hiding, [](ai_script& script) {
        // The lock is taken on entry and released by the exit part below. The arguments 1 and 0
        // form the pair, and dropping the exit part would leave the lair locked after an
        // interrupt.
        script.parts.add_on_enter(part_lurker_lock_lair, 1);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_indefinite, 0);
        script.parts.add_on_exit(part_lurker_lock_lair, 0);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_light_damage, precond_heavy_damage, precond_group_state_changed});
    });
}

// Looks out of the lair once and goes back in. No interrupts are listed, so the two animations and
// the lookout between them are played as one piece.
const ai_script* gen_scr_lurker_lookout()
{
    return build_once(scr_lurker_lookout, [](ai_script& script) {
        script.parts.add_on_enter(part_lurker_lock_lair, 1);
        script.parts.add(part_lurker_set_lookout, 0);
        script.parts.add(part_target_action, actions()->lookout);
        // The wait names the same action as the part before it. Both have to be changed together,
        // or the script would wait for an action it has not asked for.
        script.parts.add(part_wait_for_action_finish, actions()->lookout);
        script.parts.add(part_lurker_lookout, 0);
        script.parts.add(part_target_action, actions()->lair);
        script.parts.add(part_wait_for_action_finish, actions()->lair);
        // After a look out the lair counts as used up: the flag asks for a change of lair.
        script.parts.add(part_precond_set, precond_lurker_need_change_lair);
        script.parts.add_on_exit(part_lurker_lock_lair, 0);
    });
}

// Picks another lair and moves there by teleport, not on foot, then idles for a random time. If no
// lair can be had, it ends in scr_lurker_fail.
const ai_script* gen_scr_lurker_change_lair()
{
    return build_once(scr_lurker_change_lair, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_lurker_fail);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_lurker_change_lair, 0);
        script.parts.add(part_lurker_set_lair, 0);
        script.parts.add(part_teleport_to_cover, 0);
        // The flag is cleared only after the teleport. If choosing or taking the lair fails
        // earlier, this part is not reached and the request stays up.
        script.parts.add(part_precond_clear, precond_lurker_need_change_lair);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_random, 5000);
        script.parts.add_on_exit(part_clear_cover, 0);
        // Releases the lair lock although this script does not take it, so the lair is unlocked
        // after the change.
        script.parts.add_on_exit(part_lurker_lock_lair, 0);
        set_all(script._interrupts, {precond_group_state_changed});
    });
}

// Runs visibly from one lair to another: out by the climb-out path, then to a locked cover, then
// into scr_lurker_init. A failure on the way turns it into the escape.
const ai_script* gen_scr_lurker_lair_to_lair()
{
    return build_once(scr_lurker_lair_to_lair, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_lurker_escape);
        script.parts.add(part_stop_moving, 0);
        // calc_random picks the way out here, while the chase uses calc_nearenemy to come out
        // close to the enemy.
        script.parts.add(part_lurker_climb_out_path, evaluator(ai_tactical_manager::calc_random()), value(), value(),
                         value());
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        // No evaluator is given, so unlike in the escape, no ranking is handed to this search.
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 100.0f, 3u)), no_evaluator(),
                         value::uint32(6), value());
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_cover, 3);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        // The flag has to be up before the hand-over, because the init leads on to
        // scr_lurker_change_lair, which answers it.
        script.parts.add(part_precond_set, precond_lurker_need_change_lair);
        script.parts.add(part_set_scr, scr_lurker_init);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

// Starts from inside a lair, so two runs follow each other: first along the climb-out path, then
// along a chase path that is only built once the lurker is outside.
const ai_script* gen_scr_lurker_chase_enemy()
{
    return build_once(scr_lurker_chase_enemy, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_lurker_climb_out_path, evaluator(ai_tactical_manager::calc_nearenemy()), value(), value(),
                         value());
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add_on_exit(part_mem_clear, 16);
        script.parts.add(part_get_chase_path_to_enemy, 18750);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        // precond_lurker_lookback_retreat is listed in this chase alone. The other two chases
        // share the remaining eight conditions.
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_disappeared, precond_enemy_dead, precond_enemy_unreachable,
                 precond_can_melee_attack, precond_light_damage, precond_heavy_damage, precond_group_state_changed,
                 precond_lurker_lookback_retreat});
    });
}

// Draws off from the enemy, turns back and then chases again. Attacks are refused during the first
// half only.
const ai_script* gen_scr_lurker_rechase_enemy()
{
    return build_once(scr_lurker_rechase_enemy, [](ai_script& script) {
        // Raised on entry, so that the refusal already holds before the first part runs.
        script.parts.add_on_enter(part_precond_set, precond_lurker_reject_attack);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_hold_aloof, 7009);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_lurker_turn_back, 0);
        script.parts.add(part_precond_clear, precond_lurker_reject_attack);
        script.parts.add(part_get_chase_path_to_enemy, 18750);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        // A second clearing besides the one in the sequence. An interrupt during the drawing off
        // skips that one, and without this exit part the lurker would go on refusing attacks.
        script.parts.add_on_exit(part_precond_clear, precond_lurker_reject_attack);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_disappeared, precond_enemy_dead, precond_enemy_unreachable,
                 precond_can_melee_attack, precond_light_damage, precond_heavy_damage, precond_group_state_changed});
    });
}

// Runs to a cover ranked by calc_escape and starts over from the init there. This is the fallback
// of the init, so its own fallback must be a different script, here scr_lurker_fail.
const ai_script* gen_scr_lurker_escape()
{
    return build_once(scr_lurker_escape, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_lurker_fail);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 100.0f, 3u)),
                         evaluator(ai_tactical_manager::calc_escape()), value::uint32(6),
                         value::uint32(combine_params(-1.0f)));
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_cover, 3);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_precond_set, precond_lurker_need_change_lair);
        script.parts.add(part_set_scr, scr_lurker_init);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

// Searches for an escape cover twice: once ahead of part_lurker_retreat and again after it, and
// the path is built to the second result.
const ai_script* gen_scr_lurker_retreat()
{
    return build_once(scr_lurker_retreat, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_lurker_escape);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 100.0f, 3u)),
                         evaluator(ai_tactical_manager::calc_escape()), value::boolean(false),
                         value::uint32(combine_params(-1.0f)));
        script.parts.add(part_lurker_retreat, 0);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 100.0f, 3u)),
                         evaluator(ai_tactical_manager::calc_escape()), value::uint32(6), value());
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_precond_set, precond_lurker_need_change_lair);
        // Lowers the condition however the retreat ends. Left up, it would interrupt the next
        // scr_lurker_chase_enemy.
        script.parts.add_on_exit(part_precond_clear, precond_lurker_lookback_retreat);
        script.parts.add(part_set_scr, scr_lurker_init);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

// The chase for a lurker that is already outside. It has no climb-out path and turns to the enemy
// before the run.
const ai_script* gen_scr_lurker_nolair_chase_enemy()
{
    return build_once(scr_lurker_nolair_chase_enemy, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_get_chase_path_to_enemy, 18750);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_disappeared, precond_enemy_dead, precond_enemy_unreachable,
                 precond_can_melee_attack, precond_light_damage, precond_heavy_damage, precond_group_state_changed});
    });
}

} // namespace ai::library
