// The aqua monsters' scripts: hiding and wandering, the small male's hissing
// and sprint attack, the big male's, and the female's spitting cycle.
#include "ai/brain/ai_tactical_manager.h"
#include "ai/scripts/ai_params.h"
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Stays valid while precond_aqua_monster_hide is true and neither an appearing enemy nor heavy
// damage is. The same precondition is a plain interrupt of the aqua chase and of
// scr_aqua_female_sputum_hold_aloof, so the one bit that permits this script ends those two.
const ai_script* gen_scr_aqua_monster_hide()
{
    // The id given here supplies the script's _id and its name, so it must be the id whose table
    // entry points at this builder.
    return build_once(scr_aqua_monster_hide, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_monster_wander_medium);
        script.parts.add(part_stop_moving, 1);
        // The evaluator is a pointer value, which a whole-script save would store as a bare tag
        // and read back empty. A built-in script saved as a reference goes by its id instead, so
        // its evaluator comes from this builder again after a load.
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(1.0f, 20.0f, 6u)),
                         evaluator(ai_tactical_manager::calc_nearest()), value::uint32(255), value::boolean(true));
        script.parts.add(part_get_path_to_cover, 1);
        script.parts.add(part_run_path, 0);
        // A saved playback position is an index into this list, counted from 0: this part is 5.
        // Inserting a part above it would make an old save's 5 mean part_run_path, so changing the
        // order affects existing saves as well as play.
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_aqua_monster_wait_in_hide);
        set_all(script._interrupts, {precond_enemy_appear, precond_heavy_damage});
        set_all(script._neg_interrupts, {precond_aqua_monster_hide});
    });
}

// Has no negated preconditions, so it stays valid until one of the three interrupts is set. The
// fail script is the generic scr_fail, not one of the aqua family.
const ai_script* gen_scr_aqua_monster_wander_medium()
{
    return build_once(scr_aqua_monster_wander_medium, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_fail);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_wander, 2004);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_light_damage, precond_heavy_damage});
    });
}

// Differs from scr_aqua_monster_wander_medium in three ways: it names no fail script, passes 3024
// instead of 2004 to part_wander, and needs precond_enemy_not_on_map to stay true.
const ai_script* gen_scr_aqua_boss_wander_medium()
{
    return build_once(scr_aqua_boss_wander_medium, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_wander, 3024);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_light_damage, precond_heavy_damage});
        // A negated interrupt ends the script when its bit is false: with none of the three bits
        // above set but this one cleared, the script is already invalid.
        set_all(script._neg_interrupts, {precond_enemy_not_on_map});
    });
}

// An attack becoming possible ends the chase just as losing the enemy does: the range and melee
// preconditions stand in the same set as the disappeared, dead and unreachable ones.
const ai_script* gen_scr_aqua_monster_chase_enemy()
{
    return build_once(scr_aqua_monster_chase_enemy, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_set_fail_scr, scr_standoff);
        // Parts run one at a time in list order, so the tolerance has to stand before the path
        // request; below it, the path would be asked for before this value was set.
        script.parts.add(part_set_tolerance_distance, 1500);
        script.parts.add(part_get_chase_path_to_enemy, 38000);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_aqua_male_small_sprint_attack);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
        set_all(script._interrupts, {precond_enemy_disappeared, precond_enemy_dead, precond_enemy_unreachable,
                                     precond_too_close_to_attack, precond_can_range_attack, precond_can_melee_attack,
                                     precond_heavy_damage, precond_cannot_attack, precond_aqua_monster_hide});
    });
}

// Runs under precond_aqua_male_small_hissing: when that bit clears, the script ends even if the
// action is still playing.
const ai_script* gen_scr_aqua_male_small_hissing()
{
    return build_once(scr_aqua_male_small_hissing, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_monster_turn_to_target);
        script.parts.add(part_face_enemy, 0);
        // The action is read from the table while the script is being built and kept in the part.
        // The action table must therefore be filled before the manager's first use, and a later
        // change to it does not reach this script.
        script.parts.add(part_target_action, actions()->hissing);
        set_all(script._interrupts, {precond_heavy_damage});
        set_all(script._neg_interrupts, {precond_aqua_male_small_hissing});
    });
}

// The same sequence as scr_aqua_male_small_hissing but for the action. It shares that script's
// negated precondition, so clearing the one bit ends either of them.
const ai_script* gen_scr_aqua_male_small_closedhissing()
{
    return build_once(scr_aqua_male_small_closedhissing, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_monster_turn_to_target);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_target_action, actions()->closedhissing);
        set_all(script._interrupts, {precond_heavy_damage});
        set_all(script._neg_interrupts, {precond_aqua_male_small_hissing});
    });
}

// Losing sight of the enemy is no reason to stop here: precond_enemy_disappeared, which ends the
// chase that names this script, is absent from the set.
const ai_script* gen_scr_aqua_male_small_sprint_attack()
{
    return build_once(scr_aqua_male_small_sprint_attack, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_target_action, actions()->attack_sprint);
        set_all(script._interrupts, {precond_enemy_dead, precond_enemy_unreachable, precond_heavy_damage});
    });
}

const ai_script* gen_scr_aqua_male_small_turn2enemy()
{
    return build_once(scr_aqua_male_small_turn2enemy, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_monster_turn_to_target);
        // Names the generic monster chase, not the aqua one. The value is a plain id, so the
        // script it names need not have been built yet.
        script.parts.add(part_set_scr, scr_monster_chase_enemy);
        set_all(script._interrupts, {precond_enemy_disappeared, precond_enemy_dead, precond_enemy_unreachable,
                                     precond_can_melee_attack, precond_heavy_damage});
    });
}

// Meant to last while the enemy is off the map: it ends when precond_enemy_not_on_map clears, or
// when the enemy appears or dies.
const ai_script* gen_scr_aqua_male_big_hold_aloof_not_on_map()
{
    return build_once(scr_aqua_male_big_hold_aloof_not_on_map, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_store_lastposition, 0);
        script.parts.add(part_wander, 15040);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_wait_pvs, 0);
        set_all(script._interrupts, {precond_enemy_appear, precond_enemy_dead});
        set_all(script._neg_interrupts, {precond_enemy_not_on_map});
    });
}

// Heavy damage does not end this script, unlike the small male's; a possible melee attack does.
const ai_script* gen_scr_aqua_male_big_destroyall()
{
    return build_once(scr_aqua_male_big_destroyall, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_monster_turn_to_target);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_target_action, actions()->destroyall);
        script.parts.add(part_target_action, actions()->idle);
        set_all(script._interrupts, {precond_enemy_dead, precond_can_melee_attack});
    });
}

// Names scr_aqua_female_sputum_hide as its fail script, and that script ends by naming this one,
// so the two form a loop through their ids.
const ai_script* gen_scr_aqua_female_sputum_hold_aloof()
{
    return build_once(scr_aqua_female_sputum_hold_aloof, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_aqua_female_sputum_hide);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_store_lastposition, 0);
        script.parts.add(part_aqua_female_sputum_hold_aloof, 0);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_monster_turn_to_target);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_target_action, actions()->surface_sputum);
        script.parts.add(part_set_scr, scr_aqua_female_sputum);
        set_all(script._interrupts,
                {precond_enemy_disappeared, precond_enemy_dead, precond_heavy_damage, precond_aqua_monster_hide});
    });
}

// Gives the id a script with its name, no parts and clear sets. Since a valid script needs at
// least one part, a task never finds this one valid.
const ai_script* gen_scr_aqua_female_sputum()
{
    return build_once(scr_aqua_female_sputum, [](ai_script&) {});
}

const ai_script* gen_scr_aqua_female_water_sputum()
{
    return build_once(scr_aqua_female_water_sputum, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_monster_turn_to_target);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_target_action, actions()->water_sputum);
        // Naming the hiding script does not keep it running: that script stays valid only while
        // precond_aqua_monster_hide is true.
        script.parts.add(part_set_scr, scr_aqua_monster_hide);
        set_all(script._interrupts, {precond_enemy_disappeared, precond_enemy_dead, precond_heavy_damage});
    });
}

// The distance is bounded on both sides, as either precond_enemy_too_far or
// precond_enemy_too_close ends the script. Its last part names scr_aqua_female_wisle, which names
// this script in turn.
const ai_script* gen_scr_aqua_female_surface_sputum()
{
    return build_once(scr_aqua_female_surface_sputum, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_aqua_female_surface_sputum_prepare, 0);
        script.parts.add(part_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_monster_turn_to_target);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_target_action, actions()->surface_sputum);
        script.parts.add(part_set_scr, scr_aqua_female_wisle);
        set_all(script._interrupts, {precond_enemy_disappeared, precond_enemy_dead, precond_enemy_too_far,
                                     precond_enemy_too_close, precond_heavy_damage});
    });
}

// Only heavy damage ends it, so the death or disappearance of the enemy lets the action finish.
// Those cases are caught by the interrupts of scr_aqua_female_surface_sputum, which it names last.
const ai_script* gen_scr_aqua_female_wisle()
{
    return build_once(scr_aqua_female_wisle, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_face_enemy, 0);
        script.parts.add(part_target_action, actions()->wisle);
        script.parts.add(part_set_scr, scr_aqua_female_surface_sputum);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_aqua_female_sputum_hide()
{
    return build_once(scr_aqua_female_sputum_hide, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        // Waits 2500 ms, two and a half seconds, in the idle action before the random wait and the
        // cover search.
        script.parts.add(part_wait, 2500);
        script.parts.add(part_wait_random, 1000);
        script.parts.add(part_find_lock_cover, value::uint32(combine_params(1.0f, 20.0f, 6u)),
                         evaluator(ai_tactical_manager::calc_nearest()), value::uint32(255), value::boolean(true));
        // Passes 0 where scr_aqua_monster_hide passes 1, so the two cover sequences are not
        // interchangeable although the search before them is the same.
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_aqua_female_try_sputum);
        script.parts.add(part_set_scr, scr_aqua_female_sputum_hold_aloof);
        set_all(script._interrupts, {precond_enemy_disappeared, precond_enemy_dead, precond_heavy_damage});
    });
}

// Names itself at the end, so the action and the reset repeat until precond_aqua_female_coast
// clears or heavy damage is set.
const ai_script* gen_scr_aqua_female_coast()
{
    return build_once(scr_aqua_female_coast, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->coast_sputum);
        script.parts.add(part_target_action, actions()->reset);
        script.parts.add(part_set_scr, scr_aqua_female_coast);
        set_all(script._interrupts, {precond_heavy_damage});
        set_all(script._neg_interrupts, {precond_aqua_female_coast});
    });
}

} // namespace ai::library
