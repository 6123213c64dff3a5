// The librarian's scripts: its melee attack, hiding, escaping and returning by
// covers, chasing, wandering, holding aloof and the idle threat display.
#include "ai/brain/ai_tactical_manager.h"
#include "ai/scripts/ai_params.h"
#include "ai/scripts/library/script_builder.h"

namespace ai::library {

// Builds the librarian's behaviours as fixed lists of parts, one script per function, each filled
// in a lambda that goes to build_once with the script's id. The parts stand in the order they run,
// and two precondition lists cut a run short: the plain one when a condition comes up, the negated
// one when a condition stops holding. Scripts hand over through part_set_scr at the end or through
// part_set_fail_scr when a part fails. One chain runs from hiding to returning, another from
// holding aloof through the alerted and angry displays to the very angry one, which selects itself
// again.
const ai_script* gen_scr_librarian_melee_attack()
{
    return build_once(scr_librarian_melee_attack, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        // The announcement comes before the attack part, so it is already out when the blows
        // begin.
        script.parts.add(part_announce_attack, 1);
        script.parts.add(part_melee_attack, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_heavy_damage});
        // Negated entry: losing the line of sight to the enemy ends the attack, while having it
        // lets the attack go on.
        set_all(script._neg_interrupts, {precond_have_enemy_los});
    });
}

// Runs to a locked cover and hands over to scr_librarian_hiding on arrival. If the search or the
// path fails, the script falls back to holding aloof, and that one in turn falls back to
// wandering.
const ai_script* gen_scr_librarian_hide()
{
    return build_once(scr_librarian_hide, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_librarian_hold_aloof);
        script.parts.add(part_stop_moving, 1);
        // combine_params packs the three search numbers into one 32-bit value, so they have to be
        // changed inside the call, not in the packed result. The evaluator ranks the covers, and
        // scr_librarian_go_away makes the same search for its second leg.
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(1.0f, 20.0f, 6u)),
                         evaluator(ai_tactical_manager::calc_other_floor()), value::uint32(255), value::boolean(true));
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_librarian_hiding);
        // Light damage is enough to break off here, unlike in the escape and the return, which
        // list heavy damage alone.
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

// The long stay in cover. It has no time limit of its own: damage, permission to leave the cover
// or the end of precond_cannot_attack breaks it off. A failing part leads to the return as well,
// so both hand-overs name the same script.
const ai_script* gen_scr_librarian_hiding()
{
    return build_once(scr_librarian_hiding, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_librarian_return);
        script.parts.add(part_monster_add_angry, 2000, 4000);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_wait_indefinite, 0);
        script.parts.add(part_set_scr, scr_librarian_return);
        set_all(script._interrupts,
                {precond_light_damage, precond_heavy_damage, precond_librarian_can_leave_hide_cover});
        // Being unable to attack is what keeps the librarian in here. Once it can attack again,
        // this negated entry ends the hiding.
        set_all(script._neg_interrupts, {precond_cannot_attack});
    });
}

// The timed variant of the hiding. It ends by itself after its two waits, and a chance to attack
// also interrupts it, which the long hiding does not list.
const ai_script* gen_scr_librarian_hiding_shortly()
{
    return build_once(scr_librarian_hiding_shortly, [](ai_script& script) {
        // This falls back to the shared scr_hold_aloof, not to the librarian's own
        // scr_librarian_hold_aloof as the hide, escape and return scripts do.
        script.parts.add(part_set_fail_scr, scr_hold_aloof);
        script.parts.add(part_monster_add_angry, 2000, 4000);
        script.parts.add(part_stop_moving, 1);
        // The fixed wait gives the stay a lower bound, and the random one after it varies the
        // total from one run to the next.
        script.parts.add(part_wait, 3000);
        script.parts.add(part_wait_random, 7000);
        script.parts.add(part_set_scr, scr_librarian_return);
        set_all(script._interrupts,
                {precond_can_range_attack, precond_can_melee_attack, precond_light_damage, precond_heavy_damage});
        set_all(script._neg_interrupts, {precond_cannot_attack});
    });
}

// Runs to a cover chosen by calc_nearest and goes straight on to the return, with no hiding in
// between.
const ai_script* gen_scr_librarian_escape()
{
    return build_once(scr_librarian_escape, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_librarian_hold_aloof);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(1.0f, 10.0f, 3u)),
                         evaluator(ai_tactical_manager::calc_nearest()), value::uint32(9), value());
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_librarian_return);
        // Light damage is left out on purpose of the run: a small hit does not stop it before the
        // cover is reached.
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// Brings the librarian back through a cover ranked by calc_nearenemy. It names no next script, so
// after the last part the choice of what follows is made outside this list.
const ai_script* gen_scr_librarian_return()
{
    return build_once(scr_librarian_return, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_librarian_hold_aloof);
        // The last argument is a second packed value, made of three floats, where the hide passes
        // a boolean and the escape passes an empty value. The argument forms are not
        // interchangeable between these calls.
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(1.0f, 10.0f, 4u)),
                         evaluator(ai_tactical_manager::calc_nearenemy()), value::uint32(255),
                         value::uint32(combine_params(1.0f, 3.0f, 2.0f)));
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        // Anger is added only after the movement has ended, so a return broken off by heavy damage
        // on the way does not reach this part.
        script.parts.add(part_monster_add_angry, 2000, 4000);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// The same eight parts as the shared monster chase, but with its own tolerance and path setting:
// 3500 and 18750 here against 1500 and 38000 there. A failing path leads to scr_standoff.
const ai_script* gen_scr_librarian_chase_enemy()
{
    return build_once(scr_librarian_chase_enemy, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_set_fail_scr, scr_standoff);
        // The tolerance has to be set before the next part builds the path.
        script.parts.add(part_set_tolerance_distance, 3500);
        script.parts.add(part_get_chase_path_to_enemy, 18750);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
        // Compared with scr_monster_chase_enemy, this list adds precond_enemy_disappeared, so
        // losing the enemy also ends the chase.
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_disappeared, precond_enemy_dead,
                                     precond_enemy_unreachable, precond_too_close_to_attack, precond_can_range_attack,
                                     precond_can_melee_attack, precond_heavy_damage, precond_cannot_attack});
    });
}

const ai_script* gen_scr_librarian_wander()
{
    return build_once(scr_librarian_wander, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_wander, 1003);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_wait_pvs, 0);
        // The script selects itself, so the wandering goes on walk after walk until one of the
        // interrupts comes up.
        script.parts.add(part_set_scr, scr_librarian_wander);
        set_all(script._interrupts,
                {precond_enemy_not_on_map, precond_enemy_appear, precond_enemy_dead, precond_can_range_attack,
                 precond_can_melee_attack, precond_light_damage, precond_heavy_damage});
    });
}

// Walks a short stretch of the path towards the enemy and then begins the threat display. Without
// a path the fail script turns it into wandering.
const ai_script* gen_scr_librarian_hold_aloof()
{
    return build_once(scr_librarian_hold_aloof, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_librarian_wander);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_store_lastposition, 0);
        script.parts.add(part_get_chase_path_to_enemy, 18750);
        script.parts.add(part_slowly_walk_path_for_meters, 6, 8);
        script.parts.add(part_stop_moving, 0);
        // The hand-over goes through part_librarian_set_scr, not the plain part_set_scr, as it
        // does in scr_librarian_idle_angry_face_enemy.
        script.parts.add(part_librarian_set_scr, scr_librarian_idle_alerted);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_heavy_damage});
        set_all(script._neg_interrupts, {precond_cannot_attack});
    });
}

// A slow walk up to the enemy that ends in the very angry display. It has the longest interrupt
// list among the librarian's scripts, and it is the one that lists the chances to hide and to
// escape.
const ai_script* gen_scr_librarian_approach()
{
    return build_once(scr_librarian_approach, [](ai_script& script) {
        script.parts.add(part_get_chase_path_to_enemy, 18750);
        script.parts.add(part_walk_path_slowly, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_librarian_idle_very_angry);
        set_all(script._interrupts,
                {precond_enemy_moving, precond_enemy_not_on_map, precond_enemy_appear, precond_enemy_dead,
                 precond_can_range_attack, precond_can_melee_attack, precond_light_damage, precond_heavy_damage,
                 precond_librarian_can_hide, precond_librarian_can_escape});
        set_all(script._neg_interrupts, {precond_cannot_attack});
    });
}

// Turns towards the enemy before the angry display. It is the counterpart of
// scr_librarian_idle_angry: the cone condition coming up ends this script, and the same condition
// failing ends that one.
const ai_script* gen_scr_librarian_idle_angry_face_enemy()
{
    return build_once(scr_librarian_idle_angry_face_enemy, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_librarian_set_scr, scr_librarian_idle_angry);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_dead, precond_heavy_damage, precond_in_idle_angry_cone});
        set_all(script._neg_interrupts, {precond_cannot_attack});
    });
}

// The middle step of the display. It differs from the alerted and very angry steps in the script
// it selects next.
const ai_script* gen_scr_librarian_idle_angry()
{
    return build_once(scr_librarian_idle_angry, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_special_attack, 10000);
        script.parts.add(part_set_scr, scr_librarian_idle_very_angry);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_heavy_damage});
        // Three conditions must keep holding: the librarian cannot attack, and the enemy is both
        // in range and in the cone. Stepping out of the cone alone is enough to end the display.
        set_all(script._neg_interrupts,
                {precond_cannot_attack, precond_in_idle_angry_range, precond_in_idle_angry_cone});
    });
}

const ai_script* gen_scr_librarian_idle_very_angry()
{
    return build_once(scr_librarian_idle_very_angry, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_special_attack, 10000);
        // Selecting itself keeps the display at its highest step, since there is no angrier one to
        // go to.
        script.parts.add(part_set_scr, scr_librarian_idle_very_angry);
        // precond_librarian_lost_game is listed in this step alone, so the alerted and angry steps
        // are not ended by it.
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_dead, precond_heavy_damage, precond_librarian_lost_game});
        set_all(script._neg_interrupts,
                {precond_cannot_attack, precond_in_idle_angry_range, precond_in_idle_angry_cone});
    });
}

// The first step of the display, reached from holding aloof. Left undisturbed, the run goes from
// here to angry and then to very angry.
const ai_script* gen_scr_librarian_idle_alerted()
{
    return build_once(scr_librarian_idle_alerted, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_special_attack, 10000);
        script.parts.add(part_set_scr, scr_librarian_idle_angry);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_heavy_damage});
        set_all(script._neg_interrupts,
                {precond_cannot_attack, precond_in_idle_angry_range, precond_in_idle_angry_cone});
    });
}

// Plays one more special attack part and then leaves through scr_librarian_go_away. The enemy's
// range and cone no longer matter here, only damage and the ability to attack do.
const ai_script* gen_scr_librarian_lost_game()
{
    return build_once(scr_librarian_lost_game, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_special_attack, 10000);
        script.parts.add(part_set_scr, scr_librarian_go_away);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
        set_all(script._neg_interrupts, {precond_cannot_attack});
    });
}

// Leaves at a slow walk in two legs, first to a spot picked by calc_around_self, then to a locked
// cover picked by calc_other_floor, and ends in the long hiding. No fail script is set.
const ai_script* gen_scr_librarian_go_away()
{
    return build_once(scr_librarian_go_away, [](ai_script& script) {
        // The first leg uses part_find_cover, not the locking search, because the spot is only
        // passed through.
        script.parts.add(part_find_cover, value::uint32(combine_params(1.0f, 20.0f, 3u)),
                         evaluator(ai_tactical_manager::calc_around_self()), value::uint32(255), value::boolean(true));
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_face_path, 0);
        script.parts.add(part_walk_path_slowly, 0);
        script.parts.add(part_wait_for_movement, 0);
        // This search replaces the target of the first leg, so it has to wait until that movement
        // has ended.
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(1.0f, 20.0f, 6u)),
                         evaluator(ai_tactical_manager::calc_other_floor()), value::uint32(255), value::boolean(true));
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_walk_path_slowly, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_librarian_hiding);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
        set_all(script._neg_interrupts, {precond_cannot_attack});
    });
}

} // namespace ai::library
