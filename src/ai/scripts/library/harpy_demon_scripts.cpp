// The harpy's scripts (hiding and chasing from cover to cover, its idle wait)
// and the demon's (chasing and wandering in turn).
#include "ai/brain/ai_tactical_manager.h"
#include "ai/scripts/ai_params.h"
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// First step of a fall-back chain. Success leads to scr_harpy_chase_enemy, whose own success leads
// back here, so the harpy swaps between the two. Failure goes to scr_harpy_hide1, then
// scr_harpy_hide2, and at last scr_harpy_wait_in_idle.
const ai_script* gen_scr_harpy_hide()
{
    return build_once(scr_harpy_hide, [](ai_script& script) {
        // Stands first so that a failure of any later part, the cover search above all, already
        // has its fall-back.
        script.parts.add(part_set_fail_scr, scr_harpy_hide1);
        script.parts.add(part_stop_moving, 0);
        // The search takes four values; here only the first is given and the rest are left
        // default-built. The same call with false in scr_harpy_chase_enemy is what sets the two
        // searches apart.
        script.parts.add(part_find_lock_cover, value::boolean(true), value(), value(), value());
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_harpy_chase_enemy);
    });
}

// Second try at hiding, with an explicit evaluator, calc_nearest, in place of the plain flag. Once
// the harpy arrives it returns to scr_harpy_hide, not to the chase, so the chain starts over from
// its first search.
const ai_script* gen_scr_harpy_hide1()
{
    return build_once(scr_harpy_hide1, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_harpy_hide2);
        script.parts.add(part_stop_moving, 0);
        // The three numbers are packed into one 32-bit value, which is why they share a single
        // argument of the search.
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 1000.0f, 6u)),
                         evaluator(ai_tactical_manager::calc_nearest()), value::uint32(255), value::boolean(true));
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_harpy_hide);
    });
}

// Last try at hiding: calc_around_self replaces calc_nearest, and the first packed number is 20
// instead of 0. If this fails too, the harpy stops searching and idles, which keeps the chain from
// going round without a pause.
const ai_script* gen_scr_harpy_hide2()
{
    return build_once(scr_harpy_hide2, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_harpy_wait_in_idle);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(20.0f, 1000.0f, 6u)),
                         evaluator(ai_tactical_manager::calc_around_self()), value::uint32(255), value::boolean(true));
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_harpy_hide);
    });
}

const ai_script* gen_scr_harpy_hiding()
{
    return build_once(scr_harpy_hiding, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_harpy_chase_enemy);
        script.parts.add(part_target_action, actions()->idle);
        // With no part after it, this wait ends through the conditions below. The fail script set
        // above is for parts that fail, not for an interrupt.
        script.parts.add(part_wait_indefinite, 0);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
        // precond_cannot_attack goes into the negated list, so it is its absence that counts: the
        // harpy leaves the script when it is able to attack.
        set_all(script._neg_interrupts, {precond_cannot_attack});
    });
}

// End of the hiding chain. It names neither a fail script nor a next one, and its wait is a random
// one, so unlike scr_harpy_hiding it runs out by itself even if no condition breaks it.
const ai_script* gen_scr_harpy_wait_in_idle()
{
    return build_once(scr_harpy_wait_in_idle, [](ai_script& script) {
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait_random, 5000);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
        set_all(script._neg_interrupts, {precond_cannot_attack});
    });
}

// Counterpart of scr_harpy_hide: a successful run sets the hiding script, and a failed one tries
// scr_harpy_chase_enemy0, which goes for the enemy by a chase path and not by cover.
const ai_script* gen_scr_harpy_chase_enemy()
{
    return build_once(scr_harpy_chase_enemy, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_harpy_chase_enemy0);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_find_lock_cover, value::boolean(false), value(), value(), value());
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_harpy_hide);
    });
}

const ai_script* gen_scr_harpy_chase_enemy0()
{
    return build_once(scr_harpy_chase_enemy0, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        // Closes the circle of failures: with no chase path either, the harpy turns to hiding,
        // where a chain of further fall-backs waits.
        script.parts.add(part_set_fail_scr, scr_harpy_hide);
        script.parts.add(part_get_chase_path_to_enemy, 138000);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
    });
}

// Repeats itself after each arrival. It is left for scr_harpy_chase_enemy when a part fails, for
// example when no cover fits, or through the interrupts, which the hide and chase runs do not
// have.
const ai_script* gen_scr_harpy_wander_medium()
{
    return build_once(scr_harpy_wander_medium, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_harpy_chase_enemy);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(3.0f, 24.0f, 12u)),
                         evaluator(ai_tactical_manager::calc_nearenemy()), value::uint32(255), value::boolean(false));
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_wait_pvs, 0);
        script.parts.add(part_set_scr, scr_harpy_wander_medium);
        set_all(script._interrupts, {precond_enemy_appear, precond_light_damage, precond_heavy_damage});
    });
}

// Both ways out lead to scr_demon_wander_medium, as it is the fail script and also the one set at
// the end. The chase is therefore tried once and not repeated directly.
const ai_script* gen_scr_demon_chase_enemy()
{
    return build_once(scr_demon_chase_enemy, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_demon_wander_medium);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_find_lock_cover, value::boolean(false), value(), value(), value());
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_demon_wander_medium);
    });
}

// Repeats itself on success and names scr_demon_chase_enemy as its fail script. As the chase comes
// back here whether it succeeds or fails, two searches that both fail send the demon to and fro
// between the scripts.
const ai_script* gen_scr_demon_wander_medium()
{
    return build_once(scr_demon_wander_medium, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_demon_chase_enemy);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_find_lock_cover, value::boolean(true), value(), value(), value());
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 1);
        // Stands just before the script sets itself again, so the wait applies to each round of
        // the wandering.
        script.parts.add(part_wait_pvs, 0);
        script.parts.add(part_set_scr, scr_demon_wander_medium);
        set_all(script._interrupts, {precond_enemy_appear, precond_light_damage, precond_heavy_damage});
    });
}

} // namespace ai::library
