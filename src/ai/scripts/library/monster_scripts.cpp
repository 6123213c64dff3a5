// The scripts all monster kinds share: waking, wandering, chasing, holding
// aloof, critical hits and overpowering.
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Supplies the behaviours that are not tied to one monster kind, again as one function per script.
// Part sequences used by two scripts sit in local helpers, and the calling function completes them
// with a setting or with its own interrupts. That split carries the differences: scripts with the
// same movement part ways in which conditions may stop them. A change in a helper therefore
// changes both of its scripts, while a change in one interrupt list stays with that script.
const ai_script* gen_scr_monster_wake_angry()
{
    return build_once(scr_monster_wake_angry, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_sound_wake, 0);
    });
}

// A single long wait facing the enemy. In practice it ends through the two interrupts, when the
// enemy is seen or appears.
const ai_script* gen_scr_monster_wait_ambush()
{
    return build_once(scr_monster_wait_ambush, [](ai_script& script) {
        script.parts.add(part_wait_face_enemy, 99999000);
        set_all(script._interrupts, {precond_see_enemy, precond_enemy_appear});
    });
}

namespace {

// The wandering walk of scr_monster_wander_medium and _standoff.
void add_wander_walk(ai_script& script, u32 wander)
{
    // Stops before the walk, so that an old path does not run on into the new one. The stop at the
    // end precedes the last wait.
    script.parts.add(part_stop_moving, 1);
    // The setting comes from the caller: 3024 for the medium wander and 4032 for the standoff.
    // Nothing else differs in the walk of the two scripts.
    script.parts.add(part_wander, wander);
    script.parts.add(part_walk_path, 0);
    script.parts.add(part_wait_for_movement, 0);
    script.parts.add(part_stop_moving, 1);
    script.parts.add(part_wait_pvs, 0);
}

// The interrupts of a wander that gives way to an attack.
void set_wander_interrupts(ai_script& script)
{
    // Used by scr_monster_wander_standoff and scr_monster_wander_fail. The medium wander keeps a
    // shorter list of its own.
    set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_can_range_attack,
                                 precond_can_melee_attack, precond_light_damage, precond_heavy_damage});
}

// The chase of scr_monster_chase_enemy and scr_ameba_chase_enemy.
void add_chase(ai_script& script)
{
    script.parts.add(part_stop_moving, 0);
    // Placed ahead of the path search, so that a missing path to the enemy leads to scr_standoff.
    script.parts.add(part_set_fail_scr, scr_standoff);
    // The tolerance must be known before the chase path is built in the next part.
    script.parts.add(part_set_tolerance_distance, 1500);
    script.parts.add(part_get_chase_path_to_enemy, 38000);
    script.parts.add(part_run_path, 0);
    script.parts.add(part_wait_for_movement, 0);
    script.parts.add(part_wait_for_turning, 0);
    script.parts.add(part_face_ideal, 0);
}

// The stand of the two crit scripts.
void add_crit_stand(ai_script& script)
{
    // The monster is brought to rest and turned first, and the flinch is set only after the turn
    // has ended, so that it plays towards the enemy.
    script.parts.add(part_stop_moving, 1);
    script.parts.add(part_wait_for_movement, 0);
    script.parts.add(part_face_enemy, 0);
    script.parts.add(part_wait_for_turning, 0);
    script.parts.add(part_set_action, actions()->big_flinch_ex);
}

} // namespace

const ai_script* gen_scr_monster_wander_medium()
{
    return build_once(scr_monster_wander_medium, [](ai_script& script) {
        add_wander_walk(script, 3024);
        // Neither a chance to attack nor the enemy's death is listed here, so those leave this
        // wander running.
        set_all(script._interrupts, {precond_enemy_appear, precond_light_damage, precond_heavy_damage});
    });
}

const ai_script* gen_scr_monster_wander_standoff()
{
    return build_once(scr_monster_wander_standoff, [](ai_script& script) {
        add_wander_walk(script, 4032);
        set_wander_interrupts(script);
    });
}

// Does next to nothing for the shortest wait and then goes on to scr_monster_wander_medium, so a
// failed wander is followed by a new one.
const ai_script* gen_scr_monster_wander_fail()
{
    return build_once(scr_monster_wander_fail, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_wait, 1);
        script.parts.add(part_set_scr, scr_monster_wander_medium);
        set_wander_interrupts(script);
    });
}

// Adds to the shared chase the conditions that end it. A chance to attack, an enemy that is too
// close and being unable to attack all do.
const ai_script* gen_scr_monster_chase_enemy()
{
    return build_once(scr_monster_chase_enemy, [](ai_script& script) {
        add_chase(script);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_dead, precond_enemy_unreachable, precond_too_close_to_attack,
                 precond_can_range_attack, precond_can_melee_attack, precond_heavy_damage, precond_cannot_attack});
    });
}

// The same movement and the same list as the monster chase except for precond_heavy_damage, so a
// heavy hit does not break this chase off.
const ai_script* gen_scr_ameba_chase_enemy()
{
    return build_once(scr_ameba_chase_enemy, [](ai_script& script) {
        add_chase(script);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_enemy_unreachable,
                                     precond_too_close_to_attack, precond_can_range_attack, precond_can_melee_attack,
                                     precond_cannot_attack});
    });
}

// A leap attack in a fixed order: the preparing action, the leap strike as the target action, the
// attack itself, then landing and turning back to the enemy. No interrupts are listed, so the leap
// is not cut off in the air by a condition.
const ai_script* gen_scr_monster_range_attack()
{
    return build_once(scr_monster_range_attack, [](ai_script& script) {
        script.parts.add(part_set_action, actions()->range_attack);
        script.parts.add(part_target_action, actions()->monster_leap_strike);
        script.parts.add(part_range_attack, 0);
        script.parts.add(part_wait, 100);
        // The recovery follows the landing, and the turn to the enemy comes only after it.
        script.parts.add(part_monster_land_recover, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_enemy, 0);
    });
}

// Comes closer in slow stretches and selects itself after each one. The loop ends when the enemy
// appears or dies, or when a negated condition fails.
const ai_script* gen_scr_monster_approach()
{
    return build_once(scr_monster_approach, [](ai_script& script) {
        script.parts.add(part_hold_aloof, 3004);
        script.parts.add(part_walk_path_slowly, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_monster_approach);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead});
        // The approach lasts only while the monster cannot attack and the enemy is in the idle
        // angry range. Leaving either state ends it.
        set_all(script._neg_interrupts, {precond_cannot_attack, precond_in_idle_angry_range});
    });
}

namespace {

// A walk to a random node near by, until `until` interrupts it.
void add_random_walk(ai_script& script, precond until)
{
    script.parts.add(part_stop_moving, 1);
    // If the walk ends before the condition comes up, the script is simply over, as it does not
    // select itself again.
    script.parts.add(part_get_path_to_random_node, 1000);
    script.parts.add(part_walk_path, 0);
    script.parts.add(part_wait_for_movement, 0);
    set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, until});
}

// Holding aloof by the packed setting `aloof`.
void add_hold_aloof(ai_script& script, u32 aloof)
{
    script.parts.add(part_stop_moving, 1);
    // The position is stored before the new path is set up, while the monster still stands where
    // it stopped.
    script.parts.add(part_store_lastposition, 0);
    script.parts.add(part_hold_aloof, aloof);
    script.parts.add(part_walk_path, 0);
    script.parts.add(part_wait_for_movement, 0);
}

} // namespace

// Moves about at random until a melee attack becomes possible.
const ai_script* gen_scr_monster_get_melee_conds()
{
    return build_once(scr_monster_get_melee_conds, [](ai_script& script) {
        add_random_walk(script, precond_can_melee_attack);
    });
}

// Moves about at random until there is a line of sight to the enemy.
const ai_script* gen_scr_monster_get_los_to_enemy()
{
    return build_once(scr_monster_get_los_to_enemy, [](ai_script& script) {
        add_random_walk(script, precond_have_enemy_los);
    });
}

// Holds aloof but stays ready: a chance for a ranged or a melee attack ends it. It is also the
// fallback of scr_librarian_hiding_shortly.
const ai_script* gen_scr_hold_aloof()
{
    return build_once(scr_hold_aloof, [](ai_script& script) {
        add_hold_aloof(script, 2003);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_enemy_dead, precond_can_range_attack, precond_can_melee_attack});
    });
}

// The stricter variant. It passes 0 as the setting and does not list the chances to attack, so
// they do not end it.
const ai_script* gen_scr_monster_hold_aloof()
{
    return build_once(scr_monster_hold_aloof, [](ai_script& script) {
        add_hold_aloof(script, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead});
    });
}

// Holds aloof by walking a few steps along a chase path, not by the packed setting. When there is
// no such path, it falls back to scr_monster_hold_aloof, which does not need one.
const ai_script* gen_scr_monster_hold_aloof_ex()
{
    return build_once(scr_monster_hold_aloof_ex, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_set_fail_scr, scr_monster_hold_aloof);
        script.parts.add(part_store_lastposition, 0);
        script.parts.add(part_set_tolerance_distance, 1500);
        script.parts.add(part_get_chase_path_to_enemy, 38000);
        // The path may lead all the way to the enemy, but only a stretch bounded by the two
        // arguments is walked.
        script.parts.add(part_walk_path_for_meters, 1, 3);
        script.parts.add(part_wait_for_movement, 1000);
        script.parts.add(part_face_ideal, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead, precond_heavy_damage});
    });
}

const ai_script* gen_scr_melee_jump_back()
{
    return build_once(scr_melee_jump_back, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_set_action, actions()->jumpback);
        set_all(script._interrupts, {precond_light_damage, precond_heavy_damage});
    });
}

// For an enemy that is off the map: a wander takes the place of keeping a distance.
const ai_script* gen_scr_hold_aloof_not_on_map()
{
    return build_once(scr_hold_aloof_not_on_map, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_store_lastposition, 0);
        script.parts.add(part_wander, 15040);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead});
        // Negated: the script lasts as long as the enemy is off the map and ends as soon as it can
        // be reached on it again.
        set_all(script._neg_interrupts, {precond_enemy_not_on_map});
    });
}

// Starts the overpowering with argument 1 and finishes it with 0. The two calls belong together
// and keep this order.
const ai_script* gen_scr_monster_overpower()
{
    return build_once(scr_monster_overpower, [](ai_script& script) {
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_overpower_action, 1);
        script.parts.add(part_overpower_action, 0);
        // When precond_overpower_clamp comes up, this script gives way.
        set_all(script._interrupts, {precond_enemy_dead, precond_overpower_clamp});
    });
}

// The same pair of actions without the stop in front. The clamp condition is missing from its
// list, so the clamp cannot interrupt itself.
const ai_script* gen_scr_monster_overpower_clamp()
{
    return build_once(scr_monster_overpower_clamp, [](ai_script& script) {
        script.parts.add(part_overpower_action, 1);
        script.parts.add(part_overpower_action, 0);
        set_all(script._interrupts, {precond_enemy_dead});
    });
}

// Besides the enemy's death and the overpowering, an idle interrupt ends this stand.
const ai_script* gen_scr_monster_crit()
{
    return build_once(scr_monster_crit, [](ai_script& script) {
        add_crit_stand(script);
        set_all(script._interrupts, {precond_enemy_dead, precond_idle_interrupt, precond_overpower});
    });
}

// Shares the stand with scr_monster_crit but does not list precond_idle_interrupt, so that
// condition leaves the flinch running.
const ai_script* gen_scr_monster_jump_crit()
{
    return build_once(scr_monster_jump_crit, [](ai_script& script) {
        add_crit_stand(script);
        set_all(script._interrupts, {precond_enemy_dead, precond_overpower});
    });
}

// Uses the overpower action, with 4 in place of 1, and not the shared stand: there is no turn to
// the enemy and no flinch action. Only the enemy's death is listed, so damage does not end it.
const ai_script* gen_scr_monster_explosion_crit()
{
    return build_once(scr_monster_explosion_crit, [](ai_script& script) {
        script.parts.add(part_stop_moving, 2);
        script.parts.add(part_overpower_action, 4);
        script.parts.add(part_overpower_action, 0);
        set_all(script._interrupts, {precond_enemy_dead});
    });
}

} // namespace ai::library
