// The ziruver's scripts (with the ziruver female's and the nosach's): its
// cover searches in turn, its wall idle and wanders, its action scripts,
// sleep, crits and drops.
#include "ai/scripts/ai_params.h"
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Light damage does not stop this attack, heavy damage does. part_set_action is used without a
// part_wait_for_action_finish after it, as elsewhere in these scripts; that wait goes with
// part_target_action.
const ai_script* gen_scr_ziruver_ground_range_attack()
{
    return build_once(scr_ziruver_ground_range_attack, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_set_action, actions()->ground_range_attack);
        script.parts.add(part_target_action, actions()->idle);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// First link of a chain tried through fail scripts: this one, scr_ziruver_2_cover2,
// scr_ziruver_2_cover3, scr_ziruver_2_cover4, then scr_ziruver_wander, which waits and starts over
// here. Each link makes two journeys, one, or a plain move away, and a failure in any part passes
// on to the next link. Heavy damage is the one interrupt throughout the chain.
const ai_script* gen_scr_ziruver_2_cover()
{
    return build_once(scr_ziruver_2_cover, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_ziruver_2_cover2);
        script.parts.add(part_stop_moving, 2);
        // The search takes two packed words, each made of three numbers by combine_params, with no
        // evaluator between them. The order of the numbers matters, since they are told apart by
        // position alone.
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 30.0f, 21u)), no_evaluator(),
                         value::uint32(255), value::uint32(combine_params(7.0f, -0.1f, 0.5f)));
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        // The cover reached by the first run is let go before the second search locks another one.
        // Without this step the ziruver would start the second search still holding the first.
        script.parts.add(part_clear_cover, 0);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 30.0f, 20u)), no_evaluator(),
                         value::uint32(255), value::uint32(combine_params(1.0f, -0.2f, 1.0f)));
        // The second leg asks for its path with part_get_cover_by_cover_path, where the first leg
        // used part_get_path_to_cover. The two are not interchangeable by position: each is paired
        // with its own search values above it.
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// The second try repeats the two legs of gen_scr_ziruver_2_cover. Only the first search differs,
// with 5 and 50 where that one has 0 and 30, so a change to the second leg belongs in both
// scripts.
const ai_script* gen_scr_ziruver_2_cover2()
{
    return build_once(scr_ziruver_2_cover2, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_ziruver_2_cover3);
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(5.0f, 50.0f, 21u)), no_evaluator(),
                         value::uint32(255), value::uint32(combine_params(7.0f, -0.1f, 0.5f)));
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_clear_cover, 0);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 30.0f, 20u)), no_evaluator(),
                         value::uint32(255), value::uint32(combine_params(1.0f, -0.2f, 1.0f)));
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// The third try drops the 21 search that opened the first two and makes a single journey with the
// values of their second leg, though with part_get_path_to_cover. With one search there is no
// earlier cover to clear.
const ai_script* gen_scr_ziruver_2_cover3()
{
    return build_once(scr_ziruver_2_cover3, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_ziruver_2_cover4);
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 30.0f, 20u)), no_evaluator(),
                         value::uint32(255), value::uint32(combine_params(1.0f, -0.2f, 1.0f)));
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// No cover is searched for any more: the ziruver just moves away from where it is. If that works
// it goes back to the first search from its new place; if it fails, scr_ziruver_wander takes over.
const ai_script* gen_scr_ziruver_2_cover4()
{
    return build_once(scr_ziruver_2_cover4, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_ziruver_wander);
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_move_away_path, 2005);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        // Reached only when the run is over, so the chain restarts after the ziruver has moved and
        // not from the spot where its searches failed.
        script.parts.add(part_set_scr, scr_ziruver_2_cover);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// The end of the cover chain and the way back into it. It sets no fail script, having nothing
// further to fall back to.
const ai_script* gen_scr_ziruver_wander()
{
    return build_once(scr_ziruver_wander, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_target_action, actions()->idle);
        // This pause keeps the chain from running round without a rest when every search fails at
        // once: cover, cover2, cover3, cover4, here, a wait of 5000, then cover again.
        script.parts.add(part_wait, 5000);
        script.parts.add(part_set_scr, scr_ziruver_2_cover);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// Does not stop movement first, unlike the ground range attack. Light damage leaves the roar
// alone.
const ai_script* gen_scr_ziruver_ground_roar()
{
    return build_once(scr_ziruver_ground_roar, [](ai_script& script) {
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_set_action, actions()->ground_roar);
        script.parts.add(part_target_action, actions()->idle);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// The common resting point on the wall: the second wander, the action scripts, the turn and the
// way to sleep all name it as their fail script. It has no fail script itself, and its parts need
// neither cover nor path.
const ai_script* gen_scr_wall_idle()
{
    return build_once(scr_wall_idle, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_wait, 5000);
        // The same six conditions as in both wall wanders, so idling and wandering are broken off
        // by the same events, precond_sleep among them.
        set_all(script._interrupts, {precond_enemy_appear, precond_combat_cover, precond_light_damage,
                                     precond_heavy_damage, precond_idle_interrupt, precond_sleep});
    });
}

// A chain of two searches: if this one fails, scr_ziruver_wall_wander2 tries with other values,
// and if that fails too the ziruver rests in scr_wall_idle.
const ai_script* gen_scr_ziruver_wall_wander()
{
    return build_once(scr_ziruver_wall_wander, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_ziruver_wall_wander2);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(10.0f, 30.0f, 20u)), no_evaluator(),
                         value::uint32(255), value::uint32(combine_params(-1.0f, -1.0f, 2.0f)));
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_combat_cover, precond_light_damage,
                                     precond_heavy_damage, precond_idle_interrupt, precond_sleep});
    });
}

// The second try changes both words of the search: 0 and 100 replace 10 and 30, and the weights go
// from -1, -1, 2 to 1, -1, 1. The rest, interrupts included, matches the first wander.
const ai_script* gen_scr_ziruver_wall_wander2()
{
    return build_once(scr_ziruver_wall_wander2, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_wall_idle);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 100.0f, 20u)), no_evaluator(),
                         value::uint32(255), value::uint32(combine_params(1.0f, -1.0f, 1.0f)));
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_combat_cover, precond_light_damage,
                                     precond_heavy_damage, precond_idle_interrupt, precond_sleep});
    });
}

// Moves by way of covers towards a place to meet the enemy, in two tries and then
// scr_ziruver_2_enemy_failed. precond_enemy_appear is left out of the interrupts, so the
// appearance of an enemy does not break off the approach.
const ai_script* gen_scr_ziruver_2_enemy()
{
    return build_once(scr_ziruver_2_enemy, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_ziruver_2_enemy2);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(10.0f, 20.0f, 20u)), no_evaluator(),
                         value::uint32(255), value::uint32(combine_params(1.0f, 1.0f, 0.0f)));
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_combat_cover, precond_light_damage, precond_heavy_damage});
    });
}

// Only the first pair of numbers changes from the first try, 0 and 30 for 10 and 20; the second
// word stays 1, 1, 0.
const ai_script* gen_scr_ziruver_2_enemy2()
{
    return build_once(scr_ziruver_2_enemy2, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_ziruver_2_enemy_failed);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 30.0f, 20u)), no_evaluator(),
                         value::uint32(255), value::uint32(combine_params(1.0f, 1.0f, 0.0f)));
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_combat_cover, precond_light_damage, precond_heavy_damage});
    });
}

// Has neither parts nor interrupts. It gives scr_ziruver_2_enemy2 a script of its own to fail
// into, so this outcome can be told from an ordinary fall back to the wall idle.
const ai_script* gen_scr_ziruver_2_enemy_failed()
{
    return build_once(scr_ziruver_2_enemy_failed, [](ai_script&) {});
}

namespace {

// The ziruver's action scripts, alike but for their action: it plays it,
// leaves its state and stands idle, falling back to the wall idle.
void ziruver_action(ai_script& script, const str_shared& action)
{
    // Set before the other parts so that it covers them all, the action included.
    script.parts.add(part_set_fail_scr, scr_wall_idle);
    script.parts.add(part_stop_moving, 1);
    script.parts.add(part_set_action, action);
    // Comes after the action, so the state that led here still holds while it plays. If damage
    // interrupts the action, this part is not reached and the state is left unchanged.
    script.parts.add(part_set_state, 0xFFFFFFFFu);
    script.parts.add(part_target_action, actions()->idle);
    set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
}

} // namespace

// The lambda only picks the action; order, fail script and interrupts come from ziruver_action, so
// a change there reaches the melee attack, range attack, lookout and roar together.
const ai_script* gen_scr_ziruver_melee_attack()
{
    return build_once(scr_ziruver_melee_attack,
                      [](ai_script& script) { ziruver_action(script, actions()->melee_attack); });
}

const ai_script* gen_scr_ziruver_range_attack()
{
    return build_once(scr_ziruver_range_attack,
                      [](ai_script& script) { ziruver_action(script, actions()->range_attack); });
}

const ai_script* gen_scr_ziruver_lookout()
{
    return build_once(scr_ziruver_lookout, [](ai_script& script) { ziruver_action(script, actions()->lookout); });
}

const ai_script* gen_scr_ziruver_roar()
{
    return build_once(scr_ziruver_roar, [](ai_script& script) { ziruver_action(script, actions()->roar); });
}

// Kept apart from ziruver_action for two differences: the turn is a targeted action with an
// explicit wait for its end, and light damage does not interrupt it.
const ai_script* gen_scr_ziruver_turn()
{
    return build_once(scr_ziruver_turn, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_wall_idle);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_target_action, actions()->wounded_turn);
        script.parts.add(part_wait_for_action_finish, actions()->wounded_turn);
        // Must stay behind the wait above, otherwise the state would be left while the turn is
        // still being played.
        script.parts.add(part_set_state, 0xFFFFFFFFu);
        script.parts.add(part_target_action, actions()->idle);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// The journey to a sleeping place, not the sleep itself. It searches with 22 where the wall
// wanders use 20, and precond_sleep is missing from its interrupts, so the condition that ends
// those wanders does not end this trip.
const ai_script* gen_scr_ziruver_2sleep()
{
    return build_once(scr_ziruver_2sleep, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_wall_idle);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(0.0f, 100.0f, 22u)), no_evaluator(),
                         value::uint32(255), value::uint32(combine_params(-1.0f, -1.0f, 2.0f)));
        script.parts.add(part_get_cover_by_cover_path, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_combat_cover, precond_light_damage, precond_heavy_damage});
    });
}

// Sleep has no end of its own: the last part waits without limit, so waking depends on the
// interrupts or on a failure. That is why the list is long, taking in sounds, sight, light and
// damage; a condition removed from it no longer wakes the ziruver.
const ai_script* gen_scr_ziruver_sleep()
{
    return build_once(scr_ziruver_sleep, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_ziruver_sleep_interrupt);
        script.parts.add(part_target_action, actions()->sleep);
        script.parts.add(part_wait_indefinite, 0);
        set_all(script._interrupts,
                {precond_hear_threat, precond_hear_combat, precond_hear_bullet_impact, precond_see_enemy,
                 precond_see_player, precond_hear_player, precond_enemy_appear, precond_light_damage,
                 precond_heavy_damage, precond_illuminated, precond_idle_interrupt});
    });
}

// An empty script, named as the fail script of the sleep: it adds no movement or action of its own
// to the waking.
const ai_script* gen_scr_ziruver_sleep_interrupt()
{
    return build_once(scr_ziruver_sleep_interrupt, [](ai_script&) {});
}

// One action and no interrupts, so further damage does not break off the flinch through this
// script. gen_scr_ziruver_drop is built the same way with the bigger flinch.
const ai_script* gen_scr_ziruver_crit()
{
    return build_once(scr_ziruver_crit,
                      [](ai_script& script) { script.parts.add(part_set_action, actions()->small_flinch); });
}

const ai_script* gen_scr_ziruver_drop()
{
    return build_once(scr_ziruver_drop,
                      [](ai_script& script) { script.parts.add(part_set_action, actions()->big_flinch); });
}

// Holds the same single part and the same seven interrupts as the watchman's idle.
const ai_script* gen_scr_nosach_idle()
{
    return build_once(scr_nosach_idle, [](ai_script& script) {
        script.parts.add(part_target_action, actions()->idle);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_dead, precond_can_range_attack, precond_can_melee_attack,
                 precond_light_damage, precond_heavy_damage, precond_idle_interrupt});
    });
}

// Snarls at the enemy, then hands over by part_set_scr to scr_monster_wander_standoff. No fail
// script is set, so that handover happens only if the parts before it get through.
const ai_script* gen_scr_ziruver_wander_fail_snarl()
{
    return build_once(scr_ziruver_wander_fail_snarl, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_set_action, actions()->snarl);
        script.parts.add(part_set_scr, scr_monster_wander_standoff);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage, precond_group_role_changed});
    });
}

} // namespace ai::library
